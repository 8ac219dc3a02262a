#pragma once
// TStringTable: the game's texts by 32-bit ID (TResource::StrToID of a
// symbolic name), a resource read from a text file ("Strings.txt" of the
// current language tree; the entity short names and text descriptions use
// the same type). 64 fixed buckets, bucket = ID AND 63, newest entry at the
// head of its chain, so an ID defined twice yields the later definition.
//
// File form (read with the keyword reader: blank lines skipped, leading
// blanks dropped):
//   # comment                 ("##" always a comment)
//   #Include <resource name>  copies that table's entries in at this point
//   NAME [text]               opens an entry; text after the name becomes
//                             "\x01" + text
//   <BEGIN>                   (the line after the name; not looked at)
//   line ...                  appended, joined with "\n"
//   <END>                     closes the entry (exactly so written)
// An entry still open at the end of the file is dropped and reported. A
// "<BEGIN>" line inside an entry means the entry lacks its "<END>": the line
// before it is taken as the next entry's ID line, and the broken entry is
// reported and kept with the text before that line, so the entries after it
// still read. A name is one word: "A B" names "A" with the ID-line text "B". Includes nest at
// most kMaxIncludeDepth deep, and a table that (directly or not) includes
// itself is not read again; both are reported and skipped.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

#include <cstdint>

class TStringTable : public TResource {
public:
    static constexpr int kNumBuckets = 64;
    static constexpr int kMaxIncludeDepth = 8;
    static TResourceFactory* mFactory;

    TStringTable();
    ~TStringTable() override;
    TStringTable(const TStringTable&) = delete;
    TStringTable& operator=(const TStringTable&) = delete;

    TError LoadAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj*) override { return TError(kErrFail); }
    TError SaveBinary(TFileObj*) override { return TError(kErrFail); }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return mFactory; }

    // Null when the ID is missing.
    const TString* Find(uint32_t id) const;
    // Puts an entry at the head of its bucket.
    void Insert(uint32_t id, const TString& text);
    int CountEntries() const;

private:
    struct TEntry {
        uint32_t ID;
        TString Text;
        TEntry* Next;
    };

    void Include(const char* name);
    void Clear();

    TEntry* mBuckets[kNumBuckets];
};

// Loads "Strings.txt" as the current table (null when it does not exist).
void LoadStringTable();
// Releases the current table.
void ReleaseStringTable();
// Makes the table (one reference handed over) the current one.
void SetStringTable(TStringTable* table);
const TStringTable* GetStringTable();

// The text of the ID; "<No string defined>" when the table lacks it (or
// there is no table). Never null.
const TString& LookupString(const TStringTable* table, uint32_t id);
// The same, for the ID of a symbolic name, in the current table.
const TString& LookupString(const char* name);
// Null when the ID is missing.
const TString* FindString(const TStringTable* table, uint32_t id);

#pragma once
// The least of the game's string table that the descriptions need until the
// table is built: "EntShortNames.txt" and "EntTextDescs.txt" read in the
// string-table format (an ID line, a skipped "<BEGIN>" line, text lines up
// to "<END>"; "#" lines are comments) and searched by ID. Includes are not
// followed here.
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TAsciiInFilter;

class TEntityNameTable : public TBaseAllocator {
public:
    struct TEntry : public TBaseAllocator {
        uint32_t mID;
        TString mText;
        uint32_t GetHashID() const { return mID; }
    };

    TEntityNameTable();
    ~TEntityNameTable();
    TEntityNameTable(const TEntityNameTable&) = delete;
    TEntityNameTable& operator=(const TEntityNameTable&) = delete;

    // Reads the file of that name from the mounted sources; false when there
    // is none.
    bool Read(const char* fileName);
    void Parse(TAsciiInFilter& filter);
    // The text of the ID (the newest definition), or null.
    const TString* FindString(uint32_t id) const;

private:
    TIDHashTable<TEntry> mEntries;
};

// The two tables the description readers use, held while the description
// set (or a patch table) is read; null otherwise.
TEntityNameTable* GetHeldShortNames();
TEntityNameTable* GetHeldTextDescriptions();
void HoldEntityNameTables(TEntityNameTable* shortNames, TEntityNameTable* textDescriptions);

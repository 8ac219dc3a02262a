#pragma once
// TStringDatabase: a resource that maps 32-bit string IDs to texts. A string
// reference is "${" followed by eight hexadecimal digits and "}" (the
// canonical form is "${%08X}"); LookupString replaces a reference by the text
// it names. An ID that is not held resolves to its own canonical reference,
// so an unresolved reference reads back as itself.
//
// Text form (LoadAscii), records one after another:
//   ${0000002A}       the reference of the ID
//   2                 the number of text lines
//   first line        the lines, joined with "\n"
//   second line
// The first text of an ID wins. Binary form (Stream): a 32-bit count, then per
// entry the 32-bit ID, a 32-bit length and the text's bytes.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TAsciiInFilter;
class TIOAdapter;
class TStringDatabase;

struct TStringDatabaseTraits {
    typedef TStringDatabase TResourceClass;
    static const char* TypeName() { return "TStringDatabase"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 0;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

class TStringDatabaseFactory : public TResourceFactoryOf<TStringDatabaseTraits> {};

class TStringDatabase : public TResource {
public:
    TStringDatabase() = default;
    TStringDatabase(const TStringDatabase&) = default;
    TStringDatabase& operator=(const TStringDatabase&) = default;
    ~TStringDatabase() override = default;

    // Adds the records of the text form to those already held. Fails only
    // when the file cannot be read as text; broken content ends the load.
    TError LoadAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override;
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t version, bool ascii) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    // The binary form in either direction, on the caller's adapter.
    void Stream(TIOAdapter& adapter);

    // A valid reference gives its text (or, when not held, the canonical
    // reference, valid until the next miss of any database); anything else
    // gives text itself.
    const TString& LookupString(const TString& text) const;
    const TString& LookupString(uint32_t id) const;
    void LookupString(const char* text, TString& result) const;
    void ReplaceString(uint32_t id, TString& result) const { result = LookupString(id); }
    // Replaces a valid reference; other texts are left alone.
    void ReplaceString(TString& text) const;
    // The same in a buffer of size bytes, which stays terminated.
    void ReplaceString(char* buffer, int size) const;

    static void MakeStringIDString(uint32_t id, TString& result);
    static bool ExtractStringID(const char* text, uint32_t& id);

    void AddString(uint32_t id, const TString& text) { mStrings.emplace(id, text); }
    int GetNumStrings() const { return static_cast<int>(mStrings.size()); }

    static const TString StrStringNotFound; // "[ID Not Found]"
    static const TString StrNotAStringID;   // "[Not an ID]"
    static TStringDatabaseFactory mFactory;

protected:
    // False at the end of the file; otherwise one line of at most 4095
    // characters, and true unless the filter has gone bad.
    static bool GetLine(TAsciiInFilter& filter, TString& line);

private:
    TLibMap<uint32_t, TString> mStrings;
};

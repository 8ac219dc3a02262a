#pragma once
// TParameterList: an ordered list of (name, value) text pairs. Names may
// repeat and every lookup takes the first match. Parsed from lines of a name,
// "=" and a value; a line starting with '#' or '-' is a comment.
//
// TParameterSubstituter: a table of text substitutions applied until no name
// occurs any more. A table that would never finish (a replacement that
// brings its own name back, directly or through others) is caught: Apply
// reports it and leaves the text as it was.
#include <cstdint>
#include <utility>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TAsciiInFilter;
class TAsciiOutFilter;

class TParameterSubstituter {
public:
    // Replacements one Apply may make, and the longest text it may build,
    // before the table counts as never finishing.
    static constexpr int kMaxReplacements = 10000;
    static constexpr int kMaxLength = 1 << 20;

    // An empty name is refused (false): it would occur everywhere.
    bool SetSubstitution(const TString& name, const TString& text);
    // Replaces, again and again, the first occurrence of the first name (in
    // byte order) that occurs. False, with text unchanged and the cycle
    // reported to the debugger output, when that would never end.
    bool Apply(TString& text) const;
    void Clear() { mSubstitutions.clear(); }
    int GetCount() const { return static_cast<int>(mSubstitutions.size()); }

private:
    TLibMap<TString, TString> mSubstitutions;
};

class TParameterList {
public:
    typedef std::pair<TString, TString> TPair;

    // The value is copied and, when a substituter is given, substituted.
    void AddParameter(const TString& name, const TString& value, TParameterSubstituter* substituter = nullptr);
    // The first pair of that name (case-sensitive); false when none.
    bool RemoveParameter(const TString& name);

    // By name: case-sensitive here, without regard to case in the const twin.
    TString* GetParameter(const TString& name);
    const TString* GetParameter(const TString& name) const;
    // By TResource::StrToID of the name.
    TString* GetParameter(uint32_t id);
    const TString* GetParameter(uint32_t id) const;
    // Sets name to the name of the pair at index (the first pair for an index
    // of 0 or less) and returns the value of the first pair of that name.
    // Null, name untouched, past the end.
    TString* GetParameter(int index, TString& name);
    const TString* GetParameter(int index, TString& name) const;
    int GetParameterCount() const { return static_cast<int>(mPairs.size()); }

    TString GetCheckedParameter(const TString& name, const TString& defaultValue, bool unused = false) const;
    bool GetBoolParameter(const char* name, bool defaultValue) const;
    int GetIntegerParameter(const char* name, int defaultValue) const;
    float GetFloatParameter(const char* name, float defaultValue) const;

    // Returns the number of non-empty lines, comment lines included.
    int AddParametersFromString(const char* text);
    int AddParametersFromString(const TString& text) { return AddParametersFromString(text.GetData()); }

    void ReadAscii(TAsciiInFilter& in);
    void WriteAscii(TAsciiOutFilter& out) const;

    // 32-bit FNV-1 over every name and value in order.
    uint32_t GetHash() const;

    const TLibVector<TPair>& GetPairs() const { return mPairs; }

private:
    static void ReadValue(TAsciiInFilter& in, TString& value);
    bool CheckNumeric(const char* text) const;
    const TPair* FindNoCase(const char* name) const;

    TLibVector<TPair> mPairs;
};

#pragma once
// TParameterList: an ordered list of named text parameters (name, value).
// Names may repeat; every lookup takes the first match. Resource entries
// keep their import options in one, rule matches return them, and banks
// share equal lists by their hash.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/StringInt.h"

class TAsciiInFilter;
class TAsciiOutFilter;
class TParameterSubstituter;

class TParameterList : public TBaseAllocator {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TText;
    struct TPair {
        TText mName;
        TText mValue;
    };

    TParameterList() = default;
    TParameterList(const TParameterList&) = default;
    TParameterList& operator=(const TParameterList&) = default;

    // Appends (name, value). No substitution table is applied by this
    // library's callers, which pass null.
    void AddParameter(const TText& name, const TText& value, TParameterSubstituter* substituter = nullptr);
    // Removes the first pair whose name is exactly equal; false when none.
    bool RemoveParameter(const TText& name);
    int GetParameterCount() const { return static_cast<int>(mPairs.size()); }
    // The value of the pair at index with its name (the first pair for an
    // index of 0 or less); null past the end.
    TText* GetParameter(int index, TText& name);
    // Exact (case-sensitive) name comparison.
    TText* GetParameter(const TText& name);
    // Names compared without regard to case.
    const TText* GetParameter(const TText& name) const;

    bool GetBoolParameter(const char* name, bool defaultValue) const;
    int GetIntegerParameter(const char* name, int defaultValue) const;
    float GetFloatParameter(const char* name, float defaultValue) const;

    // FNV-1 over the characters of every name and value, in order.
    uint32_t GetHash() const;

    // Count, then name and value strings.
    void WriteAscii(TAsciiOutFilter& out) const;
    void ReadAscii(TAsciiInFilter& in);

private:
    static bool CheckNumeric(const char* text);

    TLibVector<TPair> mPairs;
};

#pragma once
// TReverbIniReader: typed reads of the sections of "reverb.ini" held in a
// TIniFile. Each section is read from its own lines (keys match without
// regard to case; the first entry counts), so two sections of one name stay
// apart. Broken lines are reported on the debug output as
// "Error in <file> at line <n>: <what>", with the line counted as the file
// has it (the INI object keeps no blank lines).
#include <cstdint>

#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIniFile;

class TReverbIniReader {
public:
    explicit TReverbIniReader(TIniFile& ini);

    TIniFile& GetIni() { return mIni; }
    // Stored line index of every section header, in file order.
    const TLibVector<int>& GetHeaders() const { return mHeaders; }
    TString GetSectionName(int header) const;
    // The header the INI file's current line is when it heads a section of
    // that name, else the first header of that name; -1 when none.
    int FindHeader(const char* name) const;

    // The text after "=", or false when the section has no such key.
    bool GetString(int header, const char* key, TString& value) const;
    // A decimal number; the default when the key is missing, and also when
    // its value is not a number (reported). A number outside [low, high] is
    // reported and read as the nearer bound.
    float GetFloat(int header, const char* key, float defaultValue, float low, float high);
    // A whole number, as GetFloat.
    int32_t GetInt(int header, const char* key, int32_t defaultValue);
    // Reports each line of the section without "=" or with a key not listed.
    void CheckKeys(int header, const char* const* keys, int count);

    void Report(int stored, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int GetErrorCount() const { return mSource.GetErrorCount(); }
    const TString& GetFileName() const { return mSource.GetFileName(); }

private:
    int FindKeyLine(int header, const char* key) const;

    TIniFile& mIni;
    TLibVector<int> mHeaders;
    TIniSourceLines mSource;
};

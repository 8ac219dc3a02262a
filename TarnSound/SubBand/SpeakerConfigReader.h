#pragma once
// TSpeakerConfigReader: typed reads of one section of "Speakers.cfg" held in
// a TIniFile (keys match without regard to case; the first entry counts). Values that don't read as what the key wants
// keep the lenient reading layouts rely on (a broken number reads as 0) and are reported on the debug output with the
// file and the line they stand on.
#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIniFile;

class TSpeakerConfigReader {
public:
    // The section occurrence whose header is the file's current line
    // (TIniFile::GetPos); the first of that name when it isn't one.
    TSpeakerConfigReader(const char* section, TIniFile& ini);

    // The text after "=", or false (value untouched) when the key is missing.
    bool GetString(const char* key, TString& value);
    // "true" in any case; a missing or empty key, or "false", is false.
    bool GetBool(const char* key);
    // A decimal number; 0 when missing or not a number.
    float GetFloat(const char* key);
    // A whole number; the default when missing, 0 when not a number.
    int GetInt(const char* key, int defaultValue);
    // Comma-separated numbers (the default text when the key is missing) into
    // out[0..max-1] by ConvertCSVStringToArray; a number out of float range
    // reads as 0. Returns the count read. Text that isn't a number, fewer
    // than `wanted` numbers or more than max are reported.
    int GetFloatList(const char* key, const char* defaultText, float* out, int max, int wanted);

    // "Error in <file> at line <n>: <key> <what>".
    void Report(const char* key, const char* what);

private:
    int FindKeyLine(const char* key) const;

    TIniFile& mIni;
    int mHeaderLine;
    TIniSourceLines mSource;
};

// Decimal text: optional blanks, sign, digits with an optional fraction and
// exponent, an optional "f" suffix and blanks. Stores the value of its
// leading number (0 when it has none, or when that is beyond float range)
// and returns whether the whole text was such a number in range.
bool ReadSpeakerNumber(const char* begin, const char* end, double& value);

/*
 * Reads typed values out of single INI sections, each named by the stored line index of its
 * header. A read finds the key's line below that header, takes the text after "=" and parses it
 * strictly to its end. A missing key gives the default silently, while broken text gives the
 * default and a report. All reports go through Report to the source-line object, which also keeps
 * the error count.
 */
#include "TarnSound/SubBand/ReverbIniReader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/IniFile.h"
#include "TarnSound/SubBand/SpeakerConfigReader.h"

namespace {

// Optional blanks, sign, digits, blanks; within 32 bits.
bool ReadWholeNumber(const char* text, int32_t& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // Turns away a value without digits. For empty text strtoll would return 0 with its end at the
    // terminator, and "key=" would pass as a valid 0.
    if (*p < '0' || *p > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(start, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // "12.5" fails because parsing stops at the point, "2147483648" because it is one above
    // INT32_MAX, and still longer numbers through ERANGE. The output is left unwritten in these
    // cases.
    if (*end != 0 || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = int32_t(parsed);
    return true;
}

} // namespace

// The headers are gathered once and the INI object is held by reference, so it must outlive the
// reader and keep its lines in place.
TReverbIniReader::TReverbIniReader(TIniFile& ini) : mIni(ini), mSource(ini, "reverb.ini") {
    CollectIniHeaders(ini, mHeaders);
}

TString TReverbIniReader::GetSectionName(int header) const {
    const char* line = mIni.GetLine(header);
    if (!line || !IsIniHeader(line)) return TString();
    return IniHeaderName(line);
}

int TReverbIniReader::FindHeader(const char* name) const { return FindIniHeader(mIni, name); }

// A section's lines stop only at a well-formed header.
int TReverbIniReader::FindKeyLine(int header, const char* key) const {
    return FindIniKeyLine(mIni, header, key, TIniSectionEnd::HeaderOnly);
}

bool TReverbIniReader::GetString(int header, const char* key, TString& value) const {
    int line = FindKeyLine(header, key);
    if (line < 0) return false;
    // Counts on a found key line holding "=". Blanks after it stay part of the value.
    value = std::strchr(mIni.GetLine(line), '=') + 1;
    return true;
}

float TReverbIniReader::GetFloat(int header, const char* key, float defaultValue, float low, float high) {
    int line = FindKeyLine(header, key);
    if (line < 0) return defaultValue;
    const char* text = std::strchr(mIni.GetLine(line), '=') + 1;
    double value = 0.0;
    if (!ReadSpeakerNumber(text, text + std::strlen(text), value)) {
        Report(line, "%s: \"%s\" is not a number; read as %f", key, text, double(defaultValue));
        return defaultValue;
    }
    // Narrowed before the range test, so the value compared is the one returned. With bounds 0 and
    // 1, "1.5" is reported and becomes 1.0.
    float result = float(value);
    if (result < low || result > high) {
        result = result < low ? low : high;
        Report(line, "%s: %s is out of range; read as %f", key, text, double(result));
    }
    return result;
}

int32_t TReverbIniReader::GetInt(int header, const char* key, int32_t defaultValue) {
    int line = FindKeyLine(header, key);
    if (line < 0) return defaultValue;
    const char* text = std::strchr(mIni.GetLine(line), '=') + 1;
    int32_t value = 0;
    if (ReadWholeNumber(text, value)) return value;
    Report(line, "%s: \"%s\" is not a whole number; read as %d", key, text, defaultValue);
    return defaultValue;
}

void TReverbIniReader::CheckKeys(int header, const char* const* keys, int count) {
    if (header < 0) return;
    for (int i = header + 1, end = IniSectionEnd(mIni, header, TIniSectionEnd::HeaderOnly); i < end; ++i) {
        const char* line = mIni.GetLine(i);
        const char* equals = std::strchr(line, '=');
        if (!equals) {
            Report(i, "no \"=\" in \"%s\"; the line is ignored", line);
            continue;
        }
        bool known = false;
        for (int k = 0; k < count && !known; ++k) known = IniLineHasKey(line, keys[k]);
        // Prints only the part before "=": "Colour=5" is reported as key "Colour".
        if (!known) Report(i, "unknown key \"%.*s\"; the line is ignored", static_cast<int>(equals - line), line);
    }
}

void TReverbIniReader::Report(int stored, const char* format, ...) {
    va_list args;
    va_start(args, format);
    mSource.ReportFormatV(stored, format, args);
    va_end(args);
}

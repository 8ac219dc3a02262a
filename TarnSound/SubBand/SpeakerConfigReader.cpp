/*
 * Reads typed values from one INI section and reports text that doesn't fit, while still returning
 * something usable. The constructor fixes the section's header line; each getter then finds its
 * key from that line, converts the text after the equals sign and hands any complaint to Report,
 * which looks the key up again to name its line. ReadSpeakerNumber does the number parsing for the
 * scalar getters, while GetFloatList uses it only to check text that ConvertCSVStringToArray has
 * already read.
 */
#include "TarnSound/SubBand/SpeakerConfigReader.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnSound/SubBand/SoundMaths.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool ReadSpeakerNumber(const char* begin, const char* end, double& value) {
    value = 0.0;
    const char* p = begin;
    while (p < end && IsBlank(*p)) ++p;
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers while "-" and "." are
    // not.
    int digits = 0;
    while (p < end && IsDigit(*p)) ++p, ++digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return false;
    // An exponent counts only when a digit follows. In "2e" the value is 2 and the "e" is left
    // over, which makes the result false.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && IsDigit(*q)) {
            while (q < end && IsDigit(*q)) ++q;
            p = q;
        }
    }
    char text[64];
    size_t length = static_cast<size_t>(p - start);
    bool inRange = false;
    // strtod needs a terminated string, and the text may go on past end, so the number is copied.
    // One of 64 characters or more is not parsed: the value stays 0 and the result is false.
    if (length < sizeof(text)) {
        std::memcpy(text, start, length);
        text[length] = 0;
        double parsed = std::strtod(text, nullptr);
        // Every value read here ends up in a float.
        inRange = std::fabs(parsed) <= FLT_MAX;
        if (inRange) value = parsed;
    }
    if (p < end && (*p == 'f' || *p == 'F')) ++p;
    while (p < end && IsBlank(*p)) ++p;
    // The value may be set even when this is false, so a caller can use the leading number of a
    // longer text.
    return inRange && p == end;
}

TSpeakerConfigReader::TSpeakerConfigReader(const char* section, TIniFile& ini)
    : mIni(ini), mHeaderLine(FindIniHeader(ini, section)), mSource(ini, "Speakers.cfg") {}

int TSpeakerConfigReader::FindKeyLine(const char* key) const {
    return FindIniKeyLine(mIni, mHeaderLine, key, TIniSectionEnd::AnyBracket);
}

// A missing key is reported at the section's header; lines count from the
// file's first (0 when the section itself is missing).
void TSpeakerConfigReader::Report(const char* key, const char* what) {
    int index = FindKeyLine(key);
    if (index < 0) index = mHeaderLine;
    char message[512];
    std::snprintf(message, sizeof(message), "%s %s", key, what);
    if (index >= 0)
        mSource.Report(index, message);
    else
        ReportFileError(mSource.GetFileName(), 0, message);
}

// Looked up from this reader's own header line rather than through the INI
// object's section cursor, so a file shared with other readers (or visited
// before) reads the same, and repeated sections each read their own keys.
bool TSpeakerConfigReader::GetString(const char* key, TString& value) {
    int line = FindKeyLine(key);
    if (line < 0) return false;
    value = std::strchr(mIni.GetLine(line), '=') + 1;
    return true;
}

bool TSpeakerConfigReader::GetBool(const char* key) {
    TString text;
    // A missing or empty key is taken as a plain "no" and is not reported, whereas "1" or "yes" is
    // reported and also read as false.
    if (!GetString(key, text) || text.IsEmpty()) return false;
    if (text.Compare("true", false) == 0) return true;
    if (text.Compare("false", false) != 0) Report(key, "is neither true nor false; read as false");
    return false;
}

float TSpeakerConfigReader::GetFloat(const char* key) {
    TString text;
    if (!GetString(key, text)) return 0.0f;
    double value = 0.0;
    if (!ReadSpeakerNumber(text.begin(), text.end(), value)) {
        char what[160];
        // Shows the value really used: "30deg" is reported as read as 30.
        std::snprintf(what, sizeof(what), "\"%.40s\" is not a number; read as %g", text.GetData(), value);
        Report(key, what);
    }
    float result = static_cast<float>(value);
    return std::isfinite(result) ? result : 0.0f;
}

int TSpeakerConfigReader::GetInt(const char* key, int defaultValue) {
    TString text;
    if (!GetString(key, text)) return defaultValue;
    double value = 0.0;
    bool whole = ReadSpeakerNumber(text.begin(), text.end(), value);
    // "2.0" passes as 2, but "2.5" and "3x" both give 0; unlike GetFloat, no leading number is
    // kept. The range is tested before the cast because converting a double outside int's range is
    // undefined.
    if (!whole || value != std::trunc(value) || std::fabs(value) > 2147483647.0) {
        char what[160];
        std::snprintf(what, sizeof(what), "\"%.40s\" is not a whole number; read as 0", text.GetData());
        Report(key, what);
        return 0;
    }
    return static_cast<int>(value);
}

int TSpeakerConfigReader::GetFloatList(const char* key, const char* defaultText, float* out, int max, int wanted) {
    TString text;
    if (!GetString(key, text)) text = defaultText;
    // Entries of out from count onwards are not touched, so the caller sets them beforehand.
    int count = ConvertCSVStringToArray(&text, out, max, 1);
    bool finite = true;
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(out[i])) continue;
        out[i] = 0.0f;
        finite = false;
    }
    // The reading above skips what isn't a number; the check below finds the
    // lines that held such text, so they can be reported.
    const char* p = text.begin();
    const char* end = text.end();
    int items = 0;
    const char* problem = nullptr;
    // Stops at the first problem, so a list is reported once at most.
    while (p < end && !problem) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
        const char* itemEnd = comma ? comma : end;
        double value = 0.0;
        bool number = ReadSpeakerNumber(p, itemEnd, value);
        // strspn stops at the comma, so this holds only when the item has nothing but blanks.
        // "1,2," therefore ends quietly, while the gap in "1,,2" is reported as an item that isn't
        // a number.
        bool blank = std::strspn(p, " \t") >= static_cast<size_t>(itemEnd - p);
        if (!comma && blank) break; // a trailing comma ends the list
        if (!number)
            problem = "holds an item that is not a number";
        else if (++items > max)
            problem = "holds more numbers than are read; the rest are ignored";
        p = comma ? comma + 1 : end;
    }
    if (!problem && !finite) problem = "holds a number out of range; read as 0";
    // Comes last, so a broken item is named in preference to the shortage it may have caused.
    if (!problem && count < wanted) problem = "holds fewer numbers than expected; the missing ones are 0";
    if (problem) Report(key, problem);
    return count;
}

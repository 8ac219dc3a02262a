/*
 * Turns the keys of an INI section into typed, range-limited settings, and separately checks raw
 * text for lines that would be dropped or misread. ReadSection fetches each key as text through
 * small typed readers, which supply a default and convert leniently. CheckAudioSections walks the
 * text line by line and hands those under [Audio] to CheckLine, which judges them against kKeys.
 * The check reports and changes no setting. The two paths share no key list, so a key added to
 * ReadSection needs an entry in kKeys too, or it is reported as unknown.
 */
#include "TarnSound/Managers/SfxManagerConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"

// Until a section is read this copy holds 1 second, although the member mDiscardableLength starts
// at 0.
float TSfxManagerConfig::DiscardableLength = 1.0f;
bool TSfxManagerConfig::UsePerceptualLevels = false;

namespace {

enum TKind { YesNo, Float, Int };
struct TKey {
    const char* mName;
    TKind mKind;
};
constexpr TKey kKeys[] = {{"TouchAllProps", YesNo},    {"DumpUsedResources", YesNo},   {"VerifyBinaries", YesNo},
                          {"MasterVolume", Float},     {"DumpStats", YesNo},           {"DisableCPUExtensions", YesNo},
                          {"PlayPoolSize", Int},       {"DiscardableLength", Float},   {"MinimumPlayableLevel", Float},
                          {"Detail", Float},           {"UsePerceptualLevels", YesNo}, {"MaxRestores", Int},
                          {"PlaytimeEvictions", YesNo}};

// Whatever is not "true" in some mix of cases gives false, so "1" and "yes" read as false.
bool YesNoValue(TIniFile& file, const char* section, const char* key, const char* defaultValue) {
    TString value;
    file.GetIniString(section, key, defaultValue, value);
    value.LowerCase();
    return std::strcmp(value, "true") == 0;
}
// Text without a number parses as 0 and then goes through the limits: with a range of 0 to 2, "5"
// gives 2 and "-1" gives 0.
float FloatValue(TIniFile& file, const char* section, const char* key, const char* defaultValue, float low,
                 float high) {
    TString value;
    file.GetIniString(section, key, defaultValue, value);
    const float parsed = float(std::atof(value));
    if (!(parsed >= low)) return low; // a NaN counts as the low end
    return std::min(parsed, high);
}
// Applies no limits, unlike FloatValue; the caller clamps the result.
int IntValue(TIniFile& file, const char* section, const char* key, const char* defaultValue) {
    TString value;
    file.GetIniString(section, key, defaultValue, value);
    return std::atoi(value);
}

// The lengths are compared first, so the loop can index b by the size of a. The casts matter
// because tolower is undefined for negative char values.
bool EqualFolded(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
// What atof and atoi would read a number from: optional spaces and sign,
// then a digit (or a point and a digit for a float).
bool StartsWithNumber(const std::string& text, bool allowPoint) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (allowPoint && i < text.size() && text[i] == '.') ++i;
    // Looks at the start of the text alone: "-.5" passes as a float and "12abc" passes as 12,
    // while "." fails for want of a digit.
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}
// Each format holds two %s, so a message with one value leaves the second empty. Longer messages
// are cut at 511 characters.
void Report(const char* file, int line, const char* format, const std::string& a, const std::string& b = "") {
    char what[512];
    std::snprintf(what, sizeof(what), format, a.c_str(), b.c_str());
    ReportFileError(file, line, what);
}
void CheckLine(const char* fileName, int line, const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        Report(fileName, line, "no \"=\" in the line%s%s; it is ignored", "", "");
        return;
    }
    // Splits at the first "=" and trims neither side, so "Detail =1" is looked up with its
    // trailing space and reported as unknown.
    const std::string key = text.substr(0, equals), value = text.substr(equals + 1);
    const TKey* known =
        std::find_if(std::begin(kKeys), std::end(kKeys), [&](const TKey& k) { return EqualFolded(key, k.mName); });
    if (known == std::end(kKeys)) {
        Report(fileName, line, "unknown key \"%s\" in [Audio]%s; it is ignored", key);
        return;
    }
    std::string lower = value;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (known->mKind == YesNo && lower != "true" && lower != "false")
        Report(fileName, line, "\"%s\": \"%s\" is not \"true\" or \"false\"; read as false", key, value);
    else if (known->mKind != YesNo && !StartsWithNumber(value, known->mKind == Float))
        Report(fileName, line, "\"%s\": \"%s\" is not a number; read as 0", key, value);
}
} // namespace

void TSfxManagerConfig::ReadSection(TIniFile& file, const char* section) {
    mTouchAllProps = YesNoValue(file, section, "TouchAllProps", "false");
    mDumpUsedResources = YesNoValue(file, section, "DumpUsedResources", "false");
    mVerifyBinaries = YesNoValue(file, section, "VerifyBinaries", "false");
    mMasterVolume = FloatValue(file, section, "MasterVolume", "1.0", 0.0f, 2.0f);
    mDumpStats = YesNoValue(file, section, "DumpStats", "false");
    mDisableCPUExtensions = YesNoValue(file, section, "DisableCPUExtensions", "false");
    const int pool = IntValue(file, section, "PlayPoolSize", "1024");
    // Zero is kept as it is; other values are forced into the range, so 500 and -3 become 1024 and
    // 20000 becomes 16384.
    mPlayPoolSize = pool == 0 ? 0 : std::clamp(pool, kMinPoolSize, kMaxPoolSize);
    mDiscardableLength = FloatValue(file, section, "DiscardableLength", "1.0", 0.0f, 16.0f);
    // The static copy follows the section read last, whichever configuration object read it.
    DiscardableLength = mDiscardableLength;
    mMinimumPlayableLevel = FloatValue(file, section, "MinimumPlayableLevel", "0.0001", 0.0f, 0.5f);
    mDetail = FloatValue(file, section, "Detail", "1.0", 0.0f, 1.0f);
    mUsePerceptualLevels = YesNoValue(file, section, "UsePerceptualLevels", "false");
    UsePerceptualLevels = mUsePerceptualLevels;
    mMaxRestores = std::clamp(IntValue(file, section, "MaxRestores", "4"), 0, kMaxRestoresLimit);
    mPlaytimeEvictions = YesNoValue(file, section, "PlaytimeEvictions", "false");
}

// Detail slides the threshold between 0.125 and the configured level. With a level of 0.0001,
// detail 1 gives 0.0001, 0.5 gives about 0.0626 and 0 gives 0.125, so less detail makes more quiet
// sounds unplayable.
float TSfxManagerConfig::EffectiveMinimumPlayableLevel() const {
    return (mMinimumPlayableLevel - kDetailFloor) * mDetail + kDetailFloor;
}

void CheckAudioSections(const char* fileName, const char* text) {
    bool inAudio = false;
    int line = 0;
    for (const char* start = text; *start;) {
        const char* end = std::strchr(start, '\n');
        std::string current(start, end ? size_t(end - start) : std::strlen(start));
        // A last line without a newline moves start onto the terminator, which ends the loop.
        start = end ? end + 1 : start + current.size();
        // Counted before blank lines are skipped, so that reported numbers match the text.
        ++line;
        if (!current.empty() && current.back() == '\r') current.pop_back();
        if (current.empty()) continue;
        if (current[0] == '[') {
            const size_t close = current.find(']');
            // The name must be exactly "Audio", case included; a header without "]" also ends the
            // section.
            inAudio = close != std::string::npos && current.substr(1, close - 1) == "Audio";
            continue;
        }
        if (inAudio) CheckLine(fileName, line, current);
    }
}

/*
 * Loads the game's settings from a configuration file into one globally installed TGameConfig.
 * ReadConfig goes through the sections in a fixed order: each BeginSectionRead decides where the
 * following reads look, and debug flags are applied as soon as their section is read. Numbers pass
 * through the ReadChecked methods, which report unusable text and return the default instead. The
 * locale is settled in stages, from the file, the options, the system and a mapping table, down to
 * a fixed fallback. SetGameConfig takes ownership of the object and also points the library's
 * TConfigInfo::Config at it.
 */
#include "DravexGame/System/GameConfig.h"

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/SystemInfo.h"
#include "TarnBase/Resources/Resource.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

// The day is padded with a blank to two places, as the __DATE__ macro writes it; keep both blanks
// when changing it.
const char* const kDefaultBuildDate = "Nov  5 2004";

namespace {

TGameConfig* g_GameConfig = nullptr;
TGameConfig::TOptionsLocaleQuery g_OptionsLocaleQuery = nullptr;

constexpr const char* kCrtLocale = "English_United Kingdom.1252";
// ISO 3166 calls this country GB, so a British system yields en_GB and does not match this code by
// itself; see ChooseLocale.
constexpr const char* kFallbackLocale = "en_UK";
constexpr int kNameBufferSize = 256;
// The largest float stands for "no limit" in the range checks and in the wording of their
// messages.
constexpr float kHuge = std::numeric_limits<float>::max();

// ReadGameDataSections pairs these with Backdrops by index, so order and number must follow the
// NumBackdrops enumeration. An entry too few would leave a null key.
const char* const kBackdropKeys[TGameConfig::NumBackdrops] = {"Loading", "Dravex1", "Dravex2", "Dravex3", "Exit"};

// The name equals the start of word ignoring case, over the name's length.
bool Abbreviates(const TString& name, const char* word) {
    // "us" matches "User", but "Users" does not, because its fifth character meets the terminator.
    // A name of length 0 compares nothing and matches every word.
    return _strnicmp(name.GetData(), word, size_t(name.GetLength())) == 0;
}

// The comma-separated words of text as they stand; empty words are left out.
TLibVector<TString> CommaWords(const TString& text) {
    TLibVector<TString> words;
    const char* start = text.GetData();
    for (const char* p = start;; ++p) {
        // The terminator ends a word just as a comma does, so the last word is stored before the
        // loop breaks. "a,,b" gives "a" and "b", while "a, b" keeps the blank in " b".
        if (*p != ',' && *p) continue;
        if (p > start) words.emplace_back(start, unsigned(p - start));
        if (!*p) break;
        start = p + 1;
    }
    return words;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The whole text (blanks around it allowed) as a number.
bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    errno = 0;
    // Parsing in 64 bits lets a value such as 3000000000 arrive intact and fail the 32-bit range
    // test below instead of wrapping. ERANGE catches numbers too long even for 64 bits.
    long long parsed = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (IsBlank(*end)) ++end;
    // Anything left after the blanks refuses the text, so "12 " is 12 and "12x" fails. The
    // caller's value is written only on success.
    if (*end || parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<int32_t>::max())
        return false;
    value = int(parsed);
    return true;
}

bool ParseFloat(const char* text, float& value, const char** rest = nullptr) {
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    // strtod also accepts "inf" and "nan", which are refused here. The limit guarantees that the
    // later cast to float stays finite.
    if (end == text || !std::isfinite(parsed) || std::fabs(parsed) > kHuge) return false;
    while (IsBlank(*end)) ++end;
    // With rest the caller judges what follows the number, as ParseVector does with its commas;
    // without it the text must end here.
    if (rest)
        *rest = end;
    else if (*end)
        return false;
    value = float(parsed);
    return true;
}

// "x,y,z": three numbers separated by commas.
bool ParseVector(const char* text, TVector3& vector) {
    // The numbers are collected here first, so the caller's vector is unchanged when a later one
    // fails. "1,2" fails at its second number, where a comma must follow but the text ends.
    float values[3];
    for (int i = 0; i < 3; ++i) {
        const char* rest = nullptr;
        if (!ParseFloat(text, values[i], &rest)) return false;
        if (i < 2 && *rest != ',') return false;
        if (i == 2 && *rest) return false;
        text = rest + 1;
    }
    vector = TVector3(values[0], values[1], values[2]);
    return true;
}

// Runs a console command or variable by name with the argument; a name
// that is registered nowhere is skipped.
void RunConsoleEntry(const TString& name, const char* argument) {
    const TCCmd* command = TCCmd::Get(name.GetData());
    if (command) const_cast<TCCmd*>(command)->Execute(TCCmd::TText(argument));
}

bool IsConsoleFlagSet(const char* name) {
    // The cast gives null both for an unregistered name and for a command that is no variable, and
    // both count as not set.
    const TCVarBase* variable = dynamic_cast<const TCVarBase*>(TCCmd::Get(name));
    return variable && variable->GetValue().Compare("true", false) == 0;
}

} // namespace

// --- Construction ---

TGameConfig::TGameConfig(const TString& fileName, const TString& commandLine)
    : YieldEachFrame(false), FramesToRun(0), NumberOfAutoSaves(0), IMusicOn(false), SuperSecretStingModeOn(false),
      ERBPolicy(2), SoundOn(false), ListenerBoomAltitudeScale(0.0f), Subtitles(false), StartupState(0),
      ScrollSpeed(0.0f), ZoomSpeed(0.0f), KeyLookSpeed(0.0f), FreeLookSpeed_LeftRight(0.0f), FreeLookSpeed_UpDown(0.0f),
      InvertMouse(false), MouseSensitivity(0.0f), MouseScrollTopRegion(0.0f), MouseScrollBottomRegion(0.0f),
      MouseScrollLeftRightRegion(0.0f), RotationHardness(0.0f), ScrollHardness(0.0f), HeightAccelerationMinHeight(0.0f),
      HeightAccelerationPerMetre(0.0f), ForceSpriteCursor(false), EnableToolTips(false), ToolTipDelayMillis(0),
      MenuDialogFadeTime(0.0f), LoadingScreenWipeTime(0.0f), MainGameFadeInTime(0.0f), SecsBetweenLoadingHints(0),
      CopyrightScreenDuration(0), State(0), RequestedState(0), StatePending(false), CurrentState(nullptr),
      PendingDifficulty(kNoPendingDifficulty), QuitRequested(false), GameTeardown(false), AvatarChoice(1),
      m_pSystemInfo(nullptr) {
    // Read the library's keys from here, so that their placeholders already
    // go through this class's Expand.
    Initialise(fileName, commandLine);
}

// The system information is null until GetSystemInfo first needs it, and deleting null does
// nothing.
TGameConfig::~TGameConfig() { delete m_pSystemInfo; }

TGameConfig* GetGameConfig() { return g_GameConfig; }

// Takes ownership of config and deletes the one installed before, so pointers from an earlier
// GetGameConfig become invalid. Installing the same object again must not delete it, hence the
// comparison. Null removes the current configuration.
void SetGameConfig(TGameConfig* config) {
    if (g_GameConfig && g_GameConfig != config) delete g_GameConfig;
    g_GameConfig = config;
    // Destroying the old configuration cleared the library's pointer.
    if (config) TConfigInfo::Config = config;
}

// Clearing the pointer makes a second call harmless and lets GetGameConfig answer null afterwards.
void ReleaseGameConfig() {
    delete g_GameConfig;
    g_GameConfig = nullptr;
}

// The text lives in a static buffer that is filled on the first call, so the pointer stays valid
// and must not be freed.
const char* GetBuildNumber() {
    static char buildNumber[16] = "";
    if (!buildNumber[0]) std::snprintf(buildNumber, sizeof buildNumber, "%s", "81929");
    return buildNumber;
}

void TGameConfig::SetOptionsLocaleQuery(TOptionsLocaleQuery query) { g_OptionsLocaleQuery = query; }

// Created and initialised on first use only. The configuration owns the object, so the reference
// ends with it.
TSystemInfo& TGameConfig::GetSystemInfo() {
    if (!m_pSystemInfo) {
        m_pSystemInfo = new TSystemInfo;
        m_pSystemInfo->Init();
    }
    return *m_pSystemInfo;
}

// --- Placeholders ---

TString TGameConfig::Expand(const TString& name) {
    char buffer[kNameBufferSize] = {};
    if (Abbreviates(name, "User")) {
        // The length goes in as the buffer's size, and a failed query yields an empty text instead
        // of leftover characters.
        DWORD length = sizeof buffer;
        if (WNetGetUserA(nullptr, buffer, &length) != NO_ERROR) buffer[0] = 0;
        return TString(buffer);
    }
    if (Abbreviates(name, "Host")) {
        WSADATA data;
        // On Windows gethostname works only after Winsock has been started. WSACleanup must
        // balance a successful start, so it is skipped when the start failed.
        bool started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
        if (gethostname(buffer, sizeof buffer - 1) != 0) buffer[0] = 0;
        // gethostname need not terminate a name it had to cut short, so the last byte is set to
        // zero by hand.
        buffer[sizeof buffer - 1] = 0;
        if (started) WSACleanup();
        return TString(buffer);
    }
    return TConfigInfo::Expand(name);
}

// --- Reading ---

void TGameConfig::ReadConfig() {
    // Set before any section is read, because strtod takes its decimal point from the C locale and
    // the settings are written with a full stop.
    Win32SetLocale(LC_ALL, kCrtLocale);
    ReadDebugSection();
    ReadLocalisationSection();
    ReadGameDataSections();
    ReadCameraSections();
    ReadFrontEndSections();
}

void TGameConfig::ReadDebugSection() {
    BeginSectionRead("Debug");
    Read("YieldEachFrame", "true", YieldEachFrame);
    // Zero is the lowest value accepted here; a negative count is reported and replaced by 0.
    FramesToRun = ReadCheckedInt("FramesToRun", "0", 0, std::numeric_limits<int32_t>::max());
    MemoryReportFrames = ReadCheckedInt("MemoryReportFrames", "0", 0, std::numeric_limits<int32_t>::max());
    ScriptedInputEndFrame = ReadCheckedInt("ScriptedInputEndFrame", "0", 0, std::numeric_limits<int32_t>::max());
    Read("SetDebugFlags", "", SetDebugFlags);
    Read("ClearDebugFlags", "", ClearDebugFlags);
    ApplyDebugFlags();
}

// Both lists first; the level-design rule last, so it wins over a clear.
void TGameConfig::ApplyDebugFlags() {
    // A flag named in both lists ends up false, since the clearing list runs second. With
    // DF_LevelDesign set and DF_BuildInstant in the clearing list, DF_BuildInstant is still true
    // at the end.
    for (const TString& word : CommaWords(SetDebugFlags)) RunConsoleEntry(word, "true");
    for (const TString& word : CommaWords(ClearDebugFlags)) RunConsoleEntry(word, "false");
    // This asks the console for the flag's present value and not the two lists, so a flag switched
    // on elsewhere counts as well.
    if (!IsConsoleFlagSet("DF_LevelDesign")) return;
    RunConsoleEntry(TString("DF_BuildInstant"), "true");
    RunConsoleEntry(TString("DF_BuildInstantObjects"), "true");
}

void TGameConfig::ReadLocalisationSection() {
    BeginSectionRead("Localisation");
    Read("Locale", "", Locale);
    ReadAvailableLocales();
    // The available locales must already be loaded, because ChooseLocale compares the system's
    // locale with them. A Locale given in the file is taken as it stands, without that comparison.
    if (Locale.IsEmpty()) Locale = ChooseLocale();
    // ChooseLocale may have run an outside query in between, so the section is begun again before
    // LocaleDefault is read.
    BeginSectionRead("Localisation");
    Read("LocaleDefault", kFallbackLocale, LocaleDefault);
}

// AvailableLocale1, 2, ... up to the first that is missing or empty; each
// holds two quoted texts, the string ID of its name and its code.
void TGameConfig::ReadAvailableLocales() {
    // Emptied first, so that reading the configuration again does not list every locale twice.
    AvailableLocales.clear();
    for (int n = 1;; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "AvailableLocale%d", n);
        TString value = ReadString(key, "");
        // Numbering must have no gaps: with entries 1, 2 and 4 present, the fourth is not reached.
        if (value.IsEmpty()) break;
        int next = 0;
        TString nameID = value.ReadNextQuotedString(&next, 0);
        // The search for the second text resumes one character after the position the first read
        // left in next.
        TString code = value.ReadNextQuotedString(&next, next + 1);
        if (code.IsEmpty()) {
            ReportBadValue(key, value, "needs two quoted texts, a name's string ID and a locale code", nullptr);
            // A malformed entry is reported and skipped, but it does not end the list as an empty
            // one does.
            continue;
        }
        TLocaleEntry entry;
        entry.DisplayNameID = TResource::StrToID(nameID.GetData());
        entry.Code = code;
        AvailableLocales.push_back(entry);
    }
}

// The first source with an answer wins: the options, then the system's own locale if it is
// available, then the ISO mapping, then the fixed fallback. A British system gives en_GB; if only
// en_UK is listed, the mapping has to translate it, or the fallback supplies en_UK.
TString TGameConfig::ChooseLocale() {
    if (g_OptionsLocaleQuery) {
        TString fromOptions = g_OptionsLocaleQuery();
        if (!fromOptions.IsEmpty()) return fromOptions;
    }
    // Both buffers start zeroed, so a failed query leaves an empty part. The two-letter codes fit
    // with their terminator.
    char language[4] = {}, country[4] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, language, sizeof language);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, sizeof country);
    TString system;
    system.SPrintf("%s_%s", language, country);
    for (const TLocaleEntry& entry : AvailableLocales)
        if (system.Compare(entry.Code.GetData(), false) == 0) return system;
    TString mapped = LocaleFromIsoMapping();
    return mapped.IsEmpty() ? TString(kFallbackLocale) : mapped;
}

// ISOLocaleMapping1, 2, ...: "<English language name>" "<locale code>"; the
// first whose language is the system's gives the code.
TString TGameConfig::LocaleFromIsoMapping() {
    char englishName[255] = {};
    // Only the language is asked for, not the country, so German and Austrian systems find the
    // same mapping entry.
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, englishName, sizeof englishName);
    BeginSectionRead("Localisation");
    for (int n = 1;; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "ISOLocaleMapping%d", n);
        TString value = ReadString(key, "");
        if (value.IsEmpty()) break;
        int next = 0;
        TString languageName = value.ReadNextQuotedString(&next, 0);
        TString code = value.ReadNextQuotedString(&next, next + 1);
        if (code.IsEmpty()) {
            ReportBadValue(key, value, "needs two quoted texts, a language name and a locale code", nullptr);
            continue;
        }
        if (languageName.Compare(englishName, false) == 0) return code;
    }
    // Empty tells ChooseLocale that no entry fitted, and it then uses the fallback.
    return TString();
}

void TGameConfig::ReadGameDataSections() {
    BeginSectionRead("Saving");
    NumberOfAutoSaves = ReadCheckedInt("NumberOfAutoSaves", "3", 0, std::numeric_limits<int32_t>::max());

    BeginSectionRead("Music");
    Read("IMusicOn", "false", IMusicOn);
    Read("SuperSecretStingModeOn", "false", SuperSecretStingModeOn);

    BeginSectionRead("ERBs");
    // Only 0, 1 and 2 are accepted; a 5 is reported and becomes the default 2.
    ERBPolicy = ReadCheckedInt("ERBPolicy", "2", 0, 2);
    ERBIgnore = CommaWords(ReadString("ERBIgnore", ""));

    BeginSectionRead("Sound");
    Read("SoundOn", "true", SoundOn);
    ListenerBoomAltitudeScale = ReadCheckedFloat("ListenerBoomAltitudeScale", "0.9", -kHuge, kHuge);
    Read("Subtitles", "false", Subtitles);

    BeginSectionRead("Game Data");
    Read("CampaignLevel", "Focus Test - 1.lay", CampaignLevel);
    Read("SecondLevel", "Island_Two_Objectives.lay", SecondLevel);
    Read("SandboxLevel", "Focus Test - 1.lay", SandboxLevel);
    Read("UserLayoutPath", "..\\DynamicResources\\Layouts\\", UserLayoutPath);
    Read("BuildDate", kDefaultBuildDate, BuildDate);
    // The default given to Read serves a missing key; this line also covers a key that is present
    // but empty.
    if (BuildDate.IsEmpty()) BuildDate = kDefaultBuildDate;
    // The list is appended to below, so it must start empty when the settings are read again.
    EndObjectives.clear();
    for (const TString& word : CommaWords(ReadString("EndObjectives", "")))
        EndObjectives.push_back(TResource::StrToID(word.GetData()));

    BeginSectionRead("Backdrops");
    Read("Copyright", "legal", Copyright);
    for (int i = 0; i < NumBackdrops; ++i) Read(kBackdropKeys[i], "main_loading", Backdrops[i]);

    BeginSectionRead("State");
    StartupState = ReadCheckedInt("StartupState", "0", StateIntroMovies, StateNull);
    // The game state starts out equal to the checked startup state, so it lies between
    // StateIntroMovies and StateNull.
    State = StartupState;
}

void TGameConfig::ReadCameraSections() {
    BeginSectionRead("Camera");
    // Limits of plus and minus kHuge refuse only text that is no finite number; negative speeds
    // are accepted.
    ScrollSpeed = ReadCheckedFloat("ScrollSpeed", "30", -kHuge, kHuge);
    ZoomSpeed = ReadCheckedFloat("ZoomSpeed", "10", -kHuge, kHuge);
    KeyLookSpeed = ReadCheckedFloat("KeyLookSpeed", "0.5", -kHuge, kHuge);
    FreeLookSpeed_LeftRight = ReadCheckedFloat("FreeLookSpeed_LeftRight", "5.0", -kHuge, kHuge);
    FreeLookSpeed_UpDown = ReadCheckedFloat("FreeLookSpeed_UpDown", "3.0", -kHuge, kHuge);
    Read("InvertMouse", "false", InvertMouse);
    MouseSensitivity = ReadCheckedFloat("MouseSensitivity", "0.001", -kHuge, kHuge);
    // Fractions of the screen.
    MouseScrollTopRegion = ReadCheckedFloat("MouseScrollTopRegion", "0.1", 0.0f, 1.0f);
    MouseScrollBottomRegion = ReadCheckedFloat("MouseScrollBottomRegion", "0.1", 0.0f, 1.0f);
    MouseScrollLeftRightRegion = ReadCheckedFloat("MouseScrollLeftRightRegion", "0.1", 0.0f, 1.0f);
    // Smoothing factors: above 1 the camera would overshoot and never settle.
    RotationHardness = ReadCheckedFloat("RotationHardness", "0.8", 0.0f, 1.0f);
    ScrollHardness = ReadCheckedFloat("ScrollHardness", "0.8", 0.0f, 1.0f);
    HeightAccelerationMinHeight = ReadCheckedFloat("HeightAccelerationMinHeight", "15.0", -kHuge, kHuge);
    HeightAccelerationPerMetre = ReadCheckedFloat("HeightAccelerationPerMetre", "0.05", -kHuge, kHuge);

    // Each call begins a section of its own, so further keys of the Camera section must be read
    // above this point.
    ReadCameraRecord("GameCamera", GameCamera);
    ReadCameraRecord("Dialog3DCamera", Dialog3DCamera);
}

// Both cameras share these defaults, so a record that is missing from the file still gets a full
// set of values.
void TGameConfig::ReadCameraRecord(const char* section, TCameraConfig& camera) {
    BeginSectionRead(section);
    camera.MinHeight = ReadCheckedFloat("MinHeight", "7.0", -kHuge, kHuge);
    camera.MaxHeight = ReadCheckedFloat("MaxHeight", "25.0", -kHuge, kHuge);
    camera.MinAngle = ReadCheckedFloat("MinAngle", "2.55", -kHuge, kHuge);
    camera.MaxAngle = ReadCheckedFloat("MaxAngle", "3.141", -kHuge, kHuge);
    camera.InitialFrom = ReadCheckedVector("InitialFrom", "0,0,0");
    camera.InitialTo = ReadCheckedVector("InitialTo", "0,-10,10");
}

void TGameConfig::ReadFrontEndSections() {
    BeginSectionRead("LevelSetup");
    Read("StartLevel", "Test", StartLevel);

    BeginSectionRead("Mouse");
    Read("ForceSpriteCursor", "false", ForceSpriteCursor);
    Read("EnableToolTips", "true", EnableToolTips);
    ToolTipDelayMillis = ReadCheckedInt("ToolTipDelayMillis", "1500", 0, std::numeric_limits<int32_t>::max());

    // Durations cannot be negative.
    BeginSectionRead("Transitions");
    // kHuge as the upper limit means that only negative durations can be refused.
    MenuDialogFadeTime = ReadCheckedFloat("MenuDialogFadeTime", "0.333333", 0.0f, kHuge);
    LoadingScreenWipeTime = ReadCheckedFloat("LoadingScreenWipeTime", "0.667", 0.0f, kHuge);
    MainGameFadeInTime = ReadCheckedFloat("MainGameFadeInTime", "0.5", 0.0f, kHuge);
    SecsBetweenLoadingHints = ReadCheckedInt("SecsBetweenLoadingHints", "5", 0, std::numeric_limits<int32_t>::max());
    CopyrightScreenDuration = ReadCheckedInt("CopyrightScreenDuration", "10", 0, std::numeric_limits<int32_t>::max());
}

// --- Checked values ---

int TGameConfig::ReadCheckedInt(const char* key, const char* defaultText, int lowest, int highest) {
    // A missing key yields the default text, which then takes the same checks as a value from the
    // file. The default must therefore be a valid number within the range, or every missing key
    // would be reported.
    TString text = ReadString(key, defaultText);
    int value = 0;
    if (!ParseInt(text.GetData(), value)) {
        ReportBadValue(key, text, "is not a whole number", defaultText);
        return std::atoi(defaultText);
    }
    if (value < lowest || value > highest) {
        char problem[96];
        // ParseInt has already refused anything above the 32-bit maximum, so with that limit only
        // the lower bound can have failed and the message names it alone.
        if (highest == std::numeric_limits<int32_t>::max())
            std::snprintf(problem, sizeof problem, "is below %d", lowest);
        else
            std::snprintf(problem, sizeof problem, "is outside %d to %d", lowest, highest);
        ReportBadValue(key, text, problem, defaultText);
        // A value out of range is not moved to the nearest limit: NumberOfAutoSaves=-1 gives the
        // default 3, not 0.
        return std::atoi(defaultText);
    }
    return value;
}

float TGameConfig::ReadCheckedFloat(const char* key, const char* defaultText, float lowest, float highest) {
    TString text = ReadString(key, defaultText);
    float value = 0.0f;
    if (!ParseFloat(text.GetData(), value)) {
        ReportBadValue(key, text, "is not a number", defaultText);
        return float(std::atof(defaultText));
    }
    // MouseScrollTopRegion=1.5 parses, but lies above 1, so it is reported and 0.1 is returned.
    if (value < lowest || value > highest) {
        char problem[96];
        if (highest == kHuge)
            std::snprintf(problem, sizeof problem, "is below %g", double(lowest));
        else
            std::snprintf(problem, sizeof problem, "is outside %g to %g", double(lowest), double(highest));
        ReportBadValue(key, text, problem, defaultText);
        return float(std::atof(defaultText));
    }
    return value;
}

TVector3 TGameConfig::ReadCheckedVector(const char* key, const char* defaultText) {
    TString text = ReadString(key, defaultText);
    TVector3 vector;
    if (ParseVector(text.GetData(), vector)) return vector;
    ReportBadValue(key, text, "is not three numbers separated by commas", defaultText);
    // The result is not tested here, so the default text has to consist of three valid numbers.
    ParseVector(defaultText, vector);
    return vector;
}

// "Error in <source>: [Section] Key=value <problem>; using <default>" on the
// debug output, and on standard error unless the debug output goes there.
void TGameConfig::ReportBadValue(const char* key, const TString& value, const char* problem, const char* defaultText) {
    TString source = GetConfigFile() ? GetConfigFile()->GetName() : TString("the configuration");
    char message[1024];
    // The precisions cap the four variable parts at 800 characters together, which leaves room in
    // the 1024 bytes for the fixed text, the problem and the ending.
    int length = std::snprintf(message, sizeof message, "Error in %.400s: [%.100s] %.100s=\"%.200s\" %s",
                               source.GetData(), GetCurrentSection().GetData(), key, value.GetData(), problem);
    // snprintf returns the length the full text would have had, so this test keeps the appending
    // below inside the buffer.
    if (length > 0 && size_t(length) < sizeof message) {
        // A null default marks a list entry that is dropped, as in the locale lists, and not a
        // setting that falls back.
        if (defaultText)
            std::snprintf(message + length, sizeof message - size_t(length), "; the default \"%s\" is used\n",
                          defaultText);
        else
            std::snprintf(message + length, sizeof message - size_t(length), "; the entry is ignored\n");
    }
    TracewellDebugOutput(message);
    // Only the presence of the variable counts, whatever its value; it prevents the same message
    // from appearing twice on standard error.
    if (!std::getenv("DRAVEX_DEBUG_STDERR")) std::fputs(message, stderr);
}

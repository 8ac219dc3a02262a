// The programs file and the world-sounds file of the world sound manager.
// Both are INI resources read section by section in file order. A value the
// reader cannot use is reported with the file and line and read as it
// always was, so the rest of the file still loads.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/WorldSoundManager.h"

namespace {
constexpr int kLoadFlag = 1;
const char kProgramSection[] = "world sound program";
const char kCommandSection[] = "world sound command";
const char kWorldSoundSection[] = "world sound";

// Keeps the resource only if it is a TIniFile; any other type is released here, so null leaves the
// caller nothing to release. A non-null result must be handed back with ReleaseResource, as both
// loaders do after their section loop.
TIniFile* FetchIni(const TString& name) {
    TResource* resource = GetResourceManager().GetResource(name, kLoadFlag);
    if (!resource) return nullptr;
    if (TIniFile* ini = dynamic_cast<TIniFile*>(resource)) return ini;
    GetResourceManager().ReleaseResource(resource);
    return nullptr;
}

TString Value(TIniFile& ini, const char* section, const char* key, const char* defaultValue) {
    TString value;
    ini.GetIniString(section, key, defaultValue, value);
    return value;
}

uint32_t NameID(const TString& name) { return name.IsEmpty() ? 0 : TResource::StrToID(name); }

bool IsTrue(const TString& value) { return std::strcmp(value, "true") == 0; }

// Reads up to `count` numbers: each starts at the next digit or minus sign
// and ends at a blank, tab or comma. Returns how many were found.
int ReadNumbers(const char* text, double* out, int count) {
    // Slots of out past the returned count are left untouched, and callers build on that:
    // ReadCommand passes arrays of zeros, LoadWorldSounds the previous position. With count 3,
    // "10, 20" sets out[0] and out[1] and returns 2.
    int found = 0;
    const char* p = text;
    while (found < count && *p) {
        while (*p && !(*p == '-' || (*p >= '0' && *p <= '9'))) ++p;
        if (!*p) break;
        // strtod stops at the first character that is not part of the number, and the loop below
        // skips whatever is glued to it: "12abc34,5" gives 12 and 5.
        out[found++] = std::strtod(p, nullptr);
        while (*p && *p != ' ' && *p != '\t' && *p != ',') ++p;
    }
    return found;
}

// Where the section being read stands, for reports.
class TSectionLines {
public:
    TSectionLines(TIniFile& ini, const TString& fileName) : mIni(ini), mSource(ini, fileName) {
        CollectIniHeaders(ini, mHeaders);
    }
    // Must be called once for every section GetNextSection returns, even one the loader ignores,
    // since mSection indexes the collected headers. A missed call would make later reports point
    // at the wrong section.
    void Next() { ++mSection; }
    int Header() const { return mSection >= 0 && mSection < int(mHeaders.size()) ? mHeaders[size_t(mSection)] : -1; }
    void Report(const char* key, const char* what) {
        const int line = key ? FindIniKeyLine(mIni, Header(), key, TIniSectionEnd::AnyBracket) : -1;
        mSource.ReportFormat(line >= 0 ? line : Header(), "%s", what);
    }
    TIniSourceLines& Source() { return mSource; }

private:
    TIniFile& mIni;
    TIniSourceLines mSource;
    TLibVector<int> mHeaders;
    int mSection = -1;
};

// The first three of the six numbers are ignored: "2001,1,1,6,30,0" gives 6 * 3600 + 30 * 60 =
// 23400. The default of 99s gives 362439, past the 86400 seconds of a day, so a window starting
// there never opens.
uint32_t SecondsOfDay(const double numbers[6]) {
    return uint32_t(int(numbers[3]) * 3600 + int(numbers[4]) * 60 + int(numbers[5]));
}
} // namespace

// --- Programs ---

void TWorldSoundManager::LoadPrograms(const TString& fileName, bool clear) {
    if (!mEnabled) return;
    SfxManager.Lock();
    // Clearing comes before the fetch, so a file that cannot be fetched leaves no programs, while
    // mProgramsFile keeps its earlier name. World sounds already placed run their own copies and
    // change only through ReloadWorldSoundPrograms.
    if (clear) mPrograms.clear();
    TIniFile* ini = FetchIni(fileName);
    if (!ini) {
        SfxManager.Release();
        return;
    }
    mProgramsFile = fileName;
    // Programs kept from before lie below this index. A command section ahead of the file's first
    // program is therefore reported and dropped instead of joining the last program of an earlier
    // file.
    const size_t first = mPrograms.size();
    TSectionLines lines(*ini, fileName);
    while (const char* section = ini->GetNextSection()) {
        lines.Next();
        if (std::strcmp(section, kCommandSection) == 0) {
            TWorldSoundCommand command;
            ReadCommand(*ini, section, command, lines.Source(), lines.Header());
            if (mPrograms.size() > first)
                mPrograms.back().AddCommand(command);
            else
                lines.Report(nullptr, "world sound command has no world sound program above it");
        } else if (std::strcmp(section, kProgramSection) == 0) {
            mPrograms.emplace_back();
            ReadProgram(*ini, section, mPrograms.back());
        }
    }
    mPrograms.shrink_to_fit();
    GetResourceManager().ReleaseResource(ini);
    // The loop can only lower the poll period: from 10, programs with intervals 12, 4 and 6 bring
    // it to 4. An interval of 0 brings it to 0, which Poll replaces with 1.
    for (size_t i = first; i < mPrograms.size(); ++i)
        if (float(mPrograms[i].mUpdateInterval) < mPollPeriod) mPollPeriod = float(mPrograms[i].mUpdateInterval);
    SfxManager.Release();
}

void TWorldSoundManager::LoadPrograms() {
    if (mProgramsFile.IsEmpty()) return;
    // The overload assigns its argument to mProgramsFile, so it is given a copy rather than a
    // reference to that same member.
    const TString name = mProgramsFile;
    LoadPrograms(name, true);
}

void TWorldSoundManager::ReadProgram(TIniFile& ini, const char* section, TWorldSoundProgram& program) {
    program.mClassID = TResource::StrToID(Value(ini, section, "Class", "UNDEFINED"));
    program.mSubclassID = TResource::StrToID(Value(ini, section, "SubClass", "UNDEFINED"));
    program.mCategoryID = TResource::StrToID(Value(ini, section, "Category", "UNDEFINED"));
    program.mUpdateInterval = std::atoi(Value(ini, section, "UpdateInterval", "10"));
    program.mExecutionMode = uint8_t(std::atoi(Value(ini, section, "ExecutionMode", "0")) & 0xFF);
    if (IsTrue(Value(ini, section, "Active", "false"))) program.mFlags |= TWorldSoundProgram::FlagActive;
}

void TWorldSoundManager::ReadCommand(TIniFile& ini, const char* section, TWorldSoundCommand& command,
                                     TIniSourceLines& source, int header) {
    // Reports a list that is too short but lets the load go on; the missing numbers stay 0 because
    // the arrays start as zeros. A StartTime of "6,30" fills only two of the ignored places, so
    // the window starts at second 0.
    auto numbers = [&](const char* key, const char* defaultValue, double* out, int count) {
        const TString text = Value(ini, section, key, defaultValue);
        if (ReadNumbers(text, out, count) < count) {
            const int line = FindIniKeyLine(ini, header, key, TIniSectionEnd::AnyBracket);
            source.ReportFormat(line >= 0 ? line : header, "%s needs %d numbers: \"%.80s\"", key, count,
                                text.GetData());
        }
    };
    auto number = [&](const char* key, const char* defaultValue) {
        return std::atof(Value(ini, section, key, defaultValue));
    };

    double start[6] = {}, end[6] = {};
    numbers("StartTime", "9999,99,99,99,99,99", start, 6);
    numbers("EndTime", "9999,99,99,99,99,99", end, 6);
    command.mStartTime = SecondsOfDay(start);
    command.mEndTime = SecondsOfDay(end);
    command.mRepeatCount = std::atoi(Value(ini, section, "RepeatCount", "1"));
    command.mDaysOfTheWeek = uint8_t(std::atoi(Value(ini, section, "DaysOfTheWeek", "127")) & 0xFF);
    command.mRainMin = float(number("RainMin", "0.0"));
    command.mRainMax = float(number("RainMax", "1.0"));
    // The default is longer than the 86400 seconds of a day, so a command without this key waits
    // more than a game day between plays.
    command.mForcedWaitTime = std::atoi(Value(ini, section, "ForcedWaitTime", "99999"));
    command.mForcedWaitTimeModifier = std::atoi(Value(ini, section, "ForcedWaitTimeModifier", "0"));
    const TString soundClass = Value(ini, section, "SoundClass", "UNDEFINED");
    const TString soundSubclass = Value(ini, section, "SoundSubClass", "UNDEFINED");
    const TString soundCategory = Value(ini, section, "SoundCategory", "UNDEFINED");
    command.mSoundEffect = SfxManager.GetBestProperties(
        TResource::StrToID(soundClass), TResource::StrToID(soundSubclass), TResource::StrToID(soundCategory));
    command.mFadeInTime = float(number("FadeInTime", "1.0"));
    command.mFadeOutTime = float(number("FadeOutTime", "1.0"));
    command.mVolume = float(number("Volume", "1.0"));
    command.mFrequency = float(number("Frequency", "1.0"));
    command.mFlags = 0;
    if (IsTrue(Value(ini, section, "FadeOutOnStop", "true"))) command.mFlags |= TWorldSoundCommand::FlagFadeOutOnStop;
    double offset[3] = {}, variance[3] = {};
    numbers("PositionOffset", "0,0,0", offset, 3);
    numbers("PositionVariance", "0,0,0", variance, 3);
    for (int i = 0; i < 3; ++i) {
        command.mPositionOffset[i] = float(offset[i]);
        command.mPositionVariance[i] = float(variance[i]);
    }
    command.mVolumeVariance = float(number("VolumeVariance", "0.0"));
    command.mFrequencyVariance = float(number("FrequencyVariance", "0.0"));
    if (IsTrue(Value(ini, section, "Active", "true"))) command.mFlags |= TWorldSoundCommand::FlagActive;
    // Without an effect the active flag is taken away again, so RunCommand leaves at its first
    // test. This has to follow the reading of Active, which would otherwise set the flag back.
    if (!command.mSoundEffect) {
        command.mFlags &= uint8_t(~TWorldSoundCommand::FlagActive);
        const int line = FindIniKeyLine(ini, header, "SoundClass", TIniSectionEnd::AnyBracket);
        source.ReportFormat(line >= 0 ? line : header, "no sound effect \"%s\" \"%s\" \"%s\"; the command is not used",
                            soundClass.GetData(), soundSubclass.GetData(), soundCategory.GetData());
    }
}

// --- World sounds ---

void TWorldSoundManager::LoadWorldSounds(const TString& fileName, bool clear) {
    if (!mEnabled) return;
    SfxManager.Lock();
    // StopListed reaches the sounds through mList, so it has to run before the list is cleared.
    // Both steps precede the fetch: a file that cannot be fetched still silences the listed
    // sounds.
    StopListed();
    if (clear) {
        mList.clear();
        mCursor = 0;
    }
    TIniFile* ini = FetchIni(fileName);
    if (!ini) {
        SfxManager.Release();
        return;
    }
    mWorldSoundsFile = fileName;
    // Also the starting value for the file: a first section without a Position is placed here.
    TVector3 position(0.0f, -125.0f, 1.5f);
    // This active world sound is added ahead of the file's own on each load. It has commands to
    // run only if a program with these three IDs is already loaded.
    AddWorldSound(TResource::StrToID("Undefined"), TResource::StrToID("Undefined"), TResource::StrToID("Undefined"),
                  position, true);
    TSectionLines lines(*ini, fileName);
    while (const char* section = ini->GetNextSection()) {
        lines.Next();
        if (std::strcmp(section, kWorldSoundSection) != 0) continue;
        const uint32_t classID = NameID(Value(*ini, section, "ProgramClass", "undefined"));
        const uint32_t subclassID = NameID(Value(*ini, section, "ProgramSubClass", "undefined"));
        const uint32_t categoryID = NameID(Value(*ini, section, "ProgramCategory", "undefined"));
        TString text;
        if (ini->GetIniString(section, "Position", text)) {
            // Numbers that are missing keep the last world sound's.
            double xyz[3] = {position.x, position.y, position.z};
            // xyz starts as the last position, so after (10, 20, 3) the text "5,6" gives (5, 6, 3)
            // and a report. A section without the key, or with no number in it, takes the last
            // position without a report.
            const int found = ReadNumbers(text, xyz, 3);
            if (found > 0 && found < 3)
                lines.Report("Position", "Position needs 3 numbers; the missing ones are the last world sound's");
            position = TVector3(float(xyz[0]), float(xyz[1]), float(xyz[2]));
        }
        AddWorldSound(classID, subclassID, categoryID, position, IsTrue(Value(*ini, section, "Active", "false")));
    }
    GetResourceManager().ReleaseResource(ini);
    // Goes through the whole list once as if the time were 0, so commands whose window includes
    // second 0 can start at once. A sound visited here is next due at its update interval, counted
    // from 0.
    PollXWorldSounds(int(mList.size()), true);
    SfxManager.Release();
}

void TWorldSoundManager::LoadWorldSounds() {
    if (mWorldSoundsFile.IsEmpty()) return;
    const TString name = mWorldSoundsFile;
    LoadWorldSounds(name, true);
}

// --- Writing ---

bool TWorldSoundManager::WriteTitle(const TString& fileName, const char* title) const {
    if (!mEnabled || fileName.IsEmpty()) return false;
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) return false;
    const bool written = std::fprintf(file, "%s\r\n", title) > 0;
    // fclose stands first so that the file is closed even when the write failed. Its result counts
    // too, because buffered text may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

// Turns a resource name into a path by way of its ID. False means that the name or the resulting
// path is empty, so path is usable only after true.
bool TWorldSoundManager::FullPath(const TString& name, TString& path) const {
    if (name.IsEmpty()) return false;
    TResourceManager_I::TName full;
    GetResourceManager().GetResourceFullPath(full, TResource::StrToID(name));
    path = static_cast<const char*>(full);
    return !path.IsEmpty();
}

bool TWorldSoundManager::SavePrograms(const TString& fileName) {
    return WriteTitle(fileName, "TWorldSoundManager Programs and Commands file");
}

bool TWorldSoundManager::SavePrograms() {
    TString path;
    return mEnabled && FullPath(mProgramsFile, path) && SavePrograms(path);
}

bool TWorldSoundManager::SaveWorldSounds(const TString& fileName) {
    return WriteTitle(fileName, "TWorldSoundManager Sounds file");
}

bool TWorldSoundManager::SaveWorldSounds() {
    TString path;
    return mEnabled && FullPath(mWorldSoundsFile, path) && SaveWorldSounds(path);
}

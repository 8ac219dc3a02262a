#pragma once
// TWorldSoundManager: sounds placed at points of the world and run on a
// schedule. A world sound is a point running a program (TWorldSoundProgram),
// a list of commands (TWorldSoundCommand); a command names a sound effect
// and says in which time window of the day, on which days, for which range
// of rain, how often, how loud and where around the point it plays, and how
// it fades. Programs come from a programs file, world sounds from a
// world-sounds file or from calls. The manager keeps a game time of day and
// a rain level that its owner sets; each poll visits some of the world
// sounds, whose commands start and stop sounds through SfxManager.
//
// Everything runs on the thread that drives the sound-effect manager.
#include <cstdint>
#include <memory>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnSound/Managers/Float16.h"

class TIniFile;
class TIniSourceLines;
class TSfxProperties;

struct TWorldSoundCommand {
    enum TFlags : uint8_t { FlagActive = 0x01, FlagFadeOutOnStop = 0x02 };

    uint32_t mStartTime = 0; // seconds into the day
    uint32_t mEndTime = 0;
    int32_t mRepeatCount = 1;            // most plays per window; 0 = no limit
    uint8_t mDaysOfTheWeek = 127;        // bit 0 Sunday ... bit 6 Saturday
    uint8_t mLastDay = 0;                // the day bits seen when the command last stopped
    int32_t mForcedWaitTime = 60;        // seconds between plays
    int32_t mForcedWaitTimeModifier = 0; // upper bound of a random extra wait
    TSfxProperties* mSoundEffect = nullptr;
    uint8_t mFlags = 0;
    TFloat16 mRainMin = 0.0f;
    TFloat16 mRainMax = 1.0f;
    TFloat16 mFadeInTime = 0.0f;
    TFloat16 mFadeOutTime = 0.0f;
    TFloat16 mVolume = 1.0f;
    TFloat16 mFrequency = 1.0f; // stored; playing does not use it
    TFloat16 mVolumeVariance = 0.0f;
    TFloat16 mFrequencyVariance = 0.0f; // stored; playing does not use it
    TFloat16 mPositionVariance[3] = {0.0f, 0.0f, 0.0f};
    TFloat16 mPositionOffset[3] = {0.0f, 0.0f, 0.0f};

    bool IsActive() const { return (mFlags & FlagActive) != 0; }
};

// A program's own copy of a command with the state of its schedule.
struct TWorldSoundCommandEntry {
    TWorldSoundCommand mCommand;
    int32_t mPlayCount = 0;
    uint32_t mNextTime = 0; // game seconds
    uint32_t mTag = 0;      // the sound it keeps, 0 for none
};

class TWorldSoundProgram {
public:
    enum TFlags : uint8_t { FlagHoldsCopies = 0x01, FlagActive = 0x02, FlagUsed = 0x04 };

    uint32_t mClassID = 0;
    uint32_t mSubclassID = 0;
    uint32_t mCategoryID = 0;
    int32_t mUpdateInterval = 30; // game seconds between visits
    uint8_t mExecutionMode = 0;   // stored; nothing acts on it
    uint8_t mFlags = 0;
    TLibVector<TWorldSoundCommandEntry> mCommands;

    bool IsActive() const { return (mFlags & FlagActive) != 0; }
    // Takes the other program's IDs, interval, active flag, execution mode
    // and a fresh copy of every command; this program then holds copies.
    void CopyFrom(const TWorldSoundProgram& source);
    // A fresh copy of the command (count 0, next time 0, no tag) at the end.
    void AddCommand(const TWorldSoundCommand& command);
};

struct TWorldSound {
    enum TFlags : uint8_t { FlagActive = 0x01 };

    uint32_t mClassID = 0;
    uint32_t mSubclassID = 0;
    uint32_t mCategoryID = 0;
    uint8_t mFlags = 0;
    uint32_t mNextVisit = 0; // game seconds
    TVector3 mPosition;
    TWorldSoundProgram mProgram;
};

class TWorldSoundManager {
public:
    static constexpr int kSecondsPerDay = 86400;

    TWorldSoundManager();
    ~TWorldSoundManager();
    TWorldSoundManager(const TWorldSoundManager&) = delete;
    TWorldSoundManager& operator=(const TWorldSoundManager&) = delete;

    void Init() { mEnabled = true; }
    // Destroys every world sound; their identifiers stay without a sound.
    void Close();
    bool IsEnabled() const { return mEnabled; }

    // --- Files ---
    void LoadPrograms(const TString& fileName, bool clear);
    void LoadPrograms();
    bool SavePrograms(const TString& fileName);
    bool SavePrograms();
    void LoadWorldSounds(const TString& fileName, bool clear);
    void LoadWorldSounds();
    bool SaveWorldSounds(const TString& fileName);
    bool SaveWorldSounds();

    // --- World sounds ---
    // Adds a world sound running the program of those IDs; returns its
    // identifier (0 while not enabled). The name is not kept.
    uint32_t StartSound(uint32_t classID, uint32_t subclassID, uint32_t categoryID, const TVector3& position,
                        bool active, const TString* name);
    uint32_t StartSound(const TString& className, const TString& subclassName, const TString& categoryName,
                        const TVector3& position, bool active, const TString* name);
    void StopSound(uint32_t id);
    void StopWorldSound(uint32_t id);
    void StopAllWorldSounds();
    void SetWorldSoundPosition(uint32_t id, const TVector3& position);
    void SetWorldSoundActiveState(uint32_t id, bool active);
    void ReloadWorldSoundPrograms();
    TWorldSoundProgram* FindProgram(uint32_t classID, uint32_t subclassID, uint32_t categoryID);
    TWorldSound* FindWorldSound(uint32_t id);

    // --- Schedule ---
    void Poll();
    void PollXWorldSounds(int count, bool atTimeZero);
    void SetTime(int seconds) { mTime = seconds; }
    int GetTime() const { return mTime; }
    void SetRain(float rain) { mRain = rain; }
    float GetRain() const { return mRain; }
    void SetMasterVolume(float volume) { mMasterVolume = volume; }
    float GetMasterVolume() const { return mMasterVolume; }
    float GetPollPeriod() const { return mPollPeriod; }

    // --- Accessors ---
    TString* GetCurrentProgramFilename() { return &mProgramsFile; }
    TString* GetCurrentWorldSoundsFilename() { return &mWorldSoundsFile; }
    // The programs file's name, as the callers have always had it.
    TString GetCurrentWorldSoundsFile() const { return mProgramsFile; }
    const TLibVector<TWorldSoundProgram>& GetPrograms() const { return mPrograms; }
    int GetWorldSoundCount() const { return int(mList.size()); }
    // The identifier handed out last; identifiers are never reused.
    uint32_t GetLastIdentifier() const { return mLastID; }
    void ShowHideSoundModels(bool show) { mShowSoundModels = show; }
    bool GetShowHideSoundModelsStatus() const { return mShowSoundModels; }
    // There is no world-sound window: the first call records the request.
    void OpenWorldSoundDialog();
    static unsigned long WorldSoundDialogThread(void* parameter);
    void ToggleWorldSoundDialog() {}

    static bool WSDThreadStarted;

private:
    struct TVisit {
        float mMasterVolume = 1.0f;
        uint32_t mTime = 0;
        uint8_t mDayBits = 1;
        float mRain = 0.0f;
        TVector3 mPosition;
    };

    void Visit(TWorldSound& sound, TVisit& visit);
    void RunCommand(TWorldSoundCommandEntry& entry, const TVisit& visit);
    static void FadeOut(TWorldSoundCommandEntry& entry);
    static void StopCommand(TWorldSoundCommandEntry& entry);
    static void StopCommands(TWorldSound& sound);
    void StopListed();
    uint32_t AddWorldSound(uint32_t classID, uint32_t subclassID, uint32_t categoryID, const TVector3& position,
                           bool active);

    void ReadProgram(TIniFile& ini, const char* section, TWorldSoundProgram& program);
    void ReadCommand(TIniFile& ini, const char* section, TWorldSoundCommand& command, TIniSourceLines& lines,
                     int header);
    bool WriteTitle(const TString& fileName, const char* title) const;
    bool FullPath(const TString& name, TString& path) const;

    size_t mCursor = 0;
    TLibVector<TWorldSound*> mList;
    TLibVector<TWorldSoundProgram> mPrograms;
    bool mEnabled = false;
    float mMasterVolume = 1.0f;
    int32_t mTime = 0;
    float mRain = 0.0f;
    uint32_t mLastID = 0;
    TTime mLastPoll;
    float mPollPeriod = 10.0f;
    bool mRestart = true;
    TString mWorldSoundsFile;
    TString mProgramsFile;
    TLibMap<uint32_t, std::unique_ptr<TWorldSound>> mByID;
    bool mShowSoundModels = false;
    bool mShowSoundModelsApplied = false;
};

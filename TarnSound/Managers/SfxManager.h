#pragma once
// TSfxManager: the front door of the sound library and its one instance
// SfxManager. It owns the sound-effect descriptions read from the property
// banks, the maps that find them, the pool of playing-sound records, the
// table of primary streams in use, and the library's other managers (the
// mixer with its virtual channels, the reverb bank, the sound worlds). It
// opens and closes the mixer engine.
//
// The game thread calls every public operation; the engine's sound thread
// runs SfxManagerTimeCallback every 50 ms. No lock is taken: the sound thread
// touches only the virtual channels' fades and the external callback.
#include <cstdint>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnSound/Managers/GameMusic.h"
#include "TarnSound/Managers/MixerSnapshots.h"
#include "TarnSound/Managers/SfxManagerConfig.h"
#include "TarnSound/Managers/SfxPlayPool.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SfxPropsHost.h"
#include "TarnSound/Managers/SoundWorldClock.h"
#include "TarnSound/Managers/SoundWorlds.h"
#include "TarnSound/Managers/WorldSoundManager.h"
#include "TarnSound/SubBand/ReverbBank.h"
#include "TarnSound/SubBand/WaveLocator.h"

class TResource;
class TResourceBank_I;
class TIniFile;

// Where a wave lies inside an archive, as the resource manager reports it.
struct TSfxErbEntry {
    const TString* mArchiveName = nullptr; // one of the shared archive names
    uint32_t mOffset = 0;
    TWaveLocator::TLocation mLocation; // the same, as the bit-stream cache asks for it
};

typedef void (*TSfxRefreshCallback)();

class TSfxManager {
public:
    static constexpr int kMaxChannels = 256;
    static constexpr uint32_t kTimeCallbackInterval = 50; // ms

    TSfxManager();
    ~TSfxManager();
    TSfxManager(const TSfxManager&) = delete;
    TSfxManager& operator=(const TSfxManager&) = delete;

    // --- Lifecycle (game thread) ---
    void Init(const TSfxManagerOutputConfiguration& configuration);
    void Init();
    void SetPreferences(const TSfxManagerOutputConfiguration& configuration) { mOutput = configuration; }
    void SetOptions(const TSfxManagerOutputConfiguration& configuration);
    void Poll();
    void Close();

    void ReadConfiguration();
    void ReadBanks();
    bool ReadProperties(const TString& name);
    void MakePropMaps();
    void ClearPropMaps();
    void SetupThreads();
    void GenerateResourceLists();
    void AddWavResourceToResourceList(uint32_t waveID);
    void ClearResourceList();
    const TSfxErbEntry* FindErbResource(uint32_t waveID) const;

    void SetPoolSize(int size);
    void CheckPlayPool();
    void CheckMaxRestores();
    void CheckCPUExtensions();
    void EnableMusic(bool enable) { mMusicEnabled = enable; }

    bool VerifyBankExists(const TString& name) const;
    bool VerifyBankExists(uint32_t id) const;
    bool SetTrashBankName(const TString& name);
    void SetDefaultBankName(TString& name);

    void SetDetailLevel(float detail);
    void UpdateDetailLevel();
    float GetDetailLevel() const { return mConfig.mDetail; }
    void SetMasterVolume(float level);
    float GetMasterVolume() const;

    // What the engine's time callback does, on this object.
    void TimerCallback();
    void SetExternalRefreshCallback(TSfxRefreshCallback callback) { mRefreshCallback = callback; }

    // --- Lookups ---
    const TSfxProperties* FindByFullNameID(uint32_t id) const;
    const TSfxProperties* FindByTripletID(uint32_t id) const;

    // --- Playing (game thread). Each returns the sound's tag, 0 on failure.
    // The plays without a position put the sound on the active listener; a
    // flags argument of -1 takes the description's flags, a layer or bank of
    // -1 lets the description choose.
    uint32_t Play(const char* className, const char* subclassName, const char* categoryName);
    uint32_t Play(const TString& className, const TString& subclassName, const TString& categoryName);
    uint32_t Play(const char* className, const char* subclassName, const char* categoryName, const TVector3& position,
                  float volume, float fadeIn, int flags);
    uint32_t Play(const TString& className, const TString& subclassName, const TString& categoryName,
                  const TVector3& position, float volume, float fadeIn, int flags);
    uint32_t Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID);
    uint32_t Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID, const TVector3& position, float volume,
                  float fadeIn, int flags, int layer, int bank);
    uint32_t PlayLayer(const TString& className, const TString& subclassName, const TString& categoryName, int layer,
                       int bank);
    uint32_t PlayLayer(uint32_t classID, uint32_t subclassID, uint32_t categoryID, int layer, int bank);
    uint32_t Play(uint32_t fullNameID);
    uint32_t Play(uint32_t fullNameID, const TVector3& position, float volume, float fadeIn, int flags, int layer,
                  int bank);
    uint32_t Play(TSfxProperties* properties);
    uint32_t Play(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn, int flags,
                  int layer, int bank);

    // The description of a full-name ID or of three name IDs, or null.
    TSfxProperties* GetBestProperties(uint32_t fullNameID) const;
    TSfxProperties* GetBestProperties(uint32_t classID, uint32_t subclassID, uint32_t categoryID) const;

    // --- Tags ---
    TSfxPlayRecord* FindSfxFromTag(uint32_t tag);
    bool IsStillPlaying(uint32_t tag) const { return IsTagAllocated(tag); }
    bool IsTagAllocated(uint32_t tag) const;

    // Works out how loud a sound is where its world's listener stands, once
    // per update count.
    void CalculateLevel(TSfxPlayRecord& record);
    // Its direction from the listener (turns) and its spread.
    void CalculatePan(TSfxPlayRecord& record) const;
    // How much of its highs a sound loses with distance, 0 to 0.5.
    static float CalculateHFRollOff(const TSfxPlayRecord& record);

    // --- Controlling playing sounds (game thread). A tag of no sound, tag 0
    // or a stale tag does nothing; queries then give 0, 0.0, false or the zero
    // vector. Each has an overload on the record itself (null: nothing).
    void Stop(uint32_t tag);
    void Stop(TSfxPlayRecord* record);
    // Fades to target over seconds; seconds 0 or less stops at once. With
    // stop, a fade that ends at exactly 0 frees the sound.
    void StartFadeOut(uint32_t tag, float seconds, float target, bool stop);
    void StartFadeOut(TSfxPlayRecord* record, float seconds, float target, bool stop);
    // Ends the loop: the sound plays to its end and goes.
    void StartPlayout(uint32_t tag);
    void StartPlayout(TSfxPlayRecord* record);
    void SetVolume(uint32_t tag, float volume);
    void SetVolume(TSfxPlayRecord* record, float volume);
    void SetPan(uint32_t tag, float turns);
    void SetPan(TSfxPlayRecord* record, float turns);
    void UpdatePos(uint32_t tag, const TVector3& position);
    void UpdatePos(TSfxPlayRecord* record, const TVector3& position);
    void GetPos(uint32_t tag, TVector3& out);
    void GetPos(TSfxPlayRecord* record, TVector3& out);
    float GetPlayTime(uint32_t tag);
    float GetPlayTime(TSfxPlayRecord* record);
    float GetPlayPosition(uint32_t tag);
    float GetPlayPosition(TSfxPlayRecord* record);
    float GetPlayProgress(uint32_t tag);
    float GetPlayProgress(TSfxPlayRecord* record);
    bool IsLooping(uint32_t tag);
    bool IsLooping(TSfxPlayRecord* record);
    // Moves the start time, which only the resume of a virtual sound reads.
    void ChangeStartTime(int tag, float seconds);
    void ChangeStartTime(TSfxPlayRecord* record, float seconds);
    void AlterPlaybackSpeed(float speed);

    // Pauses and resumes the sounds of pauseable virtual channels.
    void SetPause(bool pause);
    void BeginPause();
    void EndPause();
    void ProcessPause();

    // The per-poll upkeep of one channel.
    void UpdateChannel(int channel);
    // Takes the streams of sounds below the minimum playable level; they stay
    // as virtual sounds.
    void RemoveQuietChannels();
    // Clears the record's channel table entry and frees it; the stream is
    // left alone.
    void RemovePlaying(TSfxPlayRecord* record);

    // --- Layers and queued descriptions ---
    // What the end-of-stream callback does for the primary stream of that
    // index (sound thread): a queued description takes over, an ASR sound
    // moves through its banks, a juggled one picks a new layer.
    void EndOfStream(int channel);
    // The description that replaces the sound's own at the next end of its
    // stream. A lookup that finds nothing, or a tag of no sound, changes
    // nothing; a null description clears the queue.
    void QueueNextProp(uint32_t tag, const TString& className, const TString& subclassName,
                       const TString& categoryName);
    void QueueNextProp(uint32_t tag, uint32_t classID, uint32_t subclassID, uint32_t categoryID);
    void QueueNextProp(uint32_t tag, uint32_t fullNameID, const TVector3& unused);
    void QueueNextProp(uint32_t tag, TSfxProperties* properties);
    // Chooses the layer the sound resumes with when it next regains a
    // stream; the stream itself is left alone.
    void SetLayer(uint32_t tag, int index);
    void SetLayer(TSfxPlayRecord* record, int index);
    void SetLayer(uint32_t tag, float fraction);
    void SetLayer(TSfxPlayRecord* record, float fraction);
    // Layers in the sound's bank; 0 for a tag of no sound.
    int GetLayerCount(uint32_t tag);
    int GetLayerCount(TSfxPlayRecord* record);

    // --- Mixer, reverb, output, listener and speaker test (game thread) ---
    // Returns the snapshot ID remembered before the call; while paused the
    // new ID is only remembered and takes effect when the pause ends.
    uint32_t SetMixer(uint32_t snapshotID);
    uint32_t GetLastSetMixer() const { return mPauseSnapshot; }
    // These act on the engine's FX reverb and do nothing without one.
    void SetReverb(const TReverbParameters* set);
    void SetReverb(const TReverbParameters* a, const TReverbParameters* b, float t);
    void SetReverb3Way(const TReverbParameters* a, const TReverbParameters* b, const TReverbParameters* c, float t1,
                       float t2);
    void SetReverbInputDampingModifier(float value);
    void SetReverbFDNDampingModifier(float value);
    void SetReverbFDNGainModifier(float value);
    // Read when the engine next opens or restarts its device.
    void EnableOutputDevice(bool enable);
    void SetListener(const TVector3& from, const TVector3& to, const TVector3& up);
    TVector3& GetListenerPosition();
    // One speaker of the current array every 2 s, each with its own
    // "Diagnostic" "SpeakerTest" sound.
    void StartSpeakerTest();
    void StopSpeakerTest();
    void SpeakerTestPoll();
    bool IsSpeakerTestRunning() const { return mSpeakerTestNext != 0; }
    int GetSpeakerTestStep() const { return mSpeakerTestStep; }
    uint32_t GetSpeakerTestTag() const { return mSpeakerTestTag; }
    // The millisecond clock of the speaker test and the game music; null
    // restores the library's own.
    void SetClock(TSoundWorldClock* clock) {
        mClock = clock ? clock : &TSoundWorldClock::GetDefault();
        mMusic.SetClock(clock);
    }
    TSoundWorldClock& GetClock() const { return *mClock; }

    // --- Diagnostics (game thread) ---
    // Appends the performance report for a run of `total` to out.
    void DumpPerformanceData(TTime total, TString* out) const;
    // The channel's line of the real-time view; the buffer holds at least
    // kChannelLineSize characters.
    static constexpr int kChannelLineSize = 256;
    void DumpChannel(int channel, char* buffer) const;
    // Each physical channel's perceived level x 32767, 0 without a sound.
    void GetChannelLevels(short* out, int count) const;
    // Virtual sounds, and records in use (the dummy record included).
    int GetPendingSoundsSize();
    int GetTagsSize() const { return mPool.GetUsedCount(); }
    void ResourceDump() { ListAnimationsWithoutSounds(); }
    // Collects the animation event sets without sounds and the animations
    // without an event set from every mounted bank.
    void ListAnimationsWithoutSounds();
    bool DoesANEHaveSounds(const TString& name);
    static TLibVector<TString>& GetANEsWithoutSounds();
    static TLibVector<TString>& GetAnimationsWithoutANE();

    // --- Accessors ---
    bool IsInitialised() const { return mInitialised; }
    bool GetPause() const { return mPaused; }
    void SetSoundEditMode(bool on) { mSoundEditMode = on; }
    bool GetSoundEditMode() const { return mSoundEditMode; }
    void SetAudioResourceBank(TResourceBank_I* bank) { mAudioResourceBank = bank; }
    TResourceBank_I* GetAudioResourceBank() const { return mAudioResourceBank; }
    int GetNumSfx() const { return int(mProperties.size()); }
    uint64_t GetConsumedTime_Poll() const { return mTimeInPoll; }
    uint64_t GetConsumedTime_Play() const { return mTimeInPlay; }
    TSfxPlayRecord* GetPlaying(int channel) const {
        return channel >= 0 && channel < kMaxChannels ? mChannelTable[channel] : nullptr;
    }
    void ClearTouchProgress() { mTouchProgress = 0; }
    int GetTouchProgress() const { return mTouchProgress; }
    uint8_t GetUpdateCounter() const { return mUpdateCount; }
    const TString& GetDefaultBankName() const { return mDefaultBankName; }
    uint32_t GetDefaultBankID() const;
    const TString& GetTrashBankName() const { return mTrashBankName; }
    uint32_t GetTrashBankID() const { return mTrashBankID; }
    TMixer& GetMixer() { return mMixer; }
    TReverbBank& GetReverbBank() { return mReverbBank; }
    TSoundWorlds& GetSoundWorlds() { return mSoundWorlds; }
    TWorldSoundManager& GetWorldSounds() { return mWorldSounds; }
    TGameMusic& GetMusic() { return mMusic; }
    bool IsMusicEnabled() const { return mMusicEnabled; }
    HINSTANCE GetHMod() const { return mModule; }
    TTime GetTimeBase() const { return mTimeBase; }
    float GetMinimumPlayableLevel() const { return mMinimumPlayableLevel; }
    int GetPhysicalChannelCount() const { return mPhysicalChannels; }
    uint32_t GetPollCount() const { return mPollCount; }
    uint32_t GetPlayCount() const { return mPlayCount; }
    uint32_t GetInitMemory() const { return mInitMemory; }

    const TSfxManagerConfig& GetConfig() const { return mConfig; }
    const TSfxManagerOutputConfiguration& GetOutputConfiguration() const { return mOutput; }
    const TLibVector<TString>& GetBankNames() const { return mBankNames; }
    const TLibVector<TResource*>& GetLoadedBanks() const { return mLoadedBanks; }
    const TLibVector<TSfxProperties>& GetProperties() const { return mProperties; }
    TSfxPlayPool& GetPlayPool() { return mPool; }
    int GetArchiveCount() const { return int(mArchiveNames.size()); }

    // --- Members that exist for callers and do nothing ---
    void Lock() {}
    void Release() {}
    void TouchAllProps() {}
    void StopAllPlaying() {}
    void ReloadPlayingSounds() {}
    void CheckResourceDumps() {}
    void CheckTouchAllProps() {}
    void CheckVerifyBinaries() {}
    void MarkBankContentsChanged() {}
    void WriteUsedSoundProperties() {}
    void RenameStripChannel() {}
    void RefreshSoundPropDynamicInfo() {}
    void RenameStripsAndChannels() {}
    bool EmptyTrashBank() { return true; }
    bool HasBankContentsChanged() const { return false; }
    uint32_t WriteUsedWavResources() { return 0; }
    bool WriteProperties() { return true; }

private:
    // Answers the property banks while they load.
    class THost : public TSfxPropsHost {
    public:
        explicit THost(TSfxManager& owner) : mOwner(owner) {}
        int FindVirtualChannel(uint32_t channelID) override;
        float GetMinimumPlayableLevel() override { return mOwner.mMinimumPlayableLevel; }
        void AddProperties(const TSfxProperties& properties) override { mOwner.mProperties.push_back(properties); }

    private:
        TSfxManager& mOwner;
    };
    // Tells the bit-stream cache where waves lie.
    class TLocator : public TWaveLocator {
    public:
        explicit TLocator(TSfxManager& owner) : mOwner(owner) {}
        const TLocation* FindWave(uint32_t waveID) override;

    private:
        TSfxManager& mOwner;
    };

    uint32_t PlayTimed(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn, int flags,
                       int layer, int bank);
    uint32_t Play_Internal(TSfxProperties* properties, const TVector3& position, float volume, float fadeIn, int flags,
                           int layer, int bank);
    bool StartRecord(TSfxPlayRecord& record, TSfxProperties* properties, const TVector3& position, float volume,
                     float fadeIn, int flags, int layer, int bank, TSfxWorld* world) const;
    void UpdateFade(TSfxPlayRecord& record, float& curve) const;
    bool DetermineChannels(TSfxPlayRecord* record);
    int FindFreeChannel() const;
    void StartStream(TSfxPlayRecord* record, int channel);
    float PerceivedLevel(const TSfxPlayRecord& record) const;
    void FreeSound(TSfxPlayRecord* record);
    bool IsPauseable(const TSfxPlayRecord& record);
    void RemoveExpiredSounds();
    bool EvaluatePendingSounds(bool scan);
    TSfxPlayRecord* LoudestVirtualSound();
    bool ResumeChannel(int channel, TSfxPlayRecord* record);

    void InstallSeams();
    void RemoveSeams();
    void ReleaseBanks();
    void ShrinkProperties();
    void DumpStats();

    TLibVector<TSfxProperties> mProperties;
    TLibVector<TString> mBankNames;
    TLibVector<TResource*> mLoadedBanks;
    TLibMap<uint32_t, TSfxErbEntry> mArchiveEntries;
    TLibVector<TString*> mArchiveNames;
    TLibMap<uint32_t, const TSfxProperties*> mFullNameMap;
    TLibMap<uint32_t, const TSfxProperties*> mTripletMap;
    uint32_t mPlayCount = 0;
    uint32_t mPollCount = 0;
    bool mInitialised = false;
    TTime mTimeBase;
    int mPhysicalChannels = 0;
    uint64_t mTimeInPoll = 0;
    uint64_t mTimeInPlay = 0;
    TSfxPlayRecord* mChannelTable[kMaxChannels] = {};
    TSfxPlayRecord* mPendingCandidate = nullptr;
    float mMinimumPlayableLevel = 0.0f;
    int mTouchProgress = 0;
    uint8_t mUpdateCount = 0;
    TSfxRefreshCallback mRefreshCallback = nullptr;
    TCriticalSection mLock; // never entered
    TMixer mMixer;
    TReverbBank mReverbBank;
    TSoundWorlds mSoundWorlds;
    TGameMusic mMusic;
    TWorldSoundManager mWorldSounds;
    uint32_t mPauseSnapshot = 0;
    bool mPaused = false;
    bool mSoundEditMode = true;
    TString mDefaultBankName;
    TString mTrashBankName;
    uint32_t mTrashBankID = 0;
    TResourceBank_I* mAudioResourceBank = nullptr;
    HINSTANCE mModule = nullptr;
    uint32_t mInitMemory = 0;
    int mSpeakerTestStep = 0;
    uint32_t mSpeakerTestTag = 0;
    uint32_t mSpeakerTestNext = 0;
    TSoundWorldClock* mClock = &TSoundWorldClock::GetDefault();
    TSfxManagerConfig mConfig;
    bool mMusicEnabled = false;
    TSfxManagerOutputConfiguration mOutput;
    TSfxPlayPool mPool;

    THost mHost{*this};
    TSfxPropsHost* mPreviousHost = nullptr;
    TLocator mLocator{*this};
    TWaveLocator* mPreviousLocator = nullptr;
    bool mSeamsInstalled = false;
};

// Runs on the sound thread every 50 ms while the engine is open; acts on
// SfxManager.
void SfxManagerTimeCallback(void* context);
// Runs on the sound thread at the prefetch point of the last block of a
// primary stream's wave; the serial is the stream's channel.
void SfxManagerEndOfStreamCallback(int serial, void* context);

extern TSfxManager SfxManager;

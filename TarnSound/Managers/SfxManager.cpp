/*
 * Brings the sound-effect manager up, drives it and shuts it down on top of the sub-band engine,
 * SubBandManager. Init reads the configuration, opens the engine and loads banks, and sets
 * mInitialised only at its end; Poll, SetOptions and Close test that flag before their main work.
 * Poll moves the sound worlds, playing channels and pending sounds on, while the engine's time
 * callback reaches TimerCallback by its own route, so the mixer's virtual channels are worked on
 * from both. Close undoes Init, and the destructor repeats the parts that release memory and
 * hooks.
 */
#include "TarnSound/Managers/SfxManager.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsyncFileIO.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/Thread.h"
#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/ComObjects.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/Managers/MusicHost.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

// Built after the engine and torn down after it: the engine's destructor
// stops the sound thread before the members its time callback reads go.
TSfxManager SfxManager __attribute__((init_priority(110)));

namespace {
// Flush-to-zero and denormals-are-zero while the manager works, restoring
// the caller's state on the way out.
class TSfxFloatGuard {
public:
    // 0x8040 is bit 15 (flush-to-zero, 0x8000) plus bit 6 (denormals-are-zero, 0x0040) of the SSE
    // control register. Or-ing them into the saved value leaves the caller's rounding mode and
    // exception masks as they were.
    TSfxFloatGuard() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
    ~TSfxFloatGuard() { _mm_setcsr(mSaved); }
    TSfxFloatGuard(const TSfxFloatGuard&) = delete;
    TSfxFloatGuard& operator=(const TSfxFloatGuard&) = delete;

private:
    unsigned mSaved;
};
} // namespace

// The engine takes a plain function and a context pointer; the context is unused because the
// manager is a single global object.
void SfxManagerTimeCallback(void*) { SfxManager.TimerCallback(); }

TSfxManager::TSfxManager() {}

TSfxManager::~TSfxManager() {
    RemoveSeams();
    mPool.FreeAll();
    mPool.FreeStorage();
    ReleaseBanks();
    ClearResourceList();
}

int TSfxManager::THost::FindVirtualChannel(uint32_t channelID) {
    return mOwner.mMixer.GetVirtualChannels().Find(channelID);
}

// The result points into the manager's own entry, so it is good only as long as that entry; an
// unknown wave gives null.
const TWaveLocator::TLocation* TSfxManager::TLocator::FindWave(uint32_t waveID) {
    const TSfxErbEntry* entry = mOwner.FindErbResource(waveID);
    return entry ? &entry->mLocation : nullptr;
}

// The flag keeps a second call from saving this manager's own host and locator as the previous
// ones, which RemoveSeams would then put back in place of the real ones.
void TSfxManager::InstallSeams() {
    if (mSeamsInstalled) return;
    mPreviousHost = SetSfxPropsHost(&mHost);
    mPreviousLocator = TBitStreamCache::SetWaveLocator(&mLocator);
    mSeamsInstalled = true;
}

void TSfxManager::RemoveSeams() {
    if (!mSeamsInstalled) return;
    SetSfxPropsHost(mPreviousHost);
    TBitStreamCache::SetWaveLocator(mPreviousLocator);
    mSeamsInstalled = false;
}

void TSfxManager::Init(const TSfxManagerOutputConfiguration& configuration) {
    mOutput = configuration;
    Init();
}

void TSfxManager::Init() {
    const uint32_t allocatedBefore = GetAllocatorInstance().GetTotalAlloc();
    // Cleared first because CheckPlayPool resizes the pool only while the manager is not
    // initialised; this also holds when Init runs again.
    mInitialised = false;
    EnsureComObjectsInitialised();
    SubBandManager.EnableOutput(mOutput.mOutputEnabled);

    mTimeBase = GetGlobalTime().GetTime();
    mSoundWorlds.Init();
    ReadConfiguration();
    if (mConfig.mDisableCPUExtensions) CheckCPUExtensions();
    CheckPlayPool();

    mMixer.Init();
    // Music sections level their streams by the mixer's channels.
    GetDefaultMusicHost().SetVirtualChannels(&mMixer.GetVirtualChannels());
    mBankNames.clear();
    mProperties.clear();
    ReleaseBanks();
    SetupThreads();

    SubBandManager.SetDesiredSpeakerMode(mOutput.mSpeakerMode);
    SubBandManager.SetDesiredEnvironmentMode(mOutput.mEnvironmentMode);
    SubBandManager.SetDesiredSampleRate(mOutput.mSampleRate);
    SubBandManager.SetDesiredBitDepth(mOutput.mBitDepth);
    // On failure mInitialised stays false, so Close returns at once and Poll only advances its
    // counter and time base.
    if (!SubBandManager.Open()) return;

    mReverbBank.Init();
    if (GetResourceManager().ResourceExists(TResource::StrToID("effects.spb"))) mDefaultBankName = "effects.spb";
    InstallSeams();
    ReadBanks();
    MakePropMaps();
    // The lookup goes through mBankNames, emptied earlier in Init, so it has to follow ReadBanks.
    if (VerifyBankExists(TString("trash.spb"))) {
        mTrashBankName = "trash.spb";
        mTrashBankID = TResource::StrToID("trash.spb");
    }

    mPhysicalChannels = std::min(SubBandManager.GetPhysicalChannels(), kMaxChannels);
    // Needs mPhysicalChannels from the line above: with 64 restores configured and 32 channels,
    // the limit becomes 32.
    CheckMaxRestores();
    SubBandManager.SetTimeCallback(SfxManagerTimeCallback, nullptr, kTimeCallbackInterval);
    mRefreshCallback = nullptr;
    mUpdateCount = 0;

    // Tag 0 never names a sound: the dummy record takes slot 0.
    mPool.ResetCursor();
    if (TSfxPlayRecord* dummy = mPool.Take()) dummy->mChannel = -2;
    mPlayCount = mPollCount = 0;

    mMixer.SelectSnapshot(TString("Default"));
    if (mMusicEnabled) mMusic.Init();
    mWorldSounds.Init();
    SubBandManager.SetOutputLevel(mConfig.mMasterVolume);
    SubBandManager.SetMaxBandOutput(mOutput.mMaxBandOutput);
    GenerateResourceLists();

    mInitialised = true;
    mPaused = false;
    mInitMemory = GetAllocatorInstance().GetTotalAlloc() - allocatedBefore;
}

void TSfxManager::SetOptions(const TSfxManagerOutputConfiguration& configuration) {
    if (!mInitialised) return;
    mOutput = configuration;
    SubBandManager.SetDesiredSpeakerMode(mOutput.mSpeakerMode);
    SubBandManager.SetDesiredEnvironmentMode(mOutput.mEnvironmentMode);
    SubBandManager.SetDesiredSampleRate(mOutput.mSampleRate);
    SubBandManager.SetDesiredBitDepth(mOutput.mBitDepth);
    SubBandManager.SetMaxBandOutput(mOutput.mMaxBandOutput);
    // The restart comes last so that the device starts again with all the new settings in place.
    SubBandManager.RestartOutputDevice();
}

// The poll count and time base advance even before Init has succeeded. The stopwatch starts after
// the restart check, so mTimeInPoll leaves out the time a device restart takes.
void TSfxManager::Poll() {
    ++mPollCount;
    mTimeBase = GetGlobalTime().GetTime();
    if (!mInitialised) return;
    SubBandManager.CheckForRestart();
    TSoundStopWatch watch;

    ProcessPause();

    ++mUpdateCount;
    {
        // The inner block ends the guard's life, giving the caller its floating-point state back
        // before the elapsed time is added up.
        TSfxFloatGuard floatState;
        mSoundWorlds.Process();
        mMixer.GetVirtualChannels().UpdatePowerCalculations();
        for (int i = 0; i < mPhysicalChannels && i < kMaxChannels; ++i) UpdateChannel(i);
        RemoveQuietChannels();
        RemoveExpiredSounds();
        // Restores are tried only if the first pass returns true, and they stop at the first
        // false. With mMaxRestores at 3, one poll makes at most four calls: one with false, three
        // with true.
        if (EvaluatePendingSounds(false))
            for (int i = 0; i < mConfig.mMaxRestores && EvaluatePendingSounds(true); ++i) {}
        mMusic.Poll();
        SpeakerTestPoll();
    }
    mTimeInPoll += uint64_t(watch.ElapsedMicroSeconds());
}

void TSfxManager::Close() {
    if (!mInitialised) return;
    TSoundDialogs::ToolbarWindowClose();
    // Runs before the music and the engine close, while their state is still there to report.
    if (mConfig.mDumpStats) DumpStats();
    mWorldSounds.Close();
    mMusic.Close();
    SubBandManager.Close();
    SubBandManager.SetTimeCallback(nullptr, nullptr, 0);
    GetDefaultMusicHost().SetVirtualChannels(nullptr);
    mMixer.Close();

    mInitialised = false;
    RemoveSeams();
    // The records release their descriptions' instances: free them first.
    mPool.FreeAll();
    std::fill(std::begin(mChannelTable), std::end(mChannelTable), nullptr);
    mProperties.clear();
    mProperties.shrink_to_fit();
    mBankNames.clear();
    ReleaseBanks();

    mPendingCandidate = nullptr;

    ClearResourceList();
    ClearPropMaps();
}

void TSfxManager::DumpStats() {
    TString report;
    DumpPerformanceData(GetGlobalTime().GetTime(), &report);
    SubBandManager.DumpPerformanceData(&report);
    OutputLongDebugString(report.GetData());
}

void TSfxManager::ReleaseBanks() {
    for (TResource* bank : mLoadedBanks)
        if (bank) bank->ReleaseRef();
    mLoadedBanks.clear();
}

void TSfxManager::SetPoolSize(int size) {
    if (mInitialised) return;
    mPool.Resize(size);
}

// A configured size of 0 keeps the pool's present capacity.
void TSfxManager::CheckPlayPool() {
    const int size = mConfig.mPlayPoolSize;
    if (size != 0 && size != mPool.GetCapacity() && !mInitialised) mPool.Resize(size);
}

void TSfxManager::CheckMaxRestores() { mConfig.mMaxRestores = std::min(mConfig.mMaxRestores, mPhysicalChannels); }

void TSfxManager::CheckCPUExtensions() {
    TString text;
    TCPU::GetInfoString(&text);
    TCPU::SetFeaturesMask(0);
    TCPU::GetInfoString(&text);
}

// Picks processor masks by feature bit: bit 18 puts file reading and importing on a second
// physical processor, bit 9 gives them a logical processor mask, and otherwise all three share one
// mask. If any mask comes back 0, no affinity is changed at all.
void TSfxManager::SetupThreads() {
    uint32_t game, reader, importer;
    if (TCPU::Features & (1u << 18)) {
        game = TCPU::FindPhysicalProcessorMask(0);
        reader = importer = TCPU::FindPhysicalProcessorMask(1);
    } else if (TCPU::Features & (1u << 9)) {
        game = TCPU::FindPhysicalProcessorMask(0);
        reader = importer = TCPU::FindLogicalProcessorMask(0);
    } else {
        game = reader = importer = TCPU::FindPhysicalProcessorMask(0);
    }
    if (!game || !reader || !importer) return;
    SetThreadAffinity(game);
    GetAsyncFileIO().SetAffinity(reader);
    TAsyncImporter::SetAffinity(importer);
    Sleep(0);
}

bool TSfxManager::VerifyBankExists(const TString& name) const { return VerifyBankExists(TResource::StrToID(name)); }

// Compares identifiers, not text, by hashing each bank name in turn; the name overload hashes its
// argument and ends up here.
bool TSfxManager::VerifyBankExists(uint32_t id) const {
    return std::any_of(mBankNames.begin(), mBankNames.end(),
                       [id](const TString& bank) { return TResource::StrToID(bank) == id; });
}

// An unknown name returns false and leaves the previous trash bank, name and identifier, in force.
bool TSfxManager::SetTrashBankName(const TString& name) {
    if (!VerifyBankExists(name)) return false;
    mTrashBankName = name;
    mTrashBankID = TResource::StrToID(name);
    return true;
}

void TSfxManager::SetDefaultBankName(TString& name) {
    if (!name.IsEmpty() && GetResourceManager().ResourceExists(TResource::StrToID(name))) mDefaultBankName = name;
}

uint32_t TSfxManager::GetDefaultBankID() const { return TResource::StrToID(mDefaultBankName); }

// Values outside 0 to 1 are clamped, so 1.5 is stored as 1.0, and the minimum playable level is
// then worked out again from the stored detail.
void TSfxManager::SetDetailLevel(float detail) {
    mConfig.mDetail = std::clamp(detail, 0.0f, 1.0f);
    UpdateDetailLevel();
}

void TSfxManager::UpdateDetailLevel() { mMinimumPlayableLevel = mConfig.EffectiveMinimumPlayableLevel(); }

// Goes straight to the engine and leaves mConfig.mMasterVolume alone, so the next Init applies the
// configured level again.
void TSfxManager::SetMasterVolume(float level) { SubBandManager.SetOutputLevel(level); }

float TSfxManager::GetMasterVolume() const { return SubBandManager.GetOutputLevel(); }

void TSfxManager::TimerCallback() {
    mMixer.GetVirtualChannels().Update();
    mMusic.UpdateLevels();
    // The local copy makes the pointer that is tested the same one that is called, even if
    // mRefreshCallback changes in between.
    if (TSfxRefreshCallback callback = mRefreshCallback) callback();
}

// The DirectSound device's settings, life cycle, timer thread, periods and
// statistics. The survey of formats is in DirectSoundVerify.cpp.
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/WindowSystem.h"

#include "Platform/Win32/windows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TSubBandDeviceDirectSound::TLogObserver gLogObserver = nullptr;
void* gLogContext = nullptr;
std::atomic<DWORD> gRestartPause{1000};

// Counts the periods of every device of the class; picks the slot of the
// small-write ring.
std::atomic<uint32_t> gSharedPeriods{0};

// The enumeration runs once per process; its result and records are kept so
// that every later device (the engine makes a new one at each Open) starts
// from them.
bool gEnumerated = false;
// A failed enumeration is remembered too: later calls of Open fail at once until
// ForgetEnumeration.
bool gEnumerationResult = false;
TLibVector<TSubBandManagerAudioDevice_DS>* gEnumeratedDevices = nullptr;

// Leading decimal digits; 0 when there are none. Saturates instead of
// overflowing.
int LeadingNumber(const char* text) {
    // The cap is applied at each digit, so the 64-bit product can't overflow however long the text
    // is. "12ms" gives 12 and "-5" gives 0.
    int64_t value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), 1 << 30);
    return int(value);
}

// Takes its own copy because LowerCase changes the text. Anything but "true", such as "1" or
// "yes", counts as false.
bool IsTrue(TString text) {
    text.LowerCase();
    return std::strcmp(text, "true") == 0;
}

} // namespace

TSubBandDeviceDirectSound::TSubBandDeviceDirectSound(TSubBandManager* engine)
    : TSubBandManagerOutputDevice(KindDirectSound, engine) {}

TSubBandDeviceDirectSound::~TSubBandDeviceDirectSound() {
    // Close releases the thread and the DirectSound objects; a device
    // destroyed without it must not leave them behind.
    CloseThreadTimerSystem();
    CloseDirectSound();
}

void TSubBandDeviceDirectSound::SetLogObserver(TLogObserver observer, void* context) {
    gLogContext = context;
    gLogObserver = observer;
}

void TSubBandDeviceDirectSound::SetRestartPause(DWORD milliseconds) { gRestartPause.store(milliseconds); }

void TSubBandDeviceDirectSound::ForgetEnumeration() {
    gEnumerated = false;
    gEnumerationResult = false;
    delete gEnumeratedDevices;
    gEnumeratedDevices = nullptr;
}

void TSubBandDeviceDirectSound::Log(const char* format, ...) {
    if (!gLogObserver) return; // the device log keeps nothing
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Messages longer than 1023 characters are cut off here.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    gLogObserver(text, gLogContext);
}

// --- Settings ---

void TSubBandDeviceDirectSound::Read(TIniFile* file) {
    if (!file) return;
    for (const char* section = file->GetNextSection(); section; section = file->GetNextSection()) {
        if (std::strcmp(section, "DirectSound") != 0) continue;
        // The defaults passed below apply when the section exists but lacks a key. They differ
        // from the values a device has without the section: the timer resolution is then 10 rather
        // than 2.
        TString text;
        file->GetIniString(section, "SpeakerLimit", "2", text);
        mSettings.mSpeakerLimit = std::clamp(LeadingNumber(text), 1, 8);
        file->GetIniString(section, "EnumerateDirectSoundDevices", "true", text);
        mSettings.mEnumerateDevices = IsTrue(text);
        file->GetIniString(section, "Priority", "critical", text);
        text.LowerCase();
        // Any word other than "highest" selects the time-critical priority.
        mSettings.mPriorityHighest = std::strcmp(text, "highest") == 0;
        file->GetIniString(section, "LockToDesktop", "true", text);
        mSettings.mLockToDesktop = IsTrue(text);
        file->GetIniString(section, "TimerResolution", "10", text);
        mSettings.mTimerResolution = std::clamp(LeadingNumber(text), 2, 50);
        file->GetIniString(section, "SecondaryBufferTime", "100", text);
        // A time of 0 or one without leading digits leaves the setting as it was; other values are
        // clamped, so "5" becomes 10.
        if (int time = LeadingNumber(text)) mSettings.mSecondaryBufferTime = std::clamp(time, 10, 1000);
        file->GetIniString(section, "MinimumBufferLockSize", "4", text);
        mSettings.mMinimumBufferLockSize = std::clamp(LeadingNumber(text), 4, 256);
        file->GetIniString(section, "SetPrimaryBufferFormat", "true", text);
        mSettings.mSetPrimaryBufferFormat = IsTrue(text);
        file->GetIniString(section, "SetGlobalFocus", "true", text);
        mSettings.mSetGlobalFocus = IsTrue(text);
    }
}

// --- Opening, closing, restarting ---

bool TSubBandDeviceDirectSound::Open() {
    if (!gEnumerated) {
        gEnumerationResult = EnumerateDirectSound();
        gEnumerated = true;
        gEnumeratedDevices = new TLibVector<TRecord>(mDevices);
    } else if (mDevices.empty() && gEnumeratedDevices) {
        mDevices = *gEnumeratedDevices;
    }
    if (!gEnumerationResult) return false;
    // The first period then takes its starting offset from the device instead of one left from an
    // earlier buffer.
    mWriteOffsetValid = false;
    mPeriodsSinceWrite = 0;
    if (mDevices.empty()) return false;
    // The first record is the one used. The buffer is made before the thread starts, so that the
    // first period finds it playing.
    if (!OpenDirectSound(&mDevices[0])) return false;
    return OpenThreadTimerSystem(mSettings.mTimerResolution);
}

// A missing or invalid record means the default device, but a valid record that fails is not
// followed by a try of the default. CreateDirectSound returns false with its objects still held,
// so they are released here.
bool TSubBandDeviceDirectSound::OpenDirectSound(TRecord* record) {
    ClearFailed();
    bool created;
    if (record && record->mValid) {
        Log("TSubBandDeviceDirectSound::OpenDirectSound - Trying to open with Device: '%s'\n",
            static_cast<const char*>(record->mDescription));
        created = CreateDirectSound(record);
        if (!created) Log("TSubBandDeviceDirectSound::OpenDirectSound - Requested device failed..\n");
    } else {
        created = CreateDirectSound(nullptr);
    }
    if (!created) ReleaseDirectSound();
    return created;
}

void TSubBandDeviceDirectSound::Close() {
    if (mBuffer) mBuffer->Stop();
    Sleep(0);
    // The thread goes before the DirectSound objects because its periods use mBuffer.
    CloseThreadTimerSystem();
    CloseDirectSound();
}

void TSubBandDeviceDirectSound::CloseDirectSound() {
    ClearFailed();
    ReleaseDirectSound();
}

// The buffer goes before the object that created it. The pointers are cleared, so a second call
// does nothing and a period run without a buffer returns at once.
void TSubBandDeviceDirectSound::ReleaseDirectSound() {
    if (mBuffer) mBuffer->Release();
    mBuffer = nullptr;
    if (mDirectSound) mDirectSound->Release();
    mDirectSound = nullptr;
}

void TSubBandDeviceDirectSound::Restart() {
    // The thread is held off rather than ended: with enabled cleared and busy seen clear, no
    // period can touch the buffer while it is replaced. Calling this from within a period on the
    // timer thread would wait forever, as that thread clears busy only after the period.
    Disable();
    while (IsBusy()) TCPU::Pause(); // the thread finishes its current period
    ClearFailed();
    ReleaseDirectSound();
    Sleep(gRestartPause.load());
    mWriteOffsetValid = false;
    mPeriodsSinceWrite = 0;
    if (!mDevices.empty()) OpenDirectSound(&mDevices[0]);
    Run(); // without a buffer every period returns at once
}

// --- Creating the buffer ---

bool TSubBandDeviceDirectSound::CreateDirectSound(TRecord* record) {
    if (FAILED(DirectSoundCreate(record ? record->mDeviceGuid : nullptr, &mDirectSound, nullptr)) || !mDirectSound) {
        Log(record ? "CreateDirectSound - DirectSoundCreate specific device failed..\n"
                   : "CreateDirectSound - DirectSoundCreate Default device failed..\n");
        return false;
    }
    HWND window = GetWindowSystem().GetLastWindow();
    if (!window || mSettings.mLockToDesktop) {
        Log("CreateDirectSound - Using DesktopWindow handle to set cooperative level..\n");
        // DirectSound needs a window handle for the cooperative level, so the desktop also serves
        // when there is no window of our own.
        window = GetDesktopWindow();
    } else {
        Log("CreateDirectSound - Using LastWindow handle to set cooperative level..\n");
    }
    if (FAILED(mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        Log("CreateDirectSound - DirectSound->SetCooperativeLevel failed miserably..\n");
        return false;
    }
    const TDirectSoundMode* chosen = ChooseMode(record);
    if (!chosen) {
        Log("CreateDirectSound - Failed to find any valid modes!\n");
        return false;
    }
    const TDirectSoundMode mode = *chosen;
    Log("CreateDirectSound - Configuring for %d Channels..\n", mode.mChannels);
    Log("CreateDirectSound - Configuring for SpeakerMode - %s\n", static_cast<const char*>(DescribeMode(mode)));
    Log("CreateDirectSound - Configuring for %d bit depth\n", mode.mBits);
    Log("CreateDirectSound - Configuring for %dhz output rate\n", mode.mSampleRate);
    SetFormat(mode.mChannels, mode.BlockAlign(), mode.mSampleRate, mode.mBits, mode.mChannelMask);
    SizeBuffer(mode);

    BuildFormats(mode, mFormat, mFormatExtensible);
    mExtensibleInUse = mode.mExtensible;
    Log(mExtensibleInUse ? "CreateDirectSound - Using new WAVEFORMATEXTENSIBLE configuration method..\n"
                         : "CreateDirectSound - Using old WAVEFORMATEX configuration method..\n");
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    // The first flag asks for a more accurate play cursor, on which WritePeriod bases its sizes.
    // Global focus keeps the buffer audible when another application has the focus.
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | (mSettings.mSetGlobalFocus ? DSBCAPS_GLOBALFOCUS : 0) |
                          (mode.mHardware ? DSBCAPS_LOCHARDWARE : 0);
    description.dwBufferBytes = DWORD(mBufferSize);
    description.lpwfxFormat = mExtensibleInUse ? &mFormatExtensible.Format : &mFormat;
    if (FAILED(mDirectSound->CreateSoundBuffer(&description, &mBuffer, nullptr)) || !mBuffer) {
        mBuffer = nullptr;
        Log("CreateDirectSound - CreateSoundBuffer failed trying to create the SecondaryBuffer..\n");
        return false;
    }
    // The buffer starts looping before the timer thread has written anything, so whatever it holds
    // would be heard.
    ClearBuffer();
    if (FAILED(mBuffer->Play(0, 0, DSBPLAY_LOOPING))) {
        ++mStats.mErrors;
        Log("CreateDirectSound - Failed to start the secondary buffer playing..\n");
        return false;
    }
    Log("CreateDirectSound - Buffer started and playing..\n");
    return true;
}

// A buffer time of 0 (no "DirectSound" section read) keeps the size the
// device has, so that the buffer is never made empty.
void TSubBandDeviceDirectSound::SizeBuffer(const TDirectSoundMode& mode) {
    const int block = mode.BlockAlign();
    if (mSettings.mSecondaryBufferTime > 0) {
        Log("CreateDirectSound - Overriding SecondaryBufferSize with Time setting..\n");
        // At 44100 Hz with 4-byte frames, 100 ms is 17640 bytes. The product is taken in 64 bits:
        // 192000 Hz, 32-byte frames and 1000 ms would exceed an int before the division.
        int size = int(int64_t(mode.mSampleRate) * block * mSettings.mSecondaryBufferTime / 1000);
        Log("CreateDirectSound - SecondaryBufferSize (%d) changed to (%d) to allow %d ms worth of buffering..\n",
            mBufferSize, size, mSettings.mSecondaryBufferTime);
        mBufferSize = size;
    }
    // The size must hold whole frames, or one would be split where the buffer wraps. With 6-byte
    // frames the initial 32768 bytes become 32766.
    if (block > 0 && mBufferSize % block != 0) {
        int size = mBufferSize - mBufferSize % block;
        Log("CreateDirectSound - SecondaryBufferSize (%d) is incompatible with the BlockAlign (%d)..\n\t\t\t\t"
            "Resizing SecondaryBuffer to %d bytes\n",
            mBufferSize, block, size);
        mBufferSize = size;
    }
    // The setting counts frames while the period compares bytes: 4 frames of 4 bytes make 16.
    mMinimumWrite = mSettings.mMinimumBufferLockSize * block;
}

void TSubBandDeviceDirectSound::ClearBuffer() {
    DSBCAPS caps = {};
    caps.dwSize = sizeof(DSBCAPS);
    if (FAILED(mBuffer->GetCaps(&caps))) return;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD length1 = 0;
    DWORD length2 = 0;
    HRESULT result;
    // A buffer can be lost again between Restore and the next Lock, so the pair repeats until Lock
    // gives another result or Restore fails.
    while ((result = mBuffer->Lock(0, caps.dwBufferBytes, &part1, &length1, &part2, &length2, 0)) == DSERR_BUFFERLOST) {
        if (FAILED(mBuffer->Restore())) {
            ++mStats.mErrors;
            return;
        }
    }
    if (FAILED(result)) return;
    if (part1) std::memset(part1, 0, length1);
    if (part2) std::memset(part2, 0, length2);
    mBuffer->Unlock(part1, length1, part2, length2);
}

const WAVEFORMATEX* TSubBandDeviceDirectSound::GetOutputFormat() const {
    return mExtensibleInUse ? &mFormatExtensible.Format : &mFormat;
}

// --- One period ---

void TSubBandDeviceDirectSound::DirectSoundTimerCallback() {
    TSoundStopWatch watch;
    if (!mBuffer) return;
    // A period with a write ends with the count at 1, so 32 further periods without one bring it
    // to 33 and the next period stops here. Restart and Open set it back to 0.
    if (mPeriodsSinceWrite > kMaxPeriodsWithoutWrite) {
        // The buffer stopped draining: the engine must rebuild the device.
        if (!HasFailed()) {
            SetFailed();
            // Counted only when the flag is newly raised, not again in each period spent waiting
            // for the rebuild.
            ++mStats.mRestarts;
        }
        return;
    }
    // A period that ends here skips EndPeriod, so it adds neither to the periods without a write
    // nor to the timings.
    if (!CheckStatus()) return;
    WritePeriod();
    EndPeriod(watch.ElapsedMicroSeconds());
}

// Restores a lost buffer and keeps it playing and looping. False when the
// write offset can't be learnt: the period ends at once.
bool TSubBandDeviceDirectSound::CheckStatus() {
    DWORD status = 0;
    if (FAILED(mBuffer->GetStatus(&status))) {
        SetFailed();
    } else {
        if (status & DSBSTATUS_BUFFERLOST) {
            if (FAILED(mBuffer->Restore())) ++mStats.mErrors;
            ++mStats.mRestores;
            // The old offset means nothing after a loss, so it is learnt again below.
            mWriteOffsetValid = false;
        }
        bool replay = false;
        if (status & DSBSTATUS_TERMINATED) {
            SetFailed();
        } else if (!(status & DSBSTATUS_PLAYING)) {
            replay = true;
        } else if (!(status & DSBSTATUS_LOOPING)) {
            // The buffer plays but would stop at its end, so it is stopped and started again with
            // looping.
            mBuffer->Stop();
            replay = true;
        }
        if (replay) {
            if (FAILED(mBuffer->Play(0, 0, DSBPLAY_LOOPING))) SetFailed();
            mWriteOffsetValid = false;
        }
    }
    if (HasFailed()) ++mStats.mRestarts;

    if (!mWriteOffsetValid) {
        DWORD write = 0;
        // Writing has to begin at the write cursor, since the bytes between the play and write
        // cursors are already committed to playback.
        if (FAILED(mBuffer->GetCurrentPosition(nullptr, &write))) {
            ++mStats.mErrors;
            return false;
        }
        mWriteOffset = write;
        mWriteOffsetValid = true;
    }
    return true;
}

void TSubBandDeviceDirectSound::WritePeriod() {
    DWORD play = 0;
    TSoundStopWatch watch;
    HRESULT result = mBuffer->GetCurrentPosition(&play, nullptr);
    mStats.mTimeGetCurrentPosition += watch.ElapsedMicroSeconds();
    ++mStats.mGetPositions;
    if (FAILED(result)) {
        ++mStats.mErrors;
        return;
    }

    const uint32_t size = uint32_t(mBufferSize);
    const uint32_t block = uint32_t(GetBlockAlign());
    // The free bytes run from the write offset up to the play cursor, wrapping at the end. With
    // 17640 bytes, offset 16000 and play 2000 give 1640 + 2000 = 3640. Equal positions give 0, so
    // they count as full, not empty. Just after the offset is learnt from the write cursor, nearly
    // the whole buffer is free.
    uint32_t free = mWriteOffset <= play ? play - mWriteOffset : size - mWriteOffset + play;
    free = std::min(free, size);
    if (block && free % block) {
        ++mStats.mUnalignedBlocks;
        // The odd bytes stay free for a later period, and the offset moves by whole frames.
        free -= free % block;
    }
    // Too little room is left to grow until a later period. The count of periods without a write
    // keeps rising meanwhile, which is how a play cursor that no longer moves is noticed. The test
    // for 0 also holds when the minimum itself is 0.
    if (free < uint32_t(mMinimumWrite) || free == 0) {
        uint32_t slot = gSharedPeriods.load(std::memory_order_relaxed) % TDirectSoundStats::kSmallWriteSlots;
        mStats.mSmallWriteSizes[slot].store(int32_t(free), std::memory_order_relaxed);
        ++mStats.mSmallWritesAvoided;
        return;
    }

    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD length1 = 0;
    DWORD length2 = 0;
    watch.Restart();
    // A range that crosses the end comes back in two parts: 3640 bytes from 16000 in a buffer of
    // 17640 are 1640 at the end and 2000 at the start.
    result = mBuffer->Lock(mWriteOffset, free, &part1, &length1, &part2, &length2, 0);
    mStats.mTimeLock += watch.ElapsedMicroSeconds();
    ++mStats.mLocks;
    if (FAILED(result)) {
        ++mStats.mErrors;
        return;
    }
    TSubBandManager* engine = GetEngine();
    if (part1 && length1) {
        // The engine renders straight into the locked memory. The part at the offset plays first,
        // so it must be filled before the wrapped one.
        engine->Fill(part1, int(length1));
        mStats.mDataGenerated += length1;
    }
    if (part2 && length2) {
        engine->Fill(part2, int(length2));
        mStats.mDataGenerated += length2;
    }
    watch.Restart();
    mBuffer->Unlock(part1, length1, part2, length2);
    mStats.mTimeUnlock += watch.ElapsedMicroSeconds();
    // In the example above, 16000 + 3640 wraps to 2000, the play cursor that was read. Using the
    // lengths Lock returned keeps the offset in step with what was filled.
    mWriteOffset = uint32_t((uint64_t(mWriteOffset) + length1 + length2) % size);
    ++mStats.mUnlocks;
    mPeriodsSinceWrite = 0;
}

void TSubBandDeviceDirectSound::EndPeriod(int64_t microSeconds) {
    ++mPeriodsSinceWrite;
    // A separate load and store is enough because this method is the only writer of the peak.
    if (mPeriodsSinceWrite > mStats.mPeriodsSinceWritePeak.load(std::memory_order_relaxed))
        mStats.mPeriodsSinceWritePeak.store(mPeriodsSinceWrite, std::memory_order_relaxed);
    gSharedPeriods.fetch_add(1, std::memory_order_relaxed);
    AddPeriodTime(microSeconds);
}

// --- The timer thread ---

bool TSubBandDeviceDirectSound::OpenThreadTimerSystem(int milliseconds) {
    // A thread that already runs is kept, along with its present period and priority.
    if (mThread) return true;
    // Set before the thread exists, since its loop ends as soon as it reads false.
    mRunThread.store(true);
    DWORD id = 0;
    // Created suspended so that the period length and the priority are in place before its first
    // pass.
    mThread = CreateThread(nullptr, 0, ThreadTimerProc, this, CREATE_SUSPENDED, &id);
    if (!mThread) {
        CloseThreadTimerSystem();
        return false;
    }
    mPeriodMilliSeconds = milliseconds;
    SetThreadPriority(mThread, mSettings.mPriorityHighest ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(mThread);
    return true;
}

void TSubBandDeviceDirectSound::CloseThreadTimerSystem() { StopTimerThread(mRunThread, mThread); }

DWORD TSubBandDeviceDirectSound::ThreadTimerProc(LPVOID device) {
    static_cast<TSubBandDeviceDirectSound*>(device)->ThreadTimerFunction();
    return 0;
}

void TSubBandDeviceDirectSound::ThreadTimerFunction() {
    TSubBandManager* engine = GetEngine();
    // The prologue and epilogue run on the sound thread itself, once each, around all its periods.
    engine->SoundThreadPrologue();
    while (mRunThread.load()) {
        // Busy goes up before enabled is looked at: a restart that cleared
        // enabled and then sees busy clear knows no period is running.
        SetBusy(true);
        if (IsEnabled()) {
            engine->ExternalProcessing();
            DirectSoundTimerCallback();
            engine->ExternalProcessing();
        }
        SetBusy(false);
        // The sleep lies outside the busy span, so a restart waits for the work of a period but
        // not for its pause. It follows the work, so a full cycle lasts longer than the set
        // period. These sleeps also supply the measured update rate.
        mSleeps.Sleep(DWORD(mPeriodMilliSeconds));
    }
    engine->SoundThreadEpilogue();
}

int TSubBandDeviceDirectSound::GetRealUpdateRate() { return mSleeps.GetRate(); }

// --- Statistics ---

void TSubBandDeviceDirectSound::DumpPerformanceStats(TString* text, TTime elapsed) {
    // Each counter is loaded on its own while the thread may be running, so the figures need not
    // belong to the same moment.
    const TDirectSoundStats& s = mStats;
    std::string out = "\nDirectSoundInterface\r\n";
    char line[160];
    auto add = [&](const char* name, int64_t value) {
        std::snprintf(line, sizeof(line), " DS.%-16s- %" PRId64 "\r\n", name, value);
        out += line;
    };
    add("GetPositions", s.mGetPositions.load());
    add("Locks", s.mLocks.load());
    add("Unlocks", s.mUnlocks.load());
    add("Restores", s.mRestores.load());
    add("SLAvoids", s.mSmallWritesAvoided.load());
    // The four slots are printed by index, not by age: the period count modulo 4 chooses which one
    // is overwritten.
    std::snprintf(line, sizeof(line), " DS.LastSLASize     - %d %d %d %d\r\n", int(s.mSmallWriteSizes[0].load()),
                  int(s.mSmallWriteSizes[1].load()), int(s.mSmallWriteSizes[2].load()),
                  int(s.mSmallWriteSizes[3].load()));
    out += line;
    add("UABlocks", s.mUnalignedBlocks.load());
    add("Errors", s.mErrors.load());
    add("Restarts", s.mRestarts.load());
    add("DataGenerated", s.mDataGenerated.load());
    std::snprintf(line, sizeof(line), " DS.SLAWDPeak       - %d\r\n", int(s.mPeriodsSinceWritePeak.load()));
    out += line;
    int64_t seconds = elapsed.GetInt64MicroSeconds() / 1000000;
    // Whole seconds are used, so 2.9 s divides by 2. Under one second the rate is left out, which
    // also avoids dividing by zero.
    if (seconds >= 1) add("DataRate", s.mDataGenerated.load() / seconds);
    if (text) text->Append(out.c_str());
}

/*
 * Simulates DirectSound in memory, without making any sound. A caller creates an object, gives it
 * a window, and creates buffers to lock, play and query, while the test functions at the end
 * choose devices, move the clock, lose buffers and make calls fail. Both sides meet in one
 * Machine, whose lock guards the state they share. StandInObject enters each new StandInBuffer
 * there, and the buffer's Release takes it out again. Playing only moves a cursor, by
 * DirectSoundAdvance or, in real-time mode, by the wall clock when a cursor is read.
 */
#include "Platform/DirectSound/DirectSound.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

const GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

namespace {

class StandInBuffer;
class StandInObject;

// A result to be answered by the next count calls of one kind. At 0 the call does its normal work.
struct Failure {
    int count = 0;
    HRESULT result = DSERR_GENERIC;
};

// State shared by all objects and buffers. The lock is not recursive, so code that holds it must
// not call a function that takes it again, such as a buffer's Release.
struct Machine {
    std::mutex lock;
    std::vector<DirectSoundDeviceInfo> devices{DirectSoundDefaultDevice()};
    std::vector<StandInBuffer*> buffers; // oldest first
    int objects = 0;
    // Indexed by the DirectSoundCall value, whose last entry, Count, gives the size.
    Failure failures[int(DirectSoundCall::Count)];
    int calls[int(DirectSoundCall::Count)] = {};
    bool realTime = false; // the clock follows the wall clock (DirectSoundFollowRealTime)
    std::chrono::steady_clock::time_point lastTick;
};

Machine& TheMachine() {
    static Machine* machine = new Machine; // outlives objects released at exit
    return *machine;
}

// Counts the call and answers the pending failure, if any (lock held).
HRESULT Injected(Machine& machine, DirectSoundCall call) {
    // Counted before the failure is looked at, so failed calls count too. With a count of 2, two
    // calls fail and the third goes through.
    ++machine.calls[int(call)];
    Failure& failure = machine.failures[int(call)];
    if (failure.count <= 0) return DS_OK;
    --failure.count;
    return failure.result;
}

// In real-time mode, moves the buffers by the whole milliseconds passed
// since the last look (lock held).
void FollowRealTime(Machine& machine);

// By address: a GUID inside a packed format structure may be unaligned.
bool SameGuid(const void* a, const void* b) { return std::memcmp(a, b, sizeof(GUID)) == 0; }

// Checks that the format agrees with itself first, then its sample type, and last what the device
// offers in channels, bit depths and rates.
bool Accepts(const DirectSoundDeviceInfo& device, const WAVEFORMATEX& format, const WAVEFORMATEXTENSIBLE* extensible,
             DWORD flags) {
    int bits = format.wBitsPerSample;
    // 16-bit stereo needs an nBlockAlign of 2 * 16 / 8 = 4, and at 44100 Hz the byte rate checked
    // next must be 176400.
    if (format.nChannels == 0 || bits == 0 || format.nBlockAlign != format.nChannels * bits / 8) return false;
    if (format.nAvgBytesPerSec != DWORD(format.nBlockAlign) * format.nSamplesPerSec) return false;
    if (extensible) {
        // The extensible structure adds 22 bytes to WAVEFORMATEX. A smaller cbSize means that
        // SubFormat is not all there, so it must not be read.
        if (format.cbSize < 22) return false;
        bool pcm = SameGuid(&extensible->SubFormat, &KSDATAFORMAT_SUBTYPE_PCM);
        bool isFloat = SameGuid(&extensible->SubFormat, &KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) && bits == 32;
        if (!pcm && !isFloat) return false;
    } else if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels > 2 || bits > 16) {
        // More than two channels or 16 bits can only be described by the extensible form.
        return false;
    }
    if (format.nChannels > device.maxChannels) return false;
    if (std::find(device.bitDepths.begin(), device.bitDepths.end(), bits) == device.bitDepths.end()) return false;
    if (format.nSamplesPerSec < device.caps.dwMinSecondarySampleRate ||
        format.nSamplesPerSec > device.caps.dwMaxSecondarySampleRate)
        return false;
    if ((flags & DSBCAPS_LOCHARDWARE) && device.caps.dwFreeHwMixingAllBuffers == 0) return false;
    return true;
}

// A buffer with its bytes in mData and its format, status and cursor in mInfo. The destructor is
// private, so the only way to end it is Release.
class StandInBuffer final : public IDirectSoundBuffer {
public:
    StandInBuffer(const WAVEFORMATEX& format, const WAVEFORMATEXTENSIBLE* extensible, DWORD flags, DWORD bytes,
                  HWND window)
        : mData(bytes, BYTE(0)) {
        mInfo.format = format;
        mInfo.extensible = extensible != nullptr;
        mInfo.channelMask = extensible ? extensible->dwChannelMask : 0;
        mInfo.flags = flags;
        mInfo.bytes = bytes;
        mInfo.cooperativeWindow = window;
    }

    // There is no reference count: the first Release destroys the buffer. It leaves the machine's
    // list under the lock before it is deleted, so that no clock step or lookup can reach a
    // deleted buffer.
    ULONG Release() override {
        Machine& machine = TheMachine();
        {
            std::lock_guard<std::mutex> guard(machine.lock);
            machine.buffers.erase(std::remove(machine.buffers.begin(), machine.buffers.end(), this),
                                  machine.buffers.end());
        }
        delete this;
        return 0;
    }
    HRESULT GetCaps(LPDSBCAPS caps) override {
        // The caller has to fill in dwSize before the call.
        if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
        caps->dwFlags = mInfo.flags;
        caps->dwBufferBytes = mInfo.bytes;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        // DS_OK is 0, so the branch is taken for a failure only. The other methods use the same
        // form.
        if (HRESULT failure = Injected(machine, DirectSoundCall::GetCurrentPosition)) return failure;
        // Brings the buffers up to the present first; otherwise the cursor would be as old as the
        // last look.
        FollowRealTime(machine);
        if (playCursor) *playCursor = mInfo.playCursor;
        // The write cursor has no lead over the play cursor here.
        if (writeCursor) *writeCursor = mInfo.playCursor;
        return DS_OK;
    }
    HRESULT GetStatus(LPDWORD status) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (!status) return DSERR_INVALIDPARAM;
        if (HRESULT failure = Injected(machine, DirectSoundCall::GetStatus)) return failure;
        *status = mInfo.status;
        return DS_OK;
    }
    // Hands out pointers into mData, in two pieces if the range runs past the end. In a buffer of
    // 1000 bytes, offset 900 and 300 bytes give 100 bytes at 900 and 200 at the start.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                 DWORD) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
        if (HRESULT failure = Injected(machine, DirectSoundCall::Lock)) return failure;
        if (mInfo.status & DSBSTATUS_BUFFERLOST) return DSERR_BUFFERLOST;
        // One lock at a time: a second one is refused until Unlock. As bytes is at most the
        // buffer's size, the wrapped piece cannot reach back into the first.
        if (offset >= mInfo.bytes || bytes == 0 || bytes > mInfo.bytes || mLocked) return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, mInfo.bytes - offset);
        DWORD second = bytes - first;
        // A caller without the second pair of pointers can only lock a range that does not wrap.
        if (second && (!audio2 || !bytes2)) return DSERR_INVALIDPARAM;
        *audio1 = mData.data() + offset;
        *bytes1 = first;
        if (audio2) *audio2 = second ? mData.data() : nullptr;
        if (bytes2) *bytes2 = second;
        mLocked = true;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (HRESULT failure = Injected(machine, DirectSoundCall::Play)) return failure;
        if (mInfo.status & DSBSTATUS_BUFFERLOST) return DSERR_BUFFERLOST;
        // The cursor is left alone, so a stopped buffer goes on from where it was. The status is
        // replaced, so playing again without the looping flag ends the looping.
        mInfo.status = DSBSTATUS_PLAYING | ((flags & DSBPLAY_LOOPING) ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    HRESULT Stop() override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        // Clears these two bits only: a lost buffer stays lost, and the cursor keeps its place.
        mInfo.status &= ~DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
        return DS_OK;
    }
    HRESULT Unlock(LPVOID audio1, DWORD, LPVOID, DWORD) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        // A failure here leaves mLocked set, so Lock is refused until an Unlock succeeds.
        if (HRESULT failure = Injected(machine, DirectSoundCall::Unlock)) return failure;
        if (!mLocked || !audio1) return DSERR_INVALIDCALL;
        mLocked = false;
        return DS_OK;
    }
    HRESULT Restore() override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (HRESULT failure = Injected(machine, DirectSoundCall::Restore)) return failure;
        // Does not start the buffer again, as Lose cleared the playing bit; that takes another
        // Play. The bytes in mData are kept.
        mInfo.status &= ~DWORD(DSBSTATUS_BUFFERLOST);
        return DS_OK;
    }

    // The rest runs with the machine's lock held.
    void Advance(DWORD milliseconds) {
        if (!(mInfo.status & DSBSTATUS_PLAYING)) return;
        // Computed in 64 bits, since 176400 bytes a second times 30000 ms is 5292000000, more than
        // a DWORD holds.
        uint64_t bytes = uint64_t(mInfo.format.nAvgBytesPerSec) * milliseconds / 1000;
        // Keeps the cursor on a whole block. At 176400 bytes a second, 3 ms make 529 bytes, cut to
        // 528 for blocks of 4.
        bytes -= bytes % mInfo.format.nBlockAlign;
        if (!(mInfo.status & DSBSTATUS_LOOPING) && mInfo.playCursor + bytes >= mInfo.bytes) {
            mInfo.playCursor = 0; // a one-shot buffer stops at its end
            mInfo.status = 0;
            return;
        }
        // A looping buffer may wrap several times in one step: cursor 900 plus 2300 bytes in a
        // buffer of 1000 ends at 200.
        mInfo.playCursor = DWORD((mInfo.playCursor + bytes) % mInfo.bytes);
    }
    // Replaces the whole status, so the buffer stops playing as well. Lock and Play then answer
    // DSERR_BUFFERLOST until Restore.
    void Lose() { mInfo.status = DSBSTATUS_BUFFERLOST; }
    void Describe(DirectSoundBufferInfo* info) const {
        *info = mInfo;
        // Follows the copy of mInfo, which would otherwise overwrite the bytes set here.
        info->data = mData;
    }
    void FillWith(BYTE value) { std::fill(mData.begin(), mData.end(), value); }

private:
    ~StandInBuffer() = default;

    DirectSoundBufferInfo mInfo;
    std::vector<BYTE> mData;
    bool mLocked = false;
};

class StandInObject final : public IDirectSound {
public:
    // Keeps its own copy of the device, so a later change of the machine's list does not reach an
    // object already created.
    explicit StandInObject(const DirectSoundDeviceInfo& device) : mDevice(device) {}

    // Ends the object at the first call, without a reference count. Its buffers are not released
    // with it and stay listed until their own Release.
    ULONG Release() override {
        Machine& machine = TheMachine();
        {
            std::lock_guard<std::mutex> guard(machine.lock);
            --machine.objects;
        }
        delete this;
        return 0;
    }
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC description, LPDIRECTSOUNDBUFFER* buffer, IUnknown*) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (!buffer || !description || description->dwSize != sizeof(DSBUFFERDESC) || !description->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (HRESULT failure = Injected(machine, DirectSoundCall::CreateSoundBuffer)) return failure;
        // SetCooperativeLevel has to succeed before the first buffer; a null window shows that it
        // has not.
        if (!mCooperativeWindow) return DSERR_PRIOLEVELNEEDED;
        DWORD bytes = description->dwBufferBytes;
        const WAVEFORMATEX& format = *description->lpwfxFormat;
        if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        // The cast relies on the caller: this format tag promises that the WAVEFORMATEX is the
        // start of a WAVEFORMATEXTENSIBLE.
        const WAVEFORMATEXTENSIBLE* extensible =
            format.wFormatTag == WAVE_FORMAT_EXTENSIBLE
                ? reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(description->lpwfxFormat)
                : nullptr;
        if (!Accepts(mDevice, format, extensible, description->dwFlags)) return DSERR_BADFORMAT;
        // Less than 8 bits in a block round nBlockAlign down to 0, which Accepts can let through,
        // so 0 is ruled out before the remainder is taken.
        if (format.nBlockAlign == 0 || bytes % format.nBlockAlign != 0) return DSERR_INVALIDPARAM;
        auto* created = new StandInBuffer(format, extensible, description->dwFlags, bytes, mCooperativeWindow);
        // Added at the end, which DirectSoundNewestBuffer relies on.
        machine.buffers.push_back(created);
        *buffer = created;
        return DS_OK;
    }
    HRESULT GetCaps(LPDSCAPS caps) override {
        if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
        *caps = mDevice.caps;
        // The copy has overwritten the caller's dwSize, and a device made up by a test may not
        // have set it.
        caps->dwSize = sizeof(DSCAPS);
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (!window || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY)) return DSERR_INVALIDPARAM;
        if (HRESULT failure = Injected(machine, DirectSoundCall::SetCooperativeLevel)) return failure;
        // The window alone is kept, both to allow buffers and to be reported in their info; the
        // level is not.
        mCooperativeWindow = window;
        return DS_OK;
    }
    HRESULT GetSpeakerConfig(LPDWORD speakerConfig) override {
        if (!speakerConfig) return DSERR_INVALIDPARAM;
        *speakerConfig = mDevice.speakerConfig;
        return DS_OK;
    }

private:
    ~StandInObject() = default;

    DirectSoundDeviceInfo mDevice;
    HWND mCooperativeWindow = nullptr;
};

} // namespace

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, IUnknown*) {
    if (!directSound) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    if (HRESULT failure = Injected(machine, DirectSoundCall::Create)) return failure;
    const DirectSoundDeviceInfo* found = nullptr;
    for (const DirectSoundDeviceInfo& candidate : machine.devices) {
        // A null GUID asks for the default device, which is the first in the list.
        if (!device || SameGuid(&candidate.guid, device)) {
            found = &candidate;
            break;
        }
    }
    // found points into machine.devices, so it may be used only while the lock is held.
    if (!found || found->failCreate) return DSERR_NODRIVER;
    *directSound = new StandInObject(*found);
    ++machine.objects;
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DSERR_INVALIDPARAM;
    // Copied so that the callback may call DirectSoundCreate, which takes the same lock and would
    // otherwise never return.
    std::vector<DirectSoundDeviceInfo> devices;
    {
        Machine& machine = TheMachine();
        std::lock_guard<std::mutex> guard(machine.lock);
        if (HRESULT failure = Injected(machine, DirectSoundCall::Enumerate)) return failure;
        devices = machine.devices; // the callback runs without the lock
    }
    if (devices.empty()) return DS_OK;
    // The default device is listed first, with a null GUID. A callback that answers false ends the
    // listing, which still counts as success.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
    // The pointers passed lead into the local copy and end with this call, so the callback has to
    // copy what it wants to keep.
    for (DirectSoundDeviceInfo& device : devices)
        if (!callback(&device.guid, device.description.c_str(), device.module.c_str(), context)) break;
    return DS_OK;
}

// Describes an emulated device that takes rates from 8000 to 48000 Hz; members not set here keep
// their initial values.
DirectSoundDeviceInfo DirectSoundDefaultDevice() {
    DirectSoundDeviceInfo device;
    device.guid = {0x5D50A0B1, 0x7C3E, 0x4F21, {0x9A, 0x61, 0x3B, 0x0E, 0x44, 0x12, 0xC0, 0x01}};
    device.caps.dwSize = sizeof(DSCAPS);
    device.caps.dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                          DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT |
                          DSCAPS_EMULDRIVER;
    device.caps.dwMinSecondarySampleRate = 8000;
    device.caps.dwMaxSecondarySampleRate = 48000;
    device.caps.dwPrimaryBuffers = 1;
    return device;
}

// Pending failures and call counts stay as they are; DirectSoundResetDevices clears those too.
void DirectSoundSetDevices(const std::vector<DirectSoundDeviceInfo>& devices) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.devices = devices;
}

// Objects and buffers still alive are not released, and real-time mode is not switched off.
void DirectSoundResetDevices() {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.devices = {DirectSoundDefaultDevice()};
    for (Failure& failure : machine.failures) failure = Failure();
    for (int& count : machine.calls) count = 0;
}

// Each call rounds by itself: at 176400 bytes a second in blocks of 4, ten steps of 1 ms move 1760
// bytes and one step of 10 ms moves 1764.
void DirectSoundAdvance(DWORD milliseconds) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    for (StandInBuffer* buffer : machine.buffers) buffer->Advance(milliseconds);
}

namespace {
void FollowRealTime(Machine& machine) {
    if (!machine.realTime) return;
    auto now = std::chrono::steady_clock::now();
    auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - machine.lastTick);
    if (passed.count() <= 0) return;
    // Moves on by the whole milliseconds used rather than to now, so the fraction is not lost: of
    // 2.7 ms, 2 are played and 0.7 counts towards the next look.
    machine.lastTick += passed;
    for (StandInBuffer* buffer : machine.buffers) buffer->Advance(DWORD(passed.count()));
}
} // namespace

void DirectSoundFollowRealTime(bool on) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.realTime = on;
    // Starts from the present, so that the time before the switch is not played in one jump.
    machine.lastTick = std::chrono::steady_clock::now();
}

void DirectSoundLoseBuffers() {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    for (StandInBuffer* buffer : machine.buffers) buffer->Lose();
}

// Replaces what was pending for this call instead of adding to it, so a count of 0 takes a failure
// back.
void DirectSoundFailNext(DirectSoundCall call, int count, HRESULT result) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.failures[int(call)] = Failure{count, result};
}

// A call turned away before it reaches Injected, such as DirectSoundCreate with a null result
// pointer, is not in this count.
int DirectSoundCallCount(DirectSoundCall call) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.calls[int(call)];
}

int DirectSoundLiveObjects() {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.objects;
}

// Counts buffers not yet released, whether or not they play or are lost.
int DirectSoundLiveBuffers() {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return int(machine.buffers.size());
}

// The newest of the buffers still alive: once it is released, the one created before it is the
// answer.
IDirectSoundBuffer* DirectSoundNewestBuffer() {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.buffers.empty() ? nullptr : machine.buffers.back();
}

bool DirectSoundGetBufferInfo(IDirectSoundBuffer* buffer, DirectSoundBufferInfo* info) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // Compares addresses without following the pointer, so a buffer already released gives false.
    auto found = std::find(machine.buffers.begin(), machine.buffers.end(), buffer);
    if (found == machine.buffers.end() || !info) return false;
    (*found)->Describe(info);
    return true;
}

// Writes to the bytes directly, with no Lock needed and whatever the status. A buffer not in the
// list is ignored.
void DirectSoundFillBuffer(IDirectSoundBuffer* buffer, BYTE value) {
    Machine& machine = TheMachine();
    std::lock_guard<std::mutex> guard(machine.lock);
    auto found = std::find(machine.buffers.begin(), machine.buffers.end(), buffer);
    if (found != machine.buffers.end()) (*found)->FillWith(value);
}

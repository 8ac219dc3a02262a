#pragma once
// DirectSound stand-in: the sound devices of the machine are a table that
// tests set (one default device until then), and secondary buffers are
// looping byte arrays in memory. A playing buffer's play cursor moves only
// when the stand-in's clock is advanced (DirectSoundAdvance), so a test
// decides exactly how much has been "heard". The write cursor is the play
// cursor. Nothing is heard and no window is needed.
//
// Only what the sound library calls exists: DirectSoundCreate,
// DirectSoundEnumerateA, and the IDirectSound and IDirectSoundBuffer
// methods listed below.
#include "Platform/Win32/windows.h"

#include <string>
#include <vector>

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
#endif
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;

#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#endif
#ifndef FAILED
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif

#define DS_OK S_OK
#define DSERR_GENERIC (static_cast<HRESULT>(0x80004005))
#define DSERR_INVALIDPARAM (static_cast<HRESULT>(0x80070057))
#define DSERR_INVALIDCALL (static_cast<HRESULT>(0x88780032))
#define DSERR_PRIOLEVELNEEDED (static_cast<HRESULT>(0x88780046))
#define DSERR_BADFORMAT (static_cast<HRESULT>(0x88780064))
#define DSERR_NODRIVER (static_cast<HRESULT>(0x88780078))
#define DSERR_BUFFERLOST (static_cast<HRESULT>(0x88780096))

// ---- formats ----
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;

typedef struct {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
} WAVEFORMATEXTENSIBLE;
#pragma pack(pop)

extern const GUID KSDATAFORMAT_SUBTYPE_PCM;
extern const GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;

// ---- capabilities and descriptions ----
#define DSCAPS_PRIMARYMONO 0x00000001
#define DSCAPS_PRIMARYSTEREO 0x00000002
#define DSCAPS_PRIMARY8BIT 0x00000004
#define DSCAPS_PRIMARY16BIT 0x00000008
#define DSCAPS_CONTINUOUSRATE 0x00000010
#define DSCAPS_EMULDRIVER 0x00000020
#define DSCAPS_CERTIFIED 0x00000040
#define DSCAPS_SECONDARYMONO 0x00000100
#define DSCAPS_SECONDARYSTEREO 0x00000200
#define DSCAPS_SECONDARY8BIT 0x00000400
#define DSCAPS_SECONDARY16BIT 0x00000800

typedef struct _DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
} DSCAPS, *LPDSCAPS;

typedef struct _DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;

#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_GLOBALFOCUS 0x00008000

#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

// The format pointer is a full pointer on this build, so the structure is
// larger than on 32-bit Windows: dwSize must be sizeof(DSBUFFERDESC).
typedef struct _DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

#define DSSCL_NORMAL 1
#define DSSCL_PRIORITY 2

#define DSBPLAY_LOOPING 0x00000001

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
#define DSBSTATUS_TERMINATED 0x00000020

#define DSSPEAKER_HEADPHONE 0x00000001
#define DSSPEAKER_MONO 0x00000002
#define DSSPEAKER_QUAD 0x00000003
#define DSSPEAKER_STEREO 0x00000004
#define DSSPEAKER_SURROUND 0x00000005
#define DSSPEAKER_5POINT1 0x00000006
#define DSSPEAKER_7POINT1 0x00000007
#define DSSPEAKER_GEOMETRY_MIN 0x00000005
#define DSSPEAKER_GEOMETRY_NARROW 0x0000000A
#define DSSPEAKER_GEOMETRY_WIDE 0x00000014
#define DSSPEAKER_GEOMETRY_MAX 0x000000B4
#define DSSPEAKER_COMBINED(c, g) ((DWORD)(((BYTE)(c)) | ((DWORD)((BYTE)(g))) << 16))
#define DSSPEAKER_CONFIG(a) ((BYTE)(a))
#define DSSPEAKER_GEOMETRY(a) ((BYTE)(((DWORD)(a) >> 16) & 0x00FF))

// ---- interfaces ----
struct IUnknown;

struct IDirectSoundBuffer {
    virtual ULONG Release() = 0;
    virtual HRESULT GetCaps(LPDSBCAPS caps) = 0;
    virtual HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) = 0;
    virtual HRESULT GetStatus(LPDWORD status) = 0;
    // Bytes from offset, wrapping at the end of the buffer into the second part.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound {
    virtual ULONG Release() = 0;
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC description, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(LPDSCAPS caps) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT GetSpeakerConfig(LPDWORD speakerConfig) = 0;

protected:
    ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;

typedef BOOL (*LPDSENUMCALLBACKA)(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);

// A null device is the primary sound driver (the first device of the table).
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, IUnknown* outer);
// The primary sound driver (no GUID), then each device with its GUID.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);

// ---- test seams ----

// One sound device of the machine. A buffer is accepted when its format is
// PCM (extensible for more than two channels or more than 16 bits is
// allowed, float only at 32 bits), its rate lies within the capabilities'
// secondary rate range, its channels are at most maxChannels and its bit
// depth is one of bitDepths; hardware buffers need a free hardware mixing
// buffer in the capabilities.
struct DirectSoundDeviceInfo {
    GUID guid = {};
    std::string description = "Stand-in Sound Device";
    std::string module = "standin.sys";
    DSCAPS caps = {};
    DWORD speakerConfig = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE);
    int maxChannels = 2;
    std::vector<int> bitDepths = {8, 16};
    bool failCreate = false; // DirectSoundCreate of this device fails
};

// Stereo, 8 and 16 bits, 8000..48000 Hz, no hardware buffers.
DirectSoundDeviceInfo DirectSoundDefaultDevice();
// Replaces the machine's devices (an empty list: no sound card). Live
// objects and buffers are left alone.
void DirectSoundSetDevices(const std::vector<DirectSoundDeviceInfo>& devices);
void DirectSoundResetDevices(); // back to one default device, no failures pending

// Moves the play cursor of every playing buffer by the bytes its format
// plays in that time (whole blocks), wrapping at the buffer's end.
void DirectSoundAdvance(DWORD milliseconds);
// On: the clock also follows the wall clock, each look at a play cursor
// moving the buffers by the time passed since the last one, as a sound card
// plays (a headless run of the program). Off by default.
void DirectSoundFollowRealTime(bool on);
// Every live buffer is lost: stopped, its status BUFFERLOST, and Lock and
// Play answer DSERR_BUFFERLOST until Restore.
void DirectSoundLoseBuffers();

enum class DirectSoundCall {
    Enumerate,
    Create,
    SetCooperativeLevel,
    CreateSoundBuffer,
    GetStatus,
    GetCurrentPosition,
    Lock,
    Play,
    Restore,
    Unlock,
    Count
};
// The next `count` calls of that kind fail with `result`.
void DirectSoundFailNext(DirectSoundCall call, int count, HRESULT result = DSERR_GENERIC);
// How often each kind of call was made since the last reset.
int DirectSoundCallCount(DirectSoundCall call);

struct DirectSoundBufferInfo {
    WAVEFORMATEX format = {};
    bool extensible = false;
    DWORD channelMask = 0;
    DWORD flags = 0;
    DWORD bytes = 0;
    DWORD playCursor = 0;
    DWORD status = 0;
    HWND cooperativeWindow = nullptr;
    std::vector<BYTE> data;
};
int DirectSoundLiveObjects();
int DirectSoundLiveBuffers();
// The newest live buffer; null when none is left. The pointer stays the
// owner's: never Release it.
IDirectSoundBuffer* DirectSoundNewestBuffer();
bool DirectSoundGetBufferInfo(IDirectSoundBuffer* buffer, DirectSoundBufferInfo* info);
// Overwrites every byte of the buffer.
void DirectSoundFillBuffer(IDirectSoundBuffer* buffer, BYTE value);

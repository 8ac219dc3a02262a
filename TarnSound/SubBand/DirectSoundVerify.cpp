// The DirectSound device's survey of the machine: enumerating the primary
// sound driver, testing which PCM formats it accepts, picking a mode, and
// the user's speaker configuration.
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"

#include "TarnSound/SubBand/SpeakerArray.h"

#include "Platform/Win32/windows.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Rates this close, inclusive, count as the same one: 11000 matches 11025, while 44100 and 48000
// stay distinct. The survey and the mode lookup share this rule.
constexpr int kRateTolerance = 500;
constexpr int kListedRates[8] = {11025, 16000, 22050, 32000, 44100, 48000, 64000, 96000};
constexpr int kBitDepths[3] = {8, 16, 24};

struct TChannelConfiguration {
    int mChannels;
    uint32_t mMask;
};
// Each mask has exactly as many bits set as its row has channels, which TestMode insists on
// through mMismatch. 0x107, for instance, has the bits 1, 2, 4 and 0x100 for four channels.
// Channel counts repeat, so modes are told apart by mask and not by count.
constexpr TChannelConfiguration kChannelConfigurations[] = {
    {1, 0x4}, {2, 0x3}, {4, 0x33}, {4, 0x107}, {5, 0x607}, {5, 0x37}, {6, 0x137}, {7, 0x637}, {7, 0xF7},
};

bool WithinTolerance(int a, int b) { return std::abs(a - b) <= kRateTolerance; }

struct TNamedFlag {
    DWORD mFlag;
    const char* mName;
};
constexpr TNamedFlag kCapsFlags[] = {
    {DSCAPS_PRIMARYMONO, "DSCAPS_PRIMARYMONO"},
    {DSCAPS_PRIMARYSTEREO, "DSCAPS_PRIMARYSTEREO"},
    {DSCAPS_PRIMARY8BIT, "DSCAPS_PRIMARY8BIT"},
    {DSCAPS_PRIMARY16BIT, "DSCAPS_PRIMARY16BIT"},
    {DSCAPS_CONTINUOUSRATE, "DSCAPS_CONTINUOUSRATE"},
    {DSCAPS_EMULDRIVER, "DSCAPS_EMULDRIVER"},
    {DSCAPS_CERTIFIED, "DSCAPS_CERTIFIED"},
    {DSCAPS_SECONDARYMONO, "DSCAPS_SECONDARYMONO"},
    {DSCAPS_SECONDARYSTEREO, "DSCAPS_SECONDARYSTEREO"},
    {DSCAPS_SECONDARY8BIT, "DSCAPS_SECONDARY8BIT"},
    {DSCAPS_SECONDARY16BIT, "DSCAPS_SECONDARY16BIT"},
};

// Holds a pointer to a DSCAPS member, so one loop can log the whole table through caps.*mField.
struct TNamedField {
    DWORD DSCAPS::*mField;
    const char* mName;
};
constexpr TNamedField kCapsFields[] = {
    {&DSCAPS::dwMinSecondarySampleRate, "dwMinSecondarySampleRate"},
    {&DSCAPS::dwMaxSecondarySampleRate, "dwMaxSecondarySampleRate"},
    {&DSCAPS::dwPrimaryBuffers, "dwPrimaryBuffers"},
    {&DSCAPS::dwMaxHwMixingAllBuffers, "dwMaxHwMixingAllBuffers"},
    {&DSCAPS::dwMaxHwMixingStaticBuffers, "dwMaxHwMixingStaticBuffers"},
    {&DSCAPS::dwMaxHwMixingStreamingBuffers, "dwMaxHwMixingStreamingBuffers"},
    {&DSCAPS::dwFreeHwMixingAllBuffers, "dwFreeHwMixingAllBuffers"},
    {&DSCAPS::dwFreeHwMixingStaticBuffers, "dwFreeHwMixingStaticBuffers"},
    {&DSCAPS::dwFreeHwMixingStreamingBuffers, "dwFreeHwMixingStreamingBuffers"},
    {&DSCAPS::dwMaxHw3DAllBuffers, "dwMaxHw3DAllBuffers"},
    {&DSCAPS::dwMaxHw3DStaticBuffers, "dwMaxHw3DStaticBuffers"},
    {&DSCAPS::dwMaxHw3DStreamingBuffers, "dwMaxHw3DStreamingBuffers"},
    {&DSCAPS::dwFreeHw3DAllBuffers, "dwFreeHw3DAllBuffers"},
    {&DSCAPS::dwFreeHw3DStaticBuffers, "dwFreeHw3DStaticBuffers"},
    {&DSCAPS::dwFreeHw3DStreamingBuffers, "dwFreeHw3DStreamingBuffers"},
    {&DSCAPS::dwTotalHwMemBytes, "dwTotalHwMemBytes"},
    {&DSCAPS::dwFreeHwMemBytes, "dwFreeHwMemBytes"},
    {&DSCAPS::dwMaxContigFreeHwMemBytes, "dwMaxContigFreeHwMemBytes"},
    {&DSCAPS::dwUnlockTransferRateHwBuffers, "dwUnlockTransferRateHwBuffers"},
    {&DSCAPS::dwPlayCpuOverheadSwBuffers, "dwPlayCpuOverheadSwBuffers"},
};

// DirectSoundEnumerateA calls this once per driver, with a null GUID for the primary one. The
// context is the device's mDevices vector. It returns TRUE for skipped drivers too, because FALSE
// would end the enumeration.
BOOL AddPrimaryDriver(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
    if (guid) return TRUE; // only the primary sound driver is kept
    auto* devices = static_cast<TLibVector<TSubBandManagerAudioDevice_DS>*>(context);
    TSubBandManagerAudioDevice_DS record;
    // Either string may be null here; an empty one takes its place, so the record can be logged
    // with %s.
    record.mDescription = description ? description : "";
    record.mModule = module ? module : "";
    devices->push_back(record);
    return TRUE;
}

} // namespace

TDirectSoundMode TDirectSoundMode::Make(int channels, uint32_t mask, int rate, int bits, bool hardware) {
    TDirectSoundMode mode;
    mode.mChannels = channels;
    mode.mChannelMask = mask;
    mode.mSampleRate = rate;
    mode.mBits = bits;
    mode.mHardware = hardware;
    // Bytes per second: 16 bits at 44100 Hz in stereo give 16 * 44100 * 2 / 8 = 176400. The
    // product of bits, rate and channels is formed in 64 bits before the division.
    mode.mDataRate = int32_t(int64_t(bits) * rate * channels / 8);
    mode.mMismatch = std::popcount(mask) != channels;
    // A plain WAVEFORMATEX has no room for a speaker mask or a subformat, so more than two
    // channels or more than 16 bits go out as WAVEFORMATEXTENSIBLE.
    mode.mExtensible = channels > 2 || bits > 16;
    return mode;
}

// --- Enumeration and verification ---

bool TSubBandDeviceDirectSound::EnumerateDirectSound() {
    // The enumeration runs the callback before it returns, so mDevices can be tested straight
    // away.
    if (FAILED(DirectSoundEnumerateA(&AddPrimaryDriver, &mDevices)) || mDevices.empty()) return false;
    // Without mEnumerateDevices just the first record is surveyed. The result says that a driver
    // was found, not that it accepted a mode.
    size_t count = mSettings.mEnumerateDevices ? mDevices.size() : 1;
    for (size_t i = 0; i < count; ++i) VerifyDevice(mDevices[i]);
    return true;
}

// Fills the record's capabilities, mode list and mValid flag. The DirectSound object lives only
// for the length of the survey: it is created, queried, given a cooperative level, used for the
// test buffers, then released and its pointer cleared.
void TSubBandDeviceDirectSound::VerifyDevice(TRecord& record) {
    Log("Verify - \r\n\tDescription: '%s'\n\tModule: '%s'\r\n", static_cast<const char*>(record.mDescription),
        static_cast<const char*>(record.mModule));
    int failed = 0;
    int excluded = 0;
    if (SUCCEEDED(DirectSoundCreate(record.mDeviceGuid, &record.mDirectSound, nullptr))) {
        IDirectSound* directSound = record.mDirectSound;
        record.mCaps = DSCAPS();
        // DirectSound reads dwSize to recognise the structure, so it must be set before GetCaps.
        record.mCaps.dwSize = sizeof(DSCAPS);
        directSound->GetCaps(&record.mCaps);
        const DSCAPS& caps = record.mCaps;
        for (const TNamedFlag& flag : kCapsFlags)
            if (caps.dwFlags & flag.mFlag) Log("\t%s\n", flag.mName);
        for (const TNamedField& field : kCapsFields) Log("\t%s: %u\n", field.mName, unsigned(caps.*field.mField));

        // The rates worth testing on this device.
        int minimum = 0;
        int maximum = 44100;
        int lowest = int(caps.dwMinSecondarySampleRate);
        int highest = int(caps.dwMaxSecondarySampleRate);
        // A continuous-rate device is tested from 11025 Hz up to its reported maximum, which is
        // raised to 11025 if lower, so the range can't come out empty.
        if (caps.dwFlags & DSCAPS_CONTINUOUSRATE) {
            minimum = 11025;
            maximum = highest < 11025 ? 11025 : highest;
        } else if (lowest <= 0 || highest <= 0) {
            // No usable range was reported, so the common 11025 to 44100 is assumed.
            minimum = 11025;
            maximum = 44100;
        } else {
            // Extreme limits are pulled in to the ends of the list: a device that reports 100 to
            // 200000 Hz is tested from 11025 to 96000.
            minimum = lowest < 11000 ? 11025 : lowest;
            maximum = highest > 99000 ? 96000 : highest;
        }
        // Eight listed rates plus one spare slot for the device's own maximum. An unused slot
        // stays 0, which the test loop skips.
        int rates[9] = {};
        std::memcpy(rates, kListedRates, sizeof(kListedRates));
        bool listed = false;
        for (int rate : kListedRates) listed = listed || WithinTolerance(rate, maximum);
        // A maximum of 88200 is more than 500 Hz from every listed rate and gets the ninth slot;
        // 48000 is already listed and adds nothing.
        if (!listed) rates[8] = maximum;
        // Decided once for the survey: if any hardware mixing buffer is free, all the listed modes
        // are tested as hardware buffers.
        bool hardware = caps.dwFreeHwMixingAllBuffers != 0;

        // DirectSound expects a cooperative level before buffers are used. The desktop window
        // stands in, as the survey has no window of its own. If the level is refused, no mode is
        // tested.
        if (SUCCEEDED(directSound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY))) {
            for (int bits : kBitDepths) {
                for (const TChannelConfiguration& configuration : kChannelConfigurations) {
                    for (int rate : rates) {
                        if (rate == 0) continue;
                        TDirectSoundMode mode =
                            TDirectSoundMode::Make(configuration.mChannels, configuration.mMask, rate, bits, hardware);
                        // The combinations in one pass are all distinct, so this finds modes from
                        // an earlier pass over the same record. They are kept without a second
                        // test and count as neither excluded nor failed.
                        if (FindMode(&record, rate, bits, configuration.mMask)) continue;
                        // Rates outside the range are counted without touching the device. With a
                        // range of 11025 to 48000, the rates 64000 and 96000 are excluded for each
                        // of the 27 depth and speaker combinations, which makes 54.
                        if (rate < minimum || rate > maximum) {
                            ++excluded;
                        } else if (TestMode(directSound, mode)) {
                            record.mModes.push_back(mode);
                        } else {
                            ++failed;
                        }
                    }
                }
            }
            if (record.mModes.empty()) {
                // The last resort is a modest stereo mode without the hardware flag, since the
                // modes above may have failed for lack of hardware buffers. Its outcome leaves
                // both counters alone.
                TDirectSoundMode fallback = TDirectSoundMode::Make(2, 0x3, 22050, 16, false);
                if (TestMode(directSound, fallback)) record.mModes.push_back(fallback);
            }
        }
        directSound->Release();
        record.mDirectSound = nullptr;
    }

    if (failed == 0 && excluded == 0) {
        Log("Device passed all tests.\n");
        record.mValid = true;
    } else {
        Log("Device failed some tests.\n");
        Log("Formats Passed: %d\n", int(record.mModes.size()));
        Log("Formats Excluded: %d\n", excluded);
        Log("Formats Failed: %d\n", failed);
        // After a failure or an exclusion, a single accepted mode is enough to make the device
        // usable.
        record.mValid = !record.mModes.empty();
    }
    Log("End of Verify!\r\n%s\r\n", "----------------------------------------------------------------");
}

// Fills both descriptions of the same mode; the caller picks one by mExtensible. The plain format
// must be complete first, as the extensible one starts as a copy of it.
void TSubBandDeviceDirectSound::BuildFormats(const TDirectSoundMode& mode, WAVEFORMATEX& format,
                                             WAVEFORMATEXTENSIBLE& extensible) {
    format = WAVEFORMATEX();
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(mode.mChannels);
    format.nSamplesPerSec = DWORD(mode.mSampleRate);
    format.nBlockAlign = WORD(mode.BlockAlign());
    format.nAvgBytesPerSec = DWORD(format.nBlockAlign) * format.nSamplesPerSec;
    format.wBitsPerSample = WORD(mode.mBits);
    format.cbSize = 0;

    extensible = WAVEFORMATEXTENSIBLE();
    extensible.Format = format;
    extensible.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // The bytes that follow the WAVEFORMATEX part: 2 for the sample union, 4 for the mask and 16
    // for the GUID.
    extensible.Format.cbSize = 22;
    extensible.Samples.wValidBitsPerSample = WORD(mode.mBits);
    extensible.dwChannelMask = mode.mChannelMask;
    // The subformat follows from the depth alone: 32 bits means float, the three smaller depths
    // integer PCM. At any other depth it stays zeroed.
    if (mode.mBits == 8 || mode.mBits == 16 || mode.mBits == 24)
        extensible.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    else if (mode.mBits == 32)
        extensible.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
}

// Takes a real buffer through its whole life: create, lock and clear, unlock, play, read the
// position, stop. The steps are nested, so a result bit is set only if those before it are, and
// the highest bit shows how far the device got.
bool TSubBandDeviceDirectSound::TestMode(IDirectSound* directSound, TDirectSoundMode& mode) {
    WAVEFORMATEX format;
    WAVEFORMATEXTENSIBLE extensible;
    BuildFormats(mode, format, extensible);
    DWORD block = DWORD(mode.BlockAlign());
    DWORD bytes = DWORD(mode.mDataRate / 4);
    // A quarter of a second, cut to whole blocks. At 88200 bytes per second and 4 bytes per block,
    // 22050 becomes 22048.
    if (block) bytes -= bytes % block;

    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    // With DSBCAPS_LOCHARDWARE the creation fails when no hardware buffer is to be had, instead of
    // falling back to software mixing.
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | (mode.mHardware ? DSBCAPS_LOCHARDWARE : 0);
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = mode.mExtensible ? &extensible.Format : &format;

    uint8_t results = 0;
    IDirectSoundBuffer* buffer = nullptr;
    if (SUCCEEDED(directSound->CreateSoundBuffer(&description, &buffer, nullptr)) && buffer) {
        results |= 0x1;
        DSBCAPS caps = {};
        caps.dwSize = sizeof(DSBCAPS);
        void* part1 = nullptr;
        void* part2 = nullptr;
        DWORD length1 = 0;
        DWORD length2 = 0;
        // A buffer of another size than asked for counts as a failure, and the lock below relies
        // on the size being right.
        if (SUCCEEDED(buffer->GetCaps(&caps)) && caps.dwBufferBytes == bytes &&
            SUCCEEDED(buffer->Lock(0, bytes, &part1, &length1, &part2, &length2, 0))) {
            results |= 0x2;
            if (part1) std::memset(part1, 0, length1);
            // The second part is null unless the locked region wraps round the end of the buffer.
            if (part2) std::memset(part2, 0, length2);
            bool unlocked = SUCCEEDED(buffer->Unlock(part1, length1, part2, length2));
            if (length1 + length2 == bytes && unlocked) {
                results |= 0x4;
                if (SUCCEEDED(buffer->Play(0, 0, DSBPLAY_LOOPING))) {
                    results |= 0x8;
                    DWORD play = 0;
                    DWORD write = 0;
                    if (SUCCEEDED(buffer->GetCurrentPosition(&play, &write))) {
                        results |= 0x10;
                        if (SUCCEEDED(buffer->Stop())) results |= 0x20;
                    }
                    // Also stops the looping buffer when reading the position failed; after the
                    // Stop above it changes nothing.
                    buffer->Stop();
                }
            }
        }
        buffer->Release();
    }
    // Replaces the six step bits and keeps the upper two as they were.
    mode.mResults = uint8_t((mode.mResults & 0xC0) | results);
    // 0x3F means all six steps succeeded. A mode whose mask and channel count disagree fails even
    // then.
    bool passed = !mode.mMismatch && results == 0x3F;
    Log(passed ? "PASSED.. %s" : "FAILED.. %s", static_cast<const char*>(DescribeMode(mode)));
    return passed;
}

TString TSubBandDeviceDirectSound::DescribeMode(const TDirectSoundMode& mode) {
    TString speakers("SPK: ");
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if (!(mode.mChannelMask & mask)) continue;
        const TSpeakerOutputDefinition* channel = TSpeakerArray::FindSpeakerChannelByChannelMask(mask);
        speakers.Append(channel ? channel->mShortName : "??");
        speakers.Append(' ');
    }
    char text[256];
    std::snprintf(text, sizeof(text), "\tCH: %d\tRT: %d\tBT: %d\tDR: %d\t%s\n", mode.mChannels, mode.mSampleRate,
                  mode.mBits, mode.mDataRate, static_cast<const char*>(speakers));
    return TString(text);
}

// Returns the first match in the order of the list, or null. A rate or depth of -1 matches
// anything, but the mask must be equal. The result points into the record's own list and must not
// outlive it.
const TDirectSoundMode* TSubBandDeviceDirectSound::FindMode(const TRecord* record, int rate, int bits, uint32_t mask) {
    if (!record) return nullptr;
    for (const TDirectSoundMode& mode : record->mModes) {
        if (mode.mChannelMask != mask) continue;
        if (bits != -1 && mode.mBits != bits) continue;
        if (rate != -1 && !WithinTolerance(mode.mSampleRate, rate)) continue;
        return &mode;
    }
    return nullptr;
}

// Goes down a list of wishes and takes the first one the device accepted. If 96000 Hz at 24 bits
// is wanted and the device has only 48000 Hz, 16-bit stereo, the first five rows miss and the
// sixth hits. After the first row only stereo is tried, so null can come back although other
// speaker layouts were accepted. A null record gives null as well.
const TDirectSoundMode* TSubBandDeviceDirectSound::ChooseMode(const TRecord* record) const {
    const int rate = GetSampleRate();
    const int bits = GetBitsPerSample();
    const struct {
        int mRate, mBits;
        uint32_t mMask;
    } tries[] = {
        {rate, bits, GetChannelMask()},
        {rate, bits, 0x3},
        {rate, 16, 0x3},
        {22050, 16, 0x3},
        {44100, 16, 0x3},
        {48000, 16, 0x3},
        {-1, 16, 0x3},
        {-1, 8, 0x3},
        {-1, -1, 0x3},
    };
    for (const auto& attempt : tries)
        if (const TDirectSoundMode* mode = FindMode(record, attempt.mRate, attempt.mBits, attempt.mMask)) return mode;
    return nullptr;
}

// --- What the user and the device offer ---

uint32_t TSubBandDeviceDirectSound::GetUsersSpeakerConfiguration() {
    IDirectSound* directSound = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &directSound, nullptr)) || !directSound) return 0x3;
    // Starts at 0, which matches no case below, so if the query leaves it untouched the answer is
    // stereo.
    DWORD configuration = 0;
    directSound->GetSpeakerConfig(&configuration);
    directSound->Release();

    const char* prefix = "TSubBandDeviceDirectSound::GetUsersSpeakerConfig - ";
    // The value packs the speaker type and, for stereo, the geometry; the macros separate them.
    // The geometry affects only the log. The returned masks all occur in kChannelConfigurations,
    // so the survey has tried the layout the user asks for.
    switch (DSSPEAKER_CONFIG(configuration)) {
    case DSSPEAKER_HEADPHONE: Log("%sDSSPEAKER_HEADPHONE\n", prefix); return 0x3;
    case DSSPEAKER_MONO: Log("%sDSSPEAKER_MONO\n", prefix); return 0x4;
    case DSSPEAKER_QUAD: Log("%sDSSPEAKER_QUAD\n", prefix); return 0x33;
    case DSSPEAKER_STEREO:
        switch (DSSPEAKER_GEOMETRY(configuration)) {
        case DSSPEAKER_GEOMETRY_MIN: Log("%sDSSPEAKER_STEREO (DSSPEAKER_GEOMETRY_MIN)\n", prefix); break;
        case DSSPEAKER_GEOMETRY_NARROW: Log("%sDSSPEAKER_STEREO (DSSPEAKER_GEOMETRY_NARROW)\n", prefix); break;
        case DSSPEAKER_GEOMETRY_WIDE: Log("%sDSSPEAKER_STEREO (DSSPEAKER_GEOMETRY_WIDE)\n", prefix); break;
        case DSSPEAKER_GEOMETRY_MAX: Log("%sDSSPEAKER_STEREO (DSSPEAKER_GEOMETRY_MAX)\n", prefix); break;
        default: Log("%sUnknown speaker geometry.. Defaulting to Wide\n", prefix); break;
        }
        return 0x3;
    case DSSPEAKER_SURROUND: Log("%sDSSPEAKER_SURROUND\n", prefix); return 0x107;
    case DSSPEAKER_5POINT1: Log("%sDSSPEAKER_5POINT1\n", prefix); return 0x37;
    case DSSPEAKER_7POINT1: Log("%sDSSPEAKER_7POINT1\n", prefix); return 0x637;
    default: Log("%sNo known speaker configuration, defaulting to Stereo instead..\n", prefix); return 0x3;
    }
}

// Collects the distinct speaker masks accepted by the surveyed devices. Stereo goes in first and
// is therefore offered even when no device accepted a mode. Accepted masks 0x4, 0x3 and 0x33 give
// 0x3, 0x4, 0x33.
void TSubBandDeviceDirectSound::GetValidModes(TLibVector<uint32_t>& modes) {
    EnumerateDirectSound();
    modes.clear();
    modes.push_back(0x3);
    for (const TRecord& record : mDevices) {
        for (const TDirectSoundMode& mode : record.mModes) {
            bool known = false;
            for (uint32_t mask : modes) known = known || mask == mode.mChannelMask;
            if (!known) modes.push_back(mode.mChannelMask);
        }
    }
}

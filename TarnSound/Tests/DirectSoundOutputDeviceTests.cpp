// The DirectSound output device on the stand-in sound card: reading its
// settings, surveying the formats the card accepts, creating the looping
// buffer, the periods that feed it (the test advances the card's clock and
// runs each period itself), lost-buffer recovery and restarts.
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/Tests/MixerTestSupport.h"
#include "TarnSound/Tests/SteppingClock.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the DirectSound output device against a simulated sound card, with no real hardware or
// audio data. Most tests follow one path: settings are read from an ini file held in memory, Open
// surveys the card and creates a looping buffer, the card's clock is moved by whole milliseconds,
// and a period is run by hand. The results are read from the device's counters, the buffer's bytes
// and the captured log. The card and the survey are shared by the whole process, so both are reset
// around each test. The last test runs the engine itself on the same path.
typedef TSubBandDeviceDirectSound TDevice;

// Every message of the devices, for the tests that look at them.
class TDeviceLog {
public:
    // The observer is a single process-wide hook with this object as its context, so the
    // destructor has to withdraw it before the message list goes away.
    TDeviceLog() { TDevice::SetLogObserver(&Observe, this); }
    ~TDeviceLog() { TDevice::SetLogObserver(nullptr, nullptr); }
    // Looks for the text anywhere inside a single message. Text that spans two messages is not
    // found, while a trailing newline in the searched text pins the match to the end of a line.
    bool Contains(const std::string& text) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& message : mMessages)
            if (message.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.clear();
    }

private:
    // Static, so that it fits a plain function pointer; the object comes back through the context
    // argument. The lock is needed because a device also has a thread of its own, and the text is
    // copied into a string, so the pointer isn't kept after the call.
    static void Observe(const char* message, void* context) {
        auto* self = static_cast<TDeviceLog*>(context);
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mMessages.push_back(message);
    }
    std::mutex mMutex;
    std::vector<std::string> mMessages;
};

// Puts the stand-in card and the process-wide enumeration back for each test.
class DirectSoundTestBase {
protected:
    // Runs before any member of a derived fixture is constructed, so a device never starts with a
    // card, a survey or an injected failure left by an earlier test. The survey has to be
    // forgotten along with the card, or the modes of the previous card would still be used. A
    // pause of 0 keeps Restart from waiting.
    DirectSoundTestBase() {
        DirectSoundResetDevices();
        TDevice::ForgetEnumeration();
        TDevice::SetRestartPause(0);
    }
    // Runs after the derived fixture's members are destroyed, and repeats the reset for whatever
    // test comes next in this process. The pause is set to 1000 here, not left at 0.
    ~DirectSoundTestBase() {
        DirectSoundResetDevices();
        TDevice::ForgetEnumeration();
        TDevice::SetRestartPause(1000);
    }
};

// Bases are constructed before members and destroyed after them, so the card's reset in
// DirectSoundTestBase encloses the whole life of the engine, the device and the log.
class DirectSoundDeviceTest : public testing::Test, public DirectSoundTestBase {
protected:
    // Closes the device first, since an open one rightly holds a buffer and a DirectSound object.
    // After that both counts must be 0, which makes every test of this fixture a check for leaks
    // too. Tests that have closed the device already simply close it again.
    void TearDown() override {
        mDevice.Close();
        EXPECT_EQ(DirectSoundLiveBuffers(), 0);
        EXPECT_EQ(DirectSoundLiveObjects(), 0);
    }
    // Reads the lines as the "DirectSound" section.
    void Configure(TDevice& device, const std::vector<std::pair<const char*, const char*>>& keys) {
        TIniFile file;
        // Gives the file a section that isn't the device's own, so Read has to pass over foreign
        // sections to reach its settings.
        file.WriteIniString("Core", "DiskStream", "false");
        // With an empty key list no "DirectSound" section is written at all, and the device keeps
        // the settings it was constructed with. A test that wants the defaults of a section that
        // is present must therefore write at least one key, even one the device doesn't know.
        for (const auto& key : keys) file.WriteIniString("DirectSound", key.first, key.second);
        Read(device, file);
    }
    // Reads the file from its first section, as a freshly loaded one is read
    // (writing leaves the section walk at the written section).
    static void Read(TDevice& device, TIniFile& file) {
        // The list names the sections to keep. It includes "Other" and the lower-case
        // "directsound", so that these reach the device and it is the device's own name check that
        // passes over them.
        file.RemoveUnneededSections("Core,DirectSound,Other,directsound");
        device.Read(&file);
    }
    // Sets the three requests and opens. They are only requests: Open may settle on another mode,
    // and the getters then give the chosen one.
    bool Open(int rate = 44100, int bits = 16, uint32_t mask = 0x3) {
        mDevice.SetSampleRate(rate);
        mDevice.SetBitsPerSample(bits);
        mDevice.SetChannelMask(mask);
        return mDevice.Open();
    }
    // A 100 ms buffer of 16-bit stereo at 44100 Hz, the period driven here.
    void OpenStandard(std::vector<std::pair<const char*, const char*>> keys = {}) {
        keys.insert(keys.begin(), {"SecondaryBufferTime", "100"});
        Configure(mDevice, keys);
        // A failed ASSERT leaves this helper but not the test that called it, in which case
        // mBuffer stays null. The expected size is 44100 frames x 4 bytes x 100 ms / 1000 = 17640
        // bytes, so one millisecond is 176.4 bytes and 10 ms are 1764; the offsets in the period
        // tests are built on these figures.
        ASSERT_TRUE(Open());
        ASSERT_EQ(mDevice.GetBufferSize(), 17640);
        mBuffer = DirectSoundNewestBuffer();
        ASSERT_NE(mBuffer, nullptr);
    }
    // Asks for the newest buffer on each call, so after a restart it describes the replacement and
    // not the one in mBuffer. Call it again after further periods to see what they wrote.
    DirectSoundBufferInfo Buffer() {
        DirectSoundBufferInfo info;
        EXPECT_TRUE(DirectSoundGetBufferInfo(DirectSoundNewestBuffer(), &info));
        return info;
    }
    // Bytes in [begin, end) that the engine wrote (it writes silence over the
    // pattern the test put there).
    static bool Written(const DirectSoundBufferInfo& info, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (info.data[i] != 0) return false;
        return true;
    }
    // The counterpart of Written: 0xAA is the pattern laid down with DirectSoundFillBuffer. As the
    // engine writes zeros, a byte still holding 0xAA was not reached by any period since the fill.
    static bool Untouched(const DirectSoundBufferInfo& info, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (info.data[i] != 0xAA) return false;
        return true;
    }
    // Runs one period on the test's own thread, which makes the counters exact afterwards. This
    // relies on the device's thread leaving the buffer alone until Run is called, so don't mix
    // Period with a running device that has a buffer.
    void Period() { mDevice.DirectSoundTimerCallback(); }
    // The survey of the card runs once per process: a throwaway device makes
    // it, so that failures a test injects afterwards reach the buffer.
    void Survey() {
        TDevice surveyor(&mEngine);
        Configure(surveyor, {});
        ASSERT_TRUE(surveyor.Open());
        surveyor.Close();
    }

    TSubBandManager mEngine; // never opened: Fill writes silence
    // Declared after mEngine because it takes the engine's address; being destroyed in reverse
    // order, the device is gone before the engine is.
    TDevice mDevice{&mEngine};
    // The buffer OpenStandard created, kept for tests that stop it, fill it or compare it with a
    // later one. It is no longer valid once the device is closed or restarted.
    IDirectSoundBuffer* mBuffer = nullptr;
    // Declared last and so destroyed first: the observer is withdrawn before the device's
    // destructor runs, and nothing can be logged into a dead list.
    TDeviceLog mLog;
};

// --- Settings ---

TEST_F(DirectSoundDeviceTest, SettingsBeforeAnySectionAndTheirDefaults) {
    // There are two sets of defaults. A device that has read no section has a timer resolution of
    // 2, a buffer time of 0 and the highest priority; a section without the keys gives 10, 100 and
    // the lower priority. Changing one set doesn't change the other.
    const TDirectSoundSettings& before = mDevice.GetSettings();
    EXPECT_EQ(before.mSpeakerLimit, 0);
    EXPECT_FALSE(before.mEnumerateDevices);
    EXPECT_TRUE(before.mPriorityHighest);
    EXPECT_TRUE(before.mLockToDesktop);
    EXPECT_EQ(before.mTimerResolution, 2);
    EXPECT_EQ(before.mSecondaryBufferTime, 0);
    EXPECT_EQ(before.mMinimumBufferLockSize, 4);
    EXPECT_FALSE(before.mSetGlobalFocus);

    Configure(mDevice, {{"Unrelated", "1"}}); // an empty section: every default
    const TDirectSoundSettings& s = mDevice.GetSettings();
    EXPECT_EQ(s.mSpeakerLimit, 2);
    EXPECT_TRUE(s.mEnumerateDevices);
    EXPECT_FALSE(s.mPriorityHighest); // "critical"
    EXPECT_TRUE(s.mLockToDesktop);
    EXPECT_EQ(s.mTimerResolution, 10);
    EXPECT_EQ(s.mSecondaryBufferTime, 100);
    EXPECT_EQ(s.mMinimumBufferLockSize, 4);
    EXPECT_TRUE(s.mSetPrimaryBufferFormat);
    EXPECT_TRUE(s.mSetGlobalFocus);
}

// Numbers are cut to their range: 1 to 8 speakers, 2 to 50 for the timer, at most 256 for the lock
// size. The buffer time runs from 10 to 1000, except that 0 passes through unchanged, and text
// without a number counts as 0. Digits followed by letters still count, so "99ms" is read as 99
// and cut to 50. Flags compare without regard to case, and "yes" is not true.
TEST_F(DirectSoundDeviceTest, SettingsAreClampedAndCompared) {
    struct Case {
        const char* key;
        const char* value;
        // Each row sets exactly one of the two member pointers, and the other is null. The loop
        // picks the comparison by that, and for a flag the expected value is 1 or 0.
        int TDirectSoundSettings::*number;
        bool TDirectSoundSettings::*flag;
        int expected;
    } cases[] = {
        {"SpeakerLimit", "0", &TDirectSoundSettings::mSpeakerLimit, nullptr, 1},
        {"SpeakerLimit", "12", &TDirectSoundSettings::mSpeakerLimit, nullptr, 8},
        {"TimerResolution", "1", &TDirectSoundSettings::mTimerResolution, nullptr, 2},
        {"TimerResolution", "99ms", &TDirectSoundSettings::mTimerResolution, nullptr, 50},
        {"SecondaryBufferTime", "5", &TDirectSoundSettings::mSecondaryBufferTime, nullptr, 10},
        {"SecondaryBufferTime", "5000", &TDirectSoundSettings::mSecondaryBufferTime, nullptr, 1000},
        {"SecondaryBufferTime", "0", &TDirectSoundSettings::mSecondaryBufferTime, nullptr, 0},
        {"SecondaryBufferTime", "none", &TDirectSoundSettings::mSecondaryBufferTime, nullptr, 0},
        {"MinimumBufferLockSize", "1000", &TDirectSoundSettings::mMinimumBufferLockSize, nullptr, 256},
        {"Priority", "Highest", nullptr, &TDirectSoundSettings::mPriorityHighest, 1},
        {"Priority", "normal", nullptr, &TDirectSoundSettings::mPriorityHighest, 0},
        {"LockToDesktop", "TRUE", nullptr, &TDirectSoundSettings::mLockToDesktop, 1},
        {"LockToDesktop", "yes", nullptr, &TDirectSoundSettings::mLockToDesktop, 0},
        {"SetGlobalFocus", "False", nullptr, &TDirectSoundSettings::mSetGlobalFocus, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new device for each row, so that a value read in one row can't satisfy the next.
        TDevice device(&mEngine);
        Configure(device, {{c.key, c.value}});
        if (c.number) {
            EXPECT_EQ(device.GetSettings().*c.number, c.expected);
        } else {
            EXPECT_EQ(device.GetSettings().*c.flag, c.expected != 0);
        }
    }
}

TEST_F(DirectSoundDeviceTest, OnlyTheExactSectionNameIsRead) {
    TIniFile file;
    file.WriteIniString("DirectSound", "TimerResolution", "20");
    file.WriteIniString("Other", "TimerResolution", "30");
    Read(mDevice, file);
    EXPECT_EQ(mDevice.GetSettings().mTimerResolution, 20);

    TIniFile lower;
    lower.WriteIniString("directsound", "TimerResolution", "30");
    TDevice device(&mEngine);
    Read(device, lower);
    // 2 is the value from construction. Had the lower-case section been taken for the device's
    // own, this would be 30; had it merely brought in the section defaults, it would be 10.
    EXPECT_EQ(device.GetSettings().mTimerResolution, 2);
}

// --- Survey of the card ---

TEST_F(DirectSoundDeviceTest, VerificationKeepsTheFormatsTheCardAccepts) {
    // The default card: mono and stereo, 8 and 16 bits, 8000..48000 Hz.
    TLibVector<uint32_t> masks;
    mDevice.GetValidModes(masks);
    ASSERT_EQ(masks.size(), 2u);
    // The layouts come with stereo first, although the survey tests mono first, as the first mode
    // of the record below shows.
    EXPECT_EQ(masks[0], 0x3u);
    EXPECT_EQ(masks[1], 0x4u);

    ASSERT_EQ(mDevice.GetDevices().size(), 1u);
    const TSubBandManagerAudioDevice_DS& record = mDevice.GetDevices()[0];
    EXPECT_STREQ(record.mDescription, "Primary Sound Driver");
    EXPECT_EQ(record.mDeviceGuid, nullptr);
    // The survey opens the card to test it but leaves no DirectSound object in the record; one
    // kept here would also show up in the count of live objects.
    EXPECT_EQ(record.mDirectSound, nullptr);
    EXPECT_EQ(record.mCaps.dwMaxSecondarySampleRate, 48000u);
    EXPECT_TRUE(record.mValid);
    // 2 bit depths x 2 layouts x 6 rates from 11025 to 48000, in test order.
    ASSERT_EQ(record.mModes.size(), 24u);
    const TDirectSoundMode& first = record.mModes[0];
    EXPECT_EQ(first.mChannels, 1);
    EXPECT_EQ(first.mChannelMask, 0x4u);
    EXPECT_EQ(first.mSampleRate, 11025);
    EXPECT_EQ(first.mBits, 8);
    // The data rate is in bytes per second: 11025 x 1 channel x 1 byte here, and 44100 x 2 x 2 =
    // 176400 in the log line checked below.
    EXPECT_EQ(first.mDataRate, 11025);
    EXPECT_EQ(first.mResults, 0x3F);
    EXPECT_FALSE(first.mExtensible);
    EXPECT_EQ(record.mModes[23].mSampleRate, 48000);
    EXPECT_EQ(record.mModes[23].mBits, 16);
    EXPECT_EQ(record.mModes[23].mChannelMask, 0x3u);

    // Failing some formats doesn't make a card invalid: mValid is true above although this line is
    // logged. The three counts that follow add up to 216 formats, which is 27 combinations of
    // depth and layout at each of 8 rates. The two rates above the card's limit account for the 54
    // excluded.
    EXPECT_TRUE(mLog.Contains("Device failed some tests.\n"));
    EXPECT_TRUE(mLog.Contains("Formats Passed: 24\n"));
    EXPECT_TRUE(mLog.Contains("Formats Excluded: 54\n")); // 64000 and 96000
    EXPECT_TRUE(mLog.Contains("Formats Failed: 138\n"));
    EXPECT_TRUE(mLog.Contains("PASSED.. \tCH: 2\tRT: 44100\tBT: 16\tDR: 176400\tSPK: FL FR \n"));
    EXPECT_TRUE(mLog.Contains("\tDSCAPS_SECONDARYSTEREO\n"));

    // Enumerating again adds a record for the same driver.
    mDevice.GetValidModes(masks);
    EXPECT_EQ(mDevice.GetDevices().size(), 2u);
    // The masks don't grow with the records: the second record brings the same two layouts, and
    // each layout is listed once.
    EXPECT_EQ(masks.size(), 2u);
}

// The card's limit of 50000 Hz is not one of the listed rates, so the survey has to add it for the
// first lookup to succeed. FindMode then accepts a rate near a surveyed one: 49600 is 400 Hz from
// 50000 and is found, while 64000 is far from every mode the card has.
TEST_F(DirectSoundDeviceTest, ContinuousRateCardsAreTestedAtTheirHighestRate) {
    DirectSoundDeviceInfo card = DirectSoundDefaultDevice();
    card.caps.dwFlags |= DSCAPS_CONTINUOUSRATE;
    card.caps.dwMinSecondarySampleRate = 100;
    card.caps.dwMaxSecondarySampleRate = 50000; // 2000 Hz from any listed rate
    card.maxChannels = 6;
    card.bitDepths = {16, 24};
    card.caps.dwFreeHwMixingAllBuffers = 4;
    DirectSoundSetDevices({card});

    TLibVector<uint32_t> masks;
    mDevice.GetValidModes(masks);
    const TSubBandManagerAudioDevice_DS& record = mDevice.GetDevices()[0];
    EXPECT_NE(TDevice::FindMode(&record, 50000, 16, 0x3), nullptr);
    EXPECT_NE(TDevice::FindMode(&record, 49600, 16, 0x3), nullptr); // within 500 Hz
    EXPECT_EQ(TDevice::FindMode(&record, 64000, 16, 0x3), nullptr);
    EXPECT_EQ(TDevice::FindMode(&record, 44100, 8, 0x3), nullptr);
    // Six bits are set in 0x137, which is exactly the channel count given to the card. At 24 bits
    // this mode has to be marked extensible, and mHardware is expected on a card that reports four
    // free mixing buffers.
    const TDirectSoundMode* surround = TDevice::FindMode(&record, 48000, 24, 0x137);
    ASSERT_NE(surround, nullptr);
    EXPECT_TRUE(surround->mExtensible);
    EXPECT_TRUE(surround->mHardware);
    EXPECT_EQ(TDevice::FindMode(&record, -1, -1, 0x637), nullptr); // seven channels
    // Every distinct layout once, stereo first.
    std::vector<uint32_t> expected = {0x3, 0x4, 0x33, 0x107, 0x607, 0x37, 0x137};
    EXPECT_EQ(std::vector<uint32_t>(masks.begin(), masks.end()), expected);
}

TEST_F(DirectSoundDeviceTest, ACardThatCannotBeOpenedForVerificationIsValidWithoutModes) {
    // The survey is the first to create a DirectSound object in this test, so the failure lands
    // there and not in the opening of the chosen mode. No format is tested, hence none fails: the
    // record counts as valid and the log says it passed, yet Open has no mode to choose from.
    DirectSoundFailNext(DirectSoundCall::Create, 1);
    Configure(mDevice, {});
    EXPECT_FALSE(Open());
    ASSERT_EQ(mDevice.GetDevices().size(), 1u);
    EXPECT_TRUE(mDevice.GetDevices()[0].mValid);
    EXPECT_TRUE(mDevice.GetDevices()[0].mModes.empty());
    EXPECT_TRUE(mLog.Contains("Device passed all tests.\n"));
    EXPECT_TRUE(mLog.Contains("CreateDirectSound - Failed to find any valid modes!\n"));

    // Starts with a layout that must not survive: GetValidModes replaces what the caller's vector
    // holds and doesn't add to it.
    TLibVector<uint32_t> masks{0x33u};
    DirectSoundSetDevices({});
    mDevice.GetValidModes(masks); // nothing found still gives stereo
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0], 0x3u);
}

TEST_F(DirectSoundDeviceTest, SpeakerConfigurationOfTheUser) {
    struct Case {
        DWORD config;
        uint32_t mask;
        const char* line;
    } cases[] = {
        {DSSPEAKER_HEADPHONE, 0x3, "DSSPEAKER_HEADPHONE\n"},
        {DSSPEAKER_MONO, 0x4, "DSSPEAKER_MONO\n"},
        {DSSPEAKER_QUAD, 0x33, "DSSPEAKER_QUAD\n"},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_NARROW), 0x3,
         "DSSPEAKER_STEREO (DSSPEAKER_GEOMETRY_NARROW)\n"},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 42), 0x3, "Unknown speaker geometry.. Defaulting to Wide\n"},
        {DSSPEAKER_SURROUND, 0x107, "DSSPEAKER_SURROUND\n"},
        {DSSPEAKER_5POINT1, 0x37, "DSSPEAKER_5POINT1\n"},
        {DSSPEAKER_7POINT1, 0x637, "DSSPEAKER_7POINT1\n"},
        {9, 0x3, "No known speaker configuration, defaulting to Stereo instead..\n"},
    };
    // The answer follows the user's setting and not what the card can play: the default card is
    // only mono and stereo, yet 7.1 gives 0x637.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DirectSoundDeviceInfo card = DirectSoundDefaultDevice();
        card.speakerConfig = c.config;
        DirectSoundSetDevices({card});
        // The log is emptied for each row, since several rows share a mask and an earlier row's
        // line could otherwise satisfy a later one. The newline ending each expected line also
        // keeps a plain configuration from matching one that is followed by a geometry.
        mLog.Clear();
        EXPECT_EQ(mDevice.GetUsersSpeakerConfiguration(), c.mask);
        EXPECT_TRUE(mLog.Contains(std::string("TSubBandDeviceDirectSound::GetUsersSpeakerConfig - ") + c.line));
    }
    DirectSoundSetDevices({});
    EXPECT_EQ(mDevice.GetUsersSpeakerConfiguration(), 0x3u);
}

// --- Creating the buffer ---

TEST_F(DirectSoundDeviceTest, OpensALoopingBufferOfTheConfiguredLength) {
    OpenStandard({{"SetGlobalFocus", "true"}, {"MinimumBufferLockSize", "8"}});
    EXPECT_EQ(mDevice.GetChannelCount(), 2);
    EXPECT_EQ(mDevice.GetBlockAlign(), 4);
    EXPECT_EQ(mDevice.GetSampleRate(), 44100);
    EXPECT_EQ(mDevice.GetBitsPerSample(), 16);
    EXPECT_EQ(mDevice.GetChannelMask(), 0x3u);
    // The lock size is set in blocks and the minimum write is in bytes: 8 blocks x 4 bytes = 32.
    EXPECT_EQ(mDevice.GetMinimumWrite(), 32);
    EXPECT_NE(mDevice.GetDirectSound(), nullptr);
    // Open starts the thread and the looping buffer, but the device counts as enabled only after
    // Run. The period tests depend on this gap.
    EXPECT_TRUE(mDevice.IsThreadRunning());
    EXPECT_FALSE(mDevice.IsEnabled()); // until the engine runs it

    DirectSoundBufferInfo info = Buffer();
    EXPECT_EQ(info.bytes, 17640u);
    EXPECT_EQ(int(info.format.wFormatTag), WAVE_FORMAT_PCM);
    EXPECT_EQ(DWORD(info.format.nAvgBytesPerSec), 176400u);
    // An exact comparison, so any additional capability flag fails here. The global focus flag
    // comes from the SetGlobalFocus key given above.
    EXPECT_EQ(info.flags, DWORD(DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS));
    EXPECT_EQ(info.status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // LockToDesktop isn't among the keys, so its default of true applies and the desktop's window
    // is used for the cooperative level.
    EXPECT_EQ(info.cooperativeWindow, GetDesktopWindow());
    EXPECT_FALSE(mDevice.IsExtensibleInUse());
    EXPECT_EQ(int(mDevice.GetOutputFormat()->nChannels), 2);
    EXPECT_TRUE(mLog.Contains("CreateDirectSound - Buffer started and playing..\n"));

    mDevice.Close();
    EXPECT_FALSE(mDevice.IsThreadRunning());
    EXPECT_EQ(mDevice.GetDirectSound(), nullptr);
    EXPECT_EQ(DirectSoundLiveBuffers(), 0);
}

// The fallbacks are fixed choices, not the smallest difference. A request for 96000 Hz gives 22050
// although the card can do 48000, and the 8-bit card answers 44100 Hz at 16 bits with its first
// stereo mode, 11025 Hz, although it has 44100 Hz at 8 bits.
TEST_F(DirectSoundDeviceTest, TheModeNearestTheRequestIsChosen) {
    DirectSoundDeviceInfo eightBit = DirectSoundDefaultDevice();
    eightBit.bitDepths = {8};
    struct Case {
        const char* name;
        bool eightBitCard;
        int rate, bits;
        uint32_t mask;
        int chosenRate, chosenBits;
        uint32_t chosenMask;
    } cases[] = {
        {"as asked", false, 44100, 16, 0x3, 44100, 16, 0x3},
        {"mono", false, 22050, 8, 0x4, 22050, 8, 0x4},
        {"a layout with low frequency falls back to stereo", false, 48000, 16, 0x3F, 48000, 16, 0x3},
        {"24 bits become 16", false, 44100, 24, 0x3, 44100, 16, 0x3},
        {"a rate the card lacks becomes 22050", false, 96000, 16, 0x3, 22050, 16, 0x3},
        {"an 8-bit card gives its first stereo mode", true, 44100, 16, 0x3, 11025, 8, 0x3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectSoundSetDevices({c.eightBitCard ? eightBit : DirectSoundDefaultDevice()});
        // Without this the second row onwards would open from the survey of the first row's card,
        // and the 8-bit card's modes would never be seen.
        TDevice::ForgetEnumeration();
        TDevice device(&mEngine);
        Configure(device, {});
        device.SetSampleRate(c.rate);
        device.SetBitsPerSample(c.bits);
        device.SetChannelMask(c.mask);
        ASSERT_TRUE(device.Open());
        EXPECT_EQ(device.GetSampleRate(), c.chosenRate);
        EXPECT_EQ(device.GetBitsPerSample(), c.chosenBits);
        EXPECT_EQ(device.GetChannelMask(), c.chosenMask);
        // Compares the buffer's real format too, so that the getters can't report a mode other
        // than the one created.
        EXPECT_EQ(DWORD(Buffer().format.nSamplesPerSec), DWORD(c.chosenRate));
        device.Close();
    }
}

TEST_F(DirectSoundDeviceTest, ManyChannelsUseTheExtensibleFormat) {
    DirectSoundDeviceInfo card = DirectSoundDefaultDevice();
    card.maxChannels = 6;
    card.bitDepths = {16, 24};
    DirectSoundSetDevices({card});
    // No section read: the buffer keeps its first size, in whole blocks.
    ASSERT_TRUE(Open(48000, 24, 0x137));
    // 6 channels x 3 bytes = 18 bytes a block, and 32760 bytes are 1820 whole blocks. A size that
    // isn't a multiple of 18 would split a frame at the point where the buffer wraps.
    EXPECT_EQ(mDevice.GetBlockAlign(), 18);
    EXPECT_EQ(mDevice.GetBufferSize(), 32760);
    EXPECT_TRUE(mDevice.IsExtensibleInUse());
    DirectSoundBufferInfo info = Buffer();
    EXPECT_TRUE(info.extensible);
    EXPECT_EQ(info.channelMask, 0x137u);
    EXPECT_EQ(info.bytes, 32760u);
    const WAVEFORMATEX* format = mDevice.GetOutputFormat();
    // This check has to be fatal: the cast below is only valid when the tag says that the larger
    // structure is there. The 22 in cbSize is what it holds beyond WAVEFORMATEX: 2 bytes of
    // samples, 4 of channel mask and 16 of GUID.
    ASSERT_EQ(int(format->wFormatTag), WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(int(format->cbSize), 22);
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    EXPECT_EQ(int(extensible->Samples.wValidBitsPerSample), 24);
    EXPECT_EQ(std::memcmp(&extensible->SubFormat, &KSDATAFORMAT_SUBTYPE_PCM, sizeof(GUID)), 0);
    EXPECT_TRUE(mLog.Contains("Resizing SecondaryBuffer to 32760 bytes\n"));
}

TEST_F(DirectSoundDeviceTest, OpenFailsAndReleasesEverything) {
    struct Case {
        const char* name;
        bool noCard;
        DirectSoundCall call;
        const char* message;
    } cases[] = {
        {"no sound card", true, DirectSoundCall::Count, nullptr},
        {"enumeration fails", false, DirectSoundCall::Enumerate, nullptr},
        {"cooperative level refused", false, DirectSoundCall::SetCooperativeLevel,
         "CreateDirectSound - DirectSound->SetCooperativeLevel failed miserably..\n"},
        {"buffer refused", false, DirectSoundCall::CreateSoundBuffer,
         "CreateDirectSound - CreateSoundBuffer failed trying to create the SecondaryBuffer..\n"},
        {"buffer won't play", false, DirectSoundCall::Play,
         "CreateDirectSound - Failed to start the secondary buffer playing..\n"},
        {"card gone after the survey", false, DirectSoundCall::Create,
         "CreateDirectSound - DirectSoundCreate specific device failed..\n"},
    };
    // Rows with a message fail after the survey, while the chosen mode is being opened, so they
    // make the survey first and inject the failure second. Rows without one fail in the survey
    // itself and must reach Open with the enumeration forgotten. DirectSoundCall::Count in the
    // first row stands for no failing call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectSoundResetDevices();
        TDevice::ForgetEnumeration();
        if (c.noCard) DirectSoundSetDevices({});
        if (c.call == DirectSoundCall::Enumerate) DirectSoundFailNext(c.call, 1);
        if (c.message) {
            Survey();
            DirectSoundFailNext(c.call, 1);
        }
        // Drops what the survey's own device logged, so the messages found below come from the
        // failing Open.
        mLog.Clear();
        TDevice device(&mEngine);
        Configure(device, {});
        EXPECT_FALSE(device.Open());
        EXPECT_FALSE(device.IsThreadRunning());
        EXPECT_EQ(device.GetDirectSound(), nullptr);
        // Counted while the device still exists: the failed Open has to release everything itself
        // and not leave it to the destructor.
        EXPECT_EQ(DirectSoundLiveBuffers(), 0);
        EXPECT_EQ(DirectSoundLiveObjects(), 0);
        if (c.message) {
            EXPECT_TRUE(mLog.Contains(c.message));
            EXPECT_TRUE(mLog.Contains("TSubBandDeviceDirectSound::OpenDirectSound - Requested device failed..\n"));
        }
        if (c.call == DirectSoundCall::Play) {
            EXPECT_EQ(device.GetStats().mErrors.load(), 1);
        }
    }
}

TEST_F(DirectSoundDeviceTest, TheFirstEnumerationServesTheWholeProcess) {
    // A later device opens from the survey an earlier one made.
    Survey();
    // The survey has enumerated already, so the count is taken here and must not change when the
    // second device opens.
    int enumerations = DirectSoundCallCount(DirectSoundCall::Enumerate);
    Configure(mDevice, {});
    ASSERT_TRUE(Open());
    EXPECT_EQ(DirectSoundCallCount(DirectSoundCall::Enumerate), enumerations);
    EXPECT_EQ(mDevice.GetDevices().size(), 1u);
    mDevice.Close();

    // So does a failed one: the card that appears later is not seen.
    TDevice::ForgetEnumeration();
    DirectSoundSetDevices({});
    TDevice without(&mEngine);
    EXPECT_FALSE(without.Open());
    DirectSoundResetDevices();
    TDevice later(&mEngine);
    EXPECT_FALSE(later.Open());
}

TEST_F(DirectSoundDeviceTest, CreationRestoresALostBufferBeforeClearingIt) {
    Survey();
    // The lock that fails is the one that clears the new buffer. One restore repairs it, and a
    // loss that is repaired doesn't count as an error.
    DirectSoundFailNext(DirectSoundCall::Lock, 1, DSERR_BUFFERLOST);
    OpenStandard();
    EXPECT_EQ(DirectSoundCallCount(DirectSoundCall::Restore), 1);
    EXPECT_EQ(mDevice.GetStats().mErrors.load(), 0);
    mDevice.Close();

    DirectSoundFailNext(DirectSoundCall::Lock, 1, DSERR_BUFFERLOST);
    // Both failures are queued before Open: the lock reports the loss and the restore then fails
    // as well. That counts as one error but doesn't make Open fail.
    DirectSoundFailNext(DirectSoundCall::Restore, 1);
    ASSERT_TRUE(Open()); // left uncleared, still played
    EXPECT_EQ(mDevice.GetStats().mErrors.load(), 1);
}

// --- Periods ---

TEST_F(DirectSoundDeviceTest, EachPeriodWritesWhatThePlayCursorFreed) {
    OpenStandard();
    // The pattern makes the engine's zeros visible. It is laid down again before later periods, so
    // that zeros from an earlier write can't pass for new ones.
    DirectSoundFillBuffer(mBuffer, 0xAA);

    Period(); // write offset = play cursor: nothing free
    EXPECT_EQ(mDevice.GetStats().mSmallWritesAvoided.load(), 1);
    EXPECT_EQ(mDevice.GetStats().mLocks.load(), 0);

    DirectSoundAdvance(10);
    Period();
    DirectSoundBufferInfo info = Buffer();
    EXPECT_TRUE(Written(info, 0, 1764));
    EXPECT_TRUE(Untouched(info, 1764, 17640));
    EXPECT_EQ(mDevice.GetStats().mDataGenerated.load(), 1764);
    EXPECT_EQ(mDevice.GetStats().mUnlocks.load(), 1);

    // Across the end of the buffer: two parts, the offset wraps.
    DirectSoundFillBuffer(mBuffer, 0xAA);
    DirectSoundAdvance(80); // play cursor 15876
    Period();
    DirectSoundFillBuffer(mBuffer, 0xAA);
    // 20 ms are 3528 bytes: 15876 + 3528 = 19404, which is 1764 past the end of 17640. The period
    // therefore has to fill the last 1764 bytes and the first 1764.
    DirectSoundAdvance(20); // play cursor 1764, past the end
    Period();
    info = Buffer();
    EXPECT_TRUE(Written(info, 15876, 17640));
    EXPECT_TRUE(Written(info, 0, 1764));
    EXPECT_TRUE(Untouched(info, 1764, 15876));
    EXPECT_EQ(mDevice.GetStats().mDataGenerated.load(), 1764 + 14112 + 3528);
    // Four periods but three locks, since the first had nothing to write. That single skipped
    // period is also the peak checked below.
    EXPECT_EQ(mDevice.GetStats().mLocks.load(), 3);
    EXPECT_EQ(mDevice.GetStats().mErrors.load(), 0);
    EXPECT_EQ(mDevice.GetStats().mPeriodsSinceWritePeak.load(), 1u);
    EXPECT_FALSE(mDevice.HasFailed());
}

TEST_F(DirectSoundDeviceTest, WritesSmallerThanTheMinimumWait) {
    OpenStandard({{"MinimumBufferLockSize", "256"}}); // 1024 bytes
    Period();
    // 3 ms are 529.2 bytes, and the cursor stays on whole 4-byte blocks, hence 528. That is under
    // the minimum of 1024, so the period skips its write and the bytes stay free; after 3 ms more
    // there are 1056, which go out in one write.
    DirectSoundAdvance(3); // 528 bytes
    Period();
    EXPECT_EQ(mDevice.GetStats().mLocks.load(), 0);
    EXPECT_EQ(mDevice.GetStats().mSmallWritesAvoided.load(), 2);
    DirectSoundAdvance(3);
    Period();
    EXPECT_EQ(mDevice.GetStats().mDataGenerated.load(), 1056);
    // The longest run of periods without a write: the first one, which found nothing free, and the
    // one that found 528 bytes.
    EXPECT_EQ(mDevice.GetStats().mPeriodsSinceWritePeak.load(), 2u);
}

// A headless run of the program: the stand-in's card plays as the wall
// clock passes, and stands still again once switched back.
TEST_F(DirectSoundDeviceTest, InRealTimeTheCardPlaysAsTheWallClockPasses) {
    OpenStandard();
    Period();
    DirectSoundFollowRealTime(true);
    // Leaves as soon as something has been written. The limit of 2000 turns only keeps a card that
    // never plays from hanging the test, which then fails on the count below.
    for (int wait = 0; wait < 2000 && mDevice.GetStats().mDataGenerated.load() == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Period();
    }
    DirectSoundFollowRealTime(false);
    // The cursor may have moved on between the last period and the switch:
    // one more period writes what it freed; from then on nothing plays.
    Period();
    int64_t generated = mDevice.GetStats().mDataGenerated.load();
    EXPECT_GT(generated, 0);
    EXPECT_EQ(generated % 4, 0) << "whole stereo 16-bit blocks";
    Period();
    Period();
    EXPECT_EQ(mDevice.GetStats().mDataGenerated.load(), generated);
}

TEST_F(DirectSoundDeviceTest, ALostBufferIsRestoredWithinThePeriod) {
    OpenStandard();
    Period();
    DirectSoundAdvance(10);
    Period();
    DirectSoundLoseBuffers();
    DirectSoundAdvance(10); // a lost buffer doesn't play
    Period();
    // One period both restores the buffer and sets it looping again, without asking the engine for
    // a restart.
    EXPECT_EQ(mDevice.GetStats().mRestores.load(), 1);
    EXPECT_EQ(Buffer().status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_FALSE(mDevice.HasFailed());
    // The write offset was taken again from the cursor: writing resumes there.
    DirectSoundFillBuffer(mBuffer, 0xAA);
    DirectSoundAdvance(10);
    Period();
    DirectSoundBufferInfo info = Buffer();
    EXPECT_TRUE(Written(info, 1764, 3528));
    EXPECT_TRUE(Untouched(info, 0, 1764));
    EXPECT_EQ(mDevice.GetStats().mErrors.load(), 0);
}

TEST_F(DirectSoundDeviceTest, AStoppedOrOneShotBufferIsPlayedLoopingAgain) {
    OpenStandard();
    mBuffer->Stop();
    Period();
    EXPECT_EQ(Buffer().status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // Plays without the looping flag, so the buffer is running but would stop at its end. The
    // period must look at both status bits, as testing for playing alone would miss this.
    mBuffer->Play(0, 0, 0);
    Period();
    EXPECT_EQ(Buffer().status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_FALSE(mDevice.HasFailed());
    EXPECT_EQ(mDevice.GetStats().mRestarts.load(), 0);
}

TEST_F(DirectSoundDeviceTest, FailingCallsDuringAPeriod) {
    struct Case {
        const char* name;
        DirectSoundCall call;
        bool failed; // the engine is asked for a restart
        int errors;
        bool counted; // the period reached its end
    } cases[] = {
        {"status", DirectSoundCall::GetStatus, true, 0, true},
        {"play", DirectSoundCall::Play, true, 0, true},
        {"write cursor", DirectSoundCall::GetCurrentPosition, false, 1, false},
        {"lock", DirectSoundCall::Lock, false, 1, true},
    };
    // A failed status or play call raises the restart flag, yet the period still goes on to its
    // end. A failed position call gives the period up, with an error but no restart. A failed lock
    // counts an error and the period ends normally.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice device(&mEngine);
        Configure(device, {{"SecondaryBufferTime", "100"}});
        device.SetSampleRate(44100);
        device.SetBitsPerSample(16);
        device.SetChannelMask(0x3);
        ASSERT_TRUE(device.Open());
        // A period calls Play only when the buffer isn't playing, so it is stopped first. Opening
        // also calls Play, which is why the failure is injected after this and not before Open.
        if (c.call == DirectSoundCall::Play) DirectSoundNewestBuffer()->Stop();
        // A lock needs something to write. The first period takes the write offset from the
        // cursor, and the 10 ms after it free 1764 bytes.
        if (c.call == DirectSoundCall::Lock) {
            device.DirectSoundTimerCallback();
            DirectSoundAdvance(10);
        }
        // The lock row has already run a period, so the counter is compared by its difference.
        int64_t before = device.GetStats().mGetPositions.load();
        DirectSoundFailNext(c.call, 1);
        device.DirectSoundTimerCallback();
        EXPECT_EQ(device.HasFailed(), c.failed);
        EXPECT_EQ(device.GetStats().mRestarts.load(), c.failed ? 1 : 0);
        EXPECT_EQ(device.GetStats().mErrors.load(), c.errors);
        EXPECT_EQ(device.GetStats().mGetPositions.load() - before, c.counted ? 1 : 0);
        // A lock that failed must not be unlocked; in the other rows nothing was free, so no lock
        // was taken.
        EXPECT_EQ(device.GetStats().mUnlocks.load(), 0);
        device.Close();
    }
}

TEST_F(DirectSoundDeviceTest, ABufferThatStopsDrainingAsksForARestart) {
    OpenStandard();
    // 33 periods in a row without a write are tolerated and the 34th raises the flag. A change to
    // that limit has to be followed here and in the 40 periods of the restart test below.
    for (int i = 0; i < 33; ++i) Period(); // the cursor never moves
    EXPECT_FALSE(mDevice.HasFailed());
    Period();
    EXPECT_TRUE(mDevice.HasFailed());
    EXPECT_EQ(mDevice.GetStats().mRestarts.load(), 1);
    int64_t positions = mDevice.GetStats().mGetPositions.load();
    // Clearing the flag alone doesn't bring the device back. The next period raises it again,
    // which makes the second restart request, and the one after adds none as the flag is still up.
    // Neither looks at the position, so only Restart gets the buffer fed again.
    mDevice.ClearFailed();
    Period(); // raised once more, and nothing else is done
    Period();
    EXPECT_TRUE(mDevice.HasFailed());
    EXPECT_EQ(mDevice.GetStats().mRestarts.load(), 2);
    EXPECT_EQ(mDevice.GetStats().mGetPositions.load(), positions);

    mDevice.Run();
    mDevice.Restart();
    EXPECT_FALSE(mDevice.HasFailed());
    EXPECT_TRUE(mDevice.IsEnabled());
    EXPECT_TRUE(mDevice.IsThreadRunning());
    // Exactly one live buffer: the old one is released, not left beside its replacement.
    EXPECT_EQ(DirectSoundLiveBuffers(), 1);
    EXPECT_NE(DirectSoundNewestBuffer(), mBuffer);
}

TEST_F(DirectSoundDeviceTest, ARestartWithoutACardLeavesTheDeviceSilentButEnabled) {
    OpenStandard();
    DirectSoundSetDevices({});
    mDevice.Restart();
    // Restart enables the device even though Run was never called and the reopening failed.
    EXPECT_TRUE(mDevice.IsEnabled());
    EXPECT_EQ(mDevice.GetDirectSound(), nullptr);
    EXPECT_EQ(DirectSoundLiveBuffers(), 0);
    EXPECT_EQ(DirectSoundLiveObjects(), 0);
    // More than the 34 periods that raise the flag on a buffer that doesn't drain. Without a
    // buffer the periods must do nothing, or the engine would be asked for restarts over and over.
    for (int i = 0; i < 40; ++i) Period();
    EXPECT_FALSE(mDevice.HasFailed());
    EXPECT_EQ(mDevice.GetStats().mGetPositions.load(), 0);
}

TEST_F(DirectSoundDeviceTest, TheTimerThreadFeedsTheBufferOnceRun) {
    OpenStandard({{"TimerResolution", "2"}});
    DirectSoundFillBuffer(mBuffer, 0xAA);
    mDevice.Run();
    // The thread takes its write offset in its first period; the cursor
    // moves afterwards, until the thread has written what was freed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mDevice.GetStats().mGetPositions.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Must come after the thread's first period. Moved earlier, the 10 ms would be part of the
    // starting offset, and the 1764 bytes waited for below would never be freed.
    DirectSoundAdvance(10);
    while (mDevice.GetStats().mDataGenerated.load() < 1764 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    mDevice.Close(); // the thread has ended when this returns
    EXPECT_EQ(mDevice.GetStats().mDataGenerated.load(), 1764);
    // Zero is allowed for the total time, as periods this short may not add up to a measurable
    // amount.
    EXPECT_GT(mDevice.GetTotalPeriodTime(), -1);
    EXPECT_GT(mDevice.GetRealUpdateRate(), 0);
}

TEST_F(DirectSoundDeviceTest, PerformanceStatistics) {
    OpenStandard();
    Period();
    DirectSoundAdvance(10);
    Period();
    TString text("before");
    mDevice.DumpPerformanceStats(&text, TTime::MakeMicroSecondsFromInt64(999999));
    std::string dump(static_cast<const char*>(text));
    // A search backwards from position 0 can only match at the start, so this checks that the dump
    // is appended to the caller's text after a line break.
    EXPECT_EQ(dump.rfind("before\nDirectSoundInterface\r\n DS.GetPositions    - 2\r\n DS.Locks           - 1\r\n", 0),
              0u);
    EXPECT_NE(dump.find(" DS.SLAvoids        - 1\r\n"), std::string::npos);
    EXPECT_NE(dump.find(" DS.DataGenerated   - 1764\r\n DS.SLAWDPeak       - 1\r\n"), std::string::npos);
    EXPECT_EQ(dump.find("DataRate"), std::string::npos); // under a second

    text = "";
    // Only whole seconds count: 2500000 microseconds are 2 seconds, and 1764 / 2 = 882. Dividing
    // by 2.5 would give 705.
    mDevice.DumpPerformanceStats(&text, TTime::MakeMicroSecondsFromInt64(2500000));
    EXPECT_NE(std::string(static_cast<const char*>(text)).find(" DS.DataRate        - 882\r\n"), std::string::npos);
    // A null text must be accepted without a crash.
    mDevice.DumpPerformanceStats(nullptr, TTime());
}

// The device times its own calls of the card, which the engine report prints.
TEST_F(DirectSoundDeviceTest, TheDeviceTimesEachOfItsCallsOfTheCard) {
    OpenStandard();
    soundtest::TSteppingClock clock;
    soundtest::TClockScope scope(clock);
    // The step follows the processor's speed: at 3000000000 the quotient is 3000 and the step
    // 3000000. The lower bound of 1 keeps a speed under 1000000 from dividing down to a step of 0,
    // with which no time would be measured.
    clock.SetStep(std::max<uint64_t>(TCPU::GetSpeed() / 1000000, 1) * 1000);
    // Taken after opening, so that only the looks made by the two periods are counted.
    const int positions = DirectSoundCallCount(DirectSoundCall::GetCurrentPosition);
    Period();
    DirectSoundAdvance(10);
    Period();
    // Time stands still from here, so clock reads made during Close add nothing to the totals.
    clock.SetStep(0);
    mDevice.Close(); // its thread reads the clock no more
    ASSERT_EQ(DirectSoundCallCount(DirectSoundCall::Unlock), DirectSoundCallCount(DirectSoundCall::Lock));
    // The single lock serves as the unit for the other two totals, so the test needn't know in
    // what unit the device reports time.
    const int64_t step = mDevice.GetTimeSpentLock();
    ASSERT_GT(step, 0);
    // One lock and one unlock, a step each; the write position is looked
    // up twice, once untimed when the period starts.
    EXPECT_EQ(mDevice.GetTimeSpentUnlock(), step);
    // The two periods look three times: the first takes its starting offset, which isn't timed,
    // and each then makes one timed look.
    const int timedLooks = DirectSoundCallCount(DirectSoundCall::GetCurrentPosition) - positions - 1;
    EXPECT_EQ(timedLooks, 2);
    EXPECT_EQ(mDevice.GetTimeSpentGetCurrentPosition(), timedLooks * step);
}

// --- The engine on DirectSound ---

class DirectSoundEngineTest : public mixertest::TAudioConfigTest, public DirectSoundTestBase {};

TEST_F(DirectSoundEngineTest, TheEngineOutputsThroughDirectSoundWhenEnabled) {
    Machine(2000, 512);
    // The device and the engine read the same file, each its own sections; the stream count below
    // shows that the device's section doesn't get in the engine's way.
    ServeAudioConfig("[Core]\n[DirectSound]\nSecondaryBufferTime=200\nTimerResolution=5\n[GenericX86]\nStreams=12\n");
    TSubBandManager engine;
    ASSERT_TRUE(engine.IsOutputEnabled());
    engine.SetDesiredSampleRate(48000);
    engine.SetDesiredBitDepth(24);
    ASSERT_TRUE(engine.Open());
    TSubBandManagerOutputDevice* device = engine.GetOutputDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetKind(), TSubBandManagerOutputDevice::KindDirectSound);
    EXPECT_NE(engine.GetDirectSound(), nullptr);
    EXPECT_TRUE(device->IsEnabled());
    EXPECT_EQ(engine.GetStreamCount(), 12); // the engine still reads its own sections
    // The card has no 24 bits: the engine takes the 16 it got.
    EXPECT_EQ(engine.GetDesiredSampleRate(), 48000);
    EXPECT_EQ(engine.GetDesiredBitDepth(), 16);
    DirectSoundBufferInfo info;
    ASSERT_TRUE(DirectSoundGetBufferInfo(DirectSoundNewestBuffer(), &info));
    // 48000 frames x 4 bytes x 200 ms / 1000 = 38400 bytes. The 4 is two channels of the 16 bits
    // obtained, not of the 24 requested.
    EXPECT_EQ(info.bytes, 48000u * 4 * 200 / 1000);
    engine.Close();
    EXPECT_EQ(DirectSoundLiveBuffers(), 0);
    EXPECT_EQ(DirectSoundLiveObjects(), 0);

    // Without a sound card the engine can't open.
    DirectSoundSetDevices({});
    // The survey made by the first Open would otherwise still list the card that has just been
    // taken away.
    TDevice::ForgetEnumeration();
    EXPECT_FALSE(engine.Open());
    engine.Close();
}

} // namespace

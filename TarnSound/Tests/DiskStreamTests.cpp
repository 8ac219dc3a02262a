// Capturing the output mix: the ring and its capture thread on their own,
// then the engine recording what its sound thread converts. The capture
// thread stays suspended until Start, so tests that drive Flush themselves
// are deterministic; every test ends with the thread joined.
#include "TarnSound/SubBand/DiskStream.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/NullOutputDevice.h"
#include "TarnSound/Tests/MixerTestSupport.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A file that can't be opened reads as empty, so callers check the size before they index into the
// result.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more shifted by
// 24 as an int would run into the sign bit. There is no bounds check: at + 3 must lie inside the
// vector.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// Repeatable test bytes: with seed 0 they begin 0, 16, 32 (131 >> 3 is 16, 262 >> 3 is 32) and
// repeat every 2048 bytes. Neighbouring seeds give nearly the same block; seeds 0 and 1 first
// differ at index 5, 81 against 82.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i * 131 + seed) >> 3);
    return bytes;
}

// Format tag 1 is PCM. No byte rate is set here, so the 176400 expected in the header has to be
// worked out from these fields.
TWavFormat Stereo16() {
    TWavFormat format = {};
    format.mFormatTag = 1;
    format.mChannels = 2;
    format.mSampleRate = 44100;
    format.mBitsPerSample = 16;
    return format;
}

class DiskStreamTest : public testing::Test {
protected:
    void SetUp() override {
        mDir = mScratch.Path();
        mPath = mDir + "/capture.wav";
    }
    // The header by hand, so that the capture thread stays suspended and the
    // test runs the flushes itself.
    void OpenWithoutStarting(TDiskStream& stream) {
        // ASSERT_TRUE returns from this helper only, not from the test that called it.
        ASSERT_TRUE(stream.Open(mPath.c_str()));
        TWavFormat format = Stereo16();
        stream.GetWavFile().SetFormat(&format);
        // The header goes out before any data, when its lengths can't be known yet. Data() expects
        // the final lengths, so they have to be filled in by the time the stream has stopped.
        stream.GetWavFile().WriteHeader();
    }
    // Call this only once the stream has stopped. It checks the header's lengths against the real
    // file size, then returns the bytes behind the header.
    std::vector<uint8_t> Data() {
        std::vector<uint8_t> bytes = ReadAll(mPath);
        EXPECT_GE(bytes.size(), size_t(TWavFile::kHeaderSize));
        // ASSERT can't be used in a function that returns a value, so the EXPECT records the
        // failure and this return prevents reads past the end of a short file.
        if (bytes.size() < size_t(TWavFile::kHeaderSize)) return {};
        EXPECT_EQ(Le32(bytes, 40), 0x61746164u); // "data"
        EXPECT_EQ(Le32(bytes, 44), bytes.size() - TWavFile::kHeaderSize);
        // The RIFF length leaves out its own tag and length field, 8 bytes together.
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
        return std::vector<uint8_t>(bytes.begin() + TWavFile::kHeaderSize, bytes.end());
    }

    TScratchDir mScratch;
    std::string mDir;
    std::string mPath;
};

TEST_F(DiskStreamTest, TheCaptureThreadRecordsEveryBlockInOrder) {
    std::vector<uint8_t> expected;
    {
        TDiskStream stream;
        ASSERT_TRUE(stream.Open(mPath.c_str()));
        EXPECT_TRUE(stream.IsActive());
        TWavFormat format = Stereo16();
        stream.Start(&format);
        // Some blocks below the flush size, then enough to cross it.
        for (int block = 0; block < 80; ++block) {
            // 4608 bytes are 1152 stereo frames of 16 bits; 80 such blocks make 368640 bytes.
            std::vector<uint8_t> bytes = Pattern(4608, uint32_t(block));
            stream.Write(bytes.data(), int(bytes.size()));
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        stream.Stop();
        EXPECT_FALSE(stream.IsActive());
        // The results are read after Stop, when the thread has been joined and can't change them
        // any more.
        EXPECT_TRUE(stream.GetWriteResult());
        EXPECT_TRUE(stream.IsFileClosedCleanly());
        EXPECT_EQ(stream.GetBytesWritten(), uint32_t(expected.size()));
    }
    std::vector<uint8_t> bytes = ReadAll(mPath);
    ASSERT_GE(bytes.size(), size_t(TWavFile::kHeaderSize));
    EXPECT_EQ(Le16(bytes, 22), 2);
    EXPECT_EQ(Le32(bytes, 24), 44100u);
    // 44100 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(Le32(bytes, 28), 176400u);
    EXPECT_EQ(Data(), expected);
}

TEST_F(DiskStreamTest, PendingBytesAcrossTheRingEndAreWrittenInOrder) {
    std::vector<uint8_t> first = Pattern(TDiskStream::kRingSize - 100, 1);
    std::vector<uint8_t> second = Pattern(300, 7);
    {
        TDiskStream stream;
        OpenWithoutStarting(stream);
        stream.Write(first.data(), int(first.size()));
        // This flush has to come between the writes: with the first block still pending, 300 more
        // bytes would make kRingSize + 200, more than the ring can hold.
        stream.Flush();
        stream.Write(second.data(), int(second.size())); // 100 bytes at the end, 200 at the start
        stream.Flush();
        stream.Stop();
    }
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Data(), expected);
}

TEST_F(DiskStreamTest, AWriterAWholeRingBehindDropsTheBacklog) {
    std::vector<uint8_t> tail = Pattern(10, 3);
    {
        TDiskStream stream;
        OpenWithoutStarting(stream);
        std::vector<uint8_t> megabyte = Pattern(1 << 20, 5);
        // Nothing is flushed in between, so 5242880 bytes are pending. The test needs kRingSize to
        // be smaller than that.
        for (int i = 0; i < 5; ++i) stream.Write(megabyte.data(), int(megabyte.size()));
        stream.Flush();
        // GetBytesWritten counts what Write took in, even when it was dropped; GetDataBytes counts
        // what reached the file.
        EXPECT_EQ(stream.GetBytesWritten(), 5u << 20);
        EXPECT_EQ(stream.GetWavFile().GetDataBytes(), 0u);
        stream.Write(tail.data(), int(tail.size()));
        stream.Stop(); // the thread's last flush takes the tail
    }
    EXPECT_EQ(Data(), tail);
}

TEST_F(DiskStreamTest, AnExactlyFullRingIsStillWritten) {
    // The limit case for dropping: exactly kRingSize pending bytes are still data. The write
    // position is then back where it began, so positions within the ring alone can't tell full
    // from empty.
    std::vector<uint8_t> full = Pattern(TDiskStream::kRingSize, 9);
    {
        TDiskStream stream;
        OpenWithoutStarting(stream);
        stream.Write(full.data(), int(full.size()));
        stream.Stop();
    }
    EXPECT_EQ(Data(), full);
}

TEST_F(DiskStreamTest, AnUnwritablePathIsReportedAndTheCaptureDiscards) {
    std::string path = mDir + "/no/such/dir/capture.wav";
    TDiskStream stream;
    EXPECT_FALSE(stream.Open(path.c_str()));
    EXPECT_TRUE(stream.IsActive()); // still takes blocks, so the mixer never notices
    EXPECT_STREQ(stream.GetFileName(), path.c_str());
    TWavFormat format = Stereo16();
    stream.Start(&format);
    std::vector<uint8_t> bytes = Pattern(0x50000, 2);
    stream.Write(bytes.data(), int(bytes.size()));
    stream.Stop();
    // The failed open stays on record through Start, Write and Stop, and a file that never opened
    // doesn't count as cleanly closed.
    EXPECT_FALSE(stream.GetWriteResult());
    EXPECT_FALSE(stream.IsFileClosedCleanly());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DiskStreamTest, ACaptureNeverStartedIsJoinedAtDestruction) {
    { // the thread is still suspended when the stream goes
        // Joining a thread that is still suspended would never return, so the destructor has to
        // let it run first. A mistake here shows as a hang, not as a failed expectation.
        TDiskStream stream;
        ASSERT_TRUE(stream.Open(mPath.c_str()));
    }
    { // Stop twice is harmless
        TDiskStream stream;
        ASSERT_TRUE(stream.Open(mPath.c_str()));
        stream.Stop();
        stream.Stop();
    }
    TDiskStream unopened; // never opened: no thread to join
    unopened.Stop();
}

// --- The engine's capture ---

// Waits for periods rendered by the null device's sound thread.
class TRenderedPeriods {
public:
    // Registration is static rather than per device, so the observer can be in place before the
    // engine opens.
    TRenderedPeriods() { TSubBandDeviceNULL::SetPeriodObserver(&Observe, this); }
    // The registered context is this object, so it must be withdrawn before the object goes.
    ~TRenderedPeriods() { TSubBandDeviceNULL::SetPeriodObserver(nullptr, nullptr); }
    // False only when the thread has stopped delivering (a guard against
    // hanging, not a timing).
    bool Wait(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        // The count runs from construction and is never reset: Wait(4) returns at once if four
        // periods have already been rendered. The predicate also covers spurious wakeups.
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mRendered >= count; });
    }

private:
    // Called for each period, with the object passed back as context. Periods that were not
    // rendered wake the waiter but don't count.
    static void Observe(const unsigned char*, int, bool rendered, void* context) {
        auto* self = static_cast<TRenderedPeriods*>(context);
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (rendered) ++self->mRendered;
        self->mChanged.notify_all();
    }
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mRendered = 0;
};

class EngineCaptureTest : public mixertest::TAudioConfigTest {
protected:
    void TearDown() override {
        // Also reached when an ASSERT ends a test early; otherwise it may be a second Close.
        mEngine.Close();
        mixertest::TAudioConfigTest::TearDown();
    }
    TSubBandManager mEngine;
};

TEST_F(EngineCaptureTest, FalseInAnyCaseMeansNoCapture) {
    ServeAudioConfig("[Core]\nDiskStream=FALSE\n");
    mEngine.EnableOutput(false);
    ASSERT_TRUE(mEngine.Open());
    EXPECT_EQ(mEngine.GetDiskStream(), nullptr);
}

TEST_F(EngineCaptureTest, RecordsTheConvertedMixUnderTheLowerCasedName) {
    ServeAudioConfig("[Core]\nDiskStream=" + mDir + "/Capture.WAV\n");
    mEngine.EnableOutput(false);
    TRenderedPeriods periods;
    ASSERT_TRUE(mEngine.Open());
    ASSERT_NE(mEngine.GetDiskStream(), nullptr);
    EXPECT_TRUE(mEngine.GetDiskStream()->IsActive());
    // Read while the engine is open, to compare with the header after Close.
    const int block = mEngine.GetIntermediateBufferSize();
    const int channels = mEngine.GetOutputDevice()->GetChannelCount();
    const int rate = mEngine.GetOutputDevice()->GetSampleRate();
    const int bits = mEngine.GetOutputDevice()->GetBitsPerSample();
    ASSERT_TRUE(periods.Wait(4));
    mEngine.Close();
    EXPECT_EQ(mEngine.GetDiskStream(), nullptr);

    std::string path;
    // Listing the directory shows the name as stored; on a file system that ignores case, opening
    // the file would succeed with either spelling. Both spellings are matched so that a wrong one
    // fails the name check below.
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        if (entry.path().filename().string().find(".wav") != std::string::npos ||
            entry.path().filename().string().find(".WAV") != std::string::npos)
            path = entry.path().string();
    ASSERT_EQ(std::filesystem::path(path).filename(), "capture.wav");
    std::vector<uint8_t> bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), size_t(TWavFile::kHeaderSize));
    EXPECT_EQ(Le16(bytes, 20), 1);
    EXPECT_EQ(Le16(bytes, 22), channels);
    EXPECT_EQ(Le32(bytes, 24), uint32_t(rate));
    // Bytes per frame across all channels, for example 2 * 16 / 8 = 4.
    EXPECT_EQ(Le16(bytes, 32), channels * bits / 8);
    EXPECT_EQ(Le16(bytes, 34), bits);
    uint32_t data = Le32(bytes, 44);
    EXPECT_EQ(data, bytes.size() - TWavFile::kHeaderSize);
    EXPECT_GT(data, 0u);
    EXPECT_EQ(data % uint32_t(block), 0u); // whole converted blocks only
}

} // namespace

namespace {

TEST_F(EngineCaptureTest, AnUnwritableCaptureFileLeavesTheMixerRunning) {
    ServeAudioConfig("[Core]\nDiskStream=" + mDir + "/no/such/dir/capture.wav\n");
    mEngine.EnableOutput(false);
    TRenderedPeriods periods;
    ASSERT_TRUE(mEngine.Open());
    ASSERT_NE(mEngine.GetDiskStream(), nullptr);
    // The failure is already visible after Open, though the engine's own Open succeeded.
    EXPECT_FALSE(mEngine.GetDiskStream()->GetWriteResult());
    EXPECT_TRUE(periods.Wait(2));
    mEngine.Close();
    // Checks the first missing directory, so creating even part of the path would fail the test.
    EXPECT_FALSE(std::filesystem::exists(mDir + "/no"));
}

} // namespace

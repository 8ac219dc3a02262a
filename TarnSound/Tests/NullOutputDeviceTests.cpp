// The null output device on its own: its fixed format, its modes, its
// statistics, and its thread, which renders nothing until Run.
#include "TarnSound/SubBand/NullOutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Counts the device's periods by kind. The device reports them from its own thread, so both
// counters change under the mutex and each change wakes the waiting test.
struct TPeriods {
    std::mutex mutex;
    std::condition_variable changed;
    int skipped = 0;
    int rendered = 0;

    static void Observe(const unsigned char*, int bytes, bool rendered, void* context) {
        auto* self = static_cast<TPeriods*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        // 3528 bytes are 882 frames of 4 bytes, which is 20 ms at 44100 Hz. Skipped periods report
        // the full size too.
        EXPECT_EQ(bytes, 3528);
        ++(rendered ? self->rendered : self->skipped);
        self->changed.notify_all();
    }
    // The member pointer picks the counter to wait for. The 60 second limit makes a stalled thread
    // fail the test instead of hanging it.
    bool WaitFor(int TPeriods::*counter, int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return this->*counter >= count; });
    }
};

TEST(TSubBandDeviceNULL, OpensStereo16BitWhateverIsAsked) {
    TSubBandManager engine; // never opened: Fill serves silence
    TSubBandDeviceNULL device(&engine);
    EXPECT_EQ(device.GetKind(), TSubBandManagerOutputDevice::KindNull);
    device.SetSampleRate(48000);
    device.SetBitsPerSample(24);
    device.SetChannelMask(0x3F);
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.GetSampleRate(), 44100);
    EXPECT_EQ(device.GetBitsPerSample(), 16);
    EXPECT_EQ(device.GetChannelCount(), 2);
    EXPECT_EQ(device.GetBlockAlign(), 4);
    EXPECT_EQ(device.GetChannelMask(), 3u);
    EXPECT_FALSE(device.HasFailed());
    device.Close();
    EXPECT_FALSE(device.IsThreadRunning());
}

TEST(TSubBandDeviceNULL, AnswersForTheStereoModeOnly) {
    TSubBandManager engine;
    TSubBandDeviceNULL device(&engine);
    TLibVector<uint32_t> modes;
    device.GetValidModes(modes);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], 3u);
    EXPECT_EQ(device.GetUsersSpeakerConfiguration(), 3u);

    TString text("before");
    // The text is appended on a new line, so what the caller had already collected stays in front.
    device.DumpPerformanceStats(&text, TTime(0));
    EXPECT_STREQ(text, "before\nNULLSoundInterface\r\n Nothing to report..\r\n");
    device.DumpPerformanceStats(nullptr, TTime(0));
    EXPECT_EQ(device.GetRealUpdateRate(), 0); // nothing measured yet
}

TEST(TSubBandDeviceNULL, CloseWithoutThreadReturnsAtOnce) {
    TSubBandManager engine;
    TSubBandDeviceNULL device(&engine);
    device.Close();
    device.CloseThreadTimerSystem();
    EXPECT_FALSE(device.IsThreadRunning());
}

TEST(TSubBandDeviceNULL, PeriodsAreSkippedUntilRun) {
    TSubBandManager engine;
    TPeriods periods;
    // The observer is static, not part of one device, so it is set before the thread starts and
    // cleared only after the device is gone, while periods still exists.
    TSubBandDeviceNULL::SetPeriodObserver(&TPeriods::Observe, &periods);
    {
        TSubBandDeviceNULL device(&engine);
        ASSERT_TRUE(device.Open());
        ASSERT_TRUE(periods.WaitFor(&TPeriods::skipped, 2));
        EXPECT_EQ(periods.rendered, 0);
        EXPECT_EQ(device.GetTotalPeriodTime(), 0);
        device.Run();
        ASSERT_TRUE(periods.WaitFor(&TPeriods::rendered, 2));
        device.Disable();
        // A period may be under way when Disable returns. Waiting until it ends makes the rendered
        // count final before it is noted.
        while (device.IsBusy()) {}
        int rendered = periods.rendered;
        // One more skipped period proves that the thread kept running after Disable, so an
        // unchanged rendered count means something.
        ASSERT_TRUE(periods.WaitFor(&TPeriods::skipped, periods.skipped + 1));
        EXPECT_EQ(periods.rendered, rendered); // disabled: no more Fill
        device.Close();
        EXPECT_GT(device.GetRealUpdateRate(), 0);
    } // the destructor finds the thread already stopped
    TSubBandDeviceNULL::SetPeriodObserver(nullptr, nullptr);
}

TEST(TSubBandDeviceNULL, DestroyingAnOpenDeviceStopsItsThread) {
    TSubBandManager engine;
    auto* device = new TSubBandDeviceNULL(&engine);
    ASSERT_TRUE(device->Open());
    // Neither Disable nor Close follows, so the destructor must stop a thread that is still
    // rendering, and do so while the engine it reads from is alive.
    device->Run();
    delete device;
}

} // namespace

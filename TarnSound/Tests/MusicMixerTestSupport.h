#pragma once
// Music on the library's own mixer engine (SubBandManager) opened without
// output: the test runs the mixing periods, on its own thread or on a mixer
// thread it starts, so a test can hold the mixer inside a stream's step and
// let it go exactly when the game thread waits for it. Music files and the
// waves' names are resources of a scratch bank; the waves themselves are
// built frame by frame (frame f carries peak f + 1) and found through the
// stream tests' locator.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/SubBandStream.h"
#include "TarnSound/Tests/MixerTestSupport.h"
#include "TarnSound/Tests/SubBandStreamTestSupport.h"

namespace musictest {

// Tells when the game thread waits for the mixer in a stream's
// WaitWhileBusy: that counts a synchronous wait on the stream and then reads
// the processor clock, so the watch looks at the stream's count whenever
// the thread that armed it reads the clock (on that thread: the mixer never
// writes the count). Every answer comes from the clock it replaced.
class TWaitWatch : public TCPUSource {
public:
    TWaitWatch() : mPrevious(TCPU::GetSource()) { TCPU::SetSource(this); }
    ~TWaitWatch() override { TCPU::SetSource(&mPrevious); }
    TWaitWatch(const TWaitWatch&) = delete;
    TWaitWatch& operator=(const TWaitWatch&) = delete;

    // From the game thread, for a wait on this stream.
    void Arm(const TSubBandStream& stream) {
        mStream = &stream;
        mWaitsBefore = stream.GetStatistics().mSyncWaits;
        mGame = std::this_thread::get_id();
        mArmed.store(true);
    }
    // The game thread is done with what it was doing while the mixer waited;
    // the watch no longer looks at the stream, which may go.
    void GameDone() {
        mGameDone.store(true);
        mArmed.store(false);
    }
    // The mixer's side of the latch: returns once the game thread waits for
    // the mixer or has finished without waiting.
    void HoldMixer() {
        while (!mWaited.load() && !mGameDone.load()) std::this_thread::yield();
    }
    bool GameWaited() const { return mWaited.load(); }

    void CPUID(uint32_t leaf, uint32_t registers[4]) override { mPrevious.CPUID(leaf, registers); }
    uint64_t ReadTimeStamp() override {
        if (mArmed.load() && std::this_thread::get_id() == mGame && mStream->GetStatistics().mSyncWaits != mWaitsBefore)
            mWaited.store(true);
        return mPrevious.ReadTimeStamp();
    }
    int RunFeatureTest(const char* feature, bool (*test)()) override { return mPrevious.RunFeatureTest(feature, test); }

private:
    TCPUSource& mPrevious;
    const TSubBandStream* mStream = nullptr;
    uint32_t mWaitsBefore = 0;
    std::thread::id mGame;
    std::atomic<bool> mArmed{false};
    std::atomic<bool> mWaited{false};
    std::atomic<bool> mGameDone{false};
};

// A stream callback that holds the mixer inside the step it runs in, the
// first time it is called, until the game thread waits for the mixer (or is
// done without waiting).
struct THold {
    TWaitWatch* mWatch;
    std::atomic<bool> mHeld{false};
};

inline void HoldMixer(int, void* context) {
    auto* hold = static_cast<THold*>(context);
    if (hold->mHeld.exchange(true)) return;
    hold->mWatch->HoldMixer();
}

class TMusicMixerTest : public mixertest::TAudioConfigTest {
protected:
    void TearDown() override {
        if (mMixer.joinable()) mMixer.join();
        if (mOpen) SubBandManager.Close();
        SubBandManager.EnableOutput(true);
        mixertest::TAudioConfigTest::TearDown();
    }

    // A wave of that many frames for the mixer, and a resource of the
    // same name, so that music files may list it.
    void AddWave(const std::string& name, int frames) {
        mWaves.Add(TResource::StrToID(name.c_str()), streamtest::WaveBody(frames));
        std::ofstream(mDir + "/src/" + name, std::ios::binary) << "; the wave's resource\n";
    }
    // A music file the resource manager serves by name.
    void AddMusicFile(const std::string& name, const std::string& text) {
        std::ofstream(mDir + "/src/" + name, std::ios::binary) << text;
    }
    // Once the files are written: serves them and opens the engine without
    // output; the test runs the mixing periods from then on.
    void OpenMixer() {
        std::ofstream(mDir + "/src/Speakers.cfg", std::ios::binary) << "[SpeakerArray]\nArrayName=Stereo\n"
                                                                       "ArrayMode=2.0\nSpeakerCount=2\n"
                                                                       "Speaker_00_ID=FL\nSpeaker_00_Azimuth=330\n"
                                                                       "Speaker_01_ID=FR\nSpeaker_01_Azimuth=30\n";
        std::ofstream(mDir + "/rules.rre", std::ios::binary) << "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                                                "PATHRULE \"./<*.mus>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                                                "PATHRULE \"./<*.wav>\" Tag=\"$1\" Type=\"TIniFile\"\n";
        ServeAudioConfig("[Core]\nDiskStream=false\n");
        SubBandManager.EnableOutput(false);
        ASSERT_TRUE(SubBandManager.Open());
        mOpen = true;
        SubBandManager.GetOutputDevice()->Disable();
        while (SubBandManager.GetOutputDevice()->IsBusy()) TCPU::Pause();
    }

    // One mixing period once the reads it waits for are in, in every cache:
    // music plays on the secondary streams, which read through a cache of
    // their own.
    static void Period() {
        for (int i = 0; i < SubBandManager.GetCacheCount(); ++i)
            ASSERT_TRUE(streamtest::WaitForReads(SubBandManager.GetCaches()[i]));
        SubBandManager.Process();
    }
    // Periods on the test thread until `done` holds; false after `limit`.
    static bool PeriodsUntil(const std::function<bool()>& done, int limit = 200) {
        for (int i = 0; i < limit && !done(); ++i) Period();
        return done();
    }
    // Periods on a mixer thread of the test's until `done` holds there.
    void StartMixer(std::function<bool()> done) {
        mMixer = std::thread([done = std::move(done)] {
            for (int i = 0; i < 200 && !done(); ++i) Period();
        });
    }

    streamtest::TWaveFiles mWaves;
    std::thread mMixer;
    bool mOpen = false;
};

} // namespace musictest

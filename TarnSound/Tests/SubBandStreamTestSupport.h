#pragma once
// Sub-band waves for the stream tests: built frame by frame with the codec's
// test frames, written behind a 32-byte resource record into a scratch file
// and found through a locator of the test's own. Frame f of a wave carries
// peak f + 1, so a stream's frame level (peak x level) names the frame it
// decoded last.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/SubBand/WaveLocator.h"
#include "TarnSound/Tests/SubBandTestFrames.h"

namespace streamtest {

class TTestLocator : public TWaveLocator {
public:
    void Add(uint32_t wave, const std::string& file, uint32_t position, uint32_t size) {
        mWaves[wave] = TLocation{TName(file.c_str()), position, size};
    }
    const TLocation* FindWave(uint32_t wave) override {
        auto found = mWaves.find(wave);
        return found == mWaves.end() ? nullptr : &found->second;
    }

private:
    std::map<uint32_t, TLocation> mWaves;
};

enum class TFrameSize {
    Small, // one band: every frame of a short wave fits block 0
    Large, // 26 bands at 16 bits (the most a 14-bit frame length allows): four frames to a block
};

// The body of a wave of `frames` frames of `channels` channels.
inline std::string WaveBody(int frames, TFrameSize size = TFrameSize::Small, uint32_t channels = 1) {
    std::vector<std::unique_ptr<TBitStream>> bits;
    std::vector<TSubBandFrameBits> list;
    for (int f = 0; f < frames; ++f) {
        auto stream = std::make_unique<TBitStream>();
        stream->Allocate(8192);
        TTestFrame frame;
        frame.mPeak = (f + 1) & 0x7F;
        TTestBand band = size == TFrameSize::Small ? UniformBand(5, 3, 14) : UniformBand(15, 3, 40000);
        for (uint32_t c = 0; c < channels; ++c)
            frame.mChannels.push_back(TTestChannel{std::vector<TTestBand>(size == TFrameSize::Small ? 1 : 26, band)});
        uint32_t count = WriteTestFrame(*stream, frame);
        stream->Trim();
        list.push_back(TSubBandFrameBits{stream.get(), count});
        bits.push_back(std::move(stream));
    }
    TManagedFileBuf file;
    EXPECT_TRUE(file.Open(0x4, 0));
    EXPECT_TRUE(WriteSubBandContainer(&file, list.data(), uint32_t(list.size()), channels, 4.0f, 90));
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
}

// Waves in scratch files, each behind its resource record, told to the
// cache through the locator while it lives.
class TWaveFiles {
public:
    TWaveFiles() { mPrevious = TBitStreamCache::SetWaveLocator(&mLocator); }
    ~TWaveFiles() { TBitStreamCache::SetWaveLocator(mPrevious); }

    void Add(uint32_t wave, const std::string& body) {
        mDir.WriteFile(Leaf(wave), std::string(32, 'R') + body);
        mLocator.Add(wave, PathOf(wave), 0, uint32_t(32 + body.size()));
    }
    std::string PathOf(uint32_t wave) const { return mDir / Leaf(wave); }
    // Known to the locator, but no file is there.
    void AddMissing(uint32_t wave) { mLocator.Add(wave, mDir / "missing.bin", 0, 0); }

private:
    static std::string Leaf(uint32_t wave) { return "wave" + std::to_string(wave) + ".bin"; }

    TScratchDir mDir;
    TTestLocator mLocator;
    TWaveLocator* mPrevious = nullptr;
};

// Waits until no slot of the cache has a read in flight; false only when
// the reader stopped answering (a guard against hanging, not a timing).
inline bool WaitForReads(TBitStreamCache& cache) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        bool pending = false;
        for (int i = 0; i < cache.GetSlotCount(); ++i)
            if (TBitStreamCacheEntry* slot = cache.GetSlot(i); slot && slot->IsPending()) pending = true;
        if (!pending) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::yield();
    }
}

} // namespace streamtest

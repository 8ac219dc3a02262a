#pragma once
// Encoding synthetic waves and decoding them again with the library's own
// decoder and synthesis, so a test can compare what comes out with what
// went in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/SubBandEncoder.h"
#include "TarnSound/SubBand/Synthesis.h"
#include "tools/WavGen/WavSynth.h"

namespace encodertest {

// The delay of analysis and synthesis together, in samples.
constexpr int kFilterDelay = 481;

struct TEncoded {
    TEncodeResult mResult;
    std::string mBody;
};

// Writes the wave to a scratch file and encodes it at the quality.
inline TEncoded Encode(const wavgen::TWave& wave, float quality) {
    TScratchDir dir;
    const std::string path = dir / "source.wav";
    EXPECT_TRUE(wavgen::WriteWav(path, wave));
    TManagedFileBuf out;
    EXPECT_TRUE(out.Open(0x4, 0));
    TEncoded encoded;
    encoded.mResult = EncodeSourceWave(path.c_str(), &out, EncoderOptions::FromQuality(quality));
    encoded.mBody.assign(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.Length()));
    return encoded;
}

// Each frame's reader position, in body order (block by block).
struct TFrameWalk {
    // Readers load whole words: the body carries 4 spare bytes.
    std::string mPadded;
    const unsigned char* mBody;
    TSubBandHeader mHeader;
    std::vector<TSubBandBlock> mBlocks;

    explicit TFrameWalk(const std::string& body)
        : mPadded(body + std::string(4, '\0')), mBody(reinterpret_cast<const unsigned char*>(mPadded.data())) {
        mHeader = TSubBandHeader::Decode(mBody);
        for (uint32_t i = 0; i < mHeader.mBlockCount; ++i) {
            const unsigned char* entry = mBody + 8 + 10 * i;
            mBlocks.push_back(TSubBandBlock{uint16_t(entry[0] | entry[1] << 8), uint16_t(entry[2] | entry[3] << 8),
                                            uint32_t(entry[4] | entry[5] << 8 | entry[6] << 16 | entry[7] << 24),
                                            uint16_t(entry[8] | entry[9] << 8)});
        }
    }
    // Calls frame(reader) for every frame; the reader is left after it.
    template <class TFunction>
    void ForEachFrame(TFunction frame) const {
        for (const TSubBandBlock& block : mBlocks) {
            TBitReader reader(mBody + block.mOffset, uint32_t(block.mByteSize) * 8);
            for (int f = 0; f < block.mFrameCount; ++f) frame(reader);
        }
    }
};

// Decodes a body into PCM per channel, scaled back to 16-bit units.
inline std::vector<std::vector<double>> Decode(const std::string& body) {
    const TFrameWalk walk(body);
    const int channels = int(walk.mHeader.mChannelCount);
    auto decoder = std::make_unique<TSubBandDecoder>();
    auto synth = std::make_unique<TFilterSynth>();
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    decoder->SetChannels(channels);
    decoder->SetMaxBand(32);
    decoder->mOutput = &synth->GetInput();
    for (int c = 0; c < channels; ++c)
        for (int b = 0; b < 32; ++b) decoder->mGain[c][c][b] = 1.0f;
    synth->SetOutput(out.get());
    synth->SetActiveMask((1u << channels) - 1);
    std::vector<std::vector<double>> pcm(static_cast<size_t>(channels));
    walk.ForEachFrame([&](TBitReader& reader) {
        EXPECT_TRUE(decoder->DecodeFrameScalar(reader));
        out->ClearAll();
        synth->ProcessScalar();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 1152; ++i) pcm[size_t(c)].push_back(out->GetPlane(c)[i] * 32768.0);
    });
    return pcm;
}

// Channel c of an interleaved wave.
inline std::vector<double> ChannelOf(const wavgen::TWave& wave, int c) {
    std::vector<double> samples;
    for (size_t i = 0; i < wave.Frames(); ++i) samples.push_back(wave.mSamples[i * size_t(wave.mChannels) + size_t(c)]);
    return samples;
}

// SNR in dB of the decoded channel against the source, over source samples
// [from, to), with the decoded signal taken kFilterDelay samples later.
inline double SnrDb(const std::vector<double>& source, const std::vector<double>& decoded, size_t from, size_t to) {
    double signal = 0.0, noise = 0.0;
    for (size_t n = from; n < to && n + kFilterDelay < decoded.size(); ++n) {
        const double e = decoded[n + kFilterDelay] - source[n];
        signal += source[n] * source[n];
        noise += e * e;
    }
    return noise == 0.0 ? 999.0 : 10.0 * std::log10(signal / noise);
}

} // namespace encodertest

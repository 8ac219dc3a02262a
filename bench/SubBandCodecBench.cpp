// The sub-band codec on a stereo minute of synthetic sound: encoding the
// source wave (as the resource system compiles it) and decoding the result
// through the library's decoder and synthesis, and through the decoder and
// the plain synthesis loop that follows the filter bank's definition.
// "x_realtime" is seconds of sound handled per second of one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "TarnBase/Files/MemoryFile.h"
#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/SubBandEncoder.h"
#include "TarnSound/SubBand/Synthesis.h"
#include "bench/PlainSynthesis.h"
#include "tools/WavGen/WavSynth.h"

namespace {

constexpr double kSeconds = 60.0;

// A minute of phrases over a quiet noise bed, different in each channel,
// in a temporary file that goes when the program ends.
struct TSourceFile {
    std::string mPath;
    TSourceFile() {
        using namespace wavgen;
        std::vector<TNote> left, right;
        for (int bar = 0; bar < 60; ++bar) {
            left.insert(left.end(), {{60 + bar % 5, 0.25}, {64, 0.25}, {67, 0.25}, {-1, 0.25}});
            right.insert(right.end(), {{48 + bar % 7, 0.5}, {55, 0.5}});
        }
        const TWave wave = Interleave({Mix({Phrase(left, 0.4), NoiseBurst(kSeconds, 0.02, 1)}),
                                       Mix({Phrase(right, 0.4), Chirp(100.0, 9000.0, kSeconds, 0.05)})});
        mPath = (std::filesystem::temp_directory_path() / ("subband_bench_minute." + std::to_string(getpid()) + ".wav"))
                    .string();
        WriteWav(mPath, wave);
    }
    ~TSourceFile() {
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }
};

const std::string& SourcePath() {
    static const TSourceFile file;
    return file.mPath;
}

// The encoded minute, with four spare bytes for the readers.
const std::string& EncodedMinute() {
    static const std::string body = [] {
        TManagedFileBuf out;
        out.Open(0x4, 0);
        EncodeSourceWave(SourcePath().c_str(), &out, EncoderOptions::FromQuality(4.0f));
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.Length())) + std::string(4, '\0');
    }();
    return body;
}

void BM_EncodeStereoMinute(benchmark::State& state) {
    const std::string& path = SourcePath();
    for (auto _ : state) {
        TManagedFileBuf out;
        out.Open(0x4, 0);
        const TEncodeResult result = EncodeSourceWave(path.c_str(), &out, EncoderOptions::FromQuality(4.0f));
        if (!result.mOk) state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Decodes every frame of the minute into two sub-band rows, then turns them
// into PCM with the synthesis given.
template <class TSynthesise>
void DecodeMinute(benchmark::State& state, TSynthesise synthesise) {
    const std::string& body = EncodedMinute();
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    const TSubBandHeader header = TSubBandHeader::Decode(bytes);
    auto decoder = std::make_unique<TSubBandDecoder>();
    auto rows = std::make_unique<TMultiChannelFrameBuffer>();
    decoder->SetChannels(int(header.mChannelCount));
    decoder->SetMaxBand(32);
    decoder->mOutput = rows.get();
    for (int c = 0; c < int(header.mChannelCount); ++c)
        for (int b = 0; b < 32; ++b) decoder->mGain[c][c][b] = 1.0f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < header.mBlockCount; ++i) {
            const unsigned char* entry = bytes + 8 + 10 * i;
            const uint32_t offset = uint32_t(entry[4] | entry[5] << 8 | entry[6] << 16 | entry[7] << 24);
            const uint32_t frames = uint32_t(entry[2] | entry[3] << 8), size = uint32_t(entry[8] | entry[9] << 8);
            TBitReader reader(bytes + offset, size * 8);
            for (uint32_t f = 0; f < frames; ++f) {
                decoder->DecodeFrameSIMD(reader);
                synthesise(*rows);
            }
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeStereoMinute(benchmark::State& state) {
    auto synth = std::make_unique<TFilterSynth>();
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    synth->SetOutput(out.get());
    synth->SetActiveMask(0x3);
    DecodeMinute(state, [&](TMultiChannelFrameBuffer& rows) {
        for (int c = 0; c < 2; ++c) std::copy(rows.GetPlane(c), rows.GetPlane(c) + 1152, synth->GetInput().GetPlane(c));
        rows.ClearAll();
        out->ClearAll();
        synth->ProcessSIMD();
        benchmark::DoNotOptimize(out->GetPlane(0)[0]);
    });
}

void BM_DecodeStereoMinutePlainSynthesis(benchmark::State& state) {
    TPlainSynthesis plain[2];
    std::vector<float> out(1152);
    DecodeMinute(state, [&](TMultiChannelFrameBuffer& rows) {
        for (int c = 0; c < 2; ++c) plain[c].Period(rows.GetPlane(c), out.data());
        rows.ClearAll();
        benchmark::DoNotOptimize(out[0]);
    });
}

} // namespace

BENCHMARK(BM_EncodeStereoMinute)->Name("SubBandCodec/EncodeStereoMinute")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStereoMinute)->Name("SubBandCodec/DecodeStereoMinute")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStereoMinutePlainSynthesis)
    ->Name("SubBandCodec/DecodeStereoMinute/PlainSynthesis")
    ->Unit(benchmark::kMillisecond);

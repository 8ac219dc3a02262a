// The zlib filters against zlib called directly on the same data: deflate
// at level 6 through 32 KB buffers, and inflate back.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/ZlibFilter.h"

namespace {

// The size is an exact multiple of the chunk: 4,194,304 / 32,768 = 128. The filter loops below
// always pass a full chunk, so another size that is not a multiple would take them past the end of
// the data.
constexpr int kSize = 4 << 20;
constexpr int kChunk = 32768;

// Text-like data: words from a small vocabulary, so it compresses as saves do.
const std::string& Data() {
    // Built on the first call and shared after that, so each benchmark works on the same bytes and
    // fetches them before its timed loop.
    static const std::string data = [] {
        static const char* words[] = {"unit ",   "health ", "42 ", "position ", "3.14159 ", "\n",
                                      "armour ", "target ", "-7 ", "weapon ",   "speed ",   "0.5 "};
        std::string out;
        uint32_t state = 99;
        while (out.size() < static_cast<size_t>(kSize)) {
            // Unsigned wrap-around is part of the generator, and the fixed start makes the text
            // the same in every run. The index comes from the top 12 bits because the low bits of
            // such a generator repeat quickly. The first step gives 1178692198, shifted 1124, and
            // 1124 % 12 = 8 picks "-7 ".
            state = state * 1664525u + 1013904223u;
            out += words[(state >> 20) % 12];
        }
        // The last word may run over the end, so the text is cut to the exact size the chunk loops
        // rely on.
        out.resize(kSize);
        return out;
    }();
    return data;
}

std::vector<unsigned char> ZlibDeflate(const std::string& data) {
    std::vector<unsigned char> out;
    z_stream s{};
    deflateInit(&s, 6);
    unsigned char buffer[kChunk];
    // zlib only reads the input; the cast is there because next_in is not a pointer to const by
    // default.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    int err;
    do {
        s.next_out = buffer;
        s.avail_out = kChunk;
        // All the input is present from the start, so Z_FINISH is right from the first call. Z_OK
        // means the buffer filled before the stream ended, and the loop goes round with an empty
        // one; Z_STREAM_END stops it.
        err = deflate(&s, Z_FINISH);
        out.insert(out.end(), buffer, buffer + (kChunk - s.avail_out));
    } while (err == Z_OK);
    deflateEnd(&s);
    return out;
}

void BM_DeflateZlib(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state) {
        std::vector<unsigned char> out = ZlibDeflate(data);
        benchmark::DoNotOptimize(out.data());
    }
    // Both directions count the unpacked bytes, so their rates can be compared.
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DeflateFilter(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state) {
        TManagedFileBuf file;
        file.Open(4, 0);
        // Declared after the file it writes to, so it is destroyed first.
        TDeflateFilter filter;
        filter.Open(&file, 6);
        for (int i = 0; i < kSize; i += kChunk) filter.Write(data.data() + i, kChunk);
        filter.Close();
        benchmark::DoNotOptimize(file.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_InflateZlib(benchmark::State& state) {
    std::vector<unsigned char> packed = ZlibDeflate(Data());
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        z_stream s{};
        inflateInit(&s);
        s.next_out = out.data();
        s.avail_out = kSize;
        size_t at = 0;
        int err = Z_OK;
        // Only a result other than Z_OK ends this loop, normally Z_STREAM_END, so the packed data
        // must hold a complete stream.
        while (err == Z_OK) {
            // Fed in 32 KB pieces, as a file reader would.
            size_t n = std::min(static_cast<size_t>(kChunk), packed.size() - at);
            s.next_in = packed.data() + at;
            s.avail_in = static_cast<uInt>(n);
            at += n;
            while (err == Z_OK && s.avail_in > 0) err = inflate(&s, Z_NO_FLUSH);
        }
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_InflateFilter(benchmark::State& state) {
    // Packed once, outside the timing, by plain zlib, so both inflate benchmarks read the same
    // stream.
    std::vector<unsigned char> packed = ZlibDeflate(Data());
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        TFixedFileBuf file;
        file.Open(packed.data(), static_cast<int>(packed.size()), 2);
        TInflateFilter filter;
        filter.Open(&file);
        for (int i = 0; i < kSize; i += kChunk) filter.Read(out.data() + i, kChunk);
        filter.Close();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

} // namespace

BENCHMARK(BM_DeflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateFilter)->Unit(benchmark::kMillisecond);

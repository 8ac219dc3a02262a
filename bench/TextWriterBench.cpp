// The text writer on the lines a level save is made of (keys with integers,
// floats written as "%f" writes them, names, separators), into a block of
// memory and through the safe writer a level save uses (whose block the
// text is formatted into), beside snprintf of the same lines into a block.
// One iteration writes one character-sized record, some forty lines.
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/SafeFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kBlockBytes = 1 << 20;
const float kScales[] = {30.0f, 1.0f, 0.75f, 57.5f, 1000.0f, 0.125f, 12.3456f, -4.5f};
const char* const kScaleNames[] = {"Health", "Loyalty", "Smarts", "Attention", "Stamina", "Fear", "Heat", "Mood"};

// Starts the block again before it fills.
template <class TSink>
void Rewind(TSink& sink, int used) {
    if (used > kBlockBytes - 4096) sink.Restart();
}

class TFilterSink {
public:
    TFilterSink() : mBlock(kBlockBytes) { Restart(); }
    void Restart() {
        if (mOut.IsOpen()) mOut.CloseLayer();
        if (mFile.IsOpen()) mFile.Close();
        mFile.Open(mBlock.data(), kBlockBytes, 0x4);
        mOut.Open(&mFile);
    }
    int Used() { return mFile.GetPos(); }
    TAsciiOutFilter& Out() { return mOut; }

private:
    std::vector<unsigned char> mBlock;
    TFixedFileBuf mFile;
    TAsciiOutFilter mOut;
};

// The safe writer on a temporary file, abandoned and opened again before
// the file grows past the block size above.
class TSafeWriterSink {
public:
    TSafeWriterSink() : mPath((std::filesystem::temp_directory_path() / "TextWriterBench.txt").string()) { Restart(); }
    ~TSafeWriterSink() {
        mOut.CloseLayer();
        mWriter.Abandon();
    }
    void Restart() {
        if (mOut.IsOpen()) mOut.CloseLayer();
        mWriter.Open(mPath.c_str());
        mOut.Open(mWriter.GetFile());
    }
    int Used() { return mWriter.GetFile()->GetPos(); }
    TAsciiOutFilter& Out() { return mOut; }

private:
    std::string mPath;
    TSafeFileWriter mWriter;
    TAsciiOutFilter mOut;
};

template <class TSink>
void WriteRecords(benchmark::State& state) {
    TSink sink;
    uint32_t id = 1000;
    for (auto _ : state) {
        TAsciiOutFilter& out = sink.Out();
        out.SPrintf("EntityDescriptionID=%u\n", 102u);
        out.SPrintf("EntityID=%u\n", ++id);
        out.SPrintf("Position=%f,%f,%f\n", 30.107244f, 184.93605f, 0.0f);
        out.SPrintf("Orientation=%f,%f,%f,%f\n", 0.0f, 0.0f, 0.7125243f, 0.7016466f);
        for (int i = 0; i < 8; ++i) out.SPrintf("Scale=%s,%f\n", kScaleNames[i], kScales[i]);
        for (int i = 0; i < 8; ++i) out << "MaxScaleMod=" << kScales[i] << "\n";
        for (int i = 0; i < 12; ++i) out.SPrintf("Key%d=%d\n", i, i * 7);
        out << "Name="
            << "Minion"
            << "\n";
        out.SPrintf("PlayerID=%d\n", 1001);
        out << "---\n";
        Rewind(sink, sink.Used());
    }
    state.SetItemsProcessed(state.iterations());
}

void Record_TAsciiOutFilter(benchmark::State& state) { WriteRecords<TFilterSink>(state); }
BENCHMARK(Record_TAsciiOutFilter);

void Record_TAsciiOutFilterOnSafeWriter(benchmark::State& state) { WriteRecords<TSafeWriterSink>(state); }
BENCHMARK(Record_TAsciiOutFilterOnSafeWriter);

class TPrintfSink {
public:
    TPrintfSink() : mBlock(kBlockBytes) {}
    void Restart() { mUsed = 0; }
    int Used() const { return mUsed; }
    template <class... TArgs>
    void Print(const char* format, TArgs... args) {
        mUsed += std::snprintf(mBlock.data() + mUsed, size_t(kBlockBytes - mUsed), format, args...);
    }

private:
    std::vector<char> mBlock;
    int mUsed = 0;
};

void Record_snprintf(benchmark::State& state) {
    TPrintfSink sink;
    uint32_t id = 1000;
    for (auto _ : state) {
        sink.Print("EntityDescriptionID=%u\n", 102u);
        sink.Print("EntityID=%u\n", ++id);
        sink.Print("Position=%f,%f,%f\n", double(30.107244f), double(184.93605f), 0.0);
        sink.Print("Orientation=%f,%f,%f,%f\n", 0.0, 0.0, double(0.7125243f), double(0.7016466f));
        for (int i = 0; i < 8; ++i) sink.Print("Scale=%s,%f\n", kScaleNames[i], double(kScales[i]));
        for (int i = 0; i < 8; ++i) sink.Print("MaxScaleMod=%f\n", double(kScales[i]));
        for (int i = 0; i < 12; ++i) sink.Print("Key%d=%d\n", i, i * 7);
        sink.Print("Name=%s\n", "Minion");
        sink.Print("PlayerID=%d\n", 1001);
        sink.Print("---\n");
        Rewind(sink, sink.Used());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Record_snprintf);

} // namespace

// The game frame and the level file at scale. Generated islands of 25 to 400
// characters (tools/IslandGen) are each played headless in this process, as
// `make run` plays the sample: the game's frames on a fixed step of 1/30 s
// of the (frozen, hand-moved) clock, with the effects' random seed held so
// that every process plays the same game, a warm-up, then the processor time of
// every frame on the main thread. At the end of each run the level in play
// is saved and loaded through the game's writer and reader, beside a plain
// fwrite and fread of the same bytes. The table at the end gives, for each
// island, the frame median and 99th percentile, the frame cost per
// character, and the load and save time as a multiple of the plain copy;
// the median number of the level's clumps a frame drew beside how many the
// level holds; then the growth from 100 to 400 characters (linear is 4.0)
// and whether two runs of the 50-character island saved the same bytes. To profile the
// measured frames alone: mkfifo /tmp/ctl; PERF_CTL_FIFO=/tmp/ctl perf record
// -D -1 --control fifo:/tmp/ctl GameFrameBench --benchmark_filter=GameFrame/400/
// (an absolute path: the game runs in the data tree's bin folder)
#include "tools/IslandGen/IslandGen.h"

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/Program.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Win32/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {25, 50, 100, 200, 400};
constexpr int kWarmUpFrames = 100;
constexpr int kMeasuredFrames = 600;
constexpr int kFileRepeats = 5;
constexpr uint32_t kSeed = 1;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scratch copy of the sample data tree, made once, with the islands.
class TDataTree {
public:
    static TDataTree& Get() {
        static TDataTree tree;
        return tree;
    }
    const std::string& Path() const { return mPath; }
    fs::path Layouts() const { return fs::path(mPath) / "dynamicresources" / "Layouts"; }
    bool Ready() const { return mError.empty(); }
    const std::string& Error() const { return mError; }

    ~TDataTree() {
        std::error_code ignored;
        if (!mPath.empty()) fs::remove_all(mPath, ignored);
    }

private:
    TDataTree() {
        char pattern[] = "/tmp/dravex-frame-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            mError = "no scratch folder";
            return;
        }
        mPath = pattern;
        fs::path source = fs::path(DRAVEX_SOURCE_DIR) / "data";
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            if (entry.path().filename() != "temp")
                fs::copy(entry.path(), fs::path(mPath) / entry.path().filename(), fs::copy_options::recursive);
        fs::create_directories(fs::path(mPath) / "temp");
    }

public:
    // Generates the island of `size` characters the first time it is asked
    // for, so a filtered run bakes only the islands it plays.
    bool Bake(int size) {
        if (!mError.empty()) return false;
        if (mBaked.count(size)) return true;
        std::string draft = "IslandDraft" + std::to_string(size);
        std::ofstream(Layouts() / (draft + ".lay"), std::ios::binary) << islandgen::DraftIsland(size, kSeed);
        std::string error;
        if (!islandgen::BakeIsland(mPath, draft, Name(size), "A generated island", error)) {
            mError = error;
            return false;
        }
        mBaked.insert(size);
        return true;
    }

public:
    static std::string Name(int size) { return "Island" + std::to_string(size); }

private:
    std::string mPath;
    std::string mError;
    std::set<int> mBaked;
};

struct TRunFigures {
    std::vector<double> mFrames; // seconds of processor time per frame
    std::vector<double> mDrawn;  // the level's clumps each measured frame drew
    size_t mClumps = 0;          // the level's clumps at the end of the frames
    double mLoad = 0, mSave = 0, mPlainRead = 0, mPlainWrite = 0, mPlainWriteSync = 0;
    std::string mSaved;   // the level file written after the measured frames
    std::string mFailure; // empty when the run did what it should
};

// The fastest of a few timings of one step.
template <class TStep>
double Fastest(TStep step) {
    double best = 1e30;
    for (int i = 0; i < kFileRepeats; ++i) {
        double start = CpuSeconds();
        step();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

// With PERF_CTL_FIFO set to the control fifo of `perf record --control
// fifo:<ctl> -D -1`, the profile covers the measured frames only, or, with
// DRAVEX_BENCH_PROFILE=load, the timed level loads only.
bool ProfileLoads() {
    static const char* what = std::getenv("DRAVEX_BENCH_PROFILE");
    return what && std::string(what) == "load";
}

void TellProfiler(const char* command) {
    static const char* fifo = std::getenv("PERF_CTL_FIFO");
    if (!fifo) return;
    if (std::FILE* control = std::fopen(fifo, "w")) {
        std::fputs(command, control);
        std::fclose(control);
    }
}

// With DRAVEX_BENCH_PROFILE_SAVES=<count> beside PERF_CTL_FIFO, the
// profile covers that many saves of the level in play in place of the
// frames (a save is a few milliseconds: one alone gives a profiler too few
// samples).
int SavesToProfile() {
    static const char* count = std::getenv("DRAVEX_BENCH_PROFILE_SAVES");
    return count ? std::atoi(count) : 0;
}

// The frames are profiled unless the loads or the saves are.
bool ProfileFrames() { return !ProfileLoads() && SavesToProfile() <= 0; }

void ProfileSaves(const std::string& saveName) {
    if (SavesToProfile() <= 0) return;
    TError error;
    TellProfiler("enable\n");
    std::vector<double> times;
    for (int i = 0; i < SavesToProfile(); ++i) {
        double start = CpuSeconds();
        GetWorldGrid().SaveLayout(error, saveName.c_str());
        times.push_back(CpuSeconds() - start);
    }
    TellProfiler("disable\n");
    std::sort(times.begin(), times.end());
    std::fprintf(stderr, "%d saves profiled: fastest %.3f ms, median %.3f ms of processor time\n", SavesToProfile(),
                 times.front() * 1e3, times[times.size() / 2] * 1e3);
}

// Saves, loads and copies the level in play; its save is kept.
void TimeLevelFile(const fs::path& layouts, const std::string& level, TRunFigures& figures) {
    std::string saveName = "Saves\\" + level + "Bench";
    fs::path saved = layouts / "Saves" / (level + "Bench.lay");
    TError error;
    ProfileSaves(saveName);
    figures.mSave = Fastest([&] { GetWorldGrid().SaveLayout(error, saveName.c_str()); });
    figures.mSaved = ReadBytes(saved);
    std::vector<char> bytes(figures.mSaved.size() + 1);
    fs::path copy = layouts / "Saves" / (level + "Copy.lay");
    figures.mPlainWrite = Fastest([&] {
        std::FILE* file = std::fopen(copy.c_str(), "wb");
        std::fwrite(figures.mSaved.data(), 1, figures.mSaved.size(), file);
        std::fclose(file);
    });
    // The save syncs its file before it replaces the old one; the plain
    // write with a sync beside it.
    figures.mPlainWriteSync = Fastest([&] {
        std::FILE* file = std::fopen(copy.c_str(), "wb");
        std::fwrite(figures.mSaved.data(), 1, figures.mSaved.size(), file);
        std::fflush(file);
        fsync(fileno(file));
        std::fclose(file);
    });
    figures.mPlainRead = Fastest([&] {
        std::FILE* file = std::fopen(copy.c_str(), "rb");
        size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
    });
    bool loaded = true;
    if (ProfileLoads()) TellProfiler("enable\n");
    figures.mLoad = Fastest([&] { loaded = loaded && bool(GetWorldGrid().LoadLayout(error, saveName.c_str())); });
    if (ProfileLoads()) TellProfiler("disable\n");
    if (!loaded) figures.mFailure = "the saved level did not load again";
}

// One headless run of a generated island.
TRunFigures PlayIsland(int size, int measuredFrames, bool timeFiles, bool flushLog) {
    TDataTree& tree = TDataTree::Get();
    TRunFigures figures;
    std::string level = TDataTree::Name(size);
    fs::path old = fs::current_path();
    fs::current_path(fs::path(tree.Path()) / "bin");
    setenv("DRAVEX_MUTEX_DIR", tree.Path().c_str(), 1);
    islandgen::HoldEffectsSeed();
    int inPlay = 0;
    TDravexProgram program;
    program.SetFrameObserver([&](int frame, double seconds) {
        islandgen::StepHeldClock(frame);
        if (frame == 0) return true;
        if (!IsLevelInPlay()) return frame < 5000 && !*GetLevelLoadFailure();
        if (++inPlay > kWarmUpFrames) {
            figures.mFrames.push_back(seconds);
            figures.mDrawn.push_back(double(GetWorldGrid().GetScene().GetDrawnClumpCount()));
        }
        if (inPlay == kWarmUpFrames && ProfileFrames()) TellProfiler("enable\n");
        if (int(figures.mFrames.size()) < measuredFrames) return true;
        if (ProfileFrames()) TellProfiler("disable\n");
        figures.mClumps = GetWorldGrid().GetScene().GetClumps().size();
        if (timeFiles) {
            TimeLevelFile(tree.Layouts(), level, figures);
        } else {
            TError error;
            GetWorldGrid().SaveLayout(error, ("Saves\\" + level + "Bench").c_str());
            figures.mSaved = ReadBytes(tree.Layouts() / "Saves" / (level + "Bench.lay"));
        }
        return false;
    });
    program.Run(islandgen::HeadlessCommandLine(level, "Saves\\" + level, flushLog).c_str());
    Win32ThawPerformanceCounter();
    fs::current_path(old);
    if (figures.mFrames.size() < size_t(measuredFrames) && figures.mFailure.empty())
        figures.mFailure = *GetLevelLoadFailure() ? GetLevelLoadFailure() : "the level did not come into play";
    // The save's first line is the wall-clock time.
    figures.mSaved.erase(0, figures.mSaved.find('\n') + 1);
    return figures;
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

struct TRow {
    double mMedian, mP99, mLoadRatio, mSaveRatio, mLoad, mSave, mSaveSyncRatio, mDrawn;
    size_t mClumps;
};
std::map<int, TRow>& Rows() {
    static std::map<int, TRow> rows;
    return rows;
}
int gDeterministic = -1;

// With DRAVEX_BENCH_KEEP_SAVES naming a folder, each island's save after
// its measured frames is kept there, to compare two builds byte for byte.
void KeepSave(int size, const std::string& saved) {
    if (const char* folder = std::getenv("DRAVEX_BENCH_KEEP_SAVES"))
        std::ofstream(fs::path(folder) / (TDataTree::Name(size) + ".lay"), std::ios::binary) << saved;
}

void BM_GameFrame(benchmark::State& state, int size, bool flushLog) {
    TDataTree& tree = TDataTree::Get();
    if (!tree.Bake(size)) {
        state.SkipWithError(tree.Error().c_str());
        return;
    }
    for (auto _ : state) {
        TRunFigures figures = PlayIsland(size, kMeasuredFrames, true, flushLog);
        if (!figures.mFailure.empty()) {
            state.SkipWithError(figures.mFailure.c_str());
            return;
        }
        KeepSave(size, figures.mSaved);
        double median = Quantile(figures.mFrames, 0.5);
        state.SetIterationTime(median);
        TRow row{median,
                 Quantile(figures.mFrames, 0.99),
                 figures.mLoad / figures.mPlainRead,
                 figures.mSave / figures.mPlainWrite,
                 figures.mLoad,
                 figures.mSave,
                 figures.mSave / figures.mPlainWriteSync,
                 Quantile(figures.mDrawn, 0.5),
                 figures.mClumps};
        Rows()[size] = row;
        state.counters["p99_ms"] = row.mP99 * 1e3;
        state.counters["per_char_us"] = median / size * 1e6;
        state.counters["load_x_fread"] = row.mLoadRatio;
        state.counters["save_x_fwrite"] = row.mSaveRatio;
        state.counters["save_x_fwrite_fsync"] = row.mSaveSyncRatio;
        state.counters["clumps_drawn"] = row.mDrawn;
    }
}

// Plays the island in a child process from this process's state and
// returns its save after the frames ("" when the child failed). Each run
// starts from the same state this way: a second run in this process would
// go on with the game's random numbers where the first left them.
std::string PlayInChild(int size, int frames) {
    fs::path out = TDataTree::Get().Layouts() / "Saves" / "ChildRun.lay";
    fs::remove(out);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        TRunFigures figures = PlayIsland(size, frames, false, false);
        std::ofstream(out, std::ios::binary) << figures.mSaved;
        std::_Exit(figures.mFailure.empty() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return ReadBytes(out);
}

// Two runs of one island for the same frames end in the same save.
void BM_Deterministic(benchmark::State& state) {
    TDataTree& tree = TDataTree::Get();
    if (!tree.Bake(50)) {
        state.SkipWithError(tree.Error().c_str());
        return;
    }
    for (auto _ : state) {
        std::string first = PlayInChild(50, 1000 - kWarmUpFrames);
        std::string second = PlayInChild(50, 1000 - kWarmUpFrames);
        gDeterministic = !first.empty() && first == second;
        state.counters["same_bytes"] = gDeterministic;
    }
}

void PrintTable() {
    std::printf("\nGenerated islands, %d frames after %d of warm-up, 1/30 s a frame (processor time of the "
                "main thread, the debug log written and flushed line by line as in every run)\n",
                kMeasuredFrames, kWarmUpFrames);
    std::printf("%6s %12s %12s %14s %10s %10s %12s %12s %14s %16s\n", "N", "median ms", "p99 ms", "per char us",
                "load ms", "save ms", "load/fread", "save/fwrite", "save/+fsync", "clumps drawn");
    for (const auto& [size, row] : Rows())
        std::printf("%6d %12.3f %12.3f %14.2f %10.2f %10.2f %12.1f %12.1f %14.1f %7.0f of %-6zu\n", size,
                    row.mMedian * 1e3, row.mP99 * 1e3, row.mMedian / size * 1e6, row.mLoad * 1e3, row.mSave * 1e3,
                    row.mLoadRatio, row.mSaveRatio, row.mSaveSyncRatio, row.mDrawn, row.mClumps);
    auto& rows = Rows();
    if (rows.count(100) && rows.count(400)) {
        std::printf("Growth from N = 100 to N = 400 (linear is 4.0): frame %.2f, load %.2f, save %.2f\n",
                    rows[400].mMedian / rows[100].mMedian, rows[400].mLoad / rows[100].mLoad,
                    rows[400].mSave / rows[100].mSave);
    }
    if (gDeterministic >= 0)
        std::printf("Two runs of the N = 50 island for 1,000 frames saved %s\n",
                    gDeterministic ? "the same bytes" : "DIFFERENT bytes");
}

} // namespace

int main(int argc, char** argv) {
    for (int size : kSizes)
        benchmark::RegisterBenchmark(("GameFrame/" + std::to_string(size)).c_str(), BM_GameFrame, size, false)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Deterministic/50", BM_Deterministic)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}

// Resource loading from a folder of 10,000 small INI files: a bank scanning
// the folder and a GetResource of every file, beside a plain readdir and
// fopen/fread of the same files; and resolving a name whose letter case
// differs from the disk beside resolving the exact name in that folder.
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
typedef TResourceManager_I::TName TName;
constexpr int kFiles = 10000;

std::string Name(int i) { return "unit" + std::to_string(i); }

// The folder, made once per run and removed at exit.
struct TFolder {
    std::filesystem::path mRoot;
    TFolder() {
        mRoot = std::filesystem::temp_directory_path() / ("dravex-resbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(mRoot / "src");
        std::ofstream(mRoot / "rules.rre") << "PATHRULE \"./<*>.ini\" Tag=\"$1\" Type=\"TIniFile\"\n";
        for (int i = 0; i < kFiles; ++i) {
            std::ofstream(mRoot / "src" / (Name(i) + ".ini"))
                << "[Unit]\nName=" << Name(i) << "\nHealth=" << 100 + i % 50 << "\nSpeed=4.5\n";
        }
        // Data folders were written long before the game reads them.
        auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(mRoot / "src", earlier);
    }
    ~TFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    std::string Src() const { return (mRoot / "src").string(); }
    std::string Rules() const { return (mRoot / "rules.rre").string(); }
};

const TFolder& Folder() {
    static TFolder folder;
    return folder;
}

void ScanAndLoad_ResourceBank(benchmark::State& state) {
    const TFolder& folder = Folder();
    TResourceManager_I& manager = GetResourceManager();
    manager.Initialise();
    manager.RegisterFactory(&TIniFile::mFactory);
    manager.SetUseSourceResources(true);
    for (auto _ : state) {
        TResourceBank_I* bank =
            manager.AddBank(0, TName(folder.Src().c_str()), TName(folder.Rules().c_str()), true, TName());
        if (!bank) {
            state.SkipWithError("the bank did not open");
            break;
        }
        for (int i = 0; i < kFiles; ++i) {
            TResource* resource = manager.GetResource(Name(i).c_str(), 0);
            if (!resource) {
                state.SkipWithError("a resource did not load");
                break;
            }
            resource->ReleaseRef();
        }
        manager.RemoveBank(bank);
    }
    manager.Shutdown();
    manager.UnregisterFactory(&TIniFile::mFactory);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}
BENCHMARK(ScanAndLoad_ResourceBank)->Unit(benchmark::kMillisecond);

void ScanAndLoad_readdir_fread(benchmark::State& state) {
    const std::string src = Folder().Src();
    char buffer[4096];
    for (auto _ : state) {
        DIR* dir = opendir(src.c_str());
        size_t total = 0;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            FILE* file = std::fopen((src + "/" + entry->d_name).c_str(), "rb");
            if (!file) continue;
            total += std::fread(buffer, 1, sizeof buffer, file);
            std::fclose(file);
        }
        closedir(dir);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}
BENCHMARK(ScanAndLoad_readdir_fread)->Unit(benchmark::kMillisecond);

// Each iteration resolves a different name of the folder, so that no answer
// is simply repeated.
void ResolveName(benchmark::State& state, bool otherCase) {
    const std::string src = Folder().Src();
    int turn = 0;
    for (auto _ : state) {
        std::string name = Name(turn++ % kFiles) + ".ini";
        if (otherCase) name[0] = 'U';
        std::string path = Win32ResolvePath((src + "\\" + name).c_str());
        benchmark::DoNotOptimize(path);
    }
}
void Resolve_ExactName(benchmark::State& state) { ResolveName(state, false); }
void Resolve_OtherCaseName(benchmark::State& state) { ResolveName(state, true); }
BENCHMARK(Resolve_ExactName);
BENCHMARK(Resolve_OtherCaseName);
} // namespace

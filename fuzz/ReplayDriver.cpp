// The driver of the fuzz targets in the ordinary test build, where the
// coverage-guided engine is not available: it runs the target over every file
// of the corpus folders given, then, for a few seconds, over mutations of
// them (bit flips, byte changes, insertions, deletions, cuts, splices and the
// target's dictionary words). A target with its own mutator (libFuzzer's
// LLVMFuzzerCustomMutator hook) has every mutation made by it, as libFuzzer
// does, and its calls of LLVMFuzzerMutate get the byte mutations above.
// "make fuzz" links the targets with libFuzzer instead; the targets are the
// same.
//
// Usage: <target> [-runs=N] [-seconds=N] [-seed=N] [-dict=file] [-leaks_each_input=1]
//                 <corpus folder or file>...
// -runs bounds the mutations (so a run is the same on every machine);
// -seconds caps the time either way. -leaks_each_input=1 (a sanitizer build)
// looks for leaks after every input, so a leak names the input that made it
// (at exit it could not); it costs a scan of the heap each time, which only
// the slow targets can afford.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <unistd.h>

#include "fuzz/ReplayTargets.h"

// The target, in a program built from one; declared weak, as a program that
// holds several targets has them under names of their own (see below).
extern "C" __attribute__((weak)) int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target's own mutator, when it has one (declared weak: the address is
// null otherwise).
extern "C" __attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                                                unsigned seed);
// A program that holds several targets (the game's, which each link the
// whole game) names them here; it runs the one named as the program was
// started (each target's name is a link to the one program).
__attribute__((weak)) const TFuzzReplayTarget* FuzzReplayTargetNamed(const std::string& name);

// The sanitizer runtime's hook for its own reports, declared weak: a
// sanitizer build links the runtime that defines it, a plain build has none
// and the address stays null.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));
// The leak checker's check on demand (non-zero when it reported leaks).
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();
// The sanitizer allocator's hooks, called on every allocation and release.
using TMallocHook = void (*)(const volatile void*, size_t);
using TFreeHook = void (*)(const volatile void*);
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(TMallocHook, TFreeHook);

namespace {

using TBytes = std::vector<uint8_t>;

// The target this program runs (set by main before any input).
TFuzzReplayTarget gTarget;

// The input being run, written out when the target dies on it so the
// failure can be replayed (and added to the corpus).
const TBytes* gCurrent = nullptr;
char gCrashPath[512] = "";

void WriteCurrentInput() {
    if (!gCurrent || !gCrashPath[0]) return;
    FILE* file = std::fopen(gCrashPath, "wb");
    if (!file) return;
    if (!gCurrent->empty()) std::fwrite(gCurrent->data(), 1, gCurrent->size(), file);
    std::fclose(file);
    std::fprintf(stderr, "failing input written to %s\n", gCrashPath);
}

void OnFatalSignal(int signal) {
    WriteCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool gLeaksEachInput = false;

// Allocations less releases while an input runs. The leak check scans the
// whole heap (about a second for a played game): it runs only after an input
// that left more blocks than it found, as libFuzzer's does.
std::atomic<long long> gBlocksHeld{0};
void CountAllocation(const volatile void*, size_t) { gBlocksHeld.fetch_add(1, std::memory_order_relaxed); }
void CountRelease(const volatile void*) { gBlocksHeld.fetch_sub(1, std::memory_order_relaxed); }

bool MayHaveLeaked(long long heldBefore) {
    return !__sanitizer_install_malloc_and_free_hooks || gBlocksHeld.load() > heldBefore;
}

// The input run; with leaks looked for after each, one that leaked is
// written out and named, and the driver stops.
void Run(const TBytes& input, const std::string& name) {
    gCurrent = &input;
    const long long heldBefore = gBlocksHeld.load();
    gTarget.mTestOneInput(input.data(), input.size());
    if (gLeaksEachInput && __lsan_do_recoverable_leak_check && MayHaveLeaked(heldBefore) &&
        __lsan_do_recoverable_leak_check()) {
        std::fprintf(stderr, "the leaks above were left by %s\n", name.c_str());
        WriteCurrentInput();
        std::exit(1);
    }
    gCurrent = nullptr;
}

TBytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Dictionary lines as libFuzzer writes them: name="text" with \xNN escapes.
std::vector<TBytes> ReadDictionary(const std::string& path) {
    std::vector<TBytes> words;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('"');
        size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        TBytes word;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                char next = line[++i];
                if (next == 'x' && i + 2 < close) {
                    word.push_back(static_cast<uint8_t>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16)));
                    i += 2;
                } else if (next == 'n') {
                    word.push_back('\n');
                } else if (next == 't') {
                    word.push_back('\t');
                } else {
                    word.push_back(static_cast<uint8_t>(next));
                }
            } else {
                word.push_back(static_cast<uint8_t>(line[i]));
            }
        }
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

TBytes Mutate(const TBytes& seed, const std::vector<TBytes>& corpus, const std::vector<TBytes>& words,
              std::mt19937& rng) {
    TBytes out = seed;
    int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        size_t size = out.size();
        switch (rng() % 8) {
        case 0: // flip a bit
            if (size) out[rng() % size] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1: // an interesting byte
            if (size) {
                static const uint8_t kBytes[] = {0, 1, 0x7F, 0x80, 0xFF, '\n', '=', '"', '<', '>', '{', '}', ',', '-'};
                out[rng() % size] = kBytes[rng() % sizeof kBytes];
            }
            break;
        case 2: // insert random bytes
            out.insert(out.begin() + static_cast<long>(size ? rng() % (size + 1) : 0), 1 + rng() % 8,
                       static_cast<uint8_t>(rng()));
            break;
        case 3: // delete a run
            if (size) {
                size_t at = rng() % size;
                size_t n = std::min<size_t>(size - at, 1 + rng() % 16);
                out.erase(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + n));
            }
            break;
        case 4: // cut short
            if (size) out.resize(rng() % size);
            break;
        case 5: // splice another input
            if (!corpus.empty()) {
                const TBytes& other = corpus[rng() % corpus.size()];
                size_t at = size ? rng() % size : 0;
                size_t from = other.empty() ? 0 : rng() % other.size();
                out.resize(at);
                out.insert(out.end(), other.begin() + static_cast<long>(from), other.end());
            }
            break;
        case 6: // a dictionary word
            if (!words.empty()) {
                const TBytes& word = words[rng() % words.size()];
                out.insert(out.begin() + static_cast<long>(size ? rng() % (size + 1) : 0), word.begin(), word.end());
            }
            break;
        default: // a 32-bit value at a random place: counts and offsets
            if (size >= 4) {
                static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
                uint32_t value = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
                std::memcpy(&out[rng() % (size - 3)], &value, 4);
            }
            break;
        }
    }
    return out;
}

// What LLVMFuzzerMutate draws from while the driver runs.
struct TMutationSources {
    const std::vector<TBytes>* mCorpus = nullptr;
    const std::vector<TBytes>* mWords = nullptr;
    std::mt19937* mRng = nullptr;
} gSources;

// A mutation of the base by the target's own mutator, given room to grow.
TBytes CustomMutate(const TBytes& base, std::mt19937& rng) {
    TBytes out(base);
    const size_t room = std::max<size_t>(4096, base.size() * 2);
    out.resize(room);
    out.resize(gTarget.mCustomMutator(out.data(), base.size(), room, static_cast<unsigned>(rng())));
    return out;
}

} // namespace

// The engine's byte mutation that a target's own mutator may fall back on.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
    static const std::vector<TBytes> kNone;
    static std::mt19937 own(1);
    TBytes out = Mutate(TBytes(data, data + size), gSources.mCorpus ? *gSources.mCorpus : kNone,
                        gSources.mWords ? *gSources.mWords : kNone, gSources.mRng ? *gSources.mRng : own);
    size = std::min(out.size(), maxSize);
    std::memcpy(data, out.data(), size);
    return size;
}

namespace {

// The target the program was started as: its own, or one of those it holds
// by the name it was started under.
bool PickTarget(const char* programPath) {
    if (!FuzzReplayTargetNamed) {
        gTarget = {LLVMFuzzerTestOneInput, LLVMFuzzerCustomMutator};
        return gTarget.mTestOneInput != nullptr;
    }
    const std::string name = std::filesystem::path(programPath).filename().string();
    const TFuzzReplayTarget* target = FuzzReplayTargetNamed(name);
    if (!target) {
        std::fprintf(stderr, "%s: this program holds no fuzz target of that name\n", name.c_str());
        return false;
    }
    gTarget = *target;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!PickTarget(argv[0])) return 2;
    double seconds = 2;
    long maxRuns = -1;
    unsigned seed = 1;
    std::vector<TBytes> words;
    std::vector<TBytes> corpus;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            maxRuns = std::atol(arg.c_str() + 6);
        } else if (arg.rfind("-seconds=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 9);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = static_cast<unsigned>(std::strtoul(arg.c_str() + 6, nullptr, 10));
        } else if (arg.rfind("-leaks_each_input=", 0) == 0) {
            gLeaksEachInput = std::atoi(arg.c_str() + 18) != 0;
        } else if (arg.rfind("-dict=", 0) == 0) {
            words = ReadDictionary(arg.substr(6));
        } else if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (auto& file : files) {
                corpus.push_back(ReadAll(file));
                names.push_back(file.string());
            }
        } else if (std::filesystem::is_regular_file(arg)) {
            corpus.push_back(ReadAll(arg));
            names.push_back(arg);
        }
    }
    if (gLeaksEachInput && __sanitizer_install_malloc_and_free_hooks)
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease);
    std::snprintf(gCrashPath, sizeof gCrashPath, "%s/%s-failing-input-%d",
                  std::filesystem::temp_directory_path().c_str(), std::filesystem::path(argv[0]).filename().c_str(),
                  static_cast<int>(getpid()));
    // A sanitizer build leaves the faults its runtime reports (with the stack)
    // to it, and writes the input from its death callback; only the signals
    // it does not take by default get the driver's own handler.
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(WriteCurrentInput);
        for (int signal : {SIGABRT, SIGILL}) std::signal(signal, OnFatalSignal);
    } else {
        for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
    }
    for (size_t i = 0; i < corpus.size(); ++i) Run(corpus[i], names[i]);
    Run(TBytes(), "the empty input");
    std::mt19937 rng(seed);
    gSources = {&corpus, &words, &rng};
    long runs = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while ((maxRuns < 0 || runs < maxRuns) && std::chrono::steady_clock::now() < end) {
        static const TBytes kEmpty;
        const TBytes& base = corpus.empty() ? kEmpty : corpus[rng() % corpus.size()];
        TBytes input = gTarget.mCustomMutator ? CustomMutate(base, rng) : Mutate(base, corpus, words, rng);
        Run(input, "mutation " + std::to_string(runs + 1) + " of seed " + std::to_string(seed));
        ++runs;
    }
    std::printf("%zu corpus inputs and %ld mutations ran cleanly\n", corpus.size(), runs);
    return 0;
}

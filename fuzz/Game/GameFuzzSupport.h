#pragma once
// The game's side of the fuzz targets. A copy of the sample data tree is made
// once per process in a private folder (and removed at exit); everything the
// game builds on it lives in a TGameScope, made and torn down for each input,
// so no input sees what an earlier one left and nothing of the game outlives
// the input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz::game {

// The copy of the sample data: bin/, DynamicResources/, Resource/, config/.
const std::filesystem::path& SampleRoot();
inline std::filesystem::path Layouts() { return SampleRoot() / "DynamicResources" / "Layouts"; }

// A file of the copy (its path below the tree, as under data/) holds the
// bytes for the life of the object; its sample text is put back after.
class TReplacedFile {
public:
    TReplacedFile(const char* relative, const uint8_t* data, size_t size);
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

private:
    std::filesystem::path mPath;
    std::string mSample;
    bool mExisted; // a file the copy did not have goes again
};

// What the game reads once at its start, the resource folders mounted and
// scanned and the entity descriptions, read again for each scope or kept from
// one scope to the next, as the game keeps it from one level to the next.
enum class TStartup {
    kEachScope, // all of it read for each scope
    // The folders mounted and scanned once, scanned again only after a file
    // of the copy's resource folders was added or removed or a model
    // replaced; the descriptions read for each scope (they are read from the
    // files, so a replaced description is read as it now is).
    kFoldersOnce,
    kOnce, // all of it read once; for inputs that replace none of those files
};

// The game as a level load needs it, on the copy: the resource manager
// mounted on its folders, the entity descriptions, the task manager and the
// session's players and power supply, with the copy's bin/ the working
// folder. The destructor takes down all of it, the loaded level included.
class TGameScope {
public:
    // frozenClock: the performance counter stands still, so a level saves the
    // same relative times twice.
    explicit TGameScope(bool frozenClock = false, TStartup startup = TStartup::kEachScope);
    ~TGameScope();
    TGameScope(const TGameScope&) = delete;
    TGameScope& operator=(const TGameScope&) = delete;

    // Loads or saves a layout by name under the layouts folder; the TError
    // code. Each load starts on fresh session systems.
    int Load(const char* name);
    int Save(const char* name);

private:
    std::string mOldCwd;
    bool mFrozenClock;
    TStartup mStartup;
};

// The bytes as a file's text; everything after its first line (a save's
// wall-clock time); a whole file.
std::string Text(const uint8_t* data, size_t size);
std::string AfterFirstLine(const std::string& text);
std::string ReadWholeFile(const std::filesystem::path& path);

// True when the first grid a level declares has more cells than its bytes
// could hold (each cell takes at least two: an ID digit and a separator).
// The loader refuses such a level at its first short row, but only after
// making the whole grid, which under the sanitizers takes seconds for the
// largest: the work of one input stays bounded by its size.
bool DeclaresMoreCellsThanItHolds(const std::string& text);

} // namespace fuzz::game

#pragma once
// The game's side of the fuzz targets: a copy of the sample data tree in a
// folder of this process, with the resource manager mounted on it and the
// session's systems made as a level load needs them. Made at first use and
// kept for the life of the process; the game clock is held still, so a
// level saves the same bytes twice.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fuzz::game {

class TSampleWorld {
public:
    static TSampleWorld& Get();

    const std::filesystem::path& Root() const { return mRoot; }
    std::filesystem::path Layouts() const { return mRoot / "DynamicResources" / "Layouts"; }
    // The layout file under the layouts folder, written from the bytes.
    void WriteLayout(const std::string& file, const uint8_t* data, size_t size) const;
    // Loads or saves a layout by name, each load on fresh session systems;
    // the TError code.
    int Load(const char* name) const;
    int Save(const char* name) const;
    // A resource file of the copy (its path below the tree, as in data/)
    // holds the bytes while read runs; its sample text is put back after.
    void WithResourceFile(const char* relative, const uint8_t* data, size_t size,
                          const std::function<void()>& read) const;

private:
    TSampleWorld();
    std::filesystem::path mRoot;
};

// The bytes as a file's text.
std::string Text(const uint8_t* data, size_t size);
// Everything after the first line (a save's wall-clock time).
std::string AfterFirstLine(const std::string& text);
// The whole file.
std::string ReadWholeFile(const std::filesystem::path& path);

} // namespace fuzz::game

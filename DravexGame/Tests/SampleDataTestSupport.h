#pragma once
// A copy of the project's sample data in a scratch folder, for tests that run
// the game or the island tool on it: everything but the run's own output
// ("temp", made empty) and the compiled sound, which those runs do not need.
#include <filesystem>

namespace sampledata {

inline std::filesystem::path CopySampleData(const std::filesystem::path& source, const std::filesystem::path& into) {
    namespace fs = std::filesystem;
    const fs::path data = into / "data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "data"))
        if (entry.path().filename() != "temp" && entry.path().filename() != "AudioResource")
            fs::copy(entry.path(), data / entry.path().filename(), fs::copy_options::recursive);
    fs::create_directories(data / "temp");
    return data;
}

} // namespace sampledata

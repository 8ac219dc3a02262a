#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {
std::string ProcessFolder() {
    static std::string folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("dravex-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}
} // namespace

TInputFile::TInputFile(const uint8_t* data, size_t size, const char* name) {
    static int counter = 0;
    mFolder = ProcessFolder() + "/" + std::to_string(counter++);
    std::filesystem::create_directories(mFolder);
    mPath = mFolder + "/" + name;
    std::ofstream out(mPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

TInputFile::~TInputFile() {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

} // namespace fuzz

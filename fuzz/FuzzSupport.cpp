#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {
// The process's own folder of input files, made on first use and deleted
// with everything left in it when the process ends.
class TProcessFolder {
public:
    TProcessFolder()
        : mPath((std::filesystem::temp_directory_path() / ("dravex-fuzz-" + std::to_string(getpid()))).string()) {
        std::filesystem::create_directories(mPath);
    }
    ~TProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Get() const { return mPath; }

private:
    std::string mPath;
};

const std::string& ProcessFolder() {
    static TProcessFolder folder;
    return folder.Get();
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

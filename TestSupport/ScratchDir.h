#pragma once
// A scratch directory for tests that touch real files: made fresh under the
// system's temporary folder, removed with everything in it when the object goes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

class TScratchDir {
public:
    TScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/dravextest.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* made = mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        mPath = made ? made : "";
    }
    ~TScratchDir() {
        std::error_code ignored;
        // Read-only entries must be writeable again before they can go.
        for (auto& e : std::filesystem::recursive_directory_iterator(
                 mPath, std::filesystem::directory_options::skip_permission_denied, ignored))
            if (!e.is_symlink())
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& leaf) const { return mPath + "/" + leaf; }

    // Writes `bytes` to the file at `leaf`, making its folders; gives its full path.
    std::string WriteFile(const std::string& leaf, const std::string& bytes) const {
        std::string path = *this / leaf;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string ReadFile(const std::string& leaf) const {
        std::ifstream in(*this / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

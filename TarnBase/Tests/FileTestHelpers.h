#pragma once
// A scratch directory for file tests, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class TScratchDir {
public:
    TScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tarnfiles.XXXXXX";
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
            if (!e.is_symlink()) std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                               std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& leaf) const { return mPath + "/" + leaf; }

    void WriteFile(const std::string& leaf, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(*this / leaf).parent_path());
        std::ofstream out(*this / leaf, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string ReadFile(const std::string& leaf) const {
        std::ifstream in(*this / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

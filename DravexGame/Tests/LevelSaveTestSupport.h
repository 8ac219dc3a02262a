#pragma once
// Helpers of the tests that save a level through the game's level file and
// load it again: a scratch layout directory that is the game's while the
// helper lives, and a level of open walkable floor to build on.
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace levelsave {

// The description of the floor tiles of LoadFloor.
constexpr uint32_t kFloorTile = 20000;

// While it lives the working directory is <scratch>/bin, so the layout
// directory "../Resource/..\DynamicResources\Layouts\" is
// <scratch>/DynamicResources/Layouts. The game's debug lines are kept. The
// level goes when the helper does.
class TLevelFiles {
public:
    TLevelFiles() {
        char cwd[4096];
        EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        std::filesystem::create_directories(std::filesystem::path(mDir.Path()) / "bin");
        std::filesystem::create_directories(std::filesystem::path(mDir.Path()) / "Resource");
        std::filesystem::create_directories(Layouts() / "Saves");
        EXPECT_EQ(chdir((std::filesystem::path(mDir.Path()) / "bin").c_str()), 0);
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
    }
    ~TLevelFiles() {
        // The loaded level goes with its files, its border too, which a
        // released world grid would leave behind.
        GetWorldGrid().Reset();
        Win32RemoveDebugOutputHook(mHook);
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    TLevelFiles(const TLevelFiles&) = delete;
    TLevelFiles& operator=(const TLevelFiles&) = delete;

    std::filesystem::path Layouts() const {
        return std::filesystem::path(mDir.Path()) / "DynamicResources" / "Layouts";
    }

    // Writes a level of width x height walkable floor tiles and loads it:
    // one open ground that every tile reaches. 0 when it loaded.
    int LoadFloor(int width, int height) {
        if (!FindEntityDescription(kFloorTile)) {
            TEntSceneryDescription* floor = worldtest::AddSceneryDescription(kFloorTile, "Floor");
            floor->mIsWalkable = true;
            floor->SetConstructedFrom(floor); // as a tile set's floor would be
        }
        std::string level =
            "LayoutSkin=Jungle\nGridDimensions=" + std::to_string(width) + "," + std::to_string(height) + "\n";
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                level += std::to_string(kFloorTile) + (column + 1 < width ? "A," : "A\n");
        level += "\nStartEntityList\nEndEntityList\n";
        std::ofstream(Layouts() / "Floor.lay", std::ios::binary) << level;
        return worldtest::LoadLayout("Floor");
    }

    // Saves the level as Saves/<name> and loads that file: 0 when both went
    // well, else the failing code.
    int SaveAndLoad(const std::string& name) {
        const std::string path = "Saves/" + name;
        if (int saved = worldtest::SaveLayout(path.c_str())) return saved;
        return worldtest::LoadLayout(path.c_str());
    }
    std::string Saved(const std::string& name) const {
        return worldtest::ReadWholeFile(Layouts() / "Saves" / (name + ".lay"));
    }
    const std::string& Debug() const { return mDebug; }

private:
    TScratchDir mDir;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
};

} // namespace levelsave

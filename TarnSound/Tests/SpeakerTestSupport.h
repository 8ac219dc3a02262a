#pragma once
// Helpers of the speaker and panner tests: a scratch directory, INI files
// loaded from it, a record of the debug output, and the library's resource
// manager serving "Speakers.cfg" from a scratch bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"
#include "TestSupport/DebugCapture.h"

namespace speakertest {

// The file written to dir/name and loaded as a TIniFile that knows its name.
inline std::unique_ptr<TIniFile> LoadIni(const TScratchDir& dir, const std::string& name, const std::string& text) {
    dir.WriteFile(name, text);
    std::string path = dir / name;
    auto ini = std::make_unique<TIniFile>();
    TRealFile file;
    EXPECT_TRUE(file.Open(TFileObj::TFileName(path.c_str()), TFileObj::FlagReadable));
    EXPECT_TRUE(ini->LoadAscii(&file));
    file.Close();
    ini->SetFilename(path.c_str());
    return ini;
}

// The manager started with TIniFile registered and a bank over dir/data
// whose "*.cfg" files are INI resources named with their extension.
class TSpeakerConfigFixture : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        mManager.Initialise();
        mManager.RegisterFactory(&TIniFile::mFactory);
        mManager.SetUseSourceResources(true);
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.cfg\" Tag=\"$1.cfg\" Type=\"TIniFile\"\n");
        std::filesystem::create_directories(mDir / "data");
    }
    void TearDown() override {
        if (mBank) mManager.RemoveBank(mBank);
        mManager.Shutdown();
        mManager.UnregisterFactory(&TIniFile::mFactory);
    }
    // Writes "Speakers.cfg" and mounts the bank.
    void WriteConfig(const std::string& text) {
        mDir.WriteFile("data/Speakers.cfg", text);
        Mount();
    }
    void Mount() {
        std::string data = mDir / "data";
        std::string rules = mDir / "rules.rre";
        mBank = mManager.AddBank(0, TName(data.c_str()), TName(rules.c_str()), true, TName());
        ASSERT_NE(mBank, nullptr);
    }

    TScratchDir mDir;
    TResourceManager_I& mManager = GetResourceManager();
    TResourceBank_I* mBank = nullptr;
};

} // namespace speakertest

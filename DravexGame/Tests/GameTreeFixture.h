#pragma once
// A scratch copy of the game's data layout for start-up tests:
//   <root>/bin/                          the working directory while a test runs
//   <root>/dynamicresources/config/      concept.cfg and the three rule files
// Tests add the resource trees they need (Resource/, AudioResource/Source/,
// LResource/<locale>/, ResourcePAK/) before the application prepares.
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/StartupRegistrations.h"
#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace gametree {

namespace fs = std::filesystem;

class TGameTreeFixture : public testing::Test {
protected:
    void SetUp() override {
        mRoot = mScratch.Path();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(mRoot + "/bin");
        ASSERT_EQ(chdir((mRoot + "/bin").c_str()), 0);
        // The later rule that matches wins: the entity name tables are
        // string tables.
        const char* rule = "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                           "PATHRULE \"./<EntShortNames.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n"
                           "PATHRULE \"./<EntTextDescs.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n";
        Write("dynamicresources/config/resource.rre", rule);
        Write("dynamicresources/config/AudioResource.rre", rule);
        Write("dynamicresources/config/Resource.rre", rule);
        Win32ClearMessageBoxScript();
        DravexStartup::RegisterStartupFactories();
    }
    void TearDown() override {
        if (mApplication) {
            mApplication->ApplicationShutdown();
            delete mApplication;
            mApplication = nullptr;
        }
        DravexStartup::ReleaseStartupRegistrations();
        Win32ClearMessageBoxScript();
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }

    void Write(const std::string& relative, const std::string& text) {
        fs::path path = fs::path(mRoot) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void MakeDir(const std::string& relative) { fs::create_directories(fs::path(mRoot) / relative); }

    // concept.cfg with the log in <root>/temp, no copyright wait and the
    // given further lines; a section named again in them is merged into the
    // one above (the file reader takes only the first of a name).
    std::string WriteConfig(const std::string& extra) {
        std::map<std::string, std::string> sections = {
            {"Resources", "Resource path=../Resource/\n"},
            {"Debug", "Debug output path=" + mRoot + "/temp/\nDebug output log file=debug.log\n"},
            {"Transitions", "CopyrightScreenDuration=0\n"},
        };
        std::istringstream lines(extra);
        std::string line, section;
        while (std::getline(lines, line)) {
            if (!line.empty() && line[0] == '[')
                section = line.substr(1, line.find(']') - 1);
            else
                sections[section] = line + "\n" + sections[section]; // first key wins
        }
        std::string text;
        for (const auto& [name, body] : sections) text += "[" + name + "]\n" + body;
        Write("dynamicresources/config/concept.cfg", text);
        return mRoot + "/dynamicresources/config/concept.cfg";
    }

    // A new application, prepared from the configuration with the extra lines.
    TGameApplication& Prepare(const std::string& extra, const std::string& commandLine = "") {
        std::string line = "-config " + WriteConfig(extra) + " " + commandLine;
        mApplication = new TGameApplication;
        EXPECT_TRUE(mApplication->ApplicationPrepare(nullptr, line.c_str()));
        return *mApplication;
    }
    TGameApplication& Start(const std::string& extra, const std::string& commandLine = "") {
        Prepare(extra, commandLine);
        EXPECT_TRUE(mApplication->ApplicationInitialise(nullptr));
        return *mApplication;
    }

    TScratchDir mScratch;
    std::string mRoot;
    std::string mOldCwd;
    TGameApplication* mApplication = nullptr;
};

} // namespace gametree

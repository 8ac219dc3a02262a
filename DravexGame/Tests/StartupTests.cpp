/*
 * Tests the helpers that run at start-up: finding the config file on the raw command line, joining
 * argv into one line, and asking whether a second instance may run. The joined line is handed on
 * to TCommandLineConfigFile, so its quoting is checked by a parse as well as by its text. The
 * instance test holds the named mutex itself and scripts the message box, and gives up both at its
 * end.
 */
#include "DravexGame/Game/GameVersion.h"
#include "DravexGame/Game/Startup.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/ConfigFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace DravexStartup;

TEST(DravexGame, HasVersion) { EXPECT_STREQ(g_DravexGameVersion, "0.1"); }

TEST(DravexStartup, ConfigFileFromCommandLine) {
    std::string defaultEnd = "/dynamicresources/config/concept.cfg";
    // expectedEnd may point into defaultEnd, so that string must stay unchanged while the table is
    // in use.
    struct Case {
        const char* commandLine;
        const char* expectedEnd;
    } cases[] = {
        {"", defaultEnd.c_str()},
        {"-config other.cfg", "/other.cfg"},
        {"-windowed -config  ../cfg/other.cfg --cfg A B C", "/cfg/other.cfg"},
        {"-configx other.cfg", defaultEnd.c_str()},
        {"-Config other.cfg", defaultEnd.c_str()},
        {"-windowed -config", defaultEnd.c_str()},
        {"-config \"with blank.cfg\"", "/with blank.cfg"},
    };
    for (const Case& c : cases) {
        std::string name = GetConfigFileName(c.commandLine).GetData();
        EXPECT_EQ(name.front(), '/') << c.commandLine;
        // Has to stop the test here: with a name shorter than the expected end, the unsigned
        // difference below would wrap round and substr would throw.
        ASSERT_GE(name.size(), std::strlen(c.expectedEnd)) << c.commandLine;
        EXPECT_EQ(name.substr(name.size() - std::strlen(c.expectedEnd)), c.expectedEnd) << c.commandLine;
    }
}

TEST(DravexStartup, JoinedCommandLineKeepsOverrides) {
    char program[] = "DravexGame", cfg[] = "--cfg", section[] = "Debug", key[] = "Print filter", value[] = "all";
    char* argv[] = {program, cfg, section, key, value};
    TString line = JoinCommandLine(5, argv);
    EXPECT_STREQ(line.GetData(), "--cfg Debug \"Print filter\" all");
    TCommandLineConfigFile overrides(line);
    TString read;
    // Section and key are found in spite of the other case, and the quotes have kept the two words
    // of the key together.
    ASSERT_TRUE(overrides.ReadValue(TString("debug"), TString("PRINT FILTER"), read));
    EXPECT_STREQ(read.GetData(), "all");
}

TEST(DravexStartup, SecondInstanceAsksAndFollowsTheAnswer) {
    // Another instance: the mutex is held while the start-up runs.
    HANDLE held = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    ASSERT_NE(held, nullptr);
    Win32ClearMessageBoxScript();
    Win32PushMessageBoxAnswer(IDNO);
    EXPECT_FALSE(AllowThisInstance());
    Win32PushMessageBoxAnswer(IDYES);
    EXPECT_TRUE(AllowThisInstance());
    std::vector<Win32MessageBoxCall> calls = Win32MessageBoxLog();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, "Dravex Error");
    EXPECT_EQ(calls[0].text, "Warning: Already running Dravex - allow another instance?");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONWARNING | MB_YESNO));
    ReleaseMutex(held);
    CloseHandle(held);
    Win32ClearMessageBoxScript();
}

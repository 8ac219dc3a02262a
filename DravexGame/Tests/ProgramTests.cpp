#include "DravexGame/Game/Program.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/Startup.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Platform/Win32/windows.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        mDir = mScratch.Path();
        // The instance lock in this test's own folder: a game running
        // elsewhere on the machine must not make this one a second instance.
        setenv("DRAVEX_MUTEX_DIR", mDir.c_str(), 1);
    }
    void TearDown() override { unsetenv("DRAVEX_MUTEX_DIR"); }

    // A configuration whose debug log goes to <dir>/temp/debug.log, with a
    // start level of one tile (a run whose level does not load fails).
    std::string WriteConfig(const std::string& extra = "") {
        fs::create_directories(mDir + "/Resource");
        fs::create_directories(mDir + "/DynamicResources/Layouts/Saves");
        std::ofstream(mDir + "/DynamicResources/Layouts/Test.lay") << "GridDimensions=1,1\n0A\n";
        std::string file = mDir + "/concept.cfg";
        std::ofstream(file) << "[Debug]\nDebug output path=" << mDir << "/temp/\nDebug output log file=debug.log\n"
                            << "FramesToRun=5\n"
                            << "[Resources]\nResource path=" << mDir << "/Resource/\n"
                            << "[Transitions]\nCopyrightScreenDuration=0\n"
                            << extra;
        return file;
    }
    std::string ReadLog() {
        std::ifstream in(mDir + "/temp/debug.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TScratchDir mScratch;
    std::string mDir;
};

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the log does not end in a complete line";
    return lines;
}

// Runs a shell command; its output (both streams) and exit status.
std::pair<std::string, int> Shell(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pipe ? pclose(pipe) : -1;
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string GameExecutable() { return (fs::read_symlink("/proc/self/exe").parent_path() / "DravexGame").string(); }

} // namespace

TEST_F(ProgramTest, RunsConfiguredFramesWritesLogAndShutsDown) {
    std::string config = WriteConfig("[Graphics]\nVertexCacheSize=8\n");
    std::string commandLine = "-config " + config + " --cfg Debug FramesToRun 3";
    TDravexProgram program;
    EXPECT_EQ(program.Run(commandLine.c_str()), 0);
    EXPECT_EQ(program.GetFramesRun(), 3);
    EXPECT_EQ(TConfigInfo::Config, nullptr);
    EXPECT_EQ(DravexStartup::GetInstanceMutex(), nullptr);
    EXPECT_FALSE(GetWindowSystem().IsInitialised());
    EXPECT_EQ(GetGameApplication(), nullptr);
    EXPECT_EQ(GetResourceManager().GetFactory(TIniFile::mFactory.GetTypeID()), nullptr);
    EXPECT_EQ(GetResourceManager().GetNumBanks(), 0);

    std::vector<std::string> lines = SplitCrLf(ReadLog());
    ASSERT_GE(lines.size(), 3u);
    std::regex header("Running (.+) built at (.+) with config Command line \\+ (.+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, header)) << lines[0];
    EXPECT_EQ(match[3].str(), config);
    EXPECT_EQ(lines[1], "Output is  flushed.");
    // The shutdown is logged after the loop; what it closes (the UI states
    // a slow machine has reached by then) may log after it.
    auto ended = std::find(lines.begin(), lines.end(), "Main loop ended after 3 frames");
    EXPECT_NE(ended, lines.end());
    EXPECT_NE(std::find(ended, lines.end(), "Shutting down"), lines.end());
    // The start-up steps, in order, then the state, then the frames run
    // through the renderer.
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    const char* steps[] = {"Starting Input", "Starting Sound", "Starting TaskFramework",
                           "Loading Entity Description Set", "Entered the game state"};
    for (size_t i = 0; i + 1 < std::size(steps); ++i) {
        EXPECT_LT(at(steps[i]), at(steps[i + 1])) << steps[i];
        EXPECT_LT(at(steps[i + 1]), std::ptrdiff_t(lines.size())) << steps[i + 1];
    }
    std::regex frames("Ran 3 frames \\(([0-9]+) rendered\\)");
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, frames); }));
}

TEST_F(ProgramTest, FailedStartupExitsNonZero) {
    SetInstalledDXVersion(0x90001, "9.0a");
    Win32ClearMessageBoxScript();
    TDravexProgram program;
    EXPECT_EQ(program.Run(("-config " + WriteConfig()).c_str()), 1);
    std::vector<Win32MessageBoxCall> boxes = Win32MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Dravex Fatal Error");
    EXPECT_NE(boxes[0].text.find("Dravex requires DirectX 9b or later to be installed.\nDirectX 9.0a is installed."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(mDir + "/temp/debug.log"));
    SetInstalledDXVersion(0x90003, "9.0c");
    Win32ClearMessageBoxScript();
}

// A run without a frame limit ends only when its window closes; SIGINT and
// SIGTERM close it as the user would, so the shutdown runs in order.
TEST_F(ProgramTest, SignalsCloseTheWindowForAnOrderlyShutdown) {
    std::string exe = GameExecutable();
    if (!fs::exists(exe)) GTEST_SKIP() << "the game program is not built beside the tests";
    std::string config = WriteConfig();
    for (int signal : {SIGINT, SIGTERM}) {
        fs::remove_all(mDir + "/temp");
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(output[1], 1);
            dup2(output[1], 2);
            close(output[0]);
            if (chdir(mDir.c_str()) != 0) _exit(126);
            setenv("DRAVEX_MUTEX_DIR", mDir.c_str(), 1);
            execl(exe.c_str(), exe.c_str(), "-config", config.c_str(), "--cfg", "Debug", "FramesToRun", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        FILE* in = fdopen(output[0], "r");
        std::string printed;
        char line[1024];
        bool signalled = false;
        while (fgets(line, sizeof line, in)) {
            printed += line;
            if (!signalled && std::string(line).find("Entered the game state") != std::string::npos) {
                kill(child, signal);
                signalled = true;
            }
        }
        fclose(in);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(signalled) << printed;
        ASSERT_TRUE(WIFEXITED(status)) << printed;
        EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
        EXPECT_NE(printed.find("Debug log: " + mDir + "/temp/debug.log"), std::string::npos) << printed;
        std::vector<std::string> lines = SplitCrLf(ReadLog());
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Shutting down"), lines.end()) << printed;
    }
}

TEST_F(ProgramTest, ZeroFramesRunsUntilTheWindowCloses) {
    std::string config = WriteConfig("");
    std::string commandLine = "-config " + config + " --cfg Debug FramesToRun 0";
    Win32ResetMessageQueue();
    PostQuitMessage(0); // the close arrives with the first pump
    TDravexProgram program;
    EXPECT_EQ(program.Run(commandLine.c_str()), 0);
    EXPECT_EQ(program.GetFramesRun(), 1); // the pass that saw it still ticks
    Win32ResetMessageQueue();
}

// A game started without a level opens on the main menu: shown with the
// modal focus from the first frame, and taking the player's clicks. Every
// other screen is made hidden at once. The menu used to be put away as it
// was made and never shown again: it faded out over the first frames, with
// no screen left to click.
TEST_F(ProgramTest, AGameStartedWithoutALevelOpensOnTheMainMenu) {
    std::string config = WriteConfig("[State]\nStartupState=1\n[LevelSetup]\nStartLevel=\n");
    std::string commandLine = "-config " + config + " --cfg Debug FramesToRun 0";
    TDravexProgram program;
    int frames = 0;
    program.SetFrameObserver([&](int, double) {
        ++frames;
        TWorldGuiController* controller = GetGameGuiController();
        TMainMenuDialog* menu = GetFrontEndDialogs().MainMenu;
        FE_LoadSaveDialog* load = GetFrontEndDialogs().LoadSave;
        EXPECT_TRUE(controller && menu && load);
        if (!controller || !menu || !load) return false;
        EXPECT_FALSE(menu->IsHidden());
        EXPECT_FALSE(menu->IsFadingOut());
        EXPECT_EQ(controller->GetModalFocus(), menu);
        for (TControl* child : *controller->GetChildren())
            if (auto* other = dynamic_cast<TMovieDialog*>(child); other && other != menu) {
                EXPECT_TRUE(other->IsHidden()) << other->GetControlName().GetData();
                EXPECT_FALSE(other->IsFadingOut()) << other->GetControlName().GetData();
            }
        // The first frames start the front end's task, which runs the fades.
        if (frames < 3) return true;
        // The player opens the load screen: the menu fades out, and takes
        // no further click on its way away.
        EXPECT_TRUE(ClickShownControl("LoadGame"));
        EXPECT_EQ(controller->GetUIState(-1), &GetLoadSaveUIState());
        EXPECT_FALSE(load->IsHidden());
        EXPECT_TRUE(menu->IsFadingOut()) << "hidden " << menu->IsHidden();
        EXPECT_FALSE(ClickShownControl("LoadGame"));
        return false;
    });
    EXPECT_EQ(program.Run(commandLine.c_str()), 0);
    EXPECT_EQ(frames, 3);
}

TEST_F(ProgramTest, SecondProcessAsksAndFollowsScriptedAnswer) {
    std::string exe = GameExecutable();
    if (!fs::exists(exe)) GTEST_SKIP() << "the game program is not built beside the tests";
    std::string config = WriteConfig("");
    // The instance lock lives in this test's own folder, so test processes
    // running beside this one cannot take it first; the children inherit it.
    setenv("DRAVEX_MUTEX_DIR", mDir.c_str(), 1);
    // This process plays the running first instance.
    HANDLE held = CreateMutexA(nullptr, TRUE, DravexStartup::kInstanceMutexName);
    ASSERT_NE(held, nullptr);

    std::string run = "cd " + mDir + " && timeout 120 env DRAVEX_MESSAGEBOX_ANSWER=";
    std::string args = " -config " + config;
    auto [refused, refusedStatus] = Shell(run + "IDNO " + exe + args);
    EXPECT_EQ(refusedStatus, 0);
    EXPECT_NE(refused.find("Dravex Error: Warning: Already running Dravex - allow another instance?"),
              std::string::npos)
        << refused;
    EXPECT_FALSE(fs::exists(mDir + "/temp/debug.log"));

    auto [allowed, allowedStatus] = Shell(run + "IDYES " + exe + args);
    EXPECT_EQ(allowedStatus, 0);
    EXPECT_NE(allowed.find("Warning: Already running Dravex - allow another instance?"), std::string::npos);
    std::vector<std::string> lines = SplitCrLf(ReadLog());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Main loop ended after 5 frames"), lines.end());

    ReleaseMutex(held);
    CloseHandle(held);
    unsetenv("DRAVEX_MUTEX_DIR");
}

TEST(SampleData, ConfigurationReadsCleanly) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    std::string file = std::string(source) + "/data/dynamicresources/config/concept.cfg";
    TIniConfigFile config{TString(file.c_str())};
    EXPECT_STREQ(config.GetName().GetData(), file.c_str());
    EXPECT_EQ(config.GetNumBadLines(), 0);
    TString value;
    ASSERT_TRUE(config.ReadValue(TString("Debug"), TString("Debug output path"), value));
    EXPECT_STREQ(value.GetData(), "../temp/");
    ASSERT_TRUE(config.ReadValue(TString("Debug"), TString("FramesToRun"), value));
    EXPECT_GT(std::atoi(value), 0);
}

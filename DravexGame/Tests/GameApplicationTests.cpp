#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/Game/CloseRequest.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/Tests/GameTreeFixture.h"

#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "Middleware/TarnInput/Input.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/Granny/GrannyRuntime.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

using gametree::TGameTreeFixture;

// The copyright wait's clock: each sleep moves time on by what it slept.
DWORD g_Now = 0;
int g_Sleeps = 0;
std::string g_BackdropWhileWaiting; // the backdrop up at the last sleep
DWORD FakeTickCount() { return g_Now; }
void FakeSleep(DWORD milliseconds) {
    g_Now += milliseconds;
    ++g_Sleeps;
    if (TGameApplication* app = GetGameApplication()) g_BackdropWhileWaiting = app->GetSplashBackdrop().GetData();
}

class GameApplicationTest : public TGameTreeFixture {
protected:
    void SetUp() override {
        TGameTreeFixture::SetUp();
        g_Now = 0xFFFFFF00; // the wait must survive the tick count wrapping
        g_Sleeps = 0;
        SetCopyrightClock(FakeTickCount, FakeSleep);
    }
    // The player saved French on the options screen; the configuration's
    // further lines leave "Locale" empty: the game takes French.
    void ExpectSavedFrench(const std::string& extra) {
        Win32SetUserLocaleOverride("en", "GB", "English");
        MakeDir("Resource");
        Write("dynamicresources/config/Current.opt", "Locale=fr_FR\n");
        Prepare(extra + "[Localisation]\nLocale=\nAvailableLocale1=\"LANGUAGE_ENGLISH\" \"en_UK\"\n"
                        "AvailableLocale2=\"LANGUAGE_FRENCH\" \"fr_FR\"\n");
        EXPECT_STREQ(Config().Locale.GetData(), "fr_FR");
        Win32SetUserLocaleOverride(nullptr, nullptr, nullptr);
        TGameConfig::SetOptionsLocaleQuery(nullptr);
    }
    void TearDown() override {
        TGameTreeFixture::TearDown();
        SetGameAudioSound(nullptr); // a test may have installed mSound
        SetCopyrightClock(nullptr, nullptr);
        // Whatever state the run ended in, shutting down stops what start-up
        // started.
        EXPECT_EQ(GetGameInput(), nullptr);
    }
    static TGameConfig& Config() { return *GetGameConfig(); }
    TRecordingSound mSound;
    // "SplashScreens.is" with one backdrop of that name.
    void WriteSplashScreens(const char* backdrop) {
        Write("dynamicresources/config/resource.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                                      "PATHRULE \"./<*.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
        Write("Resource/SplashScreens.is", std::string(backdrop) + " backdrop.tga 0 0 1 1 1024 768\n");
    }
    static void Request(int id) {
        Config().RequestedState = id;
        Config().StatePending = true;
    }
};

TEST_F(GameApplicationTest, NullStartupMountsNothingAndEntersTheNullStateAtOnce) {
    Write("Resource/IntroMovies.txt", "movie.md\n");
    TGameApplication& app = Prepare("[State]\nStartupState=4\n");
    EXPECT_EQ(GetGameApplication(), &app);
    EXPECT_EQ(GetResourceManager().GetNumBanks(), 0);
    EXPECT_TRUE(GetIntroMovieList().empty());
    EXPECT_EQ(Config().CurrentState, nullptr);

    ASSERT_TRUE(app.ApplicationInitialise(nullptr));
    EXPECT_EQ(Config().CurrentState, &NullState);
    EXPECT_EQ(Config().State, 4);
    EXPECT_TRUE(TScreen::IsReady());
    EXPECT_TRUE(app.GetSplashBackdrop().IsEmpty()); // no loading backdrop either
    EXPECT_TRUE(Win32MessageBoxLog().empty());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(app.ApplicationTick());

    app.ApplicationShutdown();
    EXPECT_EQ(GetGameConfig(), nullptr);
    EXPECT_FALSE(TScreen::IsReady());
}

TEST_F(GameApplicationTest, MissingIntroListWarnsThenGoesOnToTheGameAfterTheCopyright) {
    WriteSplashScreens("notice");
    TGameApplication& app = Prepare("[Backdrops]\nCopyright=notice\n[Transitions]\nCopyrightScreenDuration=2\n");
    std::vector<Win32MessageBoxCall> boxes = Win32MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to load IntroMovies.txt!");
    EXPECT_EQ(boxes[0].caption, "Dravex Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));

    ASSERT_TRUE(app.ApplicationInitialise(nullptr));
    // The intro state passed straight on to the game state during its enter.
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_EQ(Config().State, 1);
    EXPECT_EQ(g_BackdropWhileWaiting, "notice");
    EXPECT_TRUE(app.GetSplashBackdrop().IsEmpty()); // the game root task let it go
    EXPECT_EQ(g_Sleeps, 1 + 8);                     // the loading screen lingers, then 2 seconds in steps of 250 ms
    EXPECT_FALSE(TScreen::GetAllowInactiveDraw());
    EXPECT_EQ(GetGameStateFrameCounter(), 3);
}

// The exit screen's backdrop is the splash backdrop drawn below every other
// world.
TEST_F(GameApplicationTest, TheExitBackdropDrawsFirst) {
    WriteSplashScreens("goodbye");
    TGameApplication& app = Prepare("");
    app.ShowExitBackdrop("goodbye");
    EXPECT_STREQ(app.GetSplashBackdrop().GetData(), "goodbye");
    ASSERT_NE(app.GetSplashWorld(false), nullptr);
    EXPECT_EQ(GetRenderWorld(0), app.GetSplashWorld(false));
    app.ReleaseSplashScreen();
    EXPECT_EQ(app.GetSplashWorld(false), nullptr);
}

// A configuration without "Locale" takes the language the player picked on
// the options screen, which "Current.opt" keeps, over the system's.
TEST_F(GameApplicationTest, TheLanguageSavedInThePlayersOptionsIsTheGamesLocale) { ExpectSavedFrench(""); }

// The options are looked for before the resource path gets its closing "/":
// a path written without it finds them too.
TEST_F(GameApplicationTest, TheSavedLanguageIsFoundThroughAResourcePathWithoutItsSlash) {
    ExpectSavedFrench("[Resources]\nResource path=../Resource\n");
}

TEST_F(GameApplicationTest, CopyrightWaitIsBounded) {
    Start("[Transitions]\nCopyrightScreenDuration=100000\n");
    EXPECT_EQ(g_Sleeps, 1 + 399);
}

TEST_F(GameApplicationTest, CopyrightWaitEndsWhenASignalAsksToClose) {
    RequestClose(SIGTERM);
    Start("[Transitions]\nCopyrightScreenDuration=100000\n");
    EXPECT_EQ(g_Sleeps, 1); // only the loading screen's linger
    EXPECT_EQ(Config().CurrentState, &GameState);
    ClearCloseRequest();
}

TEST_F(GameApplicationTest, IntroListIsReadOnlyForTheIntroState) {
    Write("Resource/IntroMovies.txt", "  first.md\n\nMorvikLogo.md\r\n");
    Prepare("[State]\nStartupState=0\n");
    ASSERT_EQ(GetIntroMovieList().size(), 2u);
    EXPECT_STREQ(GetIntroMovieList()[0].GetData(), "first.md");
    EXPECT_STREQ(GetIntroMovieList()[1].GetData(), "MorvikLogo.md");
    // Each movie lasts the decoder's set length; the last one's end enters
    // the game state and uses the list up.
    ASSERT_TRUE(mApplication->ApplicationInitialise(nullptr));
    EXPECT_EQ(Config().CurrentState, &IntroMoviesState);
    for (int frame = 0; frame < 2 * TBinkDecoder::GetMovieLength() && Config().CurrentState != &GameState; ++frame)
        EXPECT_TRUE(mApplication->ApplicationTick());
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_TRUE(GetIntroMovieList().empty());
    mApplication->ApplicationShutdown();
    delete mApplication;
    mApplication = nullptr;

    Prepare("[State]\nStartupState=2\n");
    EXPECT_TRUE(GetIntroMovieList().empty());
    EXPECT_TRUE(Win32MessageBoxLog().empty());
    ASSERT_TRUE(mApplication->ApplicationInitialise(nullptr));
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_EQ(Config().State, 2);
}

// The input devices fail to start after the loading bar is up: start-up
// fails, and the program's shutdown (the application's, then the loading
// screen's task manager, as the program entry runs them) deletes the splash
// world the bar drew in only after the bar has ended.
TEST_F(GameApplicationTest, AStartUpThatFailsAtTheInputEndsTheLoadingBarBeforeItsWorldGoes) {
    TInput::ms_FailInitialise = true;
    TGameApplication& app = Prepare("[State]\nStartupState=1\n");
    EXPECT_FALSE(app.ApplicationInitialise(nullptr));
    TInput::ms_FailInitialise = false;
    ASSERT_NE(GetLoadingTaskManager(), nullptr);
    EXPECT_EQ(GetLoadingTaskManager()->GetTaskCount(), 0) << "the bar has ended";
    app.ApplicationShutdown();
    EXPECT_EQ(GetLoadingOverlayWorld(), nullptr);
    app.DestroyLoadingTaskManager();
    delete mApplication;
    mApplication = nullptr;
}

TEST_F(GameApplicationTest, PendingSwitchHappensOnTheNextTickAndBadIDsAreDropped) {
    TGameApplication& app = Start("[State]\nStartupState=1\n");
    ASSERT_EQ(Config().CurrentState, &GameState);

    Request(7);
    EXPECT_TRUE(app.ApplicationTick());
    EXPECT_FALSE(Config().StatePending);
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_EQ(Config().State, 1);

    Request(4);
    EXPECT_EQ(Config().CurrentState, &GameState); // nothing before the tick
    EXPECT_TRUE(app.ApplicationTick());
    EXPECT_EQ(Config().CurrentState, &NullState);
    EXPECT_EQ(Config().State, 4);
    EXPECT_FALSE(Config().GameTeardown); // only set while the game state is left

    // Leaving and entering the game state again restarts its frame count.
    Request(3);
    EXPECT_TRUE(app.ApplicationTick());
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_EQ(Config().State, 3);
    EXPECT_EQ(GetGameStateFrameCounter(), 3);
}

TEST_F(GameApplicationTest, FramesToRunAndQuitEndTheLoop) {
    TGameApplication& app = Start("[State]\nStartupState=4\n[Debug]\nFramesToRun=1\n");
    EXPECT_FALSE(app.ApplicationTick());

    Config().FramesToRun = 0;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(app.ApplicationTick());
    Config().QuitRequested = true;
    EXPECT_FALSE(app.ApplicationTick());
}

TEST_F(GameApplicationTest, DisplayModeWaitsForFourGameFramesAndKeepsOnlyTheLastRequest) {
    TGameApplication& app = Start("[State]\nStartupState=1\n");
    app.RequestDisplayMode(800, 600, false, false);
    app.RequestDisplayMode(1280, 1024, true, false);
    ASSERT_NE(app.GetPendingDisplayMode(), nullptr);
    EXPECT_EQ(app.GetPendingDisplayMode()->Width, 1280);
    EXPECT_EQ(app.GetPendingDisplayMode()->Height, 1024);

    for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(app.ApplicationTick());
    EXPECT_EQ(GetGameStateFrameCounter(), -1);
    EXPECT_EQ(app.GetDisplayModesApplied(), 0);
    EXPECT_TRUE(app.ApplicationTick());
    EXPECT_EQ(app.GetDisplayModesApplied(), 1);
    EXPECT_EQ(app.GetPendingDisplayMode(), nullptr);
    ASSERT_NE(DXShell_GetD3DApp(), nullptr);
    EXPECT_EQ(DXShell_GetD3DApp()->GetCurrentMode(), (TDisplayMode{1280, 1024}));
    EXPECT_TRUE(DXShell_GetAppFlag()); // the game state's third frame set it

    // Outside the game state a request waits.
    Request(4);
    EXPECT_TRUE(app.ApplicationTick());
    app.RequestDisplayMode(640, 480, false, false);
    for (int frame = 0; frame < 6; ++frame) EXPECT_TRUE(app.ApplicationTick());
    EXPECT_EQ(app.GetDisplayModesApplied(), 1);
    EXPECT_NE(app.GetPendingDisplayMode(), nullptr);
}

TEST_F(GameApplicationTest, WindowHookDeniesSuspendAndHidesTheCursorWhenTheMouseIsExclusive) {
    TGameApplication& app = Start("[State]\nStartupState=4\n[Mouse]\nMouse exclusive=true\n");
    struct Case {
        unsigned int message;
        WPARAM wParam;
        LRESULT expected;
    } cases[] = {
        {WM_POWERBROADCAST, 0, kBroadcastQueryDeny},
        {WM_POWERBROADCAST, 4, kBroadcastQueryDeny},
        {WM_POWERBROADCAST, 7, -1},
        {WM_SETFOCUS, 0, -1},
        {WM_KEYUP, 144, -1},
        {WM_SETCURSOR, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameWindowProc(nullptr, c.message, c.wParam, 0), c.expected) << c.message << " " << c.wParam;
    EXPECT_EQ(::GetCursor(), nullptr);
    EXPECT_EQ(app.GetCursor(), nullptr); // exclusive: no cursor of its own
    // Messages reach the hook through the window system while it is registered.
    EXPECT_EQ(app.ForwardWindowMessage(nullptr, WM_POWERBROADCAST, 0, 0), kBroadcastQueryDeny);
    app.ApplicationShutdown();
    EXPECT_NE(app.ForwardWindowMessage(nullptr, WM_POWERBROADCAST, 0, 0), kBroadcastQueryDeny);
}

TEST_F(GameApplicationTest, CursorIsLoadedUnlessASpriteCursorIsUsed) {
    TGameApplication& app = Start("[State]\nStartupState=4\n[Mouse]\nMouse exclusive=false\nForceSpriteCursor=false\n");
    EXPECT_NE(app.GetCursor(), nullptr);
    EXPECT_EQ(::GetCursor(), app.GetCursor());
    EXPECT_EQ(GameWindowProc(nullptr, WM_SETCURSOR, 0, 0), 0);
}

// The machine's memory as the application sees it, for one test.
class MemoryOverride {
public:
    MemoryOverride(DWORD total, DWORD available) {
        mMemory.dwLength = sizeof mMemory;
        mMemory.dwTotalPhys = total;
        mMemory.dwAvailPhys = available;
        Win32SetMemoryOverride(&mMemory);
    }
    ~MemoryOverride() { Win32SetMemoryOverride(nullptr); }

private:
    MEMORYSTATUS mMemory = {};
};

TEST_F(GameApplicationTest, MainCacheDefaultsToPhysicalMemoryLessThirtyMegabytes) {
    MemoryOverride memory(0x10000000, 0x8000000); // 256 MiB
    Start("[ResourceSystem]\nMemoryCacheSize=0\n[State]\nStartupState=1\n");
    EXPECT_EQ(Config().m_iMemoryCacheSize, 226 * 1024 * 1024);
    EXPECT_EQ(GetCacheManager().GetSize(), 226u * 1024 * 1024);
    EXPECT_EQ(TAnimationCacheNode::GetAnimationCacheSize(), 32u * 1024 * 1024);
    EXPECT_EQ(GrannyGetMaximumAnimationBindingCount(), 100000);
    EXPECT_TRUE(Win32MessageBoxLog().empty());
}

TEST_F(GameApplicationTest, LittleMemoryIsWarnedOfInTheGamesOwnWords) {
    MemoryOverride memory(0x7F00000, 0x1000000); // 127 MiB
    Write("dynamicresources/config/resource.rre", "PATHRULE \"./<Strings.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n");
    Write("Resource/Strings.txt",
          "APP_NAME\n<BEGIN>\nDravex\n<END>\nNOT_ENOUGH_RAM\n<BEGIN>\nToo little memory.\n<END>\n");
    Start("[State]\nStartupState=1\n");
    std::vector<Win32MessageBoxCall> boxes = Win32MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Too little memory.");
    EXPECT_EQ(boxes[0].caption, "Dravex");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_SETFOREGROUND));
    EXPECT_EQ(TAnimationCacheNode::GetAnimationCacheSize(), 8u * 1024 * 1024);
    EXPECT_EQ(Config().CurrentState, &GameState); // start-up went on
}

TEST_F(GameApplicationTest, LogoMovieStartsItsStereoSoundAndMoviesEndOnTheirOwn) {
    Write("Resource/IntroMovies.txt", "MorvikLogo.md\n");
    Write("dynamicresources/config/resource.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                                  "PATHRULE \"./<*.md>\" Tag=\"$1\" Type=\"TIniFile\"\n");
    Write("Resource/MorvikLogo.md", "ClassName=TMDFile\nMovieFilename=MorvikLogo.bik\n");
    Prepare("[State]\nStartupState=0\n");
    SetGameAudioSound(&mSound);
    ASSERT_TRUE(mApplication->ApplicationInitialise(nullptr));
    EXPECT_EQ(mSound.mPlayed, (std::vector<uint32_t>{TResource::StrToID("MorvikLogo-Stereo-FL"),
                                                     TResource::StrToID("MorvikLogo-Stereo-FR")}));
    ASSERT_EQ(mSound.mPans.size(), 2u);
    EXPECT_FLOAT_EQ(mSound.mPans[0].second, 0.875f);
    EXPECT_FLOAT_EQ(mSound.mPans[1].second, 0.125f);
    ASSERT_NE(GetIntroDecoder(), nullptr);
    EXPECT_TRUE(GetIntroDecoder()->IsPlaying());
    for (int frame = 0; frame < TBinkDecoder::GetMovieLength(); ++frame) EXPECT_TRUE(mApplication->ApplicationTick());
    EXPECT_EQ(Config().CurrentState, &GameState);
    EXPECT_EQ(GetIntroDecoder(), nullptr);
}

} // namespace

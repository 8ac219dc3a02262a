#include "DravexGame/Game/AppStates.h"

#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/Win32Time.h"
#include "TarnBase/General/Console.h"

#include <cstdint>

namespace {

constexpr DWORD kCopyrightWaitStep = 250;
constexpr int kMaxCopyrightWaitSteps = 399;

int g_GameStateFrameCounter = -1;
TTickCountFunction g_TickCount = GetTickCount;
TSleepFunction g_Sleep = Sleep;

// Cut scenes play unless the console variable says otherwise.
bool CutScenesEnabled() {
    const TCVarBase* variable = dynamic_cast<const TCVarBase*>(TCCmd::Get("CutScenes_Enable"));
    return !variable || variable->GetValue().Compare("true", false) == 0;
}

// Starts the first movie of the list; false when none was started. There
// is no movie player here, so nothing is ever started.
bool StartIntroMovies() { return false; }

void EnterIntroMovies() {
    bool started = false;
    if (!GetIntroMovieList().empty() && CutScenesEnabled()) started = StartIntroMovies();
    TScreen::SetAllowInactiveDraw(true);
    if (started) return;
    if (TGameConfig* config = GetGameConfig()) config->RequestedState = TGameConfig::StateGame;
    SetApplicationState(&GameState);
}

// Waits until the backdrop has been up for the configured time, counted from
// `start`, in bounded steps.
void WaitForCopyright(DWORD start, int seconds) {
    const int64_t duration = int64_t(seconds) * 1000;
    for (int step = 0; step < kMaxCopyrightWaitSteps && int64_t(DWORD(g_TickCount() - start)) < duration; ++step)
        g_Sleep(kCopyrightWaitStep);
}

void ExitIntroMovies() {
    GetIntroMovieList().clear();
    TGameConfig* config = GetGameConfig();
    TGameApplication* application = GetGameApplication();
    if (application && config) application->ShowSplashScreen(config->Copyright.GetData());
    DWORD start = g_TickCount();
    if (config) WaitForCopyright(start, config->CopyrightScreenDuration);
    TScreen::SetAllowInactiveDraw(false);
}

void FrameIntroMovies() {}

// The game systems are built with the game timer stopped, and a long build
// costs the simulation at most one second afterwards.
void EnterGame() {
    TGameTimer& timer = GetGameTimer();
    float rate = timer.GetRate();
    timer.SetRate(0.0f);
    timer.SetLargestStep(TTime::MakeSecondsFromInt(1));
    timer.SetRate(rate);
    g_GameStateFrameCounter = 3;
}

void FrameGame() {
    if (g_GameStateFrameCounter >= 0) --g_GameStateFrameCounter;
}

// The game systems are torn down under the teardown flag, so that what they
// tear down does no work of its own meanwhile.
void ExitGame() {
    TGameConfig* config = GetGameConfig();
    if (config) config->GameTeardown = true;
    if (config) config->GameTeardown = false;
}

} // namespace

TAppState IntroMoviesState = {EnterIntroMovies, ExitIntroMovies, FrameIntroMovies};
TAppState GameState = {EnterGame, ExitGame, FrameGame};
TAppState NullState = {nullptr, nullptr, nullptr};

TAppState* GetAppStateForID(int id) {
    switch (id) {
    case TGameConfig::StateIntroMovies: return &IntroMoviesState;
    case 1:
    case 2:
    case 3: return &GameState;
    case TGameConfig::StateNull: return &NullState;
    default: return nullptr;
    }
}

void SetApplicationState(TAppState* state) {
    TGameConfig* config = GetGameConfig();
    if (!config || !state) return;
    if (config->CurrentState && config->CurrentState->Exit) config->CurrentState->Exit();
    config->CurrentState = state;
    config->State = config->RequestedState;
    if (state->Enter) state->Enter();
}

TLibVector<TStringInt<TDynamicStringAllocationStrategy>>& GetIntroMovieList() {
    static TLibVector<TStringInt<TDynamicStringAllocationStrategy>> list;
    return list;
}

int GetGameStateFrameCounter() { return g_GameStateFrameCounter; }

void SetCopyrightClock(TTickCountFunction tickCount, TSleepFunction sleep) {
    g_TickCount = tickCount ? tickCount : GetTickCount;
    g_Sleep = sleep ? sleep : Sleep;
}

#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"

#include "DravexGame/Game/CloseRequest.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/Game/SplashSprite.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdint>

namespace {

constexpr DWORD kCopyrightWaitStep = 250;
constexpr int kMaxCopyrightWaitSteps = 399;
constexpr int kSoundTags = 8;
constexpr const char* kLogoMovie = "MorvikLogo.md";

int g_GameStateFrameCounter = -1;
TTickCountFunction g_TickCount = GetTickCount;
TSleepFunction g_Sleep = Sleep;

// The intro movies' state.
struct TIntroState {
    size_t NextMovie = 0;
    TDynamicTaskManager* Manager = nullptr;
    TBinkDecoder* Decoder = nullptr; // one reference of the state's own
    uint32_t MixerID = 0;
    uint32_t SoundTags[kSoundTags] = {};
};
TIntroState g_Intro;

// Cut scenes play unless the console variable says otherwise.
bool CutScenesEnabled() {
    // A name that is not registered, or is registered but is no variable, gives null here and
    // counts as enabled.
    const TCVarBase* variable = dynamic_cast<const TCVarBase*>(TCCmd::Get("CutScenes_Enable"));
    return !variable || variable->GetValue().Compare("true", false) == 0;
}

uint32_t SoundID(const TString& name) { return name.IsEmpty() ? 0 : TResource::StrToID(name.GetData()); }

// Each ID is zeroed once handled, so a second call does nothing. ExitIntroMovies relies on this,
// as it also runs when no movie was started.
void StopIntroSounds() {
    if (g_Intro.MixerID) GetGameAudio().RestoreMixerSnapshot(g_Intro.MixerID);
    g_Intro.MixerID = 0;
    for (uint32_t& tag : g_Intro.SoundTags) {
        if (tag) GetGameAudioSound().Stop(tag);
        tag = 0;
    }
}

void PlayLogoSound() {
    struct TPannedSound {
        const char* Name;
        float Pan;
    };
    static const TPannedSound surround[] = {{"MorvikLogo-5.1-FL", 0.875f},
                                            {"MorvikLogo-5.1-FC", 0.0f},
                                            {"MorvikLogo-5.1-FR", 0.125f},
                                            {"MorvikLogo-5.1-RR", 0.375f},
                                            {"MorvikLogo-5.1-RL", 0.625f}};
    static const TPannedSound stereo[] = {{"MorvikLogo-Stereo-FL", 0.875f}, {"MorvikLogo-Stereo-FR", 0.125f}};
    bool many = GetGameAudioSound().GetSpeakerCount() > 2;
    const TPannedSound* sounds = many ? surround : stereo;
    // The counts must match the table lengths, which the pointer no longer carries, and must stay
    // within kSoundTags.
    int count = many ? 5 : 2;
    for (int i = 0; i < count; ++i) {
        g_Intro.SoundTags[i] = GetGameAudioSound().Play(TResource::StrToID(sounds[i].Name));
        GetGameAudioSound().SetPan(g_Intro.SoundTags[i], sounds[i].Pan);
    }
}

void PlayNextMovie() {
    const auto& movies = GetIntroMovieList();
    // NextMovie must be below the list size here. It is advanced at once, so while a movie plays
    // it is the index of the one after it, which is what FrameIntroMovies compares with the list
    // size.
    const char* name = movies[g_Intro.NextMovie++].GetData();
    TMDFile description;
    description.Load(name);
    g_Intro.Decoder->PlayMovie(description.MovieFilename.GetData());
    RunReport("Intro movie %s", name);
    g_Intro.MixerID = SoundID(description.Mixer);
    if (g_Intro.MixerID) GetGameAudio().SetMixerOverride(g_Intro.MixerID);
    if (TString(name).Compare(kLogoMovie, false) == 0) {
        PlayLogoSound();
    } else {
        const TString* soundtracks[3] = {&description.Soundtrack, &description.Soundtrack2, &description.Soundtrack3};
        for (int i = 0; i < 3; ++i)
            if (uint32_t id = SoundID(*soundtracks[i])) g_Intro.SoundTags[i] = GetGameAudioSound().Play(id);
    }
    if (TGameApplication* application = GetGameApplication()) {
        application->ShowSplashScreen("");
        TOverlaySprite& sprite = application->EnsureSplashSprite()->GetSprite();
        sprite.SetSpriteTexture(0, g_Intro.Decoder->GetRenderedMovieFrame());
        TRectangle uv = g_Intro.Decoder->GetFrameUVRect();
        sprite.SetUVRect({uv.XMin, uv.YMin, uv.XMax, uv.YMax});
        sprite.SetRenderState(Sprite2DRenderStateP);
        // The sprite takes half sizes, so a letter box height of 0.75 becomes 0.375.
        sprite.SetHalfSize(0.5f, description.LetterBoxHeight * 0.5f);
        sprite.SetFlags(uint8_t(sprite.GetFlags() | SPRITE_RECOMPUTE));
    }
    // One decoder serves the whole list, so if its task has already finished, the manager has to
    // run it again for this movie.
    if (g_Intro.Decoder->IsFinished()) g_Intro.Manager->RestartTask(g_Intro.Decoder);
}

void EnterGameStateNow() {
    // The requested ID must be set first, because SetApplicationState copies it into the current
    // ID.
    if (TGameConfig* config = GetGameConfig()) config->RequestedState = TGameConfig::StateGame;
    SetApplicationState(&GameState);
}

void EnterIntroMovies() {
    RunReport("Entered the intro-movies state");
    bool started = false;
    if (!GetIntroMovieList().empty() && CutScenesEnabled()) {
        g_Intro = TIntroState();
        g_Intro.Manager = new TDynamicTaskManager;
        g_Intro.Decoder = new TBinkDecoder(*g_Intro.Manager);
        g_Intro.Decoder->AddRef();
        g_Intro.Decoder->Initialise();
        g_Intro.Decoder->SetUseBinkTiming(false);
        g_Intro.Decoder->SetSoundEnable(false);
        PlayNextMovie();
        started = true;
    }
    TScreen::SetAllowInactiveDraw(true);
    DXShell_SetAppFlag(false);
    // This has to come last. The nested state change runs ExitIntroMovies, which turns inactive
    // drawing off again; made before the calls above, it would leave inactive drawing switched on
    // in the game state.
    if (!started) EnterGameStateNow();
}

void FrameIntroMovies() {
    if (!g_Intro.Decoder) return;
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework())
        if (framework->GetInputTask()) framework->GetInputTask()->Process();
    TProcessWindowParameters ownQuit;
    GetWindowSystem().ProcessWindow(&ownQuit);
    g_Intro.Manager->Process();
    if (TGameApplication* application = GetGameApplication())
        application->EnsureSplashSprite()->GetSprite().SetSpriteTexture(0, g_Intro.Decoder->GetRenderedMovieFrame());
    if (!g_Intro.Decoder->IsMovieFinished() && !AnyGameInputPressed()) return;
    if (g_Intro.NextMovie >= GetIntroMovieList().size()) {
        // By the time this returns, ExitIntroMovies has released the decoder and reset g_Intro, so
        // nothing below may run.
        EnterGameStateNow();
        return;
    }
    // The old sounds and mixer must go before PlayNextMovie, which overwrites their IDs in
    // g_Intro.
    StopIntroSounds();
    g_Intro.Decoder->KillMovie();
    g_Intro.Decoder->Initialise();
    PlayNextMovie();
}

// Waits until the backdrop has been up for the configured time, counted from
// `start`, in bounded steps. Window messages are pumped between steps and a
// close asked by a signal ends the wait, so neither is held up by it.
void WaitForCopyright(DWORD start, int seconds) {
    const int64_t duration = int64_t(seconds) * 1000;
    TProcessWindowParameters pump;
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 gives 512 ms. The step limit caps the sleeping at 399 x 250 ms, just under 100
    // seconds, whatever the configuration asks for. A duration of zero or less skips the loop.
    for (int step = 0; step < kMaxCopyrightWaitSteps && int64_t(DWORD(g_TickCount() - start)) < duration; ++step) {
        if (PendingCloseSignal()) return; // the main loop closes the window next
        GetWindowSystem().ProcessWindow(&pump);
        if (pump.m_bQuit) {
            // The quit message was taken here: hand it on to the main loop.
            PostQuitMessage(0);
            return;
        }
        g_Sleep(kCopyrightWaitStep);
    }
}

void ExitIntroMovies() {
    if (g_Intro.Decoder) {
        g_Intro.Decoder->Uninitialise();
        g_Intro.Decoder->Release();
    }
    // With the list emptied, entering the intro state again goes straight on to the game unless
    // the list is refilled.
    GetIntroMovieList().clear();
    StopIntroSounds();
    if (g_Intro.Manager) {
        g_Intro.Manager->DestroyAll();
        g_Intro.Manager->Release();
    }
    g_Intro = TIntroState();
    TGameConfig* config = GetGameConfig();
    TGameApplication* application = GetGameApplication();
    if (application && config) application->ShowSplashScreen(config->Copyright.GetData());
    // The clock starts before the frame is drawn, so drawing time counts towards the wait. That
    // one frame puts the backdrop on screen, as the wait loop itself draws nothing.
    DWORD start = g_TickCount();
    if (TScreen::IsReady()) RenderFrame();
    if (config) WaitForCopyright(start, config->CopyrightScreenDuration);
    TScreen::SetAllowInactiveDraw(false);
    ShowMainMenuScreen();
}

// The game systems are built with the game timer stopped, and a long build
// costs the simulation at most one second afterwards.
void EnterGame() {
    TGameTimer& timer = GetGameTimer();
    float rate = timer.GetRate();
    timer.SetRate(0.0f);
    timer.SetLargestStep(TTime::MakeSecondsFromInt(1));
    SetLevelInPlay(false);
    TDVTaskFrameworkImplementation* framework = GetTaskFramework();
    if (framework && framework->GetGame()) framework->GetGame()->Initialise();
    timer.SetRate(rate);
    g_GameStateFrameCounter = 3;
    RunReport("Entered the game state");
}

void FrameGame() {
    // Set to 3 on entry, the counter reaches 2, 1 and 0 in the first three frames, and the third
    // sets the flag that EnterIntroMovies cleared. The fourth frame takes it to -1, where the
    // counting stops.
    if (g_GameStateFrameCounter >= 0 && --g_GameStateFrameCounter == 0) DXShell_SetAppFlag(true);
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework()) framework->Process();
}

// The game systems are torn down under the teardown flag, so that what they
// tear down does no work of its own meanwhile.
void ExitGame() {
    TGameConfig* config = GetGameConfig();
    if (config) config->GameTeardown = true;
    TDVTaskFrameworkImplementation* framework = GetTaskFramework();
    if (TDravexGame* game = framework ? framework->GetGame() : nullptr) {
        if (game->IsInitialised()) game->Uninitialise();
        game->SetActive(false);
    }
    SetLevelInPlay(false);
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
    // The old state's Exit still sees itself as current. The new record and ID are stored before
    // Enter runs, so Enter may itself call this function, as EnterIntroMovies does when there is
    // nothing to play. The null checks are needed for NullState, which has no functions.
    if (config->CurrentState && config->CurrentState->Exit) config->CurrentState->Exit();
    config->CurrentState = state;
    config->State = config->RequestedState;
    if (state->Enter) state->Enter();
}

TLibVector<TString>& GetIntroMovieList() {
    static TLibVector<TString> list;
    return list;
}

int GetGameStateFrameCounter() { return g_GameStateFrameCounter; }

void SetCopyrightClock(TTickCountFunction tickCount, TSleepFunction sleep) {
    // Passing null puts the system function back.
    g_TickCount = tickCount ? tickCount : GetTickCount;
    g_Sleep = sleep ? sleep : Sleep;
}

void SleepForStartup(DWORD milliseconds) { g_Sleep(milliseconds); }

TBinkDecoder* GetIntroDecoder() { return g_Intro.Decoder; }

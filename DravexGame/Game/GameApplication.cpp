/*
 * Takes the program from its command line through the main loop to shutdown. ApplicationPrepare
 * builds the configuration and mounts the resources, ApplicationInitialise opens the screen and
 * starts the services behind a loading bar, ApplicationTick runs one frame, and
 * ApplicationShutdown undoes the rest; they are meant to run in that order. The null start-up
 * state skips most services, and shutdown repeats the same test on StartupState to know what to
 * release. The states, the timers and the window hook share the global configuration, and the
 * splash world serves as both the backdrop and the overlay for the loading bar.
 */
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/Game/GameVersion.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/Game/GameApplication.h"

#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/EntitySystem.h"
#include "DravexGame/Game/LevelLoading.h"

#include "DravexGame/Game/AppStates.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/Game/SplashSprite.h"
#include "DravexGame/Game/Startup.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameUISoundPlayer.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/ProgressBar.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/Granny/GrannyRuntime.h"
#include "Middleware/TarnAI/ResponseCurveManager.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/SystemInfo.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnBase/Resources/TypedResource.h"

namespace {

constexpr WORD kCursorResource = 104;
constexpr WPARAM kPowerQuerySuspend = 0;
constexpr WPARAM kPowerSuspend = 4;
constexpr WPARAM kNumLockKey = 144;
constexpr uint32_t kMemoryCacheReserve = 0x1E00000; // kept back from the main cache
// This is 127 MB, compared with "at most", so a machine reporting exactly 127 MB is warned and one
// reporting 128 MB is not.
constexpr uint32_t kLowMemory = 0x7F00000;          // at most this much warns
constexpr int32_t kMaximumAnimationBindings = 100000;
constexpr int kSplashFrames = 10;
constexpr DWORD kLoadingScreenLinger = 250;
constexpr float kSplashWorldOrder = 7.0f;
// The level's scene is listed at order 3, so the exit backdrop at 1 and the loading splash at 7
// fall on opposite sides of it.
constexpr float kExitBackdropOrder = 1.0f;

// The first application constructed claims this pointer, and only that one clears it on
// destruction.
TGameApplication* g_Application = nullptr;
uint32_t g_StartupMemoryInUse = 0;

// PM_NOREMOVE leaves the message in the queue, so the caller's message loop still receives it.
void PeekOnce() {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

// Start-up uses this to decide whether to load a Windows cursor and the window hook uses it to
// hide the pointer. Both must get the same answer, or the pointer shows beside the sprite or
// disappears altogether.
bool SpriteCursorOnly(const TGameConfig& config) { return config.m_bMouseExclusive || config.ForceSpriteCursor; }

// The stage goes to the report as an argument of "%s", so a percent sign in its text is not read
// as a format.
void CheckPoint(TProgressBar& bar, const char* stage) {
    bar.CheckPoint(stage);
    RunReport("%s", stage);
}

// The loading screen's frame while long work runs inside one tick.
void RenderLoadingFrame() {
    if (TScreen::IsReady()) RenderFrame();
}

// The resource types of the game's own files.
void RegisterGameResourceTypes() {
    GetResourceManager().RegisterFactory(TPatternSet::mFactory);
    RegisterShortcutResourceTypes();
}

// Has to mirror the registration above; shutdown calls it before the resource manager itself goes
// down.
void UnregisterGameResourceTypes() {
    GetResourceManager().UnregisterFactory(TPatternSet::mFactory);
    UnregisterShortcutResourceTypes();
}

// The interface sounds play through the game audio: installed before it
// opens and removed after it closes.
void OpenGameAudio() {
    InstallGameUISoundPlayer();
    GetGameAudio().Open();
}

void CloseGameAudio() {
    GetGameAudio().Close();
    UninstallGameUISoundPlayer();
}

// The limits are strict: below 256 MB of memory gives 8 MB, below 512 MB gives 32 MB, anything
// else 64 MB. Exactly 256 MB (0x10000000) fails the first test and gets 32 MB.
uint32_t AnimationCacheSize(uint32_t totalMemory) {
    if (totalMemory < 0x10000000) return 0x800000;
    if (totalMemory < 0x20000000) return 0x2000000;
    return 0x4000000;
}

} // namespace

// Null before an application is constructed and after it is destroyed, so callers have to test it.
TGameApplication* GetGameApplication() { return g_Application; }

uint32_t TGameApplication::GetStartupMemoryInUse() { return g_StartupMemoryInUse; }

TGameApplication::TGameApplication()
    : m_hInstance(nullptr), m_hWindow(nullptr), m_hCursor(nullptr), m_pSplashWorld(nullptr), m_pSplashImageSet(nullptr),
      m_pSplashSprite(nullptr), m_pDisplayMode(nullptr), m_DisplayModesApplied(0), m_bHandlerRegistered(false) {
    if (!g_Application) g_Application = this;
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    // Counts the physical memory in use on the whole machine, not just by this process: 512 MB
    // total with 300 MB available stores 212 MB.
    g_StartupMemoryInUse = status.dwTotalPhys - status.dwAvailPhys;
}

TGameApplication::~TGameApplication() {
    ReleaseSplashScreen();
    // A display mode that was requested but never applied is still held here.
    delete m_pDisplayMode;
    if (g_Application == this) g_Application = nullptr;
}

// --- Start-up ---

bool TGameApplication::ApplicationPrepare(HINSTANCE instance, const char* commandLine) {
    m_hInstance = instance;
    if (!TRootContainerBank::GetBank()) GetRootContainerBank();

    // A null command line is treated as an empty one.
    const char* line = commandLine ? commandLine : "";
    TString configFile = DravexStartup::GetConfigFileName(line);
    // Without its file the configuration is the defaults (and the command line).
    bool configFound = GetFileAttributesA(configFile.GetData()) != INVALID_FILE_ATTRIBUTES;
    TGameConfig* config = new TGameConfig(configFile, TString(line));
    SetGameConfig(config);
    // A configuration without "Locale" takes the language the player chose
    // on the options screen before the system's.
    TGameConfig::SetOptionsLocaleQuery([] { return TString(TGameOptions::ReadSavedLocale().c_str()); });
    config->ReadConfig();
    // The path must end in a slash, so one ending in "Data" becomes "Data/". The empty test comes
    // first because an empty path has no last character to look at.
    tnfs::path::MakeAbsolute(config->m_ResourcePath);
    if (config->m_ResourcePath.IsEmpty() ||
        config->m_ResourcePath.GetCharacter(config->m_ResourcePath.GetLength() - 1) != '/')
        config->m_ResourcePath.Append('/');
    if (configFound)
        RunReport("Configuration read from %s", configFile.GetData());
    else
        RunReport("Configuration file %s not found, using defaults", configFile.GetData());
    TracewellDebugPrintf("Dravex version %s\n", g_DravexGameVersion);

    GetResourceManager().Initialise();
    RegisterGameResourceTypes();
    // Registered ahead of the null-state return, because shutdown unregisters this type and the
    // game's own types whatever the start-up state.
    GetResourceManager().RegisterFactory(TStringTable::mFactory);

    // The null state needs no game data: nothing is mounted and the intro movie list is not read.
    if (config->StartupState == TGameConfig::StateNull) return true;
    m_ResourceSources.Mount(*config);
    // The sound effects come from the audio archive when one is mounted,
    // else from the audio source tree, compiled as they are asked for.
    SfxManager.SetAudioResourceBank(m_ResourceSources.GetAudioResourceBank());
    SfxManager.SetSoundEditMode(m_ResourceSources.GetSoundEditMode());
    RunReport("Resources mounted from %s (%d banks)", config->m_ResourcePath.GetData(),
              GetResourceManager().GetNumBanks());
    LoadIntroMovieList();
    return true;
}

// A missing list is no reason to stop: the intro state then moves on at once.
void TGameApplication::LoadIntroMovieList() {
    TLibVector<TString>& movies = GetIntroMovieList();
    // Cleared before the state is tested, so a run that does not start with the intro has an empty
    // list.
    movies.clear();
    if (GetGameConfig()->StartupState != TGameConfig::StateIntroMovies) return;
    TLibVector<char*> lines;
    if (!ReadTextLines("IntroMovies.txt", lines)) {
        MessageBoxA(nullptr, "Failed to load IntroMovies.txt!", DravexStartup::kErrorCaption, MB_ICONWARNING);
        return;
    }
    for (char* text : lines) {
        movies.push_back(TString(text));
        // The lines belong to this function once read; each goes back to the library allocator
        // after its string has been built.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text));
    }
}

bool TGameApplication::ApplicationInitialise(HWND window) {
    TGameConfig* config = GetGameConfig();
    m_hWindow = window;
    GetWindowSystem().RegisterMessageHandler(GameWindowProc);
    // Shutdown unregisters the hook only when this is set. It is set before the first failure
    // return, so a failed start still removes the hook.
    m_bHandlerRegistered = true;
    m_System.Initialise(m_hInstance, window);
    if (!config) return false;
    bool null = config->StartupState == TGameConfig::StateNull;

    if (!null) {
        // The string table comes before the memory check because the warning looks its texts up
        // there.
        LoadStringTable();
        RunReport("String table: %d texts", GetStringTable() ? GetStringTable()->CountEntries() : 0);
        TResponseCurveManager::Get().Clear();
        TResponseCurveManager::Get().LoadCurve("AlertsToCheckScalesFreq.txt");
        if (config->GetSystemInfo().GetTotalPhysicalMemory() <= kLowMemory)
            MessageBoxA(window, LookupString("NOT_ENOUGH_RAM").GetData(), LookupString("APP_NAME").GetData(),
                        MB_ICONWARNING | MB_SETFOREGROUND);
    }
    // When only the sprite cursor is used, the handle stays null and the hook hides the Windows
    // pointer.
    if (!SpriteCursorOnly(*config)) {
        m_hCursor = LoadCursorA(m_hInstance, MAKEINTRESOURCEA(kCursorResource));
        if (m_hCursor) SetCursor(m_hCursor);
    }
    // The null state gets a screen too, and shutdown closes it in either case.
    TScreen::Open3D(window, 0, config->m_bStartFullscreen);

    if (null) {
        config->RequestedState = TGameConfig::StateNull;
        SetApplicationState(&NullState);
        RunReport("Entered the null state");
        PeekOnce();
        return true;
    }

    RegisterGameShortcuts();
    GetGameOptions().InitialiseDisplay();
    // The backdrop is set and drawn for ten frames before the slow work of starting the services
    // begins.
    ShowSplashScreen(config->Backdrops[TGameConfig::BackdropLoading].GetData());
    for (int i = 0; i < kSplashFrames; ++i)
        if (TScreen::IsReady()) RenderFrame();

    BringWindowToTop();
    CreateLoadingTaskManager();
    GetSplashWorld(true); // the bar's overlay
    SetLoadingFrameFunction(RenderLoadingFrame);
    TProgressBar* bar = new TProgressBar;
    bar->Start("Initialisation", "InitialisationDefault");
    if (!StartServices(*config, *bar)) {
        // The bar draws in the splash world, which the shutdown deletes: it
        // ends first, with every task of the loading screen.
        bar->SetFinished();
        return false;
    }
    // The finished bar is drawn and held for a moment before SetFinished ends it; without the pump
    // and the wait, the full bar could vanish unseen.
    bar->Finish();
    PumpLoadingScreen();
    SleepForStartup(kLoadingScreenLinger);
    bar->SetFinished();

    config->RequestedState = config->StartupState;
    SetApplicationState(GetAppStateForID(config->StartupState));
    PeekOnce();
    // StartServices turned exclusive mode off, so the mouse is only captured once loading is over
    // and the first state has been entered.
    if (config->m_bMouseExclusive) SetMouseExclusive(true);
    return true;
}

// Input, sound, the task framework, the caches, the entity descriptions and
// the console script, each announced as a stage of the loading bar. False
// when the input devices cannot start (nothing after them is started).
bool TGameApplication::StartServices(TGameConfig& config, TProgressBar& bar) {
    CheckPoint(bar, "Starting Input");
    if (StartGameInput(nullptr).GetCode() != kErrOk) {
        RunReport("The input devices could not start");
        return false;
    }
    // The mouse stays shared with other programs during loading; ApplicationInitialise captures it
    // at the end if the configuration asks for it.
    SetMouseExclusive(false);

    CheckPoint(bar, "Starting Sound");
    OpenGameAudio();

    CheckPoint(bar, "Starting TaskFramework");
    TDVTaskFrameworkImplementation* framework = new TDVTaskFrameworkImplementation;
    // Published before Initialise runs, so code called from there can already find it through
    // GetTaskFramework.
    SetTaskFramework(framework);
    PumpLoadingScreen();
    framework->Initialise();
    PumpLoadingScreen();

    GrannySetMaximumAnimationBindingCount(kMaximumAnimationBindings);
    // The caches get their sizes before the entity descriptions are loaded.
    SizeCaches(config);
    BringWindowToTop();

    CheckPoint(bar, "Loading Entity Description Set");
    LoadEntityDescriptionSet();

    // The console-script resource type is player interaction's; until it is
    // there the script's lines run here.
    ExecuteConsoleScript("autoexecpost.con");
    return true;
}

// A configured size of 0 means "work it out": 512 MB of memory less the 30 MB reserve gives 482
// MB. The result is written back, so later readers of the configuration see the real size rather
// than 0. A configured size other than 0 is kept.
void TGameApplication::SizeCaches(TGameConfig& config) {
    uint32_t total = config.GetSystemInfo().GetTotalPhysicalMemory();
    TAnimationCacheNode::SetAnimationCacheSize(AnimationCacheSize(total));
    if (config.m_iMemoryCacheSize == 0) config.m_iMemoryCacheSize = int(total - kMemoryCacheReserve);
    GetCacheManager().SetSize(uint32_t(config.m_iMemoryCacheSize));
}

void TGameApplication::BringWindowToTop() {
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored; only the stacking order and
    // visibility change.
    if (m_hWindow) SetWindowPos(m_hWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// --- The main loop ---

bool TGameApplication::ApplicationTick() {
    TGameConfig* config = GetGameConfig();
    // False ends the main loop, here and at the end of the tick.
    if (!config) return false;
    ApplyPendingDisplayMode();
    granny_system_clock tickStart, stamp, end;
    GrannyGetSystemSeconds(&tickStart);
    UpdateGameTimers();
    // With no screen ready, the state's frame, the drawing and the audio are skipped, but the
    // timers, state switches and frame count go on. The state and audio times then keep the values
    // of the last frame that ran.
    if (TScreen::IsReady()) {
        GrannyGetSystemSeconds(&stamp);
        if (config->CurrentState && config->CurrentState->Frame) config->CurrentState->Frame();
        GrannyGetSystemSeconds(&end);
        m_TickTimes.StateFrame = GrannyGetSecondsElapsed(&stamp, &end);
        RenderFrame();
        GrannyGetSystemSeconds(&stamp);
        GetGameAudio().Update();
        GrannyGetSystemSeconds(&end);
        m_TickTimes.Audio = GrannyGetSecondsElapsed(&stamp, &end);
    }
    // A switch waits until the frame is over, so a state is never left while its own Frame
    // function is still running.
    PerformStateSwitch();
    GrannyGetSystemSeconds(&end);
    m_TickTimes.Tick = GrannyGetSecondsElapsed(&tickStart, &end);
    // Zero means no limit. With 3, the count goes to 2, then 1, and the third tick reaches 0 and
    // ends the run.
    if (config->FramesToRun > 0 && --config->FramesToRun == 0) return false;
    if (!config->QuitRequested) return true;
    GetGameAudio().SetShutdownMixer();
    return false;
}

// Waits until the game state has run four frames since it was entered.
void TGameApplication::ApplyPendingDisplayMode() {
    if (!m_pDisplayMode) return;
    TGameConfig* config = GetGameConfig();
    // The frame counter has to drop below zero first; until then the request stays stored and is
    // tried again next tick.
    if (config->CurrentState != &GameState || GetGameStateFrameCounter() >= 0) return;
    if (CD3DApplication* device = DXShell_GetD3DApp())
        device->SetMode(m_pDisplayMode->Width, m_pDisplayMode->Height, m_pDisplayMode->Fullscreen,
                        m_pDisplayMode->Flag);
    TracewellDebugPrintf("Display mode %d x %d\n", m_pDisplayMode->Width, m_pDisplayMode->Height);
    ++m_DisplayModesApplied;
    // The request is used up after one pass, even if there was no device to set the mode on.
    delete m_pDisplayMode;
    m_pDisplayMode = nullptr;
}

// An ID outside 0 to 4 is dropped and the state stays.
void TGameApplication::PerformStateSwitch() {
    TGameConfig* config = GetGameConfig();
    if (!config->StatePending) return;
    // The flag is cleared before the new state is entered, so a request made during that entry
    // survives and is served on the next tick.
    config->StatePending = false;
    if (TAppState* state = GetAppStateForID(config->RequestedState)) SetApplicationState(state);
}

void TGameApplication::RequestDisplayMode(int32_t width, int32_t height, bool fullscreen, bool flag) {
    // Only the latest request counts: asking for 800 x 600 and then 1024 x 768 before either is
    // applied leaves just the second.
    delete m_pDisplayMode;
    m_pDisplayMode = new TDisplayModeRequest{width, height, fullscreen, flag};
}

// --- Shutdown ---

void TGameApplication::ApplicationShutdown() {
    TGameConfig* config = GetGameConfig();
    bool null = !config || config->StartupState == TGameConfig::StateNull;
    if (config) {
        // The state's Exit runs first, while the framework, audio and resources it may use still
        // exist; the teardown flag is raised only afterwards.
        if (config->CurrentState && config->CurrentState->Exit) config->CurrentState->Exit();
        config->CurrentState = nullptr;
        config->GameTeardown = true;
    }
    // What start-up made goes whatever state the run ended in: a switch to
    // the null state later in the run must not keep it alive.
    if (!null) ReleaseAllModelRecords();
    DestroyConsole();
    if (!null) StopGameInput();
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework()) {
        framework->Uninitialise();
        framework->Release();
        // The global pointer stays set until both calls are done, so tasks being torn down can
        // still look the framework up, as TDravexGame::Uninitialise does.
        SetTaskFramework(nullptr);
    }
    if (!null) CloseGameAudio();
    // The entities went with the framework; their descriptions go now.
    if (!null) {
        ReleaseLevelSystems();
        ReleaseEntityDescriptionSet();
        // Filled while the object descriptions were read.
        ClearResearchCriticalFailures();
    }
    ReleaseStringTable();
    TScreen::Close3D();
    if (!null) m_ResourceSources.StopCompiling();
    // The backdrop's image set is a resource: it goes before the manager.
    ReleaseSplashScreen();
    DestroyShortcutManager();
    UnregisterGameResourceTypes();
    GetResourceManager().UnregisterFactory(TStringTable::mFactory);
    GetResourceManager().Shutdown();
    m_ResourceSources.Clear();
    GetIntroMovieList().clear(); // what no intro state used up
    // The window hook is still registered at this point, and a message may yet arrive; its null
    // test on the configuration covers that case.
    ReleaseGameConfig();
    if (m_bHandlerRegistered) GetWindowSystem().UnregisterMessageHandler(GameWindowProc);
    m_bHandlerRegistered = false;
}

// Undoes the two loading-screen steps of ApplicationInitialise: the task manager goes, then the
// frame function it worked with.
void TGameApplication::DestroyLoadingTaskManager() {
    ReleaseLoadingTaskManager();
    SetLoadingFrameFunction(nullptr);
}

LRESULT TGameApplication::ForwardWindowMessage(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam) {
    return GetWindowSystem().HandleWindowsMessage(window, message, wParam, lParam);
}

// --- Splash backdrop ---

T2DWorld* TGameApplication::GetSplashWorld(bool create) {
    // With create false this only looks, and may return null; with create true the world is made
    // once and then reused.
    if (!m_pSplashWorld && create) {
        m_pSplashWorld = new T2DWorld;
        AddRenderWorld(m_pSplashWorld, kSplashWorldOrder);
        // The loading bar draws over the backdrop: a level load makes the
        // splash world again after entering the game state released it.
        SetLoadingOverlayWorld(m_pSplashWorld);
    }
    return m_pSplashWorld;
}

void TGameApplication::ShowSplashScreen(const char* backdropName) {
    // The world is made even when no backdrop is named, because the loading bar needs it to draw
    // in.
    GetSplashWorld(true);
    if (!backdropName || !*backdropName) return;
    // The image set is fetched once and its reference kept until ReleaseSplashScreen gives it
    // back.
    if (!m_pSplashImageSet) {
        m_pSplashImageSet = GetResourceAs<TImageSet>("SplashScreens.is");
    }
    // A missing image set counts as a missing label. Both return early, leaving any backdrop
    // already shown and its stored name as they were.
    int index = m_pSplashImageSet ? m_pSplashImageSet->GetLabelID(backdropName) : TImageSet::NotFound;
    if (index == TImageSet::NotFound) {
        TracewellDebugPrintf("Backdrop %s is not in SplashScreens.is\n", backdropName);
        return;
    }
    const TImageRecord& record = m_pSplashImageSet->GetImageRecord(index);
    TOverlaySprite& sprite = EnsureSplashSprite()->GetSprite();
    // A texture that cannot be found leaves the sprite with a null texture instead of the previous
    // picture.
    TTextureCacheNode* node = TTexBank::GetTex(record.mTextureID);
    sprite.SetSpriteTexture(0, node ? node->GetTexture() : nullptr);
    // The record's rectangle selects the part of the texture that holds this backdrop.
    sprite.SetUVRect({record.mUVRect.XMin, record.mUVRect.YMin, record.mUVRect.XMax, record.mUVRect.YMax});
    if (!sprite.GetRenderState()) sprite.SetRenderState(Sprite2DRenderStateP);
    m_SplashBackdrop = backdropName;
}

void TGameApplication::ShowExitBackdrop(const char* backdropName) {
    ShowSplashScreen(backdropName);
    if (!m_pSplashWorld) return;
    // The world was listed at order 7 when it was made, so it is taken out and listed again at its
    // new order.
    RemoveRenderWorld(m_pSplashWorld);
    AddRenderWorld(m_pSplashWorld, kExitBackdropOrder);
}

TSplashSprite* TGameApplication::EnsureSplashSprite() {
    // One sprite serves every backdrop: a new picture replaces the texture on it instead of adding
    // a second sprite.
    if (!m_pSplashSprite) m_pSplashSprite = new TSplashSprite;
    GetSplashWorld(true)->AddObject(m_pSplashSprite);
    return m_pSplashSprite;
}

// Reached from shutdown, the destructor and TDravexGame::Initialise. Every pointer is cleared
// after its release, so a repeated call finds nothing to do.
void TGameApplication::ReleaseSplashScreen() {
    // The overlay and render list must let go of the world before it is deleted, or the next frame
    // would draw through a dangling pointer. An overlay set to some other world is left alone.
    if (m_pSplashWorld && GetLoadingOverlayWorld() == m_pSplashWorld) SetLoadingOverlayWorld(nullptr);
    if (m_pSplashWorld) RemoveRenderWorld(m_pSplashWorld);
    if (m_pSplashImageSet) m_pSplashImageSet->ReleaseRef();
    m_pSplashImageSet = nullptr;
    delete m_pSplashSprite;
    m_pSplashSprite = nullptr;
    delete m_pSplashWorld;
    m_pSplashWorld = nullptr;
    m_SplashBackdrop = TString();
}

// --- Window hook ---

LRESULT GameWindowProc(HWND, unsigned int message, WPARAM wParam, LPARAM) {
    // Returning kNotHandled lets the message go on to its usual handling, while any other value is
    // the final answer.
    switch (message) {
    case WM_SETCURSOR: {
        TGameConfig* config = GetGameConfig();
        if (config && SpriteCursorOnly(*config)) {
            // A null cursor hides the Windows pointer. Returning 0 keeps the default handling from
            // putting the window class's cursor back.
            SetCursor(nullptr);
            return 0;
        }
        TGameApplication* application = GetGameApplication();
        if (application && application->GetCursor()) SetCursor(application->GetCursor());
        return 0;
    }
    // Num Lock may have been switched while another window had the focus.
    case WM_SETFOCUS: RestoreNumLock(); return TWindowSystem::kNotHandled;
    case WM_KEYUP:
        // Pressing the key has already toggled the lock, so it is put back on release.
        if (wParam == kNumLockKey) RestoreNumLock();
        return TWindowSystem::kNotHandled;
    case WM_POWERBROADCAST:
        // Refuses only the suspend query (0) and suspend (4) events; other power events pass
        // through.
        if (wParam == kPowerQuerySuspend || wParam == kPowerSuspend) return kBroadcastQueryDeny;
        return TWindowSystem::kNotHandled;
    default: return TWindowSystem::kNotHandled;
    }
}

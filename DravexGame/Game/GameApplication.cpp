#include "DravexGame/Game/GameApplication.h"

#include "DravexGame/Game/AppStates.h"
#include "DravexGame/Game/Startup.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/Win32Dialog.h"
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32System.h"
#include "Platform/Win32/Win32Window.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/SystemInfo.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {

constexpr WORD kCursorResource = 104;
constexpr WPARAM kPowerQuerySuspend = 0;
constexpr WPARAM kPowerSuspend = 4;
constexpr uint32_t kMemoryCacheReserve = 0x1E00000; // kept back from the main cache

TGameApplication* g_Application = nullptr;
uint32_t g_StartupMemoryInUse = 0;

void PeekOnce() {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

bool SpriteCursorOnly(const TGameConfig& config) { return config.m_bMouseExclusive || config.ForceSpriteCursor; }

} // namespace

TGameApplication* GetGameApplication() { return g_Application; }

uint32_t TGameApplication::GetStartupMemoryInUse() { return g_StartupMemoryInUse; }

TGameApplication::TGameApplication()
    : m_hInstance(nullptr), m_hWindow(nullptr), m_hCursor(nullptr), m_pDisplayMode(nullptr),
      m_DisplayModesApplied(0), m_bHandlerRegistered(false) {
    if (!g_Application) g_Application = this;
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    g_StartupMemoryInUse = status.dwTotalPhys - status.dwAvailPhys;
}

TGameApplication::~TGameApplication() {
    delete m_pDisplayMode;
    if (g_Application == this) g_Application = nullptr;
}

// --- Start-up ---

bool TGameApplication::ApplicationPrepare(HINSTANCE instance, const char* commandLine) {
    m_hInstance = instance;
    if (!TRootContainerBank::GetBank()) GetRootContainerBank();

    const char* line = commandLine ? commandLine : "";
    TString configFile = DravexStartup::GetConfigFileName(line);
    TGameConfig* config = new TGameConfig(configFile, TString(line));
    SetGameConfig(config);
    config->ReadConfig();
    tnfs::path::MakeAbsolute(config->m_ResourcePath);
    if (config->m_ResourcePath.IsEmpty() ||
        config->m_ResourcePath.GetCharacter(config->m_ResourcePath.GetLength() - 1) != '/')
        config->m_ResourcePath.Append('/');
    TracewellDebugPrintf("Configuration read from %s\n", configFile.GetData());

    // The game's own resource types (tile pattern sets, key bindings, console
    // shortcut banks, the string table) register here once they exist.
    GetResourceManager().Initialise();

    if (config->StartupState == TGameConfig::StateNull) return true;
    m_ResourceSources.Mount(*config);
    LoadIntroMovieList();
    return true;
}

// A missing list is no reason to stop: the intro state then moves on at once.
void TGameApplication::LoadIntroMovieList() {
    TLibVector<TString>& movies = GetIntroMovieList();
    movies.clear();
    if (GetGameConfig()->StartupState != TGameConfig::StateIntroMovies) return;
    TLibVector<char*> lines;
    if (!ReadTextLines("IntroMovies.txt", lines)) {
        MessageBoxA(nullptr, "Failed to load IntroMovies.txt!", DravexStartup::kErrorCaption, MB_ICONWARNING);
        return;
    }
    for (char* text : lines) {
        movies.push_back(TString(text));
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text));
    }
}

bool TGameApplication::ApplicationInitialise(HWND window) {
    TGameConfig* config = GetGameConfig();
    m_hWindow = window;
    GetWindowSystem().RegisterMessageHandler(GameWindowProc);
    m_bHandlerRegistered = true;
    m_System.Initialise(m_hInstance, window);
    if (!config) return false;
    bool null = config->StartupState == TGameConfig::StateNull;

    if (!SpriteCursorOnly(*config)) {
        m_hCursor = LoadCursorA(m_hInstance, MAKEINTRESOURCEA(kCursorResource));
        if (m_hCursor) SetCursor(m_hCursor);
    }
    TScreen::Open3D(window, 0, config->m_bStartFullscreen);

    if (null) {
        config->RequestedState = TGameConfig::StateNull;
        SetApplicationState(&NullState);
        PeekOnce();
        return true;
    }

    ShowSplashScreen(config->Backdrops[TGameConfig::BackdropLoading].GetData());
    if (config->m_iMemoryCacheSize == 0)
        config->m_iMemoryCacheSize = int(config->GetSystemInfo().GetTotalPhysicalMemory() - kMemoryCacheReserve);

    if (TResource* script = GetResourceManager().GetResource("autoexecpost.con", 0)) script->ReleaseRef();

    config->RequestedState = config->StartupState;
    SetApplicationState(GetAppStateForID(config->StartupState));
    PeekOnce();
    return true;
}

// --- The main loop ---

bool TGameApplication::ApplicationTick() {
    TGameConfig* config = GetGameConfig();
    if (!config) return false;
    ApplyPendingDisplayMode();
    UpdateGameTimers();
    if (TScreen::IsReady() && config->CurrentState && config->CurrentState->Frame) config->CurrentState->Frame();
    PerformStateSwitch();
    if (config->FramesToRun > 0 && --config->FramesToRun == 0) return false;
    return !config->QuitRequested;
}

// Waits until the game state has run four frames since it was entered.
void TGameApplication::ApplyPendingDisplayMode() {
    if (!m_pDisplayMode) return;
    TGameConfig* config = GetGameConfig();
    if (config->CurrentState != &GameState || GetGameStateFrameCounter() >= 0) return;
    TracewellDebugPrintf("Display mode %d x %d\n", m_pDisplayMode->Width, m_pDisplayMode->Height);
    ++m_DisplayModesApplied;
    delete m_pDisplayMode;
    m_pDisplayMode = nullptr;
}

// An ID outside 0 to 4 is dropped and the state stays.
void TGameApplication::PerformStateSwitch() {
    TGameConfig* config = GetGameConfig();
    if (!config->StatePending) return;
    config->StatePending = false;
    if (TAppState* state = GetAppStateForID(config->RequestedState)) SetApplicationState(state);
}

void TGameApplication::RequestDisplayMode(int32_t width, int32_t height, bool fullscreen, bool flag) {
    delete m_pDisplayMode;
    m_pDisplayMode = new TDisplayModeRequest{width, height, fullscreen, flag};
}

// --- Shutdown ---

void TGameApplication::ApplicationShutdown() {
    TGameConfig* config = GetGameConfig();
    bool null = !config || config->State == TGameConfig::StateNull;
    if (config) {
        if (config->CurrentState && config->CurrentState->Exit) config->CurrentState->Exit();
        config->CurrentState = nullptr;
        config->GameTeardown = true;
    }
    TScreen::Close3D();
    if (!null) m_ResourceSources.StopCompiling();
    GetResourceManager().Shutdown();
    m_ResourceSources.Clear();
    ReleaseSplashScreen();
    GetIntroMovieList().clear(); // what no intro state used up
    ReleaseGameConfig();
    if (m_bHandlerRegistered) GetWindowSystem().UnregisterMessageHandler(GameWindowProc);
    m_bHandlerRegistered = false;
}

// The loading screen keeps no task manager of its own yet.
void TGameApplication::DestroyLoadingTaskManager() {}

LRESULT TGameApplication::ForwardWindowMessage(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam) {
    return GetWindowSystem().HandleWindowsMessage(window, message, wParam, lParam);
}

// --- Splash backdrop ---

void TGameApplication::ShowSplashScreen(const char* backdropName) {
    if (!backdropName || !*backdropName) return;
    m_SplashBackdrop = backdropName;
}

void TGameApplication::ReleaseSplashScreen() { m_SplashBackdrop = TString(); }

// --- Window hook ---

LRESULT GameWindowProc(HWND, unsigned int message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SETCURSOR: {
        TGameConfig* config = GetGameConfig();
        if (config && SpriteCursorOnly(*config)) {
            SetCursor(nullptr);
            return 0;
        }
        return TWindowSystem::kNotHandled;
    }
    case WM_POWERBROADCAST:
        if (wParam == kPowerQuerySuspend || wParam == kPowerSuspend) return kBroadcastQueryDeny;
        return TWindowSystem::kNotHandled;
    default: return TWindowSystem::kNotHandled;
    }
}

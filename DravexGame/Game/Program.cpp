#include "DravexGame/Game/Program.h"

#include "DravexGame/Game/Startup.h"
#include "DravexGame/System/GameConfig.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/Win32Module.h"

#include <cstring>

namespace {
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// The frame count stops here rather than overflow in a long run.
constexpr int kMaxFrameCount = 0x7FFFFFFF;
} // namespace

TDravexProgram::~TDravexProgram() { Shutdown(); }

int TDravexProgram::Run(const char* commandLine) {
    if (!DravexStartup::AllowThisInstance()) return 0;
    DravexStartup::AcquireInstanceMutex();

    const char* text = commandLine ? commandLine : "";
    m_CommandLine.assign(text, text + std::strlen(text) + 1);
    m_WindowParameters = TOpenWindowParameters();
    m_WindowParameters.m_nWidth = kWindowWidth;
    m_WindowParameters.m_nHeight = kWindowHeight;
    GetWindowSystem().Initialise(GetModuleHandleA(nullptr), m_CommandLine.data());

    if (Prepare() && OpenWindow()) MainLoop();
    Shutdown();
    return 0;
}

// Reads the game configuration, which opens the debug log, and installs it
// as the global one.
bool TDravexProgram::Prepare() {
    const char* commandLine = m_CommandLine.data();
    TString configFile = DravexStartup::GetConfigFileName(commandLine);
    TGameConfig* config = new TGameConfig(configFile, TString(commandLine));
    SetGameConfig(config);
    config->ReadConfig();
    m_pConfig = config;
    m_pConfig->BeginSectionRead("Debug");
    m_FramesToRun = m_pConfig->ReadInt("Frames to run", "0");
    if (m_FramesToRun < 0) m_FramesToRun = 0;
    TracewellDebugPrintf("Configuration read from %s\n", configFile.GetData());
    return true;
}

bool TDravexProgram::OpenWindow() {
    m_WindowParameters.m_Title = kProductName;
    TError created = GetWindowSystem().CreateMorvikWindow(&m_WindowParameters);
    if (!created) {
        TracewellDebugPrintf("The main window could not be created (error 0x%x)\n",
                             static_cast<unsigned int>(created.GetCode()));
        return false;
    }
    m_bWindowCreated = true;
    GetWindowSystem().OpenMorvikWindow(&m_WindowParameters);
    TracewellDebugPrintf("Main window open, %d x %d\n", m_WindowParameters.m_nWidth, m_WindowParameters.m_nHeight);
    return true;
}

void TDravexProgram::MainLoop() {
    TProcessWindowParameters pump;
    m_FramesRun = 0;
    int framesLeft = m_FramesToRun;
    while (!pump.m_bQuit) {
        GetWindowSystem().ProcessWindow(&pump);
        if (pump.m_bQuit) break;
        if (m_FramesRun < kMaxFrameCount) ++m_FramesRun;
        if (framesLeft > 0 && --framesLeft == 0) break;
    }
    TracewellDebugPrintf("Main loop ended after %d frames\n", m_FramesRun);
}

// Configuration (and with it the log) first, then the window, the window
// system and the single-instance mutex. Safe to call twice.
void TDravexProgram::Shutdown() {
    if (m_pConfig) {
        TracewellDebugOutput("Shutting down\n");
        ReleaseGameConfig();
        m_pConfig = nullptr;
    }
    if (m_bWindowCreated) {
        GetWindowSystem().KillWindow(&m_WindowParameters);
        m_bWindowCreated = false;
    }
    if (GetWindowSystem().IsInitialised()) GetWindowSystem().Terminate();
    DravexStartup::ReleaseInstanceMutex();
}

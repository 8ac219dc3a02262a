#include "DravexGame/Game/Program.h"

#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/Startup.h"
#include "DravexGame/Game/StartupRegistrations.h"
#include "DravexGame/System/GameConfig.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/Win32Module.h"
#include "Platform/Win32/Win32Time.h"
#include "TarnBase/General/LibAllocator.h"

#include <cstring>

namespace {
constexpr int kStartupWidth = 800;
constexpr int kStartupHeight = 600;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// The frame count stops here rather than overflow in a long run.
constexpr int kMaxFrameCount = 0x7FFFFFFF;
} // namespace

// There is no Direct3D here, so the check of the installed DirectX version
// that precedes the registrations has nothing to ask and is left out.
int TDravexProgram::Run(const char* commandLine) {
    if (!DravexStartup::AllowThisInstance()) return 0;
    DravexStartup::AcquireInstanceMutex();
    GetAllocatorInstance();
    DravexStartup::RegisterStartupFactories();
    RegisterTrackers();

    const char* text = commandLine ? commandLine : "";
    m_CommandLine.assign(text, text + std::strlen(text) + 1);
    m_WindowParameters = TOpenWindowParameters();
    m_WindowParameters.m_Title = kStartupTitle;
    m_WindowParameters.m_nWidth = kStartupWidth;
    m_WindowParameters.m_nHeight = kStartupHeight;
    m_WindowParameters.m_bSizeable = true;
    m_FramesRun = 0;
    {
        TGameApplication application;
        m_WindowParameters.m_nWidth = kWindowWidth;
        m_WindowParameters.m_nHeight = kWindowHeight;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        GetWindowSystem().Initialise(instance, m_CommandLine.data());
        application.ApplicationPrepare(instance, m_CommandLine.data());

        m_WindowParameters.m_Title = kProductName;
        m_WindowParameters.m_pIconName = MAKEINTRESOURCEA(kIconResource);
        TError created = GetWindowSystem().CreateMorvikWindow(&m_WindowParameters);
        if (created) {
            GetWindowSystem().OpenMorvikWindow(&m_WindowParameters);
            application.ApplicationInitialise(m_WindowParameters.m_hWnd);
            MainLoop(application);
        } else {
            TracewellDebugPrintf("The main window could not be created (error 0x%x)\n",
                                 static_cast<unsigned int>(created.GetCode()));
        }

        TracewellDebugOutput("Shutting down\n");
        application.ApplicationShutdown();
        if (created) GetWindowSystem().KillWindow(&m_WindowParameters);
        application.DestroyLoadingTaskManager();
        GetWindowSystem().Terminate();
    }
    m_WindowParameters.m_Title = TString();
    UnregisterTrackers();
    DravexStartup::ReleaseStartupRegistrations();
    DravexStartup::ReleaseInstanceMutex();
    return 0;
}

void TDravexProgram::MainLoop(TGameApplication& application) {
    TGameConfig* config = GetGameConfig();
    bool yield = config && config->YieldEachFrame;
    TProcessWindowParameters pump;
    while (!pump.m_bQuit) {
        GetWindowSystem().ProcessWindow(&pump);
        if (yield) Sleep(1);
        if (m_FramesRun < kMaxFrameCount) ++m_FramesRun;
        if (!application.ApplicationTick() || pump.m_bQuit) break;
    }
    TracewellDebugPrintf("Main loop ended after %d frames\n", m_FramesRun);
}

void TDravexProgram::RegisterTrackers() {
    TFunctionTracker::RegisterListener(&m_TimeTracker);
    TFunctionTracker::RegisterListener(&m_MemoryTracker);
}

void TDravexProgram::UnregisterTrackers() {
    TFunctionTracker::UnRegisterListener(&m_TimeTracker);
    TFunctionTracker::UnRegisterListener(&m_MemoryTracker);
}

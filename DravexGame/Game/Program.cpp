/*
 * Runs the program from its first checks to its exit code. Run takes the instance mutex, registers
 * factories, log callback and trackers, and builds the application object in an inner scope, so
 * that it is gone before those registrations are released. MainLoop then alternates the window
 * system's message pass with an application tick until the pump, the application or the frame
 * observer asks to stop. A close signal leaves by the same way, because it is turned into a
 * WM_CLOSE message. Failures are collected as text and decide the exit code at the end.
 */
#include "DravexGame/Game/Program.h"

#include "DravexGame/Game/LevelLoading.h"

#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Game/CloseRequest.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/Game/SplashDialog.h"
#include "DravexGame/Game/Startup.h"
#include "DravexGame/Game/StartupRegistrations.h"
#include "DravexGame/System/GameConfig.h"
#include "Middleware/Granny/GrannyRuntime.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/DebugLogger.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnSound/SubBand/DiskStream.h"
#include "TarnSound/SubBand/MixerEngine.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {
constexpr int kStartupWidth = 800;
constexpr int kStartupHeight = 600;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// The frame count stops here rather than overflow in a long run.
constexpr int kMaxFrameCount = 0x7FFFFFFF;
constexpr int32_t kRequiredDirectX = 0x90002;
constexpr const char* kRequiredDirectXText = "9b";
constexpr const char* kDirectXPage = "https://www.microsoft.com/directx";

// SIGINT and SIGTERM ask for the main window's close, so that the normal
// shutdown runs.
extern "C" void OnCloseSignal(int signal) { RequestClose(signal); }

// The signal handlers for the length of one run.
class TCloseSignals {
public:
    TCloseSignals() {
        // A request left from an earlier run would close this one at its first frame, so it is
        // cleared before the new handlers can record another.
        ClearCloseRequest();
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &mOldInterrupt);
        sigaction(SIGTERM, &action, &mOldTerminate);
    }
    // Puts back whatever handlers the constructor found, so a caller that runs the program inside
    // its own process keeps its own signal handling.
    ~TCloseSignals() {
        sigaction(SIGINT, &mOldInterrupt, nullptr);
        sigaction(SIGTERM, &mOldTerminate, nullptr);
    }
    TCloseSignals(const TCloseSignals&) = delete;
    TCloseSignals& operator=(const TCloseSignals&) = delete;

private:
    struct sigaction mOldInterrupt {};
    struct sigaction mOldTerminate {};
};

// Where the configuration put the debug log, as an absolute path; empty
// when it keeps none. created is false when the log was asked for but its
// file could not be made.
TString DebugLogPath(bool& created) {
    created = false;
    TGameConfig* config = GetGameConfig();
    if (!config || !config->GetDebugLogger()) return {};
    created = config->GetDebugLogger()->IsOpen();
    // Reading a value means switching the configuration's current section, so the caller's section
    // is remembered here and selected again after the read.
    TString section = config->GetCurrentSection();
    config->BeginSectionRead("Debug");
    TString name = config->ReadString("Debug output log file", "");
    config->BeginSectionRead(section.GetData() ? section.GetData() : "");
    if (name.IsEmpty()) return {};
    // A bare file name goes into the debug output folder, while a name that holds a slash of
    // either kind is taken as a path of its own. FindAny gives a negative result when it finds
    // neither.
    if (name.FindAny("/\\") < 0) name = config->m_DebugOutputPath.Plus(name);
    char absolute[4096];
    if (_fullpath(absolute, name, sizeof absolute)) name = absolute;
    return name;
}

// The sound configuration asks for a capture of the mix; when its file
// could not be made, the run records no sound and the terminal says so.
void ReportSoundCapture() {
    const TDiskStream* capture = SubBandManager.GetDiskStream();
    // No capture stream means that none was asked for, and a true write result means that its file
    // was made; both cases need no report.
    if (!capture || capture->GetWriteResult()) return;
    char absolute[4096];
    const char* name = _fullpath(absolute, capture->GetFileName(), sizeof absolute) ? absolute : capture->GetFileName();
    RunReport("The sound capture %s could not be created: this run records no sound", name);
}

// The resident memory of the process in kilobytes; 0 when it cannot be read.
long ResidentKilobytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long pages = 0, resident = 0;
    int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    // The second number in statm counts resident pages, not bytes. With 4096-byte pages the factor
    // is 4, so 5000 pages give 20000 KB.
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The processor time this thread has used, in seconds.
double ThreadCpuSeconds() {
    // This clock stands still while the thread sleeps or waits, so a tick's figure shows work done
    // and not elapsed time.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

bool CheckDirectXVersion(int32_t required, const char* requiredText) {
    char versionText[10] = {};
    int32_t installed = GetDXVersion(versionText, sizeof versionText);
    char description[128];
    if (installed < 0)
        std::snprintf(description, sizeof description, "Unknown version of DirectX installed");
    else if (installed != 0)
        std::snprintf(description, sizeof description, "DirectX %s is installed", versionText);
    else
        std::snprintf(description, sizeof description, "DirectX is not installed");
    // A negative result (unknown version) and 0 (not installed) both lie below a positive
    // requirement, so they end in the message box too. For example, 0x90001 fails against 0x90002,
    // and 0x90002 passes.
    if (installed >= required) return true;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Dravex requires DirectX %s or later to be installed.\n%s.\nPlease install DirectX from the game CD "
                  "or download the latest version from %s.\nDravex will now exit.",
                  requiredText, description, kDirectXPage);
    MessageBoxA(nullptr, text, "Dravex Fatal Error", MB_ICONERROR);
    return false;
}

int TDravexProgram::Run(const char* commandLine) {
    SetRunReportToTerminal(m_bTerminalReport);
    // Both checks return before the mutex, the factories and the trackers are taken, so these
    // early exits have none of them to release.
    if (!DravexStartup::AllowThisInstance()) return 0;
    if (!CheckDirectXVersion(kRequiredDirectX, kRequiredDirectXText)) return 1;
    DravexStartup::AcquireInstanceMutex();
    GetAllocatorInstance();
    DravexStartup::RegisterStartupFactories();
    granny_log_callback logCallback;
    // The callback structure lives on this stack frame. The log callback is set back to null near
    // the end of Run, before the structure goes out of scope.
    logCallback.Function = GrannyError;
    GrannySetLogCallback(&logCallback);
    SetAnimationPlayLogging(true);
    RegisterTrackers();
    TCloseSignals signals;

    const char* text = commandLine ? commandLine : "";
    // The extra 1 copies the terminating zero as well, since the buffer is handed on as a C
    // string. A null command line becomes an empty string, so data() still points at one valid
    // character.
    m_CommandLine.assign(text, text + std::strlen(text) + 1);
    m_WindowParameters = TOpenWindowParameters();
    m_WindowParameters.m_Title = kStartupTitle;
    m_WindowParameters.m_nWidth = kStartupWidth;
    m_WindowParameters.m_nHeight = kStartupHeight;
    m_WindowParameters.m_bSizeable = true;
    m_FramesRun = 0;
    ClearRunFailures();
    bool started = false;
    bool logCreated = false;
    TString logFile;
    {
        // The inner scope destroys the application before the trackers and start-up registrations
        // below it are released.
        TGameApplication application;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        HWND splash = DravexStartup::ShowSplashDialog(instance);
        m_WindowParameters.m_nWidth = kWindowWidth;
        m_WindowParameters.m_nHeight = kWindowHeight;
        GetWindowSystem().Initialise(instance, m_CommandLine.data());
        application.ApplicationPrepare(instance, m_CommandLine.data());
        // The path can be read only now, because ApplicationPrepare is the step that sets up the
        // configuration and its debug log.
        logFile = DebugLogPath(logCreated);
        if (!logFile.IsEmpty() && !logCreated)
            RunReport("The debug log %s could not be created: this run keeps no log", logFile.GetData());

        m_WindowParameters.m_Title = kProductName;
        m_WindowParameters.m_pIconName = MAKEINTRESOURCEA(kIconResource);
        if (splash) DestroyWindow(splash);
        TError created = GetWindowSystem().CreateMorvikWindow(&m_WindowParameters);
        // TError reads as true here when the window was made. Without a window, opening,
        // initialisation and the main loop are skipped, but the shutdown below still runs.
        if (created) {
            GetWindowSystem().OpenMorvikWindow(&m_WindowParameters);
            started = application.ApplicationInitialise(m_WindowParameters.m_hWnd);
            ReportSoundCapture();
            // The loop is entered even when initialisation returned false; started keeps that
            // result for the save, the final report and the exit code.
            MainLoop(application);
        } else {
            RunReport("The main window could not be created (error 0x%x)",
                      static_cast<unsigned int>(created.GetCode()));
        }

        RunReport("Ran %d frames (%u rendered)", m_FramesRun, TScreen::GetFrameCounter());
        // The level has to be saved while it still exists, so this comes before
        // ApplicationShutdown.
        if (started && IsLevelInPlay()) SaveLevelInPlay();
        TracewellDebugOutput("Shutting down\n");
        application.ApplicationShutdown();
        if (created) GetWindowSystem().KillWindow(&m_WindowParameters);
        application.DestroyLoadingTaskManager();
        GetWindowSystem().Terminate();
    }
    m_WindowParameters.m_Title = TString();
    UnregisterTrackers();
    DravexStartup::ReleaseStartupRegistrations();
    SetAnimationPlayLogging(false);
    GrannySetLogCallback(nullptr);
    DravexStartup::ReleaseInstanceMutex();
    // The run failed when it did not start, when its level did not load or
    // when its final save was not written.
    std::string failure = !started ? "the start-up failed" : "";
    // A level failure replaces the text, which is still empty when started is true, and a save
    // failure is added after "; ". With both, the line reads "the level ...; ..." and the exit
    // code is 1.
    if (started && *GetLevelLoadFailure()) failure = std::string("the level ") + GetLevelLoadFailure();
    if (started && *GetRunSaveFailure()) failure += (failure.empty() ? "" : "; ") + std::string(GetRunSaveFailure());
    if (m_bTerminalReport) {
        if (!failure.empty()) std::printf("Exit status 1: %s\n", failure.c_str());
        std::printf("Shut down%s. Debug log: %s\n", started ? "" : " after a failed start-up",
                    logFile.IsEmpty() || !logCreated ? "(none)" : logFile.GetData());
        std::fflush(stdout);
    }
    SetRunReportToTerminal(false);
    return failure.empty() ? 0 : 1;
}

void TDravexProgram::MainLoop(TGameApplication& application) {
    TGameConfig* config = GetGameConfig();
    bool yield = config && config->YieldEachFrame;
    int memoryEvery = config ? config->MemoryReportFrames : 0;
    long firstMemory = 0;
    TProcessWindowParameters pump;
    bool closeSent = false;
    // The observer's call for frame 0 can refuse the run: the loop condition then fails at once
    // and no tick is made.
    if (m_FrameObserver && !m_FrameObserver(0, 0.0)) pump.m_bQuit = true;
    while (!pump.m_bQuit) {
        // The signal stays pending after it is seen, so closeSent keeps the loop from posting
        // WM_CLOSE again on each following frame until the window is gone.
        if (PendingCloseSignal() && !closeSent) {
            // As if the user had closed the window.
            RunReport("Signal %d: closing the main window", PendingCloseSignal());
            PostMessageA(m_WindowParameters.m_hWnd, WM_CLOSE, 0, 0);
            closeSent = true;
        }
        GetWindowSystem().ProcessWindow(&pump);
        if (yield) Sleep(1);
        // Counted before the tick, so the observer sees 1 for the first one.
        if (m_FramesRun < kMaxFrameCount) ++m_FramesRun;
        double tickStart = m_FrameObserver ? ThreadCpuSeconds() : 0.0;
        // The tick comes first in the condition, so it runs once more even when the message pass
        // has just set m_bQuit.
        bool more = application.ApplicationTick() && !pump.m_bQuit;
        if (m_FrameObserver && !m_FrameObserver(m_FramesRun, ThreadCpuSeconds() - tickStart)) more = false;
        if (memoryEvery > 0 && m_FramesRun % memoryEvery == 0) {
            long resident = ResidentKilobytes();
            // The first report sets the base for later ones. With memoryEvery at 600, frame 600
            // shows +0 KB, and frame 1200 shows the change since frame 600.
            if (!firstMemory) firstMemory = resident;
            RunReport("Frame %d: resident memory %ld KB (%+ld KB since frame %d)", m_FramesRun, resident,
                      resident - firstMemory, memoryEvery);
        }
        if (!more) break;
    }
    TracewellDebugPrintf("Main loop ended after %d frames\n", m_FramesRun);
}

// The trackers are registered by the address of members of this object, so UnregisterTrackers has
// to run before the object is destroyed.
void TDravexProgram::RegisterTrackers() {
    TFunctionTracker::RegisterListener(&m_TimeTracker);
    TFunctionTracker::RegisterListener(&m_MemoryTracker);
}

void TDravexProgram::UnregisterTrackers() {
    TFunctionTracker::UnRegisterListener(&m_TimeTracker);
    TFunctionTracker::UnRegisterListener(&m_MemoryTracker);
}

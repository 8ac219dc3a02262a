#pragma once
// TDravexProgram: the program entry. Run takes the program from the
// single-instance check through the start-up registrations, the window
// system, the application object's preparation (configuration, debug log,
// resource sources), the main window and its initialisation to the main
// loop, and shuts everything down again in the reverse order.
#include "TarnBase/General/FunctionTrackers.h"
#include "TarnBase/General/Runtime/ComponentManager.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TDravexProgram {
public:
    // The window's title and icon before and after the configuration is read.
    static constexpr const char* kStartupTitle = "Morvik Application";
    static constexpr const char* kProductName = "Dravex";
    static constexpr int kIconResource = 155;

    TDravexProgram() = default;
    TDravexProgram(const TDravexProgram&) = delete;
    TDravexProgram& operator=(const TDravexProgram&) = delete;

    // The whole run; returns the exit code: 0 after a normal run (or when
    // the user refused a second instance), 1 when start-up failed (DirectX
    // too old, no main window, or the initialisation failed).
    int Run(const char* commandLine);
    // Whether the run tells the terminal what it did (the program does;
    // tests need not).
    void SetTerminalReport(bool on) { m_bTerminalReport = on; }

    // The ticks the main loop ran in the last Run.
    int GetFramesRun() const { return m_FramesRun; }

    // Called once with frame 0 when start-up is done and before the first
    // tick, then after every tick of the main loop with the tick's number
    // (from 1) and the processor time the tick took on the main thread, in
    // seconds. A false return ends the loop (at frame 0, before any tick).
    // Benchmarks and tools that drive the game use it; the program sets none.
    typedef std::function<bool(int frame, double cpuSeconds)> TFrameObserver;
    void SetFrameObserver(TFrameObserver observer) { m_FrameObserver = std::move(observer); }

private:
    void RegisterTrackers();
    void UnregisterTrackers();
    void MainLoop(class TGameApplication& application);

    // The program's component manager, there for its whole run; the game
    // itself builds no component trees with it.
    TComponentManager m_Components;
    std::vector<char> m_CommandLine; // the window system keeps a pointer into it
    TOpenWindowParameters m_WindowParameters;
    TFunctionTimeTracker m_TimeTracker;
    TFunctionMemoryTracker m_MemoryTracker;
    TFrameObserver m_FrameObserver;
    int m_FramesRun = 0;
    bool m_bTerminalReport = false;
};

// True when the installed DirectX is at least required; otherwise the fatal
// message box naming both versions, and false.
bool CheckDirectXVersion(int32_t required, const char* requiredText);

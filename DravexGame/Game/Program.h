#pragma once
// TDravexProgram: the bare program around the main loop. Run takes the
// program from the single-instance check through its configuration, debug
// log and main window to the message pump, and shuts everything down again
// in the reverse order. The application object, resources and game states
// come later and slot in between.
#include "TarnBase/General/StringInt.h"
#include "TarnBase/General/WindowSystem.h"

#include <vector>

class TGameConfig;

class TDravexProgram {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;

    // The window's title once the configuration is read.
    static constexpr const char* kProductName = "Dravex";

    TDravexProgram() = default;
    ~TDravexProgram();
    TDravexProgram(const TDravexProgram&) = delete;
    TDravexProgram& operator=(const TDravexProgram&) = delete;

    // The whole run; returns the exit code (0).
    int Run(const char* commandLine);

    // The frames the main loop ran in the last Run.
    int GetFramesRun() const { return m_FramesRun; }

private:
    bool Prepare();
    bool OpenWindow();
    void MainLoop();
    void Shutdown();

    std::vector<char> m_CommandLine; // the window system keeps a pointer into it
    TOpenWindowParameters m_WindowParameters;
    TGameConfig* m_pConfig = nullptr; // the global game configuration while it runs
    bool m_bWindowCreated = false;
    int m_FramesToRun = 0; // 0: until the window is closed
    int m_FramesRun = 0;
};

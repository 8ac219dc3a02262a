#pragma once
// The developer overlay over a level in play (TPerformanceInfo, the first
// root task): with DF_FPS the timing page (frame rate, the step times of the
// tick, the game frame and the renderer, memory, sprites and particles),
// optionally logged a row a page to "PerfLog.csv" in the debug output
// folder (the data tree's temp folder); with DF_ShowInfo alone the
// information page (game date and time, the point and entity under the
// cursor). Thirty-five text lines in the effects' 2D world, each keeping
// its last text until a page writes it again.
#include <cstdint>
#include <string>

class TText;

constexpr int kPerformanceLineCount = 35;

// The overlay's line (null while the overlay is not built).
const TText* GetPerformanceLine(int index);
// Where the performance log is written.
std::string GetPerformanceLogPath();
// Closes the performance log (program exit); the next logged page opens it
// anew.
void ClosePerformanceLog();

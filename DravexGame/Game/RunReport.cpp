/*
 * Formats one line, sends it to the debug log and, while the flag is set, to standard output as
 * well.
 */
#include "DravexGame/Game/RunReport.h"

#include "Platform/Tracewell/Tracewell.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool g_ToTerminal = false;
}

void SetRunReportToTerminal(bool on) { g_ToTerminal = on; }

void RunReport(const char* format, ...) {
    // Longer text is cut to 1023 characters plus the terminating zero.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    TracewellDebugPrintf("%s\n", line);
    if (g_ToTerminal) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
}

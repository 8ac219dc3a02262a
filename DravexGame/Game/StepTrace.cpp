/*
 * Passes step names to one hook; without one, nothing happens.
 */
#include "DravexGame/Game/StepTrace.h"

namespace {
TStepTrace g_Trace = nullptr;
} // namespace

void SetStepTrace(TStepTrace trace) { g_Trace = trace; }

void TraceStep(const char* step) {
    if (g_Trace) g_Trace(step);
}

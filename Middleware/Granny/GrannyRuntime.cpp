/*
 * Holds the log callback and the binding limit in plain globals with no lock, and calls the
 * callback directly on the thread that logs.
 */
#include "Middleware/Granny/GrannyRuntime.h"

namespace {
granny_log_callback g_LogCallback;
int32_t g_MaximumBindings = 0;
} // namespace

// Null restores the empty callback, which silences GrannyLogMessage. UserData is copied as a
// pointer only, so its target must outlive the setting.
void GrannySetLogCallback(const granny_log_callback* callback) {
    g_LogCallback = callback ? *callback : granny_log_callback();
}

void GrannyGetLogCallback(granny_log_callback* result) {
    if (result) *result = g_LogCallback;
}

void GrannyLogMessage(int type, int origin, const char* message) {
    if (g_LogCallback.Function)
        g_LogCallback.Function(type, origin, __FILE__, __LINE__, message, g_LogCallback.UserData);
}

void GrannySetMaximumAnimationBindingCount(int32_t count) { g_MaximumBindings = count; }
int32_t GrannyGetMaximumAnimationBindingCount() { return g_MaximumBindings; }

/*
 * Keeps the requesting signal's number in a volatile sig_atomic_t, which signal handlers may
 * write.
 */
#include "DravexGame/Game/CloseRequest.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t g_CloseSignal = 0;
}

void RequestClose(int signal) { g_CloseSignal = signal; }
int PendingCloseSignal() { return int(g_CloseSignal); }
void ClearCloseRequest() { g_CloseSignal = 0; }

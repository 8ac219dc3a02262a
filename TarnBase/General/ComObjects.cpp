/*
 * Initialises COM on the first call, on that caller's thread, and registers the matching
 * CoUninitialize to run at exit.
 */
#include "TarnBase/General/ComObjects.h"

#include "Platform/Win32/windows.h"

#include <cstdlib>
#include <mutex>

namespace {
void UninitialiseAtExit() { CoUninitialize(); }
} // namespace

void EnsureComObjectsInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        CoInitialize(nullptr);
        std::atexit(UninitialiseAtExit);
    });
}

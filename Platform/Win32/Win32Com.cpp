/*
 * Counts COM initialisations per thread; surplus CoUninitialize calls leave the count at zero.
 */
#include "Platform/Win32/Win32Com.h"

namespace {
thread_local int t_comInits = 0;
}

HRESULT CoInitialize(LPVOID) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (t_comInits > 0) --t_comInits;
}

int Win32ComInitCount() { return t_comInits; }

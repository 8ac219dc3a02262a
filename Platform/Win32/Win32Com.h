#pragma once
// COM initialisation, counted per thread; no COM objects exist headless.
#include "Platform/Win32/Win32Types.h"

typedef LONG HRESULT;
#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#endif

// S_OK for the thread's first initialisation, S_FALSE for each further one.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// Test seam: how many initialisations of the calling thread are not undone.
int Win32ComInitCount();

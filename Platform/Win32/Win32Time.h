#pragma once
// Sleeping and the millisecond tick count.
#include "Platform/Win32/Win32Types.h"

void Sleep(DWORD milliseconds);
DWORD GetTickCount();

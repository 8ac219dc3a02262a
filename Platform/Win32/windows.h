#pragma once
// Win32 stand-in: the calls the system makes of Windows, realised on Linux.
// Each slice of the API lives in a small header of its own; this umbrella
// pulls in every slice, as <windows.h> does on the real platform.
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Debug.h"
#include "Platform/Win32/Win32Sync.h"
#include "Platform/Win32/Win32Time.h"
#include "Platform/Win32/Win32Crt.h"

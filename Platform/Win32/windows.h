#pragma once
// Win32 stand-in: the calls the system makes of Windows, realised on Linux.
// Each slice of the API lives in a small header of its own; this umbrella
// pulls in every slice, as <windows.h> does on the real platform.
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Debug.h"
#include "Platform/Win32/Win32Sync.h"
#include "Platform/Win32/Win32Time.h"
#include "Platform/Win32/Win32Timer.h"
#include "Platform/Win32/Win32Thread.h"
#include "Platform/Win32/Win32System.h"
#include "Platform/Win32/Win32Crt.h"
#include "Platform/Win32/Win32Text.h"
#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Handle.h"
#include "Platform/Win32/Win32Path.h"
#include "Platform/Win32/Win32FileTime.h"
#include "Platform/Win32/Win32File.h"
#include "Platform/Win32/Win32FileSystem.h"
#include "Platform/Win32/Win32Module.h"
#include "Platform/Win32/Win32Window.h"
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32Dialog.h"
#include "Platform/Win32/Win32Com.h"

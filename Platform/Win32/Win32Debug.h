#pragma once
// Debugger output and breakpoints.
#include "Platform/Win32/Win32Types.h"

#include <functional>

// Sends text to the debugger. Headless, the text goes to every hook that
// listens (tests install one) and, when the environment variable
// DRAVEX_DEBUG_STDERR is set, to standard error.
void OutputDebugStringA(LPCSTR text);

// Raises a breakpoint. With no debugger attached the process ends (SIGTRAP);
// tests replace the action through SetDebugBreakHandler.
void DebugBreak();

// Test seams.
using Win32DebugHook = std::function<void(const char*)>;
int Win32AddDebugOutputHook(Win32DebugHook hook); // returns a handle
void Win32RemoveDebugOutputHook(int handle);
using Win32BreakHandler = void (*)();
Win32BreakHandler SetDebugBreakHandler(Win32BreakHandler handler); // returns the previous one

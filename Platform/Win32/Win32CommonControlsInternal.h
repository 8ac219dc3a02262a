#pragma once
// Between the dialog code and the common controls of the stand-in.
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Window.h"

// Registers the window classes of the common controls (the check-box
// button among them); the dialog code calls it before it builds controls.
void Win32RegisterCommonControlClasses();

// The procedure of plain controls: what every control does with the messages
// it does not answer itself.
LRESULT CALLBACK Win32PlainControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#pragma once
// Kernel handles. Every object the stand-in hands out as a HANDLE derives
// from Win32KernelObject, so that the one CloseHandle closes any of them
// (a file, and whatever other slices add).
#include "Platform/Win32/Win32Types.h"

struct Win32KernelObject {
    virtual ~Win32KernelObject() = default;
};

// Destroys the object behind the handle. FALSE for null and
// INVALID_HANDLE_VALUE.
BOOL CloseHandle(HANDLE handle);

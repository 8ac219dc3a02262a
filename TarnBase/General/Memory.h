#pragma once
// TMemory: one snapshot of the machine's memory status, taken by Init, and
// its text form.
#include "TarnBase/General/Strings/StringInt.h"

#include "Platform/Win32/windows.h"

#include <cstdint>

class TMemory {
public:
    static void Init();

    static int GetMemoryLoad() { return int(m_Status.dwMemoryLoad); }
    static uint64_t GetTotalPhysicalMemory() { return m_Status.dwTotalPhys; }
    static uint64_t GetAvailablePhysicalMemory() { return m_Status.dwAvailPhys; }
    static uint64_t GetTotalPageFileMemory() { return m_Status.dwTotalPageFile; }
    static uint64_t GetAvailablePageFileMemory() { return m_Status.dwAvailPageFile; }
    static uint64_t GetTotalVirtualMemory() { return m_Status.dwTotalVirtual; }
    static uint64_t GetAvailableVirtualMemory() { return m_Status.dwAvailVirtual; }

    // Appends the snapshot as text, sizes in kilobytes.
    static void Describe(TString* text);

    static MEMORYSTATUS m_Status;
};

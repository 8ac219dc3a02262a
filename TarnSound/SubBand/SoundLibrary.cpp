// Start-up of the sound library: runs before every other static object of
// the library (init_priority), so that the engine and the managers find the
// processor information, the time stamps and the tables ready.
#include "TarnSound/SubBand/SoundLibrary.h"

#include "TarnBase/General/CPU.h"
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/Memory.h"

#include "Platform/Win32/windows.h"

#include <cmath>
#include <cstring>

float FastSin_LUT[257];
float FastAcos_LUT[257];
float s_fFastPow10_LUT[257];

namespace {

uint64_t gTimeStampBase = 0;
// Starts at 1, like the divisor below, so a stamp taken before InitFastTimeStamp does not divide
// by zero.
uint32_t gTicksPerMilliSecond = 1;
uint32_t gTicksPerMicroSecond = 1;

void FillTables() {
    const double twoPi = 6.283185307179586476925286766559;
    for (int i = 0; i < 256; ++i) FastSin_LUT[i] = float(std::sin(i * twoPi / 256.0));
    // Copied rather than computed, so a full turn gives exactly the value of angle 0 and not a
    // rounding remainder.
    FastSin_LUT[256] = FastSin_LUT[0];
    // Index 0 stands for -1 (pi), 128 for 0 (half pi) and 256 for 1 (0).
    for (int i = 0; i <= 256; ++i) FastAcos_LUT[i] = float(std::acos((i - 128) / 128.0));
    // Eight decades over 256 steps: index 32 gives 0.1 and index 256 gives 1e-8.
    for (int i = 0; i <= 256; ++i) s_fFastPow10_LUT[i] = float(std::pow(10.0, -8.0 * i / 256.0));
}

struct TSoundLibraryStartUp {
    TSoundLibraryStartUp() {
        TMemory::Init();
        TCPU::Identify();
        InitFastTimeStamp();
        FillTables();
    }
};

// Exists only for its constructor. Lower priorities run first, so the lock below, at 102, is built
// after this start-up.
TSoundLibraryStartUp gStartUp __attribute__((init_priority(101)));

} // namespace

TCriticalSection PFTS_Thread_Lock __attribute__((init_priority(102)));

// Calling it again moves the base, and both time stamps count from 0 again.
void InitFastTimeStamp() {
    gTimeStampBase = TCPU::GetCycleCount();
    // A speed of 0 (no measurement) would divide by zero: count ticks as they come.
    uint64_t perMilliSecond = TCPU::GetSpeed() / 1000;
    // Whole ticks only: a speed of 2999500000 gives 2999 ticks per microsecond.
    uint64_t perMicroSecond = TCPU::GetSpeed() / 1000000;
    gTicksPerMilliSecond = perMilliSecond ? uint32_t(perMilliSecond) : 1;
    gTicksPerMicroSecond = perMicroSecond ? uint32_t(perMicroSecond) : 1;
}

uint32_t GetFastTimeStamp() { return uint32_t((TCPU::GetCycleCount() - gTimeStampBase) / gTicksPerMilliSecond); }

// The 32-bit result wraps after about 71.6 minutes, the millisecond stamp after about 49.7 days.
// Unsigned differences stay right across one wrap.
uint32_t GetFastTimeStamp_MicroSeconds() {
    return uint32_t((TCPU::GetCycleCount() - gTimeStampBase) / gTicksPerMicroSecond);
}

int64_t CyclesToMicroSeconds(uint64_t cycles) { return int64_t(cycles / gTicksPerMicroSecond); }

TSoundStopWatch::TSoundStopWatch() : mStart(TCPU::GetCycleCount()) {}

void TSoundStopWatch::Restart() { mStart = TCPU::GetCycleCount(); }

int64_t TSoundStopWatch::ElapsedMicroSeconds() const { return CyclesToMicroSeconds(TCPU::GetCycleCount() - mStart); }

void FormatLastWindowsError() {
    LPSTR text = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast and
    // the LocalFree. On failure text stays null, an empty message is shown and LocalFree does
    // nothing.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                   nullptr);
    MessageBoxA(nullptr, text ? text : "", "Error", MB_OK | MB_ICONINFORMATION);
    LocalFree(text);
}

void OutputLongDebugString(const char* text) {
    if (!text) return;
    char piece[129];
    // Sends pieces of at most 128 characters: 300 go out as 128, 128 and 44. Empty text sends
    // nothing.
    for (size_t left = std::strlen(text); left > 0;) {
        size_t count = left < 128 ? left : 128;
        std::memcpy(piece, text, count);
        piece[count] = 0;
        OutputDebugStringA(piece);
        text += count;
        left -= count;
    }
}

uint32_t GetProcessMemory() { return 0; }

void EnableIniFileStringDatabase() {}

#pragma once
// Start-up of the sound library and the services every part of it shares:
// the processor time stamps, the exported lookup tables, and the lock that
// exists for callers that want one.
//
// The first static initialiser of the library prepares TarnBase's memory
// and processor information, the time-stamp base and the tables, before any
// other static object of the library is built.
#include <cstdint>

class TCriticalSection;

// sin(i * 2pi / 256); entry 256 repeats entry 0 for interpolation.
extern float FastSin_LUT[257];
// acos((i - 128) / 128).
extern float FastAcos_LUT[257];
// 10^(-8 i / 256), from 1 down to 1e-8.
extern float s_fFastPow10_LUT[257];

// Constructed at load, destroyed at unload; nothing in the library enters it.
extern TCriticalSection PFTS_Thread_Lock;

// Reads the time-stamp counter as the base and works out the ticks per
// millisecond and per microsecond from the processor speed.
void InitFastTimeStamp();
// Milliseconds and microseconds since the base; both wrap at 2^32.
uint32_t GetFastTimeStamp();
uint32_t GetFastTimeStamp_MicroSeconds();
// Microseconds between two counter readings.
int64_t CyclesToMicroSeconds(uint64_t cycles);

// Measures one interval on the time-stamp counter, in microseconds.
class TSoundStopWatch {
public:
    TSoundStopWatch();
    void Restart();
    int64_t ElapsedMicroSeconds() const;

private:
    uint64_t mStart;
};

// Shows the text of GetLastError in a message box captioned "Error".
void FormatLastWindowsError();
// Sends the text to the debugger in pieces of 128 characters.
void OutputLongDebugString(const char* text);
uint32_t GetProcessMemory();
void EnableIniFileStringDatabase();

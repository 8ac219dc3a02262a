/*
 * Sleeping and ticks rest on the C++ thread and clock libraries; the millisecond count wraps to
 * zero after about 49.7 days.
 */
#include "Platform/Win32/Win32Time.h"

#include <chrono>
#include <thread>

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

#pragma once
// Shared between the window and message slices of the stand-in; not part of
// the Windows interface.
#include "Platform/Win32/Win32Message.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace win32 {

struct MessageQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
};

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentThreadQueue();
// The queue of the thread that created the window; null for no window.
std::shared_ptr<MessageQueue> WindowQueue(HWND window);
// The window's procedure; null for no window.
WNDPROC WindowProcOf(HWND window);
// The module the executable was loaded as (what GetModuleHandleA(null) gives).
HINSTANCE ExecutableModule();
// What GetModuleHandleA("ntdll.dll") gives: the system's native layer, whose
// procedures the stand-in answers itself (Win32Native.cpp).
HMODULE SystemModule();

} // namespace win32

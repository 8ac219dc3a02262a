/*
 * Passes debug text to registered hooks and sends breakpoints through a replaceable handler. Hooks
 * sit in a mutex-guarded table under increasing handles, which callers keep for removal.
 */
#include "Platform/Win32/Win32Debug.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {
struct HookTable {
    std::mutex lock;
    std::vector<std::pair<int, Win32DebugHook>> hooks;
    int next = 1;
};

HookTable& Hooks() {
    static HookTable* table = new HookTable; // outlives every static that prints at exit
    return *table;
}

void DefaultBreak() {
    // A fatal signal ends the process without flushing stdio, so buffered output is written out
    // first.
    std::fflush(nullptr);
    std::raise(SIGTRAP);
    // Reached only if SIGTRAP did not end the process, for example because it is handled or
    // ignored.
    std::_Exit(3);
}

Win32BreakHandler g_breakHandler = DefaultBreak;
} // namespace

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    if (std::getenv("DRAVEX_DEBUG_STDERR")) std::fputs(text, stderr);
    HookTable& table = Hooks();
    std::vector<std::pair<int, Win32DebugHook>> hooks;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        // Hooks run from a copy after the lock is released, so a hook may itself print, add or
        // remove hooks without deadlock. One removed meanwhile can still receive this text.
        hooks = table.hooks;
    }
    for (auto& entry : hooks) entry.second(text);
}

int Win32AddDebugOutputHook(Win32DebugHook hook) {
    HookTable& table = Hooks();
    std::lock_guard<std::mutex> guard(table.lock);
    int handle = table.next++;
    table.hooks.emplace_back(handle, std::move(hook));
    return handle;
}

void Win32RemoveDebugOutputHook(int handle) {
    HookTable& table = Hooks();
    std::lock_guard<std::mutex> guard(table.lock);
    std::erase_if(table.hooks, [handle](const auto& entry) { return entry.first == handle; });
}

void DebugBreak() { g_breakHandler(); }

Win32BreakHandler SetDebugBreakHandler(Win32BreakHandler handler) {
    Win32BreakHandler previous = g_breakHandler;
    // Null restores the default action, so the stored pointer is never null.
    g_breakHandler = handler ? handler : DefaultBreak;
    return previous;
}

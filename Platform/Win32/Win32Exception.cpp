#include "Platform/Win32/Win32Exception.h"

#include <atomic>

namespace {
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    return g_filter.exchange(filter);
}

LPTOP_LEVEL_EXCEPTION_FILTER Win32GetUnhandledExceptionFilter() { return g_filter.load(); }

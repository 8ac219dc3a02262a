#include "Platform/Win32/Win32Exception.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <ucontext.h>

// A real fault reaches the installed filter through the crash signals. The
// handlers run on an alternate stack (a stack overflow still reaches them),
// build the exception record the filter expects, call it, and then hand the
// signal on to whoever had it before: a sanitizer's report or the default
// action (a core dump) is kept.
namespace {

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kCrashSignals) / sizeof(kCrashSignals[0]);
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
std::mutex g_installLock;

constexpr size_t kAltStackSize = 64 * 1024;
alignas(16) unsigned char g_altStack[kAltStackSize];

DWORD FpeCode(int code) {
    switch (code) {
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
    default: return EXCEPTION_FLT_INVALID_OPERATION;
    }
}

// The exception code Windows gives the same fault. An abort has none: it is
// reported as a fault that cannot be continued.
DWORD ExceptionCodeFor(int signal, const siginfo_t* info) {
    switch (signal) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return info->si_code == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE: return FpeCode(info->si_code);
    default: return EXCEPTION_NONCONTINUABLE_EXCEPTION;
    }
}

void* InstructionAddress(const siginfo_t* info, void* context) {
#if defined(__x86_64__)
    if (context) return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    return info->si_addr;
}

void FillRecord(EXCEPTION_RECORD& record, int signal, const siginfo_t* info, void* context) {
    record.ExceptionCode = ExceptionCodeFor(signal, info);
    record.ExceptionFlags = 1; // not continuable
    record.ExceptionAddress = InstructionAddress(info, context);
    if (signal == SIGSEGV || signal == SIGBUS) {
        // Access violations carry the kind of access (unknown here: read) and
        // the address that faulted.
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = 0;
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
}

int SignalIndex(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kCrashSignals[i] == signal) return i;
    return -1;
}

// Puts the previous disposition back and lets it run: a previous handler is
// called now; the default action happens when the signal, raised again,
// is delivered after this handler returns (a fault would also repeat).
void PassOn(int signal, siginfo_t* info, void* context) {
    int index = SignalIndex(signal);
    if (index < 0) return;
    struct sigaction previous = g_previous[index];
    if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(signal, &previous, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        raise(signal);
    }
}

void CrashHandler(int signal, siginfo_t* info, void* context) {
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (filter) {
        EXCEPTION_RECORD record = {};
        FillRecord(record, signal, info, context);
        EXCEPTION_POINTERS pointers = {&record, context};
        filter(&pointers);
    }
    PassOn(signal, info, context);
}

void InstallAltStack() {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    sigaltstack(&stack, nullptr);
}

void InstallHandlers() {
    InstallAltStack();
    struct sigaction action = {};
    action.sa_sigaction = CrashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kCrashSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void RemoveHandlers() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    std::lock_guard<std::mutex> lock(g_installLock);
    LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
    if (filter && !g_installed) InstallHandlers();
    if (!filter && g_installed) RemoveHandlers();
    return previous;
}

LPTOP_LEVEL_EXCEPTION_FILTER Win32GetUnhandledExceptionFilter() { return g_filter.load(); }

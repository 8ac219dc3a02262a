/*
 * Identifies the processor and keeps the findings in static members of TCPU. Identify measures the
 * clock, reads the vendor, maps the processors, collects feature bits from CPUID, then runs a test
 * instruction for the reported features on each processor and drops those that fail. CPUID,
 * time-stamp reads and feature tests go through a replaceable TCPUSource, so a test can stand in
 * for the hardware. Several steps move the process between processors by changing its affinity and
 * must put it back. GetInfoString prints what was gathered.
 */
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/CPUID.h"
#include "TarnBase/General/CounterWait.h"

#include "Platform/Win32/windows.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define DRAVEX_X86 1
#else
#define DRAVEX_X86 0
#endif

// ---- statics ----

bool TCPU::m_bInitialised = false;
// Time-stamp ticks per second, as measured by QuerySpeed.
uint64_t TCPU::Speed = 0;
uint32_t TCPU::Vendor = TCPU::VendorNone;
char TCPU::CPUID_VendorString[13] = {};
char TCPU::CPUID_NameString[49] = {};
uint32_t TCPU::Features = 0;
// Bits cleared here are removed from Features when GetFeatures or GetInfoString runs.
uint32_t TCPU::FeaturesMask = 0xFFFFFFFF;
uint32_t TCPU::MaxLevel = 0;
uint32_t TCPU::MaxExtendedLevel = 0;
uint32_t TCPU::PhysicalCPUs = 0;
uint32_t TCPU::LogicalCPUs = 0;
uint32_t TCPU::ActiveCPUs = 0;
uint32_t TCPU::HTTCores = 0;
bool TCPU::ClockModulation = false;
// Nonzero while LockProcessToCPU has saved masks that UnlockProcessFromCPU still has to restore.
int TCPU::ValidAffinityMasks = 0;
uint32_t TCPU::ProcessAffinityMask = 0;
uint32_t TCPU::SystemAffinityMask = 0;
char TCPU::Architecture[64] = {};
char TCPU::Package[64] = {};
char TCPU::Process[64] = {};
// Indexed by cache level as in LevelNames: 0 for code or trace, 1 for data, 2 for L2 and 3 for L3.
TCPU_Cache TCPU::Cache[4] = {};
// The first ActiveCPUs entries are filled.
TCPU::TAPICInfo TCPU::APICInfo[TCPU::kMaxAPICInfo] = {};

const char* const TCPU_Cache::LevelNames[4] = {"Code/Trace", "Data", "L2", "L3"};

// Indexed directly by the descriptor byte from CPUID leaf 2, so a row's position is its code and
// no row may be added or removed in between. After the text come level, size, ways, line size and
// lines per sector. Sizes are in KB, except in the trace cache rows, which count thousands of
// uops. Reserved rows are all zero, which Configure ignores.
const TCPU_Cache::CacheDescriptor TCPU_Cache::CacheDescriptors[0x8E] = {
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"06h code L1 cache, 8 KB, 4 ways, 32 byte lines", 0, 8, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"08h code L1 cache, 16 KB, 4 ways, 32 byte lines", 0, 16, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"0Ah data L1 cache, 8 KB, 2 ways, 32 byte lines", 1, 8, 2, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"0Ch data L1 cache, 16 KB, 4 ways, 32 byte lines", 1, 16, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"10h data L1 cache, 16 KB, 4 ways, 32 byte lines", 1, 16, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"15h code L1 cache, 16 KB, 4 ways, 32 byte lines", 0, 16, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"1Ah L2 cache, 96 KB, 6 ways, 64 byte lines", 2, 96, 6, 64, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"22h L3 cache, 512 KB, 4 ways, 64 byte lines, 2 lines per sector", 3, 512, 4, 64, 2},
    {"23h L3 cache, 1024 KB, 8 ways, 64 byte lines, 2 lines per sector", 3, 1024, 8, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"25h L3 cache, 2048 KB, 8 ways, 64 byte lines, 2 lines per sector", 3, 2048, 8, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"29h L3 cache, 4096 KB, 8 ways, 64 byte lines, 2 lines per sector", 3, 4096, 8, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"2Ch data L1 cache, 32 KB, 8 ways, 64 byte lines", 1, 32, 8, 64, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"30h code L1 cache, 32 KB, 8 ways, 64 byte lines", 0, 32, 8, 64, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"39h L2 cache, 128 KB, 4 ways, 64 byte lines, 2 lines per sector", 2, 128, 4, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"3Bh L2 cache, 128 KB, 2 ways, 64 byte lines, 2 lines per sector", 2, 128, 2, 64, 2},
    {"3Ch L2 cache, 256 KB, 4 ways, 64 byte lines, 2 lines per sector", 2, 256, 4, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"41h L2 cache, 128 KB, 4 ways, 32 byte lines", 2, 128, 4, 32, 0},
    {"42h L2 cache, 256 KB, 4 ways, 32 byte lines", 2, 256, 4, 32, 0},
    {"43h L2 cache, 512 KB, 4 ways, 32 byte lines", 2, 512, 4, 32, 0},
    {"44h L2 cache, 1024 KB, 4 ways, 32 byte lines", 2, 1024, 4, 32, 0},
    {"45h L2 cache, 2048 KB, 4 ways, 32 byte lines", 2, 2048, 4, 32, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"66h data L1 cache, 8 KB, 4 ways, 64 byte lines, 2 lines per sector", 1, 8, 4, 64, 2},
    {"67h data L1 cache, 16 KB, 4 ways, 64 byte lines, 2 lines per sector", 1, 16, 4, 64, 2},
    {"68h data L1 cache, 32 KB, 4 ways, 64 byte lines, 2 lines per sector", 1, 32, 4, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"70h trace L1 cache, 12K uops, 8 ways", 0, 12, 8, 0, 0},
    {"71h trace L1 cache, 16K uops, 8 ways", 0, 16, 8, 0, 0},
    {"72h trace L1 cache, 32K uops, 8 ways", 0, 32, 8, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"77h L2 cache, 16 KB, 8 ways, 64 byte lines, 2 lines per sector", 2, 16, 8, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"79h L2 cache, 128 KB, 8 ways, 64 byte lines, 2 lines per sector", 2, 128, 8, 64, 2},
    {"7Ah L2 cache, 256 KB, 8 ways, 64 byte lines, 2 lines per sector", 2, 256, 8, 64, 2},
    {"7Bh L2 cache, 512 KB, 8 ways, 64 byte lines, 2 lines per sector", 2, 512, 8, 64, 2},
    {"7Ch L2 cache, 1024 KB, 8 ways, 64 byte lines, 2 lines per sector", 2, 1024, 8, 64, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"7Eh L2 cache, 256 KB, 8 ways, 128 byte lines, 2 lines per sector", 2, 256, 8, 128, 2},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"81h L2 cache, 128 KB, 8 ways, 32 byte lines", 2, 128, 8, 32, 0},
    {"82h L2 cache, 256 KB, 8 ways, 32 byte lines", 2, 256, 8, 32, 0},
    {"83h L2 cache, 512 KB, 8 ways, 32 byte lines", 2, 512, 8, 32, 0},
    {"84h L2 cache, 1024 KB, 8 ways, 32 byte lines", 2, 1024, 8, 32, 0},
    {"85h L2 cache, 2048 KB, 8 ways, 32 byte lines", 2, 2048, 8, 32, 0},
    {"86h L2 cache, 512 KB, 4 ways, 64 byte lines", 2, 512, 4, 64, 0},
    {"87h L2 cache, 1024 KB, 4 ways, 64 byte lines", 2, 1024, 4, 64, 0},
    {"88h L3 cache, 2048 KB, 4 ways, 64 byte lines", 3, 2048, 4, 64, 0},
    {"89h L3 cache, 4096 KB, 4 ways, 64 byte lines", 3, 4096, 4, 64, 0},
    {"8Ah L3 cache, 8192 KB, 4 ways, 64 byte lines", 3, 8192, 4, 64, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"reserved", 0, 0, 0, 0, 0},
    {"8Dh L3 cache, 3096 KB, 12 ways, 128 byte lines", 3, 3096, 12, 128, 0},
};

// All zero, so configuring a cache from it changes nothing.
const TCPU_Cache::CacheDescriptor TCPU_Cache::UnknownCacheDescriptor = {"Unknown Cache Descriptor", 0, 0, 0, 0, 0};

namespace {

TCPUSource gProcessorSource;
// The sound threads read the time-stamp counter through the source while a
// test may swap it.
std::atomic<TCPUSource*> gSource{&gProcessorSource};

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...) {
    // One call adds at most 511 characters; longer output is cut.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

// ---- processor-exception guard ----

thread_local sigjmp_buf* tFaultJump = nullptr;

// Returning normally would run the faulting instruction again, so control jumps back into
// RunFeatureTest. The jump target is kept per thread and must be set before a test runs.
void OnProcessorFault(int) { siglongjmp(*tFaultJump, 1); }

#if DRAVEX_X86
// ---- feature tests: each executes an instruction of its feature ----

bool TestFPU() {
    // Multiplies 10 by itself on the x87 stack and expects 100.
    double a = 10.0, r = 0;
    asm volatile("fldl %1\n\tfmull %1\n\tfstpl %0" : "=m"(r) : "m"(a));
    return r == 100.0;
}

bool TestMMX() {
    uint64_t in = 0x0123456789ABCDEFull, out = 0;
    // emms frees the x87 registers that MMX shares; without it later x87 code would find its stack
    // full.
    asm volatile("movq %1, %%mm0\n\tmovq %%mm0, %%mm1\n\tmovq %%mm1, %0\n\temms" : "=m"(out) : "m"(in) : "mm0", "mm1");
    return out == in;
}

bool TestSSE() {
    float in = 1.0f;
    float out[4] = {0, 0, 0, 0};
    // Loads 1.0 into the lowest lane and copies it to all four.
    asm volatile("movss %1, %%xmm0\n\tshufps $0, %%xmm0, %%xmm0\n\tmovups %%xmm0, %0" : "=m"(out) : "m"(in) : "xmm0");
    return out[0] == 1.0f && out[1] == 1.0f && out[2] == 1.0f && out[3] == 1.0f;
}

bool TestSSE2() {
    uint64_t in = 0x0123456789ABCDEFull;
    // Starts as ones, so a zero upper half shows that movq2dq really cleared it.
    uint64_t out[2] = {1, 1};
    asm volatile("movq %1, %%mm0\n\tmovq2dq %%mm0, %%xmm0\n\tmovdqu %%xmm0, %0\n\temms"
                 : "=m"(out)
                 : "m"(in)
                 : "mm0", "xmm0");
    return out[0] == in && out[1] == 0;
}

bool TestCMOVcc() {
    uint32_t result = 0x400, other = 0x800, value = 0x400;
    // 0x400 differs from 0x80, so the conditional move must replace 0x400 with 0x800.
    asm volatile("cmpl $0x80, %2\n\tcmovnel %1, %0" : "+r"(result) : "r"(other), "r"(value) : "cc");
    return result == 0x800;
}

bool TestFCMOVcc() {
    double a = 20.0, b = 10.0, r = 0;
    // Pushes 10, then 20. As 20 is not below 10, fcmovnb copies the 10 over the top, which is
    // stored; the last fstp empties the stack again.
    asm volatile("fldl %2\n\tfldl %1\n\tfcomi %%st(1), %%st\n\tfcmovnb %%st(1), %%st\n\tfstpl %0\n\tfstp %%st(0)"
                 : "=m"(r)
                 : "m"(a), "m"(b)
                 : "cc");
    return r == 10.0;
}

// Loading an MXCSR bit the processor does not support raises a fault, which the guard reports.
// True therefore means that the load was accepted. The saved value goes back at once, so
// floating-point behaviour stays as it was.
bool SetMxcsrBits(uint32_t bits) {
    uint32_t saved = 0;
    asm volatile("stmxcsr %0" : "=m"(saved));
    uint32_t changed = saved | bits;
    asm volatile("ldmxcsr %0" : : "m"(changed));
    asm volatile("ldmxcsr %0" : : "m"(saved));
    return true;
}
bool TestFTZ() { return SetMxcsrBits(0x8800); }
bool TestDAZ() { return SetMxcsrBits(0x840); }

bool TestMMXPLUS() {
    uint64_t words = 0x8000800080008000ull;
    uint32_t mask = 0;
    asm volatile("movq %1, %%mm0\n\tpmovmskb %%mm0, %0\n\temms" : "=r"(mask) : "m"(words) : "mm0");
    // Each word 0x8000 has its top bit set in the high byte alone, so every second mask bit is
    // set: binary 10101010.
    return mask == 0xAA;
}

bool Test3DNOW() {
    // Given as raw bytes, so the assembler need not know the instruction. The test passes by not
    // faulting; no result is compared.
    asm volatile(".byte 0x0f, 0x0f, 0xc1, 0x1c\n\temms" ::: "mm0"); // pf2iw mm0, mm1
    return true;
}

bool Test3DNOW2() {
    asm volatile(".byte 0x0f, 0x0f, 0xc1, 0x8e\n\temms" ::: "mm0"); // pfpnacc mm0, mm1
    return true;
}

bool TestRDTSC() {
    unsigned a, b, c, d;
    // CPUID is serialising, so the time-stamp reads cannot drift together or past it, and the
    // counter must have moved in between.
    __cpuid(0, a, b, c, d);
    uint64_t first = __rdtsc();
    __cpuid(0, a, b, c, d);
    uint64_t second = __rdtsc();
    return first != second;
}
#else
// Stands in for each test on other processors. Its false makes Verify drop the feature without the
// message that a fault produces.
bool NoTest() { return false; }
#define TestFPU NoTest
#define TestMMX NoTest
#define TestSSE NoTest
#define TestSSE2 NoTest
#define TestCMOVcc NoTest
#define TestFCMOVcc NoTest
#define TestFTZ NoTest
#define TestDAZ NoTest
#define TestMMXPLUS NoTest
#define Test3DNOW NoTest
#define Test3DNOW2 NoTest
#define TestRDTSC NoTest
#endif

} // namespace

// ---- TCPUSource ----

void TCPUSource::CPUID(uint32_t leaf, uint32_t registers[4]) {
#if DRAVEX_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Subleaf 0 is passed explicitly because some leaves read ecx as an input.
    __cpuid_count(leaf, 0, a, b, c, d);
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
#else
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
#endif
}

uint64_t TCPUSource::ReadTimeStamp() {
#if DRAVEX_X86
    return __rdtsc();
#else
    return 0;
#endif
}

// A null test stands for one that always faults.
int TCPUSource::RunFeatureTest(const char*, bool (*test)()) {
    // Returns 1 for a pass, 0 for a wrong result and -1 for a fault.
    if (!test) return -1;
    const int signals[4] = {SIGILL, SIGSEGV, SIGBUS, SIGFPE};
    struct sigaction action, previous[4];
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnProcessorFault;
    sigemptyset(&action.sa_mask);
    // Without this the signal would stay blocked while its handler runs, and the handler leaves by
    // a jump instead of returning.
    action.sa_flags = SA_NODEFER;
    // Signal handlers belong to the whole process, so the previous ones are kept and put back
    // after the test.
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &action, &previous[i]);
    sigjmp_buf jump;
    tFaultJump = &jump;
    // Volatile because a plain local changed after sigsetjmp has no defined value after the jump.
    // It keeps -1 when the test faults.
    volatile int result = -1;
    // The second argument saves the signal mask, so the jump restores it too.
    if (sigsetjmp(jump, 1) == 0) {
        result = test() ? 1 : 0;
    } else {
#if DRAVEX_X86
        asm volatile("emms"); // a fault may leave the MMX state in use
#endif
    }
    tFaultJump = nullptr;
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &previous[i], nullptr);
    return result;
}

// ---- TCPU_Cache ----

void TCPU_Cache::Init() {
    // Clears just these two bits; other flags survive.
    Flags &= ~(kConfigured | kHalfSpeed);
    Level = 0;
    Descriptor = 0;
    Size = Associativity = LineSize = Sectors = 0;
}

void TCPU_Cache::Configure(unsigned char code, uint32_t size, uint32_t ways, uint32_t lineSize, uint32_t sectors,
                           uint32_t level) {
    // Level indexes the four-entry LevelNames, so a larger one is refused. An all-zero description
    // is refused as well and leaves the cache as it was.
    if (level > 3 || (size == 0 && ways == 0 && lineSize == 0 && sectors == 0)) return;
    Flags |= kConfigured;
    Descriptor = code;
    Size = size;
    Associativity = ways;
    LineSize = lineSize;
    Sectors = sectors;
    Level = level;
}

void TCPU_Cache::Configure(unsigned char code) {
    if (code == 0) return;
    // The table ends at 0x8D; higher codes use the all-zero entry and so change nothing.
    const CacheDescriptor& d = code < 0x8E ? CacheDescriptors[code] : UnknownCacheDescriptor;
    Configure(code, d.Size, d.Ways, d.LineSize, d.Sectors, d.Level);
}

void TCPU_Cache::GetInfoString(TString* text) const {
    if (!IsConfigured()) return;
    std::string out;
    AppendFormat(out, "%s\n", LevelNames[Level]);
    AppendFormat(out, "\tTotal Size: %d\n", int(Size));
    AppendFormat(out, "\tAssociativity: %d\n", int(Associativity));
    AppendFormat(out, "\tLine Size: %d\n", int(LineSize));
    AppendFormat(out, "\tSectors: %d\n", int(Sectors));
    AppendFormat(out, "\t%s\n", (Flags & kHalfSpeed) ? "HalfSpeed" : "FullSpeed");
    text->Append(out.c_str());
}

// ---- TCPU ----

void TCPU::SetSource(TCPUSource* source) { gSource.store(source ? source : &gProcessorSource); }
// The pointer is not null, because SetSource replaces null with the built-in source. A source
// passed in must outlive its use.
TCPUSource& TCPU::GetSource() { return *gSource.load(); }

// Returns the findings to their starting values, so the next Identify does all its work again. The
// selected source is kept.
void TCPU::ResetIdentification() {
    m_bInitialised = false;
    Speed = 0;
    Vendor = VendorNone;
    std::memset(CPUID_VendorString, 0, sizeof CPUID_VendorString);
    std::memset(CPUID_NameString, 0, sizeof CPUID_NameString);
    Features = 0;
    FeaturesMask = 0xFFFFFFFF;
    MaxLevel = MaxExtendedLevel = 0;
    PhysicalCPUs = LogicalCPUs = ActiveCPUs = HTTCores = 0;
    ClockModulation = false;
    ValidAffinityMasks = 0;
    ProcessAffinityMask = SystemAffinityMask = 0;
    Architecture[0] = Package[0] = Process[0] = 0;
    for (TCPU_Cache& cache : Cache) {
        cache.Init();
        // Init leaves other flag bits alone, so they are cleared here.
        cache.Flags = 0;
    }
    std::memset(APICInfo, 0, sizeof APICInfo);
}

uint64_t TCPU::GetCycleCount() { return gSource.load(std::memory_order_acquire)->ReadTimeStamp(); }

void TCPU::Pause() {
#if DRAVEX_X86
    _mm_pause();
#endif
}

uint32_t TCPU::GetFeatures() {
    // The masked bits are removed for good: widening FeaturesMask later does not bring them back.
    Features &= FeaturesMask;
    return Features;
}

uint32_t TCPU::GetProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

uint32_t TCPU::GetActiveProcessorMask() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // Keeps the low 32 bits, so processors numbered 32 and up do not appear in the mask or in what
    // is derived from it.
    return uint32_t(info.dwActiveProcessorMask);
}

uint32_t TCPU::GetActiveProcessorCount() { return uint32_t(__builtin_popcount(GetActiveProcessorMask())); }

uint32_t TCPU::GetFirstActiveProcessor() {
    uint32_t mask = GetActiveProcessorMask();
    // __builtin_ctz is undefined for zero, hence the check.
    return mask ? uint32_t(__builtin_ctz(mask)) : 0;
}

// Turns a count of active processors into a bit number. With mask binary 1011, n = 2 gives bit 3,
// while n = 3 runs out and falls back to bit 0.
uint32_t TCPU::GetActiveProcessor(uint32_t n) {
    uint32_t mask = GetActiveProcessorMask();
    uint32_t seen = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (seen++ == n) return bit;
    }
    return GetFirstActiveProcessor();
}

// Pair each call with UnlockProcessFromCPU before locking again. A second lock would save the
// single-processor mask as the one to restore.
void TCPU::LockProcessToCPU(uint32_t n) {
    DWORD_PTR process = 0, system = 0;
    ValidAffinityMasks = GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    if (!ValidAffinityMasks) return;
    ProcessAffinityMask = uint32_t(process);
    SystemAffinityMask = uint32_t(system);
    SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR(1) << GetActiveProcessor(n));
    // Gives up the time slice so that the thread can be rescheduled on the chosen processor.
    Sleep(0);
}

void TCPU::UnlockProcessFromCPU() {
    // Does nothing unless a lock saved its masks.
    if (!ValidAffinityMasks) return;
    SetProcessAffinityMask(GetCurrentProcess(), ProcessAffinityMask);
    ValidAffinityMasks = 0;
    Sleep(0);
}

// Returns an index into APICInfo, not a processor number, or -1. n is counted down on matching
// records, so 0 means the first.
int TCPU::FindPhysicalProcessor(int n) {
    for (uint32_t i = 0; i < ActiveCPUs && i < kMaxAPICInfo; ++i)
        if (APICInfo[i].Physical && n-- == 0) return int(i);
    return -1;
}

int TCPU::FindLogicalProcessor(int n) {
    for (uint32_t i = 0; i < ActiveCPUs && i < kMaxAPICInfo; ++i)
        if (!APICInfo[i].Physical && n-- == 0) return int(i);
    return -1;
}

uint32_t TCPU::FindPhysicalProcessorMask(int n) {
    int index = FindPhysicalProcessor(n);
    // A mask of 0 means that there is no such processor.
    return index < 0 ? 0 : APICInfo[index].AffinityMask;
}

uint32_t TCPU::FindLogicalProcessorMask(int n) {
    int index = FindLogicalProcessor(n);
    return index < 0 ? 0 : APICInfo[index].AffinityMask;
}

bool TCPU::CheckCPUIDHT() {
    char text[13];
    CPUIDVendorString(text);
    TCPUIDRegisters leaf1 = CPUIDQuery(1);
    // Bits 8 to 11 hold the family and bits 20 to 27 the extended family. An eax of 0x00000F29
    // gives family 15 and qualifies; 0x000306A9 gives 6 with extended family 0 and does not.
    uint32_t family = (leaf1.eax >> 8) & 0xF;
    uint32_t extendedFamily = (leaf1.eax >> 20) & 0xFF;
    return (family == 15 || extendedFamily != 0) && std::strcmp(text, "GenuineIntel") == 0 && CPUIDBit(leaf1.edx, 28);
}

unsigned char TCPU::GetAPICPhysicalID() {
    // 0xFF stands for no ID.
    if (!CheckCPUIDHT()) return 0xFF;
    // The ID belongs to whichever processor runs this CPUID, so the caller must first pin the
    // process.
    return (unsigned char)(CPUIDQuery(1).ebx >> 24);
}

unsigned char TCPU::LogicalProcPerPhysicalProc() {
    if (!CheckCPUIDHT()) return 1;
    return (unsigned char)((CPUIDQuery(1).ebx >> 16) & 0xFF);
}

void TCPU::AddAPICRecord(bool physical, uint32_t mask, unsigned char apic, unsigned char logical,
                         unsigned char physicalId) {
    // Records beyond the table's size are dropped and not counted, so ActiveCPUs stays the sum of
    // the physical and logical counts.
    if (ActiveCPUs >= kMaxAPICInfo) return;
    APICInfo[ActiveCPUs] = {physical, mask, apic, logical, physicalId};
    if (physical)
        ++PhysicalCPUs;
    else
        ++LogicalCPUs;
    ++ActiveCPUs;
}

void TCPU::QueryAPIC() {
    PhysicalCPUs = LogicalCPUs = ActiveCPUs = 0;
    Sleep(0);
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    uint32_t processMask = uint32_t(process), systemMask = uint32_t(system);
    // The walk needs several processors, a process allowed on all of them, and CPUID's
    // Hyper-Threading report. Otherwise the fallback at the end fills the table.
    if (__builtin_popcount(systemMask) > 1 && processMask == systemMask && CheckCPUIDHT()) {
        uint32_t n = LogicalProcPerPhysicalProc();
        // CPUID may report 0 here, which gives no usable split of the ID.
        if (n != 0) {
            uint32_t p = 1, s = 0;
            // Rounds n up to a power of two, p, with s as its bit count: n = 2 gives p = 2 and s =
            // 1, n = 3 gives p = 4 and s = 2.
            while (p < n) {
                p <<= 1;
                ++s;
            }
            // No processor exception to catch here, so no "TCPU::QueryAPIC - APIC query failed!!" either.
            for (uint32_t b = 1; b != 0 && b <= processMask; b <<= 1) {
                if (!(b & processMask) || !SetProcessAffinityMask(GetCurrentProcess(), b)) continue;
                // Lets the move to processor b take effect before its ID is read.
                Sleep(0);
                unsigned char id = GetAPICPhysicalID();
                // The low s bits number the logical processor and the rest the package. With p = 2
                // and s = 1, ID 5 splits into logical 1 and physical 2.
                unsigned char logical = (unsigned char)(id & (p - 1));
                unsigned char physical = (unsigned char)(id >> s);
                // Logical number 0 is counted as the physical processor, the others as its logical
                // siblings.
                AddAPICRecord(logical == 0, b, id, logical, physical);
            }
        }
    }
    // Puts back the affinity that the walk changed.
    SetProcessAffinityMask(GetCurrentProcess(), process);
    Sleep(0);
    // Without APIC records, each processor the process may use is listed as physical and numbered
    // from 0.
    if (ActiveCPUs == 0) {
        GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
        PhysicalCPUs = LogicalCPUs = 0;
        unsigned char count = 0;
        for (uint32_t bit = 0; bit < 32; ++bit)
            if (uint32_t(process) & (1u << bit)) AddAPICRecord(true, 1u << bit, 0, 0, count++);
    }
}

void TCPU::QuerySpeed() {
    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
    // Raised so that other threads are less likely to interrupt the measurement; both priorities
    // are restored below.
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    Sleep(0);
    // Built before the first time-stamp reading, so its setup is not part of the measured span.
    TCounterWait wait(4);
    uint64_t t0 = gSource.load()->ReadTimeStamp();
    wait.Run();
    uint64_t t1 = gSource.load()->ReadTimeStamp();
    Speed = wait.PerSecond(t1 - t0);
    SetPriorityClass(GetCurrentProcess(), priorityClass);
    SetThreadPriority(thread, priority);
}

bool TCPU::QueryVendor() {
    CPUIDVendorString(CPUID_VendorString);
    // The position in kCPUIDVendors is the Vendor value. With no match Vendor keeps VendorNone and
    // Identify stops.
    for (uint32_t i = 0; i < 8; ++i)
        if (std::strcmp(CPUID_VendorString, kCPUIDVendors[i]) == 0) Vendor = i;
    return Vendor != VendorNone;
}

void TCPU::QueryProbeLevels() {
    MaxLevel = CPUIDQuery(0).eax;
    // Leaf 0x80000000 returns the highest extended leaf, which later steps check before asking for
    // one.
    MaxExtendedLevel = CPUIDQuery(0x80000000).eax;
}

void TCPU::QueryIntelFeatures() {
    TCPUIDRegisters leaf1 = CPUIDQuery(1);
    // Pairs a CPUID leaf 1 register and bit with the feature it announces.
    const struct {
        uint32_t value;
        int bit;
        uint32_t feature;
    } bits[] = {{leaf1.edx, 0, FPU},   {leaf1.edx, 23, MMX},    {leaf1.edx, 25, SSE}, {leaf1.edx, 26, SSE2},
                {leaf1.ecx, 0, SSE3},  {leaf1.edx, 15, CMOVcc}, {leaf1.edx, 28, HTT}, {leaf1.edx, 30, IA64},
                {leaf1.edx, 4, RDTSC}, {leaf1.edx, 9, APIC}};
    for (const auto& b : bits)
        if (CPUIDBit(b.value, b.bit)) Features |= b.feature;
    // The logical processor count in bits 16 to 23 has meaning when the HTT bit is set.
    if (Features & HTT) HTTCores = (leaf1.ebx >> 16) & 0xFF;
    // The features from here on are inferred from the ones above, and VerifyFeatures then decides
    // whether they stay.
    if ((Features & FPU) && (Features & CMOVcc)) Features |= FCMOVcc;
    if ((Features & FPU) && (Features & SSE3)) Features |= FISTTP;
    if (Features & SSE) Features |= FTZ;
    if (Features & SSE2) Features |= DAZ;
}

void TCPU::QueryAMDFeatures() {
    // Leaf 0x80000001 must exist before it is read, so the highest extended leaf has to lie above
    // 0x80000000.
    if (Vendor != VendorAMD || MaxExtendedLevel <= 0x80000000) return;
    uint32_t edx = CPUIDQuery(0x80000001).edx;
    if (CPUIDBit(edx, 22)) Features |= MMXPLUS;
    if (CPUIDBit(edx, 31)) Features |= AMD3DNOW;
    if (CPUIDBit(edx, 30)) Features |= AMD3DNOW2;
    if (CPUIDBit(edx, 29)) Features |= AA64;
}

void TCPU::QueryCPUName() { CPUIDNameString(CPUID_NameString); }

void TCPU::QueryCPUConfiguration() {
    TCPUIDRegisters r = CPUIDQuery(2);
    // The low byte of eax says how often leaf 2 must be queried. It is not a descriptor, so the
    // byte loop starts at 1.
    uint32_t calls = r.eax & 0xFF;
    for (uint32_t call = 0; call < calls; ++call) {
        if (call > 0) r = CPUIDQuery(2);
        const uint32_t registers[4] = {r.eax, r.ebx, r.ecx, r.edx};
        unsigned char bytes[16];
        std::memcpy(bytes, registers, 16);
        for (int i = 1; i < 16; ++i) {
            unsigned char code = bytes[i];
            // Zero is an empty descriptor, and codes from 0x8E up lie outside the table indexed
            // below.
            if (code == 0 || code >= 0x8E) continue;
            // Two descriptors for the same level overwrite each other, the later one winning. A
            // reserved code maps to level 0 but is all zero, so it does not disturb that cache.
            Cache[TCPU_Cache::CacheDescriptors[code].Level].Configure(code);
        }
    }
}

void TCPU::QueryFamily() {
    if (Vendor == VendorIntel)
        QueryFamilyIntel();
    else if (Vendor == VendorAMD)
        QueryFamilyAMD();
}

void TCPU::QueryX86Features() {
    // Uses the count from QueryAPIC, which must have run before.
    if (PhysicalCPUs > 1) Features |= SMP;
}

void TCPU::Verify(uint32_t bit, const char* name, bool (*test)()) {
    if (!(Features & bit)) return;
    // The bit is taken away before the test and given back on a pass. A wrong result drops the
    // feature silently; a fault also sends a message to the debugger.
    Features &= ~bit;
    int result = gSource.load()->RunFeatureTest(name, test);
    if (result == 1) {
        Features |= bit;
    } else if (result < 0) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "TCPU::Verify%s - %s features reported, but failed testing! Needs to be investigated!", name,
                      name);
        OutputDebugStringA(message);
    }
}

void TCPU::VerifyFeatures() {
    Verify(FPU, "FPU", TestFPU);
    Verify(MMX, "MMX", TestMMX);
    Verify(SSE, "SSE", TestSSE);
    Verify(SSE2, "SSE2", TestSSE2);
    Verify(SSE3, "SSE3", nullptr); // these four tests never pass
    Verify(CMOVcc, "CMOVcc", TestCMOVcc);
    Verify(FCMOVcc, "FCMOVcc", TestFCMOVcc);
    Verify(FISTTP, "FISTTP", nullptr);
    // HTT is judged by the processor map instead of an instruction: without a logical sibling in
    // APICInfo it is dropped.
    if ((Features & HTT) && LogicalCPUs == 0) Features &= ~HTT;
    Verify(IA64, "IA64", nullptr);
    Verify(FTZ, "FTZ", TestFTZ);
    Verify(DAZ, "DAZ", TestDAZ);
    Verify(MMXPLUS, "MMXPLUS", TestMMXPLUS);
    Verify(AMD3DNOW, "3DNOW", Test3DNOW);
    Verify(AMD3DNOW2, "3DNOW2", Test3DNOW2);
    Verify(AA64, "AA64", nullptr);
    Verify(RDTSC, "RDTSC", TestRDTSC);
    // APIC and SMP have no test.
}

void TCPU::Identify() {
    if (m_bInitialised) return;
    // Repeated on each attempt, since a call that found no known vendor leaves m_bInitialised
    // false.
    for (TCPU_Cache& cache : Cache) cache.Init();
    QuerySpeed();
    if (!QueryVendor()) return; // tried again on the next call
    QueryAPIC();
    // Keeps the CPUID queries below on one processor, so that their answers belong together.
    LockProcessToCPU(0);
    QueryProbeLevels();
    QueryIntelFeatures();
    QueryAMDFeatures();
    // The name takes leaves 0x80000002 to 0x80000004, so the highest extended leaf must be at
    // least the last of these.
    if (MaxExtendedLevel > 0x80000003) QueryCPUName();
    if (MaxLevel > 1) QueryCPUConfiguration();
    QueryFamily();
    UnlockProcessFromCPU();
    // Verify only removes features, so one stays set after this loop if it passed on each
    // processor tried.
    for (uint32_t i = 0; i < GetProcessorCount(); ++i) {
        LockProcessToCPU(i);
        VerifyFeatures();
        UnlockProcessFromCPU();
    }
    m_bInitialised = true;
}

void TCPU::GetInfoString(TString* text) {
    std::string out;
    // Whole megahertz, rounded down: 2400000000 prints as 2400.
    AppendFormat(out, "\nClockSpeed: %d Mhz (", int(Speed / 1000000));
    out += CPUID_VendorString;
    out += ")\n";
    const char* name = CPUID_NameString;
    while (*name == ' ' || *name == '\t') ++name;
    out += "CPUID Name = '";
    out += name;
    out += "'\n";
    out += "CPU Features:\n";
    // HTT has no fixed line because its text includes HTTCores.
    const struct {
        uint32_t bit;
        const char* line;
    } lines[] = {{FPU, " INTEL-FPU\n"},
                 {MMX, " INTEL-MMX\n"},
                 {SSE, " INTEL-SSE\n"},
                 {SSE2, " INTEL-SSE2\n"},
                 {SSE3, " INTEL-SSE3\n"},
                 {CMOVcc, " INTEL-CMOVcc\n"},
                 {FCMOVcc, " INTEL-FCMOVcc\n"},
                 {FISTTP, " INTEL-FISTTP\n"},
                 {FTZ, " INTEL-FTZ\n"},
                 {DAZ, " INTEL-DAZ\n"},
                 {HTT, nullptr},
                 {IA64, " INTEL_IA64\n"},
                 {MMXPLUS, " AMD-MMX+\n"},
                 {AMD3DNOW, " AMD-3DNOW\n"},
                 {AMD3DNOW2, " AMD-3DNOW2\n"},
                 {AA64, " AMD-AA64\n"}};
    for (const auto& line : lines) {
        if (!(Features & line.bit)) continue;
        if (line.bit == HTT)
            AppendFormat(out, " INTEL_HTT (x%d)\n", int(HTTCores));
        else
            out += line.line;
    }
    Features &= FeaturesMask;
    if (Features == 0) out += " Vanilla\n";
    if (Features & RDTSC) out += " X86_RDTSC\n";
    if (Features & APIC) out += " X86_APIC\n";
    AppendFormat(out, "\n\nArchitecture: %s\n", Architecture);
    AppendFormat(out, "Package: %s\n", Package);
    AppendFormat(out, "Process: %s\n\n", Process);
    out += "Cache configuration:\n";
    // The caches append straight to text, so what was collected so far must go in first to keep
    // the order.
    text->Append(out.c_str());
    for (const TCPU_Cache& cache : Cache) cache.GetInfoString(text);
    // Emptied because its contents are already in text and would otherwise appear twice.
    out.clear();
    AppendFormat(out, "\nPhysical CPUs: %d\n", int(PhysicalCPUs));
    AppendFormat(out, "Logical CPUs:  %d\n", int(LogicalCPUs));
    AppendFormat(out, "Active CPUs:   %d\n\n", int(ActiveCPUs));
    out += "APIC Info:\n";
    for (uint32_t i = 0; i < ActiveCPUs && i < kMaxAPICInfo; ++i) {
        const TAPICInfo& info = APICInfo[i];
        AppendFormat(out, " CPU #%d\t-\t", int(i));
        AppendFormat(out, " Type: %s\tAffinityMask: %X\tAPIC_ID: %X\tLOG_ID: %X\tPHY_ID: %X\n",
                     info.Physical ? "Physical" : "Logical", info.AffinityMask, unsigned(info.APIC_ID),
                     unsigned(info.LOG_ID), unsigned(info.PHY_ID));
    }
    text->Append(out.c_str());
}

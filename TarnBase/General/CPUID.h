#pragma once
// The CPUID reads that TCPU and TSystemInfo share. Every read goes through
// the current TCPU source: the processor, or a test's stand-in.
#include "TarnBase/General/CPU.h"

#include <cstdint>
#include <cstring>

struct TCPUIDRegisters {
    uint32_t eax, ebx, ecx, edx;
};

inline TCPUIDRegisters CPUIDQuery(uint32_t leaf) {
    uint32_t r[4] = {0, 0, 0, 0};
    TCPU::GetSource().CPUID(leaf, r);
    return {r[0], r[1], r[2], r[3]};
}

inline bool CPUIDBit(uint32_t value, int bit) { return (value >> bit) & 1; }

// The vendor texts, in the order of the vendor numbers (TCPU counts from 0,
// TSystemInfo from 1).
inline constexpr const char* kCPUIDVendors[8] = {"GenuineIntel", "UMC UMC UMC ", "AuthenticAMD", "CyrixInstead",
                                                 "NexGenDriven", "CentaurHauls", "RiseRiseRise", "GenuineTMx86"};

// The twelve vendor characters of leaf 0 (EBX, EDX, ECX), terminated.
inline void CPUIDVendorString(char (&text)[13]) {
    TCPUIDRegisters leaf0 = CPUIDQuery(0);
    std::memcpy(text, &leaf0.ebx, 4);
    std::memcpy(text + 4, &leaf0.edx, 4);
    std::memcpy(text + 8, &leaf0.ecx, 4);
    text[12] = 0;
}

// The 48 name characters of leaves 0x80000002 to 0x80000004, terminated.
inline void CPUIDNameString(char (&text)[49]) {
    for (uint32_t i = 0; i < 3; ++i) {
        TCPUIDRegisters r = CPUIDQuery(0x80000002 + i);
        const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        std::memcpy(text + i * 16, words, 16);
    }
    text[48] = 0;
}

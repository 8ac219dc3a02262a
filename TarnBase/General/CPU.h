#pragma once
// Processor identification: one call of TCPU::Identify measures the clock,
// reads vendor, features, caches and processor topology through CPUID, names
// the model, proves each reported instruction-set feature by executing it,
// and keeps everything in statics that later calls only read.
//
// CPUID, the time-stamp counter and the feature tests go through a
// TCPUSource; tests install one that reports the processor they describe.
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TCPU_Cache {
public:
    struct CacheDescriptor {
        const char* Description;
        uint32_t Level;
        uint32_t Size;
        uint32_t Ways;
        uint32_t LineSize;
        uint32_t Sectors;
    };
    static const char* const LevelNames[4];
    static const CacheDescriptor CacheDescriptors[0x8E]; // codes 00h to 8Dh
    static const CacheDescriptor UnknownCacheDescriptor; // 8Eh and above

    enum { kConfigured = 0x1, kHalfSpeed = 0x2 };

    void Init();
    void Configure(unsigned char code, uint32_t size, uint32_t ways, uint32_t lineSize, uint32_t sectors,
                   uint32_t level);
    void Configure(unsigned char code);
    void GetInfoString(TString* text) const;

    bool IsConfigured() const { return (Flags & kConfigured) != 0; }

    unsigned char Flags;
    uint32_t Level : 2;
    unsigned char Descriptor;
    uint32_t Size; // KB, or thousands of micro-operations for a trace cache
    uint32_t Associativity;
    uint32_t LineSize;
    uint32_t Sectors;
};

// Where TCPU gets its answers from. The default reads the processor.
class TCPUSource {
public:
    virtual ~TCPUSource() = default;
    // EAX, EBX, ECX, EDX of CPUID leaf (zeros where there is no CPUID).
    virtual void CPUID(uint32_t leaf, uint32_t registers[4]);
    virtual uint64_t ReadTimeStamp();
    // Runs a feature test: 1 passed, 0 wrong result, -1 processor exception.
    virtual int RunFeatureTest(const char* feature, bool (*test)());
};

class TCPU {
public:
    struct TAPICInfo {
        bool Physical;
        uint32_t AffinityMask;
        unsigned char APIC_ID;
        unsigned char LOG_ID;
        unsigned char PHY_ID;
    };

    enum : uint32_t {
        FPU = 0x1,
        MMX = 0x2,
        SSE = 0x4,
        SSE2 = 0x8,
        SSE3 = 0x10,
        CMOVcc = 0x20,
        FCMOVcc = 0x40,
        FTZ = 0x80,
        DAZ = 0x100,
        HTT = 0x200,
        FISTTP = 0x400,
        IA64 = 0x800,
        MMXPLUS = 0x1000,
        AMD3DNOW = 0x2000,
        AMD3DNOW2 = 0x4000,
        AA64 = 0x8000,
        RDTSC = 0x10000,
        APIC = 0x20000,
        SMP = 0x40000,
    };
    enum : uint32_t {
        VendorIntel = 0,
        VendorUMC,
        VendorAMD,
        VendorCyrix,
        VendorNexGen,
        VendorCentaur,
        VendorRise,
        VendorTransmeta,
        VendorNone = 0xFFFFFFFF,
    };
    static constexpr int kMaxAPICInfo = 32;

    static void Identify();
    static uint64_t GetSpeed() { return Speed; }
    static uint64_t GetCycleCount();
    static void Pause();

    static uint32_t GetFeatures();
    static void SetFeaturesMask(uint32_t mask) { FeaturesMask = mask; }
    static bool Supports(uint32_t features) { return (Features & features) != 0; }
    static bool SupportsFPU() { return Supports(FPU); }
    static bool SupportsMMX() { return Supports(MMX); }
    static bool SupportsSSE() { return Supports(SSE); }
    static bool SupportsSSE2() { return Supports(SSE2); }
    static bool SupportsSSE3() { return Supports(SSE3); }
    static bool SupportsCMOVcc() { return Supports(CMOVcc); }
    static bool SupportsFCMOVcc() { return Supports(FCMOVcc); }
    static bool SupportsFTZ() { return Supports(FTZ); }
    static bool SupportsDAZ() { return Supports(DAZ); }
    static bool SupportsHTT() { return Supports(HTT); }
    static bool SupportsFISTTP() { return Supports(FISTTP); }
    static bool SupportsIA64() { return Supports(IA64); }
    static bool SupportsMMXPLUS() { return Supports(MMXPLUS); }
    static bool Supports3DNOW() { return Supports(AMD3DNOW); }
    static bool Supports3DNOW2() { return Supports(AMD3DNOW2); }
    static bool SupportsAA64() { return Supports(AA64); }
    static bool SupportsAPIC() { return Supports(APIC); }
    static bool SupportsSMP() { return Supports(SMP); }
    static bool IsIntel() { return Vendor == VendorIntel; }
    static bool IsAMD() { return Vendor == VendorAMD; }

    static uint32_t GetHTTCores() { return HTTCores; }
    static uint32_t GetPhysicalProcessors() { return PhysicalCPUs; }
    static uint32_t GetLogicalProcessors() { return LogicalCPUs; }
    static uint32_t GetActiveProcessors() { return ActiveCPUs; }

    static void GetInfoString(TString* text);

    static uint32_t GetProcessorCount();
    static uint32_t GetActiveProcessorMask();
    static uint32_t GetActiveProcessorCount();
    static uint32_t GetFirstActiveProcessor();
    static uint32_t GetActiveProcessor(uint32_t n);

    static int FindPhysicalProcessor(int n);
    static int FindLogicalProcessor(int n);
    static uint32_t FindPhysicalProcessorMask(int n);
    static uint32_t FindLogicalProcessorMask(int n);

    static unsigned char GetAPICPhysicalID();
    static unsigned char LogicalProcPerPhysicalProc();
    static bool CheckCPUIDHT();

    // Test seams: the source of CPUID answers (null: the processor), and a
    // way back to the state before any identification.
    static void SetSource(TCPUSource* source);
    static TCPUSource& GetSource();
    static void ResetIdentification();

    static bool m_bInitialised;
    static uint64_t Speed;
    static uint32_t Vendor;
    static char CPUID_VendorString[13];
    static char CPUID_NameString[49];
    static uint32_t Features;
    static uint32_t FeaturesMask;
    static uint32_t MaxLevel;
    static uint32_t MaxExtendedLevel;
    static uint32_t PhysicalCPUs;
    static uint32_t LogicalCPUs;
    static uint32_t ActiveCPUs;
    static uint32_t HTTCores;
    static bool ClockModulation;
    static int ValidAffinityMasks;
    static uint32_t ProcessAffinityMask;
    static uint32_t SystemAffinityMask;
    static char Architecture[64];
    static char Package[64];
    static char Process[64];
    static TCPU_Cache Cache[4];
    static TAPICInfo APICInfo[kMaxAPICInfo];

private:
    static void LockProcessToCPU(uint32_t n);
    static void UnlockProcessFromCPU();
    static void QuerySpeed();
    static bool QueryVendor();
    static void QueryAPIC();
    static void QueryProbeLevels();
    static void QueryIntelFeatures();
    static void QueryAMDFeatures();
    static void QueryCPUName();
    static void QueryCPUConfiguration();
    static void QueryFamily();
    static void QueryFamilyIntel();
    static void QueryFamilyAMD();
    static void QueryX86Features();
    static void VerifyFeatures();
    static void Verify(uint32_t bit, const char* name, bool (*test)());
    static void AddAPICRecord(bool physical, uint32_t mask, unsigned char apic, unsigned char logical,
                              unsigned char physicalId);
};

/*
 * Checks how TCPU works out a processor's name, caches, features, clock and layout from the
 * answers of a fake source. A test describes the processor in TFakeProcessor, mostly through
 * SetVendor and SetSignature, calls TCPU::Identify and then reads TCPU's static members or its
 * text report. Because those members are static, the fixture resets them and installs the fake
 * before each test and undoes both afterwards, and the table test also resets between its rows.
 * The cache table and the real processor are tested without the fake.
 */
#include "TarnBase/General/CPU.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A processor described by its CPUID answers.
class TFakeProcessor : public TCPUSource {
public:
    // Leaf number to EAX, EBX, ECX and EDX, in that order. An entry needs all four values, because
    // CPUID reads four from any leaf it finds; a leaf that is not here answers zeros.
    std::map<uint32_t, std::vector<uint32_t>> leaves;
    std::map<std::string, int> testResults; // feature -> 1, 0 or -1; missing: passes
    std::vector<std::string> testsRun;
    bool apicIdFromAffinity = false;
    uint64_t timeStamp = 1000;
    bool movesCounter = true;

    // With apicIdFromAffinity, the top byte of EBX in leaf 1 becomes the index of the lowest
    // processor in the process's affinity mask: mask 2 gives ID 1. The IDs therefore differ only
    // if the caller moves the process to one processor after another before it asks. The mask must
    // not be zero, as __builtin_ctzll has no defined result for it.
    void CPUID(uint32_t leaf, uint32_t registers[4]) override {
        auto found = leaves.find(leaf);
        for (int i = 0; i < 4; ++i) registers[i] = found == leaves.end() ? 0 : found->second[size_t(i)];
        if (leaf == 1 && apicIdFromAffinity) {
            DWORD_PTR process = 0, system = 0;
            GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
            registers[1] = (registers[1] & 0x00FFFFFF) | (uint32_t(__builtin_ctzll(process)) << 24);
        }
    }
    // Each reading moves the frozen performance counter on by a quarter of a
    // second, so the clock measurement ends at once: 2 GHz.
    uint64_t ReadTimeStamp() override {
        // 500,000,000 ticks in 0.25 s make 2,000,000,000 a second. With movesCounter off the time
        // stamp still grows, but the performance counter stands still.
        if (movesCounter) Win32AdvancePerformanceCounter(250000000);
        return timeStamp += 500000000;
    }
    // Never runs the test function, so the machine the tests run on has no influence. A null
    // function counts as a fault (-1), even for a feature that has an entry in testResults.
    int RunFeatureTest(const char* feature, bool (*test)()) override {
        testsRun.push_back(feature);
        if (!test) return -1;
        auto found = testResults.find(feature);
        return found == testResults.end() ? 1 : found->second;
    }

    // The vendor text must have at least 12 characters, as 12 bytes are copied. CPUID spreads it
    // over EBX, EDX and ECX ("Genu", "ineI", "ntel"), while the leaf is stored in register order,
    // hence b, c, d. A maxExtended of 0x80000000 offers no extended leaves beyond that one.
    void SetVendor(const char* vendor, uint32_t maxLevel, uint32_t maxExtended) {
        uint32_t b, d, c;
        std::memcpy(&b, vendor, 4);
        std::memcpy(&d, vendor + 4, 4);
        std::memcpy(&c, vendor + 8, 4);
        leaves[0] = {maxLevel, b, c, d};
        leaves[0x80000000] = {maxExtended, 0, 0, 0};
    }
    // Packs the signature into EAX: family 6, model 7, stepping 3 give 0x673. Each of the three
    // has four bits, so a value above 15 would spill into its neighbour. The brand goes into the
    // low byte of EBX, and ebxHigh must come already shifted into place.
    void SetSignature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t brand, uint32_t edx,
                      uint32_t ecx = 0, uint32_t ebxHigh = 0) {
        leaves[1] = {(family << 8) | (model << 4) | stepping, brand | ebxHigh, ecx, edx};
    }
    void SetBrandText(const char* text) {
        char buffer[48] = {};
        std::strncpy(buffer, text, sizeof buffer);
        for (uint32_t i = 0; i < 3; ++i) {
            std::vector<uint32_t> r(4);
            std::memcpy(r.data(), buffer + i * 16, 16);
            leaves[0x80000002 + i] = r;
        }
    }
};

// Feature bits of EDX in leaf 1, for the edx argument of SetSignature.
const uint32_t kFPU = 1u << 0, kTSC = 1u << 4, kAPIC = 1u << 9, kCMOV = 1u << 15, kMMX = 1u << 23, kSSE = 1u << 25,
               kSSE2 = 1u << 26, kHTT = 1u << 28;

// TCPU keeps a pointer to the fake and the debug hook keeps one to the fixture, so both have to be
// taken back before the fixture goes.
class TCPUTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the counter frozen, only the fake's ReadTimeStamp moves it on, which makes the
        // measured clock exact.
        Win32FreezePerformanceCounter();
        // Two processors, both active (bits 0 and 1), unless a test sets its own mask.
        Win32SetProcessorOverride(2, 0x3);
        TCPU::ResetIdentification();
        TCPU::SetSource(&cpu);
        hook = Win32AddDebugOutputHook([this](const char* text) { messages.push_back(text); });
    }
    void TearDown() override {
        Win32RemoveDebugOutputHook(hook);
        TCPU::SetSource(nullptr);
        TCPU::ResetIdentification();
        Win32ClearProcessorOverride();
        Win32ThawPerformanceCounter();
    }
    std::string Report() {
        TString text;
        TCPU::GetInfoString(&text);
        return text.GetData();
    }

    TFakeProcessor cpu;
    // Debug output in order of arrival; tests compare whole messages and count them.
    std::vector<std::string> messages;
    int hook = 0;
};

TEST_F(TCPUTest, NamesAPentiumIIIKatmai) {
    cpu.SetVendor("GenuineIntel", 2, 0x80000000);
    cpu.SetSignature(6, 7, 3, 0, kFPU | kTSC | kCMOV | kMMX | kSSE);
    // The low byte of EAX (01) is the number of times to read the leaf, not a cache descriptor.
    cpu.leaves[2] = {0x43080401, 0, 0, 0x0C040843}; // L2 512 KB, code and data L1
    TCPU::Identify();
    ASSERT_TRUE(TCPU::m_bInitialised);
    EXPECT_STREQ(TCPU::Architecture, "Pentium III (Katmai)");
    EXPECT_STREQ(TCPU::Package, "Slot 1");
    EXPECT_STREQ(TCPU::Process, "0.25");
    EXPECT_TRUE(TCPU::IsIntel());
    EXPECT_EQ(TCPU::GetSpeed(), 2000000000u);
    EXPECT_EQ(TCPU::Cache[2].Size, 512u);
    EXPECT_EQ(TCPU::Cache[0].Size, 16u); // 0Ch would be data: 08h is the code cache
    EXPECT_EQ(TCPU::Cache[1].Size, 16u);
    std::string report = Report();
    EXPECT_NE(report.find("L2\n\tTotal Size: 512\n\tAssociativity: 4\n\tLine Size: 32\n\tSectors: 0\n\tHalfSpeed\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nClockSpeed: 2000 Mhz (GenuineIntel)\n"), std::string::npos);
    // FCMOVcc and FTZ were given no bit of their own above; they follow from the features that
    // were.
    EXPECT_NE(report.find(" INTEL-SSE\n INTEL-CMOVcc\n INTEL-FCMOVcc\n INTEL-FTZ\n"), std::string::npos);
    EXPECT_NE(report.find("Architecture: Pentium III (Katmai)\nPackage: Slot 1\nProcess: 0.25\n\n"), std::string::npos);
}

// A counter held for the whole measurement (a run paced by frames) leaves the
// tick count to end it: identification returns with a clock measured by that.
TEST_F(TCPUTest, AHeldCounterDoesNotHoldTheClockMeasurement) {
    cpu.movesCounter = false;
    cpu.SetVendor("GenuineIntel", 2, 0x80000000);
    cpu.SetSignature(6, 7, 3, 0, kFPU | kTSC);
    TCPU::Identify();
    ASSERT_TRUE(TCPU::m_bInitialised);
    EXPECT_GT(TCPU::GetSpeed(), 0u);
    EXPECT_LE(TCPU::GetSpeed(), 1000000000u); // 500 million counted over at least half a second
}

// Rows that share a family and model are told apart by more than the signature: brand 3 turns
// model 7 into a Xeon, and the descriptors in leaf 2 help to choose among the Celeron and Pentium
// III names. An Intel model without a row is "Unknown CPU", whereas the CentaurHauls row leaves
// all three texts empty.
TEST_F(TCPUTest, ModelTableRows) {
    struct Case {
        const char* vendor;
        uint32_t family, model, stepping, brand;
        std::vector<uint32_t> leaf2;
        const char* architecture;
        const char* package;
        const char* process;
    } cases[] = {
        {"GenuineIntel", 6, 7, 0, 3, {}, "Pentium III Xeon (Tanner)", "Slot 2", "0.25"},
        {"GenuineIntel", 6, 5, 0, 0, {0x00000001, 0, 0, 0}, "Celeron (Covington)", "Slot 1", "0.25"},
        {"GenuineIntel", 6, 8, 0, 0, {0x00008201, 0, 0, 0}, "Pentium III (Coppermine)", "Socket 370", "0.18"},
        {"GenuineIntel", 4, 8, 0, 0, {}, "486DX4", "unknown", "unknown"},
        {"GenuineIntel", 9, 0, 0, 0, {}, "Unknown CPU", "unknown", "unknown"},
        {"AuthenticAMD", 15, 4, 0, 1, {}, "Athlon 64 (ClawHammer)", "Socket 754", "0.13"},
        {"AuthenticAMD", 5, 8, 0, 0, {}, "K6-2 (K6-3D)", "Socket 7", "0.25"},
        {"CentaurHauls", 6, 7, 0, 0, {}, "", "", ""},
    };
    for (const Case& c : cases) {
        // TCPU and the fake are shared by all rows. A leaf 2 left over from an earlier row could
        // choose the wrong name.
        TCPU::ResetIdentification();
        cpu.leaves.clear();
        // Level 2 is offered only when the row has a leaf 2 to answer with.
        cpu.SetVendor(c.vendor, c.leaf2.empty() ? 1 : 2, 0x80000000);
        cpu.SetSignature(c.family, c.model, c.stepping, c.brand, kFPU);
        if (!c.leaf2.empty()) cpu.leaves[2] = c.leaf2;
        TCPU::Identify();
        EXPECT_STREQ(TCPU::Architecture, c.architecture) << c.family << "/" << c.model;
        EXPECT_STREQ(TCPU::Package, c.package) << c.family << "/" << c.model;
        EXPECT_STREQ(TCPU::Process, c.process) << c.family << "/" << c.model;
    }
}

// One ECX bit reports both SSE3 and FISTTP. The fake passes every test function it is given here,
// as testResults is empty, so the failure must come from a null function or from TCPU itself.
TEST_F(TCPUTest, SSE3AndFISTTPNeverSurviveTheirTests) {
    cpu.SetVendor("GenuineIntel", 1, 0x80000000);
    cpu.SetSignature(6, 13, 0, 0, kFPU | kSSE | kSSE2, /*ecx SSE3*/ 1);
    TCPU::Identify();
    EXPECT_FALSE(TCPU::SupportsSSE3());
    EXPECT_FALSE(TCPU::SupportsFISTTP());
    EXPECT_TRUE(TCPU::SupportsSSE2());
    EXPECT_TRUE(TCPU::SupportsDAZ());
    // The fixture has two processors, so a count of 2 would mean that the second was tested again.
    int sse3 = 0, fisttp = 0;
    for (const std::string& m : messages) {
        sse3 += m == "TCPU::VerifySSE3 - SSE3 features reported, but failed testing! Needs to be investigated!";
        fisttp += m == "TCPU::VerifyFISTTP - FISTTP features reported, but failed testing! Needs to be investigated!";
    }
    // The first processor clears the bits, so the second does not test them.
    EXPECT_EQ(sse3, 1);
    EXPECT_EQ(fisttp, 1);
}

// A fault (-1) and a wrong result (0) both clear the feature, but only the fault is logged. CMOVcc
// and FCMOVcc have separate tests, so losing the first leaves the second in place.
TEST_F(TCPUTest, FaultingAndWrongTestsClearTheirFeature) {
    cpu.SetVendor("GenuineIntel", 1, 0x80000000);
    cpu.SetSignature(6, 13, 0, 0, kFPU | kMMX | kCMOV);
    cpu.testResults["MMX"] = -1;
    cpu.testResults["CMOVcc"] = 0;
    TCPU::Identify();
    EXPECT_FALSE(TCPU::SupportsMMX());
    EXPECT_FALSE(TCPU::SupportsCMOVcc());
    EXPECT_TRUE(TCPU::SupportsFPU());
    EXPECT_TRUE(TCPU::SupportsFCMOVcc());
    ASSERT_EQ(messages.size(), 1u); // MMX only: a wrong result says nothing
    EXPECT_EQ(messages[0], "TCPU::VerifyMMX - MMX features reported, but failed testing! Needs to be investigated!");
}

// The mask is applied after identification and hides features from the Supports calls and from
// GetFeatures. The report keeps its INTEL-FPU line even then and adds "Vanilla".
TEST_F(TCPUTest, FeaturesMaskZeroReportsVanilla) {
    cpu.SetVendor("GenuineIntel", 1, 0x80000000);
    cpu.SetSignature(6, 13, 0, 0, kFPU | kTSC | kAPIC);
    TCPU::Identify();
    TCPU::SetFeaturesMask(0);
    std::string report = Report();
    EXPECT_NE(report.find("CPU Features:\n INTEL-FPU\n Vanilla\n\n\nArchitecture"), std::string::npos) << report;
    EXPECT_FALSE(TCPU::SupportsFPU());
    EXPECT_FALSE(TCPU::SupportsAPIC());
    EXPECT_EQ(TCPU::GetFeatures(), 0u);
}

// Without the HTT bit each active processor counts as a physical one. The fake gives both the same
// APIC ID 0, as the report line shows, so PHY_ID has to come from the processor's index.
TEST_F(TCPUTest, TwoProcessorsWithoutHyperThreading) {
    cpu.SetVendor("AuthenticAMD", 1, 0x80000000);
    cpu.SetSignature(15, 4, 0, 1, kFPU);
    TCPU::Identify();
    EXPECT_EQ(TCPU::GetActiveProcessors(), 2u);
    EXPECT_EQ(TCPU::GetPhysicalProcessors(), 2u);
    EXPECT_EQ(TCPU::GetLogicalProcessors(), 0u);
    EXPECT_TRUE(TCPU::APICInfo[0].Physical);
    EXPECT_EQ(TCPU::APICInfo[0].AffinityMask, 1u);
    EXPECT_EQ(TCPU::APICInfo[1].AffinityMask, 2u);
    EXPECT_EQ(TCPU::APICInfo[0].PHY_ID, 0);
    EXPECT_EQ(TCPU::APICInfo[1].PHY_ID, 1);
    EXPECT_EQ(TCPU::FindPhysicalProcessorMask(1), 2u);
    // A processor that does not exist gives mask 0, or -1 where an index is asked for.
    EXPECT_EQ(TCPU::FindLogicalProcessorMask(0), 0u);
    EXPECT_EQ(TCPU::FindPhysicalProcessor(2), -1);
    std::string report = Report();
    EXPECT_NE(report.find(" CPU #1\t-\t Type: Physical\tAffinityMask: 2\tAPIC_ID: 0\tLOG_ID: 0\tPHY_ID: 1\n"),
              std::string::npos)
        << report;
}

TEST_F(TCPUTest, HyperThreadedPackageHasALogicalProcessor) {
    cpu.apicIdFromAffinity = true; // APIC ID = the processor's index
    cpu.SetVendor("GenuineIntel", 1, 0x80000000);
    // 2 << 16 in EBX says that a package has two logical processors. APIC IDs 0 and 1 then differ
    // only in the lowest bit and share a package: processor 0 is the physical one and processor 1
    // the logical one, with mask 2.
    cpu.SetSignature(15, 2, 0, 0, kFPU | kHTT, 0, 2u << 16);
    TCPU::Identify();
    EXPECT_EQ(TCPU::GetPhysicalProcessors(), 1u);
    EXPECT_EQ(TCPU::GetLogicalProcessors(), 1u);
    EXPECT_EQ(TCPU::FindLogicalProcessorMask(0), 2u);
    EXPECT_TRUE(TCPU::SupportsHTT());
    EXPECT_EQ(TCPU::GetHTTCores(), 2u);
    EXPECT_STREQ(TCPU::Architecture, "Pentium 4 HT (Northwood)");
}

// An unknown vendor leaves m_bInitialised false, so the next Identify starts over without a reset
// in between.
TEST_F(TCPUTest, UnknownVendorIsRetriedLater) {
    cpu.SetVendor("SomethingNew", 1, 0x80000000);
    TCPU::Identify();
    EXPECT_FALSE(TCPU::m_bInitialised);
    EXPECT_EQ(TCPU::Vendor, 0xFFFFFFFFu);
    cpu.SetVendor("UMC UMC UMC ", 1, 0x80000000);
    TCPU::Identify();
    EXPECT_TRUE(TCPU::m_bInitialised);
    EXPECT_EQ(TCPU::Vendor, 1u);
}

TEST_F(TCPUTest, ActiveProcessorsByIndex) {
    // 0xA has bits 1 and 3 set: index 0 is processor 1 and index 1 is processor 3. No Identify is
    // needed for these calls.
    Win32SetProcessorOverride(2, 0xA);
    EXPECT_EQ(TCPU::GetActiveProcessorCount(), 2u);
    EXPECT_EQ(TCPU::GetFirstActiveProcessor(), 1u);
    EXPECT_EQ(TCPU::GetActiveProcessor(1), 3u);
    EXPECT_EQ(TCPU::GetActiveProcessor(2), 1u); // past the end: the lowest
}

TEST(TCPU_Cache, ConfigureByCode) {
    TCPU_Cache cache;
    cache.Flags = 0;
    cache.Init();
    // None of these codes describes a cache, so the object has to stay unconfigured.
    for (unsigned char code : {0x00, 0x40, 0x8E, 0xFF}) cache.Configure(code);
    EXPECT_FALSE(cache.IsConfigured());
    cache.Configure(0x2C);
    EXPECT_TRUE(cache.IsConfigured());
    EXPECT_EQ(cache.Level, 1u);
    EXPECT_EQ(cache.Size, 32u);
    EXPECT_EQ(cache.Associativity, 8u);
    EXPECT_EQ(cache.LineSize, 64u);
    // A second code replaces what the first one set, including the level.
    cache.Configure(0x8D);
    EXPECT_EQ(cache.Level, 3u);
    EXPECT_EQ(cache.Size, 3096u);
    // The table is indexed by the descriptor code itself.
    EXPECT_STREQ(TCPU_Cache::CacheDescriptors[0x06].Description, "06h code L1 cache, 8 KB, 4 ways, 32 byte lines");
    EXPECT_STREQ(TCPU_Cache::UnknownCacheDescriptor.Description, "Unknown Cache Descriptor");
}

#if defined(__x86_64__) || defined(__i386__)
// The processor this runs on: every x86-64 processor has these, so their
// instruction tests must pass.
TEST(TCPU, IdentifiesTheRealProcessor) {
    // Drops any earlier identification, so the checks below see the real processor.
    TCPU::ResetIdentification();
    TCPU::Identify();
    EXPECT_TRUE(TCPU::m_bInitialised);
    EXPECT_TRUE(TCPU::SupportsFPU());
    EXPECT_TRUE(TCPU::SupportsSSE());
    EXPECT_TRUE(TCPU::SupportsSSE2());
    EXPECT_TRUE(TCPU::SupportsCMOVcc());
    EXPECT_GE(TCPU::GetActiveProcessors(), 1u);
    TString text;
    TCPU::GetInfoString(&text);
    // The vendor depends on the machine, so the report is compared with the text TCPU itself read.
    EXPECT_NE(std::string(text.GetData()).find(TCPU::CPUID_VendorString), std::string::npos);
    // Leaves nothing of this machine in the static members for a later test.
    TCPU::ResetIdentification();
}
#endif

} // namespace

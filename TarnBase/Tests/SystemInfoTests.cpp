/*
 * Checks what TSystemInfo reports about a made-up machine, and adds short tests of TMemory, TID
 * and TSystem. The fixture replaces the processor source, the memory figures, the processor count,
 * the Windows version and the registry file with known values, and takes the replacements away
 * again afterwards. Since they apply to the whole process, a test that wants another machine
 * changes them before it calls Init on a new TSystemInfo. The install settings are read from the
 * registry file without Init, whereas the processor's registry clock is checked after it.
 */
#include <unistd.h>
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/ID.h"
#include "TarnBase/General/Memory.h"
#include "TarnBase/General/System.h"
#include "TarnBase/General/SystemInfo.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Answers CPUID queries from its public fields, so a test can alter the vendor, the feature bits
// or the clock behaviour before Init reads them.
class TFakeCPUID : public TCPUSource {
public:
    char vendor[13] = "GenuineIntel";
    uint32_t edx = (1u << 4) | (1u << 25); // time-stamp counter, SSE
    uint64_t stamp = 0;
    bool movesCounter = true;
    void CPUID(uint32_t leaf, uint32_t r[4]) override {
        // Leaves that are not handled below answer with zeros.
        r[0] = r[1] = r[2] = r[3] = 0;
        if (leaf == 0) {
            // CPUID spreads the vendor name over EBX, EDX and ECX in that order, hence the indexes
            // 1, 3, 2: "Genu", "ineI", "ntel".
            std::memcpy(&r[1], vendor, 4);
            std::memcpy(&r[3], vendor + 4, 4);
            std::memcpy(&r[2], vendor + 8, 4);
            r[0] = 1;
        } else if (leaf == 1) {
            // Packs family 6, model 8 and stepping 3 into their 4-bit fields, which gives 0x683.
            r[0] = (6 << 8) | (8 << 4) | 3;
            r[3] = edx;
        } else if (leaf == 0x80000000) {
            // Names the highest extended leaf. It has to reach 0x80000004 for the three brand name
            // leaves to count as present.
            r[0] = 0x80000004;
        } else if (leaf >= 0x80000002 && leaf <= 0x80000004) {
            // Three leaves of 16 bytes read 48 bytes, and the array is zero behind the text, so
            // the name ends properly.
            static const char brand[49] = "Test Processor 1000 MHz";
            std::memcpy(r, brand + (leaf - 0x80000002) * 16, 16);
        }
    }
    // Each reading moves the frozen performance counter an eighth of a
    // second on: the measured clock is 1000 MHz.
    uint64_t ReadTimeStamp() override {
        // Counter and time stamp move by the same step: 125 million cycles in an eighth of a
        // second are 1000 million a second.
        if (movesCounter) Win32AdvancePerformanceCounter(125000000);
        return stamp += 125000000;
    }
};

MEMORYSTATUS Memory(DWORD totalPhysical) {
    // The values follow the field order of MEMORYSTATUS: size, load in percent, then total and
    // available bytes for physical memory, page file and address space.
    MEMORYSTATUS status = {sizeof(MEMORYSTATUS), 40,         totalPhysical, totalPhysical / 2,
                           0x20000000,           0x10000000, 0x7FFE0000,    0x70000000};
    return status;
}

class TSystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win32FreezePerformanceCounter();
        TCPU::SetSource(&cpu);
        MEMORYSTATUS memory = Memory(0x40000000);
        Win32SetMemoryOverride(&memory);
        Win32SetProcessorOverride(2, 0x3);
        SetVersion(5, 1, VER_PLATFORM_WIN32_NT);
        // The process id keeps test programs running at the same time from writing to each other's
        // file.
        registryFile = testing::TempDir() + std::to_string(::getpid()) + "-dravex-registry-test.ini";
        setenv("DRAVEX_REGISTRY_FILE", registryFile.c_str(), 1);
        // Starts with an empty registry, so a setting exists only if the test writes it.
        WriteRegistry("");
    }
    void TearDown() override {
        unsetenv("DRAVEX_REGISTRY_FILE");
        std::remove(registryFile.c_str());
        Win32SetVersionOverride(nullptr);
        Win32SetMemoryOverride(nullptr);
        Win32ClearProcessorOverride();
        TCPU::SetSource(nullptr);
        Win32ThawPerformanceCounter();
    }
    static void SetVersion(DWORD major, DWORD minor, DWORD platform) {
        OSVERSIONINFOA version = {sizeof(OSVERSIONINFOA), major, minor, 1381, platform, ""};
        Win32SetVersionOverride(&version);
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is written out before the next query reads it.
    void WriteRegistry(const std::string& text) { std::ofstream(registryFile) << text; }

    TFakeCPUID cpu;
    std::string registryFile;
};

// Version 4.0 belongs to both Windows NT and Windows 95, so the platform has to decide. Version
// 5.2 has no name in the table but still counts as 2K, which shows that IsOS_2K does not depend on
// a recognised version.
TEST_F(TSystemInfoTest, WindowsVersionTable) {
    struct Case {
        DWORD major, minor, platform;
        TSystemInfo::OSVersion version;
        const char* text;
        bool is2K;
    } cases[] = {
        {4, 0, VER_PLATFORM_WIN32_NT, TSystemInfo::OSWindowsNT4, "Windows NT 4.0", false},
        {4, 0, VER_PLATFORM_WIN32_WINDOWS, TSystemInfo::OSWindows95, "Windows 95", false},
        {4, 10, VER_PLATFORM_WIN32_WINDOWS, TSystemInfo::OSWindows98, "Windows 98", false},
        {3, 51, VER_PLATFORM_WIN32_NT, TSystemInfo::OSWindowsNT351, "Windows NT 3.51", false},
        {5, 1, VER_PLATFORM_WIN32_NT, TSystemInfo::OSWindowsXP, "Windows XP", true},
        {5, 2, VER_PLATFORM_WIN32_NT, TSystemInfo::OSUnrecognised, "Unrecognised Windows Version", true},
    };
    for (const Case& c : cases) {
        SetVersion(c.major, c.minor, c.platform);
        TSystemInfo info;
        info.Init();
        EXPECT_EQ(info.GetWindowsVersion(), c.version) << c.major << "." << c.minor;
        EXPECT_STREQ(info.GetWindowsVersionString().GetData(), c.text);
        EXPECT_EQ(info.GetWindowsVersionMinor(), c.minor);
        EXPECT_EQ(info.IsOS_2K(), c.is2K);
    }
}

TEST_F(TSystemInfoTest, ProcessorMemoryAndMachine) {
    TSystemInfo info;
    info.Init();
    EXPECT_EQ(info.GetProcessorVendorID(), TSystemInfo::VendorIntel);
    EXPECT_STREQ(info.GetProcessorVendor().GetData(), "GenuineIntel");
    EXPECT_STREQ(info.GetProcessorName().GetData(), "Test Processor 1000 MHz");
    int family = 0, model = 0, stepping = 0;
    info.GetProcessorSignature(family, model, stepping);
    // Folds the three numbers into one check: 600 + 80 + 3.
    EXPECT_EQ(family * 100 + model * 10 + stepping, 683);
    EXPECT_EQ(info.GetProcessorFeatures(), uint32_t(TSystemInfo::FeatureTSC | TSystemInfo::FeatureSSE));
    // The argument false asks for the measured clock, and true for the one noted in the registry.
    EXPECT_FLOAT_EQ(info.GetProcessorClockMHz(false), 1000.0f);
    EXPECT_EQ(info.GetNumProcessors(), 2u);
    EXPECT_EQ(info.GetTotalPhysicalMemory(), 0x40000000u);
    EXPECT_EQ(info.GetTotalPageFileSize(), 0x20000000u);
    EXPECT_GT(info.GetPageSize(), 0u);
    EXPECT_FALSE(info.GetComputerNameA().IsEmpty());
    // Stops the test here if there is no disk, because the next lines read entry 0.
    ASSERT_GE(info.GetNumHardDisks(), 1);
    EXPECT_EQ(info.GetHardDriveInfo(0).DriveLetter, 'c');
    EXPECT_GT(info.GetHardDriveInfo(0).TotalClusters, 0u);

    TSystemInfo copy(info);
    EXPECT_EQ(copy.GetSignature(), info.GetSignature());
    EXPECT_EQ(copy.GetNumHardDisks(), info.GetNumHardDisks());
}

TEST_F(TSystemInfoTest, SignatureFollowsTheMachine) {
    TSystemInfo first, second;
    first.Init();
    second.Init();
    EXPECT_EQ(first.GetSignature(), second.GetSignature());

    // The CRC-32 of the six values, each four bytes little-endian.
    const uint32_t values[6] = {5, 1, 0x40000000, 0x3, 1000, 2};
    THash expected(0u);
    expected.AddCrc(values, sizeof values);
    EXPECT_EQ(first.GetSignature(), expected);

    // Only the memory size differs from the first machine, and that alone must change the
    // signature.
    MEMORYSTATUS more = Memory(0x80000000);
    Win32SetMemoryOverride(&more);
    TSystemInfo bigger;
    bigger.Init();
    EXPECT_NE(bigger.GetSignature(), first.GetSignature());
}

TEST_F(TSystemInfoTest, AHeldCounterDoesNotHoldTheClockMeasurement) {
    // The performance counter now stays frozen while the time stamp runs on, so Init must not wait
    // for the counter alone. At 125 million cycles over 0.25 seconds or more, the result is at
    // most 500 MHz.
    cpu.movesCounter = false;
    TSystemInfo info;
    info.Init();
    EXPECT_GT(info.GetProcessorClockMHz(false), 0.0f);
    EXPECT_LE(info.GetProcessorClockMHz(false), 500.0f); // 125 million counted over at least a quarter second
}

TEST_F(TSystemInfoTest, NoTimeStampCounterMeansNoMeasuredClock) {
    // Clears bit 4, the time-stamp counter, without which the clock is reported as 0.
    cpu.edx = 0;
    // Copies exactly 12 bytes, so the terminator in the thirteenth stays.
    std::memcpy(cpu.vendor, "UMC UMC UMC ", 12);
    TSystemInfo info;
    info.Init();
    EXPECT_FLOAT_EQ(info.GetProcessorClockMHz(false), 0.0f);
    EXPECT_EQ(info.GetProcessorVendorID(), TSystemInfo::VendorUMC);
}

TEST_F(TSystemInfoTest, InstallSettingsAndClockFromTheRegistry) {
    WriteRegistry("[HKEY_LOCAL_MACHINE\\Software\\Morvik\\Dravex]\n"
                  "InstallDir=sz:C:\\Games\\Dravex\n"
                  "Language=sz:English\n"
                  "CurrentVersion=sz:1.2\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Morvik\\Other]\n"
                  "CurrentVersion=dword:12\n"
                  "[hkey_local_machine\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n"
                  "~MHz=dword:2400\n");
    TSystemInfo info;
    TString text("unchanged");
    // The name is given in lower case while the key is written "Dravex", so keys are matched
    // without regard to case.
    EXPECT_TRUE(info.GetMorvikAppInstalldir("dravex", text));
    EXPECT_STREQ(text.GetData(), "C:\\Games\\Dravex");
    EXPECT_TRUE(info.GetMorvikAppInstallLanguage("Dravex", text));
    EXPECT_STREQ(text.GetData(), "English");
    uint32_t major = 7, minor = 9;
    EXPECT_TRUE(info.GetMorvikAppInstallVersion("Dravex", major, minor));
    EXPECT_EQ(major, 7u);
    EXPECT_FALSE(info.GetMorvikAppInstallVersion("Other", major, minor)); // not text
    text = "unchanged";
    // A failed lookup leaves the caller's text as it was.
    EXPECT_FALSE(info.GetMorvikAppInstalldir("Missing", text));
    EXPECT_STREQ(text.GetData(), "unchanged");

    info.Init();
    // The fake processor measures 1000 MHz, so 2400 can only come from the registry value.
    EXPECT_FLOAT_EQ(info.GetProcessorClockMHz(true), 2400.0f);
}

TEST_F(TSystemInfoTest, BrokenRegistryLinesAreNamedAndSkipped) {
    WriteRegistry("[HKEY_LOCAL_MACHINE\\Software\\Morvik\\Dravex]\n"
                  "Language=English\n"
                  "InstallDir=sz:D:\\Dravex\n"
                  "[unclosed\n");
    std::vector<std::string> messages;
    // The hook writes to a local vector, so it must be removed before that vector goes out of
    // scope.
    int hook = Win32AddDebugOutputHook([&](const char* text) { messages.push_back(text); });
    TSystemInfo info;
    TString text;
    EXPECT_FALSE(info.GetMorvikAppInstallLanguage("Dravex", text));
    EXPECT_TRUE(info.GetMorvikAppInstalldir("Dravex", text));
    // Removed before the assertion below, which leaves the test when it fails and would otherwise
    // leave the hook behind.
    Win32RemoveDebugOutputHook(hook);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find(registryFile + "(2)"), std::string::npos) << messages[0];
    bool namedLine4 = false;
    for (const std::string& m : messages) namedLine4 |= m.find(registryFile + "(4)") != std::string::npos;
    EXPECT_TRUE(namedLine4);
}

TEST_F(TSystemInfoTest, MemoryDescribeInKilobytes) {
    TMemory::Init();
    EXPECT_EQ(TMemory::GetTotalPhysicalMemory(), 0x40000000u);
    TString text("Report\n");
    // Describe appends to the text it is given, so the heading stays in front. Sizes are bytes
    // divided by 1024: 0x40000000 becomes 1048576K.
    TMemory::Describe(&text);
    EXPECT_STREQ(text.GetData(), "Report\n"
                                 "Memory Load- 40\n"
                                 "Physical:\n Total     - 1048576K\n Available - 524288K\n"
                                 "PageFile:\n Total     - 524288K\n Available - 262144K\n"
                                 "Virtual:\n Total     - 2097024K\n Available - 1835008K\n");
}

TEST(TID, MadeFromANameWithoutRegardToCase) {
    // A null name and an empty one both give the ID 0.
    EXPECT_EQ(uint32_t(TID(nullptr)), 0u);
    EXPECT_EQ(uint32_t(TID("")), 0u);
    EXPECT_EQ(uint32_t(TID("Foo")), StrToID("foo"));
    TID copy = TID("Bar");
    copy = TID("Foo");
    EXPECT_EQ(uint32_t(copy), uint32_t(TID("FOO")));
}

TEST(TSystem, HoldsInstanceAndWindow) {
    TSystem system;
    EXPECT_EQ(system.GetInstance(), nullptr);
    // The addresses of two locals serve as distinct handles, which are only compared here.
    int instance = 0, window = 0;
    system.Initialise(&instance, &window);
    TSystem copy(system);
    EXPECT_EQ(copy.GetInstance(), &instance);
    EXPECT_EQ(copy.GetHandle(), &window);
}

} // namespace

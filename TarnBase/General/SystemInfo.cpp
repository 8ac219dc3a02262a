/*
 * Gathers facts about the machine once and keeps them for later lookup. Init runs its steps in a
 * fixed order, filling the fields from Windows calls, the CPUID instruction and the registry, then
 * folds six of the numbers into a signature. A failed name, clock or drive query leaves an empty
 * string or zero rather than reporting an error. The product lookups stand apart: they build a key
 * name, read one string value under HKEY_LOCAL_MACHINE on every call and do not depend on Init.
 */
#include "TarnBase/General/SystemInfo.h"

#include "TarnBase/General/CPU.h"
#include "TarnBase/General/CPUID.h"
#include "TarnBase/General/CounterWait.h"

#include "Platform/Win32/windows.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct TVersionRow {
    uint32_t index;
    TSystemInfo::OSVersion version;
    const char* text;
};

const TVersionRow kVersions[] = {
    {0x30033, TSystemInfo::OSWindowsNT351, "Windows NT 3.51"}, {0x40000, TSystemInfo::OSWindows95, "Windows 95"},
    {0x4000A, TSystemInfo::OSWindows98, "Windows 98"},         {0x4005A, TSystemInfo::OSWindowsME, "Windows ME"},
    {0x40064, TSystemInfo::OSWindowsNT4, "Windows NT 4.0"},    {0x50000, TSystemInfo::OSWindows2000, "Windows 2000"},
    {0x50001, TSystemInfo::OSWindowsXP, "Windows XP"},
};

} // namespace

// Reads nothing from the machine: until Init has run, the getters give these zeros and empty
// strings.
TSystemInfo::TSystemInfo()
    : mInitialised(false), mNumProcessors(0), mPageSize(0), mVendorID(VendorUnknown), mFamily(0), mModel(0),
      mStepping(0), mMeasuredClock(0), mRegistryClock(0), mFeatures(0), mTotalPhysicalMemory(0), mTotalPageFile(0),
      mWindowsVersion(OSUnrecognised), mWindowsMajor(0), mWindowsMinor(0), mSignature(0u) {}

// Works once per object; later calls return at once. The order matters: IdentifyCPUSpeed tests a
// feature bit set by IdentifyCPU, and CalcHash reads results of the version, processor, speed and
// memory steps, so it must stay last.
void TSystemInfo::Init() {
    if (mInitialised) return;
    IdentifyNames();
    IdentifyProcessors();
    IdentifyVersions();
    IdentifyCPU();
    IdentifyCPUSpeed();
    IdentifyMemory();
    IdentifyHardDisks();
    CalcHash();
    mInitialised = true;
}

void TSystemInfo::IdentifyNames() {
    // The leading :: on the two calls is required, since members of the same names would otherwise
    // hide the Windows functions. When a call fails, the matching name keeps its former value.
    std::vector<char> buffer(1024, 0);
    DWORD size = DWORD(buffer.size());
    if (::GetComputerNameA(buffer.data(), &size)) mComputerName = buffer.data();
    buffer.assign(1024, 0);
    // The first call overwrote size with the length of the computer name, so the full capacity has
    // to be set again.
    size = DWORD(buffer.size());
    if (::GetUserNameA(buffer.data(), &size)) mUserName = buffer.data();
}

void TSystemInfo::IdentifyProcessors() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    mNumProcessors = info.dwNumberOfProcessors;
    mPageSize = info.dwPageSize;
}

void TSystemInfo::IdentifyComputer() {
    IdentifyNames();
    IdentifyProcessors();
}

void TSystemInfo::IdentifyVersions() {
    OSVERSIONINFOA info;
    // Zeroing first means that a failed version query reads as 0.0 and ends up unrecognised.
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    mWindowsMajor = info.dwMajorVersion;
    mWindowsMinor = info.dwMinorVersion;
    uint32_t minor = info.dwMinorVersion;
    // Only the local copy changes: for NT 4.0 the search key becomes 0x40064, while mWindowsMinor
    // keeps the reported 0.
    if (info.dwMajorVersion == 4 && minor == 0 && info.dwPlatformId == VER_PLATFORM_WIN32_NT) minor = 100;
    uint32_t index = info.dwMajorVersion * 65536 + minor;
    // Set before the search, so a version without a row, such as 5.2, keeps this answer while its
    // major and minor numbers remain readable.
    mWindowsVersion = OSUnrecognised;
    mWindowsVersionString = "Unrecognised Windows Version";
    for (const TVersionRow& row : kVersions) {
        if (row.index == index) {
            mWindowsVersion = row.version;
            mWindowsVersionString = row.text;
        }
    }
}

TSystemInfo::VendorID TSystemInfo::GetVendorID(const char* vendor) {
    // Position i in kCPUIDVendors maps to enumerator i + 1, because 0 is VendorUnknown: a match at
    // 0 gives VendorIntel, one at 2 gives VendorAMD. The table and the enumeration must keep the
    // same order.
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(vendor, kCPUIDVendors[i]) == 0) return VendorID(i + 1);
    return VendorUnknown;
}

void TSystemInfo::IdentifyCPU() {
    // Twelve characters of vendor text and a terminator.
    char vendor[13];
    CPUIDVendorString(vendor);
    mProcessorVendor = vendor;
    mVendorID = GetVendorID(vendor);

    uint32_t maxExtended = CPUIDQuery(0x80000000).eax;
    // The name text comes from extended leaves 0x80000002 to 0x80000004, so it is read only when
    // the highest extended leaf reaches 4; otherwise mProcessorName is not touched. Its buffer
    // holds 48 characters and a terminator.
    if ((maxExtended & 0x7FFFFFFF) >= 4) {
        char name[49];
        CPUIDNameString(name);
        mProcessorName = name;
    }

    TCPUIDRegisters leaf1 = CPUIDQuery(1);
    // Splits the signature into its four-bit fields: an eax of 0x6B1 gives family 6, model 11,
    // stepping 1. The extended family and model fields are not added in.
    mFamily = int((leaf1.eax >> 8) & 0xF);
    mModel = int((leaf1.eax >> 4) & 0xF);
    mStepping = int(leaf1.eax & 0xF);

    // Zero when the leaf is not offered, which leaves the vendor-specific features below switched
    // off.
    uint32_t extended = maxExtended >= 0x80000001 ? CPUIDQuery(0x80000001).edx : 0;
    mFeatures = 0;
    if (CPUIDBit(leaf1.edx, 4)) mFeatures |= FeatureTSC;
    if (CPUIDBit(leaf1.edx, 25)) mFeatures |= FeatureSSE;
    if (CPUIDBit(leaf1.edx, 26)) mFeatures |= FeatureSSE2;
    if (CPUIDBit(leaf1.edx, 23)) mFeatures |= FeatureMMX;
    // These extended bits are read by vendor: bit 24, for instance, counts as Cyrix MMX only on a
    // Cyrix processor.
    if (mVendorID == VendorAMD) {
        if (CPUIDBit(extended, 31)) mFeatures |= Feature3DNow;
        if (CPUIDBit(extended, 30)) mFeatures |= Feature3DNowExt;
        if (CPUIDBit(extended, 22)) mFeatures |= FeatureAMDMMX;
    }
    if (mVendorID == VendorCyrix && CPUIDBit(extended, 24)) mFeatures |= FeatureCyrixMMX;
}

// Returns the "~MHz" value of the given processor, or 0 when the key or value cannot be read or is
// not a DWORD.
float TSystemInfo::GetCPUSpeedFromRegistry(int processor) {
    char key[96];
    std::snprintf(key, sizeof key, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\%d", processor);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG result = RegQueryValueExA(handle, "~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS && type == REG_DWORD ? float(value) : 0.0f;
}

uint64_t TSystemInfo::GetRDTSC() { return TCPU::GetSource().ReadTimeStamp(); }

void TSystemInfo::IdentifyCPUSpeed() {
    mRegistryClock = GetCPUSpeedFromRegistry(0);
    mMeasuredClock = 0;
    // Without a time stamp counter there is nothing to measure, so the measured clock stays 0 and
    // just the registry figure is available.
    if (!(mFeatures & FeatureTSC)) return;
    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
    // Raised so that other threads are less likely to run between the two counter reads and
    // stretch the interval. Both old priorities were saved above and are put back right after the
    // second read.
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    TCounterWait wait(8);
    uint64_t t0 = GetRDTSC();
    wait.Run();
    uint64_t t1 = GetRDTSC();
    SetPriorityClass(GetCurrentProcess(), priorityClass);
    SetThreadPriority(thread, priority);
    // PerSecond turns the counted cycles into a rate, and the division makes it MHz: 1,500,000,000
    // per second becomes 1500.
    mMeasuredClock = float(double(wait.PerSecond(t1 - t0)) / 1000000.0);
}

void TSystemInfo::IdentifyMemory() {
    MEMORYSTATUS status;
    std::memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    mTotalPhysicalMemory = status.dwTotalPhys;
    mTotalPageFile = status.dwTotalPageFile;
}

void TSystemInfo::IdentifyHardDisks() {
    // Emptied first, so that a repeated run does not list the drives twice.
    mHardDrives.clear();
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit i stands for the letter 'a' + i: a mask of 0xC has bits 2 and 3 set and yields c:
        // and d:.
        if (!(drives & (1u << i))) continue;
        char root[4] = {char('a' + i), ':', '\\', 0};
        if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
        HardDriveInfo drive;
        drive.DriveLetter = root[0];
        char volume[256] = {}, fileSystem[256] = {};
        DWORD serial = 0, maximumLength = 0, flags = 0;
        // A fixed drive whose volume or space query fails is still listed, with the defaults of
        // HardDriveInfo in the fields concerned.
        if (GetVolumeInformationA(root, volume, sizeof volume, &serial, &maximumLength, &flags, fileSystem,
                                  sizeof fileSystem)) {
            drive.VolumeName = volume;
            drive.FileSystemName = fileSystem;
            drive.Compressed = (flags & FS_VOL_IS_COMPRESSED) != 0;
        }
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
            // For example, 8 sectors of 512 bytes make clusters of 4096 bytes.
            drive.BytesPerCluster = sectorsPerCluster * bytesPerSector;
            drive.TotalClusters = totalClusters;
            drive.FreeClusters = freeClusters;
        }
        mHardDrives.push_back(drive);
    }
}

void TSystemInfo::CalcHash() {
    // The order of the values is part of the signature: swapping two of them changes the result.
    // The clock is cut to whole MHz first.
    const uint32_t values[6] = {
        mWindowsMajor, mWindowsMinor, mTotalPhysicalMemory, mFeatures, uint32_t(int32_t(mMeasuredClock)),
        mNumProcessors};
    mSignature = THash(0u);
    for (uint32_t value : values) {
        // Bytes are taken lowest first by shifting, so the result does not depend on the byte
        // order in memory; 5 is fed as 05 00 00 00.
        const unsigned char bytes[4] = {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                                        (unsigned char)(value >> 24)};
        mSignature.AddCrc(bytes, 4);
    }
}

// A null product gives the bare "Software\Morvik\" prefix.
void TSystemInfo::GetMorvikAppBaseRegistryKey(const char* product, TString& key) {
    key = "Software\\Morvik\\";
    key.Append(product ? product : "");
}

// Asks for the size first, then reads into a buffer of that size. Only REG_SZ values count, and
// text is left alone unless the result is true.
bool TSystemInfo::GetRegistryString(const char* key, const char* valueName, TString& text) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool found = RegQueryValueExA(handle, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ;
    // The extra zero byte ends the text even if it was stored without a terminator: a stored value
    // of 7 bytes gets a buffer of 8.
    std::vector<char> buffer(size + 1, 0); // sized from the value itself
    if (found) {
        size = DWORD(buffer.size());
        // The type is tested again because the value may have been changed between the two
        // queries.
        found = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
    }
    RegCloseKey(handle);
    if (found) text = buffer.data();
    return found;
}

bool TSystemInfo::GetMorvikAppInstalldir(const char* product, TString& directory) {
    TString key;
    GetMorvikAppBaseRegistryKey(product, key);
    return GetRegistryString(key, "InstallDir", directory);
}

bool TSystemInfo::GetMorvikAppInstallLanguage(const char* product, TString& language) {
    TString key;
    GetMorvikAppBaseRegistryKey(product, key);
    return GetRegistryString(key, "Language", language);
}

bool TSystemInfo::GetMorvikAppInstallVersion(const char* product, uint32_t&, uint32_t&) {
    TString key, version;
    GetMorvikAppBaseRegistryKey(product, key);
    return GetRegistryString(key, "CurrentVersion", version);
}

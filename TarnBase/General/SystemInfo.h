/*
 * Holds a snapshot of the machine: a new object is blank, Init fills it, and the getters then hand
 * out stored values without asking Windows again. Drive free space and the measured clock are
 * therefore as old as that one call. Copies take the whole snapshot along, including the mark that
 * it has been filled. The install lookups use none of this state and go to the registry each time.
 */
#pragma once
// TSystemInfo: the machine and its surroundings gathered once by Init
// (computer and user names, Windows version, processor, memory, fixed disks)
// and condensed into a CRC-32 signature; plus a product's install settings
// from the registry key "Software\Morvik\<product>".
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Hash.h"

#include <cstdint>

class TSystemInfo {
public:
    // Numbered without gaps from 1 because GetVendorID computes the value from a table position; a
    // new vendor needs the same place in both.
    enum VendorID {
        VendorUnknown = 0,
        VendorIntel,
        VendorUMC,
        VendorAMD,
        VendorCyrix,
        VendorNexGen,
        VendorCentaur,
        VendorRise,
        VendorTransmeta,
    };
    // Names for exact major and minor pairs. The values do not follow release order, so compare
    // for equality, not with less or greater.
    enum OSVersion {
        OSUnrecognised = 0,
        OSWindowsNT351,
        OSWindows95,
        OSWindows98,
        OSWindowsME,
        OSWindowsNT4,
        OSWindows2000,
        OSWindowsXP,
    };
    // Processor feature bits.
    enum : uint32_t {
        // Separate bits, combined with |: a processor with TSC, SSE and MMX gives 0x1 + 0x2 + 0x8
        // = 0xB.
        FeatureTSC = 0x1,
        FeatureSSE = 0x2,
        FeatureSSE2 = 0x4,
        FeatureMMX = 0x8,
        Feature3DNow = 0x10,
        Feature3DNowExt = 0x20,
        FeatureAMDMMX = 0x40,
        FeatureCyrixMMX = 0x80,
    };

    struct HardDriveInfo {
        char DriveLetter = 0;
        TString VolumeName;
        TString FileSystemName;
        // Sizes are kept in clusters. Widen to 64 bits before multiplying: 4096 bytes times
        // 2,000,000 clusters exceeds 32 bits.
        uint32_t BytesPerCluster = 0;
        uint32_t TotalClusters = 0;
        uint32_t FreeClusters = 0;
        // Set when the volume as a whole is compressed, not when it merely supports compressed
        // files.
        bool Compressed = false;
    };

    TSystemInfo();
    TSystemInfo(const TSystemInfo& other) = default;
    TSystemInfo& operator=(const TSystemInfo& other) = default;
    ~TSystemInfo() = default;

    // Call before using the getters; a second call does nothing, so it does not refresh the
    // values.
    void Init();

    const TString& GetComputerNameA() const { return mComputerName; }
    const TString& GetUserNameA() const { return mUserName; }
    const TString& GetProcessorName() const { return mProcessorName; }
    const TString& GetProcessorVendor() const { return mProcessorVendor; }
    const TString& GetWindowsVersionString() const { return mWindowsVersionString; }
    uint32_t GetNumProcessors() const { return mNumProcessors; }
    uint32_t GetPageSize() const { return mPageSize; }
    uint32_t GetTotalPhysicalMemory() const { return mTotalPhysicalMemory; }
    uint32_t GetTotalPageFileSize() const { return mTotalPageFile; }
    uint32_t GetWindowsVersionMajor() const { return mWindowsMajor; }
    uint32_t GetWindowsVersionMinor() const { return mWindowsMinor; }
    OSVersion GetWindowsVersion() const { return mWindowsVersion; }
    VendorID GetProcessorVendorID() const { return mVendorID; }
    void GetProcessorSignature(int& family, int& model, int& stepping) const {
        family = mFamily;
        model = mModel;
        stepping = mStepping;
    }
    // The registry's clock when fromRegistry, else the measured one (MHz).
    float GetProcessorClockMHz(bool fromRegistry) const { return fromRegistry ? mRegistryClock : mMeasuredClock; }
    // Returns a reference to the member, so it is valid only as long as the object.
    const uint32_t& GetProcessorFeatures() const { return mFeatures; }
    // True for every major version from 5 up, not just Windows 2000, and false before Init, when
    // the major version is still 0.
    bool IsOS_2K() const { return mWindowsMajor > 4; }
    int GetNumHardDisks() const { return int(mHardDrives.size()); }
    // The index must lie from 0 to GetNumHardDisks() - 1; drives are in letter order.
    const HardDriveInfo& GetHardDriveInfo(int index) const { return mHardDrives[size_t(index)]; }
    THash GetSignature() const { return mSignature; }

    // Returns false and leaves directory unchanged when the value is absent or not a string.
    bool GetMorvikAppInstalldir(const char* product, TString& directory);
    bool GetMorvikAppInstallLanguage(const char* product, TString& language);
    bool GetMorvikAppInstallVersion(const char* product, uint32_t& major, uint32_t& minor);

private:
    void IdentifyComputer();
    void IdentifyNames();
    void IdentifyProcessors();
    void IdentifyVersions();
    void IdentifyCPU();
    void IdentifyCPUSpeed();
    float GetCPUSpeedFromRegistry(int processor);
    void IdentifyMemory();
    void IdentifyHardDisks();
    static VendorID GetVendorID(const char* vendor);
    static uint64_t GetRDTSC();
    void CalcHash();
    static void GetMorvikAppBaseRegistryKey(const char* product, TString& key);
    static bool GetRegistryString(const char* key, const char* valueName, TString& text);

    // Set as the last act of Init and copied with the object, so Init on a copy of a filled object
    // returns at once.
    bool mInitialised;
    TString mComputerName;
    TString mUserName;
    uint32_t mNumProcessors;
    uint32_t mPageSize;
    TString mProcessorName;
    TString mProcessorVendor;
    VendorID mVendorID;
    int mFamily;
    int mModel;
    int mStepping;
    // MHz, or 0 if the processor has no time stamp counter.
    float mMeasuredClock;
    // MHz as recorded for processor 0, or 0 if it could not be read.
    float mRegistryClock;
    uint32_t mFeatures; // one 32-bit word of feature bits: a plain word, no TFlags<unsigned long> wrapper
    uint32_t mTotalPhysicalMemory;
    uint32_t mTotalPageFile;
    TString mWindowsVersionString;
    OSVersion mWindowsVersion;
    uint32_t mWindowsMajor;
    uint32_t mWindowsMinor;
    TLibVector<HardDriveInfo> mHardDrives;
    THash mSignature;
};

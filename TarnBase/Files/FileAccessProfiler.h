#pragma once
// TFileProfiler: a debugging aid that records, while logging is on, when
// files and resources are opened, read, closed and imported; learns each
// file's size and its runs of clusters on disk; and writes CSV reports of
// what it recorded (file information, the raw access log, a read-by-read
// analysis of seek distances, load-time logs). Two utilities flush and
// inspect the operating system's file cache.
//
// Where the system cannot give cluster runs or cache control, records have
// no runs (their clusters read as 0) and the utilities answer false.
// Not guarded: callers use it from one thread at a time.
#include <cstdint>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

class TFileProfiler {
public:
    typedef TString TName;

    enum AccessType : int { AccessOpen = 0, AccessClose = 1, AccessRead = 2, AccessImport = 3 };
    // 1 is the asynchronous reader ("Async"); any other value reads "Import".
    enum AccessSys : int { SysImport = 0, SysAsync = 1 };

    struct TAccessRecord {
        uint32_t fileID;
        AccessType type;
        AccessSys system;
        TTime time; // since logging started
        int offset; // reads only
        int byteCount;
    };

    struct TRun {
        int64_t firstCluster;
        uint64_t clusterCount;
    };

    struct TFileRecord {
        TName path; // for a resource in a container: the container's path, "/", the name
        bool insideContainer = false;
        uint64_t clusters = 0;
        uint64_t size = 0;
        TLibVector<TRun> runs;
        int accesses = 0;
        TTime openTime = TTime::Zero;
        TTime closeTime = TTime::Zero;
        TFileRecord* parent = nullptr; // the container's record
    };

    TFileProfiler();
    ~TFileProfiler() = default;
    TFileProfiler(const TFileProfiler&) = delete;
    TFileProfiler& operator=(const TFileProfiler&) = delete;

    // Empties the access log and restarts its clock.
    void StartLogging();
    void StopLogging() { mLogging = false; }

    // Makes the record of a file or resource; returns its ID, or 0 when the
    // resource has no known location. ID 0 is made from the name; a null
    // name is asked of the resource data locator.
    uint32_t AddFile(uint32_t fileID, const char* name);
    // The recording operations do nothing while logging is off.
    void OpenFile(uint32_t fileID, const char* name, AccessSys system);
    void ReadFile(uint32_t fileID, int offset, int byteCount, AccessSys system);
    void CloseFile(uint32_t fileID, AccessSys system);
    void ImportFile(uint32_t fileID, AccessSys system);
    void OpenRequest(uint32_t, AccessSys) {}
    void CancelRequest(uint32_t, AccessSys) {}
    void UpdateFileInfo(float, float, int, int, int) {}
    void UpdateQueueInfo(int, int, int) {}
    void Initialise() {}

    // The first cluster of the run that holds the offset (0 when unknown).
    LARGE_INTEGER GetCluster(uint32_t fileID, int offset);
    int GetNumFrags(uint32_t fileID, const char* name);
    // Bytes per cluster of drive "C:\"; 0 when the system cannot tell.
    int GetClusterSize();
    // The byte count in whole clusters; 0 while the cluster size is unknown.
    int GetClusterLength(int byteCount);
    TTime GetTime() { return mTimer.GetTime(); }
    void ResetLoadTimer() { mLoadTimer = TTime::Zero; }
    TTime GetLoadTimer() const { return mLoadTimer; }

    // "Async_FileInfo.csv", "Async_RawAccessInfo.csv", "Async_CookedAccessInfo.csv".
    void DumpDataCSV();
    // The next free "LoadTimeLog_%03d.csv" / "LoadAndImportLog_%03d.csv".
    void WriteLogfile_LoadTime();
    void WriteLogfile_ImportsAndLoads();

    bool UtilFlushDiskCache();
    bool UtilGetDiskCacheParams(uint32_t& currentSize, uint32_t& peakSize, uint32_t& pageFaults,
                                uint32_t& minimumWorkingSet, uint32_t& maximumWorkingSet);

    bool IsLogging() const { return mLogging; }
    const TLibVector<TAccessRecord>& GetAccessLog() const { return mAccessLog; }
    const TFileRecord* GetFileRecord(uint32_t fileID) const;
    // The text that tells a file's type: "x.tga.bin" gives "tga", "x.wav" "wav".
    static TName GetFileTypeString(const TName& fileName);

private:
    typedef LONG (*TNtSystemCall)(int informationClass, void* buffer, ULONG length, ULONG* returned);

    // now: the profiler's time of the access (by default, read at the call).
    void Access(AccessType type, uint32_t fileID, AccessSys system, int offset, int byteCount);
    void Access(AccessType type, uint32_t fileID, AccessSys system, int offset, int byteCount, TTime now);
    bool SetPrivilege(HANDLE token, const char* privilege, bool enable);
    // A record made by opening the file on disk: its size and runs.
    TFileRecord MakeDiskRecord(const TName& path, bool countOpen);
    void ReadRuns(HANDLE file, TFileRecord& record);
    TFileRecord* Find(uint32_t fileID);
    LARGE_INTEGER ClusterOf(const TFileRecord& record, int offset);
    uint32_t ClusterLow(uint32_t fileID, int offset) { return GetCluster(fileID, offset).LowPart; }
    void DumpCSV_FileInfo(const char* fileName);
    void DumpCSV_AccessInfo(const char* fileName);
    void DumpCSV_CookedAccessInfo(const char* fileName);
    void DumpCSV_LoadTimeLog(const char* fileName, bool withImports);
    static TName NextFreeName(const char* pattern);

    bool mLogging = false;
    TLibMap<uint32_t, TFileRecord> mFiles;
    int mClusterSize = 0;
    bool mRunsAvailable = false;
    TLibVector<TAccessRecord> mAccessLog;
    TTimer mTimer;
    TTime mLoggingStart = TTime::Zero;
    TTime mLoadTimer = TTime::Zero;
    TNtSystemCall mNtQuerySystemInformation = nullptr;
    TNtSystemCall mNtSetSystemInformation = nullptr;
};

TFileProfiler& NotInlinedSingletonTFileProfiler();

inline TFileProfiler& GetFileProfiler() {
    static TFileProfiler* profiler = &NotInlinedSingletonTFileProfiler();
    return *profiler;
}

/*
 * Logs opens, reads, closes and imports of files with their times, finds the disk clusters each
 * file occupies, and writes both as CSV reports. Events are dropped unless mLogging is set, which
 * StartLogging does after clearing the log. mFiles holds one record per file ID and mAccessLog the
 * events in order; the reports walk the log and look up records by ID. OpenFile creates a missing
 * record, while ReadFile and CloseFile ignore an ID without one. A file inside a container points
 * to the container's record, so elements of mFiles must stay where they are.
 */
#include "TarnBase/Files/FileAccessProfiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/ResourceDataLocation.h"
#include "TarnBase/General/NameHash.h"

namespace {

constexpr int kFileCacheInformation = 21;
// Stands in both the name and the path column of the load report when the record has no path.
constexpr const char* kNullName = "Error: Got a NULL filename somehow!";

// One CSV report: a disk file written through the text filter.
class TCsvWriter {
public:
    bool Open(const char* fileName) {
        if (!mFile.Open(TFileObj::TFileName(fileName), TFileObj::FlagWriteable)) return false;
        if (!mOut.Open(&mFile)) return false; // a failed filter closes the file
        // Set after both steps succeeded, so the destructor closes the filter only if it was
        // really opened.
        mOpen = true;
        return true;
    }
    ~TCsvWriter() {
        if (mOpen) mOut.Close();
    }
    TAsciiOutFilter& Out() { return mOut; }
    // Returns the writer, so that csv.Comma().Out() << value writes a separator and a field in one
    // statement.
    TCsvWriter& Comma() {
        mOut << ",";
        return *this;
    }

private:
    // The filter is opened on this file, so the file is declared first and destroyed last.
    TRealFile mFile;
    TAsciiOutFilter mOut;
    bool mOpen = false;
};

// The value counts microseconds: 1500000 gives 1.5. Scaling in double before narrowing keeps long
// times as exact as a float allows.
float Seconds(TTime time) { return static_cast<float>(static_cast<double>(time.GetValue()) * 0.000001); }

// The test is on the whole path, not on the part: a file without a directory has an empty path
// column, which is no error.
TFileProfiler::TName NameOrError(const TFileProfiler::TName& part, bool pathEmpty) {
    return pathEmpty ? TFileProfiler::TName(kNullName) : part;
}

} // namespace

TFileProfiler& NotInlinedSingletonTFileProfiler() {
    // The initializer runs once, at the first call. The inner pointer is static because the
    // function given to atexit cannot capture a local. The profiler is deleted at exit, so nothing
    // that runs after that handler may use the returned reference.
    static TFileProfiler* profiler = [] {
        static TFileProfiler* made = new TFileProfiler;
        std::atexit([] { delete made; });
        return made;
    }();
    return *profiler;
}

TFileProfiler::TFileProfiler() {
    // Fills mClusterSize, which ClusterOf and the file report read directly instead of calling
    // this function.
    GetClusterSize();
    mLoggingStart = mTimer.GetTime();
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    // GetVersionExA needs the structure's size filled in beforehand and fails without it.
    version.dwOSVersionInfoSize = sizeof version;
    // Windows 2000 is major version 5. On anything older the rest is skipped, so mRunsAvailable is
    // not set here and the system calls are not looked up.
    if (!GetVersionExA(&version) || version.dwMajorVersion < 5) return;
    mRunsAvailable = true;
    if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
        // The lookup gives null when the name is not exported, and the cache functions test for
        // that before calling. GetModuleHandleA adds no reference, so there is nothing to release.
        mNtQuerySystemInformation =
            reinterpret_cast<TNtSystemCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
        mNtSetSystemInformation =
            reinterpret_cast<TNtSystemCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetSystemInformation")));
    }
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        // Windows asks for this privilege when the file cache limits are set. The result is not
        // checked, because logging works without it; a refusal shows in the result of
        // UtilFlushDiskCache.
        SetPrivilege(token, "SeIncreaseQuotaPrivilege", true);
        CloseHandle(token);
    }
}

// Works in two steps: the first adjustment, with attributes 0, fetches the previous state, and the
// second writes that state back with the enabled bit set or cleared.
bool TFileProfiler::SetPrivilege(HANDLE token, const char* privilege, bool enable) {
    LUID luid;
    if (!LookupPrivilegeValueA(nullptr, privilege, &luid)) return false;
    TOKEN_PRIVILEGES state = {1, {{luid, 0}}};
    TOKEN_PRIVILEGES previous = {};
    DWORD length = sizeof previous;
    AdjustTokenPrivileges(token, FALSE, &state, sizeof state, &previous, &length);
    // AdjustTokenPrivileges returns nonzero even when the token does not hold the privilege, so
    // the last error decides.
    if (GetLastError() != ERROR_SUCCESS) return false;
    // The previous state lists only privileges that were changed and may be empty, so count and
    // LUID are filled in for the second call.
    previous.PrivilegeCount = 1;
    previous.Privileges[0].Luid = luid;
    if (enable)
        previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
    else
        previous.Privileges[0].Attributes &= ~SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &previous, length, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

void TFileProfiler::StartLogging() {
    // The file records are kept, so their access counts carry on from one logging run to the next.
    mAccessLog.clear();
    mLoggingStart = mTimer.GetTime();
    mLogging = true;
}

void TFileProfiler::Access(AccessType type, uint32_t fileID, AccessSys system, int offset, int byteCount) {
    Access(type, fileID, system, offset, byteCount, mTimer.GetTime());
}

// Taking the time as an argument lets OpenFile and CloseFile put the same stamp into the log and
// the record.
void TFileProfiler::Access(AccessType type, uint32_t fileID, AccessSys system, int offset, int byteCount, TTime now) {
    if (!mLogging) return;
    if (mAccessLog.empty()) mAccessLog.reserve(128);
    // Times are stored relative to the start of logging, so the reports begin near zero.
    mAccessLog.push_back({fileID, type, system, now - mLoggingStart, offset, byteCount});
}

TFileProfiler::TFileRecord* TFileProfiler::Find(uint32_t fileID) {
    auto found = mFiles.find(fileID);
    // The pointer leads into mFiles itself, so callers can change the record through it.
    return found == mFiles.end() ? nullptr : &found->second;
}

const TFileProfiler::TFileRecord* TFileProfiler::GetFileRecord(uint32_t fileID) const {
    auto found = mFiles.find(fileID);
    return found == mFiles.end() ? nullptr : &found->second;
}

// ------------------------------------------------------------------ records

TFileProfiler::TFileRecord TFileProfiler::MakeDiskRecord(const TName& path, bool countOpen) {
    TFileRecord record;
    record.path = path;
    HANDLE file = CreateFileA(path.GetData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return record; // kept: size 0, no runs
    DWORD size = GetFileSize(file, nullptr);
    record.size = size == INVALID_FILE_SIZE ? 0 : size;
    ReadRuns(file, record);
    // OpenFile passes true where it does not count the open itself. AddFile passes false, since
    // adding a record is not an access.
    if (countOpen) record.accesses = 1;
    CloseHandle(file);
    return record;
}

void TFileProfiler::ReadRuns(HANDLE file, TFileRecord& record) {
    if (!mRunsAvailable) return;
    STARTING_VCN_INPUT_BUFFER input;
    input.StartingVcn.QuadPart = 0;
    // Room for 64 runs a call: a header of 16 bytes and 64 extents of 16 bytes make 1040.
    alignas(8) unsigned char output[1040];
    for (;;) {
        DWORD returned = 0;
        BOOL done = DeviceIoControl(file, FSCTL_GET_RETRIEVAL_POINTERS, &input, sizeof input, output, sizeof output,
                                    &returned, nullptr);
        // ERROR_MORE_DATA means that the buffer was filled and more runs follow. Any other error
        // ends the reading and keeps the runs gathered so far.
        if (!done && GetLastError() != ERROR_MORE_DATA) return;
        const auto* pointers = reinterpret_cast<const RETRIEVAL_POINTERS_BUFFER*>(output);
        DWORD count = pointers->ExtentCount;
        size_t room = (sizeof output - offsetof(RETRIEVAL_POINTERS_BUFFER, Extents)) / sizeof pointers->Extents[0];
        if (count == 0) return;
        if (count > room) count = static_cast<DWORD>(room);
        int64_t previous = pointers->StartingVcn.QuadPart;
        const unsigned char* extent = output + offsetof(RETRIEVAL_POINTERS_BUFFER, Extents);
        for (DWORD i = 0; i < count; ++i, extent += sizeof pointers->Extents[0]) {
            LARGE_INTEGER next, lcn;
            std::memcpy(&next, extent, sizeof next);
            std::memcpy(&lcn, extent + sizeof next, sizeof lcn);
            // An extent gives the cluster number after its end, not its length, so the length is
            // the difference to the previous end. Starting at 0, the ends 8 and 20 give runs of 8
            // and 12 clusters.
            uint64_t clusters = static_cast<uint64_t>(next.QuadPart - previous);
            record.runs.push_back({lcn.QuadPart, clusters});
            record.clusters += clusters;
            previous = next.QuadPart;
        }
        if (done) return;
        // The next call continues where the last run ended; otherwise it would deliver the same
        // runs again without end.
        input.StartingVcn.QuadPart = previous;
    }
}

// Returns the ID under which a record exists, or 0 when the file cannot be located. The locator
// supplies path, offset and size.
uint32_t TFileProfiler::AddFile(uint32_t fileID, const char* name) {
    TResourceDataLocator_I* locator = GetResourceDataLocator();
    TName resolved(name);
    // The ID comes from the file name alone, so the directory in the given name makes no
    // difference.
    if (fileID == 0) fileID = StrToID(resolved.ExtractFileName().GetData());
    if (!name && locator) locator->GetResourceFileName(resolved, fileID);
    // An existing record is not rebuilt, which keeps its access count and times.
    if (Find(fileID)) return fileID;

    TName path;
    uint64_t offset = 0;
    uint32_t size = 0;
    if (!locator || !locator->GetResourceDataLocation(fileID, path, offset, size)) return 0;
    // Offset 0 is taken as a file of its own on disk, any other offset as a place inside a
    // container.
    if (offset == 0) {
        mFiles[fileID] = MakeDiskRecord(path, false);
        return fileID;
    }
    uint32_t containerID = StrToID(path.ExtractFileName().GetData());
    // The container gets one record, whose runs are read from disk once and then serve the files
    // inside it.
    if (!Find(containerID)) mFiles[containerID] = MakeDiskRecord(path, false);
    TFileRecord record;
    record.path = path.Plus("/").Plus(resolved.GetData());
    record.insideContainer = true;
    record.size = size;
    // Looked up after the container was inserted. The pointer is stored, so the insertion of this
    // record and later ones must not move existing elements.
    record.parent = Find(containerID);
    mFiles[fileID] = record;
    return fileID;
}

void TFileProfiler::OpenFile(uint32_t fileID, const char* name, AccessSys system) {
    if (!mLogging) return;
    // An ID made from the name is kept even when no resource has it, so that
    // each unlocated file gets a record of its own rather than all of them
    // sharing ID 0.
    if (fileID == 0) {
        fileID = StrToID(TName(name).ExtractFileName().GetData());
        AddFile(fileID, name);
    } else if (!name) {
        AddFile(fileID, nullptr);
    }
    if (TFileRecord* record = Find(fileID)) {
        // The time is taken after AddFile, so the disk work of building the record does not count
        // as load time.
        TTime now = mTimer.GetTime();
        Access(AccessOpen, fileID, system, 0, 0, now);
        ++record->accesses;
        record->openTime = now;
        return;
    }
    if (!name) return; // nothing to open
    // Reached when no record was found but a name is known: the name is opened as an ordinary disk
    // file. Even if that fails a record is stored, so later reads and closes of this ID are
    // logged.
    TFileRecord record = MakeDiskRecord(TName(name), true);
    TTime now = mTimer.GetTime();
    record.openTime = now;
    mFiles[fileID] = record;
    Access(AccessOpen, fileID, system, 0, 0, now);
}

void TFileProfiler::ReadFile(uint32_t fileID, int offset, int byteCount, AccessSys system) {
    // The record is required, so a read counts only for a file that was opened or added before.
    if (mLogging && Find(fileID)) Access(AccessRead, fileID, system, offset, byteCount);
}

void TFileProfiler::CloseFile(uint32_t fileID, AccessSys system) {
    if (!mLogging) return;
    TFileRecord* record = Find(fileID);
    if (!record) return;
    record->closeTime = mTimer.GetTime();
    Access(AccessClose, fileID, system, 0, 0, record->closeTime);
    // Adds up the open spans of single files: two files open during the same second add two
    // seconds.
    mLoadTimer += record->closeTime - record->openTime;
}

void TFileProfiler::ImportFile(uint32_t fileID, AccessSys system) {
    if (!mLogging) return;
    // ID 0 cannot be located without a name, so such an import is logged without a record.
    if (fileID != 0) AddFile(fileID, nullptr);
    Access(AccessImport, fileID, system, 0, 0);
}

// ----------------------------------------------------------------- clusters

LARGE_INTEGER TFileProfiler::ClusterOf(const TFileRecord& record, int offset) {
    LARGE_INTEGER result;
    result.QuadPart = 0;
    if (record.parent) return ClusterOf(*record.parent, offset);
    uint64_t at = offset < 0 ? 0 : static_cast<uint64_t>(offset);
    // An offset past the end is treated as the end of the file, and a negative one as its start.
    if (at > record.size) at = record.size;
    uint64_t sum = 0;
    for (const TRun& run : record.runs) {
        sum += static_cast<uint64_t>(mClusterSize) * run.clusterCount;
        // The first run whose end lies past the offset holds it. With 4096-byte clusters and runs
        // of 2 clusters at 100 and 3 at 500, offset 9000 passes the sum 8192, stays below 20480
        // and gives 500, the start of that run. Without a match the result is 0.
        if (sum > at) {
            result.QuadPart = run.firstCluster;
            return result;
        }
    }
    return result;
}

LARGE_INTEGER TFileProfiler::GetCluster(uint32_t fileID, int offset) {
    // A file not seen before is added on demand, so a query can enlarge mFiles even while logging
    // is off.
    if (!Find(fileID)) AddFile(fileID, nullptr);
    if (const TFileRecord* record = Find(fileID)) return ClusterOf(*record, offset);
    LARGE_INTEGER none;
    none.QuadPart = 0;
    return none;
}

int TFileProfiler::GetNumFrags(uint32_t fileID, const char* name) {
    if (fileID == 0) fileID = StrToID(TName(name).ExtractFileName().GetData());
    if (!Find(fileID)) AddFile(fileID, name);
    const TFileRecord* record = Find(fileID);
    // An unknown file gives 0, and so does one inside a container, which has no runs of its own.
    return record ? static_cast<int>(record->runs.size()) : 0;
}

int TFileProfiler::GetClusterSize() {
    // Asked once and then kept. If the call fails the size stays 0 and the next call tries again.
    if (mClusterSize == 0) {
        DWORD perCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        if (GetDiskFreeSpaceA("C:\\", &perCluster, &bytesPerSector, &freeClusters, &totalClusters))
            mClusterSize = static_cast<int>(perCluster * bytesPerSector);
    }
    return mClusterSize;
}

int TFileProfiler::GetClusterLength(int byteCount) {
    int size = GetClusterSize();
    // Rounds up: with 4096-byte clusters 1 and 4096 bytes take one cluster, 4097 bytes two, and 0
    // bytes none. An unknown cluster size gives 0 instead of a division by zero.
    return size ? (size + byteCount - 1) / size : 0;
}

// ------------------------------------------------------------------ reports

void TFileProfiler::DumpDataCSV() {
    DumpCSV_FileInfo("Async_FileInfo.csv");
    DumpCSV_AccessInfo("Async_RawAccessInfo.csv");
    DumpCSV_CookedAccessInfo("Async_CookedAccessInfo.csv");
}

void TFileProfiler::DumpCSV_FileInfo(const char* fileName) {
    TCsvWriter csv;
    if (!csv.Open(fileName)) return;
    TAsciiOutFilter& out = csv.Out();
    out << "ID,Name,Path,Accesses,Size,SizeOnDisc,Fragments,ClusterHi,ClusterLo\n";
    for (const auto& [id, record] : mFiles) {
        if (record.runs.empty()) {
            // A file with data but no cluster map: the file system keeps none
            // (or the system gives none); the row says so rather than vanish.
            if (record.parent || record.size == 0) continue;
            out << static_cast<unsigned int>(id);
            csv.Comma().Out() << record.path.ExtractFileName();
            csv.Comma().Out() << record.path.ExtractFilePath();
            csv.Comma().Out() << record.accesses;
            csv.Comma().Out() << static_cast<unsigned int>(record.size);
            // Fills size on disc and fragments with 0, leaves both cluster columns empty and puts
            // the remark in a tenth column, beyond the nine of the header.
            out << ",0,0,,,no cluster map from the file system\n";
            continue;
        }
        LARGE_INTEGER first;
        first.QuadPart = record.runs[0].firstCluster;
        out << static_cast<unsigned int>(id);
        csv.Comma().Out() << record.path.ExtractFileName();
        csv.Comma().Out() << record.path.ExtractFilePath();
        csv.Comma().Out() << record.accesses;
        csv.Comma().Out() << static_cast<unsigned int>(record.size);
        // Whole clusters are counted: a file of 10000 bytes in three clusters of 4096 shows 12288.
        csv.Comma().Out() << static_cast<unsigned int>(static_cast<uint64_t>(mClusterSize) * record.clusters);
        csv.Comma().Out() << static_cast<unsigned int>(record.runs.size());
        csv.Comma().Out() << static_cast<int>(first.HighPart);
        csv.Comma().Out() << static_cast<unsigned int>(first.LowPart);
        out << "\n";
    }
}

void TFileProfiler::DumpCSV_AccessInfo(const char* fileName) {
    TCsvWriter csv;
    if (!csv.Open(fileName)) return;
    TAsciiOutFilter& out = csv.Out();
    out << "Time,Type,ID,Offset,NumBytes,ClusterLo,ClusterHi\n";
    for (const TAccessRecord& access : mAccessLog) {
        // This may add a record to mFiles but does not touch mAccessLog, so the loop over the log
        // stays valid.
        LARGE_INTEGER cluster = GetCluster(access.fileID, access.offset);
        out << Seconds(access.time);
        csv.Comma().Out() << static_cast<int>(access.type);
        csv.Comma().Out() << static_cast<unsigned int>(access.fileID);
        csv.Comma().Out() << access.offset;
        csv.Comma().Out() << access.byteCount;
        // The low half comes first here, as in this report's header; the file report has the high
        // half first.
        csv.Comma().Out() << static_cast<unsigned int>(cluster.LowPart);
        csv.Comma().Out() << static_cast<int>(cluster.HighPart);
        out << "\n";
    }
}

void TFileProfiler::DumpCSV_CookedAccessInfo(const char* fileName) {
    TCsvWriter csv;
    if (!csv.Open(fileName)) return;
    TAsciiOutFilter& out = csv.Out();
    out << "StartTime,LoadTime,Seekdistance,ReadBytes,Filesize,StartCluster,FileCluster,Filename\n";
    // Points into mAccessLog, so nothing may be appended to the log while the loop runs.
    const TAccessRecord* previousRead = nullptr;
    for (size_t i = 0; i < mAccessLog.size(); ++i) {
        const TAccessRecord& read = mAccessLog[i];
        if (read.type != AccessRead) continue;
        // A read at either end of the log has no neighbour there: its own
        // time stands in.
        TTime before = i > 0 ? mAccessLog[i - 1].time : read.time;
        // The load time spans from the event before the read to the event after it: with events at
        // 1.0, 1.2 (the read) and 1.5 the row shows start 1.0 and load time 0.5.
        TTime after = i + 1 < mAccessLog.size() ? mAccessLog[i + 1].time : read.time;
        uint32_t start = ClusterLow(read.fileID, read.offset);
        uint32_t distance = 0;
        if (previousRead) {
            uint32_t following = ClusterLow(previousRead->fileID, previousRead->offset + previousRead->byteCount);
            // The seek distance runs from the end of the previous read to the start of this one.
            // The values are unsigned, so the smaller is taken from the larger. A cluster of 0
            // means unknown and leaves the distance at 0.
            if (following != 0) distance = start > following ? start - following : following - start;
        }
        const TFileRecord* record = Find(read.fileID);
        out << Seconds(before);
        csv.Comma().Out() << Seconds(after - before);
        csv.Comma().Out() << static_cast<unsigned int>(distance);
        csv.Comma().Out() << read.byteCount;
        csv.Comma().Out() << static_cast<unsigned int>(record ? record->size : 0);
        csv.Comma().Out() << static_cast<unsigned int>(start);
        csv.Comma().Out() << static_cast<unsigned int>(ClusterLow(read.fileID, 0));
        csv.Comma().Out() << (record ? record->path.ExtractFileName() : TName());
        out << "\n";
        previousRead = &read;
    }
}

// The pattern must hold one integer conversion, such as %03d. The first number whose file does not
// open for reading is taken as free.
TFileProfiler::TName TFileProfiler::NextFreeName(const char* pattern) {
    TName name;
    for (int number = 0; number <= 999; ++number) {
        name.SPrintf(pattern, number);
        TRealFile probe;
        if (!probe.Open(name, TFileObj::FlagReadable)) return name;
        probe.Close();
    }
    return name; // number 999, overwritten
}

void TFileProfiler::WriteLogfile_LoadTime() {
    DumpCSV_LoadTimeLog(NextFreeName("LoadTimeLog_%03d.csv").GetData(), false);
}

void TFileProfiler::WriteLogfile_ImportsAndLoads() {
    DumpCSV_LoadTimeLog(NextFreeName("LoadAndImportLog_%03d.csv").GetData(), true);
}

void TFileProfiler::DumpCSV_LoadTimeLog(const char* fileName, bool withImports) {
    TCsvWriter csv;
    if (!csv.Open(fileName)) return;
    TAsciiOutFilter& out = csv.Out();
    out << "Filename,Filepath,Type,ResID,System,StartTime,EndTime,LoadTime,LoadTimeMs,Filesize\n";
    // Writes the first three columns, which both kinds of row share, and returns the record for
    // the size column; null when the ID has none.
    auto writeName = [&](uint32_t fileID) -> const TFileRecord* {
        const TFileRecord* record = Find(fileID);
        TName path = record ? record->path : TName();
        TName name = path.ExtractFileName();
        out << NameOrError(name, path.IsEmpty());
        csv.Comma().Out() << NameOrError(path.ExtractFilePath(), path.IsEmpty());
        csv.Comma().Out() << GetFileTypeString(name);
        return record;
    };
    for (size_t i = 0; i < mAccessLog.size(); ++i) {
        const TAccessRecord& access = mAccessLog[i];
        if (access.type == AccessClose) {
            const TAccessRecord* open = nullptr;
            // Searches backwards for the latest open of the same ID. The index is tested before it
            // is lowered, so the search starts at i - 1, includes entry 0 and does not wrap below
            // it.
            for (size_t j = i; j-- > 0 && !open;)
                if (mAccessLog[j].type == AccessOpen && mAccessLog[j].fileID == access.fileID) open = &mAccessLog[j];
            // The open may be absent, for example when StartLogging cleared the log while the file
            // was open; such a close gives no row.
            if (!open) continue;
            const TFileRecord* record = writeName(access.fileID);
            TTime span = access.time - open->time;
            csv.Comma().Out() << static_cast<unsigned int>(open->fileID);
            csv.Comma().Out() << (open->system == SysAsync ? "Async" : "Import");
            csv.Comma().Out() << Seconds(open->time);
            csv.Comma().Out() << Seconds(access.time);
            csv.Comma().Out() << span.GetDoubleSeconds();
            csv.Comma().Out() << static_cast<int>(span.GetIntMilliSeconds());
            csv.Comma().Out() << static_cast<unsigned int>(record ? record->size : 0);
            out << "\n";
        } else if (withImports && access.type == AccessImport) {
            // An import that is followed by an open of the same file gets no row here, as the load
            // is reported at its close.
            bool openedLater = false;
            for (size_t j = i + 1; j < mAccessLog.size() && !openedLater; ++j)
                openedLater = mAccessLog[j].type == AccessOpen && mAccessLog[j].fileID == access.fileID;
            if (openedLater) continue;
            writeName(access.fileID);
            csv.Comma().Out() << static_cast<unsigned int>(access.fileID);
            out << ",Import,";
            out << Seconds(access.time);
            // An import has no duration: end time, load time, milliseconds and file size are
            // written as 0.
            out << ",0,0,0,0\n";
        }
    }
}

TFileProfiler::TName TFileProfiler::GetFileTypeString(const TName& fileName) {
    int length = fileName.GetLength();
    // For a name ending in ".bin" the type is the part before that: "rock.tex.bin" gives "tex",
    // and "rock.bin", with no dot left, gives "rock". Other names give what follows their last
    // dot, or the whole name if there is none.
    if (length >= 4 && fileName.Right(4).Compare(".bin", false) == 0) {
        TName stem = fileName.Left(length - 4);
        int dot = stem.FindAny(".");
        return dot < 0 ? stem : stem.From(dot + 1);
    }
    int dot = fileName.FindLastOccurence('.');
    return dot < 0 ? fileName : fileName.From(dot + 1);
}

// ------------------------------------------------------------ file cache

namespace {
// The system's file cache information block (36 bytes).
struct TFileCacheInformation {
    // The system calls fill and read this block by position and receive its size, so the order and
    // width of the fields must not change.
    uint32_t currentSize;
    uint32_t peakSize;
    uint32_t pageFaultCount;
    uint32_t minimumWorkingSet;
    uint32_t maximumWorkingSet;
    uint32_t reserved[4];
};
} // namespace

bool TFileProfiler::UtilFlushDiskCache() {
    if (!mNtSetSystemInformation) return false;
    TFileCacheInformation info = {};
    // All bits set in both limits is not a size: it asks Windows to empty the file cache.
    info.minimumWorkingSet = 0xFFFFFFFFu;
    info.maximumWorkingSet = 0xFFFFFFFFu;
    // The native calls return a status in which 0 is success, the reverse of the BOOL of the Win32
    // calls.
    return mNtSetSystemInformation(kFileCacheInformation, &info, sizeof info, nullptr) == 0;
}

bool TFileProfiler::UtilGetDiskCacheParams(uint32_t& currentSize, uint32_t& peakSize, uint32_t& pageFaults,
                                           uint32_t& minimumWorkingSet, uint32_t& maximumWorkingSet) {
    // Cleared first, so a caller that ignores a false result reads zeros rather than old values.
    currentSize = peakSize = pageFaults = minimumWorkingSet = maximumWorkingSet = 0;
    if (!mNtQuerySystemInformation) return false;
    TFileCacheInformation info = {};
    ULONG returned = 0;
    if (mNtQuerySystemInformation(kFileCacheInformation, &info, sizeof info, &returned) != 0) return false;
    currentSize = info.currentSize;
    peakSize = info.peakSize;
    pageFaults = info.pageFaultCount;
    minimumWorkingSet = info.minimumWorkingSet * 4;
    maximumWorkingSet = info.maximumWorkingSet * 4;
    return true;
}

/*
 * Samples memory use and network traffic and writes them as comma-separated rows. Initialise opens
 * the file, writes the headings and switches the object on; LogNetworkActivity adds to the
 * counters, and Process, called regularly, turns them into a row and clears them once the interval
 * has passed. While mActive is false, Process and CleanUp do nothing.
 */
#include "TarnBase/General/SystemStats.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/LibAllocator.h"

TSystemStats* TSystemStats::Singleton = nullptr;

TSystemStats::TSystemStats()
    : mFrameTime(TTime::Zero), mFile(new TRealFile), mFilter(new TAsciiOutFilter), mLastRowTime(TTime::Zero),
      mInterval(TTime::MakeSecondsFromInt(5)) {
    Singleton = this;
}

TSystemStats::~TSystemStats() {
    // A later object may have taken over the pointer, in which case it must stay.
    if (Singleton == this) Singleton = nullptr;
    // Has to come before the deletes, because it still uses the filter.
    CleanUp();
    delete mFilter;
    delete mFile;
}

void TSystemStats::Initialise() {
    TString path(TConfigInfo::Config ? TConfigInfo::Config->m_DebugOutputPath.GetData()
                                     : TConfigInfo::kDefaultDebugOutputPath);
    // Appended directly, so the configured directory must end with a separator.
    path.Append("systemstats.csv");
    if (!mFile->Open(path, TFileObj::FlagWriteable)) return;
    if (!mFilter->Open(mFile)) {
        mFile->Close();
        return;
    }
    OutputHeaders();
    mFrameTime = TTime::Zero;
    mAllocated = 0;
    mProcessMemory = 0;
    mLastRowTime = GetTimeNow();
    // Set only after both opens have succeeded and the headings are out.
    mActive = true;
    BeginNewFrame();
}

void TSystemStats::CleanUp() {
    if (!mActive) return;
    mActive = false;
    mFilter->Close();
}

void TSystemStats::Process() {
    if (!mActive) return;
    // Strictly more than the interval: at exactly five seconds no row is written yet.
    if (GetTimeNow() - mLastRowTime <= mInterval) return;
    ProtectedProcess();
    OutputSingleLineOfStats();
    // Cleared after writing, so each row counts the traffic since the one before.
    BeginNewFrame();
}

// The broadcast flag matters for outgoing packets only; an incoming one counts as received either
// way.
void TSystemStats::LogNetworkActivity(int byteCount, bool outgoing, bool broadcast) {
    if (!outgoing) {
        ++mPacketsReceived;
        mBytesReceived += byteCount;
    } else if (broadcast) {
        ++mPacketsBroadcast;
        mBytesBroadcast += byteCount;
    } else {
        ++mPacketsSent;
        mBytesSent += byteCount;
    }
}

void TSystemStats::BeginNewFrame() {
    mPacketsBroadcast = mPacketsSent = mPacketsReceived = 0;
    mBytesBroadcast = mBytesSent = mBytesReceived = 0;
}

void TSystemStats::ProtectedProcess() {
    TTime now = GetTimeNow();
    mFrameTime = now - mLastRowTime;
    mLastRowTime = now;
    mAllocated = static_cast<int>(GetAllocatorInstance().GetTotalAlloc());
    mProcessMemory = RefreshProcessMemAllocated();
}

int TSystemStats::RefreshProcessMemAllocated() {
    MEMORYSTATUS status;
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    // Address space in use, which includes reserved ranges as well as committed memory.
    return static_cast<int>(status.dwTotalVirtual - status.dwAvailVirtual);
}

void TSystemStats::OutputHeaders() {
    // The headings must match the order of the values in OutputSingleLineOfStats; only the last
    // has no comma.
    for (const char* column : {"LibAllocator,", "Process Mem Used,", "Packets Broadcast,", "Packets Sent,",
                               "Packets Received,", "Bytes Broadcast,", "Bytes Sent,", "Bytes Received"})
        *mFilter << column;
    OutputNewLine();
}

void TSystemStats::OutputSingleLineOfStats() {
    const int values[] = {mAllocated,       mProcessMemory,  mPacketsBroadcast, mPacketsSent,
                          mPacketsReceived, mBytesBroadcast, mBytesSent,        mBytesReceived};
    bool first = true;
    for (int value : values) {
        if (!first) *mFilter << ",";
        *mFilter << value;
        first = false;
    }
    OutputNewLine();
}

void TSystemStats::OutputNewLine() { *mFilter << "\n"; }

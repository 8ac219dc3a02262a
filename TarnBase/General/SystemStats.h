#pragma once
// TSystemStats: writes "systemstats.csv" in the debug output directory: the
// heap in use, the process's memory and the network traffic, one row at most
// every five seconds. TSystemStats::Singleton names the object built last.
// Not guarded: one thread uses it.
#include "TarnBase/General/Time.h"

class TRealFile;
class TAsciiOutFilter;

class TSystemStats {
public:
    TSystemStats();
    // Closes the file first when it is still open, so the rows written reach
    // the disk and the handle is not lost.
    virtual ~TSystemStats();
    // Not copyable: each object owns its file and filter.
    TSystemStats(const TSystemStats&) = delete;
    TSystemStats& operator=(const TSystemStats&) = delete;

    // Creates the file and writes the header; a file that cannot be created
    // leaves the object inactive, silently.
    virtual void Initialise();
    virtual void CleanUp();

    // Writes a row when more than the interval has passed since the last.
    void Process();
    // Counts one packet of byteCount bytes: incoming, outgoing broadcast or
    // outgoing sent.
    void LogNetworkActivity(int byteCount, bool outgoing, bool broadcast);

    static TSystemStats* Get() { return Singleton; }
    static bool IfSystemStatsActive() { return Singleton && Singleton->mActive; }
    static TSystemStats* Singleton;

    bool IsActive() const { return mActive; }

protected:
    virtual void BeginNewFrame();
    virtual void ProtectedProcess();
    virtual void OutputHeaders();
    virtual void OutputSingleLineOfStats();
    int RefreshProcessMemAllocated();
    void OutputNewLine();

    TTime mFrameTime;
    int mAllocated = 0;
    int mProcessMemory = 0;
    int mPacketsBroadcast = 0;
    int mPacketsSent = 0;
    int mPacketsReceived = 0;
    int mBytesBroadcast = 0;
    int mBytesSent = 0;
    int mBytesReceived = 0;
    TRealFile* mFile;
    TAsciiOutFilter* mFilter;
    bool mActive = false;
    TTime mLastRowTime;
    TTime mInterval;
};

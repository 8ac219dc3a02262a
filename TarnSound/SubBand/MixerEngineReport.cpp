// The engine's performance report: its audio paths, where each period's time
// went, clipping, synchronous waits, the load monitor's totals, the output
// device, the file reads and the caches.
#include <cstdio>
#include <string>

#include "TarnBase/General/Time.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/Synthesis.h"

namespace {
// Appends one formatted piece to the report. Anything past 255 characters is cut off, not written
// beyond the buffer. The arguments go straight to a C variadic call, so each must match its format
// exactly; that is why 64-bit counters are cast to long long for %lld at the calls.
template <class... TArgs>
void Line(std::string& text, const char* format, TArgs... args) {
    char line[256];
    std::snprintf(line, sizeof(line), format, args...);
    text += line;
}
} // namespace

void TSubBandManager::DumpPerformanceData(TString* text) {
    // Returning here leaves the text untouched. It also guarantees that the running bit set again
    // at the end was set on entry, so a report cannot start an engine that was stopped.
    if (!text || !IsRunning()) return;
    // No new periods while the counters are read.
    mState.fetch_and(uint8_t(~StateRunning));
    // Taken once, before any counter is read, so that every percentage and rate below divides by
    // the same interval.
    const double elapsedMs = double((GetGlobalTime().GetTime() - GetStartTime()).GetInt64MicroSeconds()) / 1000.0;
    // Turns a time in microseconds into a share of the elapsed milliseconds: 2000 microseconds
    // over 100 ms give 2 ms / 100 ms, or 2 percent. With no elapsed time it gives 0 instead of
    // dividing by zero.
    auto percent = [elapsedMs](int64_t microseconds) {
        return elapsedMs > 0.0 ? double(microseconds) / 1000.0 / elapsedMs * 100.0 : 0.0;
    };

    TSubBandStream::TStatistics streams;
    // One index runs over both arrays, primary streams first. With 4 primary streams, index 5
    // picks secondary stream 1.
    for (int i = 0; i < mPrimaryCount + mSecondaryCount; ++i) {
        const TSubBandStream& stream = i < mPrimaryCount ? mPrimaryStreams[i] : mSecondaryStreams[i - mPrimaryCount];
        const TSubBandStream::TStatistics& s = stream.GetStatistics();
        streams.mFrameTime += s.mFrameTime;
        streams.mFetchTime += s.mFetchTime;
        streams.mMatrixTime += s.mMatrixTime;
        streams.mDecodeTime += s.mDecodeTime;
        streams.mRequestTime += s.mRequestTime;
        streams.mCallbackTime += s.mCallbackTime;
        streams.mSyncWaits += s.mSyncWaits;
        streams.mWaitCycles += s.mWaitCycles;
    }
    int64_t synthesis = 0, shuffle = 0, fxSynthesis = 0, fxShuffle = 0, reverb = 0;
    for (int i = 0; i < mFilterSynthCount; ++i) {
        synthesis += int64_t(mFilterSynths[i].GetTotalTime());
        shuffle += int64_t(mFilterSynths[i].GetTransposeTime());
    }
    for (int i = 0; i < mFXFilterSynthCount; ++i) {
        fxSynthesis += int64_t(mFXFilterSynths[i].GetTotalTime());
        fxShuffle += int64_t(mFXFilterSynths[i].GetTransposeTime());
    }
    for (int i = 0; i < mFXReverbCount; ++i) reverb += int64_t(mFXReverbs[i].GetProcessTime());

    std::string out = "\nAudioPath\r\n";
    Line(out, " PrimaryStreams:   %d\r\n", mPrimaryCount);
    Line(out, " SecondaryStreams: %d\r\n", mSecondaryCount);
    Line(out, " FXSynths:         %d\r\n", mFXFilterSynthCount);
    Line(out, " FXReverbs:        %d\r\n", mFXReverbCount);
    Line(out, " Caches:           %d\r\n", mCacheCount);
    for (int i = 0; i < mCacheCount; ++i) {
        // The cache number is hexadecimal with at least two digits, so cache 10 appears as #0A,
        // the same form as in the cache titles at the end.
        Line(out, "  #%.2X\r\n", i);
        Line(out, "   Blocks - %d\r\n", mCaches[i].GetSlotCount());
        // Multiplying before dividing keeps slots smaller than 1024 bytes in the sum; the result
        // is cut to whole kilobytes, so 3 slots of 500 bytes show as 1K.
        Line(out, "   Memory - %dK\r\n", mCaches[i].GetSlotCount() * mCaches[i].GetSlotSize() / 1024);
    }
    out += "\nSubBandManager\r\n";
    // RenderPeriod calls the external processing outside its stopwatch, so for a device that uses
    // it this share comes on top of MMTimer and is not part of it.
    Line(out, " External____________%.3f%%\r\n", percent(GetTimeSpentInExternalProcessing()));
    Line(out, " MMTimer_____________%.3f%%\r\n", percent(mDevice ? mDevice->GetTotalPeriodTime() : 0));
    // Only the buffered device keeps times of its own; any other reads 0.
    const auto* buffered = dynamic_cast<const TSubBandDeviceDirectSound*>(mDevice);
    // The cast also yields null when there is no device at all, so these three lines read 0 in
    // that case too.
    Line(out, "  GetPosition_________%.3f%%\r\n", percent(buffered ? buffered->GetTimeSpentGetCurrentPosition() : 0));
    Line(out, "  Lock________________%.3f%%\r\n", percent(buffered ? buffered->GetTimeSpentLock() : 0));
    Line(out, "  Unlock______________%.3f%%\r\n", percent(buffered ? buffered->GetTimeSpentUnlock() : 0));
    Line(out, "  Fill________________%.3f%%\r\n", percent(GetTimeSpentInFill()));
    Line(out, "   Copy________________%.3f%%\r\n", percent(GetTimeSpentInConversion()));
    Line(out, "    Process_____________%.3f%%\r\n", percent(GetTimeSpentInProcess()));
    Line(out, "     StreamProcess_______%.3f%%\r\n", percent(streams.mFrameTime));
    Line(out, "      Fetch_______________%.3f%%\r\n", percent(streams.mFetchTime));
    // The first figure is a share of elapsed time, the bracketed one a share of the fetch time,
    // with 0 when nothing was fetched.
    Line(out, "       Async_______________%.3f%%\t(%.3f%%)\r\n", percent(streams.mRequestTime),
         streams.mFetchTime > 0 ? double(streams.mRequestTime) / double(streams.mFetchTime) * 100.0 : 0.0);
    // Here the bracketed figure is relative to the whole frame time, not to the fetch time as on
    // the Async line.
    Line(out, "       Callback____________%.3f%%\t(%.3f%%)\r\n", percent(streams.mCallbackTime),
         streams.mFrameTime > 0 ? double(streams.mCallbackTime) / double(streams.mFrameTime) * 100.0 : 0.0);
    Line(out, "      Matrix______________%.3f%%\r\n", percent(streams.mMatrixTime));
    Line(out, "      Decode______________%.3f%%\r\n", percent(streams.mDecodeTime));
    Line(out, "     Synthesise__________%.3f%%\r\n", percent(synthesis));
    Line(out, "      Shuffle_____________%.3f%%\r\n", percent(shuffle));
    Line(out, "     FXSynthesise________%.3f%%\r\n", percent(fxSynthesis));
    Line(out, "      FXShuffle __________%.3f%%\r\n", percent(fxShuffle));
    Line(out, "     FXReverb____________%.3f%%\r\n", percent(reverb));
    // This total is treated as microseconds here; the same value appears again, unscaled and in
    // hexadecimal, among the raw load stats.
    Line(out, "     AOutputProcess______%.3f%%\r\n\r\n", percent(mLoadsTotal.Get(TSubBandManagerCPULoadMonitor::AMBM)));
    out += " Clipped Samples\r\n";
    Line(out, "  + %d\r\n", GetClippedTop());
    Line(out, "  - %d\r\n\r\n", GetClippedBottom());
    out += " Synchronous Waits\r\n";
    Line(out, "  Occurences:  %lld\r\n", static_cast<long long>(streams.mSyncWaits));
    Line(out, "  Spin Cycles: %lld\r\n", static_cast<long long>(streams.mWaitCycles));
    out += "\nRaw Load Stats\r\n";
    // The names are looked up by stage number, so their order must follow the monitor's stage
    // indices and there must be one for each stage up to StageCount.
    static const char* const kStages[] = {"PROC ", "PRIM ", "SECO ", "SYN  ", "FXSY ",
                                          "FXRV ", "AMBM ", "PANR ", "CMPR "};
    for (int stage = 0; stage < TSubBandManagerCPULoadMonitor::StageCount; ++stage)
        Line(out, " %s - %8llX\r\n", kStages[stage], static_cast<unsigned long long>(mLoadsTotal.Get(stage)));
    // Appended before the device is asked for its part, which writes directly to the text and
    // would otherwise land ahead of these sections.
    text->Append(out.c_str());
    // The device gets the same interval as the percentages above, converted back from milliseconds
    // to microseconds.
    if (mDevice) mDevice->DumpPerformanceStats(text, TTime::MakeMicroSecondsFromInt64(int64_t(elapsedMs * 1000.0)));

    const TBitStreamCacheStatistics& reads = TBitStreamCache::GetStatistics();
    // Both counters are atomics that may still move, so each is loaded once and the printed
    // totals, the average and the rate agree with each other.
    const long long submitted = static_cast<long long>(reads.mReadsSubmitted.load());
    const long long bytes = static_cast<long long>(reads.mBytesRequested.load());
    out = "\nAsyncFileSystem\r\n";
    Line(out, " ASync - Reads      - %lld\r\n", submitted);
    Line(out, " ASync - FailedReads- %lld\r\n", static_cast<long long>(reads.mReadsFailed.load()));
    Line(out, " ASync - Data       - %lld\r\n", bytes);
    // Whole bytes per read, rounded down; 0 before the first read is submitted.
    Line(out, " ASync - Avg.       - %lld\r\n", submitted > 0 ? bytes / submitted : 0LL);
    // For example, 2048000 bytes over 4000 ms are 2000 KB in 4 seconds, or 500 KB/s.
    Line(out, " ASync - Rate       - %.3f KB/s\r\n",
         elapsedMs > 0.0 ? double(bytes) / 1024.0 / (elapsedMs / 1000.0) : 0.0);
    Line(out, " ASync - MaxSubReqs - %lld\r\n", 1LL);
    Line(out, " ASync - MaxSubSize - %lld bytes\r\n", static_cast<long long>(reads.mLargestRequest.load()));
    Line(out, " ASync - MaxTime    - %lld ms\r\n", static_cast<long long>(reads.mLongestRead.load()));
    // The shift divides by 1024 and drops the remainder.
    Line(out, " ASync - PeakData   - %lld KB/s\r\n", static_cast<long long>(reads.mLargestSecond.load() >> 10));
    out += "\r\n";
    text->Append(out.c_str());
    for (int i = 0; i < mCacheCount; ++i) {
        char title[48];
        std::snprintf(title, sizeof(title), "SubBandCache #%.2X\r\n", i);
        text->Append(title);
        TBitStreamCache::Dump(mCaches[i], text);
    }
    // There is no return between clearing this bit and here. A new early exit in between would
    // have to set it again, or the engine would stay marked as not running.
    mState.fetch_or(StateRunning);
}

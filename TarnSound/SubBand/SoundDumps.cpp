// The text rows of the engine's diagnostics: a stream's row and a cache's
// slot map.
#include <cstdio>
#include <string>

#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/SubBandStream.h"

namespace {
const char* Flag(bool set) { return set ? "x" : "."; }
} // namespace

// These titles are matched by hand to the format in DumpStream, so a column changed there has to
// change here too.
const char* TSubBandStream::DumpHeader() {
    return "CH  A R L C SF   SI   CSF SFC WS   FS  LVL    FXSEND PAN  iPan A EGL  EGT  EGS  EGE  PKG  FT FC0  FW0  FS0 "
           " "
           "FT FC1  FW1  FS1";
}

void TSubBandStream::DumpStream(char* text) const {
    if (!text) return;
    // The caller's buffer must hold kDumpRowSize characters; a longer row is cut. The atomics are
    // loaded one after another, so a row may mix values of slightly different moments while the
    // stream plays.
    std::snprintf(text, kDumpRowSize,
                  "%.3d %s %s %s %.1d %.4d %.4d %.3d %.3d %.3d %.3d %.4f %.4f %.2f %.2f %s %.2f %.2f %.2f %.2f %.3d "
                  "%.2d %.2f %.2f %.2f %.2d %.2f %.2f %.2f ",
                  mSerial, Flag(mPlaying.load()), Flag(mRun.load()), Flag(mLoop.load()), int(mSourceChannels),
                  int(mPlayPosition), int(mTotalFrames), int(mBlock), int(mBlockCount), int(mSeekTarget.load()),
                  int(mSkip), double(mLevel.load()), double(mFXSendLevel.load()), double(mPan.load()),
                  double(mSpread.load()), Flag(mFading), double(mFadeLevel), double(mFadeLength), double(mFadeFrom),
                  double(mFadeTo), int(mPeakGain), int(mFilterA.GetType()), double(mFilterA.GetCutoff()),
                  double(mFilterA.GetSlope()), double(mFilterA.GetGain()), int(mFilterB.GetType()),
                  double(mFilterB.GetCutoff()), double(mFilterB.GetSlope()), double(mFilterB.GetGain()));
}

int TBitStreamCache::DumpMap(TBitStreamCache& cache, char* text, int first, int end) {
    if (!text) return 0;
    int written = 0;
    // Both ends are clamped to the slots that exist. The buffer needs one character per slot in
    // the range and one for the terminator.
    const int last = end < cache.GetSlotCount() ? end : cache.GetSlotCount();
    for (int i = first < 0 ? 0 : first; i < last; ++i) {
        const TEntry* slot = cache.GetSlot(i);
        // The first state that fits wins: being read, in use, pending, then a nonzero time. Users
        // show as one hexadecimal digit, so 11 gives "B", and 16 or more give "*" because the
        // digit string ends at 15.
        char c = '.';
        if (!slot)
            c = '.';
        else if (slot->GetState() == TEntry::StateReading)
            c = 'P';
        else if (int users = slot->GetUseCount(); users > 0)
            c = users >= 16 ? '*' : "0123456789ABCDEF"[users];
        else if (slot->IsPending())
            c = 'L';
        else if (slot->GetTime() != 0)
            c = 'X';
        text[written++] = c;
    }
    text[written] = 0;
    return written;
}

void TBitStreamCache::Dump(TBitStreamCache& cache, TString* text) {
    if (!text) return;
    std::string out;
    // Room for the 64 slots of a row and the terminator; a longer row needs a larger buffer.
    char line[80];
    for (int first = 0; first < cache.GetSlotCount(); first += 64) {
        // The last row may be short: 100 slots give rows of 64 and 36.
        DumpMap(cache, line, first, first + 64);
        out += "\t";
        out += line;
        out += "\n";
    }
    // Both counters are copied first, so the ratio is worked out from the very numbers printed.
    const int requests = cache.GetRequests();
    const int hits = cache.GetHits();
    char stats[128];
    // The factor 0.01 makes the ratio a percentage: 150 hits in 200 requests print 75.00. Without
    // requests it is 0.
    std::snprintf(stats, sizeof(stats), "\tRequests: %d\t\tHits: %d\tRatio: %.2f\n", requests, hits,
                  requests > 0 ? double(hits) / (double(requests) * 0.01) : 0.0);
    out += stats;
    text->Append(out.c_str());
}

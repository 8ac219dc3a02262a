/*
 * Counts a player's minions by activity and turns those counts into histories for a graph. Order
 * reports move minions between tally slots, and UpdateSamples pushes the sampled slots into one
 * set of rings per time scale whenever that scale's countdown runs out. Scale totals follow their
 * own cycle: reset, add each minion, then read the average. Stream saves or loads the rings,
 * countdowns, counters and accounts; the tallies and scale totals are not part of the record.
 */
#include "DravexGame/GUI/Dialogs/EmpireStats.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <algorithm>
#include <cmath>

// With 41 samples a ring spans 40 steps: 40 seconds here, 400 at the medium interval and 12000 at
// the long one. A changed value takes effect when that countdown next restarts.
TCVar<float> StatsGraph_UpdateIntervalS("StatsGraph_UpdateIntervalS",
                                        "Sample interval of short-term empire stats graph.", 1.0f);
TCVar<float> StatsGraph_UpdateIntervalM("StatsGraph_UpdateIntervalM",
                                        "Sample interval of medium-term empire stats graph.", 10.0f);
TCVar<float> StatsGraph_UpdateIntervalL("StatsGraph_UpdateIntervalL",
                                        "Sample interval of long-term empire stats graph.", 300.0f);

namespace {

float SampleInterval(int32_t length) {
    switch (length) {
    case 0: return StatsGraph_UpdateIntervalS;
    case 1: return StatsGraph_UpdateIntervalM;
    default: return StatsGraph_UpdateIntervalL;
    }
}

} // namespace

// --- TStatsSeries ---

void TStatsSeries::Resize(int32_t n) {
    if (n == mCapacity || n < 0) return;
    std::vector<float> samples(size_t(n), 0.0f);
    const int32_t kept = std::min(mCapacity, n);
    // The newest samples, oldest first, fill the end of the new array.
    for (int32_t i = 0; i < kept; ++i) samples[size_t(n - 1 - i)] = GetSample(i);
    // Swapped in only after the copy, because GetSample still needs the old array, capacity and
    // write position.
    mSamples.swap(samples);
    mCapacity = n;
    mNext = 0;
    mMax = kInvalidMax;
}

void TStatsSeries::Push(float value) {
    if (mCapacity <= 0) return;
    // The cached maximum must be settled before the write, while the outgoing sample can still be
    // compared. In a ring of 2, 5, 3, replacing the 5 with 1 drops the cache, and the next GetMax
    // rescans and finds 3.
    if (mMax != kInvalidMax && value > mMax)
        mMax = value;
    else if (mSamples[size_t(mNext)] == mMax)
        mMax = kInvalidMax;
    mSamples[size_t(mNext)] = value;
    mNext = (mNext + 1) % mCapacity;
}

float TStatsSeries::GetSample(int32_t i) const {
    if (mCapacity <= 0 || i < 0 || i >= mCapacity) return 0.0f;
    // mNext is the next write position, so the newest sample lies just before it. With capacity 41
    // and mNext 0, sample 0 is at -1, which wraps to 40.
    int32_t index = mNext - i - 1;
    if (index < 0) index += mCapacity;
    return mSamples[size_t(index)];
}

float TStatsSeries::GetMax() {
    // An empty ring reports 0, so the rescan below always has at least one element to dereference.
    if (mMax != kInvalidMax || mCapacity <= 0) return mMax == kInvalidMax ? 0.0f : mMax;
    mMax = *std::max_element(mSamples.begin(), mSamples.end());
    return mMax;
}

bool TStatsSeries::Stream(TIOAdapter& adapter, int32_t expectedCount) {
    int32_t count = mCapacity;
    int32_t next = mNext;
    adapter.StreamInt(count, "m_nSamples");
    adapter.StreamInt(next, "m_iOldestSample");
    if (!adapter.GetWriting()) {
        if (adapter.IsBad() || count != expectedCount) return false;
        // Resize can reset mNext, so the loaded index is stored after it.
        Resize(count);
        // Push indexes the array with mNext unchecked, so an index outside the ring becomes 0.
        if (next < 0 || next >= count) next = 0;
        mNext = next;
    }
    for (float& sample : mSamples) adapter.StreamFloat(sample, "m_pSamples[i]");
    mMax = kInvalidMax;
    return !adapter.IsBad();
}

// --- TEmpireStats ---

TEmpireStats::TEmpireStats() {
    for (auto& length : mSeries)
        for (int32_t stat = 0; stat < kSampledStats; ++stat) {
            length[stat].Resize(kSamples);
            // 41 pushes into 41 places bring each write position back to 0.
            for (int32_t i = 0; i < kSamples; ++i) length[stat].Push(float(mTally[stat]));
        }
}

int32_t TEmpireStats::GetOrderActivityClass(int32_t orderType) {
    switch (orderType) {
    case 26:
    case 34:
    case 35:
    case 36:
    case 37:
    case 63: return 0;
    case 1:
    case 2:
    case 3:
    case 5:
    case 10:
    case 38: return 1;
    case 0:
    case 8:
    case 19:
    case 20:
    case 21:
    case 24:
    case 27: return 2;
    case 11:
    case 64:
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 28:
    case 30:
    case 31:
    case 41:
    case 42:
    case 43: return 3;
    case 9:
    case 60: return 4;
    case 14:
    case 65: return 5;
    default: return kUnoccupied;
    }
}

// Moves one minion out of the unoccupied slot, so the sum of the tallies stays the same. An
// unlisted order type maps to that same slot and changes nothing.
void TEmpireStats::AddOrderActivity(int32_t orderType) {
    ++mTally[GetOrderActivityClass(orderType)];
    --mTally[kUnoccupied];
}

// Needs the same order type that was added, or the minion leaves the wrong slot.
void TEmpireStats::RemoveOrderActivity(int32_t orderType) {
    --mTally[GetOrderActivityClass(orderType)];
    ++mTally[kUnoccupied];
}

void TEmpireStats::AddToStat(int32_t i, int32_t amount) {
    if (i >= 0 && i < kStats) m_stat[i] += amount;
}

void TEmpireStats::AddToAccount(int32_t i, int32_t amount) {
    if (i >= 0 && i < kAccounts) mAccount[i] += int64_t(amount);
}

void TEmpireStats::ResetScaleTotals() {
    std::fill(std::begin(mScaleTotals), std::end(mScaleTotals), 0.0f);
    mMinionsCounted = 0;
    mMinionsOnIsland = 0;
}

// The averages include minions that are not in the game; the island count leaves them out.
void TEmpireStats::AddMinionScales(const TEntMinion* minion) {
    for (int32_t i = 0; i < kScales; ++i) mScaleTotals[i] += minion->GetScale(i);
    ++mMinionsCounted;
    if (minion->IsInGame()) ++mMinionsOnIsland;
}

void TEmpireStats::UpdateSamples() {
    const TTime step = GetGameTimer().GetFrameStep();
    for (int32_t length = 0; length < kLengths; ++length) {
        mUntilNextSample[length] -= step;
        // Countdowns start at 0, so the first call samples all three scales. A long frame still
        // adds at most one sample per scale, since the countdown restarts from the full interval.
        if (mUntilNextSample[length].GetValue() > 0) continue;
        for (int32_t stat = 0; stat < kSampledStats; ++stat) mSeries[length][stat].Push(float(mTally[stat]));
        mUntilNextSample[length] = TTime::MakeSecondsFromFloat(SampleInterval(length));
    }
}

float TEmpireStats::GetAverageScale(int32_t i) const {
    if (mMinionsCounted <= 0 || i < 0 || i >= kScales) return 0.0f;
    return mScaleTotals[i] / float(mMinionsCounted);
}

int32_t TEmpireStats::GetIncome() const { return GetWorldDominationIncome(); }

int32_t TEmpireStats::GetIncomeInterval() const { return int32_t(std::lround(GetWorldDominationLootingInterval())); }

// The order of the calls is the record's layout. An island transfer leaves out the rings and
// countdowns.
bool TEmpireStats::Stream(TIOAdapter& adapter, bool islandTransfer) {
    mCountMismatch = false;
    if (!islandTransfer) {
        for (int32_t length = 0; length < kLengths; ++length) {
            for (int32_t stat = 0; stat < kSampledStats; ++stat) {
                if (mSeries[length][stat].Stream(adapter, kSamples)) continue;
                if (adapter.IsBad()) return false;
                // Written with another series size: the fresh record stays.
                *this = TEmpireStats();
                // Set after the assignment, which would otherwise overwrite it with the fresh
                // record's false.
                mCountMismatch = true;
                return false;
            }
            int64_t until = mUntilNextSample[length].GetValue();
            adapter.StreamInt64(until, "m_tUntilNextSample[i]");
            mUntilNextSample[length] = TTime(until);
        }
    }
    for (int32_t& stat : m_stat) adapter.StreamInt(stat, "m_stat[i]");
    for (int64_t& account : mAccount) adapter.StreamInt64(account, "Account");
    TString end;
    adapter.StreamString(end, "EndEmpireStats");
    return !adapter.IsBad();
}

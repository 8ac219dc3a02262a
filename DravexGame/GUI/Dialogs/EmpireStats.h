#pragma once
// The numbers behind the empire statistics screen: how many of a player's
// minions do which kind of work (the activity tallies), their history at
// three time scales, event counters, money accounts and the minions' average
// scales. Every full player owns one; game code reports into it, the player
// samples it once a frame and saves it in its record.
//
// Game thread only.
#include "TarnBase/General/Time.h"

#include <cfloat>
#include <cstdint>
#include <vector>

class TEntMinion;
class TIOAdapter;

// A ring of samples that keeps its maximum incrementally: it rescans only
// when the sample being overwritten could have been the maximum.
class TStatsSeries {
public:
    static constexpr float kInvalidMax = FLT_MAX;

    // Keeps the newest min(old, n) samples, ending at the last position; the
    // rest are 0. The next write goes to position 0.
    void Resize(int32_t n);
    void Push(float value);
    // The i-th newest sample (0: the newest).
    float GetSample(int32_t i) const;
    float GetMax();
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetNextIndex() const { return mNext; }
    // The saved form: capacity, next index, then the samples in array order.
    // A count other than the expected one is refused (false) before any
    // sample is read.
    bool Stream(TIOAdapter& adapter, int32_t expectedCount);

private:
    std::vector<float> mSamples;
    float mMax = kInvalidMax;
    int32_t mCapacity = 0;
    int32_t mNext = 0;
};

class TEmpireStats {
public:
    static constexpr int32_t kTallies = 8;
    static constexpr int32_t kUnoccupied = 7;
    static constexpr int32_t kSampledStats = 7;
    static constexpr int32_t kLengths = 3;
    static constexpr int32_t kSamples = 41;
    static constexpr int32_t kStats = 7;
    static constexpr int32_t kAccounts = 3;
    static constexpr int32_t kScales = 5;
    static constexpr int32_t kRecordVersion = 2;

    TEmpireStats();

    // The activity class of a minion order type: 0 to 5, or 7 for none.
    static int32_t GetOrderActivityClass(int32_t orderType);

    // --- Reporting ---
    void AddMinion() { ++mTally[kUnoccupied]; }
    void RemoveMinion() { --mTally[kUnoccupied]; }
    void AddOrderActivity(int32_t orderType);
    void RemoveOrderActivity(int32_t orderType);
    void AddToStat(int32_t i, int32_t amount);
    void AddToAccount(int32_t i, int32_t amount);
    void ResetScaleTotals();
    void AddMinionScales(const TEntMinion* minion);
    // Once a frame, before the scale totals are reset.
    void UpdateSamples();

    // --- Reading ---
    int32_t GetTally(int32_t i) const { return i >= 0 && i < kTallies ? mTally[i] : 0; }
    TStatsSeries& GetSeries(int32_t stat, int32_t length) { return mSeries[length][stat]; }
    int32_t GetStat(int32_t i) const { return i >= 0 && i < kStats ? m_stat[i] : 0; }
    int64_t GetAccount(int32_t i) const { return i >= 0 && i < kAccounts ? mAccount[i] : 0; }
    float GetAverageScale(int32_t i) const;
    int32_t GetMinionsOnIsland() const { return mMinionsOnIsland; }
    int32_t GetIncome() const;
    int32_t GetIncomeInterval() const;
    TTime GetTimeUntilNextSample(int32_t length) const { return mUntilNextSample[length]; }

    // The record after the player's "EmpireStats2" line. False when it
    // could not be read; CountMismatch tells a record written with another
    // series size, which the caller skips like an older record.
    bool Stream(TIOAdapter& adapter, bool islandTransfer);
    bool CountMismatch() const { return mCountMismatch; }

private:
    int32_t mTally[kTallies] = {};
    TStatsSeries mSeries[kLengths][kSampledStats];
    TTime mUntilNextSample[kLengths] = {TTime(0), TTime(0), TTime(0)};
    float mScaleTotals[kScales] = {};
    int32_t mMinionsCounted = 0;
    int32_t mMinionsOnIsland = 0;
    int32_t m_stat[kStats] = {};
    int64_t mAccount[kAccounts] = {};
    bool mCountMismatch = false;
};

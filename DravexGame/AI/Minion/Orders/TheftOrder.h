#pragma once
// TTheftOrder (type 29): the standing order through which disloyal minions
// steal gold. Every 29 seconds it opens for four assignment passes at
// priority 3000; a minion with Loyalty below 1 joins with a 5 per cent
// chance, takes a bar from a gold stack (never its last) and carries it to
// an object of description 13002, where the bar disappears.
//
// Record lines after the base: "TimeLastChecked" as milliseconds relative to
// the frame time (0 or less), "NumFramesToCheck", and "LastChecked" (its age
// to the microsecond, read in place of the milliseconds) when they drop a
// fraction of one.
#include "DravexGame/AI/Minion/MinionOrder.h"

#include <cstdint>

class TEntObject;
class TGridTile;

class TTheftOrder : public TMinionOrder {
public:
    static constexpr uint32_t kGoldStackDescription = 13007;
    static constexpr uint32_t kStashDescription = 13002;
    static constexpr uint32_t kGoldBarDescription = 10032;

    int32_t GetOrderType() const override { return 29; }
    TString GetName() const override { return "Theft"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_THEFTORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 3000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    uint32_t GetPreparationFlags() const override { return kPreparePassive | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;

    // The object of the description on a tile beside the minion (+x, -x,
    // -y, +y, then the four corners), or null.
    static TEntObject* FindAdjacentObject(const TEntMinion* minion, uint32_t descriptionID);
    // The first usable object of the description anywhere with a work tile
    // the minion can reach, or null.
    static TEntObject* FindObject(uint32_t descriptionID, TEntMinion* minion, TGridTile** workTile);

    TTime GetTimeLastChecked() const { return mTimeLastChecked; }
    int32_t GetNumFramesToCheck() const { return mNumFramesToCheck; }

private:
    bool GoTo(TEntMinion* minion, uint32_t descriptionID);

    TTime mTimeLastChecked{0};
    int32_t mNumFramesToCheck = 0;
    TTime mLoadedOffset{0};
};

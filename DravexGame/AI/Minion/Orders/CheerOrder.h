#pragma once
// TCheerOrder (type 34): idle minions near some event turn towards it and
// cheer: salute the avatar, applaud and whoop at a torture, boast over a
// fallen enemy. It takes every suitable minion at once at the low priority
// 60 and raises each cheering minion's Loyalty by 1 a second. With a
// duration it ends by itself; otherwise it lives as long as its creator
// keeps it. Minions that cheered at the avatar are excluded for a while: the
// oldest leaves the exclude list every 10 seconds.
//
// Record after the base block: "CheerEntity=<id>" or "CheerPos=x, y, z",
// "CheerRange=", "CheerDuration=", "CheerTypes=", then one
// "CheerExclude=<id>" per excluded minion, "CheerExclusionTimer=" (the
// seconds until the oldest leaves) and "CheerGather=true" for a gathering
// order. A record without the last two (an older save) has the timer whole
// and does not gather.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

#include <cfloat>
#include <vector>

class TCheerOrder : public TMinionOrder {
public:
    enum CheerType : int32_t { kSalute = 1, kApplaud = 2, kWhoop = 4, kBoast = 8 };
    static constexpr int32_t kPriority = 60;
    static constexpr float kUnlimited = -1.0f;
    static constexpr float kNoRange = FLT_MAX;
    static constexpr float kExcludeInterval = 10.0f;

    TCheerOrder() = default;
    TCheerOrder(const TVector3& position, float duration, float range, int32_t types, bool gather);
    // Holds a reference on the entity.
    TCheerOrder(TEntity* entity, float duration, float range, int32_t types, bool gather);
    ~TCheerOrder() override;

    int32_t GetOrderType() const override { return 34; }
    TString GetName() const override { return "Cheer"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_CHEERORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 100; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
    void OnMinionAssigned(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    int32_t GetDrainedAttribute() const override { return 1; }
    float GetDrainRate() const override { return 1.0f; }

    TVector3 GetCheerPoint() const;
    TEntity* GetCheerEntity() const { return mCheerEntity; }
    float GetCheerRange() const { return mCheerRange; }
    float GetCheerDuration() const { return mCheerDuration; }
    int32_t GetCheerTypes() const { return mCheerTypes; }
    const std::vector<uint32_t>& GetCheerExclude() const { return mCheerExclude; }
    float GetExcludeTimer() const { return mExcludeTimer; }
    bool Gathers() const { return mGather; }
    // Lets every minion that already cheered cheer again.
    void ClearCheerExclude() { mCheerExclude.clear(); }

private:
    // Walks the minion to its cheering spot; false when it has none.
    bool Place(TEntMinion* minion, const TVector3& point);

    TEntity* mCheerEntity = nullptr; // counted
    uint32_t mCheerEntityID = 0;     // between Load and PostLoad
    TVector3 mCheerPos{0.0f, 0.0f, 0.0f};
    float mCheerRange = kNoRange;
    float mCheerDuration = kUnlimited;
    float mExcludeTimer = kExcludeInterval;
    int32_t mCheerTypes = kSalute;
    bool mGather = false;
    std::vector<uint32_t> mCheerExclude;
};

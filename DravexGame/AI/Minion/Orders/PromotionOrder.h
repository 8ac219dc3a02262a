#pragma once
// The standing promotion order: a minion whose training towards a minion
// type has reached 100 is replaced by a new minion of that type at the same
// place and with the same name (the old one fades out, the new one fades
// in); a henchman with a chosen ability to learn plays its level-up and
// learns it when it leaves the order.
//
// Record after the base: "Henchman=<id>" per celebrating henchman, and per
// replacement a bare "PromotionData" line followed by "SourceMinion=<id>"
// and "DestMinion=<id>". The minions are held by entity ID and looked up at
// use.
#include "DravexGame/AI/Minion/MinionOrder.h"

#include <vector>

class TPromotionOrder : public TMinionOrder {
public:
    struct TPromotionPair {
        uint32_t mSource = 0;
        uint32_t mDest = 0;
    };

    int32_t GetOrderType() const override { return 13; }
    TString GetName() const override { return "Promotion"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_PROMOTIONORDER"); }
    int32_t GetPriority() override { return 2147483646; }
    int32_t GetAssignedPriority() override { return 2147483647; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    const std::vector<TPromotionPair>& GetPromotionData() const { return mPromotionData; }

private:
    bool ProcessHenchman(TEntMinion* henchman);
    bool ProcessMinion(TEntMinion* minion);
    void HandOver(TEntMinion* old, const TPromotionPair& pair);
    std::vector<TPromotionPair>::iterator FindPair(uint32_t source);

    std::vector<TPromotionPair> mPromotionData;
    std::vector<uint32_t> mHenchmen;
};

#pragma once
// The orders that carry money and goods back: a briefcase lying about goes
// to a strong room (type 16), an item no longer needed is sold back at the
// nearest depot (type 15), and a depot's cancelled money is carried home a
// briefcase of at most 5000 at a time (type 6). Only construction workers
// and valets carry money.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntBriefcase;
class TEntCharacter;
class TEntDepot;
class TEntItem;

class TReturnBriefcaseOrder : public TMinionOrder {
public:
    explicit TReturnBriefcaseOrder(TEntBriefcase* briefcase = nullptr) : mBriefcase(briefcase) {}
    int32_t GetOrderType() const override { return 16; }
    TString GetName() const override { return "Return Briefcase To Strongroom"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_RETURNBRIEFCASEORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kPreparePassive | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntBriefcase* GetBriefcase() const { return mBriefcase; }

private:
    TEntBriefcase* mBriefcase; // the briefcase owns the order
    uint32_t mBriefcaseID = 0;
};

class TRefundItemOrder : public TMinionOrder {
public:
    static constexpr int32_t kRetryPauseSeconds = 30;

    explicit TRefundItemOrder(TEntItem* item = nullptr) : mItem(item) {}
    int32_t GetOrderType() const override { return 15; }
    TString GetName() const override { return "Refund Item"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_REFUNDITEMORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    bool GetFailAfterCurrentActions() const { return mFailAfterCurrentActions; }
    // True when its item names it: the item alone cancels it, as it goes.
    bool IsHeldByItsItem() const;

private:
    TEntItem* mItem; // the item owns the order
    uint32_t mItemID = 0;
    bool mFailAfterCurrentActions = false;
};

class TDepotSurplusOrder : public TMinionOrder {
public:
    explicit TDepotSurplusOrder(TEntDepot* depot = nullptr) : mDepot(depot) {}
    int32_t GetOrderType() const override { return 6; }
    TString GetName() const override { return "Return Excess Money At Depot"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_DEPOTSURPLUSORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntDepot* GetDepot() const { return mDepot; }
    // The depot the record names (before PostLoad resolves it).
    uint32_t GetLoadedDepotID() const { return mDepotID; }
    // Whether its depot names it as its own (the one holder that cancels it).
    bool IsHeldByItsDepot() const;

private:
    TEntDepot* mDepot; // the depot owns the order
    uint32_t mDepotID = 0;
};

// Where an item or briefcase is picked up from: its position, or the entry
// point of the depot it lies in.
TVector3 PickUpPointOf(const TEntity* entity);
// -1 unless a construction worker or valet on a free tile can reach the
// point; otherwise the squared ground distance from the minion to "to".
float MoneyCarrierSuitability(TEntMinion* minion, const TVector3& point, const TVector3& to);
// Queues the pick-up of an item: through the depot it lies in (enter,
// instant pick-up, leave), else where it lies.
void QueuePickUpThroughDepot(TEntCharacter* character, TEntity* item);

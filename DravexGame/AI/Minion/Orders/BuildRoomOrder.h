#pragma once
// TBuildRoomOrder (type 3): the construction workers' side of a room
// construction site. The site owns the phase, the tiles, the dynamite still
// needed and the work left; the order sends workers for money, has them buy
// and plant the dynamite (phase 0), lets one fire the detonator while the
// others stand back (1), digs (3) and walks everybody off the floor plan in
// a staggered file (4), after which the site finishes the room (7).
//
// Record (after the order base's): "BuildOrderEntity=", "NominatedDetonator="
// and "PartialBriefcaseCarrier=" (entity IDs, only when set), then
// "PartialBriefcaseAlreadyTaken=" and "Frozen=" ("true"/"false").
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntBuildOrder;
class TEntMinion;

class TBuildRoomOrder : public TMinionOrder {
public:
    static constexpr uint32_t kDynamiteDescription = 10000;
    static constexpr uint32_t kDetonatorDescription = 10004;
    static constexpr int32_t kFullSum = 5000;
    static constexpr int32_t kPriority = 540;

    // A site is given by the site itself; a loaded order has none until
    // PostLoad.
    explicit TBuildRoomOrder(TEntBuildOrder* site = nullptr);

    int32_t GetOrderType() const override { return 3; }
    TString GetName() const override { return "Build Room"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_BUILDROOMORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TGridTile* GetTargetTile() const override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // The site holds the order while its construction is held: the workers
    // stop at once and wait.
    void Freeze();
    void Unfreeze() { mFrozen = false; }
    // The site gave its surplus money back: the next trip may be a partial
    // one again.
    void ResetPartialBriefcase();
    // One pass of the clear-out over every assigned minion: those on the
    // floor plan leave it one after another, 3 seconds apart by their place
    // in the list; with nobody left on it the site finishes (phase 7).
    void ClearOut();
    // The site forgets the order (it is being cancelled).
    void DetachSite() { mSite = nullptr; }

    TEntBuildOrder* GetSite() const { return mSite; }
    // The site the record names (before PostLoad resolves it).
    uint32_t GetLoadedSiteID() const { return mSiteID; }
    // Whether its site names it as its order (the one holder that cancels it).
    bool IsHeldByItsSite() const;
    bool IsFrozen() const { return mFrozen; }
    TEntMinion* GetNominatedDetonator() const { return mNominatedDetonator; }
    TEntMinion* GetPartialBriefcaseCarrier() const { return mPartialBriefcaseCarrier; }
    bool IsPartialBriefcaseAlreadyTaken() const { return mPartialBriefcaseAlreadyTaken; }

private:
    bool ProcessDynamite(TEntMinion* minion);
    bool ProcessDetonation(TEntMinion* minion);
    void ProcessDigging(TEntMinion* minion);
    // Picks up a free earmarked item of the type, or waits while an outsider
    // carries it; false when there is none.
    bool FetchEarmarkedItem(TEntMinion* minion, int32_t itemType);
    bool FetchMoney(TEntMinion* minion);

    TEntBuildOrder* mSite;
    TEntMinion* mNominatedDetonator = nullptr;
    TEntMinion* mPartialBriefcaseCarrier = nullptr;
    bool mPartialBriefcaseAlreadyTaken = false;
    bool mFrozen = false;
    uint32_t mSiteID = 0, mDetonatorID = 0, mCarrierID = 0; // between Load and PostLoad
};

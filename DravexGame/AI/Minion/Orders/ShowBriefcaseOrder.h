#pragma once
// Show Briefcase (order type 27): a social minion walks up to a character
// tagged for weakening, stops it, shows it an item while the two play an
// attack and a response animation, and the target loses the configured
// attributes while the minion pays with its Endurance. Made and assigned by
// the Show Briefcase threat response; the manager never assigns it.
//
// Steps: 6 approach, 0 arm, 1 meet, 2 attack, 3 strike, 4 put the item
// away, 5 done.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

struct TWeakenData;

class TShowBriefcaseOrder : public TTargetCharacterOrder {
public:
    enum : int32_t { kArming = 0, kMeeting, kAttacking, kStriking, kPuttingAway, kDone, kApproaching };

    explicit TShowBriefcaseOrder(TEntCharacter* target);
    ~TShowBriefcaseOrder() override;

    int32_t GetOrderType() const override { return 27; }
    TString GetName() const override { return "Show Briefcase"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_SHOWBRIEFCASEORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return GetPriority(); }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    int32_t GetState() const { return mShowBriefcaseState; }
    bool IsTargetLocked() const { return mTargetLocked; }
    // The shown item, looked up by its ID (the order holds no reference).
    TEntity* GetBriefcase() const;

private:
    void ChooseWeakenData(TEntMinion* minion);
    // Whether the record still suits the minion's class and the target.
    bool WeakenDataFits(const TWeakenData* data, TEntMinion* minion) const;
    void ReadWeakenIndex();
    // The saved record's place in the weaken list, while the strike has not
    // yet taken it up (the list may be read after the level).
    const TWeakenData* LoadedWeakenData() const;
    void Approach(TEntMinion* minion);
    void Arm(TEntMinion* minion);
    bool Meet(TEntMinion* minion);
    void Attack(TEntMinion* minion);
    void Strike(TEntMinion* minion);
    void UnlockTarget();
    void DestroyBriefcase();

    int32_t mShowBriefcaseState = kApproaching;
    uint32_t mBriefcaseID = 0;
    TVector3 mMyPosition{0.0f, 0.0f, 0.0f};
    TVector3 mHisPosition{0.0f, 0.0f, 0.0f};
    bool mTargetLocked = false;
    const TWeakenData* mWeakenData = nullptr;
    // Set by a load that read the record, until the minion's first step
    // takes it up (checking it still fits rather than drawing another); a
    // save meanwhile writes it back as read.
    int32_t mLoadedWeakenIndex = -1;
};

#pragma once
// TAttackOrder (type 19): one minion fights one enemy, a character to kill or
// capture or any other entity (an object) to destroy. The creator builds the
// order for the target and assigns the minion at once; the order hands the
// target to the character's combat once (a character as its combat target,
// anything else as its static target) and watches for the end of the fight.
// Leaving the order clears the minion's combat targets and posts
// EVENT_CHARACTER_LEAVING_COMBAT.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/Entities/GameEvent.h"

class TAttackOrder : public TTargetCharacterOrder {
public:
    static const TEventID EVENT_CHARACTER_LEAVING_COMBAT;

    explicit TAttackOrder(TEntity* target) : TTargetCharacterOrder(target) {}

    int32_t GetOrderType() const override { return kOrderAttack; }
    TString GetName() const override { return "Attack"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override { return 1300; }
    // 1400 while the target is active and, when a character, conscious;
    // else none.
    int32_t GetAssignedPriority() override;
    uint32_t GetPreparationFlags() const override { return kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    bool EndsInteractionOnAssign() const override { return true; }
    void OnMinionUnassigned(TEntMinion* minion) override;

    // The priority with which the minion would attack the target: 1300, or
    // none.
    static int32_t RateTarget(TEntCharacter* minion, TEntCharacter* target);

private:
    bool mAlreadySetTarget = false;
};

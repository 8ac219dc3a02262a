#pragma once
// The henchman abilities for which the player first picks a target with the
// mouse. TTargetedAbility (type 50, abstract) runs the targeting cursor
// mode, holds the picked character or ground position, keeps the victims
// the ability works on (optionally with their behaviour switched off) and
// the timer that ends the order after the attack. TGroupTargetedAbility
// (type 51, abstract) also has the target agent, or its whole group, run a
// named replacement behaviour while the order lives.
//
// The targeting effect marks the picked character under the identifier of
// "HenchmanAbility_<name>"; the name and identifier of the ability that last
// started targeting are shared by all targeted abilities.
//
// Record lines after the special-ability keys: "TargetedShotTarget",
// "TimeWhenAttackFinishes" (the finish time as its age, negative while it
// is ahead), "AttackOver", "TargetPos", one "Victim" per victim; the group
// form adds "OverrideBehaviour", "AffectWholeGroup" and "OverrideApplied"
// (the order itself forced the behaviour on its agents).
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/GUI/EntityDispatchState.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TEntAgent;
class TEntity;

class TTargetedAbility : public TSpecialAbilityOrder {
public:
    enum TargetKind : int32_t { kTargetCharacter = 0, kTargetPosition = 1 };
    // The finish time before the attack timer ever ran: far beyond any game.
    static const TTime kNever;

    TTargetedAbility(int32_t targetKind, bool disableVictims);
    ~TTargetedAbility() override;

    int32_t GetOrderType() const override { return 50; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    bool IsTargetedAbility() const override { return true; }
    // The henchman's animation reached its contact point.
    void OnAbilityTrigger() override { OnContactPoint(); }

    virtual void OnContactPoint();
    virtual void SetTargetPos(const TVector3& position);
    virtual void SetTargetedShotTarget(TEntity* target);
    virtual bool CanTargetPosition(const TVector3&) { return false; }
    virtual bool CanTargetCharacter(TEntCharacter*) { return false; }
    virtual bool CanTargetIncapacitated() { return false; }
    virtual void AddVictim(TEntCharacter* character);
    virtual void RemoveVictim(TEntCharacter* character);

    void StartTargeting();
    void StartAttackTimer(float seconds);

    int32_t GetTargetKind() const { return mTargetKind; }
    TEntity* GetTargetedShotTarget() const { return mTargetedShotTarget; }
    const TVector3& GetTargetPos() const { return mTargetPos; }
    const std::vector<TEntCharacter*>& GetVictims() const { return mVictims; }
    bool IsAttackOver() const { return mAttackOver; }
    TTime GetTimeWhenAttackFinishes() const { return mTimeWhenAttackFinishes; }

protected:
    // "HenchmanAbility_<name>": the effect this order's target carries.
    TString OwnTargetingEffectName() const;
    uint32_t OwnTargetingEffectID() const;
    // Removes this order's targeting effect from the target, if it has one.
    void RemoveTargetingEffect();

    int32_t mTargetKind;
    bool mDisableVictims;
    TEntity* mTargetedShotTarget = nullptr; // counted
    // The identifier of the target's effect, kept so that the destructor
    // (where the name is no longer known) can remove it.
    uint32_t mTargetEffectID = 0;
    uint32_t mLoadedTargetID = 0;
    TVector3 mTargetPos{0.0f, 0.0f, 0.0f};
    std::vector<TEntCharacter*> mVictims; // counted
    std::vector<uint32_t> mLoadedVictimIDs;
    bool mAttackOver = false;
    TTime mTimeWhenAttackFinishes;
};

class TGroupTargetedAbility : public TTargetedAbility {
public:
    TGroupTargetedAbility(const char* overrideBehaviour, bool affectWholeGroup);
    ~TGroupTargetedAbility() override;

    int32_t GetOrderType() const override { return 51; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;

    // Has the target (or its whole group) run the replacement behaviour;
    // false for an agent outside an Agent-type group or already overridden.
    bool ApplyOverride(TEntAgent* target);

    const TString& GetOverrideBehaviour() const { return mOverrideBehaviour; }
    bool AffectsWholeGroup() const { return mAffectWholeGroup; }
    // This order forced the behaviour on its agents (and so ends it).
    bool IsOverrideApplied() const { return mOverrideApplied; }

protected:
    // A loaded order puts its behaviour back on the agents that ran it: the
    // agents' records bring back the forced flag and the running action,
    // not the behaviour's other actions.
    void RestoreOverride(TEntAgent* target);

    TString mOverrideBehaviour;
    bool mAffectWholeGroup;
    bool mOverrideApplied = false;
    // Records saved before the order kept the flag had none.
    bool mOverrideAppliedLoaded = false;
};

// The targeting object handed to the "EntityDispatch" state: the player's
// click on a character or on the ground sets the order's target and spends
// the henchman's ability charge. Leaving without a click takes the henchman
// off the order, its charge unspent.
class TAbilityDispatchTarget : public TDispatchTarget {
public:
    TAbilityDispatchTarget(int32_t targetKind, TEntMinion* henchman, TTargetedAbility* order);
    ~TAbilityDispatchTarget() override;

    bool IsValid() override;
    int GetCursor(int state, TImageSet* images) override;
    bool CanTarget() override;
    void OnClick() override;

private:
    int32_t mTargetKind;
    TEntMinion* mHenchman;    // counted
    TTargetedAbility* mOrder; // counted
};

#pragma once
// The henchman abilities that help the player's own people.
//
// Terror Tactics (23, order type 62): the henchman holds a pose for four
// minutes; a companion game task protects every minion within 8 units of it
// from losing attribute values, frame by frame, and shows the covered disc
// while the henchman is selected. Record lines after the special-ability
// keys: "InTerrorStance" (the name alone) while in the pose, "EndTime" (the
// end of the pose as its age).
//
// Motherly Love (22, order type 61): the henchman meets another henchman
// face to face, plays a mothering scene and then triples that henchman's
// ability recharge for 240 s. Record line after the targeted-ability keys:
// "State=".
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/System/GameTask.h"

#include <vector>

class TEntMinion;

// The disc of one grey colour drawn around the henchman.
class TTerrorTacticsDisc : public TSecurityCameraBeam {
public:
    TTerrorTacticsDisc();
    void Update(float) override {}
};

class TTerrorTacticsAreaEffect : public TGameTask {
    DECLARE_CLASS_ID(TTerrorTacticsAreaEffect)

public:
    static constexpr float kRadius = 8.0f;

    explicit TTerrorTacticsAreaEffect(TEntMinion* centre);
    void Process() override;
    // Clears the protection of the covered minions and hides the disc; the
    // task then finishes.
    void End();

    const std::vector<TEntMinion*>& GetCovered() const { return mCovered; }
    // Whether the disc is in the level's 3D world.
    bool IsDiscShown() const { return mDisc.IsShown(); }
    const TTerrorTacticsDisc& GetDisc() const { return mDisc; }

protected:
    ~TTerrorTacticsAreaEffect() override;

private:
    void Uncover();
    TTerrorTacticsDisc mDisc;
    std::vector<TEntMinion*> mCovered; // counted
    TEntMinion* mCentre;               // not counted: the order ends the task first
};

class TTerrorTacticsAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 23;
    static constexpr float kDurationSeconds = 240.0f;
    static constexpr uint32_t kHeldObjectDescription = 10138;

    TTerrorTacticsAbility();
    ~TTerrorTacticsAbility() override;

    int32_t GetOrderType() const override { return 62; }
    TString GetName() const override { return "Terror Tactics"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_TERRORTACTICSABILITY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;
    bool AcceptsMoveCommand() const override { return true; }
    bool MoveOwnerTo(const TVector3& position) override;
    bool ContinuesWhenDamaged() const override { return false; }

    bool IsInTerrorStance() const { return mInTerrorStance; }
    TTerrorTacticsAreaEffect* GetAreaEffect() const { return mAreaEffect; }

private:
    void StartAreaEffect(TEntMinion* centre);
    void EndAreaEffect();
    TTerrorTacticsAreaEffect* mAreaEffect = nullptr; // counted
    float mEndTime;
    bool mInTerrorStance = false;
};

class TMotherlyLoveAbility : public TTargetedAbility {
public:
    static constexpr int32_t kAbility = 22;
    static constexpr float kBoostSeconds = 240.0f;
    static constexpr float kBoostFactor = 3.0f;

    explicit TMotherlyLoveAbility(int32_t targetKind = kTargetCharacter) : TTargetedAbility(targetKind, true) {}

    int32_t GetOrderType() const override { return 61; }
    TString GetName() const override { return "Motherly Love"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MOTHERLYLOVEABILITY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    bool CanTargetCharacter(TEntCharacter* character) override;

    int32_t GetState() const { return mState; }

private:
    int32_t mState = 0;
};

// Registers the creators of both abilities with the henchman.
void RegisterSupportAbilities();

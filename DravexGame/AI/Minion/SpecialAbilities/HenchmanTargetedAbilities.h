#pragma once
// The henchman abilities aimed at one enemy agent that work through
// animations, rolls against the agent's Smarts and changes to its group:
// Willpower Drain (18), Telepathic Mind Control (17), Smooth Operator (16),
// Voodoo Mind Fog (14), and the two that hand the target a forced
// behaviour: Psychic Terror (15, the whole group panics) and Voodoo
// Puppetry (11, the target attacks its friends while the henchman works a
// doll). Each Process is a small state machine run in the henchman's idle
// ticks; the state is saved after the targeted-ability keys.
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"

class TEntItem;

// Abilities that take any agent but a Freak.
class TAgentTargetedAbility : public TTargetedAbility {
public:
    TAgentTargetedAbility() : TTargetedAbility(kTargetCharacter, true) {}
    bool CanTargetCharacter(TEntCharacter* character) override;

protected:
    // The common opening of Process: 1 leave the order, 0 wait, -1 go on.
    int CommonChecks(TEntMinion* minion);
};

class TWillPowerDrainAbility : public TAgentTargetedAbility {
public:
    static constexpr int32_t kAbility = 18;
    static constexpr float kLoyaltyDrain = 60.0f;
    static constexpr int32_t kPasses = 5;

    int32_t GetOrderType() const override { return 57; }
    TString GetName() const override { return "WillPowerDrain"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_WILLPOWERDRAIN"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;

    int32_t GetDrainState() const { return mDrainState; }
    int32_t GetNumberOfTimes() const { return mNumberOfTimes; }

private:
    void DrainVictims(TEntMinion* henchman);
    int32_t mDrainState = 0;
    int32_t mNumberOfTimes = 0;
};

class TMindControlAbility : public TTargetedAbility {
public:
    static constexpr int32_t kAbility = 17;
    static constexpr float kControlSeconds = 45.0f;

    TMindControlAbility() : TTargetedAbility(kTargetCharacter, true) {}
    ~TMindControlAbility() override;
    int32_t GetOrderType() const override { return 56; }
    TString GetName() const override { return "MindControl"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_TELEPATHICMINDCONTROL"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    bool CanTargetCharacter(TEntCharacter* character) override;

    int32_t GetControlState() const { return mControlState; }

private:
    int32_t mControlState = 0;
};

class TSmoothOperatorAbility : public TAgentTargetedAbility {
public:
    static constexpr int32_t kAbility = 16;
    static constexpr float kHeatReduction = 40.0f;

    ~TSmoothOperatorAbility() override;
    int32_t GetOrderType() const override { return 55; }
    TString GetName() const override { return "SmoothOperator"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_SMOOTHOPERATOR"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void SetTargetedShotTarget(TEntity* target) override;

    int32_t GetSmoothState() const { return mSmoothState; }

private:
    int32_t mSmoothState = 0;
};

class TVoodooMindFogAbility : public TAgentTargetedAbility {
public:
    static constexpr int32_t kAbility = 14;
    static constexpr float kMissionTimeCut = 120.0f;

    int32_t GetOrderType() const override { return 52; }
    TString GetName() const override { return "VoodooMindFog"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_VOODOOMINDFOG"); }
    bool Process(TEntMinion* minion) override;
};

class TPsychicTerrorAbility : public TGroupTargetedAbility {
public:
    static constexpr int32_t kAbility = 15;
    static constexpr float kPanicSeconds = 20.0f;

    TPsychicTerrorAbility() : TGroupTargetedAbility("TotalPanic", true) {}
    int32_t GetOrderType() const override { return 54; }
    TString GetName() const override { return "PsychicTerror"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_PSYCHICTERROR"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    bool CanTargetCharacter(TEntCharacter* character) override;

    int32_t GetTerrorState() const { return mTerrorState; }

private:
    void Frighten(TEntCharacter* member, const TVector3& henchmanSpot);
    int32_t mTerrorState = 0;
};

class TVoodooPuppetryAbility : public TGroupTargetedAbility {
public:
    static constexpr int32_t kAbility = 11;
    static constexpr uint32_t kDollDescription = 15009;
    static constexpr float kPuppetrySeconds = 45.0f;

    TVoodooPuppetryAbility() : TGroupTargetedAbility("AttackFriends", false) {}
    ~TVoodooPuppetryAbility() override;
    int32_t GetOrderType() const override { return 53; }
    TString GetName() const override { return "VoodooPuppetry"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_VOODOOPUPPETRY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    bool CanTargetCharacter(TEntCharacter* character) override;

    int32_t GetVoodooState() const { return mVoodooState; }
    TEntItem* GetDoll() const { return mDoll; }

private:
    void CreateDoll(TEntMinion* henchman);
    void DestroyDoll();
    int32_t mVoodooState = 0;
    TEntItem* mDoll = nullptr; // counted
    uint32_t mLoadedDollID = 0;
};

// Registers the creators of the six abilities with the henchman.
void RegisterHenchmanTargetedAbilities();

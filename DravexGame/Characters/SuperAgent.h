#pragma once
// TEntSuperAgent (entity type 49): a law agency's named agent, who cannot
// die, has one special ability at a time, keeps the ability's cool-down,
// places ability-driven actions around its behaviour's KillMinion action and
// plays its music sting once when it first arrives.
//
// Record, after the agent's: "SpecialAbilityEffect=" with the effect's type
// and the effect's lines when one runs, "SpecialAbilityRechargeTimer=",
// "MusicStingPlayed=" ("1" or "0").
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentDescription.h"

class TSpecialAbilityEffect;

class TEntSuperAgentDescription : public TEntAgentDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SuperAgent; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SuperAgent, type); }

    TString mAbilityName;
    float mAbilityDuration = 10.0f;
    float mAbilityRecharge = 10.0f;
    bool mAbilityAnAttack = false;
    uint32_t mMusicSting = 0;
};

class TEntSuperAgent : public TEntAgent {
public:
    // The behaviour action the ability actions are placed around.
    static constexpr int32_t kKillMinionAction = 9;
    static constexpr int32_t kAssassinateAction = 49;
    static constexpr float kAssassinationRange = 999.9f;

    static TIDHashTable<TEntSuperAgent>& GetInstances();

    TEntSuperAgent(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t id);
    ~TEntSuperAgent() override;

    // A super agent never dies: it stays at the immortal minimum health.
    bool IsMortal() const override { return false; }
    bool HasPlayedMusicSting() const { return mMusicStingPlayed; }

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void Process() override;
    void RemoveFromWorld() override;
    void Incapacitate(int32_t reason) override;
    // PreternaturalSpeed: damage without a character behind it or from a
    // long-range weapon misses, any other is halved.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;
    // BaseMayhem: every trap and sensor is seen.
    bool CanDetectTrap(TEntity* trap) override;
    bool CanNoticeSensor(TEntity* sensor) override;
    bool GetDebugText(TString& out) override;
    // The agent's step; a standard behaviour also gets the description's
    // ability action, placed above or below KillMinion as AbilityAnAttack says.
    void SetBehaviour(int32_t kind, const char* name, bool replace) override;
    // Any distance is in reach while the agent assassinates.
    float GetWeaponRange() const override;

    const TEntSuperAgentDescription* GetSuperAgentDescription() const;
    float GetAbilityDuration() const;
    bool IsAbilityReady() const { return !mEffect && mRechargeTimer <= 0.0f; }
    void RestartAbilityCooldown();
    float GetRechargeTimer() const { return mRechargeTimer; }

    // Takes the effect (owned) as the running one and starts it.
    void StartAbilityEffect(TSpecialAbilityEffect* effect);
    TSpecialAbilityEffect* GetAbilityEffect() const { return mEffect; }
    // The running effect runs out at its next update.
    void EndAbilityEffect();

    // Unless the behaviour has one, adds an action of the type with both
    // priorities just above the KillMinion action's maximum (or just below
    // its minimum).
    void AddBehaviourAction(int32_t actionType, bool above);
    // Aborts a current action of the type and removes the type's actions.
    void RemoveBehaviourAction(int32_t actionType);

private:
    void StopAbilityEffect();
    static void AddActionAround(TAgentBehaviour* behaviour, int32_t actionType, bool above);
    bool IsAbilityRunning(int32_t kind) const;

    TSpecialAbilityEffect* mEffect = nullptr; // owned
    float mRechargeTimer = 0.0f;
    bool mMusicStingPlayed = false;
};

// Whether any active super agent runs an ability effect of the kind.
bool IsSuperAgentAbilityActive(int32_t kind);

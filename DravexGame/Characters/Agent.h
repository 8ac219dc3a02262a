#pragma once
// TEntAgent (entity type 10): a visitor to the island (law-agency agents,
// tourists, conspirators, freaks, player-controlled agents) that belongs to
// an agent group. It runs one of its six behaviour instances, whose kind the
// group picks every frame, and keeps the per-agent state that the agent
// actions and the group share: timers, escape attempts, panic, formation
// position, cool-downs and a flag word.
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/ConsoleVar.h"

#include <map>
#include <memory>

class TAgentMemory;
struct AgentObjectEntry;
class TEntAgentGroup;

enum AgentBehaviourKind : int32_t { kBehaviourNone = -1, kBehaviourStandard = 0, kBehaviourEscape, kBehaviourOverride };
constexpr int kBehaviourKindCount = 3;

enum AgentFlag : uint32_t {
    kAgentIncapacitated = 0x1,
    kAgentEscapeRunning = 0x2,
    kAgentEscapeSucceeded = 0x4,
    kAgentPanicked = 0x8,
    kAgentDesiredPositionValid = 0x10,
    kAgentEveningWear = 0x20,
    kAgentGroupAttacked = 0x40,
    kAgentGloatedAt = 0x80,
    kAgentSpottedByCamera = 0x100,
    kAgentOverrideForced = 0x200,
    kAgentOverrideBreakable = 0x400,
    kAgentPlayerControlled = 0x800,
    kAgentCaptured = 0x1000,
    kAgentInvisible = 0x2000,
};
constexpr uint32_t kAgentFlagsLoadMask = 0x3FFF;

enum AgentPanicReason : int32_t { kPanicNone = 0, kPanicByEntity, kPanicHurt, kPanicTrapped };

extern TCVar<bool> DF_FormationInfo;
extern TCVar<bool> DF_AgentInfo;
extern TCVar<bool> DF_CoolingInfo;

class TEntAgent : public TEntCharacter {
public:
    static TIDHashTable<TEntAgent>& GetInstances();

    TEntAgent(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntAgent() override;

    // --- Entity and character operations ---
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    bool GetDebugText(TString& out) override;
    // The text of the current behaviour's current action, else the
    // character's.
    TString GetStatusText() override;
    void AdjustAttribute(int index, float delta) override;
    // Damage from a source of any kind: a character is noticed, an object
    // goes back into the group's memory to be investigated.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;
    bool CanAct() const override;
    // Both stop the running behaviour: the group picks one again once the
    // agent acts and is in the game.
    void DisableBehaviour() override;
    void MarkRemovedFromGame() override;
    void Incapacitate(int32_t reason) override;
    void WakeUp() override;
    bool CanNoticeSensor(TEntity* sensor) override;
    bool CanDetectTrap(TEntity* trap) override;
    // An amber or red base alert puts the agent's group on the alert.
    void OnAlertStatusChanged(int32_t status) override;
    // An invisible agent is never seen.
    bool CanBeSeen() override { return IsVisible(); }
    bool ShouldEndInteraction() override;
    // The player's click commands for a player-controlled agent.
    TContextAction GetContextAction(TEntity* target) override;
    bool IsVisible() const { return (mAgentFlags & kAgentInvisible) == 0; }

    const TEntAgentDescription* GetAgentDescription() const;
    // Rebuilds the model in evening or day wear and records which; an agent
    // without evening wear keeps its model.
    void CreateModel(bool eveningWear);

    // --- Behaviours ---
    void SetBehaviourSlot(int32_t kind, const char* name, int32_t variant, bool replace);
    // Both variants (leader and follower) of the kind.
    virtual void SetBehaviour(int32_t kind, const char* name, bool replace);
    void SetCurrentBehaviour(int32_t kind);
    int32_t GetCurrentBehaviourKind() const { return mCurrentBehaviourKind; }
    TAgentBehaviour* GetCurrentBehaviour() const { return mCurrentBehaviour; }
    TAgentBehaviour* GetBehaviourSlot(int32_t kind, int32_t variant) const {
        return mBehaviourSlots[kind * 2 + variant].get();
    }
    void StopCurrentAction();
    bool IsRunningAgentAction(int32_t type) const;
    void SetOverrideBehaviour(const char* name, bool breakable);
    void CancelOverrideBehaviour();
    bool IsOverrideForced() const { return (mAgentFlags & kAgentOverrideForced) != 0; }
    bool IsOverrideBreakable() const { return (mAgentFlags & kAgentOverrideBreakable) != 0; }
    float GetBehaveTimer() const { return mBehaveTimer; }
    // The game time between the behaviour's last update and the one before
    // it (at the first update, since the agent was made).
    float GetBehaviourStepSeconds() const { return mBehaviourStepSeconds; }

    // --- Group ---
    void SetGroup(TEntAgentGroup* group) { mGroup = group; }
    TEntAgentGroup* GetGroup() const { return mGroup; }
    void LeaveGroup();
    TAgentMemory* GetGroupMemory() const;
    bool IsTourist() const;
    bool IsInAgentTypeGroup() const;
    bool IsConspiratorOrPlayerControlled() const;
    bool IsListedSpecialAgent() const;
    bool IsFriendlyToAgents() const;
    void MarkSpottedByCamera() { mAgentFlags |= kAgentSpottedByCamera; }
    // The description IDs of the swag bag and the body bag of the law agency
    // that sent the agent's group: 0 without group or agency.
    uint32_t GetSwagBagID() const;
    uint32_t GetDeathDropDescriptionID() const override;
    // Exploration for the agent actions, on the group's explored tiles.
    bool IsPositionExploredByGroup(const TVector3& position) const;
    void ExplorePosition(const TVector3& position);
    // The first orthogonal neighbour that exists, is walkable and unexplored.
    TGridTile* FindUnexploredNeighbour(TGridTile* tile) const;
    // The first tile of the list, not the agent's own, that is explored,
    // walkable and reachable and borders a walkable unexplored tile.
    TGridTile* FindFrontierTile(const std::vector<TGridTile*>& tiles) const;
    bool HasTargets() const;
    // What ChooseBestObject looks for: the purpose's number (investigating
    // keeps to the filters every purpose shares).
    enum TChooseMode : int32_t { kChooseInvestigate = 0, kChooseSteal, kChooseSabotage, kChooseSabotageSeen };
    // The best rated uninvestigated object of the type (64: any) within the
    // range that the mode can use and the agent can stand at; its score,
    // above 0, through score. Null when none.
    AgentObjectEntry* ChooseBestObject(float range, float* score, const float* weights, int32_t entityType,
                                       int32_t mode);
    // The agent's swag bag holds as much cash as it may steal.
    bool IsSwagBagFull() const;

    // --- State ---
    uint32_t GetAgentFlags() const { return mAgentFlags; }
    void SetAgentFlags(uint32_t bits) { mAgentFlags |= bits; }
    void ClearAgentFlags(uint32_t bits) { mAgentFlags &= ~bits; }
    void SetDesiredPosition(const TVector3& position) {
        mDesiredPosition = position;
        mAgentFlags |= kAgentDesiredPositionValid;
    }
    const TVector3& GetDesiredPosition() const { return mDesiredPosition; }
    void SetPanic(int32_t reason, uint32_t entityDescriptionID) {
        mPanicReason = reason;
        mPanicEntity = entityDescriptionID;
    }
    int32_t GetPanicReason() const { return mPanicReason; }
    TString GetPanicText() const;
    void SetAttackingForce(float force) { mAttackingForce = force; }
    float GetAttackingForce() const { return mAttackingForce; }
    void RaiseInteractionTermReq(uint32_t request) {
        if (mInteractionTermReq < request) mInteractionTermReq = request;
    }
    void ResetThreatModifier();
    // Time left of the current object interaction; it runs down while the
    // agent occupies a slot.
    void SetInteractionTimer(float seconds) { mInteractionTimer = seconds; }
    float GetInteractionTimer() const { return mInteractionTimer; }

    // --- Cool-downs ---
    bool IsCooling(uint32_t id) const { return mCoolingInfo.count(id) != 0; }
    void SetCooling(uint32_t id, float seconds) { mCoolingInfo[id] = seconds; }
    void UpdateCooling(float seconds);

    // --- Escape from a holding cell ---
    void SetEscapeActive(bool active) override;
    bool HasEscaped() const override { return (mAgentFlags & kAgentEscapeSucceeded) != 0; }
    // Capture also marks the agent captured in its flag word.
    void SetCaptured(bool captured) override;
    void SetEscapeAttempts(int32_t count, float seconds);
    void InitEscapeAttempts();
    void UpdateEscape(float seconds);
    int32_t GetEscapeAttemptsRemaining() const { return mNumEscapeAttemptsRemaining; }
    float GetTimeBetweenEscapeAttempts() const { return mTimeBetweenEscapeAttempts; }
    // The percent chance of one attempt.
    int32_t GetEscapeChance() const;

protected:
    // The behaviour variant for this agent: 1 while it follows a leader.
    int32_t GetVariant() const;
    int32_t GetRunningVariant() const;
    // The reason of the interaction slot the agent occupies, -1 when none.
    int32_t GetInteractionReason() const;
    // A percentage roll 0 to 99 from the game's generator.
    static int32_t RollPercent();

    std::unique_ptr<TAgentBehaviour> mBehaviourSlots[kBehaviourKindCount * 2];
    uint32_t mAgentFlags = 0;
    float mAttackingForce = 0.0f;
    float mInteractionTimer = 0.0f;
    float mTimeUntilNextEscapeAttempt = 0.0f;
    float mTimeBetweenEscapeAttempts = 0.0f;
    int32_t mNumEscapeAttemptsRemaining = 0;
    float mBehaveTimer = 0.0f;
    // What the timer was last set to, from which it runs down: a whole
    // second, or the random phase of a new agent. Not saved: the timer a
    // saved agent runs down was set to a second at its last update.
    float mBehaveTimerStart = 0.0f;
    float mBehaviourStepSeconds = 0.0f;
    int32_t mPanicReason = kPanicNone;
    uint32_t mPanicEntity = 0;
    TAgentBehaviour* mCurrentBehaviour = nullptr;
    int32_t mCurrentBehaviourKind = kBehaviourNone;
    TEntAgentGroup* mGroup = nullptr;
    TVector3 mDesiredPosition{0.0f, 0.0f, 0.0f};
    std::map<uint32_t, float> mCoolingInfo;
};

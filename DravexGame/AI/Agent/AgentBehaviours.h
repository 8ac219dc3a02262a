#pragma once
// Agent behaviours: named lists of agent actions with a priority range each,
// read once from "agentbehaviour.ini" into TAgentBehaviours. Every agent
// builds its own TAgentBehaviour instances from them; an instance scores its
// actions once a second and runs the best one.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <memory>
#include <vector>

class TEntAgent;

struct TAgentActionRecord {
    int32_t mType = 0;
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;
};

struct TAgentBehaviourEntry {
    TString mBehaviourName;
    std::vector<TAgentActionRecord> mStandardActions;
    std::vector<TAgentActionRecord> mBackupActions;
};

// The ground-plane distance falloff of an action's target: 1 at the agent,
// 0 at 100 units and 1 again beyond.
float AgentActionDistanceFactor(const TVector3& agent, const TVector3& target);

class TAgentBehaviour {
public:
    TAgentBehaviour() = default;
    virtual ~TAgentBehaviour();
    TAgentBehaviour(const TAgentBehaviour&) = delete;
    TAgentBehaviour& operator=(const TAgentBehaviour&) = delete;

    void AddAction(TAgentAction* action, float minimum, float maximum);
    TAgentAction* FindAction(int32_t type) const;
    void RemoveAction(int32_t type);
    // Moves a held action behind the others.
    void MoveActionToBack(TAgentAction* action);
    // Every action but the running one made afresh with its type and
    // priorities, as a load makes the actions of its list: what each held
    // from its last evaluation (the entity it chose, a counted reference)
    // goes with it.
    void RenewIdleActions();
    // Once, for a loaded instance whose other actions are still to be added
    // around the action it read: that action; otherwise null.
    TAgentAction* TakeLoadedAction();
    // Once, for an instance that read its whole action list from a save:
    // true, and no action is to be added to it.
    bool TakeActionsFromSave();
    int32_t StopCurrent(TEntAgent* agent);
    float GetCurrentBest() const { return mCurrentBest; }
    float GetCurrentScore(TEntAgent* agent) const;
    bool GetCurrentActionFlag() const { return mCurrent && mCurrent->PausesMissionTime(); }
    TAgentAction* GetCurrentAction() const { return mCurrent; }
    // One decision step.
    void Update(TEntAgent* agent);

    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& out);
    TError PostLoad();

    const TAgentBehaviourEntry* GetEntry() const { return mEntry; }
    void SetEntry(const TAgentBehaviourEntry* entry) { mEntry = entry; }
    const std::vector<TAgentAction*>& GetActions() const { return mActions; }
    // The behaviour's name, "" for an instance without entry.
    const char* GetName() const { return mEntry ? mEntry->mBehaviourName.GetData() : ""; }

private:
    float ScoreOf(TAgentAction* action, TEntAgent* agent, float evaluation) const;
    void ArmForAction(TEntAgent* agent, TAgentAction* action);
    TError LoadActionList();

    const TAgentBehaviourEntry* mEntry = nullptr;
    std::vector<TAgentAction*> mActions;
    TAgentAction* mCurrent = nullptr;
    float mCurrentBest = 0.0f;
    TAgentAction* mLoadedAction = nullptr;
    bool mActionsFromSave = false;
};

class TAgentBehaviours {
public:
    static constexpr const char* kFileName = "agentbehaviour.ini";

    // Reads the file once; later calls do nothing.
    void Load();
    bool IsLoaded() const { return mLoaded; }
    // Appends the entries of a behaviour file.
    void ReadFrom(TAsciiInFilter& filter);
    // A new instance of the named behaviour (case ignored, the first in file
    // order); without such an entry one with no entry and no actions.
    TAgentBehaviour* CreateBehaviour(const char* name, bool backup) const;
    void AddBehaviourActions(TAgentBehaviour* behaviour, const char* name, bool backup, bool allowDuplicates) const;
    const TAgentBehaviourEntry* FindEntry(const char* name) const;
    const std::vector<std::unique_ptr<TAgentBehaviourEntry>>& GetEntries() const { return mEntries; }
    // Back to empty and not loaded (tests).
    void Reset();

private:
    void ReadEntry(TAsciiInFilter& filter);

    bool mLoaded = false;
    std::vector<std::unique_ptr<TAgentBehaviourEntry>> mEntries;
};

TAgentBehaviours& GetAgentBehaviours();
// The type of an action name (exact), 0 when the table has none.
int32_t FindAgentActionType(const char* name);

#pragma once
// TAgentAction: one thing an agent can choose to do (search a room, steal,
// flee...). A behaviour owns its action objects, evaluates them once a
// second and runs the best. An action never owns the agent; it holds counted
// references to the entities it targets and releases them when it finishes
// or is aborted.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntAgent;

// Agent action types 1 to 52; 28 has a name but no class.
constexpr int32_t kAgentActionFirst = 1;
constexpr int32_t kAgentActionLast = 52;
constexpr int32_t kAgentActionDrawWeapon = 28;
constexpr int32_t kAgentActionAttackFriends = 41;

// One row of the type table: the data-file name, the weapon stance and
// whether the action pauses the group's mission time.
struct TAgentActionTypeInfo {
    const char* mName;
    int32_t mStance;
    bool mPausesMissionTime;
};
const TAgentActionTypeInfo& GetAgentActionTypeInfo(int32_t type);

class TAgentAction {
public:
    TAgentAction() = default;
    virtual ~TAgentAction() = default;
    TAgentAction(const TAgentAction&) = delete;
    TAgentAction& operator=(const TAgentAction&) = delete;

    // How attractive the action is now; 0 means not possible. May choose and
    // remember the target that Start then uses.
    virtual float Evaluate(TEntAgent* agent) = 0;
    virtual void Start(TEntAgent* agent) = 0;
    // Once, after IsFinished answered true.
    virtual void Finish(TEntAgent* agent) = 0;
    // The agent's own position unless the action is about somewhere else.
    virtual void GetTargetPosition(TVector3& out, TEntAgent* agent);
    // While the leader's current action answers true, the group's mission
    // time does not run down.
    virtual bool PausesMissionTime() const { return true; }
    // 0 leave the weapons, 1 put held things away, 2 long-range weapon ready
    // by the group's alert.
    virtual int32_t GetWeaponStance() const { return 2; }
    virtual bool IsSpecialAbility() const { return false; }
    // Polled while the action is current; true once the agent's queue is
    // empty unless the action runs a state machine of its own.
    virtual bool IsFinished(TEntAgent* agent);
    // Replaced before it finished: clears the agent's entity actions.
    virtual void Abort(TEntAgent* agent);
    virtual const char* GetName() const = 0;
    virtual int32_t GetType() const = 0;
    virtual TError Load(TAsciiInFilter&) { return kErrOk; }
    virtual TError Save(TAsciiOutFilter&) { return kErrOk; }
    // Turns the loaded entity IDs into references.
    virtual TError ResolveReferences() { return kErrOk; }
    // The string-table text under the hash of the action's name.
    virtual TString GetDisplayText(TEntAgent* agent);

    float GetPriority(float value) const { return mMinPriority + (mMaxPriority - mMinPriority) * value; }
    void SetPriorities(float minimum, float maximum) {
        mMinPriority = minimum;
        mMaxPriority = maximum;
    }
    float GetMinPriority() const { return mMinPriority; }
    float GetMaxPriority() const { return mMaxPriority; }

private:
    float mMinPriority = 0.0f;
    float mMaxPriority = 0.0f;
};

// The type, name, stance and mission-time answer of a row of the table over
// the class the action takes its behaviour from.
template <int32_t Type, class Base = TAgentAction>
class TAgentActionOfType : public Base {
public:
    int32_t GetType() const override { return Type; }
    const char* GetName() const override { return GetAgentActionTypeInfo(Type).mName; }
    int32_t GetWeaponStance() const override { return GetAgentActionTypeInfo(Type).mStance; }
    bool PausesMissionTime() const override { return GetAgentActionTypeInfo(Type).mPausesMissionTime; }
};

// A new action of the type, or null for type 28 and types outside 1 to 52.
TAgentAction* CreateAgentAction(int32_t type);

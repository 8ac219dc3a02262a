#pragma once
// TAgentAction: one thing an agent can choose to do (search a room, steal,
// flee...). A behaviour holds its own action objects, scores them once a
// second and runs the best. This is the base with its default answers; the
// action kinds come with their own classes, and until then an action of any
// type evaluates to 0, so it is never chosen.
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

class TAgentAction {
public:
    explicit TAgentAction(int32_t type) : mType(type) {}
    virtual ~TAgentAction() = default;
    TAgentAction(const TAgentAction&) = delete;
    TAgentAction& operator=(const TAgentAction&) = delete;

    // 0 to 1: how much the agent wants this now.
    virtual float Evaluate(TEntAgent*) { return 0.0f; }
    virtual void Start(TEntAgent*) {}
    virtual void Stop(TEntAgent*) {}
    // Where the action takes the agent: the agent's own position by default.
    virtual TVector3 GetTargetPosition(TEntAgent* agent);
    // False pauses the group's mission time while the action runs.
    virtual bool GetFlag() { return true; }
    // 1 holster, 2 weapon by the group's state.
    virtual int32_t GetWeaponMode() { return 2; }
    int32_t GetType() const { return mType; }
    // Finished when the agent's action queue is empty.
    virtual bool IsFinished(TEntAgent* agent);
    // Clears the agent's actions; the result of the interruption.
    virtual int32_t Interrupt(TEntAgent* agent);
    const char* GetName() const;
    virtual TError Load(TAsciiInFilter&) { return 0; }
    virtual TError Save(TAsciiOutFilter&) { return 0; }
    virtual TError PostLoad() { return 0; }
    virtual TString GetStatusText() const { return TString(); }

    float GetScore(float value) const { return mMinPriority + (mMaxPriority - mMinPriority) * value; }
    void SetPriorities(float minimum, float maximum) {
        mMinPriority = minimum;
        mMaxPriority = maximum;
    }
    float GetMinPriority() const { return mMinPriority; }
    float GetMaxPriority() const { return mMaxPriority; }

private:
    int32_t mType;
    float mMinPriority = 0.0f;
    float mMaxPriority = 0.0f;
};

// A new action of the type, or null for type 28 and types outside 1 to 52.
TAgentAction* CreateAgentAction(int32_t type);
// The data-file name of a type ("AA_PANICACTION"), "" outside the table.
const char* GetAgentActionName(int32_t type);

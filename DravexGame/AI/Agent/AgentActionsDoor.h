#pragma once
// The door checks: the agent walks to a door that keeps it out, tries to
// work out how to get through, waits, tries again, breaks the door, shoots
// at it, or gives up for a while. The three kinds differ only in which door
// they pick; they share the record and the state machine.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

class TEntDoor;
class TGridArea;
struct AgentObjectEntry;

class TAgentActionCheckBehindDoor : public TAgentActionOfType<8> {
public:
    enum DoorStateValue : int32_t {
        kWalk = 0,
        kArriving,
        kNotice,
        kTryLock,
        kWait,
        kShoot,
        kBreak,
        kGiveUp,
        kDone,
    };

    TAgentActionCheckBehindDoor();
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override { Abort(agent); }
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    void GetTargetPosition(TVector3& out, TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mDoor.Resolve("Door"); }

    int32_t GetDoorState() const { return mDoorState; }
    TEntDoor* GetDoor() const;
    const TVector3& GetStandPos() const { return mStandPos; }
    // The notice chance of the group at a door of that camouflage.
    static int32_t GetNoticeChance(TEntAgent* agent, int32_t camouflage);
    // The percent chance of getting through: Smarts less Resistance, at
    // least 5.
    static int32_t GetBreakThroughChance(float smarts, int32_t resistance);
    // 200 untried, falling by a tenth for each attempt to 0.01 after ten.
    static float ScoreForAttempts(uint32_t attempts);

protected:
    // The first door of the area route from the agent to the goal, walked
    // from the goal back, that keeps the agent out; null when there is none
    // or it offers no stand tile. The stand tile is given.
    TEntDoor* FindBlockingDoor(TEntAgent* agent, TGridArea* goal, TGridTile** stand) const;
    void SetTarget(TEntDoor* door, TGridTile* stand);
    // One step of the machine by DoorState.
    void RunState(TEntAgent* agent, TEntDoor* door, AgentObjectEntry* entry);
    // Open door and agent in place: through it.
    bool GoThroughOpenDoor(TEntAgent* agent, TEntDoor* door, AgentObjectEntry* entry);

    int32_t mDoorState = kWalk;
    TVector3 mStandPos{0.0f, 0.0f, 0.0f};
    TAgentActionTarget mDoor;
    float mWaitTimer = 0.0f;
};

// Any remembered door at random.
class TAgentActionCheckBehindRandomDoor : public TAgentActionOfType<51, TAgentActionCheckBehindDoor> {
public:
    float Evaluate(TEntAgent* agent) override;
};

// The door in the way to the group's escape spawn point.
class TAgentActionCheckBehindDoorEscape : public TAgentActionOfType<37, TAgentActionCheckBehindDoor> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
};

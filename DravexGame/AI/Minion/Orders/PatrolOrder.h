#pragma once
// TPatrolOrder (type 12): the standing order that sends henchmen and
// Military minions round the base in pairs. A pair's leader picks the
// nearest patrollable room the pair has not visited yet, both walk there and
// look round, and now and then they stop for a smoke together; once every
// room is visited the pair starts over. How many ordinary minions may
// patrol follows the number of the local player's Military minions.
//
// Record after the base block: per pair a "StartPatrolInfo" line, then
// "PatrolInfoAssigned=<id>" per member (leader first),
// "PatrolInfoExplored=<room id>" per visited room (ascending) and
// "PatrolInfoState=<state>".
#include "DravexGame/AI/Minion/OrderBases.h"

#include <set>
#include <vector>

class TGridArea;

// One patrolling pair.
class TPatrolInfo {
public:
    enum State : int32_t { kChooseRoom = 0, kOnTheWay = 1 };

    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& out) const;
    void PostLoad();

    int32_t mState = kChooseRoom;
    std::vector<TEntMinion*> mMembers; // leader first, never more than two
    std::set<uint32_t> mExplored;      // room entity IDs
    std::vector<uint32_t> mMemberIDs;  // between Load and PostLoad
};

class TPatrolOrder : public TMinionOrder {
public:
    static constexpr int32_t kPriority = 75;
    static constexpr uint32_t kFeatureMask = 0x100;

    ~TPatrolOrder() override;

    int32_t GetOrderType() const override { return 12; }
    TString GetName() const override { return "Patrol"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return kPriority; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override { return kPrepareNotAttacking | kPrepareDropItems; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // After a level's load, once the order holds only the minions naming it:
    // its own lists keep only those.
    void KeepOwnListsToAssigned();
    int32_t GetDrainedAttribute() const override { return 4; }
    float GetDrainRate() const override { return -0.05f; }
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // How many ordinary (not henchman) minions may patrol: a third of the
    // local player's Military minions, plus one.
    static int32_t GetMinionShare();
    static bool IsPatrollableArea(const TGridArea* area);
    // Into the smoking pose, n idle loops, out again; a minion that was not
    // Passive goes Passive for it and gets its state back afterwards.
    static void QueueSmokingBreak(TEntMinion* minion, int32_t idleLoops);

    const std::vector<TPatrolInfo*>& GetGroups() const { return mGroups; }
    int32_t GetAssignedHenchmen() const { return mAssignedHenchmen; }

private:
    TPatrolInfo* FindGroupOf(const TEntMinion* minion) const;
    bool Follow(TEntMinion* follower, TEntMinion* leader);
    bool ChooseRoom(TPatrolInfo& group, TEntMinion* leader, TEntMinion* partner);
    bool Arrive(TPatrolInfo& group, TEntMinion* leader, TEntMinion* partner);

    std::vector<TPatrolInfo*> mGroups;
    int32_t mAssignedHenchmen = 0;
};

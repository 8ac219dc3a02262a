/*
 * Checks how sensors and traps joined by links act as one network: which nodes a walk collects,
 * the tile area they cover, how long a trigger is seen, how links are saved and restored, and when
 * a network counts as complete. Most tests register descriptions under a number, make entities
 * with that number and join the nodes those entities own. The bounds test uses bare nodes without
 * owners instead. Order matters in the later tests, because node flags and the manager's pending
 * events carry over from one step to the next.
 */
#include "DravexGame/Tests/TrapTestSupport.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"

using namespace traptest;

namespace {

class TrapNetworkTest : public TTrapFixture {
protected:
    // A link has two halves, one stored on each node, and both must be written. Trigger direction
    // runs from the first node to the second.
    static void Link(TTrapNetworkNode* from, TTrapNetworkNode* to) {
        from->AddOutgoingLink(to);
        to->AddIncomingLink(from);
    }
};

} // namespace

TEST_F(TrapNetworkTest, ACycleIsCollectedOnceEachAndKindsFollowTheFirstNode) {
    SensorDescription(17200, "SensorType=Circle\n");
    TrapDescription(17201, "TrapType=PopUp\n");
    auto* sensor = MakeInGame<TEntSensor>(17200, TVector3(2.0f, 2.0f, 0.0f));
    auto* a = MakeInGame<TEntTrap>(17201, TVector3(4.0f, 2.0f, 0.0f));
    auto* b = MakeInGame<TEntTrap>(17201, TVector3(6.0f, 2.0f, 0.0f));
    Link(sensor->GetTrapNetworkNode(), a->GetTrapNetworkNode());
    Link(a->GetTrapNetworkNode(), b->GetTrapNetworkNode());
    // Closes the loop between a and b, so a walk that did not remember visited nodes would never
    // end.
    Link(b->GetTrapNetworkNode(), a->GetTrapNetworkNode());
    TTrapNetworkNodeList list;
    // The walk starts at b, reaches a, then reaches the sensor through a's incoming link, since
    // nothing links back to the sensor. Links are therefore followed in both directions.
    CollectTrapNetwork(list, b->GetTrapNetworkNode());
    EXPECT_EQ(list,
              (TTrapNetworkNodeList{b->GetTrapNetworkNode(), a->GetTrapNetworkNode(), sensor->GetTrapNetworkNode()}));
    // The list begins with b, a trap, and the sensor at its end does not change the result.
    EXPECT_EQ(GetTrapNetworkKind(list), 1);
    EXPECT_EQ(GetTrapNetworkKind(TTrapNetworkNodeList{}), 2);
    // A node without an owner still gets a kind of its own, distinct from the 2 of an empty list.
    TTrapNetworkNode loose(nullptr);
    EXPECT_EQ(GetTrapNetworkKind(TTrapNetworkNodeList{&loose}), 0);
}

TEST_F(TrapNetworkTest, BoundsGrowByThreeTilesAroundTheLinkedTiles) {
    TTrapNetworkNode lone(nullptr), far(nullptr);
    lone.GetRegion().SetFromPosition(TVector3(10.0f, 10.0f, 0.0f));
    TTileRect bounds = lone.GetNetworkBounds();
    // Position 10 is tile 5 at two units per tile, so three tiles on either side give 2 to 8,
    // which is 7 tiles with both ends counted.
    EXPECT_EQ(bounds.x1 - bounds.x0 + 1, 7);
    EXPECT_EQ(bounds.y1 - bounds.y0 + 1, 7);
    EXPECT_EQ(bounds.x0, 2);
    far.GetRegion().SetFromPosition(TVector3(100.0f, 13.0f, 0.0f)); // clamped into the grid; 6.5 rounds to 6
    EXPECT_EQ(far.GetRegion().mColumn, 15);
    EXPECT_EQ(far.GetRegion().mRow, 6);
    // Only the outgoing half is set here, which is enough for the bounds to take in the far node.
    lone.AddOutgoingLink(&far);
    bounds = lone.GetNetworkBounds();
    // Column 15 plus the margin of 3 gives 18, so the margin may run past the last column that a
    // position is clamped to.
    EXPECT_EQ(bounds.x1, 18);
    EXPECT_EQ(bounds.y1, 9);
    lone.GetRegion().SetFromNetwork(lone, 2);
    // The network edge of 18 times the factor 2 gives 36, which is not cut to 32 as SetTileRect
    // does below.
    EXPECT_EQ(lone.GetRegion().mRect.x1, 36);
    lone.GetRegion().SetTileRect(-4, 1, 40, 50);
    EXPECT_EQ(lone.GetRegion().mRect.x0, 0);
    EXPECT_EQ(lone.GetRegion().mRect.x1, 32);
    EXPECT_EQ(lone.GetRegion().mRect.y1, 32);
    lone.GetRegion().AllocateBitmap();
    // The rectangle spans 0 to 32 across and 1 to 32 down, that is 33 by 32 tiles, and the bitmap
    // adds one more in each direction.
    EXPECT_EQ(lone.GetRegion().mCellCount, 34 * 33);
    // Rounds up to whole 32-bit words: 1122 cells need 36, since 35 words hold only 1120.
    EXPECT_EQ(lone.GetRegion().mWordCount, (34 * 33 - 1) / 32 + 1);
}

TEST_F(TrapNetworkTest, ATriggerIsSeenForTwoUpdatesOfItsSensorWhateverTheOrder) {
    SensorDescription(17202, "SensorType=Circle\n");
    TrapDescription(17203, "TrapType=PopUp\n");
    auto* sensor = MakeInGame<TEntSensor>(17202, TVector3(2.0f, 2.0f, 0.0f));
    auto* trap = MakeInGame<TEntTrap>(17203, TVector3(4.0f, 2.0f, 0.0f));
    TTrapNetworkNode* source = sensor->GetTrapNetworkNode();
    TTrapNetworkNode* target = trap->GetTrapNetworkNode();
    Link(source, target);
    // Frame N: the sensor triggers after its own update.
    source->Update();
    source->SetTriggered();
    EXPECT_TRUE(target->Update());
    // Frame N + 1: the trap updates first, then the sensor.
    EXPECT_TRUE(target->Update());
    source->Update();
    // Frame N + 2: the sensor's second update after the trigger ended it.
    source->Update();
    EXPECT_FALSE(target->Update());
    // A blueprint owner answers false and keeps its flags.
    target->Update();
    // The flag must be clear before the next step, or the later check could not tell a kept flag
    // from a newly set one.
    ASSERT_FALSE(target->IsTriggered());
    source->SetTriggered();
    trap->SetStatus(4);
    EXPECT_FALSE(target->Update());
    EXPECT_FALSE(target->IsTriggered());
    trap->SetStatus(0);
    // The source has not updated since its trigger, so the trap still sees it once its status is
    // back to 0.
    EXPECT_TRUE(target->Update());
}

TEST_F(TrapNetworkTest, LinksSaveAsIDsResolveBothWaysAndGoWithTheTrap) {
    SensorDescription(17204, "SensorType=Circle\n");
    TrapDescription(17205, "TrapType=PopUp\n");
    auto* sensor = MakeInGame<TEntSensor>(17204, TVector3(2.0f, 2.0f, 0.0f));
    auto* trap = MakeInGame<TEntTrap>(17205, TVector3(4.0f, 2.0f, 0.0f));
    TTrapNetworkNode* node = sensor->GetTrapNetworkNode();
    node->AddPendingLink(trap->GetEntityID());
    node->AddPendingLink(9999); // no such entity: dropped
    // Resolving fills in both halves of the link, so the trap's node must learn of the sensor too.
    node->ResolvePendingLinks();
    ASSERT_EQ(node->GetOutgoingLinks().size(), 1u);
    EXPECT_EQ(trap->GetTrapNetworkNode()->GetIncomingLinks().front(), node);
    // The trailing newline keeps a longer ID that starts with the same digits from matching.
    std::string linked = "LinkedTo=" + std::to_string(trap->GetEntityID()) + "\n";
    EXPECT_NE(SaveText(sensor).find(linked), std::string::npos);
    trap->Destroy();
    // Destroying the trap must also remove it from the sensor's node, which would otherwise keep a
    // pointer to a node that is gone.
    EXPECT_TRUE(node->GetOutgoingLinks().empty());
    EXPECT_EQ(SaveText(sensor).find("LinkedTo="), std::string::npos);
}

// Building the second of two linked devices completes their network: the
// event comes once, from the device finished last, whichever it is.
TEST_F(TrapNetworkTest, BuildingATrapLinkedToABuiltSensorCompletesTheNetworkOnce) {
    SensorDescription(17204, "SensorType=Circle\n");
    TrapDescription(17205, "TrapType=PopUp\n");
    auto* sensor = MakeInGame<TEntSensor>(17204, TVector3(2.0f, 2.0f, 0.0f));
    auto* trap = MakeInGame<TEntTrap>(17205, TVector3(4.0f, 2.0f, 0.0f));
    trap->SetStatus(8);
    Link(sensor->GetTrapNetworkNode(), trap->GetTrapNetworkNode());
    // Counts and then clears the pending events, so each call reports only what was queued since
    // the one before.
    auto completions = [] {
        size_t count = 0;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
            count += event.GetEvent() == EVENT_COMPLETED_TRAP_NETWORK;
        GetATNManager()->ClearEvents();
        return count;
    };
    // Drops whatever the setup queued, so the next count starts from zero.
    completions();
    // A crate's delivery sets the built status twice.
    trap->SetStatus(0);
    trap->SetStatus(0);
    EXPECT_EQ(completions(), 1u);

    // A sensor built after its trap looks at what it triggers.
    sensor->SetStatus(8);
    EXPECT_EQ(completions(), 0u) << "a blueprint completes nothing";
    sensor->SetStatus(0);
    EXPECT_EQ(completions(), 1u);

    // A trap whose only link is another blueprint completes nothing.
    trap->SetStatus(8);
    // With the sensor back at 8, the trap has no built partner when it is finished below.
    sensor->SetStatus(8);
    completions();
    trap->SetStatus(0);
    EXPECT_EQ(completions(), 0u);
}

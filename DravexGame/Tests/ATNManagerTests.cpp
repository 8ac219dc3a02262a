// The ATN manager's passes: agents filed by what their networks wait for,
// events handed to waiting agents in posting order, suspended passes, agents
// terminated during a pass, typed resource reads and broken network data.
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "Middleware/TarnAI/ATNData.h"
#include "TarnBase/General/Runtime/Component.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Carries the agent from a test to the effect below, which is created from network data and has no
// argument for it. TearDown clears it, so a later test cannot terminate an agent of an earlier
// one.
TATNAgent* gVictim = nullptr;

} // namespace

// Terminates the agent the test names (as a game-flow effect may).
ATN_EFFECT(TATNEffectTestTerminateVictim) {
    // The call comes from inside the manager's pass, while other agents may still be waiting for
    // their turn in it. The pointer is cleared after one use, so running the effect again does
    // nothing.
    if (gVictim) gVictim->Terminate();
    gVictim = nullptr;
    return kEffectDone;
}

namespace {

// The amounts are chosen so that a number tells which steps have run: in Pauser, 1 means node A
// only, 11 means A and B, 21 means B twice. Once is defined twice and the later one counts, so its
// agent stands at 1000 after its first pass, not at 1, and goes on polling for 99. The nodes Done
// and K have no way out, so an agent that reaches one of them terminates.
const char* const kNetworks = R"(# networks of the tests
Network=Once            # adds 1 on its first run, then polls a number
Slot=N:Number
Node=A
Effect=TATNEffectAddToNumber 1 @N
When=TATNPerceptNumberEquals 99 @N -> A

Network=Pauser          # suspends the pass once, then waits for an event
Slot=N:Number
Node=A
Effect=TATNEffectAddToNumber 1 @N
Suspend
Go=B
Node=B
Effect=TATNEffectAddToNumber 10 @N
When=TATNPerceptWaitForEvent "EVENT_GO" -> B

Network=Sequence        # EVENT_ONE then EVENT_TWO, then sets 7
Slot=N:Number
Node=W1
When=TATNPerceptWaitForEvent "EVENT_ONE" -> W2
Node=W2
When=TATNPerceptWaitForEvent "EVENT_TWO" -> Done
Node=Done
Effect=TATNEffectCreateNumber 7 @N

Network=Mixed           # an event or a number
Slot=N:Number
Node=W
When=TATNPerceptWaitForEvent "EVENT_ONE" -> W
When=TATNPerceptNumberEquals 5 @N -> W

Network=Killer
Node=K
Effect=TATNEffectTestTerminateVictim

Network=Once            # a second network of one name: the table keeps this one
Slot=N:Number
Node=A
Effect=TATNEffectAddToNumber 1000 @N
When=TATNPerceptNumberEquals 99 @N -> A
)";

uint32_t ID(const char* name) { return TResource::StrToID(name); }

// The manager is shared by the tests of this program, so the fixture has to hand it on with no
// running agents, no open pass and no queued events. Tests start their agents through Start, or
// add them to mAgents themselves, to have them ended by TearDown.
class ATNManagerTest : public testing::Test {
protected:
    // Agents are terminated before the open pass is run to its end, so a pass left suspended is
    // finished without starting their networks again. Deleted agents are left out, as they have
    // been terminated already.
    void TearDown() override {
        for (TATNAgent* agent : mAgents)
            if (!agent->IsDeleted()) agent->Terminate();
        while (GetATNManager()->IsPassOpen()) GetATNManager()->Process();
        // Events posted but not yet handed out would otherwise reach the agents of the next test.
        GetATNManager()->ClearEvents();
        gVictim = nullptr;
    }
    // An agent running the network with a new number in its first slot.
    TATNAgent* Start(const char* network, TCNumberATNResource** number = nullptr) {
        // The number becomes the first object of the reference and so fills slot N. It is made for
        // any name, also for Killer, which has no slot, and for a network that does not exist; in
        // the latter case the agent is still returned, but without a cursor.
        TCNumberATNResource* made = MakeNumberObject();
        TATNNetworkRef reference(ID(network));
        reference.AddObject(made);
        auto* agent = new TATNAgent(nullptr);
        agent->StartNetwork(reference);
        // Plain pointers, no references taken: a test that lets go of an agent for good has to
        // take it out of this list first.
        mAgents.push_back(agent);
        if (number) *number = made;
        return agent;
    }
    // This only queues the event; agents see it in a later Process call.
    static void Post(const char* event) { GetATNManager()->PostEvent(TGameEvent(TEventID(event))); }

    // As a member it is built before the test body and destroyed after TearDown, so the networks
    // still exist while TearDown terminates agents and finishes a pass.
    atntest::TScopedATNData mData{kNetworks};
    std::vector<TATNAgent*> mAgents;
};

TEST_F(ATNManagerTest, NetworksAreFoundByNameAndTheLastOfANameWins) {
    TATNManager* manager = GetATNManager();
    ASSERT_NE(manager->FindNetwork(ID("Sequence")), nullptr);
    EXPECT_EQ(manager->FindNetwork(ID("NoSuch")), nullptr);
    TCNumberATNResource* number = nullptr;
    Start("Once", &number);
    manager->Process();
    EXPECT_EQ(number->mValue, 1000);
    // The ID is read from the network instead of being written out here, because it depends on
    // what was loaded before it. Types have IDs as well, and the lookup has to give null for one
    // of those.
    int id = manager->FindNetwork(ID("Sequence"))->GetID();
    EXPECT_EQ(manager->GetNetworkObject(id), manager->FindNetwork(ID("Sequence")));
    EXPECT_EQ(manager->GetNetworkObject(1), nullptr) << "a type, not a network";

    // A network name the data lacks starts nothing.
    TATNAgent* idle = Start("NoSuch");
    // Without a cursor there is nothing to run, so the agent is not filed with the waiting ones
    // and later passes leave it alone.
    EXPECT_EQ(idle->GetCursor(), nullptr);
    EXPECT_EQ(idle->GetFilingState(), ATNInactive);
}

// The three networks stand for the three kinds of waiting: Once only polls a number, Sequence only
// waits for an event, and Mixed has a transition of either kind from the same node.
TEST_F(ATNManagerTest, AgentsAreFiledByWhatTheirNetworksWaitFor) {
    TATNManager* manager = GetATNManager();
    manager->Process(); // a pass over empty lists opens and closes
    EXPECT_FALSE(manager->IsPassOpen());

    TATNAgent* once = Start("Once");
    TATNAgent* sequence = Start("Sequence");
    TATNAgent* mixed = Start("Mixed");
    // Before its first pass an agent has not reached a node to wait at, so all three are filed as
    // busy waiters, which are run in the next pass whatever happens. Only after that pass do their
    // lists differ.
    for (TATNAgent* agent : {once, sequence, mixed}) EXPECT_EQ(agent->GetFilingState(), ATNBusyWaiter);
    manager->Process();
    EXPECT_EQ(once->GetFilingState(), ATNBusyWaiter);
    EXPECT_EQ(sequence->GetFilingState(), ATNEventWaiter);
    EXPECT_EQ(mixed->GetFilingState(), ATNBusyEventWaiter);
    // An agent notes its list and its index in it. Refiling has to keep both right for the moved
    // agent and for those left behind, so all lists are walked instead of looking at the three
    // agents alone.
    for (int32_t list = 0; list < ATNAgentListCount; ++list)
        for (size_t i = 0; i < manager->GetAgents(list).size(); ++i) {
            EXPECT_EQ(manager->GetAgents(list)[i]->mList, list);
            EXPECT_EQ(manager->GetAgents(list)[i]->mListPosition, int32_t(i));
        }
    // The text is compared whole, including the line end, so a change to the debug form has to be
    // made here too.
    EXPECT_EQ(sequence->GetCursor()->GetDebugDescription(), "(W1 in Sequence) W1 [EventWaiter]\n");
}

TEST_F(ATNManagerTest, EventsReachWaitingAgentsInPostingOrderAtTheNextPass) {
    TCNumberATNResource* inOrder = nullptr;
    TCNumberATNResource* reversed = nullptr;
    TATNAgent* first = Start("Sequence", &inOrder);
    Start("Sequence", &reversed);
    // This pass takes both agents to W1. An event handed out before they wait there would be lost
    // on them.
    GetATNManager()->Process();

    // The pass uses the event up without moving a cursor, so it cannot disturb the counts checked
    // further down.
    Post("EVENT_NOBODY_WAITS");
    GetATNManager()->Process();
    EXPECT_EQ(first->GetFilingState(), ATNEventWaiter) << "an event no cursor waits for changes nothing";

    // Both agents see both events in one pass; only the order differs.
    Post("EVENT_ONE");
    Post("EVENT_TWO");
    // Posting runs nothing by itself: both events are still queued until Process is called.
    EXPECT_EQ(GetATNManager()->GetPendingEvents().size(), 2u);
    GetATNManager()->Process();
    EXPECT_TRUE(GetATNManager()->GetPendingEvents().empty());
    // EVENT_ONE leads from W1 to W2, and EVENT_TWO, handed out after it in the same pass, from W2
    // to Done, which sets 7. Done has no transition, so the agent terminates and leaves the wait
    // lists.
    EXPECT_EQ(inOrder->mValue, 7);
    EXPECT_TRUE(first->IsTerminated());
    EXPECT_EQ(first->GetFilingState(), ATNInactive);
    // One agent taking an event does not use it up for the others.
    EXPECT_EQ(reversed->mValue, 7) << "the second agent got the same two events";

    TCNumberATNResource* late = nullptr;
    TATNAgent* waiting = Start("Sequence", &late);
    GetATNManager()->Process();
    // In this order EVENT_TWO finds the agent still at W1 and is dropped. EVENT_ONE then moves it
    // to W2, where it stays: the earlier EVENT_TWO is not offered again, so Done is not reached
    // and the number keeps its starting 0.
    Post("EVENT_TWO");
    Post("EVENT_ONE");
    GetATNManager()->Process();
    EXPECT_EQ(late->mValue, 0) << "EVENT_TWO came before anyone waited for it";
    EXPECT_EQ(waiting->GetCursor()->GetThreadCursor(0)->GetWaitNode()->GetName(), "W2");
}

// A suspended pass is one pass spread over two Process calls. The test checks that the second call
// carries on where the first stopped, and that an event posted in between waits for the following
// pass.
TEST_F(ATNManagerTest, ASuspendedPassGoesOnWithTheSameAgentAndHoldsTheEvents) {
    TCNumberATNResource* paused = nullptr;
    TCNumberATNResource* other = nullptr;
    Start("Pauser", &paused);
    Start("Once", &other);
    TATNManager* manager = GetATNManager();
    // Which of the two runs first depends on the list order; run until the
    // pauser has suspended.
    manager->Process();
    // Suspend stops the pauser between its first effect and Go=B, hence 1 and not 11, and leaves
    // the pass open.
    ASSERT_TRUE(manager->IsPassOpen());
    EXPECT_EQ(paused->mValue, 1);
    // Either 0 or 1000, depending on whether this agent had its turn before the pauser stopped the
    // pass.
    int otherBefore = other->mValue;

    // Posted while the pass is open and before the pauser has reached B, the node that waits for
    // it.
    Post("EVENT_GO");
    // The pauser takes Go=B and adds 10, giving 1 + 10 = 11, then waits. The other agent has its
    // turn now if it had none before. Its effect runs once in either order, so it shows 1000 and
    // not 2000.
    manager->Process();
    EXPECT_FALSE(manager->IsPassOpen());
    EXPECT_EQ(paused->mValue, 11) << "the same agent went on first";
    EXPECT_EQ(other->mValue, 1000);
    EXPECT_LE(otherBefore, 1000);
    EXPECT_EQ(manager->GetPendingEvents().size(), 1u) << "events wait until the pass has completed";

    // A new pass hands out EVENT_GO, which leads from B back to B, and entering the node again
    // adds another 10.
    manager->Process();
    EXPECT_EQ(paused->mValue, 21) << "EVENT_GO took the pauser round its node again";
}

// An agent can be terminated by another one while the manager is going through its lists. It must
// not run afterwards, and the manager must give up its reference once the pass is over.
TEST_F(ATNManagerTest, AnAgentTerminatedDuringAPassIsSkippedAndGoesWhenThePassEnds) {
    TCNumberATNResource* number = nullptr;
    TATNAgent* killer = Start("Killer");
    TATNAgent* victim = Start("Once", &number);
    victim->AddRef(); // the test looks at it after the pass
    // The Release below gives up the last reference, so TearDown must not find this pointer in the
    // list and ask it whether it is deleted.
    mAgents.pop_back();
    gVictim = victim;
    // The victim runs in this pass only if it is filed before the killer.
    bool victimFirst = victim->mListPosition < killer->mListPosition;
    GetATNManager()->Process();
    EXPECT_TRUE(victim->IsDeleted());
    EXPECT_EQ(number->mValue, victimFirst ? 1000 : 0);
    // A higher count would mean that the manager still holds an agent that has been deleted.
    EXPECT_EQ(victim->GetRefCount(), 1) << "only the test's reference is left";
    victim->Release();
    EXPECT_TRUE(killer->IsTerminated());
}

TEST_F(ATNManagerTest, TypedResourceReadsThrowTheirMessages) {
    // Set up before the passes, since the messages come out as debug text while Process runs.
    TDebugCapture capture;
    // A timer where a number is expected.
    auto* timer = new TCTimerATNResource;
    // The timer is put into the dynamic container by hand, as it does not come from
    // MakeNumberObject.
    GetATNManager()->mDynamicContainer->AddObject(timer);
    TATNNetworkRef reference(ID("Once"));
    reference.AddObject(timer);
    auto* agent = new TATNAgent(nullptr);
    agent->StartNetwork(reference);
    mAgents.push_back(agent);
    // The failed read throws while the network runs, but the exception must be caught inside
    // Process and turned into a message; one that got out would end the test at this line.
    GetATNManager()->Process();
    EXPECT_TRUE(capture.Has("resource Number could not be cast to type TCNumberATNResource")) << capture.Text();

    // An empty needed slot.
    TATNNetworkRef empty(ID("Mixed"));
    auto* emptyAgent = new TATNAgent(nullptr);
    emptyAgent->StartNetwork(empty);
    mAgents.push_back(emptyAgent);
    GetATNManager()->Process();
    EXPECT_TRUE(capture.Has("resource Number not found")) << capture.Text();
}

// Works on its own TATNData and not on the manager's, so no fixture is needed. One bad line must
// cost only the network it stands in and give exactly one error, which names the file and the
// line.
TEST(ATNDataTest, BadLinesAreReportedWithFileAndLineAndTheRestLoads) {
    struct TCase {
        const char* mLine;
        const char* mMessage;
    };
    // The percept used as an effect is a known class, so the reader has to check its base as well
    // as its name. A missing node can only be noticed once the whole network has been read, since
    // a transition may name a node defined further down, as W1 does with W2; its error must still
    // give the line of the transition.
    const TCase cases[] = {
        {"Effect=TATNEffectNoSuchThing", "\"TATNEffectNoSuchThing\" is not a known TATNEffect class"},
        {"Effect=TATNPerceptWaitForEvent 1", "is not a known TATNEffect class"},
        {"When=TATNPerceptWaitForEvent 1 -> Nowhere", "no node \"Nowhere\" in network \"Broken\""},
        {"When=TATNPerceptWaitForEvent 1", "a transition needs \"-> <node>\""},
        {"Effect=TATNEffectAddToNumber x1 @N", "bad argument \"x1\""},
        {"Effect=TATNEffectAddToNumber 1 @Missing", "no slot \"Missing\" in network \"Broken\""},
        {"Effect=TATNEffectAddToNumber \"open 1", "closed quotes"},
        {"Slot=M:NoType", "unknown type \"NoType\""},
        {"Wobble=1", "unknown entry \"Wobble\""},
    };
    for (const TCase& c : cases) {
        TDebugCapture capture;
        // New data for each case, so the errors of one case are not counted in the next.
        TATNData* data = new TATNData;
        // The types are loaded first because the line Slot=N:Number of the broken network needs
        // them.
        ASSERT_TRUE(data->LoadText(atntest::kTypes, "Types.ros"));
        std::string text =
            std::string("Network=Broken\nSlot=N:Number\nNode=A\n") + c.mLine + "\nNetwork=Fine\nNode=A\nGo=A\n";
        // False means that something was reported, not that nothing was loaded: Fine is there all
        // the same.
        EXPECT_FALSE(data->LoadText(text.c_str(), "Rules.ros")) << c.mLine;
        // Exactly one, so the bad line must not set off further errors in the lines after it.
        ASSERT_EQ(data->GetErrors().size(), 1u) << c.mLine;
        std::string error = data->GetErrors()[0].GetData();
        // Position 0 means that the error begins with this text.
        EXPECT_EQ(error.find("Error in Rules.ros at line 4: "), 0u) << error;
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << error;
        EXPECT_TRUE(capture.Has(error));
        // The network is dropped as a whole; without one of its lines it could run differently
        // from what was written.
        EXPECT_EQ(data->FindNetwork(TString("Broken")), nullptr) << c.mLine;
        EXPECT_NE(data->FindNetwork(TString("Fine")), nullptr) << c.mLine;
        data->Delete();
    }
}

} // namespace

namespace {

// Network data names its elements as text, so a class can be used only if its runtime record is
// found under that exact name and can create objects.
TEST(ScriptElementRegistryTest, ElementsAreMadeByNameOnTheirRuntimeBases) {
    struct TCase {
        const char* mName;
        TRuntimeClass* mParent;
    };
    // TBaseRootComponent is no script element; it shows that the same lookup serves components
    // too.
    const TCase cases[] = {{"TATNPerceptWaitForEvent", TATNPercept::GetRuntimeClassStatic()},
                           {"TATNPerceptNumberEquals", TATNPercept::GetRuntimeClassStatic()},
                           {"TATNEffectCreateNumber", TATNEffect::GetRuntimeClassStatic()},
                           {"TATNEffectAddToNumber", TATNEffect::GetRuntimeClassStatic()},
                           {"TATNEffectGuiLogMessageToPlayer", TATNEffect::GetRuntimeClassStatic()},
                           {"TBaseRootComponent", TComponent::GetRuntimeClassStatic()}};
    for (const TCase& c : cases) {
        TRuntimeClass* record = TRuntimeClass::GetRuntimeClass(TString(c.mName));
        ASSERT_NE(record, nullptr) << c.mName;
        // Records are compared by address and only the direct parent counts, so a class placed
        // between an element and its base would fail here.
        EXPECT_EQ(record->mParent, c.mParent) << c.mName;
        TRootObject* object = record->CreateObject();
        ASSERT_NE(object, nullptr) << c.mName;
        // A class that did not supply its own record would answer with that of its base.
        EXPECT_EQ(object->GetRuntimeClass(), record) << c.mName;
        object->Delete();
    }
}

} // namespace

namespace {

// Every element class the networks may name, in registration order.
const char* const kPerceptNames[] = {
    "TATNPerceptWaitForEvent",
    "TATNPerceptWaitForEventWithEntities",
    "TATNPerceptWaitForEventWithEntityTypes",
    "TATNPerceptWaitForEventWithEntityClasses",
    "TATNPerceptEntityCount_Class",
    "TATNPerceptEntityCount_DescID",
    "TATNPerceptEntityCount_Group",
    "TATNPerceptEntitiesWithinRange",
    "TATNPerceptTestScale",
    "TATNPerceptPlayerCash",
    "TATNPerceptPlayerHeat",
    "TATNPerceptPlayerNotoriety",
    "TATNPerceptObjectiveAvailable",
    "TATNPerceptObjectiveComplete",
    "TATNPerceptGuiIsInState",
    "TATNPerceptGuiIsIdle",
    "TATNPerceptParameterDifference",
    "TATNPerceptNumberEquals",
    "TATNPerceptNumberLessThan",
    "TATNPerceptNumberGreaterThan",
    "TATNPerceptResourcesEqual",
    "TATNPerceptTimerCheck",
    "TATNPerceptTimerCheckAgainstNumberResource",
    "TATNPerceptTimerPaused",
    "TATNPerceptTestEntityLock",
    "TATNPerceptActionsFinished",
    "TATNPerceptAnimationFinished",
    "TATNPerceptAllAnimationsFinished",
    "TATNPerceptInteractionTerminationConditions",
    "TATNPerceptUrgentInteractionTerminationConditions",
    "TATNPerceptExitHotspotClear",
    "TATNPerceptArrivedAtHotspot",
    "TATNPerceptEntityIsOfType",
    "TATNPerceptEntityIsOfClass",
    "TATNPerceptEntityIsInRoomType",
    "TATNPerceptNumberInteractionSlotsInUseGreaterEqual",
    "TATNPerceptNumberInteractionSlotsInUseLessEqual",
    "TATNPerceptIsCharacterMale",
    "TATNPerceptIsCharacterSafeToGrab",
    "TATNPerceptIsCharacterInteractingWithObject",
    "TATNPerceptHasAmountInInventory",
    "TATNPerceptEntityAtPosition",
    "TATNPerceptIsVoiceOverPlaying",
    "TATNPerceptIsEventSoundPlaying",
    "TATNPerceptHotspotBlocked",
    "TATNPerceptGetEntityAvailable",
    "TATNPerceptMinionsRequested",
    "TATNPerceptIsVideoPlaying",
    "TATNPerceptIsBipedType",
    "TATNPerceptIsSuperAgentAvailable",
    "TATNPerceptIsSuperAgentDefeated",
    "TATNPerceptIsSuperAgentLocked",
    "TATNPerceptEnoughMinionsInRegion",
    "TATNPerceptIsCaptured",
    "TATNPerceptIsInPrison",
    "TATNPerceptHasHeat",
    "TATNPerceptCanInteractWithObject",
    "TATNPerceptIsEntityDescriptionPresent",
    "TATNPerceptIsRegionSetToActivity",
};
// The test below goes from names to records. A class that is registered but not listed here
// therefore goes unnoticed, while a listed name without a class fails.
const char* const kEffectNames[] = {
    "TATNEffectCreateNumber",
    "TATNEffectCreateRandomNumber",
    "TATNEffectAddToNumber",
    "TATNEffectSubtractFromNumber",
    "TATNEffectLockEntity",
    "TATNEffectTimerStart",
    "TATNEffectTimerSetPaused",
    "TATNEffectCancelEntityActions",
    "TATNEffectMoveToEntityHotspot",
    "TATNEffectMoveToRandomPointInRoom",
    "TATNEffectTurnToFaceEntity",
    "TATNEffectPlayAnimation",
    "TATNEffectStopAnimation",
    "TATNEffectUnlockEntity",
    "TATNEffectTeleportToPosition",
    "TATNEffectWearHatForRoom",
    "TATNEffectWearHatDefault",
    "TATNEffectIncreaseTraining",
    "TATNEffectIncreaseScale",
    "TATNEffectDecreaseScale",
    "TATNEffectIncreaseMoney",
    "TATNEffectDecreaseMoney",
    "TATNEffectGetAttachedEntity",
    "TATNEffectGetRandomActiveSlave",
    "TATNEffectGetCharacterInteractingWithObject",
    "TATNEffectMakeCharacterInteractWithObject",
    "TATNEffectCreateItemInHand",
    "TATNEffectCreateEntity",
    "TATNEffectDestroyEntity",
    "TATNEffectCreateGroup",
    "TATNEffectDestroyGroup",
    "TATNEffectAddEntityToGroup",
    "TATNEffectRemoveEntityFromGroup",
    "TATNEffectFlushDeadFromGroup",
    "TATNEffectResearchSetStatus",
    "TATNEffectResearchSuggestEntity",
    "TATNEffectStartSpecialEffect",
    "TATNEffectStopSpecialEffect",
    "TATNEffectAddNumbers",
    "TATNEffectSubtractNumbers",
    "TATNEffectMultiplyNumbers",
    "TATNEffectDivideNumbers",
    "TATNEffectPickUpItem",
    "TATNEffectDropItem",
    "TATNEffectEnableEntityBehaviour",
    "TATNEffectGuiLogMessageToPlayer",
    "TATNEffectSetEntityAvailable",
    "TATNEffectForceMissionOnMap",
    "TATNEffectAdjustPlayerCash",
    "TATNEffectAdjustPlayerHeat",
    "TATNEffectAdjustPlayerNotoriety",
    "TATNEffectAdjustAgentModifier",
    "TATNEffectSetObjectiveStatus",
    "TATNEffectClearObjectives",
    "TATNEffectRunGameRuleATN",
    "TATNEffectSetDebugFlag",
    "TATNEffectSetTouristPopulation",
    "TATNEffectCreateAgentGroup",
    "TATNEffectSendGroupsHome",
    "TATNEffectEventGetEntity",
    "TATNEffectEventGetEntityType",
    "TATNEffectClearResearchBlacklist",
    "TATNEffectGUITakeOver",
    "TATNEffectGUIGetControl",
    "TATNEffectGUIHighlightControl",
    "TATNEffectGUIMoveCursorToControl",
    "TATNEffectGUIClickControl",
    "TATNEffectGUIEnableAllControls",
    "TATNEffectGUIEnableControl",
    "TATNEffectGUIDisableControl",
    "TATNEffectGUIEnableFeature",
    "TATNEffectGUIMoveCursorToPosition",
    "TATNEffectGUIClickPosition",
    "TATNEffectGUIDragPosition",
    "TATNEffectGUISummonDialog",
    "TATNEffectGUIDismissDialog",
    "TATNEffectGUISetMouseButton",
    "TATNEffectGUIReturnToDefaultState",
    "TATNEffectGetEntityOfType",
    "TATNEffectGetCharacterOfType",
    "TATNEffectGetObjectOfType",
    "TATNEffectGetItemOfType",
    "TATNEffectGetDravex",
    "TATNEffectFocusCameraOnEntity",
    "TATNEffectSetCameraToEntityHotspot",
    "TATNEffectGameOver",
    "TATNEffectAddGameOverVideo",
    "TATNEffectFinishCharacterTraining",
    "TATNEffectSetUserTerminationRequired",
    "TATNEffectHighlightAllEntitiesOfType",
    "TATNEffectHighlight3DGuiElement",
    "TATNEffectPauseGame",
    "TATNEffectAddTutorialPopUp",
    "TATNEffectRemoveTutorialPopUps",
    "TATNEffectGetEntityByUniqueID",
    "TATNEffectMoveToPosition",
    "TATNEffectPlayVoiceOver",
    "TATNEffectStopVoiceOver",
    "TATNEffectPlayVideo",
    "TATNEffectSetMoveFlag",
    "TATNEffectSetSuperAgentLock",
    "TATNEffectSetSuperAgentDefeated",
    "TATNEffectSetSuperAgentDefeatable",
    "TATNEffectCallSuperAgent",
    "TATNEffectLockActOfInfamy",
    "TATNEffectAddAttritionPiece",
    "TATNEffectGetWorldDominationTotalCashIncome",
    "TATNEffectClearMinionPopulationLimit",
    "TATNEffectSetMinionPopulationLimit",
    "TATNEffectGetTortureScale",
    "TATNEffectDecreaseScaleAlt",
    "TATNEffectSetGlobalMayhem",
    "TATNEffectBeginFinalCountdown",
    "TATNEffectTakeAll",
    "TATNEffectSetAccessLevel",
    "TATNEffectGetCaveSlaveCount",
    "TATNEffectSetCaveSlaveCount",
    "TATNEffectKillCaveSlave",
    "TATNEffectSetCameraView",
    "TATNEffectHighlightRegion",
    "TATNEffectLimitSelectionToRegion",
    "TATNEffectChangeAgentPreferences",
    "TATNEffectSetCharacterTag",
    "TATNEffectSubstituteObject",
    "TATNEffectChangeMetaStatus",
    "TATNEffectSummonFloatingGraphic",
    "TATNEffectSetRegionActivity",
};

TEST(ScriptElementRegistryTest, EveryPerceptAndEffectNameMakesItsElement) {
    // One list of names as a half-open range, with the base class its elements share.
    struct TFamily {
        const char* const* mBegin;
        const char* const* mEnd;
        TRuntimeClass* mParent;
    };
    const TFamily families[] = {
        {std::begin(kPerceptNames), std::end(kPerceptNames), TATNPercept::GetRuntimeClassStatic()},
        {std::begin(kEffectNames), std::end(kEffectNames), TATNEffect::GetRuntimeClassStatic()}};
    // One set for both families, so a record met twice is found even if one name is a percept and
    // the other an effect.
    std::set<TRuntimeClass*> records;
    for (const TFamily& family : families)
        for (const char* const* name = family.mBegin; name != family.mEnd; ++name) {
            TRuntimeClass* record = TRuntimeClass::GetRuntimeClass(TString(*name));
            // Stops the test on null, as the lines after it use the record.
            ASSERT_NE(record, nullptr) << *name;
            EXPECT_EQ(record->mParent, family.mParent) << *name;
            EXPECT_TRUE(records.insert(record).second) << *name << " shares a record";
            // A record can be found by name and still be unable to make an object, so one is
            // created for each name and deleted again.
            TRootObject* object = record->CreateObject();
            ASSERT_NE(object, nullptr) << *name;
            EXPECT_EQ(object->GetRuntimeClass(), record) << *name;
            object->Delete();
        }
    // The sizes are fixed on purpose: adding or removing a name means changing the number here as
    // well, so an entry cannot vanish from a list unseen.
    EXPECT_EQ(std::size(kPerceptNames), 59u);
    EXPECT_EQ(std::size(kEffectNames), 127u);
}

} // namespace

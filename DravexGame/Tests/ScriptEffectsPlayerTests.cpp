// The player, objectives and research effects, each run on an agent's
// cursor the way the runtime runs it: money through the strong rooms on the
// income and spending accounts, objective statuses, the research step of a
// card, availability, research suggestions, the population limit and the
// level's rocket cave.
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "Middleware/TarnAI/ATNNetwork.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The text is parsed when the fixture is built. Run takes the first effect of the first node, so
// an effect under test has to stand there, and $0, $1 and so on follow the order of the start
// integers. Start objects fill the slots in the order of the Slot lines: Research takes card,
// furniture, researcher, while DeskWork takes researcher, desk, card. Reordering Slot lines means
// reordering the object lists in the tests too.
const char* const kNetworks = R"(# one effect a network, its parameters from the start integers
Network=Increase
Node=A
Effect=TATNEffectIncreaseMoney $0
Network=Decrease
Node=A
Effect=TATNEffectDecreaseMoney $0
Network=Adjust
Node=A
Effect=TATNEffectAdjustPlayerCash $0
Network=SetObjective
Node=A
Effect=TATNEffectSetObjectiveStatus $0 $1 $2 $3
Network=ClearObjectives
Node=A
Effect=TATNEffectClearObjectives
Network=Research
Slot=Card:Item
Slot=Furniture:Object
Slot=Researcher:Character
Node=A
Effect=TATNEffectResearchSetStatus $0 @Card @Furniture @Researcher
Network=Suggest
Node=A
Effect=TATNEffectResearchSuggestEntity $0 $1
Network=ClearBlacklist
Node=A
Effect=TATNEffectClearResearchBlacklist
Network=Available
Node=A
Effect=TATNEffectSetEntityAvailable $0 $1 $2
Network=TakeAll
Node=A
Effect=TATNEffectTakeAll
Network=SetLimit
Node=A
Effect=TATNEffectSetMinionPopulationLimit $0
Network=ClearLimit
Node=A
Effect=TATNEffectClearMinionPopulationLimit
Network=SetCaveSlaves
Node=A
Effect=TATNEffectSetCaveSlaveCount $0
Network=KillCaveSlave
Node=A
Effect=TATNEffectKillCaveSlave
Network=DeskWork        # a research slot's own network: it begins the work and waits
Slot=Researcher:Character
Slot=Desk:Object
Slot=Card:Item
Node=A
Effect=TATNEffectResearchSetStatus 2 @Card @Desk @Researcher
When=TATNPerceptWaitForEvent "EVENT_NEVER" -> A
)";

constexpr uint32_t kStrongRoom = 50;
constexpr uint32_t kCard = 14200;
constexpr uint32_t kLab = 14201;
constexpr uint32_t kDesk = 14202;
constexpr uint32_t kRoom = 400;
constexpr uint32_t kObject = 210;
constexpr uint32_t kWorker = 100;

// Start integers are int32_t, so tests cast this value to pass an ID through $0 or $3; the cast
// keeps the bits, and the effect finds the same ID again.
uint32_t ID(const char* name) { return TResource::StrToID(name); }

// Fixture with a local player and one loaded network for each effect. A test calls Run, which
// builds a fresh agent each time, so state carries from one Run to the next only through the
// player and the game, not through slots or integers.
class PlayerEffectsTest : public minionstest::TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
    }
    void TearDown() override { TMinionFixture::TearDown(); }

    // Starts the network with the integers and slot objects (null leaves
    // the slot empty) and runs its one effect on the agent's cursor: the
    // effect's result, or -1 after an exception (its message in mThrown).
    int32_t Run(const char* network, std::vector<int32_t> integers = {}, std::vector<TATNObject*> objects = {}) {
        TATNNetworkRef reference(ID(network));
        for (int32_t value : integers) reference.AddInt(value);
        // The placeholder holds the position of a null, so that in {null, lab, researcher} the lab
        // still lands in slot 1 and the researcher in slot 2.
        for (TATNObject* object : objects) reference.AddObject(object ? object : Empty());
        auto* agent = new TATNAgent(nullptr);
        agent->StartNetwork(reference);
        EXPECT_NE(agent->GetCursor(), nullptr) << network;
        // Stays -1 if the effect throws, and also if the agent has no cursor, in which case the
        // expectation above has already failed. Clearing mThrown keeps a message from an earlier
        // run from being taken for this one's.
        int32_t result = -1;
        mThrown.clear();
        if (TCATNCursor* cursor = agent->GetCursor()) {
            // The placeholders come out only now that the network has started and the objects have
            // their slots. The effect then meets a slot that is really empty, not one with an
            // entity resource in it.
            for (size_t i = 0; i < objects.size(); ++i)
                if (!objects[i])
                    cursor->GetThreadCursor(0)->GetNetworkCursor()->GetSlot(int(i))->SetDataWithNoTypeCheck(nullptr);
            // Calling the effect directly, and not through the agent's Act, gives the test the
            // result code and lets the exception reach the catch below. The effect belongs to the
            // loaded network and is shared by its runs; the cursor supplies this agent's slots and
            // integers.
            TATNEffect* effect = GetATNManager()->FindNetwork(ID(network))->GetNode(0)->mEffects[0];
            try {
                result = effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(),
                                         &effect->GetParameters());
            } catch (const TATNException& failure) {
                mThrown = failure.what();
            }
        }
        // Placed after the catch so that a run ending in a TATNException terminates its agent as
        // well.
        agent->Terminate();
        return result;
    }
    // An entity resource with no entity in it, registered in the manager's dynamic container. Run
    // uses it as a placeholder, and one test passes it as a card of the wrong type.
    static TCEntityATNResource* Empty() {
        auto* resource = new TCEntityATNResource;
        GetATNManager()->mDynamicContainer->AddObject(resource);
        return resource;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the networks stay
    // loaded for as long as the test or its teardown can use them.
    atntest::TScopedATNData mData{kNetworks};
    TPlayer* mPlayer = nullptr;
    // Message of the exception from the latest Run, empty when it threw none.
    std::string mThrown;
};

TEST_F(PlayerEffectsTest, MoneyMovesThroughTheStrongRoomsBookedToIncomeOrSpending) {
    AddDescription(kStrongRoom, "StrongRoom");
    MakeStrongRoom(kStrongRoom, mPlayer, 4, 0);
    // The last three fields are the totals expected after the step, not the change it makes.
    struct TStep {
        const char* network;
        int32_t amount;
        int32_t cash;
        int64_t spending; // account 0
        int64_t income;   // account 1
    };
    // The steps build on each other, so their order matters. Increase 700 and Adjust 300 bring
    // income to 1000; Decrease 200 and Adjust -500 bring spending to -700, which leaves 1000 - 700
    // = 300 in cash. Zero, a negative amount for Increase or Decrease, and INT_MIN, which has no
    // positive int32_t counterpart, change nothing and still report done.
    const TStep steps[] = {
        {"Increase", 700, 700, 0, 700},    {"Decrease", 200, 500, -200, 700},    {"Adjust", 300, 800, -200, 1000},
        {"Adjust", -500, 300, -700, 1000}, {"Adjust", 0, 300, -700, 1000},       {"Increase", -5, 300, -700, 1000},
        {"Decrease", -5, 300, -700, 1000}, {"Adjust", INT_MIN, 300, -700, 1000},
    };
    for (const TStep& step : steps) {
        EXPECT_EQ(Run(step.network, {step.amount}), kEffectDone) << step.network << " " << step.amount;
        EXPECT_EQ(mPlayer->GetCash(), step.cash) << step.network << " " << step.amount;
        EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(0), step.spending) << step.network << " " << step.amount;
        EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(1), step.income) << step.network << " " << step.amount;
    }
}

TEST_F(PlayerEffectsTest, ObjectiveStatusFollowsOnScreenAndComplete) {
    TObjectiveList* objectives = mPlayer->GetObjectives();
    // The integers are the objective's ID, the on-screen flag, the complete flag and the parent's
    // ID, with 0 for no parent.
    ASSERT_EQ(Run("SetObjective", {int32_t(ID("ROOT")), 1, 0, 0}), kEffectDone);
    EXPECT_EQ(objectives->GetStatus(ID("ROOT")), 1);
    Run("SetObjective", {int32_t(ID("CHILD")), 1, 0, int32_t(ID("ROOT"))});
    EXPECT_EQ(objectives->GetObjectives().back().mParentID, ID("ROOT"));
    // Passing 0 as the parent does not detach CHILD from ROOT: removing ROOT further down still
    // takes CHILD with it.
    Run("SetObjective", {int32_t(ID("CHILD")), 7, -3, 0});
    EXPECT_EQ(objectives->GetStatus(ID("CHILD")), 2) << "any non-zero flags complete it";
    // Two objectives came on screen, and completing the child posts both the general and the
    // secondary event. TakeEvents also empties the queue, which the check after the removal relies
    // on.
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"EVENT_OBJECTIVE_AVAILABLE", "EVENT_OBJECTIVE_AVAILABLE",
                                        "EVENT_OBJECTIVE_COMPLETED", "EVENT_SECONDARY_OBJECTIVE_COMPLETED"}));

    // Off the objective screen means removed, whatever Complete says.
    EXPECT_EQ(Run("SetObjective", {int32_t(ID("ROOT")), 0, 1, 0}), kEffectDone);
    EXPECT_TRUE(objectives->GetObjectives().empty()) << "the child went with its parent";
    EXPECT_TRUE(TakeEvents().empty());

    Run("SetObjective", {int32_t(ID("OTHER")), 1, 0, 0});
    EXPECT_EQ(Run("ClearObjectives"), kEffectDone);
    EXPECT_TRUE(objectives->GetObjectives().empty());
    EXPECT_FALSE(objectives->HasNewObjectives());
}

TEST_F(PlayerEffectsTest, AvailabilitySuggestionsAndThePopulationLimitChangeTheLocalPlayer) {
    AddDescription(kRoom, "Room");
    AddDescription(kObject, "Object");
    // The integers are the entity's ID, whether it is available and whether to raise an alert.
    EXPECT_EQ(Run("Available", {int32_t(kRoom), 1, 1}), kEffectDone);
    EXPECT_TRUE(mPlayer->IsEntityAvailable(kRoom));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"EVENT_NEW_ROOMS"}) << "posted as new";
    ASSERT_EQ(mPlayer->GetMessageLog()->m_newAlerts.size(), 1u);
    EXPECT_EQ(mPlayer->GetMessageLog()->m_newAlerts.front().Type, uint32_t(NewAlertRoom));
    // 5 counts as available like any non-zero value, which the check after the room is withdrawn
    // confirms.
    Run("Available", {int32_t(kObject), 5, 0});
    EXPECT_EQ(mPlayer->GetMessageLog()->m_newAlerts.size(), 1u) << "no alert asked for";
    Run("Available", {int32_t(kRoom), 0, 1});
    EXPECT_FALSE(mPlayer->IsEntityAvailable(kRoom));
    EXPECT_TRUE(mPlayer->IsEntityAvailable(kObject));
    EXPECT_EQ(Run("TakeAll"), kEffectDone);
    EXPECT_FALSE(mPlayer->IsEntityAvailable(kObject));

    TResearchManager* research = mPlayer->GetResearch();
    // Discards a notice that may already be pending, so that the one found after Suggest comes
    // from the effect.
    research->TakeSuggestionNotice();
    EXPECT_EQ(Run("Suggest", {int32_t(kObject), 1}), kEffectDone);
    EXPECT_EQ(research->GetSuggestions(), TLibVector<uint32_t>{kObject});
    EXPECT_TRUE(research->TakeSuggestionNotice());
    Run("Suggest", {int32_t(kObject), 0});
    EXPECT_TRUE(research->GetSuggestions().empty());
    research->Blacklist(kObject);
    EXPECT_EQ(Run("ClearBlacklist"), kEffectDone);
    EXPECT_TRUE(research->GetBlacklist().empty());

    // -1 is the value that means no limit: clearing 15 gives -1, and a limit of -5 ends up there
    // as well, with the effect still reporting done.
    EXPECT_EQ(Run("SetLimit", {15}), kEffectDone);
    EXPECT_EQ(mPlayer->GetPopulationLimit(), 15);
    EXPECT_EQ(Run("ClearLimit"), kEffectDone);
    EXPECT_EQ(mPlayer->GetPopulationLimit(), -1);
    EXPECT_EQ(Run("SetLimit", {-5}), kEffectDone);
    EXPECT_EQ(mPlayer->GetPopulationLimit(), -1) << "a record keeps no limit below -1";
}

TEST_F(PlayerEffectsTest, WithoutALocalPlayerThePlayersEffectsReportNotDoneButResearchAndCaveEffectsAreDone) {
    GetGameSession()->SetLocalPlayer(nullptr);
    struct TCase {
        const char* network;
        std::vector<int32_t> integers;
    };
    // Each list has as many integers as its network has $ parameters, so the missing player is
    // what decides the result.
    const TCase cases[] = {
        {"Increase", {5}},       {"Decrease", {5}},        {"Adjust", {5}}, {"SetObjective", {1, 1, 0, 0}},
        {"ClearObjectives", {}}, {"Available", {1, 1, 0}}, {"TakeAll", {}}, {"SetLimit", {3}},
        {"ClearLimit", {}}};
    for (const TCase& c : cases) EXPECT_EQ(Run(c.network, c.integers), kEffectNotDone) << c.network;
    // The research effects are done without a research manager.
    EXPECT_EQ(Run("Suggest", {1, 1}), kEffectDone);
    EXPECT_EQ(Run("ClearBlacklist"), kEffectDone);

    // Makes sure the two cave effects below really run without a cave; they report done with
    // nothing to act on.
    ASSERT_EQ(GetCurrentRocketCave(), nullptr);
    EXPECT_EQ(Run("SetCaveSlaves", {4}), kEffectDone);
    EXPECT_EQ(Run("KillCaveSlave"), kEffectDone);
}

// --- The research step ---

class ResearchEffectTest : public PlayerEffectsTest {
protected:
    // The base SetUp has to run first, because the card, the lab and the researcher are all added
    // to the game for mPlayer. Each description is registered before the entity is made from it.
    void SetUp() override {
        PlayerEffectsTest::SetUp();
        GetWorldGrid().CreateGrid(8, 8);
        AddDescription(kCard, "ResearchCard", "ObjName=Card\n---\n---\n---\nItemType=ResearchCard\n---\n");
        AddDescription(kLab, "Object", "ObjName=Machine\n---\n---\n---\n---\nHealth=100\nResearchTimeRequired=20\n");
        AddMinionDescription(kWorker, "Basic");
        mCard = dynamic_cast<TEntResearchCard*>(Make(kCard));
        ASSERT_NE(mCard, nullptr);
        mCard->AddToGame(mPlayer);
        mCard->AddResearchFurniture(kLab);
        mLab = dynamic_cast<TEntObject*>(Make(kLab));
        ASSERT_NE(mLab, nullptr);
        mLab->AddToGame(mPlayer);
        mResearcher = AddMinion(kWorker, mPlayer);
    }
    void TearDown() override {
        PlayerEffectsTest::TearDown();
        // The grid is reset only after the base teardown, so it is still there while the base
        // fixtures clean up.
        GetWorldGrid().Reset();
    }
    // Runs one research event with new data objects for the card, the lab and the researcher, in
    // the order of the Research network's slots.
    int32_t Step(int32_t event) {
        return Run("Research", {event},
                   {mCard->CreateATNResource(), mLab->CreateATNResource(), mResearcher->CreateATNResource()});
    }
    enttest::TRunningGameClock mClock;
    TEntResearchCard* mCard = nullptr;
    TEntObject* mLab = nullptr;
    TEntMinion* mResearcher = nullptr;
};

TEST_F(ResearchEffectTest, EachResearchEventTakesItsStepOfTheCard) {
    mCard->SetCardStatus(TEntResearchCard::StatusAtFurniture);
    mClock.Step(1.0);
    EXPECT_EQ(Step(TEntResearchCard::EventFurnitureBegin), kEffectDone);
    EXPECT_EQ(mCard->GetCurrentFurniture(), kLab);
    EXPECT_TRUE(mCard->IsBeingResearched());
    mClock.Step(5.0);

    // Event 1 and the events outside 0 to 6 leave the card as it is.
    for (int32_t event : {1, 7, -1}) {
        // Event 1 is a known event with nothing to do here, so it reports done; 7 and -1 lie just
        // outside the range and report not done.
        EXPECT_EQ(Step(event), event == 1 ? kEffectDone : kEffectNotDone) << event;
        EXPECT_EQ(mCard->GetCurrentFurniture(), kLab) << event;
    }

    EXPECT_EQ(Step(TEntResearchCard::EventFurnitureEnd), kEffectDone);
    EXPECT_EQ(mCard->GetCurrentFurniture(), 0u);
    // Progress counts down the time still needed: the lab asks for 20 seconds and the clock moved
    // 5 between begin and end, which leaves 15. The 1 second stepped before the begin does not
    // count.
    EXPECT_FLOAT_EQ(mCard->GetFurnitureProgress(kLab), 15.0f);
    EXPECT_EQ(mCard->GetCardStatus(), TEntResearchCard::StatusAtFurniture);

    mCard->CancelResearch();
    EXPECT_EQ(Step(TEntResearchCard::EventBegin), kEffectDone);
    EXPECT_EQ(mCard->GetCardStatus(), TEntResearchCard::StatusDone) << "a cancelled card is only marked done";
}

TEST_F(ResearchEffectTest, EachResourceIsNeededAndTyped) {
    // The value of emptied is an index into the objects below, which matches the slot number: 0
    // card, 1 furniture, 2 researcher.
    struct TCase {
        int emptied; // -1: the card's slot holds the lab instead
        const char* message;
    };
    const TCase cases[] = {
        {0, "resource Research card not found"},
        {1, "resource Research furniture not found"},
        {2, "resource Researcher not found"},
        {-1, "resource Research card could not be cast to type TCItemATNResource"},
    };
    for (const TCase& c : cases) {
        std::vector<TATNObject*> objects = {c.emptied < 0 ? mLab->CreateATNResource() : mCard->CreateATNResource(),
                                            mLab->CreateATNResource(), mResearcher->CreateATNResource()};
        // A null here makes Run empty that slot after the start, so the effect throws for a
        // missing resource. With -1 all slots stay filled, and the failure comes from the type of
        // the first.
        if (c.emptied >= 0) objects[size_t(c.emptied)] = nullptr;
        EXPECT_EQ(Run("Research", {TEntResearchCard::EventFurnitureBegin}, objects), -1) << c.message;
        EXPECT_EQ(mThrown, c.message);
    }
    EXPECT_EQ(mCard->GetCurrentFurniture(), 0u) << "no step was taken";

    // A card resource whose card is gone has no step to take.
    EXPECT_EQ(Run("Research", {TEntResearchCard::EventFurnitureBegin},
                  {Empty(), mLab->CreateATNResource(), mResearcher->CreateATNResource()}),
              -1)
        << "an entity resource is no item";
    // This one has the right type but no card, so it passes the cast that stopped the entity
    // resource above. The result is therefore not done, where a missing or mistyped resource
    // throws.
    auto* gone = new TCItemATNResource(0);
    GetATNManager()->mDynamicContainer->AddObject(gone);
    EXPECT_EQ(Run("Research", {TEntResearchCard::EventFurnitureBegin},
                  {gone, mLab->CreateATNResource(), mResearcher->CreateATNResource()}),
              kEffectNotDone);
}

TEST_F(ResearchEffectTest, AResearchSlotsNetworkGetsTheCardAndItsTimeAndTakesTheSteps) {
    // Unlike the lab, the desk has an interaction slot, and that slot names DeskWork as its
    // network. The desk itself therefore starts the agent here, without the fixture's Run.
    AddDescription(kDesk, "Object",
                   "ObjName=Desk\n---\n---\n---\n---\nHealth=100\nResearchTimeRequired=20\nNumInteractionSlots=1\n"
                   "InteractionReason=Researching\nHotspotName=B\nATNNetworkName=DeskWork\n");
    auto* desk = dynamic_cast<TEntObject*>(Make(kDesk));
    ASSERT_NE(desk, nullptr);
    desk->AddToGame(mPlayer);
    mCard->AddResearchFurniture(kDesk);
    // The card has its research order after this call, and the researcher must hold that order
    // before the interaction starts.
    mCard->Process();
    ASSERT_NE(mCard->GetResearchOrder(), nullptr);
    mResearcher->SetOrder(mCard->GetResearchOrder());

    ASSERT_TRUE(desk->StartInteraction(mResearcher, 0));
    TATNAgent* agent = desk->GetInteractionSlot(0)->GetAgent();
    TCATNCursor* cursor = agent->GetCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(mCard->GetCurrentFurniture(), 0u) << "nothing before the network acts";
    // Starting the interaction only sets the network up; Act runs the node's effect. DeskWork then
    // waits for an event the test does not post, so its slots and integers can still be read
    // below.
    agent->Act();
    EXPECT_EQ(mCard->GetCurrentFurniture(), kDesk) << "the slot's network began the work";
    // The network has the researcher, the desk and the card, and the time the
    // card still needs at the desk in thousandths of a second.
    TATNNetworkCursor* network = cursor->GetNetworkCursor(0);
    // Stops the test here if the count is wrong, since slot 2 is read next.
    ASSERT_EQ(network->GetNumSlots(), 3);
    auto* card = dynamic_cast<TCEntityATNResource*>(network->GetSlot(2)->GetData());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetMember(0), mCard);
    // The desk needs 20 seconds and no work has been done there yet, so the network gets 20 * 1000
    // = 20000.
    EXPECT_EQ(std::vector<int32_t>(network->GetIntegers().begin(), network->GetIntegers().end()),
              std::vector<int32_t>{20000});
    // Undoes the setup in reverse, the interaction first and then the order, before the fixture
    // tears down.
    desk->EndInteraction(mResearcher, 0);
    mResearcher->SetOrder(nullptr);
}

} // namespace

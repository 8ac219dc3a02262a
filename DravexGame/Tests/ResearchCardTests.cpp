// Research cards and the research order that carries them: the furniture
// table and its times, the furniture a card is taken to, the record, the script-driven steps with critical
// failures, and the order's steps by card status.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/MoveRoute.h"
#include "TarnBase/General/ConsoleVar.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ordertest;

// These numbers also stand as literals in the description texts, their file names and the saved
// records below, so a change here has to be made there as well.
constexpr uint32_t kCard = 14200;
constexpr uint32_t kLab = 14201;
constexpr uint32_t kBench = 14202;
constexpr uint32_t kScope = 14203;
constexpr uint32_t kVat = 14204;
constexpr uint32_t kSubject = 14205;
constexpr uint32_t kScienceMinion = 14206;
constexpr uint32_t kDesk = 14207;
constexpr uint32_t kFaultyLab = 14208;

// Sets up a card description, machines with known research times, a subject to research and a
// scientist, on top of the order tests' world. Tests either send the card its research events by
// hand and step the clock between them, or let PlayFrames run the game until something happens.
class ResearchCardTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        worldtest::AddDescriptionText("ObjType=ResearchCard\nObjName=Card\n---\n---\n---\nItemType=ResearchCard\n---\n",
                                      "14200_Card.desc");
        // The times all differ, so a sum tells which machines were counted: 20 + 30 + 40 = 90 can
        // come from the first three and not from a set with the vat.
        const struct {
            uint32_t id;
            int seconds;
        } machines[] = {{kLab, 20}, {kBench, 30}, {kScope, 40}, {kVat, 50}};
        for (const auto& m : machines)
            worldtest::AddDescriptionText("ObjType=Object\nObjName=Machine\n---\n---\n---\n---\nHealth=100\n"
                                          "ResearchTimeRequired=" +
                                              std::to_string(m.seconds) + "\n",
                                          std::to_string(m.id) + "_Machine.desc");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Gizmo\n---\n---\n---\n---\nHealth=100\n",
                                      "14205_Gizmo.desc");
        // Researching the gizmo at this lab goes wrong.
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Machine\n---\n---\n---\n---\nHealth=100\n"
                                      "ResearchTimeRequired=20\nResearchCriticalFailure=14205\n",
                                      "14208_Machine.desc");
        // The Science scheme is what the research order looks for in a minion; kWorker, without
        // it, is turned down in the suitability test.
        AddMinionDescription(kScienceMinion, "AdvancementSchemeType=Science\n");
        mOwner = GetGameSession()->GetLocalPlayer();
    }
    // Critical failures are recorded as the machine descriptions are read and events are kept by
    // their manager, both outside the fixture, so they are cleared before the base class takes the
    // world down.
    void TearDown() override {
        ClearResearchCriticalFailures();
        GetATNManager()->ClearEvents();
        TOrderWorldFixture::TearDown();
    }
    // Adding the card to the game files it with its owner's research manager, but the card itself
    // does not count as in the game yet. Its order is created later, by the first Process.
    TEntResearchCard* Card(int x = 5, int y = 5) {
        auto* card = dynamic_cast<TEntResearchCard*>(
            CreateEntity(kCard, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        card->AddToGame(mOwner);
        card->SetResearchSubject(kSubject);
        return card;
    }
    TEntObject* Object(uint32_t description, int x, int y) {
        auto* object = dynamic_cast<TEntObject*>(
            CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        object->AddToGame(mOwner);
        // The covered tile is entered by hand, so the object has a tile of its own in the list
        // that says where it stands.
        object->GetCoveredTiles().push_back(Tile(x, y));
        return object;
    }
    // The game's frames: the world grid, every entity, the planning queue and
    // the order manager's tick, until done.
    void PlayFrames(int frames, const std::function<bool()>& done) {
        // The condition is tested before each frame, so one that already holds plays no frame at
        // all. Running out of frames is not reported here; callers must check the result
        // themselves. At 30 frames a second, 900 frames are 30 seconds of game time.
        for (int frame = 0; frame < frames && !done(); ++frame) {
            // The clock moves first, so the grid, the entities and the orders of one frame all see
            // the same new time.
            mClock.Step(1.0 / 30.0);
            GetWorldGrid().Process();
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
    }
    enttest::TRunningGameClock mClock;
    TPlayer* mOwner = nullptr;
};

TEST_F(ResearchCardTest, TheFurnitureTableHoldsThreeDistinctEntriesWithTheirTimes) {
    TEntResearchCard* card = Card();
    // The result is the entry's index in the table. Adding the lab again gives back its old index
    // 0 instead of taking a second entry, and the fourth distinct machine finds no room and gets
    // -1.
    EXPECT_EQ(card->AddResearchFurniture(kLab), 0);
    EXPECT_EQ(card->AddResearchFurniture(kBench), 1);
    EXPECT_EQ(card->AddResearchFurniture(kLab), 0);
    EXPECT_EQ(card->AddResearchFurniture(kScope), 2);
    EXPECT_EQ(card->AddResearchFurniture(kVat), -1);
    EXPECT_EQ(card->GetFurnitureCount(), 3);
    // 20 + 30 + 40; the vat's 50 seconds were refused along with its entry.
    EXPECT_FLOAT_EQ(card->GetTotalTime(), 90.0f);
    EXPECT_FLOAT_EQ(card->GetTimeLeft(), 90.0f);
    // Progress means the time still to be spent at that machine: the bench, not yet used, reads
    // its full 30, and a machine that is not in the table reads 0.
    EXPECT_FLOAT_EQ(card->GetFurnitureProgress(kBench), 30.0f);
    EXPECT_FLOAT_EQ(card->GetFurnitureProgress(kVat), 0.0f);
}

TEST_F(ResearchCardTest, WorkAtAMachineUsesItsTimeDownToZeroAndTheLastEndsTheResearch) {
    TEntResearchCard* card = Card();
    card->AddResearchFurniture(kLab);
    card->AddResearchFurniture(kBench);
    TEntObject* lab = Object(kLab, 2, 2);
    TEntObject* bench = Object(kBench, 3, 2);
    card->SetCardStatus(TEntResearchCard::StatusAtFurniture);

    mClock.Step(1.0);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureBegin, lab, nullptr);
    EXPECT_TRUE(card->IsBeingResearched());
    EXPECT_EQ(card->GetCurrentFurniture(), kLab);
    // 25 seconds at a machine that needs 20: the remainder stops at 0 and does not go to -5, which
    // would otherwise bring the time left down to 25 instead of the bench's 30.
    mClock.Step(25.0);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureEnd, lab, nullptr);
    EXPECT_FLOAT_EQ(card->GetFurnitureProgress(kLab), 0.0f);
    // The time left stays the sum of the remaining times.
    EXPECT_FLOAT_EQ(card->GetTimeLeft(), 30.0f);
    EXPECT_FALSE(card->IsBeingResearched());
    EXPECT_EQ(card->GetCurrentFurniture(), 0u);
    // The bench still has time on it, so the card stays at the furniture step and waits for the
    // next machine.
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusAtFurniture);

    card->HandleResearchEvent(TEntResearchCard::EventFurnitureBegin, bench, nullptr);
    // One second more than the bench needs. With both machines at 0 no time is left, and this end
    // event moves the card to the next status.
    mClock.Step(31.0);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureEnd, bench, nullptr);
    EXPECT_FLOAT_EQ(card->GetTimeLeft(), 0.0f);
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusTimeUsed);
}

TEST_F(ResearchCardTest, ACriticalFailureDamagesTheMachineOnceAndACancelledCardOnlyReportsIt) {
    // A failure belongs to a pair of machine and subject: the ordinary lab takes the same 20
    // seconds but has no entry for the gizmo.
    EXPECT_TRUE(IsResearchCriticalFailure(kFaultyLab, kSubject)) << "read with the machine's description";
    EXPECT_FALSE(IsResearchCriticalFailure(kLab, kSubject));
    TEntObject* lab = Object(kFaultyLab, 2, 2);
    TEntResearchCard* card = Card();
    card->AddResearchFurniture(kFaultyLab);
    card->AddResearchFurniture(kBench);
    mClock.Step(1.0);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureBegin, lab, nullptr);
    // Well short of the lab's 20 seconds: the failure comes with the first end event, not when the
    // time runs out. It cancels the card and passes over the bench, which has not been touched.
    mClock.Step(5.0);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureEnd, lab, nullptr);
    EXPECT_TRUE(card->IsCancelled());
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusTimeUsed);
    // Scale 0 is the machine's health, 100 in its description. The damage comes from a console
    // variable whose default of 50 is checked next, which leaves the lab at 50.
    EXPECT_FLOAT_EQ(lab->GetScale(0), 100.0f - float(Research_CFDamage.Value()));
    EXPECT_FLOAT_EQ(float(Research_CFDamage.Value()), 50.0f);
    EXPECT_EQ(CountEvents(EVENT_RESEARCH_CRITICALFAILURE_OCCURRED), 1u);
    // The subject is offered again.
    const TLibVector<uint32_t>& suggested = mOwner->GetResearch()->GetSuggestions();
    EXPECT_NE(std::find(suggested.begin(), suggested.end(), kSubject), suggested.end());

    // A second visit with the cancelled card. Health stays at 50 and the count of failures at 1;
    // what is posted is the other event, once.
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureBegin, lab, nullptr);
    card->HandleResearchEvent(TEntResearchCard::EventFurnitureEnd, lab, nullptr);
    EXPECT_FLOAT_EQ(lab->GetScale(0), 50.0f);
    EXPECT_EQ(CountEvents(EVENT_RESEARCH_CRITICALFAILURE_OCCURRED), 1u);
    EXPECT_EQ(CountEvents(EVENT_RESEARCH_CRITICALFAILURE_CANCELLED), 1u);
}

// Late in a game the clock is large: the time spent reads back and saves
// again to the same text, not a float step of the clock apart.
TEST_F(ResearchCardTest, TheTimeSpentSavesAgainAsItWasReadLateInAGame) {
    // Around 5000 neighbouring floats lie about 0.0005 apart. A start time kept as a float would
    // turn 5000 - 8.99990845 into 4991, and the time spent would be saved as 9 instead of the text
    // that was read.
    mClock.Step(5000.0);
    TEntResearchCard* card = Card();
    const std::string record = "CardStatus=3\nCurrentResearchFurniture=14201\nCurrentFurnitureTime=8.99990845\n";
    enttest::TTextSource source(record + "ResearchSubject=14205\nResearchFurniture=14201,12.5\n-----\n");
    card->Load(source.Filter());
    enttest::TTextSink sink;
    card->Save(sink.Filter());
    EXPECT_NE(sink.Text().find(record), std::string::npos) << sink.Text();
}

TEST_F(ResearchCardTest, TheRecordKeepsTheTimeSpentAndAnOlderStartTimeMeansNow) {
    // With the clock at 100 and 30 seconds already spent, the start time has to come out as 70.
    mClock.Step(100.0);
    TEntResearchCard* card = Card();
    // The record names four machines but the table holds three, so the vat's line is dropped on
    // loading and is absent from the saved text.
    enttest::TTextSource source("CardStatus=3\nCurrentResearchFurniture=14201\nCurrentFurnitureTime=30\n"
                                "ResearchSubject=14205\nResearchFurniture=14201,12.5\nResearchFurniture=14202,30\n"
                                "ResearchFurniture=14203,40\nResearchFurniture=14204,50\nCancelled\n-----\n");
    card->Load(source.Filter());
    EXPECT_NEAR(card->GetStartTime(), 70.0f, 0.01f);
    EXPECT_EQ(card->GetCardStatus(), 3);
    EXPECT_TRUE(card->IsCancelled());
    EXPECT_EQ(card->GetFurnitureCount(), 3);
    EXPECT_FLOAT_EQ(card->GetFurnitureProgress(kLab), 12.5f);
    // The remaining times from the record, 12.5 + 30 + 40. The total below is 20 + 30 + 40 from
    // the machines' descriptions, so the two differ by the 7.5 seconds already worked at the lab.
    EXPECT_FLOAT_EQ(card->GetTimeLeft(), 82.5f);
    EXPECT_FLOAT_EQ(card->GetTotalTime(), 90.0f);

    enttest::TTextSink sink;
    card->Save(sink.Filter());
    std::string saved = sink.Text();
    // One search over the whole block checks the order of the lines as well as their values.
    EXPECT_NE(saved.find("CardStatus=3\nCurrentResearchFurniture=14201\nCurrentFurnitureTime=30\n"
                         "ResearchSubject=14205\nResearchFurniture=14201,12.5\nResearchFurniture=14202,30\n"
                         "ResearchFurniture=14203,40\nCancelled\n-----\n"),
              std::string::npos)
        << saved;

    TEntResearchCard* older = Card();
    // The stored 5 is not used as a time: the start becomes the present clock, 100, so no time
    // counts as spent.
    enttest::TTextSource legacy("StartTime=5\nCurrentResearchFurniture=14202\n-----\n");
    older->Load(legacy.Filter());
    EXPECT_NEAR(older->GetStartTime(), 100.0f, 0.01f);

    // An order ID of another kind of order is not taken as the card's.
    TMinionOrder* other = CreateMinionOrder(kOrderResearchConsideration);
    TEntResearchCard* wrong = Card();
    enttest::TTextSource mismatched("OrderID=" + std::to_string(other->GetOrderID()) + "\n-----\n");
    wrong->Load(mismatched.Filter());
    EXPECT_EQ(wrong->GetResearchOrder(), nullptr);
    // The test created this order itself and no card took it over, so it is cancelled here.
    other->Cancel();
}

TEST_F(ResearchCardTest, FurnitureOutOfOrderAtTheHeadOfTheListEndsTheSearch) {
    // A master piece stays usable at Status 1.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Desk\nHotspot\nHotspotName=Hotspot01\n"
                                  "HotspotPosition=0,2,0\n---\n---\n---\n---\nHealth=100\nIsMaster\n"
                                  "ResearchTimeRequired=20\nNumInteractionSlots=1\nInteractionReason=Researching\n"
                                  "HotspotName=Hotspot01\n",
                                  "14207_Desk.desc");
    TEntResearchCard* card = Card();
    card->AddResearchFurniture(kDesk);
    TResearchManager* research = mOwner->GetResearch();
    TEntObject* desk = Object(kDesk, 8, 8);
    // At Status 0 the desk is found, which shows that the set-up is complete and that the later
    // null comes from the status alone.
    desk->SetStatus(0);
    research->UpdateResearchFurniture(desk);
    ASSERT_EQ(research->GetResearchFurniture().size(), 1u);
    EXPECT_EQ(research->FindFurnitureForCard(card, nullptr, 0), desk);
    desk->SetStatus(1);
    // These two checks rule out the other explanations: the desk still counts as usable and still
    // heads the list, yet the search gives no furniture back.
    ASSERT_TRUE(desk->CanBeUsed());
    ASSERT_EQ(research->GetResearchFurniture().front(), desk);
    EXPECT_EQ(research->FindFurnitureForCard(card, nullptr, 0), nullptr);
}

TEST_F(ResearchCardTest, TheFirstFrameOrdersTheResearchAndTheCardLivesOnlyAsItsOrder) {
    TEntResearchCard* card = Card();
    ASSERT_NE(mOwner->GetResearch(), nullptr);
    // Held by reference, so the check at the end sees the list as it is after the card has gone.
    const auto& cards = mOwner->GetResearch()->GetResearchCards();
    EXPECT_NE(std::find(cards.begin(), cards.end(), card), cards.end());
    EXPECT_FALSE(card->IsInGame());
    // The first frame makes the card's research order and links the two: the card holds the order
    // and the order points back to the card.
    card->Process();
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusOrdered);
    ASSERT_NE(card->GetResearchOrder(), nullptr);
    EXPECT_EQ(card->GetResearchOrder()->GetOrderType(), 22);
    EXPECT_EQ(card->GetResearchOrder()->GetCard(), card);
    // Without a research machine nobody can take the card out.
    EXPECT_EQ(card->GetResearchOrder()->GetPriority(), kPriorityNone);

    TEntMinion* scientist = Minion(5, 6, kScienceMinion);
    // The begin event stands in for the scientist's script. It brings the card into the game in
    // his hands, moves the status on and announces the research once.
    card->HandleResearchEvent(TEntResearchCard::EventBegin, nullptr, scientist);
    EXPECT_TRUE(card->IsInGame());
    EXPECT_EQ(card->GetCarrier(), scientist);
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusUnderWay);
    EXPECT_EQ(CountEvents(EVENT_RESEARCH_STARTED), 1u);

    card->HandleResearchEvent(TEntResearchCard::EventDrop, nullptr, scientist);
    EXPECT_EQ(card->GetCarrier(), nullptr);
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusDone);
    // A finished card destroys itself in Process and leaves the manager's list. The extra
    // reference keeps the object alive long enough to ask it whether it is destroyed.
    card->AddRef();
    card->Process();
    EXPECT_TRUE(card->IsDestroyed());
    EXPECT_EQ(std::find(cards.begin(), cards.end(), card), cards.end());
    card->Release();
}

TEST_F(ResearchCardTest, OnlyScientistsGatherSpecimensAndADroppedCardIsPickedUpFirst) {
    TEntResearchCard* card = Card(5, 5);
    card->Process();
    TResearchOrder* order = card->GetResearchOrder();
    card->SetCardStatus(TEntResearchCard::StatusUnderWay);
    // No gizmo exists in the world yet, so there is no specimen to gather and the order offers no
    // work. Placing one raises the priority to 650, or 700 once the order is assigned.
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    TEntObject* gizmo = Object(kSubject, 8, 5);
    EXPECT_EQ(order->GetPriority(), 650);
    EXPECT_EQ(order->GetAssignedPriority(), 700);

    TEntMinion* worker = Minion(5, 6, kWorker);
    TEntMinion* scientist = Minion(5, 6, kScienceMinion);
    // A negative suitability rules a minion out; 0 is good enough to take the order.
    EXPECT_EQ(order->GetSuitability(worker), -1.0f);
    EXPECT_EQ(order->GetSuitability(scientist), 0.0f);

    // The card lies on the ground, so the first step is to pick it up. False means the order is
    // not finished. The queued action is then cleared and its outcome set by hand, which keeps the
    // test free of walking and animation.
    EXPECT_FALSE(order->Process(scientist));
    EXPECT_EQ(scientist->GetCurrentAction()->GetType(), kActionPickUpItem);
    scientist->ClearActions(0);

    // The card goes into his hand as the pick-up would have left it, so the next step is the walk
    // to the specimen.
    scientist->AddInventoryItem(card, 0, kCarriedHand);
    EXPECT_FALSE(order->Process(scientist));
    auto* move = dynamic_cast<TCEntityActionMoveTo*>(scientist->GetCurrentAction());
    ASSERT_NE(move, nullptr);
    // He is put straight on the spot the move was heading for, instead of walking there.
    scientist->SetPosition(move->GetTarget());
    scientist->ClearActions(0);
    // Facing the gizmo: the three gathering animations and the next step.
    TVector3 towards = gizmo->GetPosition();
    // The direction from the scientist to the gizmo, with the height taken out so that he turns on
    // the level. Without the turn he would not be facing the specimen, which the gathering step
    // needs.
    towards.x -= scientist->GetPosition().x;
    towards.y -= scientist->GetPosition().y;
    towards.z = 0.0f;
    TQuaternion facing;
    facing.MakeUnitYRotation(towards);
    scientist->SetPosOrient(scientist->GetPosition(), facing);
    EXPECT_FALSE(order->Process(scientist));
    EXPECT_EQ(scientist->GetActionQueue().GetActions().size(), 3u);
    // The status moves on as soon as the animations are queued; none of them has been played yet.
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusAtFurniture);

    // The cached specimen no longer counted and no other: nothing to do.
    card->SetCardStatus(TEntResearchCard::StatusUnderWay);
    gizmo->SetCounted(false);
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    // Takes the card out of his hands again, so he does not carry it into the tear-down.
    scientist->DropInventoryItem(card);
}

// A scientist knocked out with the card in his pocket puts it down as he
// leaves the order: the next scientist picks it up and gathers the
// specimens, where no pick-up of the pocketed card could ever be made.
TEST_F(ResearchCardTest, ACardPocketedByAKnockedOutScientistGoesOnWithTheNext) {
    // A description of its own, because the card used by the other tests lacks the pocket setting
    // and would not go into a pocket.
    worldtest::AddDescriptionText("ObjType=ResearchCard\nObjName=Card\n---\n---\n---\nItemType=ResearchCard\n"
                                  "ItemFitsInPocket=true\n---\n",
                                  "14209_Card.desc");
    auto* card =
        dynamic_cast<TEntResearchCard*>(CreateEntity(14209, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    card->AddToGame(mOwner);
    card->SetResearchSubject(kSubject);
    card->Process();
    card->SetCardStatus(TEntResearchCard::StatusUnderWay);
    // Five tiles from the card, so the first scientist can be stopped after the pick-up and before
    // he has gathered anything.
    Object(kSubject, 10, 5);
    TEntMinion* first = Minion(5, 6, kScienceMinion);
    PlayFrames(900, [&] { return card->GetCarrier() == first; });
    ASSERT_EQ(card->GetCarrier(), first);
    first->SetScale(kScaleEndurance, 0.0f); // he stays down
    first->Incapacitate(kScaleEndurance);   // the pocket-sized card goes to his pocket
    // The second scientist appears after the first is down, so it is certain which of them picked
    // the card up.
    TEntMinion* second = Minion(2, 2, kScienceMinion);
    PlayFrames(1800, [&] { return card->GetCardStatus() == TEntResearchCard::StatusAtFurniture; });
    EXPECT_EQ(card->GetCardStatus(), TEntResearchCard::StatusAtFurniture) << "the specimens are gathered";
    EXPECT_NE(card->GetCarrier(), first);
    // He may already have put the card down again when the status changes, so both outcomes are
    // accepted.
    EXPECT_TRUE(second->IsCarrying(card) || card->GetCarrier() == nullptr);
}

} // namespace

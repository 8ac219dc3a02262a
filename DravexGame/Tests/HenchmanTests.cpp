// The henchman's ability slots, evil points, recharge and lives; the avatar
// and henchman actions; the promotion order.
#include "DravexGame/AI/Minion/Orders/PromotionOrder.h"
#include "DravexGame/Characters/AvatarActions.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/Dialogs/HenchmanPane.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/MoveRoute.h"
#include "MinionTestSupport.h"
#include "TarnGUI/Framework/Settings/TrackBarSettings.h"

#include <functional>

namespace {

using namespace minionstest;

// Each test registers an entity description as key=value text, spawns a henchman or minion from
// it, drives it by hand and reads back its state. Posted events sit in a queue that reading
// empties, so a test drains it before the step whose events it counts. The promotion tests assign
// a minion to the order, process it until it reports completion and then unassign it, which is
// when the successor takes over. The save test runs the same promotion through whole game frames
// with a save and load in the middle. The last tests put a henchman on the HUD pane and check a
// track bar.
constexpr uint32_t kHenchmanDescription = 150;

class HenchmanTest : public TMinionFixture {
protected:
    // The test's changes to the shared ability table go with it.
    THenchmanAbilityTableKeeper mAbilityTable;
    // The description is registered only the first time an id is used, so the extra lines are
    // ignored on later calls with the same id. A test that needs two different descriptions passes
    // a second id. The result is null if the spawned entity is not a henchman, hence the null
    // check in the first test.
    TEntHenchman* AddHenchman(const std::string& more = "", uint32_t id = kHenchmanDescription) {
        if (!FindEntityDescription(id))
            AddDescription(id, "Henchman",
                           "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\nImmortal=true\n"
                           "AdvancementSchemeType=Henchman\n" +
                               more);
        return dynamic_cast<TEntHenchman*>(AddMinion(id));
    }
    // Taking the events empties the queue, so events of other names are lost with the ones
    // counted. Two names from one action cannot be counted by two calls.
    int CountEvents(const char* name) {
        int count = 0;
        for (const std::string& event : TakeEvents()) count += event == name;
        return count;
    }
};

// Slot 0 holds Gather Retinue without being named in the description, which leaves two slots for
// the four SpecialAbility lines. Grenade Jig and roar fill slots 1 and 2, while Pendragon and
// Eviscerate find no room. Only slot 0 starts trained.
TEST_F(HenchmanTest, DescriptionSlotsStartWithGatherRetinueLearned) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\nSpecialAbility=roar\nSpecialAbility=Pendragon\n"
                                         "SpecialAbility=Eviscerate\n");
    ASSERT_NE(henchman, nullptr);
    EXPECT_EQ(henchman->GetSlot(0).GetAbilityIndex(), 5);
    EXPECT_EQ(henchman->GetSlot(1).GetAbilityIndex(), 6);
    EXPECT_EQ(henchman->GetSlot(2).GetAbilityIndex(), 2) << "names match case-insensitively; a full set ignores more";
    EXPECT_TRUE(henchman->GetSlot(0).IsTrainingComplete());
    EXPECT_FALSE(henchman->GetSlot(1).IsTrainingComplete());
    EXPECT_EQ(henchman->GetEvilPoints(), 20.0f);
    EXPECT_EQ(henchman->GetNumLives(), 3);
    EXPECT_FALSE(FindEntityDescription(kHenchmanDescription)->IsOfType(ET_Agent));
}

TEST_F(HenchmanTest, CrossingTheCostPostsAbilityAvailableOnce) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\n");
    TakeEvents();
    // The henchman starts with 20 points, so this makes 95. The next step reaches 105 and crosses
    // the cost, and the one after reaches 115. The event marks the crossing and not the state of
    // having enough, so the last step posts nothing.
    henchman->AddEvilPoints(75.0f);
    EXPECT_EQ(CountEvents("EVENT_HENCHMAN_SPECIALABILITYAVAILABLE"), 0) << "95 is below the cost";
    henchman->AddEvilPoints(10.0f);
    EXPECT_EQ(CountEvents("EVENT_HENCHMAN_SPECIALABILITYAVAILABLE"), 1);
    henchman->AddEvilPoints(10.0f);
    EXPECT_EQ(CountEvents("EVENT_HENCHMAN_SPECIALABILITYAVAILABLE"), 0);
}

TEST_F(HenchmanTest, ABoostEndingMidFrameRechargesByFactorThenPlainTime) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\n");
    henchman->Slot(0).mTimeUntilNextUse = 5.0f;
    henchman->Slot(1).mTimeUntilNextUse = -1.0f;
    // The arguments are the duration and the factor. Of the one second stepped, 0.5 s counts
    // double and 0.5 s counts plainly, which takes 0.5 * 2 + 0.5 = 1.5 off the timer: 5 becomes
    // 3.5. Applying the factor to the whole frame would give 3 instead.
    henchman->StartRechargeBoost(0.5f, 2.0f);
    mClock.Step(1.0);
    henchman->Process();
    EXPECT_FLOAT_EQ(henchman->GetSlot(0).mTimeUntilNextUse, 3.5f);
    EXPECT_FLOAT_EQ(henchman->GetSlot(1).mTimeUntilNextUse, -1.0f) << "a timer below 0 is left alone";
    // A finished boost reads -1, not 0 or the negative rest of the frame.
    EXPECT_EQ(henchman->GetRechargeBoostDuration(), -1.0f);
}

TEST_F(HenchmanTest, LivesAreLostOnlyToEnoughSuperAgentDamage) {
    struct Case {
        float mSA, mAll;
        int mLives;
    };
    // The threshold is 50 percent. 40 of 100 falls short, and 50 of 100 lies exactly on it and
    // already costs a life. With no damage at all there is no share to work out, and the henchman
    // keeps its three lives.
    for (const Case& c : {Case{40.0f, 100.0f, 3}, Case{50.0f, 100.0f, 2}, Case{0.0f, 0.0f, 3}}) {
        // A new henchman for each case starts again from three lives; the description is shared,
        // since the id is the same.
        TEntHenchman* henchman = AddHenchman("PercentSADamageToKill=50\n");
        std::string record =
            "DamageInflicted=" + std::to_string(c.mAll) + "\nSADamageInflicted=" + std::to_string(c.mSA) + "\n";
        // The damage totals are set by loading a partial record, which spares the test from
        // staging a fight with agents.
        chartest::ReadText(record, [&](TAsciiInFilter& in) { henchman->Load(in); });
        henchman->Die();
        EXPECT_EQ(henchman->GetNumLives(), c.mLives) << c.mSA << " of " << c.mAll;
    }
}

// Two things refuse a use: a slot whose training is not complete, and a timer still running. The
// successful use in between sets the timer to the ability's 5 seconds, and that is what turns the
// second try away.
TEST_F(HenchmanTest, UsingAnAbilityStartsItsRecharge) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\n");
    TakeEvents();
    EXPECT_FALSE(henchman->UseSpecialAbility(1)) << "not learned";
    EXPECT_TRUE(henchman->UseSpecialAbility(0));
    EXPECT_EQ(henchman->GetSlot(0).mTimeUntilNextUse, 5.0f);
    EXPECT_EQ(CountEvents("EVENT_HENCHMAN_USED_GATHERRETINUE"), 1);
    EXPECT_FALSE(henchman->UseSpecialAbility(0)) << "recharging";
}

TEST_F(HenchmanTest, CostLinesChangeTheSharedTable) {
    // EPCost and RechargeTime belong to the ability named before them and are written into the
    // table that henchmen share. The second henchman has its own description without these lines,
    // yet sees 40 and 9. This is why the fixture restores the table after each test.
    AddHenchman("SpecialAbility=Roar\nEPCost=40\nRechargeTime=9\n");
    TEntHenchman* other = AddHenchman("SpecialAbility=Roar\n", kHenchmanDescription + 1);
    EXPECT_EQ(other->GetSlot(1).GetEvilPointCost(), 40.0f);
    EXPECT_EQ(other->GetSlot(1).GetRechargeTime(), 9.0f);
    EXPECT_EQ(GetAbilityReward(2), 10.0f);
}

TEST_F(HenchmanTest, TheRecordRoundTripsAndChecksThePromotionSlot) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\n");
    henchman->Slot(1).mTrainingComplete = true;
    henchman->Slot(1).mTimeUntilNextUse = 2.5f;
    henchman->AddEvilPoints(30.0f);
    henchman->SetPromotionAbility(1);
    henchman->SetRechargeQuad(TVector3(3.0f, 4.0f, 0.0f));
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { henchman->Save(out); });
    // The block of slot 1 is followed directly by the henchman's own lines, so the empty third
    // slot writes no block. The 50 points are the starting 20 plus the 30 added.
    EXPECT_NE(text.find("HenchmanSpecialAbility\nSpecialAbility=Grenade Jig\nTrainingComplete=true\n"
                        "TimeUntilNextUse=2.500000\nEvilPoints=50.000000\nPromotionAbility=1\nNumLives=3\n"),
              std::string::npos)
        << text;
    // Released only after the save, because the record has to mention the quad for the loaded copy
    // to get one of its own.
    henchman->ReleaseRechargeQuad();

    // The copy comes from the same description, so its slot 1 already holds Grenade Jig and the
    // block in the record has a slot to match.
    auto* copy = dynamic_cast<TEntHenchman*>(AddMinion(kHenchmanDescription));
    chartest::ReadText(text, [&](TAsciiInFilter& in) { copy->Load(in); });
    EXPECT_TRUE(copy->GetSlot(1).IsTrainingComplete());
    EXPECT_EQ(copy->GetSlot(1).mTimeUntilNextUse, 2.5f);
    EXPECT_EQ(copy->GetEvilPoints(), 50.0f);
    EXPECT_EQ(copy->GetPromotionAbility(), 1);
    EXPECT_TRUE(copy->HasRechargeQuad());
    copy->ReleaseRechargeQuad();

    auto* bad = dynamic_cast<TEntHenchman*>(AddMinion(kHenchmanDescription));
    // Blocks are matched to slots by ability name. Pendragon is in none of this henchman's slots,
    // so its block must not overwrite slot 1, and a promotion slot of 7 falls back to -1, the
    // value for no promotion.
    chartest::ReadText("PromotionAbility=7\nHenchmanSpecialAbility\nSpecialAbility=Pendragon\n",
                       [&](TAsciiInFilter& in) { bad->Load(in); });
    EXPECT_EQ(bad->GetPromotionAbility(), -1) << "out of range";
    EXPECT_EQ(bad->GetSlot(1).GetAbilityIndex(), 6) << "a block of an ability in no slot is dropped";
}

TEST_F(HenchmanTest, GainEvilPointsActsOnHenchmenOnlyAndKeepsItsPoints) {
    TEntHenchman* henchman = AddHenchman();
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100);
    // The action is made through the factory table and filled from text, the way a stored action
    // comes back, and is then queued like a fresh one.
    TCEntityActionFactory* factory = TCEntityActionFactoryTable::Find(kActionGainEvilPoints);
    ASSERT_NE(factory, nullptr);
    TCEntityAction* loaded = factory->Create();
    chartest::ReadText("EntityActionState=2\nEP=12.5\n", [&](TAsciiInFilter& in) { loaded->Load(in); });
    EXPECT_EQ(static_cast<TCEntityActionGainEvilPoints*>(loaded)->GetEvilPoints(), 12.5f);
    EXPECT_EQ(loaded->GetDebugString(), TString("Gain 12.500000 EP"));
    henchman->QueueAction(loaded, 0);
    henchman->Process();
    // The starting 20 points plus 12.5.
    EXPECT_EQ(henchman->GetEvilPoints(), 32.5f);
    // A plain minion has no evil points. The action must still finish, or it would stay at the
    // head of the minion's queue.
    minion->QueueAction(new TCEntityActionGainEvilPoints(5.0f), 0);
    minion->Process();
    EXPECT_FALSE(minion->HasActions()) << "finishes without effect";
}

TEST_F(HenchmanTest, DirectControlAttacksACharacterAndWalksToTheTileUnderTheCursor) {
    GetWorldGrid().CreateGrid(16, 16);
    TWorldGuiController controller;
    // The controller is a local that the game reaches through a global pointer, so the pointer is
    // cleared before the test ends.
    SetGameGuiController(&controller);
    TEntHenchman* henchman = AddHenchman();
    AddDescription(151, "Agent", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    TEntity* agent = Make(151);
    AddDescription(152, "Scenery");
    TEntity* ground = Make(152);

    EXPECT_FALSE(henchman->GetContextAction(henchman).mEnabled) << "it does not attack itself";
    TContextAction attack = henchman->GetContextAction(agent);
    // Drained so that the count below sees only what running the attack posts.
    TakeEvents();
    ASSERT_TRUE(attack.Run(henchman, agent));
    EXPECT_EQ(CountEvents("EVENT_HENCHMAN_ATTACK_ORDERED"), 1);
    ASSERT_NE(henchman->GetOrder(), nullptr);
    EXPECT_EQ(henchman->GetOrder()->GetOrderType(), 19);
    EXPECT_TRUE(henchman->IsDirectControlOrderIssued());

    EXPECT_FALSE(henchman->GetContextAction(ground).mEnabled) << "the cursor is off the world";
    // A move needs the cursor to be on the world as well as a point to go to. The action is asked
    // for again after both are set, since the one above was disabled.
    controller.mCursorOnWorld = true;
    controller.mCursorPoint = TVector3(6.2f, 8.4f, 0.0f);
    TContextAction move = henchman->GetContextAction(ground);
    ASSERT_TRUE(move.Run(henchman, ground));
    EXPECT_EQ(CountEvents("EVENT_MOVE_COMMAND_ISSUED"), 1);
    ASSERT_NE(henchman->GetOrder(), nullptr);
    EXPECT_EQ(henchman->GetOrder()->GetOrderType(), 23);
    EXPECT_TRUE(henchman->IsOrderLocked());

    // The agent was a valid target earlier in this test, so the henchman's own state is the only
    // reason left for the refusal.
    henchman->Incapacitate(kScaleHealth);
    EXPECT_FALSE(henchman->GetContextAction(agent).mEnabled) << "an incapacitated henchman takes no command";
    SetGameGuiController(nullptr);
    // The entities go before the grid they stand on.
    DestroyAllEntities();
    ReleaseWorldGrid();
}

class PromotionTest : public HenchmanTest {};

// Both routes have reached 100, and the second has even passed it at 120. The first in the
// description's order wins, so the successor is a 103. The first pass creates the successor and
// returns false, the second returns true, and unassigning the minion completes the hand-over.
TEST_F(PromotionTest, AMinionBecomesTheFirstTypeReadyAndHandsOverOnLeaving) {
    AddMinionDescription(100, "Basic", "AdvancementRoute=103\nAdvancementRoute=104\n");
    AddMinionDescription(103, "Military");
    AddMinionDescription(104, "Science");
    TEntMinion* minion = AddMinion(100);
    minion->SetName("Bob");
    minion->AdvancementProgress()[0].mProgress = 100.0f;
    minion->AdvancementProgress()[1].mProgress = 120.0f;
    TMinionOrder* order = Manager().FindOrderByType(kOrderPromotion);
    ASSERT_NE(dynamic_cast<TPromotionOrder*>(order), nullptr);
    // One below the largest signed 32-bit value.
    EXPECT_EQ(order->GetPriority(), 2147483646);
    // Zero means the minion can be taken; a minion with nothing to be promoted to gets -1, as the
    // henchman test below shows.
    EXPECT_EQ(order->GetSuitability(minion), 0.0f);
    Manager().AssignMinion(minion, order);
    EXPECT_FALSE(order->Process(minion));
    // A reference to the order's own list, so the check after the hand-over sees the list as it is
    // then.
    auto& pairs = static_cast<TPromotionOrder*>(order)->GetPromotionData();
    ASSERT_EQ(pairs.size(), 1u);
    auto* successor = dynamic_cast<TEntMinion*>(FindEntity(pairs[0].mDest));
    ASSERT_NE(successor, nullptr);
    EXPECT_EQ(successor->GetDescription()->GetDescriptionID(), 103u);
    EXPECT_EQ(successor->GetName(), TString("Bob"));
    // The lock keeps the successor from other orders until its predecessor has left.
    EXPECT_TRUE(successor->IsOrderLocked());

    // A save taken now restores the pair.
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { order->Save(out); });
    // The pair is stored as entity ids, so an order outside the manager can load it and be
    // compared directly.
    TPromotionOrder restored;
    chartest::ReadText(text, [&](TAsciiInFilter& in) { restored.Load(in); });
    ASSERT_EQ(restored.GetPromotionData().size(), 1u);
    EXPECT_EQ(restored.GetPromotionData()[0].mSource, minion->GetEntityID());
    EXPECT_EQ(restored.GetPromotionData()[0].mDest, successor->GetEntityID());

    EXPECT_TRUE(order->Process(minion));
    // Unassigning unlocks the successor, removes the pair and clears the old minion's progress,
    // including the route that was not taken.
    Manager().UnassignMinion(minion, order);
    EXPECT_FALSE(successor->IsOrderLocked());
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(minion->GetAdvancementProgress()[1].mProgress, 0.0f);
}

TEST_F(PromotionTest, AHenchmanLearnsItsChosenSlot) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Roar\n");
    TMinionOrder* order = Manager().FindOrderByType(kOrderPromotion);
    EXPECT_EQ(order->GetSuitability(henchman), -1.0f) << "no pending ability";
    // The total becomes 120. Learning Roar costs 100, which leaves the 20 checked at the end.
    henchman->AddEvilPoints(100.0f);
    henchman->SetPromotionAbility(1);
    EXPECT_EQ(order->GetSuitability(henchman), 0.0f);
    // Gaining the points may have posted events of its own; they are dropped here so that the
    // count covers the promotion alone.
    TakeEvents();
    Manager().AssignMinion(henchman, order);
    EXPECT_FALSE(order->Process(henchman));
    EXPECT_TRUE(order->Process(henchman));
    Manager().UnassignMinion(henchman, order);
    EXPECT_TRUE(henchman->GetSlot(1).IsTrainingComplete());
    EXPECT_EQ(henchman->GetEvilPoints(), 20.0f);
    EXPECT_FALSE(henchman->HasPromotionAbility());
    EXPECT_EQ(CountEvents("EVENT_HENCHMANABILITY_ROAR"), 1);
}

// A game saved between the successor's making and the hand-over plays on as
// without the save: the successor is not counted beside its predecessor,
// and the hand-over still comes.
class PromotionSaveTest : public HenchmanTest {
protected:
    // The level is loaded after the base fixture is up. Loading replaces the players, so a pointer
    // taken earlier would be stale.
    void SetUp() override {
        HenchmanTest::SetUp();
        ASSERT_EQ(mFiles.LoadFloor(8, 8), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    }
    // The game's frames: every entity, the planning queue and the task pass
    // (the order manager's tick), until done.
    void Frames(int count, const std::function<bool()>& done) {
        // The condition is tested before each frame, so nothing runs if it already holds, and a
        // condition that is never true gives exactly the count asked for. A frame is 0.1 s of game
        // time.
        for (int frame = 0; frame < count && !done(); ++frame) {
            mClock.Step(0.1);
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
    }
    levelsave::TLevelFiles mFiles;
};

TEST_F(PromotionSaveTest, ASuccessorLoadedBeforeItsHandOverIsCountedOnce) {
    AddMinionDescription(100, "Basic", "AdvancementRoute=103\n");
    AddMinionDescription(103, "Military");
    TEntMinion* minion = AddMinion(100, GetGameSession()->GetLocalPlayer(), TVector3(3.5f, 3.5f, 0.0f));
    minion->SetName("Bob");
    minion->AdvancementProgress()[0].mProgress = 100.0f;
    // Ids survive the save and load, while pointers to the entities do not.
    const uint32_t oldID = minion->GetEntityID();
    // Looks the order up on every call, so that no pointer to it is kept across the load.
    auto promotion = [] {
        return static_cast<TPromotionOrder*>(GetMinionOrderManager()->FindOrderByType(kOrderPromotion));
    };
    ASSERT_EQ(GetGameSession()->GetLocalPlayer()->GetMinionCount(), 1);
    // Stops in the first frame that has a pair, between the making of the successor and the
    // hand-over. Both entities exist there, yet the player's count must stay at 1.
    Frames(50, [&] { return !promotion()->GetPromotionData().empty(); });
    ASSERT_EQ(promotion()->GetPromotionData().size(), 1u);
    const uint32_t successorID = promotion()->GetPromotionData()[0].mDest;
    EXPECT_EQ(GetGameSession()->GetLocalPlayer()->GetMinionCount(), 1);

    ASSERT_EQ(mFiles.SaveAndLoad("Promotion"), 0) << mFiles.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    EXPECT_EQ(GetGameSession()->GetLocalPlayer()->GetMinionCount(), 1) << "the successor is not counted yet";
    // Up to 60 s of game time for the loaded pair to finish.
    Frames(600, [&] { return promotion()->GetPromotionData().empty(); });
    // Two frames more let the old minion's removal go through; it may be gone or merely marked as
    // destroyed.
    Frames(2, [] { return false; });
    TEntity* old = FindEntity(oldID);
    EXPECT_TRUE(!old || old->IsDestroyed()) << "handed over";
    auto* successor = dynamic_cast<TEntMinion*>(FindEntity(successorID));
    ASSERT_NE(successor, nullptr);
    EXPECT_TRUE(successor->IsCounted());
    EXPECT_EQ(GetGameSession()->GetLocalPlayer()->GetMinionCount(), 1);
}

// --- The HUD's pane ---

TEST_F(HenchmanTest, ThePaneShowsTheHenchmansAbilitiesAndSlidesHomeWhileSuppressed) {
    TEntHenchman* henchman = AddHenchman("SpecialAbility=Grenade Jig\n");
    henchman->Slot(1).mTimeUntilNextUse = 1.0f;
    THenchmanPane pane;
    pane.Initialize(nullptr, nullptr, "HenchmanPane", false);
    pane.SetControlTrans(TVector2(100.0f, 700.0f), true);
    EXPECT_TRUE(pane.IsHidden()) << "starts hidden";
    SetHenchmanPane(&pane);
    // Taken before the pane selects the henchman, as the baseline for the check that deselecting
    // gives the reference back.
    const int32_t references = henchman->GetRefCount();
    TDialogUIStateHooks hooks;
    // The dialog state does not know the pane; it reaches it through this hook, which finds it by
    // the global pointer set above.
    hooks.SetHenchmanPaneSuppressed = [](bool suppressed) { GetHenchmanPane()->SetSuppressed(suppressed); };
    SetDialogUIStateHooks(hooks);

    pane.SetSelectedCharacter(henchman);
    EXPECT_FALSE(pane.IsHidden());
    EXPECT_FALSE(pane.GetAbilityFrame().IsHidden());
    for (int i = 0; i < THenchmanPane::kAbilities; ++i) EXPECT_FALSE(pane.GetAbility(i).IsHidden()) << i;
    const float recharge = henchman->GetSlot(1).GetRechargeTime();
    // The bar counts in hundredths of a second and fills as the timer runs down: with 1 s left it
    // stands 100 short of its maximum.
    EXPECT_EQ(pane.GetAbility(1).GetProgress().GetMax(), int(recharge * 100.0f));
    EXPECT_EQ(pane.GetAbility(2).GetProgress().GetValue(), 0) << "the third slot is blank";
    pane.Update();
    EXPECT_EQ(pane.GetAbility(1).GetProgress().GetValue(), int((recharge - 1.0f) * 100.0f)) << "recharging";

    // A dialog mode slides the pane home; it hides once there.
    TDialogUIState mode(false);
    mode.Enter(TUIState::EnterPushed);
    EXPECT_TRUE(pane.IsSuppressed());
    // The slide runs on real time. With the counter frozen, each pass advances it by 0.02 s, and
    // the timer is updated before the pane so that the pane sees the step. The loop gives up after
    // 200 passes, or 4 s.
    Win32FreezePerformanceCounter();
    for (int frame = 0; frame < 200 && !pane.IsHidden(); ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(0.02 * 1e9));
        GetRealTimeTimer().Update();
        pane.Update();
    }
    Win32ThawPerformanceCounter();
    EXPECT_TRUE(pane.IsHidden());
    mode.Exit(TUIState::ExitPopped);
    EXPECT_FALSE(pane.IsSuppressed());
    EXPECT_FALSE(pane.IsHidden()) << "slides back up";

    pane.SetSelectedCharacter(nullptr);
    EXPECT_EQ(henchman->GetRefCount(), references) << "the pane let go of its reference";
    // The hook and the global pointer both lead to the local pane, so they are reset before it
    // goes out of scope.
    SetDialogUIStateHooks(TDialogUIStateHooks());
    SetHenchmanPane(nullptr);
}

TEST(PressedRevealTrackBarTest, ItsSliderShowsPressedAfterItsSettingsAndItsTooltipIsItsOwnText) {
    TPressedRevealTrackBar bar;
    bar.Initialize(nullptr, nullptr, "m_Cash", false);
    EXPECT_FALSE(bar.GetNeedle().IsPressed());
    TCSTrackBar settings;
    // The needle is released after Initialize and pressed only once the settings are applied, so
    // the order of the two calls matters.
    bar.ApplySettings(&settings);
    EXPECT_TRUE(bar.GetNeedle().IsPressed());
    bar.SetToolTip(TControl::TText("Cash to be had"));
    TControl::TText tip;
    bar.GetToolTip(tip);
    EXPECT_STREQ(tip.GetData(), "Cash to be had");
}

} // namespace

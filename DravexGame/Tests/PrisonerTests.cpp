// Holding cells and the orders about their prisoners: collecting an
// incapacitated character and killing a prisoner.
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace minionstest;

// Sets captives, holding cells, minions and a torture rack on a small floor and drives them by
// hand. A cell takes a character in and locks it, the character's tag decides which order it asks
// for in its own frame, and the order queues actions on the minions or the captive. Many tests
// stop there and compare queued action types, events and tags; others run frames until the work is
// done. The later save tests put the same pieces on a loaded floor and check that reservations and
// timers come back from a file.
constexpr uint32_t kFloor = 500;
constexpr uint32_t kCell = 4760;
constexpr uint32_t kScientist = 106;
constexpr uint32_t kMilitary = 104;
// Some tests write 4761 out and describe another object under it, so a test must add its own
// description before it creates one.
constexpr uint32_t kRack = 4761;

class PrisonerTest : public TMinionFixture {
protected:
    // The floor belongs to the local player, so the player is made first. The "Bogus" line names
    // no scale on purpose, for the drift test, and events raised by the set-up are dropped.
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        agenttest::MakeCorridorFloor(kFloor, 16, mPlayer);
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddCellDescription("PrisonerScaleUpdate=Loyalty -1\nPrisonerScaleUpdate=Bogus 3\n");
        TakeEvents();
    }
    // Entities and their events go while the grid they stand on still exists, then the grid, then
    // the base fixture.
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseWorldGrid();
        TMinionFixture::TearDown();
    }
    // Dashes divide the text into sections. The caller's keys go at the end, into the cell's own
    // section, and the file name carries the ID.
    static void AddCellDescription(const std::string& keys, uint32_t id = kCell) {
        worldtest::AddDescriptionText("ObjType=HoldingCell\nObjName=Cell\n---\nHealth=100\n---\n---\n---\n" + keys,
                                      std::to_string(id) + "_Cell.desc");
    }
    // A tile is two world units wide, so At(3, 3) is (6, 6, 0).
    static TVector3 At(float column, float row) { return TVector3(2.0f * column, 2.0f * row, 0.0f); }
    // Status 0 puts the cell in service; tests that need another status set it afterwards.
    TEntHoldingCell* Cell(const TVector3& position) {
        auto* cell = dynamic_cast<TEntHoldingCell*>(CreateEntity(kCell, position, kIdentityOrientation, NewEntityID()));
        EXPECT_NE(cell, nullptr);
        cell->AddToGame(mPlayer);
        cell->SetStatus(0);
        return cell;
    }
    // A cell at (3, 3) whose door's dummy slot stands on the cell's own tile.
    TEntHoldingCell* DoorCell() {
        worldtest::AddDescriptionText(
            "ObjType=HoldingCell\nObjName=Cell\n---\nHealth=100\n---\n---\n"
            "NumInteractionSlots=1\nInteractionReason=AccessibilityDummy\nHotspotName=Door\n---\n",
            "4762_Cell.desc");
        // The status is left as created and a failure gives null, so the caller has to check the
        // pointer and choose the status.
        auto* cell = dynamic_cast<TEntHoldingCell*>(CreateEntity(4762, At(3, 3), kIdentityOrientation, NewEntityID()));
        if (cell) cell->AddToGame(mPlayer);
        return cell;
    }
    // Lists the types in queue order, so comparing the vectors checks both which actions wait and
    // in what order.
    static std::vector<int32_t> QueuedTypes(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    TPlayer* mPlayer = nullptr;
};

// --- Holding cell ---

TEST_F(PrisonerTest, TheDoorOpensToTheStepOfItsPercentageAndClosesOnlyOnceOpened) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    cell->CloseDoor();
    EXPECT_EQ(cell->GetDoorState(), -1) << "a door never opened stays as it is";
    // Each 20 percent is one step and its upper bound belongs to it: 20 gives 0, 21 and 40 give 1,
    // 81 gives 4. Values over 100 stay at step 4 and 0 stays at step 0.
    struct {
        float percentage;
        int32_t state;
    } cases[] = {{1.0f, 0}, {20.0f, 0}, {21.0f, 1}, {40.0f, 1}, {81.0f, 4}, {100.0f, 4}, {150.0f, 4}, {0.0f, 0}};
    for (const auto& c : cases) {
        cell->OpenDoorTo(c.percentage);
        EXPECT_EQ(cell->GetDoorState(), c.state) << c.percentage;
    }
    // A full opening is a state of its own, 5, beyond the steps 0 to 4 that a percentage can give.
    cell->OpenDoor();
    EXPECT_EQ(cell->GetDoorState(), 5);
    cell->CloseDoor();
    EXPECT_EQ(cell->GetDoorState(), 5) << "closing keeps the last opening";
}

TEST_F(PrisonerTest, ACellTakesPrisonersInServiceOrNotReadyWithItsDoorFree) {
    TEntHoldingCell* cell = DoorCell();
    ASSERT_NE(cell, nullptr);
    TGridTile* doorTile = GetWorldGrid().GetTile(3, 3);
    // The door's slot stands on tile (3, 3), so making that tile solid blocks the door. Of the
    // five statuses, 0 and 1 take a prisoner, and those just while the door is free.
    for (bool blocked : {false, true}) {
        if (blocked)
            doorTile->mFlags |= TileFlagSolid;
        else
            doorTile->mFlags &= ~uint32_t(TileFlagSolid);
        for (int32_t status : {0, 1, 2, 3, 8}) {
            cell->SetStatus(status);
            bool expected = !blocked && (status == 0 || status == 1);
            EXPECT_EQ(cell->CanTakePrisoner(), expected) << "status " << status << (blocked ? " blocked" : " free");
        }
    }
    // The last pass leaves the tile solid, so the flag is taken off again.
    doorTile->mFlags &= ~uint32_t(TileFlagSolid);
}

TEST_F(PrisonerTest, ImprisoningLocksTheCharacterInAndRaisesItsLowScales) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    // AdjustAttribute adds to the scale, so the difference to the wanted value is passed: scale 0
    // ends at 3 and scale 2 at 40.
    agent->AdjustAttribute(0, 3.0f - agent->GetScale(0));
    agent->AdjustAttribute(2, 40.0f - agent->GetScale(2));
    // The statistic counts on, so the value from before is needed to see it rise by one.
    int32_t statBefore = mPlayer->GetEmpireStats()->GetStat(3);
    cell->ImprisonCharacter(agent);

    EXPECT_EQ(cell->GetPrisoner(), agent);
    // A scale under 10 is raised to 10 on entry, here from 3; the 40 lies above and stays.
    EXPECT_FLOAT_EQ(agent->GetScale(0), 10.0f);
    EXPECT_FLOAT_EQ(agent->GetScale(2), 40.0f);
    EXPECT_TRUE(agent->HasLock(TResource::StrToID("InPrison")));
    EXPECT_TRUE(agent->IsCaptured());
    // Imprisoning asks for a new order, which the character builds in its next frame to suit its
    // new place.
    EXPECT_TRUE(agent->GetResetIncapacitatedOrder());
    EXPECT_EQ(GetImprisoningHoldingCell(agent), cell);
    EXPECT_EQ(mPlayer->GetEmpireStats()->GetStat(3), statBefore + 1);
    std::vector<std::string> events = TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "EVENT_CHARACTER_IMPRISONED"), events.end());
    EXPECT_FALSE(cell->CanBeDeleted() && cell->CanPlayerMove()) << "an occupied cell stays where it is";
    EXPECT_FALSE(cell->CanPlayerMove());

    // Clearing the prisoner directly also takes the lock off, without the walk out that a release
    // queues.
    cell->SetPrisoner(nullptr);
    EXPECT_FALSE(agent->HasLock(TResource::StrToID("InPrison")));
}

TEST_F(PrisonerTest, TheCellRecordNamesItsPrisonerAndLoadsItBack) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    // An empty cell writes no Prisoner line at all. Its record closes with the dashes, six
    // characters with their line end.
    std::string empty = enttest::SavedRecord(cell);
    EXPECT_EQ(empty.substr(empty.size() - 6), "-----\n");
    EXPECT_EQ(empty.find("Prisoner"), std::string::npos);

    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    cell->ImprisonCharacter(agent);
    std::string saved = enttest::SavedRecord(cell);
    // The Prisoner line is the last before the closing dashes, which lets the cases below swap it
    // by cutting this tail off.
    std::string tail = "Prisoner=" + std::to_string(agent->GetEntityID()) + "\n-----\n";
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);

    // Three IDs: the character itself, an entity that is no character, and a number that names
    // nothing. The last two must leave the cell empty.
    struct {
        uint32_t id;
        bool found;
    } cases[] = {{agent->GetEntityID(), true}, {cell->GetEntityID(), false}, {999999u, false}};
    for (const auto& c : cases) {
        auto* copy = dynamic_cast<TEntHoldingCell*>(CreateEntity(kCell, At(6, 6), kIdentityOrientation, NewEntityID()));
        std::string record =
            saved.substr(0, saved.size() - tail.size()) + "Prisoner=" + std::to_string(c.id) + "\n-----\n";
        enttest::TTextSource source(record);
        ASSERT_TRUE(copy->Load(source.Filter()));
        // The record loads whatever the ID is; whether it names a character shows once PostLoad
        // has run.
        copy->PostLoad();
        EXPECT_EQ(copy->GetPrisoner() != nullptr, c.found) << c.id << ": only a character is made the prisoner";
        // The agent is still held by the first cell, so the copy gives it up before it is
        // destroyed.
        copy->SetPrisoner(nullptr);
        copy->Destroy();
    }
}

TEST_F(PrisonerTest, ThePrisonersScalesDriftAtTheDescriptionsRates) {
    auto* d = dynamic_cast<const TEntHoldingCellDescription*>(FindEntityDescription(kCell));
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->mPrisonerScaleUpdate[1], -1.0f);
    // The description set a rate for scale 1 alone; the line with the unknown name has changed
    // none of the others.
    for (int scale : {0, 2, 3, 4}) EXPECT_FLOAT_EQ(d->mPrisonerScaleUpdate[scale], 0.0f) << "unknown names are ignored";

    TEntHoldingCell* cell = Cell(At(3, 3));
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    cell->ImprisonCharacter(agent);
    // The performance counter is frozen so that the frame step comes from the advance below and
    // not from real time. The first Update sets the starting point and the second measures the
    // step.
    Win32FreezePerformanceCounter();
    GetGameTimer().SetRate(1.0f);
    GetGameTimer().ResetFrame();
    GetGameTimer().Update();
    // The counter runs at a billion ticks a second here, so a quarter second is 250,000,000 ticks.
    Win32AdvancePerformanceCounter(LONGLONG(0.25 * 1e9));
    GetGameTimer().Update();
    Win32ThawPerformanceCounter();
    float loyalty = agent->GetScale(1);
    float step = GetGameTimer().GetFrameStepSeconds();
    EXPECT_GT(step, 0.0f);
    cell->Process();
    // The rate is per second: at -1 a step of 0.25 s takes loyalty from 100 to 99.75. The step is
    // read from the timer, so the check holds for whatever step it reports.
    EXPECT_NEAR(agent->GetScale(1), loyalty - step, 1e-4f);
}

TEST_F(PrisonerTest, AReleaseWalksThePrisonerOutAndBackIntoTheGame) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    cell->ImprisonCharacter(agent);
    // The cell gives the prisoner up at once, while the walk out is still just queued.
    cell->ReleasePrisoner(true, false);
    EXPECT_EQ(cell->GetPrisoner(), nullptr);
    EXPECT_FALSE(agent->IsCaptured());
    // The prisoner turns to the door, waits for it to open, walks out without the usual movement
    // checks, as it starts inside the cell, and then changes its status back to that of a free
    // character.
    EXPECT_EQ(QueuedTypes(agent),
              (std::vector<int32_t>{kActionTurnToFace, kActionWait, kActionMoveNoChecks, kActionChangeMetaStatus}))
        << "the door was not open yet";
    EXPECT_EQ(cell->GetDoorState(), 5);
}

// The object menu of a cell: its live prisoner is freed or killed through
// the menu's buttons, which then close it.
class PrisonerMenuTest : public PrisonerTest {
protected:
    // The default state lies at the bottom of the stack, so a closed menu shows as the default
    // state being on top again.
    void SetUp() override {
        PrisonerTest::SetUp();
        SetGameGuiController(&mController);
        mController.PushUIState(&GetDefaultUIState(), -1);
    }
    // The states are popped while the controller is still registered; the dialogs go next and the
    // controller last.
    void TearDown() override {
        mController.PopToUIState(nullptr);
        DestroyContextDialogs();
        SetGameGuiController(nullptr);
        PrisonerTest::TearDown();
    }
    // Sends the same message as a request for an object menu in the game and returns the shared
    // object dialog. The reference holds until DestroyContextDialogs.
    TObjectContextDialog& Open(TEntity* object) {
        TGuiUserMessage open(&mController, UserObjectContextMenu, object);
        HandleUIStateMessage(&open);
        EXPECT_EQ(mController.GetUIState(-1), &GetObjectContextMenuState());
        return *GetContextDialogs()->mObject;
    }
    // The handler answers false when it has used the message, so false is the success here.
    void Click(TObjectContextDialog& menu, TSimpleButton& button) {
        TGuiButtonClickMessage click(&button);
        EXPECT_FALSE(menu.EventHandler(&click)) << "consumed";
    }
    TGameGuiController mController;
};

TEST_F(PrisonerMenuTest, FreeAndKillGiveTheirOrderAndCloseTheMenu) {
    const struct {
        bool mFree;
        const char* mEvent;
    } cases[] = {{true, "EVENT_PRISONER_RELEASE_ORDERED"}, {false, "EVENT_PRISONER_KILL_ORDERED"}};
    // Each case builds its own cell and prisoner and destroys them at the end, so the second
    // starts on an empty tile.
    for (const auto& c : cases) {
        TEntHoldingCell* cell = Cell(At(3, 3));
        TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
        cell->ImprisonCharacter(agent);
        // Imprisoning posts events of its own; dropping them leaves those of the click.
        TakeEvents();
        TObjectContextDialog& menu = Open(cell);
        ASSERT_FALSE(menu.mPrisonerFree.IsHidden()) << c.mEvent;
        Click(menu, c.mFree ? menu.mPrisonerFree : menu.mPrisonerKill);
        const std::vector<std::string> events = TakeEvents();
        EXPECT_NE(std::find(events.begin(), events.end(), c.mEvent), events.end()) << c.mEvent;
        EXPECT_TRUE(mController.IsDefaultStateOnTop()) << c.mEvent;
        agenttest::DestroyAllEntitiesAndEvents();
    }
}

// --- Collect incapacitated ---

TEST_F(PrisonerTest, ACollectedCharacterGoesToTheRoomOfItsIncapacitatingScale) {
    // The player's own people go where the scale that ran out can recover: 3 to the staff room, 2
    // to the archives, 4 and 0 to the barracks. Someone else's character is carried outdoors,
    // though the same scale 3 ran out.
    struct {
        int32_t scale;
        bool own;
        int32_t room;
    } cases[] = {{3, true, kRoomStaffRoom},
                 {2, true, kRoomArchives},
                 {4, true, kRoomBarracks},
                 {0, true, kRoomBarracks},
                 {3, false, kRoomOutdoors}};
    for (const auto& c : cases) {
        TEntAgent* character = agenttest::MakeAgent(At(5, 5));
        if (c.own) character->SetPlayer(mPlayer);
        character->Incapacitate(c.scale);
        EXPECT_EQ(TCollectIncapacitatedOrder::RoomTypeFor(character), c.room) << c.scale << " " << c.own;
    }
}

TEST_F(PrisonerTest, ACapturedEnemyIsTakenToAFreeCellByABasicMilitaryOrHenchmanMinion) {
    TEntHoldingCell* cell = Cell(At(8, 8));
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    agent->Incapacitate(0);
    agent->SetTag(kTagCapture, true);
    auto* order = new TCollectIncapacitatedOrder(agent);
    // Finding a destination also reserves it: the cell notes the agent as its incoming prisoner,
    // which keeps it from being given to a second one.
    TCollectIncapacitatedOrder::TDestination destination = order->FindDestination();
    EXPECT_TRUE(destination.mValid);
    EXPECT_EQ(destination.mCell, cell);
    EXPECT_EQ(cell->GetIncomingPrisoner(), agent) << "the cell is reserved";
    EXPECT_EQ(order->GetPriority(), TCollectIncapacitatedOrder::kPriority);

    AddMinionDescription(100, "Basic");
    AddMinionDescription(kScientist, "Science");
    TEntMinion* basic = AddMinion(100, mPlayer, At(4, 4));
    TEntMinion* scientist = AddMinion(kScientist, mPlayer, At(4, 4));
    // A suitability of 0 or more means the minion may take the order, and -1 turns it down.
    EXPECT_GE(order->GetSuitability(basic), 0.0f);
    EXPECT_EQ(order->GetSuitability(scientist), -1.0f);

    // Process answers false while the order goes on. The first call just moves the order to phase
    // 2, and the second queues the carrying.
    EXPECT_FALSE(order->Process(basic));
    EXPECT_EQ(order->GetCollectionPhase(), 2);
    EXPECT_FALSE(order->Process(basic));
    EXPECT_EQ(QueuedTypes(basic), std::vector<int32_t>{kActionMoveUnconsciousCharacter})
        << "an unconscious one is carried";
    // The order was made by hand and never finished, so the test has to cancel it.
    order->Cancel();
}

TEST_F(PrisonerTest, ThePhasesOfTheCollectionRecordAndLoad) {
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    auto* order = new TCollectIncapacitatedOrder(agent);
    order->SetCollectionPhase(6);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string text = sink.Text();
    EXPECT_NE(text.find("Incapacitated=" + std::to_string(agent->GetEntityID()) + "\nCollectionPhase=6\n"),
              std::string::npos);
    // The loaded order starts empty and takes its phase from the text alone. 6 is a phase set by
    // hand, so finding it again cannot come from a default.
    auto* loaded = new TCollectIncapacitatedOrder;
    enttest::TTextSource source(text);
    loaded->Load(source.Filter());
    EXPECT_EQ(loaded->GetCollectionPhase(), 6);
    order->Cancel();
    loaded->Cancel();
}

// --- Kill prisoner ---

TEST_F(PrisonerTest, AnExecutionerNeedsAWeaponWithoutAmmunition) {
    TEntHoldingCell* cell = Cell(At(8, 8));
    TGridTile* cellTile = WorldToTile(cell->GetPosition());
    cellTile->mOccupant = cell; // the cell's footprint
    // The agent stands where the cell is, so the cell's tile ties the two together when the order
    // looks for the prisoner.
    TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition());
    cell->ImprisonCharacter(agent);
    auto* order = new TKillPrisonerOrder(agent);

    AddMinionDescription(kScientist, "Science");
    TEntMinion* scientist = AddMinion(kScientist, mPlayer, At(4, 4));
    EXPECT_EQ(order->GetSuitability(scientist), -1.0f) << "no weapon and a class that fetches none";

    // The launcher names this shell as its ammunition, so the shell is described first. It is the
    // Ammo line that makes the launcher unfit for an execution.
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n",
                                  "04765_Shell.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Launcher\n---\n---\nItemType=Weapon\n---\nRange=20\n"
                                  "Ammo=4765\n",
                                  "04766_Launcher.desc");
    AddMinionDescription(kMilitary, "Military");
    TEntMinion* soldier = AddMinion(kMilitary, mPlayer, At(4, 4));
    auto* launcher = dynamic_cast<TEntItem*>(CreateEntity(4766, At(4, 4), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(launcher, nullptr);
    soldier->AddInventoryItem(launcher, 0, 3);
    // The soldier carries the launcher, but a weapon that needs ammunition is passed over, so he
    // counts as having none.
    EXPECT_EQ(TKillPrisonerOrder::FindUsableWeapon(soldier), nullptr);
    EXPECT_EQ(order->GetSuitability(soldier), -1.0f) << "treated as unarmed, and no rack offers a weapon";
    // True means the order is done with this minion: it gives up rather than wait, and queues
    // nothing on him.
    EXPECT_TRUE(order->Process(soldier)) << "the only long-range weapon needs ammunition: the order is given up";
    EXPECT_FALSE(soldier->HasActions());

    // The prisoner is taken out of the cell while the order stands. The flag is cleared next, so
    // finding it set afterwards is the order's doing.
    cell->SetPrisoner(nullptr);
    agent->SetResetIncapacitatedOrder(false);
    EXPECT_FALSE(order->Process(soldier));
    EXPECT_TRUE(agent->GetResetIncapacitatedOrder()) << "a prisoner out of its cell has its orders rebuilt";
    order->Cancel();
    // The tile was given a bare pointer by hand, so it is cleared before the cell is destroyed.
    cellTile->mOccupant = nullptr;
}

// A soldier whose only long-range weapon needs ammunition is an executioner
// who fetches his weapon: a rack offering a rifle that needs none arms him,
// and he shoots the prisoner with it.
TEST_F(PrisonerTest, ASoldierWithOnlyAnAmmunitionWeaponFetchesARifleFromTheRackAndExecutes) {
    TEntHoldingCell* cell = Cell(At(8, 8));
    TGridTile* cellTile = WorldToTile(cell->GetPosition());
    cellTile->mOccupant = cell;
    TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition());
    cell->ImprisonCharacter(agent);
    auto* order = new TKillPrisonerOrder(agent);
    // The order may end by itself during the run, so its ID is kept; the pointer cannot be relied
    // on afterwards.
    const int32_t orderID = order->GetOrderID();

    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n",
                                  "04765_Shell.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Launcher\n---\n---\nItemType=Weapon\n---\nRange=20\n"
                                  "Ammo=4765\n",
                                  "04766_Launcher.desc");
    // With no Ammo line the rifle is one that FindUsableWeapon accepts.
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n"
                                  "ItemVisiblyCarried=true\n---\nRange=20\nWeaponType=Rifle\n",
                                  "04767_Rifle.desc");
    // The rack offers description 4767, the rifle, and has one slot at its Take hotspot, where the
    // soldier can stand to fetch it.
    worldtest::AddDescriptionText("ObjType=EquipmentStorage\nObjName=Rack\nHotspot\nHotspotName=Take\n"
                                  "HotspotPosition=0,-1,0\n---\nHealth=10\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=AccessibilityDummy\nHotspotName=Take\n---\n"
                                  "NumItemsDisplayed=1\nNumItemsSupported=4\nEquipmentID=4767\n",
                                  "04768_Rack.desc");
    // The soldier is described in full here because he must be allowed both weapons, the launcher
    // he carries and the rifle he is to fetch.
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Soldier\n---\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\n---\nWeaponID=4766\nWeaponID=4767\n---\n---\n"
                                  "AdvancementSchemeType=Military\n",
                                  "00104_Soldier.desc");
    auto* rack = dynamic_cast<TEntEquipmentStorage*>(CreateEntity(4768, At(4, 8), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(rack, nullptr);
    rack->AddToGame(mPlayer);
    rack->SetStatus(0);
    TEntMinion* soldier = AddMinion(kMilitary, mPlayer, At(4, 4));
    auto* launcher = dynamic_cast<TEntItem*>(CreateEntity(4766, At(4, 4), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(launcher, nullptr);
    soldier->AddInventoryItem(launcher, 0, 3);
    mClock.Step(0.25);
    rack->Process(); // the rack counts its supply in its frame
    EXPECT_GT(order->GetSuitability(soldier), 0.0f) << "a rack offers a rifle";

    Manager().AssignMinion(soldier, order);
    // At most 1800 frames of 1/30 s, a minute of game time. The loop ends as soon as the prisoner
    // is no longer conscious.
    for (int frame = 0; frame < 30 * 60 && agent->IsConscious(); ++frame) {
        mClock.Step(1.0 / 30.0);
        // The manager runs before the characters, so actions queued by an order are played in the
        // same frame.
        Manager().Process();
        for (TEntity* entity :
             {static_cast<TEntity*>(rack), static_cast<TEntity*>(soldier), static_cast<TEntity*>(agent)})
            if (entity->IsActive()) entity->Process();
    }
    TEntItem* rifle = TKillPrisonerOrder::FindUsableWeapon(soldier);
    ASSERT_NE(rifle, nullptr) << "fetched from the rack";
    EXPECT_EQ(rifle->GetDescription()->GetDescriptionID(), 4767u);
    EXPECT_FALSE(agent->IsConscious()) << "executed";
    EXPECT_EQ(agent->GetScale(kScaleHealth), 0.0f);
    // Looked up by ID, since an order that ended with the execution is no longer there to cancel.
    if (TMinionOrder* left = Manager().FindOrder(orderID)) left->Cancel();
    cellTile->mOccupant = nullptr;
}

TEST_F(PrisonerTest, AKilledCaptiveOfTheManglingCellDiesAtItsDoorAndOtherCellsCallAnExecutioner) {
    AddCellDescription("", TEntHoldingCell::kManglingCellDescription);
    // In the mangling cell the captive does it all itself: it walks to the door, turns, uses the
    // item and takes the damage, with its imprisonment still queued behind.
    const std::vector<int32_t> mangled = {kActionMoveNoChecks, kActionTurnToFace, kActionUseItem, kActionDamageEntity,
                                          kActionImprisoned};
    // Three outcomes: a mortal captive of the mangling cell dies at its door, one with immortality
    // 1 walks there and escapes, and in an ordinary cell the captive stays put while a kill order
    // calls a minion.
    struct {
        uint32_t cell;
        int32_t immortality;
        std::vector<int32_t> queue;
        bool executioner;
        bool escapes;
    } cases[] = {{TEntHoldingCell::kManglingCellDescription, 0, mangled, false, false},
                 {TEntHoldingCell::kManglingCellDescription, 1, {kActionMoveNoChecks, kActionImprisoned}, false, true},
                 {kCell, 0, {kActionImprisoned}, true, false}};
    for (const auto& c : cases) {
        auto* cell =
            dynamic_cast<TEntHoldingCell*>(CreateEntity(c.cell, At(8, 8), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(cell, nullptr);
        cell->AddToGame(mPlayer);
        cell->SetStatus(0);
        TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition());
        agent->SetImmortalityType(c.immortality);
        cell->ImprisonCharacter(agent);
        // The tag set here is the plain kill. As the agent sits in a cell, updating its order
        // turns the tag into the captive's one.
        agent->SetTag(kTagKill, true);
        agent->UpdateIncapacitatedOrder();
        EXPECT_EQ(agent->GetCharacterTag(), kTagKillCaptive);
        EXPECT_EQ(QueuedTypes(agent), c.queue) << c.cell;
        // The mangling cell needs no minion, so there may be no order here, and the cast of a null
        // pointer gives null as well.
        TMinionOrder* order = Manager().FindOrder(int32_t(agent->GetIncapacitatedOrderID()));
        EXPECT_EQ(dynamic_cast<TKillPrisonerOrder*>(order) != nullptr, c.executioner) << c.cell;
        EXPECT_EQ((agent->GetAgentFlags() & kAgentEscapeSucceeded) != 0, c.escapes) << c.cell;
        // The case with the full queue goes on to the death; in the others nobody dies at the
        // door.
        if (c.queue == mangled) {
            // Handed to the cell, the prisoner plays its death first.
            cell->ReceiveItem(agent);
            ASSERT_GE(QueuedTypes(agent).size(), 2u);
            // The death goes to the front, ahead of all that was queued, so it is the action
            // played next.
            auto* death = dynamic_cast<TCEntityActionAnim*>(agent->GetActionQueue().GetActions().front());
            ASSERT_NE(death, nullptr);
            EXPECT_EQ(death->GetAnimID(), TResource::StrToID("death_cubicle"));
        }
        if (order) order->Cancel();
        // Empties the cell so that the next case can put its own on the same place.
        cell->ReleasePrisoner(true, false);
    }
}

// --- Torture ---

class TortureTest : public PrisonerTest {
protected:
    void SetUp() override {
        PrisonerTest::SetUp();
        // The slots are listed left, prisoner, right, so the victim's has index 1 and the
        // torturers' 0 and 2. The ratings 7, 8 and 9 differ, so a test can tell that each came
        // back to its own value.
        worldtest::AddDescriptionText(
            "ObjType=Object\nObjName=Rack\nHotspot\nHotspotName=pos_dummy_prisoner\nHotspotPosition=0,0,0\n"
            "Hotspot\nHotspotName=pos_dummy_left\nHotspotPosition=-1,0,0\nHotspot\nHotspotName=pos_dummy_right\n"
            "HotspotPosition=1,0,0\n---\nHealth=100\nEvidenceRating=7\nValueRating=8\nThreatRating=9\n---\n---\n"
            "NumInteractionSlots=3\nInteractionReason=Torturing\nHotspotName=pos_dummy_left\n"
            "InteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n"
            "InteractionReason=Torturing\nHotspotName=pos_dummy_right\n",
            std::to_string(kRack) + "_Rack.desc");
        mRack = dynamic_cast<TEntObject*>(CreateEntity(kRack, At(8, 8), kIdentityOrientation, NewEntityID()));
        mRack->AddToGame(mPlayer);
        mRack->SetStatus(0);
        // The victim lies on the rack itself. The torture object and the send-to tag are what mark
        // it as meant for this rack.
        mVictim = agenttest::MakeAgent(At(8, 8));
        mVictim->SetTortureObject(mRack);
        mVictim->SetTag(kTagSendTo, true);
    }
    TEntObject* mRack = nullptr;
    TEntAgent* mVictim = nullptr;
};

TEST_F(TortureTest, TheOrderBooksOneVictimSlotAndATorturerSlotForEachOther) {
    auto* order = new TTortureOrder(mVictim, mRack);
    // The victim's slot is the one at the prisoner hotspot; each other torturing slot wants one
    // minion, so two are needed.
    EXPECT_EQ(order->GetVictimSlot(), 1);
    EXPECT_EQ(order->GetTorturerSlots(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(order->GetRequiredMinions(), 2);
    EXPECT_FALSE(order->IsWaitingForBooking());
    // Bookings are asked by object and slot, not through an order, so one order can see what
    // another holds.
    EXPECT_TRUE(TTortureOrder::IsSlotBooked(mRack, 1));

    auto* second = new TTortureOrder(mVictim, mRack);
    EXPECT_TRUE(second->IsWaitingForBooking()) << "the slots are booked by the first torture";
    // Without a priority a waiting order draws no minions away from work they could be doing.
    EXPECT_EQ(second->GetPriority(), kPriorityNone);
    second->Cancel();
    order->Cancel();
    EXPECT_FALSE(TTortureOrder::IsSlotBooked(mRack, 1)) << "the order that goes frees its slots";
}

// Placed, each torturer turns the way its hotspot points; a torturer 7 units
// from the victim still keeps it from recovering.
TEST_F(TortureTest, TorturersFaceAlongTheirHotspotsAndNoneWithinSevenLetsTheVictimRecover) {
    AddMinionDescription(kMilitary, "Military");
    TVector3 rack = mRack->GetPosition();
    // Each minion already stands at its own hotspot, one unit to either side of the rack, so
    // nobody has to walk first.
    TEntMinion* left = AddMinion(kMilitary, mPlayer, TVector3(rack.x - 1.0f, rack.y, rack.z));
    TEntMinion* right = AddMinion(kMilitary, mPlayer, TVector3(rack.x + 1.0f, rack.y, rack.z));
    auto* order = new TTortureOrder(mVictim, mRack);
    ASSERT_EQ(order->GetRequiredMinions(), 2);
    for (TEntMinion* minion : {left, right}) {
        // Turns both minions away from the direction of their hotspots, so that facing it takes a
        // turn.
        minion->SetHeading(3.14159f);
        Manager().AssignMinion(minion, order);
    }
    // The phase is set by hand to skip the gathering. Processing one torturer then queues the turn
    // for both.
    order->SetPhase(TTortureOrder::kPlace);
    order->Process(left);
    for (auto [minion, x] : {std::pair{left, -1.0f}, {right, 1.0f}}) {
        TCEntityActionTurnToFace* turn = nullptr;
        for (TCEntityAction* action : minion->GetActionQueue().GetActions())
            if (auto* found = dynamic_cast<TCEntityActionTurnToFace*>(action)) turn = found;
        ASSERT_NE(turn, nullptr) << x;
        // The point to face lies one unit ahead of the minion's own hotspot: x is kept and y is
        // one more. Facing the rack would give its x instead.
        EXPECT_NEAR(turn->GetTarget().x, rack.x + x, 1e-4f);
        EXPECT_NEAR(turn->GetTarget().y, rack.y + 1.0f, 1e-4f) << "along the hotspot, not at the rack";
    }
    // A character on its own, neither interacting nor busy.
    TEntAgent* lying = agenttest::MakeAgent(At(2, 2));
    const TVector3& at = lying->GetPosition();
    // The nearest torturer decides. At 7 units the right one still prevents recovery although the
    // left one is at 9; at 7.5 nobody is near enough.
    right->SetPosition(TVector3(at.x, at.y + 7.0f, at.z));
    left->SetPosition(TVector3(at.x, at.y + 9.0f, at.z));
    EXPECT_FALSE(order->AllowsRecovery(lying));
    right->SetPosition(TVector3(at.x, at.y + 7.5f, at.z));
    EXPECT_TRUE(order->AllowsRecovery(lying));
    order->Cancel();
}

TEST_F(TortureTest, ASuccessIsPostedTwiceAndTheRatingsComeBack) {
    // With scale 2 empty the torture succeeds and the agent is ignored from then on; at 50 it
    // fails and the agent is wanted as a captive again.
    struct {
        bool depleted;
        size_t succeeded;
        size_t failed;
        int32_t tag;
    } cases[] = {{true, 2, 0, kTagIgnore}, {false, 0, 1, kTagCapture}};
    for (const auto& c : cases) {
        mVictim->SetTag(kTagSendTo, true);
        mVictim->SetTortureObject(mRack);
        mVictim->SetScale(2, c.depleted ? 0.0f : 50.0f);
        auto* order = new TTortureOrder(mVictim, mRack);
        // While the torture runs the rack's first rating goes from 7 to 100, it gives off heat and
        // has an area effect; Finish has to undo these.
        order->StartTorture();
        EXPECT_FLOAT_EQ(mRack->GetRating(0), 100.0f);
        EXPECT_FLOAT_EQ(mRack->GetHeatGenerated(), 2.0f);
        EXPECT_NE(order->GetAreaEffect(), nullptr);
        // Drops the events of the start so that the counts below cover the ending alone.
        TakeEvents();
        // Succeed posts the event and Finish posts it again for a victim with an empty scale,
        // which makes two. Without Succeed, Finish posts one failure.
        if (mVictim->HasDepletedScale()) order->Succeed();
        order->Finish();
        std::vector<std::string> events = TakeEvents();
        EXPECT_EQ(size_t(std::count(events.begin(), events.end(), "EVENT_TORTURE_SUCCEEDED")), c.succeeded);
        EXPECT_EQ(size_t(std::count(events.begin(), events.end(), "EVENT_TORTURE_FAILED")), c.failed);
        EXPECT_EQ(mVictim->GetCharacterTag(), c.tag);
        EXPECT_EQ(mVictim->GetTortureObject(), nullptr);
        // The ratings come back as the description has them, 7, 8 and 9.
        EXPECT_FLOAT_EQ(mRack->GetRating(0), 7.0f);
        EXPECT_FLOAT_EQ(mRack->GetRating(1), 8.0f);
        EXPECT_FLOAT_EQ(mRack->GetRating(2), 9.0f);
        EXPECT_EQ(order->GetAreaEffect(), nullptr);
        // Frees the slots, or the next case's order would wait for its booking.
        order->Cancel();
    }
}

TEST_F(TortureTest, AnAgentThatTrainsTorturersAdvancesTheFirstBasicTorturerAndItsObjectiveIsHad) {
    // 105 ties the pieces together: the trainer teaches it and the basic minion's advancement
    // route leads to it.
    constexpr uint32_t kTrainer = agenttest::kAgent + 1;
    constexpr uint32_t kBasic = 100;
    constexpr uint32_t kTrainedInto = 105;
    agenttest::AddAgentDescription(kTrainer, "Health=100\nSmarts=100\n",
                                   "TortureTrainingDescriptionID=105\nInformationEntity=Steal_The_Plans\n");
    AddMinionDescription(kBasic, "Basic", "AdvancementRoute=105\n");
    AddMinionDescription(kMilitary, "Military");
    TEntAgent* trainer = agenttest::MakeAgent(At(8, 8), kTrainer);
    trainer->SetTortureObject(mRack);
    // The guard is assigned before the basic minion, so that picking simply the first torturer
    // would show as an error.
    TEntMinion* guard = AddMinion(kMilitary, mPlayer, At(6, 8));
    TEntMinion* basic = AddMinion(kBasic, mPlayer, At(10, 8));
    uint32_t objective = TResource::StrToID("Steal_The_Plans");
    // The objective starts at status 1, and the success must move it to 2. Its ID comes from the
    // name in the trainer's InformationEntity line.
    mPlayer->GetObjectives()->SetStatus(objective, 1, 0);

    auto* order = new TTortureOrder(trainer, mRack);
    EXPECT_EQ(order->GetSuitability(guard), -1.0f) << "only a basic minion learns from it";
    EXPECT_GE(order->GetSuitability(basic), 0.0f);
    Manager().AssignMinion(guard, order);
    Manager().AssignMinion(basic, order);
    // Success does three things at once: it advances the basic minion, takes the trainer's health
    // to 0 and completes the objective.
    order->Succeed();
    ASSERT_EQ(basic->GetAdvancementProgress().size(), 1u);
    EXPECT_EQ(basic->GetAdvancementProgress()[0].mScheme, kTrainedInto);
    EXPECT_FLOAT_EQ(basic->GetAdvancementProgress()[0].mProgress, 101.0f);
    EXPECT_TRUE(guard->GetAdvancementProgress().empty()) << "the guard before it learns nothing";
    EXPECT_FLOAT_EQ(trainer->GetScale(0), 0.0f) << "the trainer does not live through it";
    EXPECT_EQ(mPlayer->GetObjectives()->GetStatus(objective), 2) << "the information is had";

    // An agent that trains nobody takes any torturer and keeps its Health
    // (on the rack the first torture has let go of).
    order->Cancel();
    // This agent has no training line, so the guard whom the first order refused is accepted, and
    // the victim's health stays at 100.
    auto* plain = new TTortureOrder(mVictim, mRack);
    EXPECT_GE(plain->GetSuitability(guard), 0.0f);
    plain->Succeed();
    EXPECT_FLOAT_EQ(mVictim->GetScale(0), 100.0f);
    plain->Cancel();
}

TEST_F(TortureTest, TheTortureGathersCheeringOnlookersUntilItEnds) {
    auto* order = new TTortureOrder(mVictim, mRack);
    order->StartTorture();
    auto* cheer = dynamic_cast<TCheerOrder*>(order->GetCheerOrder());
    ASSERT_NE(cheer, nullptr);
    // The onlookers cheer a place, not an entity, so the cheer entity is null and the point is the
    // rack's position.
    EXPECT_EQ(cheer->GetCheerPoint(), mRack->GetPosition());
    EXPECT_EQ(cheer->GetCheerEntity(), nullptr);
    EXPECT_FLOAT_EQ(cheer->GetCheerRange(), 15.0f);
    EXPECT_FLOAT_EQ(cheer->GetCheerDuration(), TCheerOrder::kUnlimited);
    EXPECT_EQ(cheer->GetCheerTypes(), TCheerOrder::kApplaud | TCheerOrder::kWhoop);
    // The test takes a reference of its own, since Finish lets the cheer order go and the test
    // still has to ask it whether it is deleted. Release below gives it back.
    cheer->AddRef();
    order->Finish();
    EXPECT_EQ(order->GetCheerOrder(), nullptr);
    EXPECT_TRUE(cheer->IsDeleted()) << "the onlookers are sent back to work";
    cheer->Release();
    order->Cancel();
}

// Two prisoners sent to one rack. The second's torture waits for the
// slots the first has booked: it takes no minion meanwhile, not even the one
// its prisoner's collect order hands on, and books nothing. When the first
// torture is called off the second books the rack and its torturers get to
// work; it fails (its prisoner knocked out), tells of it once however many
// torturers ask and when it is replaced, and leaves the rack free.
TEST_F(TortureTest, ATortureWaitingForABookedRackTakesTheRackInTurnAndFailsOnce) {
    AddMinionDescription(kMilitary, "Military");
    const TVector3 rack = mRack->GetPosition();
    // One torturer stands at its place; the other has a walk to make.
    TEntMinion* left = AddMinion(kMilitary, mPlayer, TVector3(rack.x - 1.0f, rack.y, rack.z));
    TEntMinion* right = AddMinion(kMilitary, mPlayer, TVector3(rack.x + 3.0f, rack.y, rack.z));
    // A tick runs the order manager alone. Characters move on just when the test calls their
    // Process, so nobody walks or recovers by chance.
    auto tick = [&] {
        mClock.Step(0.1);
        Manager().Process();
    };
    // The order is looked up by ID each time because a reset replaces it and leaves old pointers
    // behind.
    auto orderOf = [&](TEntCharacter* prisoner) {
        return Manager().FindOrder(int32_t(prisoner->GetIncapacitatedOrderID()));
    };
    // The first prisoner's torture books the rack.
    mVictim->SetPosition(At(2, 2));
    mVictim->SetCaptured(true);
    // A reset is just a request; the character builds the new order in its own Process.
    mVictim->RequestIncapacitatedOrderReset();
    mVictim->Process();
    auto* first = dynamic_cast<TTortureOrder*>(orderOf(mVictim));
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->IsWaitingForBooking());

    // The second, on the rack's prisoner place, is being collected by a
    // minion when it is sent to the rack.
    TEntAgent* second = agenttest::MakeAgent(rack);
    // With the capture tag the prisoner first asks to be collected, which gives it the order with
    // a minion that the test needs.
    second->SetTag(kTagCapture, true);
    second->SetCaptured(true);
    second->RequestIncapacitatedOrderReset();
    second->Process();
    TMinionOrder* collect = orderOf(second);
    ASSERT_NE(dynamic_cast<TCollectIncapacitatedOrder*>(collect), nullptr);
    ASSERT_TRUE(Manager().AssignMinion(left, collect));
    second->SetTortureObject(mRack);
    // The send-to tag and the torture object turn the next order into a torture. The rack is
    // booked, so that order can just wait.
    second->SetTag(kTagSendTo, true);
    second->RequestIncapacitatedOrderReset();
    second->Process();
    auto* waiting = dynamic_cast<TTortureOrder*>(orderOf(second));
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->IsWaitingForBooking());
    EXPECT_EQ(waiting->GetAssignedCount(), 0) << "the collector is not handed over";
    // The collector is set free instead of being kept by an order that cannot use him yet.
    EXPECT_EQ(left->GetOrder(), nullptr);
    // Twenty ticks are two seconds, in which the manager has every chance to hand the waiting
    // order a minion.
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(waiting->GetAssignedCount(), 0);
    EXPECT_TRUE(waiting->IsWaitingForBooking());

    // The first torture is called off: its prisoner goes back to its cell.
    mVictim->SetTag(kTagCapture, true);
    mVictim->RequestIncapacitatedOrderReset();
    mVictim->Process();
    ASSERT_EQ(Manager().FindOrder(waiting->GetOrderID()), waiting);
    tick();
    EXPECT_FALSE(waiting->IsWaitingForBooking()) << "the rack is booked in turn";
    EXPECT_TRUE(TTortureOrder::IsSlotBooked(mRack, waiting->GetVictimSlot()));
    // Once the rack is booked the order takes minions again, and a tick with both of them starts
    // the placing phase.
    ASSERT_TRUE(Manager().AssignMinion(left, waiting));
    ASSERT_TRUE(Manager().AssignMinion(right, waiting));
    tick();
    EXPECT_EQ(waiting->GetPhase(), TTortureOrder::kPlace) << "its torturers take their places";

    // Drops earlier events so that the single failure can be counted. The ID is kept because the
    // order is about to go.
    TakeEvents();
    const int32_t waitingID = waiting->GetOrderID();
    second->Incapacitate(kIncapacitatedForced);
    // Two ticks let the order be processed for its torturers more than once before the prisoner
    // replaces it; the failure must still be told once.
    tick();
    tick();
    second->Process();
    EXPECT_NE(int32_t(second->GetIncapacitatedOrderID()), waitingID) << "replaced";
    const std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EVENT_TORTURE_FAILED"), 1);
    // A failed and replaced torture must hold no slot, or the next one would wait for ever.
    for (int32_t slot = 0; slot < mRack->GetSlotCount(); ++slot)
        EXPECT_FALSE(TTortureOrder::IsSlotBooked(mRack, slot)) << slot;
}

TEST_F(TortureTest, ASuperAgentsTortureIsPutOnTheAvatarsListToWitness) {
    worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Super\n---\nHealth=50\nSmarts=50\n---\n---\n---\n",
                                  "04770_Super.desc");
    worldtest::AddDescriptionText("ObjType=Dravex\nObjName=Avatar\n---\nHealth=50\n---\n", "04771_Avatar.desc");
    auto* super = dynamic_cast<TEntSuperAgent*>(CreateEntity(4770, At(8, 8), kIdentityOrientation, NewEntityID()));
    auto* avatar = dynamic_cast<TEntDravex*>(CreateEntity(4771, At(2, 2), kIdentityOrientation, NewEntityID()));
    ASSERT_TRUE(super && avatar);
    super->AddToGame(nullptr);
    avatar->AddToGame(mPlayer);
    // The order finds the avatar through the player, who holds it by entity ID, so both must be
    // set before the torture begins.
    mPlayer->SetDravexEntityID(avatar->GetEntityID());
    super->SetTortureObject(mRack);
    AddMinionDescription(kMilitary, "Military");
    TEntMinion* torturer = AddMinion(kMilitary, mPlayer, At(4, 4));

    auto* order = new TTortureOrder(super, mRack);
    // The torturer is handed in without being assigned. This one call brings the order to the
    // placing phase and puts the rack's ID on the avatar's list.
    order->Process(torturer);
    EXPECT_EQ(order->GetPhase(), TTortureOrder::kPlace);
    EXPECT_EQ(avatar->GetTortureToWitness(), (std::vector<uint32_t>{mRack->GetEntityID()}));
    order->Cancel();
    EXPECT_TRUE(avatar->GetTortureToWitness().empty()) << "a torture called off is not watched";
    // The avatar is destroyed with the test, so the player must not keep its ID.
    mPlayer->SetDravexEntityID(0);
}

TEST_F(TortureTest, TheRecordKeepsThePhaseObjectAndCell) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    // The victim is imprisoned before the order is made, because the order notes at its start
    // which cell the victim came from.
    cell->ImprisonCharacter(mVictim);
    auto* order = new TTortureOrder(mVictim, mRack);
    EXPECT_EQ(order->GetStartingCell(), cell);
    order->SetPhase(TTortureOrder::kTorturing);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string text = sink.Text();
    // The torturing phase is written as 4, followed by the rack and the cell as entity IDs.
    EXPECT_NE(text.find("Phase=4\nTortureObject=" + std::to_string(mRack->GetEntityID()) +
                        "\nStartingCell=" + std::to_string(cell->GetEntityID()) + "\n"),
              std::string::npos);
    // Cancelled before the load, so that the loaded order finds the rack's slots free.
    order->Cancel();

    // A cell ID that names the object is refused.
    std::string swapped = text + "StartingCell=" + std::to_string(mRack->GetEntityID()) + "\n";
    auto* loaded = new TTortureOrder;
    enttest::TTextSource source(swapped);
    loaded->Load(source.Filter());
    // The IDs are checked once all is loaded: the rack is an object and is kept, but it is no
    // holding cell and so gives no starting cell.
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetTortureObject(), mRack);
    EXPECT_EQ(loaded->GetStartingCell(), nullptr);
    EXPECT_EQ(loaded->GetPhase(), TTortureOrder::kTorturing);
    EXPECT_NE(loaded->GetAreaEffect(), nullptr) << "a torture in progress gets its area effect back";
    loaded->Cancel();
}

} // namespace

namespace {

TEST_F(PrisonerTest, AnIncapacitatedCharacterAsksForItsCollectOrderOnce) {
    TEntAgent* agent = agenttest::MakeAgent(At(3, 3));
    // With this scale at 0 the character cannot get up between the frames, which would end its
    // need for an order.
    agent->SetScale(3, 0.0f); // stays down
    agent->Incapacitate(3);
    agent->Process();
    TMinionOrder* order = Manager().FindOrder(int32_t(agent->GetIncapacitatedOrderID()));
    ASSERT_NE(dynamic_cast<TCollectIncapacitatedOrder*>(order), nullptr);
    EXPECT_EQ(dynamic_cast<TCollectIncapacitatedOrder*>(order)->GetIncapacitated(), agent);
    // A second frame must find the order already there and not add another.
    agent->Process();
    EXPECT_EQ(Manager().FindOrder(int32_t(agent->GetIncapacitatedOrderID())), order) << "the order is kept";

    // The old order is gone after the reset, so it is compared by ID and not by pointer.
    int32_t oldID = order->GetOrderID();
    agent->RequestIncapacitatedOrderReset();
    agent->Process();
    EXPECT_NE(Manager().FindOrder(int32_t(agent->GetIncapacitatedOrderID())), nullptr);
    EXPECT_NE(int32_t(agent->GetIncapacitatedOrderID()), oldID) << "a reset replaces the order";
    EXPECT_EQ(Manager().FindOrder(oldID), nullptr);
    EXPECT_FALSE(agent->GetResetIncapacitatedOrder());
}

// --- Taking a prisoner elsewhere (the dispatch's prisoner mover) ---

TEST_F(PrisonerTest, APrisonerTakenToADeviceIsTaggedForItAndBetweenCellsNothingHappens) {
    TEntHoldingCell* cell = Cell(At(3, 3));
    TEntHoldingCell* other = Cell(At(6, 3));
    // This rack has no interaction slots and so no place for a prisoner.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Rack\n---\nHealth=100\n---\n---\n", "4761_Rack.desc");
    auto* rack = dynamic_cast<TEntObject*>(CreateEntity(4761, At(9, 3), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(rack, nullptr);
    rack->AddToGame(mPlayer);
    TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition());
    cell->ImprisonCharacter(agent);
    ASSERT_EQ(cell->GetPrisoner(), agent);
    TakeEvents();

    EXPECT_FALSE(TPrisonerMover::AcceptsPrisoner(cell, other)) << "from a cell to a cell";
    EXPECT_FALSE(TPrisonerMover::AcceptsPrisoner(cell, rack)) << "a device without a prisoner place";
    const int32_t tag = agent->GetCharacterTag();
    // Cleared first, so that the flag shows whether taking the prisoner asked for a new order: not
    // between two cells, but for the rack.
    agent->SetResetIncapacitatedOrder(false);
    TPrisonerMover::TakePrisoner(cell, other);
    EXPECT_EQ(agent->GetCharacterTag(), tag);
    EXPECT_FALSE(agent->GetResetIncapacitatedOrder());

    // TakePrisoner does not ask AcceptsPrisoner, which refused this rack above; the caller has to
    // check that first.
    TPrisonerMover::TakePrisoner(cell, rack);
    EXPECT_EQ(agent->GetCharacterTag(), kTagSendTo) << "tag value 4: to the device";
    EXPECT_EQ(agent->GetTortureObject(), rack);
    EXPECT_TRUE(agent->GetResetIncapacitatedOrder());
    const std::vector<std::string> events = TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "EVENT_TORTURE_ORDERED"), events.end());

    // The interrogation order opens the dispatch with the prisoner mover.
    EXPECT_TRUE(InterrogatePrisoner(cell));
    auto* dispatch = dynamic_cast<TMoverDispatch*>(GetEntityDispatchState().GetDispatchHandler());
    ASSERT_NE(dispatch, nullptr);
    EXPECT_NE(dynamic_cast<TPrisonerMover*>(dispatch->GetMover()), nullptr);
    EXPECT_TRUE(dispatch->IsValid());
    // The dispatch state is shared, so the handler is taken out again, and the agent forgets the
    // rack before both are destroyed.
    GetEntityDispatchState().SetDispatchHandler(nullptr);
    agent->SetTortureObject(nullptr);
}

} // namespace

namespace {

// --- Imprisoned captives: idle scenes and escapes ---

// A captive whose animator has the scenes steps to the cell's door, turns to
// the stop point and plays one, then stays imprisoned; without them it only
// waits for the next timer.
TEST_F(PrisonerTest, AnImprisonedCaptiveStepsToTheDoorForItsIdleScene) {
    // The cell's model has the near-door dummy one unit along x, and the prisoner's model adds two
    // prison scenes to the walking ones.
    std::map<std::string, std::string> models = {
        {"cell.gr2", "Radius=1\nDummy=pos_dummy_near_door,1,0,0,0,0,1\n"},
        {"prisoner.gr2", std::string(animtest::kWalkerModel) + "Animation=in_prison1,2\nAnimation=in_prison2,2\n"}};
    animtest::UseModelTable(models);
    AddCellDescription("", 4763);
    worldtest::AddDescriptionText(
        "ObjType=HoldingCell\nObjName=Cell\nFilename=cell.gr2\n---\nHealth=100\n---\n---\n---\n", "4764_Cell.desc");
    agenttest::AddAgentDescription(3150, "Filename=prisoner.gr2\nHealth=100\nSmarts=0\n");
    // Once with both models and once without, in cells three columns apart.
    for (bool scenes : {true, false}) {
        auto* cell = dynamic_cast<TEntHoldingCell*>(
            CreateEntity(scenes ? 4764 : kCell, At(scenes ? 3 : 6, 3), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(cell, nullptr);
        cell->AddToGame(mPlayer);
        cell->SetStatus(0);
        TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition(), scenes ? 3150 : agenttest::kAgent);
        agent->SetTag(kTagCapture, true);
        cell->ImprisonCharacter(agent);
        // Imprisoning queues an action of its own. It is cleared and replaced by one the test
        // holds, so that its timer can be read.
        agent->ClearActions(2);
        auto* imprisoned = new TCEntityActionImprisoned(cell);
        agent->QueueAction(imprisoned, 0);
        // 29 s are just short of the first wait of 30 s, so nothing may happen yet; 2 s more bring
        // it to 31.
        mClock.Step(29.0);
        agent->Process();
        EXPECT_EQ(QueuedTypes(agent), std::vector<int32_t>{kActionImprisoned});
        mClock.Step(2.0);
        agent->Process();
        if (scenes) {
            EXPECT_EQ(QueuedTypes(agent),
                      (std::vector<int32_t>{kActionMoveNoChecks, kActionTurnToFace, kActionAnim, kActionImprisoned}));
            auto* move = dynamic_cast<TCEntityActionMoveNoChecks*>(agent->GetCurrentAction());
            ASSERT_NE(move, nullptr);
            // The walk goes to the dummy, one unit along x from the cell, and not to the cell's
            // middle.
            EXPECT_FLOAT_EQ(move->GetTarget().x, cell->GetPosition().x + 1.0f) << "the door dummy";
        } else {
            EXPECT_EQ(QueuedTypes(agent), std::vector<int32_t>{kActionImprisoned});
            // Without scenes the queue stays as it was, but the wait has been started again and
            // the timer reads less than 30.
            EXPECT_LT(imprisoned->GetTimer(), 30.0f);
        }
    }
    TElementClump::SetModelSource(nullptr);
}

// The imprisoned agent of a law agency's group tries to escape by itself; a
// cell whose way out it cannot walk lets it go at its first attempt.
TEST_F(PrisonerTest, AnImprisonedAgentEscapesAtItsFirstAttemptFromACellItCannotLeave) {
    TEntHoldingCell* cell = DoorCell();
    ASSERT_NE(cell, nullptr);
    cell->SetStatus(0);
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* agent = agenttest::MakeAgent(cell->GetPosition());
    // Membership in the agents' group is what makes the captive try to escape by itself.
    group->AddMember(agent);
    agent->SetTag(kTagCapture, true);
    cell->ImprisonCharacter(agent);
    // Made solid after the agent is inside, so the cell could take it but offers no way to walk
    // out.
    GetWorldGrid().GetTile(3, 3)->mFlags |= TileFlagSolid;
    EXPECT_EQ(agent->GetAgentFlags() & kAgentCaptured, kAgentCaptured);
    // One-second frames, up to 45, which goes past the attempt at 40 s. The loop ends early once
    // the cell is empty.
    for (int second = 0; second < 45 && cell->GetPrisoner() == agent; ++second) {
        mClock.Step(1.0);
        agent->Process();
    }
    GetWorldGrid().GetTile(3, 3)->mFlags &= ~uint32_t(TileFlagSolid);
    EXPECT_EQ(cell->GetPrisoner(), nullptr) << "out after the first attempt, 40 s on";
    EXPECT_FALSE(agent->IsCaptured());
}

// A prisoner breaking out walks to the cell's near-door dummy where the
// cell's model has it in the world, turned with the cell.
TEST_F(PrisonerTest, TheNearDoorPointIsTheDummyInTheWorld) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        // The dummy lies 1.5 units along y in the model. The cell at (10, 10) has a quarter turn,
        // which carries that offset onto x: 10 + 1.5 = 11.5, with y still 10.
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nDummy=pos_dummy_near_door,0,1.5,0,0,1,0\n";
        return true;
    });
    worldtest::AddDescriptionText(
        "ObjType=HoldingCell\nObjName=Cell\nFilename=cell.gr2\n---\nHealth=100\n---\n---\n---\n", "4761_Cell.desc");
    auto* cell = dynamic_cast<TEntHoldingCell*>(
        CreateEntity(4761, At(5, 5), TQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f), NewEntityID()));
    ASSERT_NE(cell, nullptr);
    cell->AddToGame(mPlayer);
    // The cell has its model by now, so the source can go before the position is asked for.
    TElementClump::SetModelSource(nullptr);
    const TVector3 nearDoor = cell->GetNearDoorPosition();
    EXPECT_NEAR(nearDoor.x, 11.5f, 1e-4f);
    EXPECT_NEAR(nearDoor.y, 10.0f, 1e-4f);
}

// A prisoner on its way to the cell it was given, saved and loaded: the
// cell stays its own, and the prisoner who came later keeps the other.
class CollectSaveTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        // A floor of 16 by 16 tiles is loaded from level files, because these tests save the
        // running game and load it again.
        ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        worldtest::AddDescriptionText("ObjType=HoldingCell\nObjName=Cell\n---\nHealth=100\n---\n---\n---\n",
                                      "4760_Cell.desc");
        AddMinionDescription(100, "Basic");
        // The floor is the player's corridor, as in the base.
        worldtest::AddDescriptionText(
            "ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n", "01000_Corridor.desc");
        // All 256 tiles go into one corridor of the player, so minions can walk and work anywhere
        // on the floor.
        std::vector<TGridTile*> tiles;
        for (int i = 0; i < 16 * 16; ++i) tiles.push_back(GetWorldGrid().GetTileByIndex(i));
        CreateRoomFromTiles(tiles, 1000, GetGameSession()->GetLocalPlayer(), nullptr);
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        TMinionFixture::TearDown();
    }
    static TVector3 At(float column, float row) { return TVector3(2.0f * column, 2.0f * row, 0.0f); }
    // The player is asked for on each call, since a load makes the players anew.
    static TEntHoldingCell* Cell(const TVector3& position) {
        auto* cell = dynamic_cast<TEntHoldingCell*>(CreateEntity(kCell, position, kIdentityOrientation, NewEntityID()));
        EXPECT_NE(cell, nullptr);
        cell->AddToGame(GetGameSession()->GetLocalPlayer());
        cell->SetStatus(0);
        return cell;
    }
    // A captured enemy knocked out where it stands; its own frame asks for
    // the collect order.
    static TEntAgent* Prisoner(const TVector3& position) {
        TEntAgent* agent = agenttest::MakeAgent(position);
        // Endurance at 0 keeps the prisoner down, so it has to be carried.
        agent->SetScale(kScaleEndurance, 0.0f);
        agent->Incapacitate(kScaleEndurance);
        agent->SetTag(kTagCapture, true);
        return agent;
    }
    // The condition is tested before each frame of 1/30 s. When the count runs out the loop just
    // ends, so the caller has to check what was reached.
    void Frames(int count, const std::function<bool()>& done) {
        for (int frame = 0; frame < count && !done(); ++frame) {
            mClock.Step(1.0 / 30.0);
            // Entities run first and ask for routes and orders, the planning queue then works on
            // the routes, and the tasks run last.
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
    }
    template <class T>
    static T* Find(uint32_t id) {
        // Gives null when the ID is gone or names another class. Pointers from before a load are
        // stale, so tests look their entities up again with this.
        return dynamic_cast<T*>(FindEntity(id));
    }
    levelsave::TLevelFiles mFiles;
};

TEST_F(CollectSaveTest, TheCellChosenForAPrisonerSurvivesASave) {
    TEntHoldingCell* near = Cell(At(10, 3));
    TEntHoldingCell* far = Cell(At(2, 12));
    TEntAgent* first = Prisoner(At(7, 3));
    // One minion for two prisoners: he is busy with the first, and the second can do no more than
    // reserve a cell.
    AddMinion(100, GetGameSession()->GetLocalPlayer(), At(5, 3));
    // Up to 20 s for the minion to reach the prisoner and lift it.
    Frames(600, [&] { return first->IsCarried(); });
    ASSERT_TRUE(first->IsCarried()) << "the minion carries the first prisoner";
    ASSERT_EQ(near->GetIncomingPrisoner(), first);
    // The second prisoner lies a tile from the first one's cell. If the loaded game chose the
    // cells anew, this one could get it.
    TEntAgent* second = Prisoner(At(11, 4)); // nearer the first one's cell
    Frames(30, [&] { return far->GetIncomingPrisoner() == second; });
    ASSERT_EQ(far->GetIncomingPrisoner(), second);
    // IDs are kept because the load replaces all four entities.
    const uint32_t nearID = near->GetEntityID(), farID = far->GetEntityID();
    const uint32_t firstID = first->GetEntityID(), secondID = second->GetEntityID();

    ASSERT_EQ(mFiles.SaveAndLoad("Collect"), 0) << mFiles.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    near = Find<TEntHoldingCell>(nearID);
    far = Find<TEntHoldingCell>(farID);
    ASSERT_TRUE(near && far);
    // Three frames give the loaded orders time to act, and so to change a reservation if they were
    // going to.
    Frames(3, [] { return false; });
    EXPECT_EQ(near->GetIncomingPrisoner(), Find<TEntCharacter>(firstID));
    EXPECT_EQ(far->GetIncomingPrisoner(), Find<TEntCharacter>(secondID));
    // Up to 100 s for the minion to carry the first prisoner all the way to its cell.
    Frames(3000, [&] { return near->GetPrisoner() != nullptr; });
    EXPECT_EQ(near->GetPrisoner(), Find<TEntCharacter>(firstID)) << "the first prisoner goes to its own cell";
}

// A captive's wait for its next idle scene goes on over a save: the loaded
// game plays the scene, and draws the next wait from the game's generator,
// when the saved one would have.
TEST_F(CollectSaveTest, ACaptivesWaitForItsNextSceneSurvivesASave) {
    TEntHoldingCell* cell = Cell(At(8, 8));
    TEntAgent* captive = agenttest::MakeAgent(At(8, 8));
    captive->SetTag(kTagCapture, true);
    cell->ImprisonCharacter(captive);
    // 90 frames are 3 s, which take the wait of 30 s to about 27.
    Frames(90, [] { return false; });
    auto* imprisoned = dynamic_cast<TCEntityActionImprisoned*>(captive->FindActionOfType(kActionImprisoned));
    ASSERT_NE(imprisoned, nullptr);
    const float wait = imprisoned->GetTimer();
    ASSERT_LT(wait, 29.0f) << "the wait runs with the frames";
    const uint32_t captiveID = captive->GetEntityID();

    ASSERT_EQ(mFiles.SaveAndLoad("Captive"), 0) << mFiles.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    captive = Find<TEntAgent>(captiveID);
    ASSERT_NE(captive, nullptr);
    // The loaded captive has an action of its own, so it is searched for again.
    imprisoned = dynamic_cast<TCEntityActionImprisoned*>(captive->FindActionOfType(kActionImprisoned));
    ASSERT_NE(imprisoned, nullptr);
    // No frame has run since the save, so the timer must read just what it did; a fresh wait would
    // give 30.
    EXPECT_FLOAT_EQ(imprisoned->GetTimer(), wait);
}

// A cell's countdown to the next clearing of its floor goes on over a save:
// the loaded cell clears its floor in the frame the saved one does (a load
// started a whole interval, and a character standing in a cell was sent off
// it up to five seconds late). A record without it reads a whole interval;
// a broken value is named by its file and line and not taken.
TEST_F(CollectSaveTest, ACellClearsItsFloorInTheFrameTheSavedCellDoes) {
    const uint32_t cellID = Cell(At(8, 8))->GetEntityID();
    // Finds the cell by ID at each call, so the same lambda works on both sides of a load.
    auto timer = [cellID] { return Find<TEntHoldingCell>(cellID)->GetClearTimer(); };
    // Frames until the cell clears its floor, its countdown starting again.
    auto untilCleared = [&] {
        int frames = 0;
        for (float last = timer(); frames < 600; ++frames) {
            Frames(1, [] { return false; });
            // The countdown falls in each frame, so a rise means that the floor was cleared and
            // the interval began again.
            if (timer() > last) break;
            last = timer();
        }
        return frames;
    };
    // 40 frames take about 1.33 s off the 5 s, leaving some 3.67; a timer started anew by the load
    // would stand out clearly.
    Frames(40, [] { return false; });
    const float left = timer();
    ASSERT_LT(left, TEntHoldingCell::kClearInterval - 1.0f) << "the countdown runs with the frames";
    // Saves without loading, so the running game goes on and shows in which frame the clearing is
    // due.
    ASSERT_EQ(worldtest::SaveLayout("Saves/Clear"), 0) << mFiles.Debug();
    const int saved = untilCleared();
    ASSERT_LT(saved, 600) << "the saved cell never cleared its floor";

    ASSERT_EQ(worldtest::LoadLayout("Saves/Clear"), 0) << mFiles.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    ASSERT_NE(Find<TEntHoldingCell>(cellID), nullptr);
    EXPECT_EQ(timer(), left);
    // The loaded cell starts from the same rest and must need the same number of frames.
    EXPECT_EQ(untilCleared(), saved);

    // A line left out, one above the range, one below it and one that is no number. Each must
    // leave the whole interval in place, and the last three must be reported.
    const struct {
        const char* edit;  // the line the timer's becomes, "" left out
        const char* error; // the debug line reported, "" none
    } cases[] = {{"", ""}, // a save of before the timer was kept
                 {"ClearTimer=9\n", "ClearTimer=9 is not within 0 and 5 s"},
                 {"ClearTimer=-1\n", "ClearTimer=-1 is not within"},
                 {"ClearTimer=soon\n", "\"soon\" is not a number"}};
    const std::string text = mFiles.Saved("Clear");
    const size_t at = text.find("ClearTimer=");
    ASSERT_NE(at, std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        std::string edited = text;
        // The cut runs from the keyword up to and including its line end, so an empty edit removes
        // the line altogether.
        edited.replace(at, edited.find('\n', at) + 1 - at, c.edit);
        std::ofstream(mFiles.Layouts() / "Saves" / "Edited.lay", std::ios::binary) << edited;
        // The debug text keeps growing, so its length is noted to look just at what this load
        // adds.
        const size_t before = mFiles.Debug().size();
        ASSERT_EQ(worldtest::LoadLayout("Saves/Edited"), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        ASSERT_NE(Find<TEntHoldingCell>(cellID), nullptr);
        EXPECT_EQ(timer(), TEntHoldingCell::kClearInterval) << "a whole interval, as a load had it";
        const std::string debug = mFiles.Debug().substr(before);
        if (*c.error) {
            EXPECT_NE(debug.find(c.error), std::string::npos) << debug;
            // The report must also name the edited file and a line in it, so that the wrong value
            // can be found.
            EXPECT_NE(debug.find("Edited.lay at line"), std::string::npos) << debug;
        } else {
            // A record without the line is valid, so it must load without a word of complaint.
            EXPECT_EQ(debug.find("Error in"), std::string::npos) << debug;
        }
    }
}

} // namespace

// Rocket caves: slaves go in and are walked out through the exits when the
// cave wants fewer of them, ordered structures gather crates, and the cave
// entry object takes nothing but mined-resource crates.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/CaveEntryObject.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Resources/Resource.h"

#include <cstring>
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Entities/EntityTable.h"

namespace {

using namespace ordertest;

// The numbers tie these constants to the file names used in SetUp: "14610_Cave.desc" is created
// later as kCave. Change a constant and its file name together, or CreateEntity and
// FindEntityDescription will look for an ID that was not registered.
constexpr uint32_t kCave = 14610;
constexpr uint32_t kPad = 14611;
constexpr uint32_t kOre = 14612;

// Starts a test with one cave in the game, owned by Player(), and with descriptions for a pad and
// its crates. No exit and no crate stands in the world until a test calls Exit() or Ore(), and
// several tests depend on that empty start.
class RocketCaveTest : public TOrderWorldFixture {
protected:
    // The base set-up runs first, because the cave is placed on one of its tiles and given to its
    // player.
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        // Two activities that differ on purpose: the first has two waypoints and one animation,
        // the second one waypoint and none. With two entries the valid activity indices are 0 and
        // 1, which the record test below depends on.
        worldtest::AddDescriptionText("ObjType=RocketCave\nObjName=Cave\nActivity\nSpawn=spawn\nWaypoint=a\n"
                                      "Waypoint=b\nAnimation=dig\nActivity\nSpawn=spawn\nWaypoint=c\n",
                                      "14610_Cave.desc");
        // The quantity of 2 is the figure that the order tests count against, in
        // GetResourcesStillRequired() and in the size of mEnRoute. The dummy name "pad" must match
        // a dummy in the cave's model for the pad to be built.
        worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Pad\n---\n---\n---\nPlacedAtPosDummyName=pad\n"
                                      "ResourceRequiredType=MinedResourceCrate\nResourceRequiredQuantity=2\n",
                                      "14611_Pad.desc");
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Ore\n---\n---\n---\nItemType=MinedResourceCrate\n---\n",
                                      "14612_Ore.desc");
        // Adds the exit description only when none is registered under that ID, so an existing one
        // is left in place.
        if (!FindEntityDescription(TEntRocketCave::kExitDescriptionID))
            worldtest::AddDescription(TEntRocketCave::kExitDescriptionID, "CaveEntryObject", "Mouth");
        mCave = dynamic_cast<TEntRocketCave*>(
            CreateEntity(kCave, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
        mCave->AddToGame(Player());
    }
    void TearDown() override {
        // The logs are emptied before the base tear-down runs. A player may have no log, hence the
        // check.
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        TOrderWorldFixture::TearDown();
    }
    // The exit is made from whatever description is registered at the moment of the call, so a
    // test that wants the mouth with a slot has to call UseMouthWithASlot() first.
    TEntity* Exit(int x, int y) {
        TEntity* exit =
            CreateEntity(TEntRocketCave::kExitDescriptionID, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID());
        exit->AddToGame(Player());
        return exit;
    }
    // The crate belongs to Player(), which matters because a structure can only be ordered when
    // the player owns enough crates.
    TEntItem* Ore(int x, int y) {
        auto* item =
            dynamic_cast<TEntItem*>(CreateEntity(kOre, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        item->AddToGame(Player());
        return item;
    }
    // The exits become cave mouths with a slot, where a minion carries a
    // crate in.
    static void UseMouthWithASlot() {
        // The old description leaves the table before it is deleted, so the table is not left with
        // a dangling pointer. Call this before creating an exit, since an exit made earlier would
        // come from the deleted description.
        TEntityDescription* mouth = FindEntityDescription(TEntRocketCave::kExitDescriptionID);
        GetEntityDescriptions()->Remove(mouth);
        delete mouth;
        // The 13132 in the file name has to equal kExitDescriptionID, because Exit() creates by
        // that constant. The single slot sits at hotspot A, which the Hotspot block above it
        // defines.
        worldtest::AddDescriptionText("ObjType=CaveEntryObject\nObjName=Mouth\nHotspot\nHotspotName=A\n"
                                      "HotspotPosition=0,2,0\n---\n---\n---\n---\nHealth=100\n"
                                      "NumInteractionSlots=1\nInteractionReason=UsingObject\nHotspotName=A\n",
                                      "13132_Mouth.desc");
    }
    // Looks the description up afresh on each call. The cast gives null when the ID is unknown or
    // names another type, which is why the first test asserts it before reading its fields.
    TEntSetPieceDescription* Pad() { return dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(kPad)); }
    // A plain pointer that holds no reference. A level load makes the entities anew, so a test
    // that loads must find the cave again by its entity ID.
    TEntRocketCave* mCave = nullptr;
};

TEST_F(RocketCaveTest, DescriptionReadsActivitiesAndTheCaveBecomesCurrent) {
    TEntRocketCaveDescription* description = mCave->GetRocketCaveDescription();
    ASSERT_NE(description, nullptr);
    ASSERT_EQ(description->mActivities.size(), 2u);
    EXPECT_EQ(description->mActivities[0].mWaypoints, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(description->mActivities[0].mAnimations.size(), 1u);
    EXPECT_EQ(description->mActivities[1].mSpawn, "spawn");
    EXPECT_EQ(GetCurrentRocketCave(), mCave);
    ASSERT_NE(Pad(), nullptr);
    EXPECT_EQ(Pad()->mResourceRequiredType, int32_t(ItemMinedResourceCrate));
    EXPECT_EQ(Pad()->mResourceRequiredQuantity, 2);
    // Destroying the cave must also clear the global current cave, or later callers would reach a
    // dead entity through it.
    mCave->Destroy();
    EXPECT_EQ(GetCurrentRocketCave(), nullptr);
}

TEST_F(RocketCaveTest, NoDesiredWorkersWalksEverySlaveOutOnceThereIsAnExit) {
    std::vector<TEntMinion*> slaves = {Minion(2, 2), Minion(2, 3), Minion(2, 4)};
    for (TEntMinion* minion : slaves) {
        EXPECT_TRUE(mCave->HasRoomForSlave());
        mCave->AddCaveSlave(minion, nullptr);
        EXPECT_FALSE(minion->IsInGame()) << "a slave is out of the game";
    }
    // The least-used activity is chosen: the first two slaves differ.
    EXPECT_NE(mCave->GetSlaves().front().mActivity, std::next(mCave->GetSlaves().begin())->mActivity);
    // The wish for workers drops only after the three slaves are in, since with a count of 0 the
    // cave has no room and would not be a fair target for AddCaveSlave.
    mCave->SetDesiredWorkerCount(0);
    EXPECT_FALSE(mCave->HasRoomForSlave());
    mCave->Process();
    EXPECT_EQ(mCave->GetSlaveCount(), 3) << "without an exit the slaves stay";
    // The exit is the only thing that changes between the two Process() calls, so it alone
    // explains the count going from 3 to 0. One call is enough to send all three out.
    Exit(3, 3);
    mCave->Process();
    EXPECT_EQ(mCave->GetSlaveCount(), 0);
    for (TEntMinion* minion : slaves) {
        const auto& actions = minion->GetActionQueue().GetActions();
        ASSERT_FALSE(actions.empty());
        // Only the last action is examined, because the number of walking steps before it is not
        // fixed here. Without that final action the minion would arrive with its behaviour still
        // off.
        auto* enable = dynamic_cast<TCEntityActionEnableBehaviour*>(actions.back());
        ASSERT_NE(enable, nullptr) << "the walk out ends by giving the behaviour back";
        EXPECT_EQ(enable->GetEntityActionState(), 2);
    }
}

TEST_F(RocketCaveTest, KillingTakesTheFirstSlaveBelowTheGroundOnly) {
    TEntMinion* above = Minion(2, 2);
    TEntMinion* below = Minion(2, 3);
    mCave->AddCaveSlave(above, nullptr);
    EXPECT_FALSE(mCave->KillCaveSlave()) << "no slave stands below height -1";
    mCave->AddCaveSlave(below, nullptr);
    TVector3 deep = below->GetPosition();
    // -3 lies below the limit of -1, so this slave qualifies. The one added before it is still at
    // ground height and must be passed over, although it comes first in the list.
    deep.z = -3.0f;
    below->SetPosition(deep);
    EXPECT_TRUE(mCave->KillCaveSlave());
    const auto& actions = below->GetActionQueue().GetActions();
    // The death is queued, not immediate: an animation comes first and the damage after it. That
    // is why the slave count is still 2 straight after the call.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_NE(dynamic_cast<TCEntityActionAnim*>(actions.front()), nullptr);
    EXPECT_NE(dynamic_cast<TCEntityActionDamageEntity*>(actions.back()), nullptr);
    EXPECT_EQ(mCave->GetSlaveCount(), 2) << "the record stays";
}

TEST_F(RocketCaveTest, OrderingTwiceOrdersOnceAndNeedsTheCratesOwned) {
    mCave->OrderCaveStructure(Pad());
    EXPECT_TRUE(mCave->GetOrderedStructures().empty()) << "the player owns no crates yet";
    Ore(2, 2);
    Ore(2, 3);
    // Two crates now meet the quantity of 2, so the first call is accepted. The second finds the
    // pad already ordered and must not add another entry.
    mCave->OrderCaveStructure(Pad());
    mCave->OrderCaveStructure(Pad());
    ASSERT_EQ(mCave->GetOrderedStructures().size(), 1u);
    EXPECT_TRUE(mCave->IsStructureOrderedOrBuilt(Pad()));
    // Owning crates does not lower the requirement; it drops only when the cave receives them.
    EXPECT_EQ(mCave->GetResourcesStillRequired(), 2);
}

TEST_F(RocketCaveTest, CratesCountForTheirStructureAndAreDestroyedEitherWay) {
    TEntItem* first = Ore(2, 2);
    TEntItem* second = Ore(2, 3);
    mCave->OrderCaveStructure(Pad());
    mCave->Process();
    ASSERT_EQ(mCave->GetOrderedStructures().front().mEnRoute.size(), 2u) << "both crates are gathered";
    // Made after Process() gathered the other two, so it is not in mEnRoute and no structure
    // expects it.
    TEntItem* stray = Ore(2, 4);
    // ReceiveEntity destroys the crate, so a reference is held on each one whose IsDestroyed() is
    // read afterwards. The second crate is not read again and needs none. Both references are
    // released below.
    stray->AddRef();
    first->AddRef();
    mCave->ReceiveEntity(stray);
    EXPECT_TRUE(stray->IsDestroyed()) << "a crate no structure expects is destroyed anyway";
    // The stray leaves the requirement at 2. The two expected crates then bring it to 0, and the
    // next Process() removes the finished order.
    EXPECT_EQ(mCave->GetResourcesStillRequired(), 2);
    mCave->ReceiveEntity(first);
    mCave->ReceiveEntity(second);
    EXPECT_TRUE(first->IsDestroyed());
    stray->Release();
    first->Release();
    EXPECT_EQ(mCave->GetResourcesStillRequired(), 0);
    mCave->Process();
    EXPECT_TRUE(mCave->GetOrderedStructures().empty()) << "complete, the order goes (no placement: no set piece)";
}

TEST_F(RocketCaveTest, RecordRoundTripsAndAnActivityOutOfRangeIsDropped) {
    Ore(2, 2);
    Ore(2, 3);
    mCave->OrderCaveStructure(Pad());
    mCave->Process();
    TEntMinion* slave = Minion(2, 4);
    mCave->AddCaveSlave(slave, nullptr);
    mCave->SetDesiredWorkerCount(5);
    enttest::TTextSink sink;
    mCave->Save(sink.Filter());
    const std::string text = sink.Text();
    // The text is matched across line ends, so the order of the fields in the record is part of
    // what is checked, not just their values.
    ASSERT_NE(text.find("DesiredWorkerCount=5\nCaveSlave\n"), std::string::npos) << text;
    ASSERT_NE(text.find("OrderedCaveStructure\nRequiredResourceEntityDescriptionID=14611\n"
                        "RequiredResourcesLeftCount=2\nRequiredResourceEnRoute"),
              std::string::npos)
        << text;
    // Four variants of the saved text: "keep" leaves it alone, the empty string removes the
    // Activity line, and 7 and -1 fall outside the two activities. Only the first may come back
    // with an activity; in all four the slave itself must survive.
    for (const char* activity : {"keep", "", "Activity=7\n", "Activity=-1\n"}) {
        const bool keep = std::string(activity) == "keep";
        std::string changed = text;
        size_t at = changed.find("Activity=");
        ASSERT_NE(at, std::string::npos);
        // Replaces the whole line, its line end included. For "Activity=0\n" the line end is at
        // offset 10, so the length is 10 + 1 = 11 characters and no blank line is left behind.
        if (!keep) changed.replace(at, changed.find('\n', at) + 1 - at, activity);
        auto* copy = dynamic_cast<TEntRocketCave*>(
            CreateEntity(kCave, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
        enttest::TTextSource source(changed);
        copy->Load(source.Filter());
        // PostLoad() follows Load() before anything is checked. The original slave and crates are
        // still in the world, so the copy can point to the very same minion.
        copy->PostLoad();
        EXPECT_EQ(copy->GetDesiredWorkerCount(), 5);
        ASSERT_EQ(copy->GetSlaveCount(), 1) << activity;
        EXPECT_EQ(copy->GetSlaves().front().mCharacter, slave);
        EXPECT_EQ(copy->GetSlaves().front().mActivity != nullptr, keep) << activity;
        ASSERT_EQ(copy->GetOrderedStructures().size(), 1u);
        EXPECT_EQ(copy->GetOrderedStructures().front().mDescription, Pad());
        EXPECT_EQ(copy->GetOrderedStructures().front().mEnRoute.size(), 2u);
        enttest::TTextSink again;
        copy->Save(again.Filter());
        copy->Destroy();
        // Only the two values out of range go on to the last check. The kept record rightly has
        // its Activity line, and the blank case had no value to drop.
        if (keep || *activity == 0) continue;
        EXPECT_EQ(again.Text().find("Activity="), std::string::npos) << "a dropped activity is not written";
    }
}

TEST_F(RocketCaveTest, ASetPieceIsOfferedOnFriendTileSetsWhileTheCaveLacksItAndTheCratesSuffice) {
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Tower\n---\n---\n---\nPlacedAtPosDummyName=tower\n"
                                  "FriendTileSet=Ground\nResourceRequiredType=MinedResourceCrate\n"
                                  "ResourceRequiredQuantity=2\n",
                                  "14613_Tower.desc");
    auto* tower = dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(14613));
    ASSERT_NE(tower, nullptr);
    // The pattern set's Name is what the description's FriendTileSet=Ground is compared with, so
    // Ground is accepted and Rock is refused.
    TPatternSet* ground = ReadSet("Name=Ground\n", "Ground.pat");
    TPatternSet* rock = ReadSet("Name=Rock\n", "Rock.pat");
    // The crates counted are the local player's.
    GetGameSession()->SetLocalPlayer(Player());
    EXPECT_FALSE(tower->AcceptsTileSet(ground)) << "two crates needed, none owned";
    Ore(2, 2);
    Ore(2, 3);
    EXPECT_TRUE(tower->AcceptsTileSet(ground));
    EXPECT_FALSE(tower->AcceptsTileSet(rock)) << "not a friend tile set";
    // Three crates, two of them promised to the pad, leave one for the tower, which needs two. The
    // fourth crate below brings the remainder to 4 - 2 = 2, just enough.
    Ore(2, 4);
    mCave->OrderCaveStructure(Pad());
    EXPECT_FALSE(tower->AcceptsTileSet(ground)) << "the pad's order still needs two of the three crates";
    Ore(2, 5);
    EXPECT_TRUE(tower->AcceptsTileSet(ground));
    mCave->OrderCaveStructure(tower);
    EXPECT_FALSE(tower->AcceptsTileSet(ground)) << "ordered already";
}

// The room types pane, filtered by a friend tile set, offers the set piece;
// choosing it orders the structure from the rocket cave once.
TEST_F(RocketCaveTest, TheRoomTypesPaneOffersASetPieceOnItsFriendTileSetAndOrdersItOnce) {
    // This tower names no required resource, so it can be offered and ordered although the test
    // creates no crates.
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Tower\n---\n---\n---\nPlacedAtPosDummyName=tower\n"
                                  "FriendTileSet=Ground\n",
                                  "14613_Tower.desc");
    TPatternSet* ground = ReadSet("Name=Ground\n", "Ground.pat");
    GetGameSession()->SetLocalPlayer(Player());
    Player()->SetEntityAvailable(14613, true, true, false);
    TWorldGuiController controller;
    // The global points at a local object, so it has to be set back to null before the function
    // returns.
    SetGameGuiController(&controller);
    controller.PushUIState(&GetDefaultUIState(), -1);
    TRoomTypesPane pane;
    pane.Initialize(&controller, &controller, TControl::TText("RoomTypesDialog"), true);
    pane.SetFilter(ground);
    ASSERT_TRUE(pane.Rebuild());
    ASSERT_EQ(pane.GetItems().size(), 1u);
    EXPECT_EQ(pane.GetItems()[0]->GetDescriptionID(), 14613u);
    pane.ItemClicked(0, nullptr);
    EXPECT_EQ(mCave->GetOrderedStructures().size(), 1u);
    pane.ItemClicked(0, nullptr);
    EXPECT_EQ(mCave->GetOrderedStructures().size(), 1u) << "ordered already";
    // Undone from the inside out: the pane loses its filter and leaves the controller, the UI
    // states are popped, and only then is the global controller cleared. Both objects are locals
    // and die right after.
    pane.SetFilter(nullptr);
    controller.RemoveControl(&pane);
    controller.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

// A rocket blast that runs until its holder ends it.
class TSFXRocketBlast : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXRocketBlast)

public:
    // Starting does nothing, so the blast needs no particles of its own. Its presence on the
    // rocket is all that the lightning asks for.
    void Start() override {}
};
// Registration is what lets AttachSpecialEffect make this effect from the text "TSFXRocketBlast:"
// in the test below.
IMPLEMENT_CLASS_ID(TSFXRocketBlast)
IMPLEMENT_CLASS_DERIVATION_1(TSFXRocketBlast, TEffectInterface, "Tests/RocketCaveTests")

TEST_F(RocketCaveTest, LightningStrikesFromTheBlastingRocketAndAgainEveryThreeSeconds) {
    // The number in the file name has to equal kLightningSetPieceID, the ID the rocket is created
    // from.
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Rocket\n", "17613_Rocket.desc");
    auto* rocket = dynamic_cast<TEntSetPiece*>(
        CreateEntity(TEntRocketCave::kLightningSetPieceID, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(rocket, nullptr);
    rocket->AddToGame(Player());
    // Has to exist before effects are attached and started, and is paired with
    // DestroyParticleSystemManager() at the end of the test.
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    auto* chargeCannon = new TLightningParameters;
    // Defines the CHARGECANNON effect under the name that the strike's m_sEffectType is compared
    // with below.
    chargeCannon->LoadStringA(
        TString("sEffectName=CHARGECANNON,sSFXClass=TSFXLightning,sEmitterClass=TLightningEmitter"));
    AddEffectParameters(chargeCannon);
    mCave->AttachSetPiece(rocket);
    mCave->StartLightning(nullptr);
    EXPECT_FALSE(mCave->IsLightningActive()) << "no rocket blast yet";
    rocket->AttachSpecialEffect(TResource::StrToID("RocketBlast0"), "TSFXRocketBlast:");

    TEntMinion* slave = Minion(2, 3);
    mCave->AddCaveSlave(slave, nullptr);
    slave->SetPosition(TVector3(slave->GetPosition().x, slave->GetPosition().y, -3.0f));
    // Nothing calls StartLightning again after the failed attempt; the kill itself sets off the
    // strike, now that the blast is there. The target list begins with the rocket and goes on to
    // the victim.
    ASSERT_TRUE(mCave->KillCaveSlave());
    TSFXLightning* strike = mCave->GetLightningEffect();
    ASSERT_NE(strike, nullptr);
    EXPECT_STREQ(strike->m_sEffectType.GetData(), "CHARGECANNON");
    EXPECT_NE(strike->m_pBoltEmitter, nullptr) << "started";
    EXPECT_EQ(strike->m_pEntity, rocket);
    ASSERT_EQ(strike->m_Targets.size(), 2u);
    EXPECT_EQ(strike->m_Targets[0].entity, rocket);
    EXPECT_EQ(strike->m_Targets[1].entity, slave);
    EXPECT_TRUE(strike->m_Targets[1].electrocute);

    enttest::TRunningGameClock clock;
    // The steps add up: 2.9 seconds is still inside the 3 second hold, and another 0.2 makes 3.1,
    // which is past it. Process() has to run after each step for the cave to notice.
    clock.Step(2.9);
    mCave->Process();
    EXPECT_EQ(mCave->GetLightningEffect(), strike) << "the strike holds for 3 seconds";
    clock.Step(0.2);
    mCave->Process();
    ASSERT_NE(mCave->GetLightningEffect(), nullptr);
    ASSERT_EQ(mCave->GetLightningEffect()->m_Targets.size(), 2u);
    EXPECT_EQ(mCave->GetLightningEffect()->m_Targets[1].entity, mCave) << "without a target it strikes the cave";
    // The cave goes first, so that its strike has ended before the effect interface and the
    // particle manager are shut down.
    mCave->Destroy();
    EXPECT_EQ(mCave->GetLightningEffect(), nullptr);
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

TEST_F(RocketCaveTest, ABuiltCaveStructureGoesToTheLocalPlayerAndTellsTheGameGui) {
    // Answers only for names containing "pit.gr2" and returns false for others. The model's dummy
    // "pad" matches PlacedAtPosDummyName in the pad's description, which gives this cave a place
    // to build it, unlike the fixture's cave.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (!std::strstr(name, "pit.gr2")) return false;
        text = "Radius=2\nMesh=floor\nVertex=0,0,0,0,0,1\nDummy=pad,1,0,0,0,1,0\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=RocketCave\nObjName=Pit\nFilename=pit.gr2\n", "14614_Pit.desc");
    auto* pit =
        dynamic_cast<TEntRocketCave*>(CreateEntity(14614, Tile(8, 8)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(pit, nullptr);
    pit->AddToGame(Player());
    TWorldGuiController gui;
    SetGameGuiController(&gui);
    GetGameSession()->SetLocalPlayer(Player());
    Ore(2, 2);
    Ore(2, 3);
    pit->OrderCaveStructure(Pad());
    pit->Process();
    ASSERT_EQ(pit->GetOrderedStructures().size(), 1u);
    std::vector<TEntItem*> crates;
    // The crates are copied out first, so the loop that hands them over does not walk mEnRoute
    // while ReceiveEntity is working on the order.
    for (const auto& entry : pit->GetOrderedStructures().front().mEnRoute) crates.push_back(entry.mItem);
    ASSERT_EQ(crates.size(), 2u);
    for (TEntItem* crate : crates) pit->ReceiveEntity(crate);
    pit->Process();
    TEntSetPiece* pad = pit->FindAttachedSetPiece(kPad);
    // Both globals are reset before the checks, because a failing ASSERT returns at once and would
    // leave the GUI pointer aimed at a dead local.
    SetGameGuiController(nullptr);
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(pad, nullptr) << "built at the pit's pad dummy";
    EXPECT_EQ(pad->GetPlayer(), Player());
    ASSERT_EQ(gui.mImmediateUserMessages.size(), 1u);
    EXPECT_EQ(gui.mImmediateUserMessages[0].ID, TEntRocketCave::kStructureBuiltMessage);
    EXPECT_EQ(gui.mImmediateUserMessages[0].Data, pad);
}

// Crates gathered in the frame of a save are carried after the load: each
// gets its move order through itself, a minion takes it into the cave
// entry, the cave counts and destroys it, and the structure is finished.
// The frames after run on with nothing reading a destroyed crate.
TEST_F(RocketCaveTest, CratesGatheredInTheFrameOfASaveAreCarriedInAfterTheLoad) {
    levelsave::TLevelFiles files;
    // Comes before Exit(), so that the exit is made with the slot a minion needs to carry a crate
    // in.
    UseMouthWithASlot();
    Exit(8, 4);
    Ore(2, 2);
    Ore(2, 3);
    Minion(3, 3);
    mCave->OrderCaveStructure(Pad());
    // Run exactly once: the crates are now listed as on their way but have no move order yet. That
    // is the in-between state the save has to preserve.
    mCave->Process();
    ASSERT_EQ(mCave->GetOrderedStructures().size(), 1u);
    for (const auto& entry : mCave->GetOrderedStructures().front().mEnRoute)
        EXPECT_FALSE(entry.mItem->HasStoreOrder()) << "gathered this frame, ordered from the next";
    // The ID is kept because pointers to entities do not outlive the load.
    const uint32_t caveID = mCave->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Cave"), 0) << files.Debug();
    mLocalPlayer = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    mCave = dynamic_cast<TEntRocketCave*>(FindEntity(caveID));
    ASSERT_NE(mCave, nullptr);
    ASSERT_EQ(mCave->GetResourcesStillRequired(), 2);
    enttest::TGameTimeStepper clock;
    // The limit is 3000 frames of 1/30 second, or 100 seconds of game time. The loop ends as soon
    // as the order is gone, so the limit matters only on failure.
    for (int frame = 0; frame < 3000 && !mCave->GetOrderedStructures().empty(); ++frame) {
        clock.Step(1.0 / 30.0);
        ProcessEntities();
        GetMinionOrderManager()->Process();
    }
    EXPECT_TRUE(mCave->GetOrderedStructures().empty()) << "both crates went in and the structure was finished";
    int crates = 0;
    // The comparison adds 1 for a crate and 0 for anything else, so the sum is the number of
    // crates left in the entity table.
    EntityHashTable.ForEach(
        [&crates](TEntity* entity) { crates += entity->GetDescription()->GetDescriptionID() == kOre; });
    EXPECT_EQ(crates, 0);
    // One more second of frames, run after the crates are destroyed, to bring out any leftover use
    // of them.
    for (int frame = 0; frame < 30; ++frame) {
        clock.Step(1.0 / 30.0);
        ProcessEntities();
        GetMinionOrderManager()->Process();
    }
}

// A crate whose move order ended without bringing it in is no longer on
// its way: the cave orders it again, and the structure is finished.
TEST_F(RocketCaveTest, ACrateWhoseOrderWasCancelledIsOrderedAgainAndTheStructureCompletes) {
    UseMouthWithASlot();
    Exit(8, 4);
    TEntItem* first = Ore(2, 2);
    Ore(2, 3);
    Minion(3, 3);
    mCave->OrderCaveStructure(Pad());
    enttest::TGameTimeStepper clock;
    // One frame of the world: time moves first, then the entities act, then the minion orders are
    // processed.
    auto frame = [&clock] {
        clock.Step(1.0 / 30.0);
        ProcessEntities();
        GetMinionOrderManager()->Process();
    };
    // The move order does not exist in the frame that gathers the crate, so a few frames are
    // allowed for it to appear. The loop stops at the first sight of it, before a minion can pick
    // the crate up.
    for (int i = 0; i < 3 && !first->HasStoreOrder(); ++i) frame();
    ASSERT_TRUE(first->HasStoreOrder());
    ASSERT_FALSE(first->IsCarried()) << "cancelled before anyone took it up";
    first->GetStoreOrder()->Cancel();
    for (int i = 0; i < 3000 && !mCave->GetOrderedStructures().empty(); ++i) frame();
    EXPECT_TRUE(mCave->GetOrderedStructures().empty()) << "both crates went in and the structure was finished";
}

TEST_F(RocketCaveTest, CaveEntryObjectTakesOnlyCratesWithoutTheFlag) {
    auto* mouth = dynamic_cast<TEntCaveEntryObject*>(Exit(4, 4));
    ASSERT_NE(mouth, nullptr);
    // The two calls each break one condition: the first has the wrong crate type with the flag
    // off, the second the right type with the flag on.
    EXPECT_FALSE(mouth->CanAcceptItem(ItemLargeSceneryCrate, false));
    EXPECT_FALSE(mouth->CanAcceptItem(ItemMinedResourceCrate, true));
}

} // namespace

namespace {

TEST_F(RocketCaveTest, StartingACaveSlaveSlotHandsTheMinionToTheCave) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Ladder\n---\n---\n---\n---\nHealth=100\n"
                                  "NumInteractionSlots=1\nInteractionReason=CaveSlave\nHotspotName=Hotspot01\n",
                                  "14613_Ladder.desc");
    auto* ladder =
        dynamic_cast<TEntObject*>(CreateEntity(14613, Tile(4, 4)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(ladder, nullptr);
    ladder->AddToGame(Player());
    TEntMinion* minion = Minion(3, 4);
    // False is the expected answer even though the minion was accepted: the return value speaks of
    // the slot, and the cave takes the minion instead. Do not read it as a refusal.
    EXPECT_FALSE(ladder->StartInteraction(minion, 0));
    ASSERT_EQ(mCave->GetSlaveCount(), 1);
    EXPECT_EQ(mCave->GetSlaves().front().mCharacter, minion);
    EXPECT_FALSE(ladder->GetInteractionSlot(0)->IsInUse()) << "the slot itself is never taken";
    EXPECT_EQ(ladder->GetFreeInteractionSlots(), 1);
}

// A cave that goes (a script's DestroyEntity) leaves nobody down in it:
// each slave comes up at the exit and, by its own frames, is back in the
// game with its behaviour on.
TEST_F(RocketCaveTest, ADestroyedCaveSendsItsSlavesUpAtTheExitBackIntoTheGame) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Ladder\n---\n---\n---\n---\nHealth=100\n"
                                  "NumInteractionSlots=1\nInteractionReason=CaveSlave\nHotspotName=Hotspot01\n",
                                  "14613_Ladder.desc");
    auto* ladder =
        dynamic_cast<TEntObject*>(CreateEntity(14613, Tile(4, 4)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(ladder, nullptr);
    ladder->AddToGame(Player());
    TEntity* exit = Exit(9, 3);
    std::vector<TEntMinion*> slaves = {Minion(3, 4), Minion(3, 5)};
    // The result is not looked at, because a hand-over to the cave returns false; the slave count
    // below shows whether it worked.
    for (TEntMinion* minion : slaves) ladder->StartInteraction(minion, 0);
    ASSERT_EQ(mCave->GetSlaveCount(), 2);
    // Both halves must be false, so each minion starts out of the game and with its behaviour off.
    // Otherwise the checks at the end would prove nothing.
    for (TEntMinion* minion : slaves) ASSERT_FALSE(minion->IsInGame() || minion->IsBehaviourEnabled());
    mCave->Destroy();
    enttest::TGameTimeStepper clock;
    // 300 frames of 1/30 second give the slaves ten seconds to come up and finish their queued
    // actions.
    for (int frame = 0; frame < 300; ++frame) {
        clock.Step(1.0 / 30.0);
        ProcessEntities();
    }
    for (TEntMinion* minion : slaves) {
        EXPECT_TRUE(minion->IsInGame()) << minion->GetEntityID();
        EXPECT_TRUE(minion->IsBehaviourEnabled()) << minion->GetEntityID();
        // The distance leaves height out, so this checks only that the minion surfaced beside the
        // exit, not how high it stands.
        EXPECT_LT(TVector3::GetDist2d(minion->GetPosition(), exit->GetPosition()), 2.0f) << minion->GetEntityID();
    }
}

TEST_F(RocketCaveTest, ACaveSlaveSlotWantsAMinionOnlyWhileTheCaveHasRoom) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Mouth\nHotspot\nHotspotName=A\nHotspotPosition=0,2,0\n"
                                  "---\n---\n---\n---\nHealth=100\nNumInteractionSlots=1\n"
                                  "InteractionReason=CaveSlave\nHotspotName=A\nStartPriority=100\n",
                                  "14613_Mouth.desc");
    auto* mouth =
        dynamic_cast<TEntObject*>(CreateEntity(14613, Tile(3, 3)->mCentre, kIdentityOrientation, NewEntityID()));
    mouth->AddToGame(Player());
    mouth->GetCoveredTiles().push_back(Tile(3, 3));
    // One order is made and asked twice, so its answer has to follow the cave's current wish and
    // not a number stored at creation.
    auto* order = new TObjectInteractionOrder(mouth, 0);
    mCave->SetDesiredWorkerCount(0);
    EXPECT_EQ(order->GetRequiredMinions(), 0) << "the cave wants no slaves";
    mCave->SetDesiredWorkerCount(1);
    EXPECT_EQ(order->GetRequiredMinions(), 1);
    order->Cancel();
}

} // namespace

namespace {

// A set piece stands at its structure's dummy turned along the dummy's
// normal, marks its render clump while it animates, and tells the scripts
// when it becomes valid or invalid.
TEST_F(RocketCaveTest, ASetPieceTakesItsDummysTurnFlagsItsAnimationAndPostsItsValidity) {
    // Answers for any model name, so the quay and the mast get the same model. Its dummy "mast"
    // stands 1 along x with its normal along +x, which gives the figures checked below.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=2\nMesh=floor\nVertex=0,0,0,0,0,1\nDummy=mast,1,0,0,1,0,0\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Quay\nFilename=quay.gr2\n", "65010_Quay.desc");
    worldtest::AddDescriptionText(
        "ObjType=SetPiece\nObjName=Mast\nFilename=mast.gr2\n---\n---\n---\nPlacedAtPosDummyName=mast\n",
        "65011_Mast.desc");
    auto* quay =
        dynamic_cast<TEntLargeScenery*>(CreateEntity(65010, Tile(4, 4)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(quay, nullptr);
    quay->AddToGame(Player());
    // Clears what placing the quay may have posted, so the counts below start from an empty list.
    GetATNManager()->ClearEvents();
    auto* description = dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(65011));
    TEntSetPiece* mast = description->CreateAtPlacement();
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(mast, nullptr);
    // The quay is not rotated, so the dummy's offset of 1 along x carries over unchanged: the mast
    // stands at the tile centre's x plus 1.
    EXPECT_NEAR(mast->GetPosition().x, Tile(4, 4)->mCentre.x + 1.0f, 1e-4f);
    TVector3 forward;
    mast->GetOrientation().GetUnitYRotVector(forward);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f) << "the dummy's normal points along +x";
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);

    // Counts the pending events with this ID whose first context entity is the given one, so
    // events about other entities do not disturb the result.
    auto events = [](const TEventID& id, TEntity* entity) {
        int count = 0;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
            count += event.GetEvent() == id && event.GetContextEntity(0) == entity;
        return count;
    };
    EXPECT_EQ(events(EVENT_SCENERY_BECOMING_VALID, mast), 1);
    ASSERT_NE(mast->GetClump(), nullptr);
    mast->PlayAnimation(TResource::StrToID("wave"), 4);
    // The flag is tested twice, while the animation plays and after the stop, since a flag that
    // stayed on would mark a still clump as moving.
    EXPECT_TRUE(mast->GetClump()->GetClumpFlags() & TEntSetPiece::kAnimatingClumpFlag);
    mast->StopAllAnimations();
    EXPECT_FALSE(mast->GetClump()->GetClumpFlags() & TEntSetPiece::kAnimatingClumpFlag);
    // The first call changes the state and posts one event. The repeat changes nothing, so the
    // count must stay at 1, not reach 2.
    mast->SetCounted(false);
    EXPECT_EQ(events(EVENT_SCENERY_BECOMING_INVALID, mast), 1);
    mast->SetCounted(false);
    EXPECT_EQ(events(EVENT_SCENERY_BECOMING_INVALID, mast), 1) << "no change, no event";
    GetATNManager()->ClearEvents();
}

} // namespace

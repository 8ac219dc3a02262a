// Equipment storage: the supply tally, the number of item models a storage
// shows, and the searches that arm minions.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Characters/WeaponRackActions.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace minionstest;

// EquipmentID in the description text below is this rifle's number spelled out, so kRifle and that
// text have to change together.
constexpr uint32_t kStorage = 14240;
constexpr uint32_t kRifle = 14241;

// The supply tally is reached through static calls and so is shared by the tests. SetUp and
// TearDown both reset it, so that no count passes from one test to the next.
class EquipmentStorageTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        TEquipmentSupply::Reset();
        // Each storage of this kind shows up to 10 models but supports only 4 items. Two of them
        // therefore support 8 rifles between them, which is the divisor in the sums below.
        AddDescription(kStorage, "EquipmentStorage",
                       "---\nHealth=10\n---\n---\n---\nNumItemsDisplayed=10\nNumItemsSupported=4\n"
                       "EquipmentID=14241\n");
        mPlayer = MakeLocalPlayer();
    }
    void TearDown() override {
        TMinionFixture::TearDown();
        // The reset comes after the base teardown, so that whatever the tally still counts at that
        // point is wiped as well.
        TEquipmentSupply::Reset();
    }
    TEntEquipmentStorage* Storage() {
        auto* storage = dynamic_cast<TEntEquipmentStorage*>(Make(kStorage));
        storage->AddToGame(mPlayer);
        return storage;
    }
    // The clock moves once per step and then every storage is processed at that same time. A
    // quarter second is exact in binary, so 1.0 gives exactly four steps; a length that is no
    // multiple of 0.25 is rounded up to the next step.
    void Run(std::initializer_list<TEntEquipmentStorage*> storages, double seconds) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            mClock.Step(0.25);
            for (TEntEquipmentStorage* storage : storages) storage->Process();
        }
    }
    // The locker 65040 with its extinguisher's hotspot, and the extinguisher
    // with a model of its own (models are read while the test runs).
    void AddLockerDescriptions() {
        // The model source is set through a static call and TearDown here does not clear it. The
        // tests that use this helper put it back to nullptr themselves, after the last point at
        // which a model is read.
        TElementClump::SetModelSource([](const char*, std::string& text) {
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        AddDescription(TEntFireSafetyLocker::kExtinguisherDescription, "Item",
                       "ObjName=Extinguisher\nFilename=extinguisher.gr2\n---\n---\nItemType=FireExtinguisher\n");
        // The hotspot lies at (0.5, 0, 1) from the locker. A locker placed at x = 4 therefore
        // shows its extinguisher at x = 4.5 and z = 1.
        AddDescription(65040, "FireSafetyLocker",
                       "ObjName=Locker\nHotspot\nHotspotName=pos_dummy_extinguisher\nHotspotPosition=0.5,0,1\n");
    }
    TPlayer* mPlayer = nullptr;
};

TEST_F(EquipmentStorageTest, TheShownModelsFollowTheSupplyLeftOneStepEveryHalfSecond) {
    TEntEquipmentStorage* one = Storage();
    TEntEquipmentStorage* two = Storage();
    TEquipmentSupply::Find(kRifle).mInGame = 3;
    // One quarter-second step is enough to register both storages, 2 x 4 = 8 supported, and to
    // show the first model.
    Run({one, two}, 0.25);
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mSupported, 8);
    EXPECT_EQ(one->GetShownItems(), 1);
    Run({one, two}, 1.0);
    // x = 3/8: int(10 x (1.001 - 0.375)) = 6.
    EXPECT_EQ(one->GetTargetShownItems(), 6);
    // From one model shown, a further second has room for one or two half-second steps, depending
    // on where the half seconds fall, hence 2 or 3.
    EXPECT_GE(one->GetShownItems(), 2);
    EXPECT_LE(one->GetShownItems(), 3);
    // Five seconds allow about ten steps where at most four are needed, so this checks that the
    // count stops at the target and does not run past it.
    Run({one, two}, 5.0);
    EXPECT_EQ(one->GetShownItems(), 6);

    // Every item in use: nothing shown, nothing available.
    TEquipmentSupply::Find(kRifle).mInGame = 8;
    // With 8 of 8 in use the same formula gives int(10 x 0.001) = 0, and the six shown models go
    // one by one within the five seconds.
    Run({one, two}, 5.0);
    EXPECT_EQ(one->GetTargetShownItems(), 0);
    EXPECT_EQ(one->GetShownItems(), 0);
    EXPECT_FALSE(IsEquipmentAvailable(kRifle, nullptr));
    EXPECT_EQ(FindEquipmentStorage(kRifle, nullptr), nullptr);
}

TEST_F(EquipmentStorageTest, AStorageBeingBuiltCountsNoSupply) {
    TEntEquipmentStorage* storage = Storage();
    // The status is set before the first Process, so the storage has had no update in which it
    // could count its supply.
    storage->SetStatus(4);
    Run({storage}, 1.0);
    EXPECT_FALSE(storage->IsRegistered());
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mSupported, 0);
    storage->SetStatus(0);
    Run({storage}, 1.0);
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mSupported, 4);
    // No Process follows: Destroy itself has to take the 4 back out of the tally.
    storage->Destroy();
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mSupported, 0);
}

} // namespace

namespace {

// The locker's extinguisher model stands in the scene at the locker's hotspot
// while the extinguisher is inside, leaves it while the extinguisher is out,
// and goes with the locker.
TEST_F(EquipmentStorageTest, TheShownItemModelsStandAtTheirDummiesAndTheDoorOpensForATakerThenCloses) {
    // The models are looked up in the scene of the world grid, so a grid has to be open before the
    // rack is made.
    OpenGrid(16, 16);
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        // Only the rack's own model gets the open animation; the rifle models share the source but
        // have nothing to play.
        if (std::string(name) == "rack.gr2") text += "Animation=open,1\n";
        return true;
    });
    AddDescription(kRifle, "Item", "ObjName=Rifle\nFilename=rifle.gr2\n---\n---\nItemType=Weapon\n");
    std::string dummies;
    for (int i = 1; i <= 3; ++i)
        dummies += "Hotspot\nHotspotName=Pos_Dummy_Weapon_0" + std::to_string(i) +
                   "\nHotspotPosition=" + std::to_string(i) + ",0,1\n";
    // This rack has one dummy for each of its three displayed items, and 4 supported rifles. The
    // dummies stand 1, 2 and 3 along x, so each model has a place of its own.
    AddDescription(14242, "EquipmentStorage",
                   "ObjName=Rack\nFilename=rack.gr2\n" + dummies +
                       "---\nHealth=10\n---\n---\n---\nNumItemsDisplayed=3\nNumItemsSupported=4\n"
                       "EquipmentID=14241\n");
    auto* rack = dynamic_cast<TEntEquipmentStorage*>(Make(14242, TVector3(4.5f, 4.5f, 0.0f)));
    rack->AddToGame(mPlayer);
    // The item models are already made once the rack is in the game, so the source can go before
    // they are examined.
    TElementClump::SetModelSource(nullptr);
    const std::vector<TEntityElementClump*> models = rack->GetItemModels();
    ASSERT_EQ(models.size(), 3u);
    // A hidden model still exists and stays in the rack's list; being shown means being in the
    // scene. The models appear from the first dummy upward and leave from the last one down.
    auto inScene = [&] {
        std::vector<bool> shown;
        for (TEntityElementClump* model : models) shown.push_back(GetWorldGrid().IsInScene(model));
        return shown;
    };
    EXPECT_EQ(inScene(), (std::vector<bool>{false, false, false})) << "none shown before the first update";
    Run({rack}, 0.25);
    EXPECT_EQ(inScene(), (std::vector<bool>{true, false, false}));
    // The rack stands at x = 4.5 and the first dummy is 1 further, giving 5.5. Elements 12 and 14
    // of the matrix are the x and z of the position.
    EXPECT_FLOAT_EQ(models[0]->GetWorldTrans().m[12], 5.5f) << "at Pos_Dummy_Weapon_01";
    EXPECT_FLOAT_EQ(models[0]->GetWorldTrans().m[14], 1.0f);
    Run({rack}, 1.0);
    EXPECT_EQ(inScene(), (std::vector<bool>{true, true, true}));
    // All 4 supported rifles are now in use, so the target is int(3 x 0.001) = 0, yet half a
    // second takes away only the third model.
    TEquipmentSupply::Find(kRifle).mInGame = 4;
    Run({rack}, 0.5);
    EXPECT_EQ(inScene(), (std::vector<bool>{true, true, false})) << "one step at a time";

    // A minion nearby with a taking queued for this rack opens the door.
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100, mPlayer, TVector3(6.5f, 4.5f, 0.0f));
    minion->QueueAction(new TCEntityActionGetWeaponFromRack(rack), 0);
    Run({rack}, 0.5);
    const uint32_t open = TResource::StrToID("open");
    TAnimationControl* door = rack->GetClump()->GetAnimationModel()->GetPlayingAnimation(open);
    ASSERT_NE(door, nullptr);
    // With the taking cleared nothing asks for the door any more. It opened during the half second
    // before, so after 2.0 more it has been open for less than 3 s, and after another 2.5 for more
    // than 3 s.
    minion->ClearActions(2);
    Run({rack}, 2.0);
    EXPECT_GT(GrannyGetControlSpeed(door->mControl), 0.0f) << "held open 3 s after opening";
    Run({rack}, 2.5);
    // The same control plays the door both ways: a negative speed runs the open animation
    // backward, which is why the test keeps the pointer and looks at the sign.
    EXPECT_LT(GrannyGetControlSpeed(door->mControl), 0.0f) << "closing";
    Run({rack}, 1.5);
    EXPECT_FALSE(rack->IsAnimationPlaying(open)) << "closed and stopped";

    rack->Destroy();
    EXPECT_TRUE(rack->GetItemModels().empty());
}

TEST_F(EquipmentStorageTest, TheLockerShowsItsExtinguisherModelAtItsHotspotWhileItIsInside) {
    AddLockerDescriptions();
    auto* locker = dynamic_cast<TEntFireSafetyLocker*>(Make(65040, TVector3(4.0f, 6.0f, 0.0f)));
    ASSERT_NE(locker, nullptr);
    locker->AddToGame(Player(1));
    TElementClump::SetModelSource(nullptr);
    TEntityElementClump* model = locker->GetExtinguisherModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(GetWorldGrid().IsInScene(model));
    EXPECT_FLOAT_EQ(model->GetWorldTrans().m[12], 4.5f);
    EXPECT_FLOAT_EQ(model->GetWorldTrans().m[14], 1.0f);
    // Taking and returning act at once, without a Process, and move the same model out of the
    // scene and back in.
    locker->TakeExtinguisher();
    EXPECT_FALSE(GetWorldGrid().IsInScene(model)) << "out with its minion";
    locker->ReturnExtinguisher();
    EXPECT_TRUE(GetWorldGrid().IsInScene(model));
    locker->Destroy();
    EXPECT_EQ(locker->GetExtinguisherModel(), nullptr);
}

// A locker saved while its extinguisher is out shows none inside after the
// load, and saves again the record it was read from.
TEST_F(EquipmentStorageTest, ALockerSavedWithItsExtinguisherOutLoadsWithoutItInside) {
    AddLockerDescriptions();
    levelsave::TLevelFiles files;
    mSessionLocal = nullptr; // the loads make the players anew
    ASSERT_EQ(files.LoadFloor(8, 8), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    auto* locker = dynamic_cast<TEntFireSafetyLocker*>(Make(65040, TVector3(4.0f, 6.0f, 0.0f)));
    ASSERT_NE(locker, nullptr);
    locker->AddToGame(GetGameSession()->GetNeutralPlayer());
    locker->TakeExtinguisher();
    ASSERT_NE(locker->GetFireExtinguisher(), nullptr);
    // A load replaces the entities, so the old locker pointer is of no use afterwards. The ID
    // survives in the saved level and finds the new locker.
    const uint32_t id = locker->GetEntityID();
    // The locker's record: from its ID line to the next entity.
    auto record = [id](const std::string& level) {
        // The newline in the search text keeps an ID such as 12 from matching the start of 123.
        size_t from = level.find("EntityID=" + std::to_string(id) + "\n");
        // For the last entity the inner find returns npos. The length npos - from is then still at
        // least as long as the rest of the text, and substr takes everything to the end.
        return from == std::string::npos ? std::string()
                                         : level.substr(from, level.find("EntityDescriptionID", from) - from);
    };
    ASSERT_EQ(files.SaveAndLoad("Locker"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    locker = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(id));
    ASSERT_NE(locker, nullptr);
    EXPECT_NE(locker->GetFireExtinguisher(), nullptr) << "still out";
    ASSERT_NE(locker->GetExtinguisherModel(), nullptr);
    EXPECT_FALSE(GetWorldGrid().IsInScene(locker->GetExtinguisherModel())) << "not shown inside";
    ASSERT_EQ(files.SaveAndLoad("LockerAgain"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    const std::string first = record(files.Saved("Locker"));
    // A record that is not found comes back empty, and two empty records would compare equal, so
    // the first must have text before the comparison means anything.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(record(files.Saved("LockerAgain")), first);
    // The source stays set until here because both loads make the locker and its model again.
    TElementClump::SetModelSource(nullptr);
}

} // namespace

namespace {

// Items a rack hands out are counted once each, whether made in play or read
// back from a saved game, and counted off once when they go.
TEST_F(EquipmentStorageTest, TakenRiflesStayCountedAcrossSavesAndLoads) {
    AddDescription(kRifle, "Item", "ObjName=Rifle\n---\n---\nItemType=Weapon\n");
    TEntEquipmentStorage* rack = Storage();
    Run({rack}, 0.25);
    std::vector<std::string> records;
    // Four rifles are the whole supply of one rack. Each is marked twice, so a tally that counted
    // marks instead of items would reach 8.
    for (int i = 0; i < 4; ++i) {
        // As the rack's hand-over does: in the game first, then marked.
        TEntity* made = Make(kRifle);
        made->AddToGame(mPlayer);
        auto* rifle = dynamic_cast<TEntItem*>(made);
        ASSERT_NE(rifle, nullptr);
        rifle->MarkCreatedByEquipmentStorage();
        rifle->MarkCreatedByEquipmentStorage();
        enttest::TTextSink sink;
        // The record is written after the marking, so it has to carry the mark: the loads below
        // never mark a rifle themselves.
        rifle->Save(sink.Filter());
        records.push_back(sink.Text());
    }
    auto checkEmpty = [&](const char* when) {
        EXPECT_EQ(TEquipmentSupply::Find(kRifle).mInGame, 4) << when;
        EXPECT_FALSE(IsEquipmentAvailable(kRifle, nullptr)) << when;
        // Ten half-second steps are more than enough to take away what the rack was showing when
        // the rifles were made.
        Run({rack}, 5.0);
        EXPECT_EQ(rack->GetShownItems(), 0) << when;
    };
    checkEmpty("taken in play");
    // Both rounds read the same four records. The second shows that rifles which came from a load
    // are counted off and on again just like those made in play.
    for (const char* load : {"first load", "second load"}) {
        // The level is cleared, then the saved rifles are read back as the
        // level file reads an entity.
        std::vector<TEntItem*> rifles;
        // The rifles are gathered first and destroyed afterwards, so the table is not changed
        // while it is being walked. Destroyed items are passed over, as the table may still list
        // them.
        TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
            if (!item->IsDestroyed() && item->GetDescription()->GetDescriptionID() == kRifle) rifles.push_back(item);
        });
        ASSERT_EQ(rifles.size(), 4u);
        for (TEntItem* item : rifles) item->Destroy();
        EXPECT_EQ(TEquipmentSupply::Find(kRifle).mInGame, 0) << load << ": every rifle counted off once";
        for (const std::string& record : records) {
            TEntity* rifle = Make(kRifle);
            enttest::TTextSource source(record);
            // Here the record is read before the rifle joins the game, the reverse of the
            // hand-over above. Either order must end with each rifle counted once.
            ASSERT_TRUE(rifle->Load(source.Filter()));
            rifle->AddToGame(mPlayer);
        }
        checkEmpty(load);
    }
}

} // namespace

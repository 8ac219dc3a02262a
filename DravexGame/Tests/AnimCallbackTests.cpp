// The game's animation event types: their parameter lines, the ground
// they choose sounds by, and the crate effect.
#include "DravexGame/Characters/AnimCallbacks.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/RoomDescription.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "RoomTestSupport.h"

namespace {

// Runs the animation events from their parameter line to their result in the world. A callback is
// made directly or by name from the factory, reads its line, and is fired either by calling
// TimeReached with a character's model or by playing frames until the animation's clock passes the
// event. TimeReached gets no character or target, so the tests first set up what it must find
// through the model: a queued action, an order, a target, a tile or a bone pose. Model texts go
// into mModels before the entity that uses them is created, and callback types are registered
// before the factory is asked for them.
TEST(AnimCallbackTest, ContactPointSplitsItsLineAtTheComma) {
    struct Case {
        const char* mLine;
        const char* mMuzzle;
        const char* mShell;
    };
    // Blanks round each name are trimmed, so " a , b" gives "a" and "b". Both names are needed:
    // with no comma, or with either side empty, neither is kept, and ",b" loses its "b" as well.
    for (const Case& c :
         {Case{" a , b\t", "a", "b"}, Case{"Pos_Dummy_Flash,Pos_Dummy_Shell", "Pos_Dummy_Flash", "Pos_Dummy_Shell"},
          Case{"no comma", "", ""}, Case{",b", "", ""}, Case{"a,", "", ""}}) {
        TContactPointCallback callback;
        chartest::ReadText(std::string(c.mLine) + "\n", [&](TAsciiInFilter& in) { callback.LoadSubAscii(in, 0); });
        EXPECT_EQ(callback.GetMuzzleDummy(), c.mMuzzle) << c.mLine;
        EXPECT_EQ(callback.GetShellDummy(), c.mShell) << c.mLine;
    }
    TContactPointCallback one, two;
    one.ParseLine("a,b");
    two.CloneFrom(one);
    EXPECT_EQ(two.GetUniqueID().GetValue(), one.GetUniqueID().GetValue());
    // The ID follows the contents: the clone shares it, and changing only the second name from "b"
    // to "c" gives another.
    two.ParseLine("a,c");
    EXPECT_NE(two.GetUniqueID().GetValue(), one.GetUniqueID().GetValue());
}

TEST(AnimCallbackTest, TheEightTypesAreRegisteredInOrder) {
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    for (const char* name : {"Open Crate", "Pack Crate", "Contact Point", "Create Item Point", "Effect", "Indoor Sound",
                             "Outdoor Sound", "Footstep Sound"}) {
        // Create hands over a new object, which the test owns. The name it reports has to be the
        // one it was registered under.
        std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create(name));
        ASSERT_NE(callback, nullptr) << name;
        EXPECT_STREQ(callback->GetTypeName(), name);
    }
}

// "Open Crate": a copy of the object the character uses grows from its
// hands onto the object's place in half a second and stays until 1.8 s, a
// task of the effect manager; the object itself leaves the world at once.
class CrateEffectTest : public animtest::CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        // The grid owns the scene that Copies searches, so it comes before any object enters the
        // world.
        GetWorldGrid().CreateGrid(16, 16);
        // Copies recognises the crate by this mesh name, so the two must stay the same.
        mModels["crate.gr2"] = "Radius=1\nMesh=crate\n";
        // The number in the file name becomes the description ID, here 5200, which the tests pass
        // to CreateEntity.
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Crate\nFilename=crate.gr2\n---\nHealth=100\n",
                                      "05200_Crate.desc");
        CreateSpecialEffectsGlobals(nullptr);
        InitEffectInterface();
        // Lets CountStarts tell how often an effect of this name was started.
        effecttest::AddCountedPrototypes({"CREATEOBJECT"});
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, before the fixture's own world goes.
        ShutdownEffectInterface();
        DestroySpecialEffectsGlobals();
        CharacterAnimFixture::TearDown();
    }
    // In frames of 0.05 s.
    static void RunEffects(float seconds) {
        // The added half rounds to the nearest whole frame. A quotient such as 0.3 / 0.05 can come
        // out just below 6, and plain truncation would then lose a frame.
        for (int frame = 0; frame < int(seconds / 0.05f + 0.5f); ++frame) {
            Frame(0.05);
            // The copies are moved by the effect manager's pass, so advancing the clock alone
            // would leave them where they are.
            GetSpecialEffectsGlobals()->Process();
        }
    }
    // The scene's copies of the crate's model.
    static std::vector<TElementClump*> Copies(const TEntity* object) {
        // The object's own clump shows the same mesh and is left out. The number of mesh headers
        // is tested before the first is read, as a clump may have none.
        std::vector<TElementClump*> copies;
        for (TElementClump* clump : GetWorldGrid().GetScene().GetClumps())
            if (clump != object->GetClump() && clump->GetNumMeshHeaders() && clump->GetMeshHeader(0)->mName == "crate")
                copies.push_back(clump);
        return copies;
    }
    // Reads the first element of the matrix, which equals the scale only while the clump is not
    // turned. The objects here are created with the identity orientation. Elements 12 and 13 are
    // the x and y of the position.
    static float ScaleOf(const TElementClump* clump) { return clump->GetWorldTrans().m[0]; }
};

TEST_F(CrateEffectTest, AnOpenedCratesCopyFliesToTheObjectAndIsGoneAfterOnePointEightSeconds) {
    TEntCharacter* character = Added(TVector3(4.0f, 4.0f, 0.0f));
    TEntity* object = CreateEntity(5200, TVector3(8.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID());
    object->AddToGame(nullptr);
    object->AddToWorld();
    // The event finds its object through the action the character is busy with, so the action is
    // queued before the event is fired.
    character->QueueAction(new TCEntityActionUseItem(nullptr, object), 0);
    TOpenCrateCallback().TimeReached(nullptr, 0, animtest::ModelOf(character));
    EXPECT_EQ(effecttest::CountStarts("CREATEOBJECT"), 1);
    EXPECT_FALSE(object->GetClump()->IsInWorld());
    std::vector<TElementClump*> copies = Copies(object);
    // The size is asserted before copies[0] is used, here and after later runs, because a finished
    // effect takes its clump away.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FLOAT_EQ(ScaleOf(copies[0]), 0.01f);
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[12], 4.0f) << "at the character";
    // Half of the half-second flight: from x 4 to x 8, the middle is 6.
    RunEffects(0.25f);
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[12], 6.0f) << "half way";
    // 0.55 s in all, just past the flight, so the copy must now rest at full size on the object's
    // place.
    RunEffects(0.3f);
    ASSERT_EQ(Copies(object).size(), 1u);
    EXPECT_FLOAT_EQ(ScaleOf(copies[0]), 1.0f);
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[12], 8.0f) << "at the object";
    // 1.55 s in all, still short of 1.8, so the copy has to be there.
    RunEffects(1.0f);
    EXPECT_EQ(Copies(object).size(), 1u) << "1.55 s";
    // 1.9 s in all, which leaves a spare pass after 1.8 s for the removal.
    RunEffects(0.35f); // the manager drops the finished task on its next pass
    EXPECT_TRUE(Copies(object).empty());
}

// "Pack Crate": a minion packing an object it was ordered to delete plays
// "pack_crate", whose event sends a copy of the object shrinking from its
// place to where the crate will lie: the minion's place less the crate's
// pick-up hotspot.
class PackCrateTest : public CrateEffectTest {
protected:
    void SetUp() override {
        CrateEffectTest::SetUp();
        CreateGameTaskManager();
        CreateMinionOrderManager();
        RegisterCrateAnimCallbacks();
        // The packing lasts one second with its event at 0.5. Nothing follows the last comma, as
        // "Pack Crate" needs no parameter.
        mModels["packer.gr2"] =
            std::string(animtest::kWalkerModel) + "Animation=pack_crate,1\n" + "AnimEvent=pack_crate,0.5,Pack Crate,\n";
        worldtest::AddDescriptionText("ObjType=Minion\nObjName=Packer\nFilename=packer.gr2\nAnimationType=M_M\n"
                                      "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                                      "AdvancementSchemeType=Basic\n",
                                      "05201_Packer.desc");
        // The hotspot lies one unit along y. The drop point is the minion's place less this
        // offset, so it moves the expected y from 4 to 3.
        worldtest::AddDescriptionText("ObjType=Item\nObjName=PackedCrate\nHotspot\nHotspotName=Pos_Dummy_PickUpItem\n"
                                      "HotspotPosition=0,1,0\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                      "10003_PackedCrate.desc");
    }
    void TearDown() override {
        // Entities go first, while the order and task managers still exist, and the base fixture
        // goes last.
        DestroyAllEntities();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        CrateEffectTest::TearDown();
    }
};

TEST_F(PackCrateTest, APackedObjectsCopyShrinksToTheCratesDropPointAndGoes) {
    auto* object =
        dynamic_cast<TEntObject*>(CreateEntity(5200, TVector3(8.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(object, nullptr);
    object->AddToGame(nullptr);
    object->AddToWorld();
    auto* packer =
        dynamic_cast<TEntMinion*>(CreateEntity(5201, TVector3(6.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(packer, nullptr);
    packer->AddToGame(nullptr);
    auto* order = new TDeleteObjectOrder(object);
    // The event learns which object is being packed from the minion's order, so the order must be
    // assigned before the animation plays.
    GetMinionOrderManager()->AssignMinion(packer, order);
    ASSERT_NE(packer->GetOrder(), nullptr);
    packer->QueueAction(new TCEntityActionAnim(ID("pack_crate"), 0), 0);
    std::vector<TElementClump*> copies;
    // Twenty frames of 0.05 s cover the whole one-second animation. The loop ends with the first
    // copy and does not run the effect manager, so the copy is still seen at its starting size and
    // place.
    for (int frame = 0; frame < 20 && copies.empty(); ++frame) {
        Frame(0.05);
        packer->Process();
        copies = Copies(object);
    }
    ASSERT_EQ(copies.size(), 1u) << "the event fired while the packing played";
    EXPECT_FALSE(object->GetClump()->IsInWorld()) << "into the crate";
    EXPECT_FLOAT_EQ(ScaleOf(copies[0]), 1.0f);
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[12], 8.0f) << "from the object";
    // The shrinking takes the same half second as the growing, down to the same 0.01.
    RunEffects(0.5f);
    ASSERT_EQ(Copies(object).size(), 1u);
    EXPECT_FLOAT_EQ(ScaleOf(copies[0]), 0.01f);
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[12], 6.0f) << "the drop point";
    // The minion stands at y 4 and the hotspot is at 1, so the crate lies at 4 - 1 = 3. In x the
    // hotspot is 0 and the copy ends at the minion's own 6.
    EXPECT_FLOAT_EQ(copies[0]->GetWorldTrans().m[13], 3.0f) << "the hotspot's unit back";
    // 1.9 s in all, when the copy must be gone.
    RunEffects(1.4f);
    EXPECT_TRUE(Copies(object).empty());
    // The minion leaves the order before it is cancelled.
    packer->LeaveOrder();
    order->Cancel();
}

// A move packs the object that still stands: the copy starts at the source
// object, not at the blueprint waiting at the destination.
TEST_F(PackCrateTest, AMovedObjectsCopyStartsAtTheSourceObjectNotTheBlueprint) {
    auto placed = [](float x) {
        auto* object =
            dynamic_cast<TEntObject*>(CreateEntity(5200, TVector3(x, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        // An ASSERT returns without a value and cannot stand in a lambda that returns a pointer. A
        // failure therefore yields null, which the test checks after both calls.
        EXPECT_NE(object, nullptr);
        if (object) {
            object->AddToGame(nullptr);
            object->AddToWorld();
        }
        return object;
    };
    // The source at 8, the blueprint at 12 and the minion at 6 all differ in x, so the copy's x
    // alone tells where it started.
    TEntObject* source = placed(8.0f);
    TEntObject* blueprint = placed(12.0f);
    ASSERT_TRUE(source && blueprint);
    // The partner is linked before the status changes, because that change makes the order, which
    // has to concern both objects.
    blueprint->SetMovePartner(source);
    blueprint->SetStatus(7); // the blueprint makes its move order
    ASSERT_NE(blueprint->GetManipulationOrder(), nullptr);
    auto* order = dynamic_cast<TMoveObjectOrder*>(blueprint->GetManipulationOrder()->mOrder);
    ASSERT_NE(order, nullptr);
    auto* packer =
        dynamic_cast<TEntMinion*>(CreateEntity(5201, TVector3(6.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(packer, nullptr);
    packer->AddToGame(nullptr);
    GetMinionOrderManager()->AssignMinion(packer, order);
    ASSERT_EQ(packer->GetOrder(), order);
    // Cleared so that the packing does not wait behind an action that came with the assignment.
    packer->ClearActions(0);
    packer->QueueAction(new TCEntityActionAnim(ID("pack_crate"), 0), 0);
    // The blueprint shows the same crate mesh and Copies leaves out only the object it is given,
    // so the blueprint's clump would otherwise count as a copy.
    auto copies = [&] {
        std::vector<TElementClump*> found;
        for (TElementClump* clump : Copies(source))
            if (clump != blueprint->GetClump()) found.push_back(clump);
        return found;
    };
    for (int frame = 0; frame < 20 && copies().empty(); ++frame) {
        Frame(0.05);
        packer->Process();
    }
    ASSERT_EQ(copies().size(), 1u) << "the event fired while the packing played";
    EXPECT_FLOAT_EQ(copies()[0]->GetWorldTrans().m[12], 8.0f) << "from the source object";
    EXPECT_FALSE(source->GetClump()->IsInWorld()) << "the source goes into the crate";
    EXPECT_TRUE(blueprint->GetClump()->IsInWorld()) << "the blueprint stays at the destination";
    packer->LeaveOrder();
    // The link is undone while both objects exist, before TearDown destroys them.
    blueprint->SetMovePartner(nullptr);
}

class FootstepTest : public roomtest::TRoomFixture {};

TEST_F(FootstepTest, FootstepsFallBackFromOccupantToTileToRoom) {
    MakeGrid(4, 4);
    TEntRoom* room = MakeRoom(0, 3, 0, 3);
    ASSERT_NE(room, nullptr);
    // Indexed in the order of the last two arguments: [3][1] answers FindFootstepSound(at, 3, 1).
    room->GetRoomDescription()->mFootsteps.mSounds[3][1] = 30;
    TVector3 at = Tile(1, 1)->mCentre;
    EXPECT_EQ(FindFootstepSound(at, 3, 1), 30u) << "the room's";
    // The room's 30 is still set, so getting 20 shows that the tile is asked before the room.
    mFloor->mFootsteps.mSounds[3][1] = 20;
    EXPECT_EQ(FindFootstepSound(at, 3, 1), 20u) << "the tile's";
    // Neither table has an entry at [3][0]; 0 means no sound.
    EXPECT_EQ(FindFootstepSound(at, 3, 0), 0u) << "no foot has it";
    // There is no tile or room at this point, and the lookup has to answer 0.
    EXPECT_EQ(FindFootstepSound(TVector3(-50.0f, -50.0f, 0.0f), 3, 1), 0u) << "off the grid";
}

} // namespace

namespace {

// Counts its firings.
class TCountingCallback : public TAnimationCB_I {
public:
    explicit TCountingCallback(int* count) : mCount(count) {}
    bool LoadSubAscii(TAsciiInFilter&, unsigned) override { return true; }
    bool SaveSubAscii(TAsciiOutFilter&) override { return true; }
    void CloneInternal(const TAnimationCB_I&) override {}
    // Uses neither the animation nor the model, so the clock can be advanced with null for both.
    void TimeReached(const TStoredAnimation*, int, TAnimationModel*) override { ++*mCount; }
    const char* GetTypeName() const override { return "Counting"; }
    THash GetUniqueID() const override { return THash(0u); }
    // The counter belongs to the test, as the clock takes ownership of the callback; it must
    // outlive the clock.
    int* mCount;
};

TEST(AnimCallbackTest, AnEventFiresOnceEachTimeTheClockPassesIt) {
    int count = 0;
    TAnimEventClock clock;
    clock.AddEvent(0.25f, std::make_unique<TCountingCallback>(&count));
    clock.Advance(0.0f, 0.2f, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    // A step includes its end but not its start: the event at 0.25 fires when the step ends on it,
    // and the next step, which starts there, does not fire it again.
    clock.Advance(0.2f, 0.25f, nullptr, nullptr);
    EXPECT_EQ(count, 1) << "reached exactly";
    clock.Advance(0.25f, 0.9f, nullptr, nullptr);
    EXPECT_EQ(count, 1);
    // An end below the start means the animation looped. The step then runs from 0.9 to the end
    // and on from 0 to 0.3, passing 0.25 once.
    clock.Advance(0.9f, 0.3f, nullptr, nullptr);
    EXPECT_EQ(count, 2) << "a loop wraps round";
}

TEST(AnimCallbackTest, AModelLineAddsAnEventOfARegisteredType) {
    RegisterAnimCallbacks();
    TStoredAnimation walking("walking", 1.0f);
    EXPECT_TRUE(AddAnimEvent(&walking, 0.25f, "Footstep Sound", "1"));
    // An unknown type is refused and adds nothing, so the count stays at one.
    EXPECT_FALSE(AddAnimEvent(&walking, 0.5f, "No Such Event", ""));
    EXPECT_EQ(CountAnimEvents(&walking), 1u);
}

} // namespace

#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

namespace {

// "Contact Point": the shot lands on the shooter's target through the
// game's hit; a wandering animal it hits reacts as to any hit and, with no
// tree about, flees.
class ContactPointHitTest : public animtest::CharacterAnimFixture {};

TEST_F(ContactPointHitTest, AWanderingAnimalShotFlees) {
    GetWorldGrid().CreateGrid(16, 16);
    worldtest::AddDescriptionText("ObjType=Animal\nObjName=Monkey\n---\nHealth=100\nEndurance=100\nSmarts=100\n",
                                  "01650_Monkey.desc");
    TEntCharacter* shooter = Added(TVector3(4.0f, 4.0f, 0.0f));
    auto* animal =
        dynamic_cast<TEntAnimal*>(CreateEntity(1650, TVector3(8.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(animal, nullptr);
    animal->AddToGame(nullptr);
    // The mode is set by hand and the queue emptied, so the change to fleeing can only come from
    // the hit.
    animal->SetMode(kAnimalWandering);
    animal->ClearActions(2);
    shooter->SetTarget(animal);
    // No line was read, so both dummy names are empty. The hit needs only the shooter's target.
    TContactPointCallback().TimeReached(nullptr, 0, animtest::ModelOf(shooter));
    EXPECT_EQ(animal->GetMode(), kAnimalFleeing);
    shooter->SetTarget(nullptr);
}

class SaluteTest : public animtest::CharacterAnimFixture {};

TEST_F(SaluteTest, ASaluteStandsBeforeACopyOfTheWalkAndRefusesOtherWork) {
    // Added to the walker's text before Added creates the character, so that the model has a
    // salute to play.
    mModels["walker.gr2"] += "Animation=salute,1.2\n";
    TEntCharacter* character = Added();
    // The session's own player is remembered because its replacement is a local of this test; it
    // must be put back before that local goes.
    TPlayer* before = GetGameSession()->GetLocalPlayer();
    TPlayer own(7, true);
    TPlayer* local = &own;
    GetGameSession()->SetLocalPlayer(local);
    // A local player exists, but the character has not been given to it yet.
    EXPECT_FALSE(character->TrySaluteCamera()) << "not the local player's";
    character->SetPlayer(local);
    character->QueueAction(new TCEntityActionMoveTo(TVector3(4.0f, 0.0f, 0.0f), 2.0f), 0);
    // Makes the walk the current action, so there is something for the salute to interrupt.
    character->GetActionQueue().Process();
    ASSERT_TRUE(character->TrySaluteCamera());
    ASSERT_NE(character->GetCurrentAction(), nullptr);
    EXPECT_EQ(character->GetCurrentAction()->GetType(), kActionSaluteCamera);
    // The walk behind the salute keeps its target x of 4, but its stay of 2.0 becomes 0.
    auto* resume = dynamic_cast<TCEntityActionMoveTo*>(character->FindActionOfType(kActionMoveTo));
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->GetTarget().x, 4.0f);
    EXPECT_EQ(resume->GetStayDuration(), 0.0f);

    character->ClearActions(2);
    // The same character and player as before, so only the kind of the current action can cause
    // the refusal.
    character->QueueAction(new TCEntityActionAnim(ID("idle"), 0), 0);
    character->GetActionQueue().Process();
    ASSERT_NE(character->GetCurrentAction(), nullptr);
    EXPECT_FALSE(character->TrySaluteCamera()) << "an animation is not interrupted";
    character->ClearActions(2);
    character->SetPlayer(nullptr);
    GetGameSession()->SetLocalPlayer(before);
}

class GroundSoundTest : public animtest::CharacterAnimFixture {};

TEST_F(GroundSoundTest, IndoorAndOutdoorSoundsFollowTheOutdoorFlagOfTheTileUnderfoot) {
    RegisterAnimCallbacks();
    GetWorldGrid().CreateGrid(4, 4);
    TEntCharacter* character = Added(TVector3(2.0f, 2.0f, 0.0f));
    TAnimationModel* model = animtest::ModelOf(character);
    ASSERT_NE(model, nullptr);
    TGridTile* tile = WorldToTile(character->GetPosition());
    ASSERT_NE(tile, nullptr);
    // A sound plays only when the tile's flag matches its type. The last two rows would match the
    // tile's flag but the character is off the grid, where neither type plays.
    struct Case {
        const char* type;
        bool outdoorTile, onGrid, plays;
    } cases[] = {
        {"Indoor Sound", false, true, true},   {"Indoor Sound", true, true, false},
        {"Outdoor Sound", true, true, true},   {"Outdoor Sound", false, true, false},
        {"Outdoor Sound", true, false, false}, {"Indoor Sound", false, false, false},
    };
    std::vector<uint32_t> played;
    // Records the sounds instead of playing them. It refers to a local list, so the game's player
    // must be restored before the test ends.
    TAnimSoundCallback::SetSoundPlayer([&played](uint32_t sound, float, TAnimationModel*) { played.push_back(sound); });
    for (const Case& c : cases) {
        std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create(c.type));
        chartest::ReadText("door_creak\n", [&](TAsciiInFilter& in) { callback->LoadSubAscii(in, 0); });
        // Only the outdoor bit changes and the tile's other flags stay. The cast makes the
        // inverted mask a full 32 bits.
        tile->mFlags = c.outdoorTile ? (tile->mFlags | TileFlagOutdoor) : (tile->mFlags & ~uint32_t(TileFlagOutdoor));
        character->SetPosition(c.onGrid ? TVector3(2.0f, 2.0f, 0.0f) : TVector3(-50.0f, -50.0f, 0.0f));
        played.clear();
        callback->TimeReached(nullptr, 0, model);
        EXPECT_EQ(played, c.plays ? std::vector<uint32_t>{TResource::StrToID("door_creak")} : std::vector<uint32_t>{})
            << c.type << " outdoor " << c.outdoorTile << " on grid " << c.onGrid;
    }
    RegisterAnimCallbacks(); // the game's sound player again
}

class CreateItemPointTest : public animtest::CharacterAnimFixture {};

TEST_F(CreateItemPointTest, WithATargetOneProjectileIsLaunchedAndWithoutOneNone) {
    RegisterAnimCallbacks();
    GetWorldGrid().CreateGrid(8, 8);
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n",
                                  "03500_Shell.desc");
    TEntCharacter* thrower = Added(TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* target = Added(TVector3(8.0f, 2.0f, 0.0f));
    std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create("Create Item Point"));
    // The line holds the description ID of the projectile to launch.
    chartest::ReadText("3500\n", [&](TAsciiInFilter& in) { callback->LoadSubAscii(in, 0); });
    callback->TimeReached(nullptr, 0, animtest::ModelOf(thrower));
    EXPECT_EQ(FindEntityByDescriptionID(3500), nullptr) << "nothing to aim at";
    thrower->SetTarget(target);
    // The same callback and thrower as before; only the target is new, so the target alone decides
    // whether a projectile appears.
    callback->TimeReached(nullptr, 0, animtest::ModelOf(thrower));
    TEntity* shell = FindEntityByDescriptionID(3500);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetEntityType(), int32_t(ET_Projectile));
}

// A "bip" CreateAt names a bone of the character skeleton: the projectile
// starts where the hand is in the world, its pose placed by the thrower's
// model, standing and turned.
TEST_F(CreateItemPointTest, AProjectileCreatedAtABoneStartsWhereTheBoneIsInTheWorld) {
    RegisterAnimCallbacks();
    GetWorldGrid().CreateGrid(32, 32);
    mModels["walker.gr2"] = std::string("Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n") + animtest::kSkeletonBones;
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n"
                                  "CreateAt=bip01 r hand\nRange=20\nSpeedRange=5 15\n",
                                  "03500_Shell.desc");
    TEntCharacter* target = Added(TVector3(40.0f, 40.0f, 0.0f));
    std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create("Create Item Point"));
    chartest::ReadText("3500\n", [&](TAsciiInFilter& in) { callback->LoadSubAscii(in, 0); });
    struct Case {
        const char* mName;
        TQuaternion mTurn;
        TVector3 mStart;
    };
    // The hand is 0.5 ahead along y and 1.2 up. Standing, that gives (20, 20.5, 1.2). A quarter
    // turn about z carries the offset (0, 0.5) to (0.5, 0), giving (20.5, 20, 1.2), so a start
    // that ignored the turn would fail the second case.
    for (const Case& c :
         {Case{"standing", kIdentityOrientation, TVector3(20.0f, 20.5f, 1.2f)},
          Case{"turned a quarter", TQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f), TVector3(20.5f, 20.0f, 1.2f)}}) {
        TEntCharacter* thrower = Added(TVector3(20.0f, 20.0f, 0.0f));
        thrower->SetPosOrient(thrower->GetPosition(), c.mTurn);
        TAnimationModel* model = animtest::ModelOf(thrower);
        ASSERT_NE(model, nullptr);
        // The hand is half a unit in front of the body and 1.2 up.
        TMatrix4 hand = TMatrix4::StaticI;
        hand.SetTranslate(TVector3(0.0f, 0.5f, 1.2f));
        // The description writes the bone in lower case and the model does not, so the launch has
        // to match names regardless of case.
        model->SetBonePose(model->GetBoneIndex("Bip01 R Hand"), hand, hand);
        thrower->SetTarget(target);
        callback->TimeReached(nullptr, 0, model);
        TEntity* shell = FindEntityByDescriptionID(3500);
        ASSERT_NE(shell, nullptr) << c.mName;
        EXPECT_NEAR(shell->GetPosition().x, c.mStart.x, 1e-4f) << c.mName;
        EXPECT_NEAR(shell->GetPosition().y, c.mStart.y, 1e-4f) << c.mName;
        EXPECT_NEAR(shell->GetPosition().z, c.mStart.z, 1e-4f) << c.mName;
        // Both go before the next case, whose search by description ID could otherwise find this
        // shell.
        shell->Destroy();
        thrower->Destroy();
    }
}

// A throw played in the character's frames launches from the bone its
// projectile names, found on a skeleton listed in an order of its own.
TEST_F(CreateItemPointTest, AThrowLaunchesFromTheNamedBoneOfASkeletonInItsOwnOrder) {
    RegisterAnimCallbacks();
    GetWorldGrid().CreateGrid(32, 32);
    // The event is part of the model's text here, with 3500 as its parameter, so the animation
    // fires it and the test does not call TimeReached.
    mModels["walker.gr2"] = std::string("Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n") + animtest::kMinionBones +
                            "Animation=idle,2\nAnimation=throw,1\nAnimEvent=throw,0.5,Create Item Point,3500\n";
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n"
                                  "CreateAt=bip01 spine\nRange=20\nSpeedRange=5 15\n",
                                  "03500_Shell.desc");
    TEntCharacter* target = Added(TVector3(28.0f, 28.0f, 0.0f));
    TEntCharacter* thrower = Added(TVector3(20.0f, 20.0f, 0.0f));
    TAnimationModel* model = animtest::ModelOf(thrower);
    ASSERT_NE(model, nullptr);
    // Two bones are posed in different places. Taking the thigh for the spine would start the
    // shell at (20.2, 20, 0.6) instead of (20, 20.1, 1.1).
    TMatrix4 spine = TMatrix4::StaticI, thigh = TMatrix4::StaticI;
    spine.SetTranslate(TVector3(0.0f, 0.1f, 1.1f));
    thigh.SetTranslate(TVector3(0.2f, 0.0f, 0.6f));
    model->SetBonePose(model->GetBoneIndex("Bip01 Spine"), spine, spine);
    model->SetBonePose(model->GetBoneIndex("Bip01 L Thigh"), thigh, thigh);
    thrower->SetTarget(target);
    thrower->QueueAction(new TCEntityActionAnim(ID("throw"), 0), 0);
    TEntity* shell = nullptr;
    // Thirty frames make 1.5 s, enough for the event at 0.5 of the one-second throw. The loop
    // stops as soon as the shell exists, before later frames can move it.
    for (int frame = 0; frame < 30 && !shell; ++frame) {
        Frame(0.05);
        ProcessEntities();
        shell = FindEntityByDescriptionID(3500);
    }
    ASSERT_NE(shell, nullptr) << "the throw's event fired";
    EXPECT_NEAR(shell->GetPosition().x, 20.0f, 1e-4f);
    EXPECT_NEAR(shell->GetPosition().y, 20.1f, 1e-4f);
    EXPECT_NEAR(shell->GetPosition().z, 1.1f, 1e-4f);
}

class EffectEventTest : public animtest::CharacterAnimFixture {};

TEST_F(EffectEventTest, AnEffectStartsAtTheCharacterUnlessItsAttachDummyIsNowhere) {
    RegisterAnimCallbacks();
    GetWorldGrid().CreateGrid(4, 4);
    TEntCharacter* character = Added(TVector3(2.0f, 2.0f, 0.0f));
    effecttest::AddCountedPrototypes({"Spark"});
    // Without an attach point the effect starts at the character. With one that the model lacks it
    // must not start at all, rather than fall back to the character.
    const struct {
        const char* text;
        int starts;
    } cases[] = {{"TCountedEffect:Spark", 1}, {"TCountedEffect:Spark,sAttach=pos_dummy_nowhere", 0}};
    for (const auto& c : cases) {
        std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create("Effect"));
        chartest::ReadText(std::string(c.text) + "\n", [&](TAsciiInFilter& in) { callback->LoadSubAscii(in, 0); });
        // The count runs on from case to case, so only the difference is compared.
        const int before = effecttest::CountStarts("Spark");
        callback->TimeReached(nullptr, 0, animtest::ModelOf(character));
        EXPECT_EQ(effecttest::CountStarts("Spark") - before, c.starts) << c.text;
    }
    // The prototypes were added by this test and not by its fixture, so the test shuts the effects
    // down itself.
    ShutdownEffectInterface();
}

} // namespace

// The entity and group effects: entities and groups made and destroyed,
// membership changed, items put into hands, entities taken out of the game,
// and one property changed on an entity or on every member of a group.
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/World/EntScenery.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "TarnBase/General/Runtime/RootHash.h"

#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

using namespace ordertest;
using scripttest::TScriptRunner;

// Runs single script effects on a small world and checks what they return and what they change. A
// test starts a network with its slots and parameters filled, picks an effect by its position in
// the node and then inspects the slot, the entity or the group. Success and refusal are return
// values, while a missing or mistyped required slot throws a message. Several tests execute
// effects of the same agent one after another, so their order matters. The candle tests build on
// the same fixture and add a model, a fire effect and a stepped clock.
constexpr uint32_t kCrate = 7101;
constexpr uint32_t kSpanner = 7102;
constexpr uint32_t kGuest = 7103;
constexpr uint32_t kMarker = 7104;
constexpr uint32_t kHat = 7105;
constexpr uint32_t kRoomHat = 7106;
constexpr uint32_t kTrainee = 7107;
constexpr uint32_t kBench = 7108;

// The effects of a node are run by index, counted from 0 in the order written here. Inserting or
// moving a line shifts the numbers used in the tests and in the enums below. Effects of one node
// also share its parameters: $0 is a lock for one line and a special effect for another.
const char* const kNetworks = R"(
Network=Create
Slot=Out:Entity
Node=A
Effect=TATNEffectCreateEntity $0 @Out
Effect=TATNEffectCreateGroup $0 @Out

Network=Typed               # an output slot that takes characters only
Slot=Out:Character
Node=A
Effect=TATNEffectCreateEntity $0 @Out

Network=Group
Slot=G:EntityGroup
Slot=E:Entity
Node=A
Effect=TATNEffectAddEntityToGroup @G @E
Effect=TATNEffectRemoveEntityFromGroup @G @E
Effect=TATNEffectFlushDeadFromGroup @G
Effect=TATNEffectDestroyGroup @G
Effect=TATNEffectDestroyEntity @E
Effect=TATNEffectChangeMetaStatus $0 $1 $2 $3 @G

Network=Hand
Slot=C:Character
Slot=I:Item
Node=A
Effect=TATNEffectCreateItemInHand $0 @C @I
Effect=TATNEffectCreateItemInHand $0 @C @C

Network=Entity
Slot=E:Entity
Node=A
Effect=TATNEffectLockEntity $0 @E
Effect=TATNEffectUnlockEntity $0 @E
Effect=TATNEffectStartSpecialEffect $0 @E
Effect=TATNEffectStopSpecialEffect $0 @E
Effect=TATNEffectAdjustAgentModifier $0 $1 $2 @E

Network=Members
Slot=G:CharacterGroup
Slot=N:Number
Node=A
Effect=TATNEffectEnableEntityBehaviour $0 @G
Effect=TATNEffectSetCharacterTag $0 @G
Effect=TATNEffectSetAccessLevel $0 @G
Effect=TATNEffectSetMoveFlag $0 $1 @G
Effect=TATNEffectSetUserTerminationRequired $0 @G
Effect=TATNEffectIncreaseScale $0 $1 @G
Effect=TATNEffectDecreaseScale $0 $1 @G
Effect=TATNEffectDecreaseScaleAlt $1 @G @N

Network=Substitute
Slot=Old:Object
Node=A
Effect=TATNEffectSubstituteObject $0 @Old

Network=Minion
Slot=C:Character
Node=A
Effect=TATNEffectIncreaseTraining $0 @C
Effect=TATNEffectFinishCharacterTraining @C
Effect=TATNEffectWearHatForRoom $0 @C
Effect=TATNEffectWearHatDefault $0 @C
)";

// These three enums follow the effect order of the networks Entity, Members and Minion and must be
// changed together with them. The other networks are addressed with plain numbers.
enum { Lock, Unlock, StartEffect, StopEffect, AdjustModifier };
enum { Behaviour, Tag, Access, MoveFlag, Termination, Increase, Decrease, DecreaseAlt };
enum { Train, FinishTraining, RoomHat, DefaultHat };

// The ID reaches the description only through the file name: 7101 and Object become
// 07101_Object.desc. The body is appended after the type and name lines.
TEntityDescription* AddText(uint32_t id, const char* type, const std::string& body = "") {
    // Five digits, the underscore, the extension and the end mark take 12 characters, which leaves
    // 20 for the type name. A longer one would lose the end of the extension.
    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "%05u_%s.desc", id, type);
    return worldtest::AddDescriptionText(std::string("ObjType=") + type + "\nObjName=" + type + "\n" + body, fileName);
}

// Adds the script runner and the descriptions used by most tests to the order tests' world. Tests
// that need a special description add it themselves.
class ScriptEntityGroupEffectTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        AddText(kCrate, "Object", "Health=50\n");
        AddText(kSpanner, "Item");
        // Every scale starts at 100, which gives the scale tests round numbers to work from.
        AddText(kGuest, "Character", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddText(kMarker, "TagManager");
        AddText(kHat, "Item",
                "---\n---\n---\nItemType=Hat\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Head\n---\n");
        // Same text as the default hat on purpose: a test can tell the two apart only by the
        // description number.
        AddText(kRoomHat, "Item",
                "---\n---\n---\nItemType=Hat\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Head\n---\n");
        // The default hat and the advancement route are what the hat and training effects look up
        // on a minion.
        AddMinionDescription(kTrainee, "DefaultHatID=" + std::to_string(kHat) +
                                           "\nAdvancementRoute=" + std::to_string(kWorker) + "\n");
    }
    void TearDown() override {
        // Scripts hold resources that refer to entities, so they are stopped before the world
        // under them is taken down.
        mRunner.Stop();
        TOrderWorldFixture::TearDown();
    }
    // Each call makes a new entity with an ID of its own, belonging to the player under test and
    // marked as part of the game. It comes without a pattern placement or covered tiles, which one
    // test adds by hand.
    static TEntity* InGame(uint32_t description, const TVector3& at = TVector3(3.0f, 3.0f, 0.0f)) {
        TEntity* entity = CreateEntity(description, at, kIdentityOrientation, NewEntityID());
        entity->AddToGame(Player());
        entity->MarkAddedToGame();
        return entity;
    }
    static TATNObject* Held(TEntity* entity) { return entity->CreateATNResource(); }
    // A group of the class holding the entities in order, in the container.
    static TCEntityGroupATNResource* Group(std::initializer_list<TEntity*> members, bool characters = false) {
        // The character group is derived from the entity group, so one pointer type serves both.
        // Effects that want a character group need the derived class.
        TCEntityGroupATNResource* group = characters ? new TCCharacterGroupATNResource : new TCEntityGroupATNResource;
        GetATNManager()->mDynamicContainer->AddObject(group);
        for (TEntity* member : members) group->AddMember(member);
        return group;
    }
    // Compared before and after an effect, this shows whether resources were left behind or freed.
    static int ContainerSize() { return GetATNManager()->mDynamicContainer->Size(); }

    TScriptRunner mRunner{kNetworks};
};

} // namespace

TEST_F(ScriptEntityGroupEffectTest, CreateEntityMakesTheEntityForItsPlayerOrAStandInForNoneOrAny) {
    struct TCase {
        uint32_t description;
        TPlayer* player;
    };
    TGameSession* session = GetGameSession();
    // The minion goes to the local player and the crate to player 0, although the script names no
    // player for either.
    const TCase cases[] = {{kTrainee, session->GetLocalPlayer()}, {kCrate, session->FindPlayer(0)}};
    for (const TCase& c : cases) {
        TATNAgent* agent = mRunner.Start("Create", {}, {int32_t(c.description)});
        // Without an index the runner executes the first effect of the node, here the creation of
        // an entity.
        ASSERT_EQ(TScriptRunner::Execute(agent), kEffectDone);
        TEntity* made = TScriptRunner::Entity(agent, 0);
        ASSERT_NE(made, nullptr) << c.description;
        EXPECT_EQ(made->GetDescription()->GetDescriptionID(), c.description);
        EXPECT_EQ(made->GetPlayer(), c.player) << c.description;
        EXPECT_TRUE(made->IsCounted());
        EXPECT_EQ(made->GetPosition().x, 0.0f);
    }
    // Neither number makes an entity. The slot gets a resource that keeps the number as its member
    // ID and has no entity behind it, and the effect still reports success.
    for (uint32_t none : {0u, 0xFFFFFFFFu}) {
        TATNAgent* agent = mRunner.Start("Create", {}, {int32_t(none)});
        ASSERT_EQ(TScriptRunner::Execute(agent), kEffectDone);
        auto* standIn = dynamic_cast<TCEntityATNResource*>(TScriptRunner::Data(agent, 0));
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(standIn->GetMemberID(0), none);
        EXPECT_EQ(standIn->GetMember(0), nullptr);
    }
    // The slot is filled beforehand to show that a failed creation does not leave the old entity
    // in it: it ends up empty.
    TATNAgent* agent = mRunner.Start("Create", {Held(InGame(kCrate))}, {7999});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectNotDone) << "no such description";
    EXPECT_EQ(TScriptRunner::Data(agent, 0), nullptr);
}

TEST_F(ScriptEntityGroupEffectTest, AStandInTheOutputSlotRefusesIsNotLeftInTheContainer) {
    TATNAgent* agent = mRunner.Start("Typed", {}, {-1});
    // Counted after the start, so that what the script itself puts into the container does not
    // enter the comparison.
    int before = ContainerSize();
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    EXPECT_EQ(TScriptRunner::Data(agent, 0), nullptr) << "an Entity is not a Character";
    EXPECT_EQ(ContainerSize(), before) << "nothing holds it, so it is not saved with the level";
}

TEST_F(ScriptEntityGroupEffectTest, CreateGroupMakesAnEmptyGroupOfTheClass) {
    TATNAgent* agent = mRunner.Start("Create", {Held(InGame(kCrate))}, {ET_Character});
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    auto* characters = dynamic_cast<TCCharacterGroupATNResource*>(TScriptRunner::Data(agent, 0));
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->GetSize(), 0);
    // The new group belongs to the dynamic container even though the script's slot refers to it as
    // well.
    EXPECT_EQ(characters->GetContainer(), GetATNManager()->mDynamicContainer);

    agent = mRunner.Start("Create", {}, {ET_Object});
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    TATNObject* group = TScriptRunner::Data(agent, 0);
    ASSERT_NE(group, nullptr);
    // Compares the exact class, because a cast would accept the derived character group too.
    EXPECT_EQ(group->GetRuntimeClass(), TCEntityGroupATNResource::GetRuntimeClassStatic());
}

TEST_F(ScriptEntityGroupEffectTest, MembersAreAddedRemovedAndFlushedInOrder) {
    TEntity* e[5];
    for (TEntity*& entity : e) entity = InGame(kCrate);
    TCEntityGroupATNResource* group = Group({e[0], e[1], e[2], e[3], e[4]});
    TATNAgent* agent = mRunner.Start("Group", {group, Held(e[2])});
    // Each resource that holds the entity adds to this number. The removal and addition below must
    // move it by one each way.
    const int32_t held = e[2]->mATNGroupCount; // the group and the entity object

    // Members 2 and 4 (counting from 1) are destroyed: 1, 3 and 5 stay.
    e[1]->Destroy();
    e[3]->Destroy();
    // The flush must close the gaps without changing the order. Places 0, 1 and 2 then hold e[0],
    // e[2] and e[4], and the stored IDs must move along with the entities.
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectDone);
    ASSERT_EQ(group->GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group->GetMember(i), e[i * 2]);
        EXPECT_EQ(group->GetMemberID(i), e[i * 2]->GetEntityID());
    }
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    ASSERT_EQ(group->GetSize(), 2);
    // Taking out the middle member moves the last one up from place 2 to place 1.
    EXPECT_EQ(group->GetMember(1), e[4]);
    EXPECT_EQ(e[2]->mATNGroupCount, held - 1);
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone) << "removing a non-member changes nothing";
    EXPECT_EQ(group->GetSize(), 2);
    EXPECT_EQ(TScriptRunner::Execute(agent, 0), kEffectDone);
    // An added member goes to the end, not back to its former place.
    EXPECT_EQ(group->GetMember(2), e[2]);
    EXPECT_EQ(e[2]->mATNGroupCount, held);

    // An empty entity slot adds and removes nothing; an empty group is needed.
    agent = mRunner.Start("Group", {group, nullptr});
    EXPECT_EQ(TScriptRunner::Execute(agent, 0), kEffectDone);
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    EXPECT_EQ(group->GetSize(), 3);
    agent = mRunner.Start("Group", {nullptr, Held(e[0])});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(agent, 0), "resource EntityGroup not found");
    // Only the flush accepts an empty group slot here; adding throws, as the line above the last
    // start shows.
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectDone) << "flushing an empty slot does nothing";
}

TEST_F(ScriptEntityGroupEffectTest, DestroyGroupEmptiesTheSlotAndTheGroupGoesWithItsLastReference) {
    TEntity* crate = InGame(kCrate);
    TCEntityGroupATNResource* group = Group({crate});
    TATNAgent* first = mRunner.Start("Group", {group});
    TATNAgent* second = mRunner.Start("Group", {group});
    // Taken while two scripts hold the group. The size may drop only after the second one has let
    // go.
    int size = ContainerSize();
    EXPECT_EQ(TScriptRunner::Execute(first, 3), kEffectDone);
    EXPECT_EQ(TScriptRunner::Data(first, 0), nullptr);
    EXPECT_EQ(TScriptRunner::Data(second, 0), group) << "the other slot still holds it";
    // The group is the only resource holding the crate, so the count stays 1 until the group is
    // freed and then falls to 0.
    EXPECT_EQ(crate->mATNGroupCount, 1);
    EXPECT_EQ(TScriptRunner::Execute(second, 3), kEffectDone);
    EXPECT_EQ(ContainerSize(), size - 1);
    EXPECT_EQ(crate->mATNGroupCount, 0);

    // A number where a group is expected.
    TATNAgent* wrong = mRunner.Start("Group", {MakeNumberObject()});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(wrong, 3),
              "resource EntityGroup could not be cast to type TCEntityGroupATNResource");
    // The cast fails before the slot is touched, so the number is still there.
    EXPECT_NE(TScriptRunner::Data(wrong, 0), nullptr);
}

TEST_F(ScriptEntityGroupEffectTest, DestroyEntityDropsABuildingBlocksHealthFirst) {
    TEntity* crate = InGame(kCrate);
    TEntity* marker = InGame(kMarker);
    // These two checks make sure that both paths are run, and the first one is what the cast below
    // relies on.
    ASSERT_TRUE(crate->IsKindOf(ET_BuildingBlock));
    ASSERT_FALSE(marker->IsKindOf(ET_BuildingBlock));
    auto* block = static_cast<TEntBuildingBlock*>(crate);
    ASSERT_GT(block->GetScale(TEntBuildingBlock::AttributeHealth), 0.0f);
    for (TEntity* entity : {crate, marker}) {
        // The group slot is left empty, since this effect reads only the entity slot.
        TATNAgent* agent = mRunner.Start("Group", {nullptr, Held(entity)});
        EXPECT_EQ(TScriptRunner::Execute(agent, 4), kEffectDone);
        EXPECT_TRUE(entity->IsDestroyed());
        EXPECT_FALSE(entity->IsActive());
    }
    EXPECT_EQ(block->GetScale(TEntBuildingBlock::AttributeHealth), 0.0f);
}

// Objects that free parts of their own when they go (a tannoy's alarm fan,
// a freezer rack's hooks) go cleanly, also once the script lets them go.
TEST_F(ScriptEntityGroupEffectTest, DestroyEntityTakesATannoyAndARackCleanly) {
    AddText(kCrate + 40, "SecurityTannoy", "---\nHealth=100\n---\n---\n---\nAlarmRange=30\n");
    AddText(kCrate + 41, "FreezerRack", "---\nHealth=100\n---\n---\n---\n");
    for (uint32_t description : {kCrate + 40, kCrate + 41}) {
        TEntity* object = InGame(description);
        ASSERT_TRUE(object->IsKindOf(ET_Object)) << description;
        TATNAgent* agent = mRunner.Start("Group", {nullptr, Held(object)});
        EXPECT_EQ(TScriptRunner::Execute(agent, 4), kEffectDone) << description;
        EXPECT_TRUE(object->IsDestroyed()) << description;
        // Ends the script's hold on the object first, so that the following pass over the entities
        // meets one that only the game still knows.
        mRunner.Stop();
        ProcessEntities();
    }
}

// Destroying either side of an interaction ends it for the other: a user
// whose object goes lets go of it, an object whose user goes frees the slot.
TEST_F(ScriptEntityGroupEffectTest, DestroyEntityEndsAnInteractionOnEitherSide) {
    // The interaction refers to the hotspot by its name, so both entries must say A. With a single
    // slot, a user that is not cleared would leave no free slot at all.
    AddText(kBench, "Object",
            "Hotspot\nHotspotName=A\nHotspotPosition=0,1,0\nHealth=50\nNumInteractionSlots=1\n"
            "InteractionReason=Working\nHotspotName=A\n");
    for (bool objectGoes : {true, false}) {
        auto* bench = dynamic_cast<TEntObject*>(InGame(kBench));
        auto* guest = dynamic_cast<TEntCharacter*>(InGame(kGuest, TVector3(3.0f, 5.0f, 0.0f)));
        ASSERT_NE(bench, nullptr);
        bench->SetStatus(0); // built
        ASSERT_TRUE(guest->BeginInteraction(bench, 0)) << objectGoes;
        // The two pointer types have no common type for the conditional, so one side is cast to
        // the base and the other follows.
        TEntity* victim = objectGoes ? static_cast<TEntity*>(bench) : guest;
        TATNAgent* agent = mRunner.Start("Group", {nullptr, Held(victim)});
        EXPECT_EQ(TScriptRunner::Execute(agent, 4), kEffectDone);
        ProcessEntities();
        // Only the survivor is examined: the guest when the bench went, the bench when the guest
        // went.
        if (objectGoes) {
            EXPECT_FALSE(guest->IsInteracting());
            EXPECT_EQ(guest->GetInteractionSlotIndex(), -1);
        } else {
            EXPECT_EQ(bench->GetInteractionSlot(0)->GetCharacter(), nullptr);
            EXPECT_EQ(bench->GetInteractionSlotsInUse(), 0);
            EXPECT_EQ(bench->GetFreeInteractionSlots(), 1) << "free for the next user";
        }
    }
}

TEST_F(ScriptEntityGroupEffectTest, ItemInHandIsMadeForTheCharactersPlayerAndCarried) {
    TEntity* guest = InGame(kGuest);
    auto* character = static_cast<TEntCharacter*>(guest);
    // The item slot starts with a crate in it, so the checks below also show that the effect
    // replaces what was there.
    TATNAgent* agent = mRunner.Start("Hand", {Held(guest), Held(InGame(kCrate))}, {int32_t(kSpanner)});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    auto* item = dynamic_cast<TEntItem*>(TScriptRunner::Entity(agent, 1));
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<TCItemATNResource*>(TScriptRunner::Data(agent, 1)), nullptr);
    EXPECT_EQ(item->GetPlayer(), guest->GetPlayer());
    EXPECT_TRUE(character->IsCarrying(item));

    // One slot for both: the character is read before the slot is emptied.
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    // The second item is added to the first. The slot that held the character now holds the new
    // item, so the effect must not look the character up again after writing its output.
    EXPECT_EQ(character->GetInventory().size(), 2u);
    EXPECT_NE(dynamic_cast<TEntItem*>(TScriptRunner::Entity(agent, 0)), nullptr);

    // A description that is no item makes nothing.
    agent = mRunner.Start("Hand", {Held(guest), nullptr}, {int32_t(kCrate)});
    // Taken after the start and compared after the effect: the refused object may not remain among
    // the entities.
    int count = int(EntityHashTable.GetCount());
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectNotDone);
    EXPECT_EQ(int(EntityHashTable.GetCount()), count);
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr);
}

TEST_F(ScriptEntityGroupEffectTest, ChangeMetaStatusTakesActiveMembersOutOfTheGameAndBack) {
    TEntity* crate = InGame(kCrate);
    TEntity* gone = InGame(kCrate);
    // The extra reference keeps the entity readable after it is destroyed; it is given back at the
    // end of the test.
    gone->AddRef();
    gone->Destroy();
    TCEntityGroupATNResource* group = Group({crate, gone});
    // The parameters form two pairs, first whether to change a state and then its new value. The
    // first pair is for the 3D world, the second for the game, so 0, 0, 1, 0 only takes members
    // out of the game.
    TATNAgent* out = mRunner.Start("Group", {group}, {0, 0, 1, 0});
    EXPECT_EQ(TScriptRunner::Execute(out, 5), kEffectDone);
    EXPECT_FALSE(crate->IsInGame());
    EXPECT_TRUE(gone->IsInGame()) << "an inactive member is passed over";
    TATNAgent* back = mRunner.Start("Group", {group}, {0, 0, 1, 1});
    EXPECT_EQ(TScriptRunner::Execute(back, 5), kEffectDone);
    EXPECT_TRUE(crate->IsInGame());
    TATNAgent* untouched = mRunner.Start("Group", {group}, {0, 1, 0, 0});
    EXPECT_EQ(TScriptRunner::Execute(untouched, 5), kEffectDone);
    EXPECT_TRUE(crate->IsInGame()) << "Use In Game 0 leaves the flag";
    gone->Release();
}

// A candle lamp whose model carries the candle's flame on a dummy, as the
// sample's lamp does, with the flame's prototype and a particle system.
class CandleLampTest : public ScriptEntityGroupEffectTest {
protected:
    static constexpr uint32_t kLamp = 7109;
    // The model source has to be in place before a lamp is made and drawn, and the flame's
    // parameters before the model asks for the effect by name.
    void SetUp() override {
        ScriptEntityGroupEffectTest::SetUp();
        // Answers for this one model only and returns false for other names. The dummy's name
        // carries the effect to start, Fire:Candle, which has to match the sEffectName below.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "candlelamp.gr2") return false;
            text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\nDummy=pos_dummy_emitter_Fire:Candle,0,0,1,0,0,1\n";
            return true;
        });
        AddText(kLamp, "BuildingBlock", "Filename=candlelamp.gr2\n---\nHealth=10\n");
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
        auto* candle = new TFireParameters;
        candle->LoadStringA(TString("sEffectName=Candle,sSFXClass=TSFXFire,sEmitterClass=TFire,"
                                    "minmaxInitialEnergy=(2.0|3.0),fEnergyLoss=2.0,minmaxCreateRate=(0.05|0.1)"));
        AddEffectParameters(candle);
    }
    void TearDown() override {
        // Taken down in the reverse order of the set-up: effects before the particle system they
        // use. The model source outlives the fixture, so it is cleared for the tests that follow.
        ShutdownEffectInterface();
        DestroyParticleSystemManager();
        TElementClump::SetModelSource(nullptr);
        ScriptEntityGroupEffectTest::TearDown();
    }
    // The lamp in the world, drawn once: its model starts the flame.
    TSFXFire* LightLamp(TEntity*& lamp) {
        lamp = InGame(kLamp);
        lamp->AddToWorld();
        auto* clump = dynamic_cast<TEntityRenderClump*>(lamp->GetClump());
        if (!clump) return nullptr;
        clump->Draw(nullptr);
        auto* emitter = static_cast<TBBCFXEmitter*>(clump->FindEffect(TBBCFXEmitter::CLASS_ID));
        return emitter && emitter->m_Effects.size() == 1 ? dynamic_cast<TSFXFire*>(emitter->m_Effects[0]) : nullptr;
    }
    // Game frames of the effects and the particles, which are drawn at the
    // end of the frame (a drawn emitter counts as seen), until done says so.
    void Frames(int count, const std::function<bool()>& done = {}) {
        for (int i = 0; i < count && !(done && done()); ++i) {
            // The clock moves first, so effects and particles of this frame work with the new
            // time. Drawing comes last and decides whether the emitter counts as seen in the next
            // one.
            mClock.Step(0.1);
            GetEffectInterfaceManager()->Process();
            ParticleSystemManager->Process();
            ParticleSystemManager->Draw();
        }
    }
    // The scripts' "ChangeMetaStatus" on the lamp: into the 3D world or out.
    void ShowInWorld(TEntity* lamp, bool shown) {
        // The second pair is 0, 0, so the lamp stays in the game while it leaves or enters the
        // world.
        TATNAgent* agent = mRunner.Start("Group", {Group({lamp})}, {1, shown ? 1 : 0, 0, 0});
        EXPECT_EQ(TScriptRunner::Execute(agent, 5), kEffectDone);
    }
    enttest::TGameTimeStepper mClock;
};

TEST_F(CandleLampTest, TheFlameHiddenByTheScriptsBurnsAgainWhenShown) {
    TEntity* lamp = nullptr;
    TSFXFire* flame = LightLamp(lamp);
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(flame->m_pFireEmitter, nullptr);
    // An emitter that has not been seen yet is thinned: a few frames pass
    // before its first flame.
    auto burning = [&] { return flame->m_pFireEmitter->CountFlames() > 0; };
    // 50 is only the upper limit; the loop ends with the first flame.
    Frames(50, burning);
    EXPECT_TRUE(burning()) << "it burns";

    ShowInWorld(lamp, false);
    // Up to 20 seconds for the flames already alive to burn out, which finishes the emitter.
    Frames(200, [&] { return flame->m_pFireEmitter->IsFinished(); });
    ASSERT_TRUE(flame->m_pFireEmitter->IsFinished()) << "its last flames died while the lamp was away";
    EXPECT_TRUE(flame->m_bSuspended);
    // The emitter is finished but the effect is not. An effect that reported itself finished here
    // could be removed and would not come back with the lamp.
    EXPECT_FALSE(flame->IsFinished()) << "the effect waits for its model";

    ShowInWorld(lamp, true);
    // One frame has to be enough to lift the suspension and revive the emitter. The first new
    // flame may take longer and gets its own wait.
    Frames(1);
    EXPECT_FALSE(flame->m_bSuspended);
    EXPECT_FALSE(flame->m_pFireEmitter->IsFinished());
    Frames(50, burning);
    EXPECT_TRUE(burning()) << "it burns again";
}

// A nocturnal flame by day is switched off: intensity 0, and no new flames
// until night falls.
TEST_F(CandleLampTest, ANocturnalFlameMakesNoFlamesByDay) {
    // The lamp is not drawn here, so its model does not start a flame. The one examined is made by
    // hand from a string, because it needs the nocturnal option.
    TEntity* lamp = InGame(kLamp);
    lamp->AddToWorld();
    // The game clock is shared with other tests, so its date is kept and put back at the end.
    const TDate before = GetGameClock().GetDate();
    // The last value is the second of the day: 12 x 3600 is noon, and the 23 x 3600 further down
    // is eleven at night.
    GetGameClock().SetDate(MakeGameClockDate(2004, 100, 12 * 3600));
    auto* flame = dynamic_cast<TSFXFire*>(CreateSFXFromString("TSFXFire:Candle,Nocturnal"));
    ASSERT_NE(flame, nullptr);
    // The effect gets its entity before it starts; the emitter is expected only after the start.
    flame->SetEntity(lamp);
    flame->Start();
    ASSERT_NE(flame->m_pFireEmitter, nullptr);
    Frames(50); // long enough for a seen emitter to burn
    EXPECT_EQ(flame->m_pFireEmitter->m_fIntensity, 0.0f);
    EXPECT_EQ(flame->m_pFireEmitter->CountFlames(), 0);
    // It waits for the night instead of ending. The same effect, not a new one, has to burn once
    // the clock is moved.
    EXPECT_FALSE(flame->IsFinished());

    GetGameClock().SetDate(MakeGameClockDate(2004, 100, 23 * 3600));
    Frames(50, [&] { return flame->m_pFireEmitter->CountFlames() > 0; });
    EXPECT_GT(flame->m_pFireEmitter->CountFlames(), 0) << "by night it burns";
    GetGameClock().SetDate(before);
}

TEST_F(ScriptEntityGroupEffectTest, LocksAreAddedOnceAndSpecialEffectsNeedAnActiveBuildingBlock) {
    TEntity* crate = InGame(kCrate);
    // The parameter 1234 serves as the lock for the first two effects and as the special effect
    // for the next two.
    TATNAgent* agent = mRunner.Start("Entity", {Held(crate)}, {1234});
    EXPECT_EQ(TScriptRunner::Execute(agent, Lock), kEffectDone);
    EXPECT_EQ(TScriptRunner::Execute(agent, Lock), kEffectNotDone) << "held already";
    EXPECT_TRUE(crate->HasLock(1234));
    EXPECT_EQ(TScriptRunner::Execute(agent, Unlock), kEffectDone);
    // Works again after the unlock, so the earlier refusal came from the lock being held and not
    // from the effect having run before.
    EXPECT_EQ(TScriptRunner::Execute(agent, Lock), kEffectDone);

    EXPECT_EQ(TScriptRunner::Execute(agent, StartEffect), kEffectDone);
    EXPECT_EQ(TScriptRunner::Execute(agent, StopEffect), kEffectDone);
    TATNAgent* marker = mRunner.Start("Entity", {Held(InGame(kMarker))}, {1234});
    EXPECT_EQ(TScriptRunner::Execute(marker, StartEffect), kEffectNotDone) << "not a building block";
    EXPECT_EQ(TScriptRunner::Execute(marker, StopEffect), kEffectNotDone);
    // Keeps the crate readable for the script while it is destroyed, so that the refusal comes
    // from its being inactive.
    crate->AddRef();
    crate->Destroy();
    EXPECT_EQ(TScriptRunner::Execute(agent, StartEffect), kEffectNotDone) << "not active";
    crate->Release();

    TATNAgent* empty = mRunner.Start("Entity", {nullptr}, {1234});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(empty, Lock), "resource Entity not found");
}

TEST_F(ScriptEntityGroupEffectTest, AgentModifierIsSetOrAdjustedInThousandths) {
    auto* guest = static_cast<TEntCharacter*>(InGame(kGuest));
    struct TCase {
        int32_t level, milli, relative;
        float expected;
        int32_t result;
    };
    // The rows build on each other, as all act on the same guest: set to 500 / 1000 = 0.5, then
    // 0.5 + 0.25 = 0.75, then 0.75 - 1 = -0.25. The last row names modifier 3, is refused and must
    // leave modifier 1 alone.
    const TCase cases[] = {{1, 500, 0, 0.5f, kEffectDone},
                           {1, 250, 1, 0.75f, kEffectDone},
                           {1, -1000, 1, -0.25f, kEffectDone},
                           {3, 900, 0, -0.25f, kEffectNotDone}}; // no fourth modifier
    for (const TCase& c : cases) {
        TATNAgent* agent = mRunner.Start("Entity", {Held(guest)}, {c.level, c.milli, c.relative});
        EXPECT_EQ(TScriptRunner::Execute(agent, AdjustModifier), c.result);
        EXPECT_FLOAT_EQ(guest->GetModifier(1), c.expected);
    }
    // The neighbouring modifier has not moved, so the level really selects which one is changed.
    EXPECT_EQ(guest->GetModifier(0), 0.0f);
}

TEST_F(ScriptEntityGroupEffectTest, CharacterGroupEffectsChangeEveryCharacterMember) {
    TEntity* a = InGame(kGuest);
    TEntity* b = InGame(kGuest);
    TEntity* crate = InGame(kCrate);
    // The crate stands between the two guests to show that a member which is no character is
    // passed over and does not end the loop.
    TCEntityGroupATNResource* group = Group({a, crate, b}, true);
    auto characters = {static_cast<TEntCharacter*>(a), static_cast<TEntCharacter*>(b)};
    auto run = [&](int effect, std::initializer_list<int32_t> parameters) {
        TATNAgent* agent = mRunner.Start("Members", {group}, parameters);
        EXPECT_EQ(TScriptRunner::Execute(agent, effect), kEffectDone) << effect;
    };

    // Disables are counted: two need two enables.
    run(Behaviour, {0});
    run(Behaviour, {0});
    run(Behaviour, {1});
    for (TEntCharacter* character : characters) EXPECT_FALSE(character->IsBehaviourEnabled());
    run(Behaviour, {1});
    for (TEntCharacter* character : characters) EXPECT_TRUE(character->IsBehaviourEnabled());

    run(Tag, {kTagCapture});
    run(Access, {3});
    // The first number is the flag's bit and the second switches it on or off. Only this bit is
    // compared, so other movement flags may have any value.
    run(MoveFlag, {0x10, 1});
    // The lower request comes second on purpose: a plain assignment would end at 1, while the
    // effect keeps the larger value.
    run(Termination, {2});
    run(Termination, {1});
    for (TEntCharacter* character : characters) {
        EXPECT_EQ(character->GetCharacterTag(), kTagCapture);
        EXPECT_EQ(character->GetAccessLevel(), 3);
        EXPECT_EQ(character->GetMovementFlags() & 0x10u, 0x10u);
        EXPECT_EQ(character->GetInteractionTermReq(), 2u) << "the higher request stays";
    }
    run(MoveFlag, {0x10, 0});
    for (TEntCharacter* character : characters) EXPECT_EQ(character->GetMovementFlags() & 0x10u, 0u);

    // The required groups throw when empty; the others do nothing.
    TATNAgent* empty = mRunner.Start("Members", {nullptr}, {1, 1});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(empty, MoveFlag), "resource CharacterGroup not found");
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(empty, Termination), "resource CharacterGroup not found");
    EXPECT_EQ(TScriptRunner::Execute(empty, Access), kEffectDone);
}

TEST_F(ScriptEntityGroupEffectTest, ScaleEffectsAdjustEveryMemberWithinItsRange) {
    auto* a = static_cast<TEntBuildingBlock*>(InGame(kGuest));
    auto* b = static_cast<TEntBuildingBlock*>(InGame(kGuest));
    TEntity* marker = InGame(kMarker);
    // The marker has no scales and is passed over; both guests around it are still adjusted.
    TCEntityGroupATNResource* group = Group({a, marker, b}, true);
    TCNumberATNResource* scale = MakeNumberObject();
    // The alternative effect reads the scale to change from this number object and not from a
    // parameter.
    scale->mValue = TEntBuildingBlock::AttributeAttention;
    auto run = [&](int effect, std::initializer_list<int32_t> parameters) {
        TATNAgent* agent = mRunner.Start("Members", {group, scale}, parameters);
        EXPECT_EQ(TScriptRunner::Execute(agent, effect), kEffectDone) << effect;
    };
    // Smarts goes from 100 to 70 and then to 80. The next effect takes 500 from Attention, which
    // stops at 0 instead of becoming -400; its amount is the second parameter, the first is not
    // read.
    run(Decrease, {TEntBuildingBlock::AttributeSmarts, 30});
    run(Increase, {TEntBuildingBlock::AttributeSmarts, 10});
    run(DecreaseAlt, {0, 500});
    // An unknown scale still reports success and changes nothing, as the untouched Health
    // confirms.
    run(Increase, {7, 10}); // no such scale
    for (TEntBuildingBlock* block : {a, b}) {
        EXPECT_FLOAT_EQ(block->GetScale(TEntBuildingBlock::AttributeSmarts), 80.0f);
        EXPECT_FLOAT_EQ(block->GetScale(TEntBuildingBlock::AttributeAttention), 0.0f) << "clamped at 0";
        EXPECT_FLOAT_EQ(block->GetScale(TEntBuildingBlock::AttributeHealth), 100.0f);
    }
    TATNAgent* noScale = mRunner.Start("Members", {group, nullptr}, {0, 1});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(noScale, DecreaseAlt), "resource Scale not found");
}

TEST_F(ScriptEntityGroupEffectTest, TrainingIsFinishedOnTheCurrentOrFirstScheme) {
    TEntMinion* minion = Minion(4, 4, kTrainee);
    ASSERT_FALSE(minion->GetAdvancementProgress().empty()) << "the minion type has an advancement route";
    // No scheme has been chosen yet, so the effect must fall back to the first one.
    ASSERT_EQ(minion->GetAdvancementScheme(), -1);
    TATNAgent* agent = mRunner.Start("Minion", {Held(minion)}, {5});
    EXPECT_EQ(TScriptRunner::Execute(agent, FinishTraining), kEffectDone);
    EXPECT_EQ(minion->GetAdvancementScheme(), 0);
    // Finished training reads 101, one above a full 100.
    EXPECT_EQ(minion->GetAdvancementProgress()[0].mProgress, 101.0f);
    EXPECT_EQ(TScriptRunner::Execute(agent, Train), kEffectDone) << "outside a training slot nothing is added";
    EXPECT_EQ(minion->GetAdvancementProgress()[0].mProgress, 101.0f);

    // Characters that are no minions are left as they are.
    TATNAgent* guest = mRunner.Start("Minion", {Held(InGame(kGuest))}, {5});
    // For a character that is no minion the two effects differ: finishing reports success without
    // doing anything, training reports that it was not done.
    EXPECT_EQ(TScriptRunner::Execute(guest, FinishTraining), kEffectDone);
    EXPECT_EQ(TScriptRunner::Execute(guest, Train), kEffectNotDone);
    TATNAgent* empty = mRunner.Start("Minion", {nullptr});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(empty, FinishTraining), "resource Character not found");
}

TEST_F(ScriptEntityGroupEffectTest, HatsComeFromTheRoomOrTheDefaultAtOnceOrWithTheAnimation) {
    auto* room = static_cast<TEntRoomDescription*>(FindEntityDescription(kRoomDescription));
    // The description is shared by the rooms made from it, so the entry is set back to 0 at the
    // end of the test.
    room->mHatDescriptions[0] = int32_t(kRoomHat);
    TEntMinion* minion = Minion(4, 4, kTrainee);
    // Returns 0 for a bare head, so that a missing hat shows up as a wrong number instead of a
    // crash.
    auto hatID = [&] {
        TEntItem* hat = minion->GetHat();
        return hat ? hat->GetDescription()->GetDescriptionID() : 0u;
    };
    // The parameter chooses the manner: 0 swaps the hat within the effect, 1 queues an action that
    // changes it with an animation.
    TATNAgent* atOnce = mRunner.Start("Minion", {Held(minion)}, {0});
    EXPECT_EQ(TScriptRunner::Execute(atOnce, RoomHat), kEffectDone);
    EXPECT_EQ(hatID(), kRoomHat);
    EXPECT_EQ(TScriptRunner::Execute(atOnce, DefaultHat), kEffectDone);
    EXPECT_EQ(hatID(), kHat);

    // Clears what is queued, so the hat action found below can only come from the animated effect.
    minion->ClearActions(0);
    TATNAgent* animated = mRunner.Start("Minion", {Held(minion)}, {1});
    EXPECT_EQ(TScriptRunner::Execute(animated, RoomHat), kEffectDone);
    EXPECT_EQ(hatID(), kHat) << "the change waits for its animation";
    EXPECT_NE(dynamic_cast<TCEntityActionChangeHats*>(minion->FindActionOfType(kActionChangeHats)), nullptr);

    // Outside every room there is no room hat.
    TEntMinion* outside = Minion(4, 4, kTrainee);
    // Moved off the room after being made, so the effect finds no room to take a hat from and
    // reports it as not done.
    outside->SetPosition(TVector3(100.0f, 100.0f, 0.0f));
    TATNAgent* lost = mRunner.Start("Minion", {Held(outside)}, {0});
    EXPECT_EQ(TScriptRunner::Execute(lost, RoomHat), kEffectNotDone);
    room->mHatDescriptions[0] = 0;
}

TEST_F(ScriptEntityGroupEffectTest, SubstituteObjectPlacesTheNewObjectWhereTheOldOneStoodTurnedAsItWas) {
    constexpr uint32_t kNew = 7108;
    AddText(kNew, "Object", "Health=50\n");
    auto* newDescription = static_cast<TEntSceneryDescription*>(FindEntityDescription(kNew));
    // The game keeps only a pointer to this local object, so it is cleared before the test
    // returns.
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    // Any value that differs from the old object's turn would do. Placing the substitute uses the
    // rotation for a moment, and the player's own choice must be back afterwards.
    controller.SetPlacementRotation(2);

    // A quarter turn about the vertical axis: the cosine and the sine of 45 degrees are both
    // 0.7071.
    const TQuaternion quarter(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    auto* old = static_cast<TEntObject*>(InGame(kCrate, Tile(5, 6)->mCentre));
    old->SetPosOrient(old->GetPosition(), quarter);
    // The crate was created directly and not placed by a pattern, so the tile it covers has to be
    // entered by hand.
    old->GetCoveredTiles().push_back(Tile(5, 6));
    TATNObject* resource = Held(old);
    TATNAgent* agent = mRunner.Start("Substitute", {resource}, {int32_t(kNew)});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectNotDone) << "the new description has no pattern";
    // A refusal must leave everything as it was: the old object still stands and is still in the
    // slot.
    EXPECT_FALSE(old->IsDestroyed());
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), old);

    // A pattern of one tile for description 7108. The number in the text is kNew and has to change
    // with it.
    newDescription->SetPatternSet(ReadSet("IsTileSetIndifferent\nOverlayPattern=1,1 for 7108\n*\n", "New.pat"));
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_EQ(controller.GetPlacementRotation(), 2) << "the player's rotation is given back";
    auto* group = static_cast<TCEntityGroupATNResource*>(TScriptRunner::Data(agent, 0));
    // The script keeps the same resource and only its member is exchanged, so anything else that
    // refers to the resource sees the new object too.
    ASSERT_EQ(group, resource);
    ASSERT_EQ(group->GetSize(), 1);
    TEntity* placed = group->GetMember(0);
    ASSERT_NE(placed, nullptr);
    const TPatternMatchData* where = GetPatternPlacement(placed);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->GetColumn(), 5);
    EXPECT_EQ(where->GetRow(), 6);
    // The pattern is looked up by the rotation step that belongs to the old object's turn. Had the
    // controller's rotation of 2 been used instead, another pattern would be expected here.
    EXPECT_EQ(where->GetPattern(), where->GetPatternSet()->FindPattern(QuaternionToRotationStep(quarter.w)))
        << "turned as the old one stood";
    EXPECT_EQ(placed->GetDescription()->GetDescriptionID(), kNew);
    EXPECT_EQ(placed->GetPlayer(), Player());
    EXPECT_EQ(placed->GetOrientation().w, quarter.w);
    EXPECT_EQ(placed->GetOrientation().z, quarter.z);
    // Both settings outlive this test, so the pattern is taken off the description and the pointer
    // to the local controller is removed.
    newDescription->SetPatternSet(nullptr);
    SetGameGuiController(nullptr);
}

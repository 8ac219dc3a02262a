// A character's death (the fall, the fade, the body bag), damage by the
// local player's tags, recovery held back by the order that holds the
// character, and a fire that lasts while its effects run.
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace animtest;

constexpr uint32_t kAgentWithModel = 3300;
constexpr uint32_t kGroup = 3301;
constexpr uint32_t kAgency = 3302;
constexpr uint32_t kBodyBag = 3303;

class CharacterDeathTest : public CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=die,1\nAnimation=die_backwards,1.5\n";
        GetWorldGrid().Reset();
        GetWorldGrid().CreateGrid(16, 16);
        CreateSpecialEffectsGlobals(nullptr);
    }
    void TearDown() override {
        DestroySpecialEffectsGlobals();
        agenttest::DestroyAllEntitiesAndEvents();
        CharacterAnimFixture::TearDown();
    }
    // The effects run for the seconds, in frames of 0.1 s.
    static void RunEffects(int tenths) {
        for (int frame = 0; frame < tenths; ++frame) {
            Frame(0.1);
            GetSpecialEffectsGlobals()->Process();
        }
    }
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    static void BlockAhead(TEntCharacter* character) {
        TGridTile* tile = WorldToTile(character->GetPosition());
        GetWorldGrid().GetNeighbourTile(tile, character->GetFacingOctant())->mFlags |= TileFlagSolid;
    }
};

TEST_F(CharacterDeathTest, AMortalFacingAWallFallsBackwardsAndIsGoneThreeSecondsAfterTheFall) {
    TEntCharacter* character = Added(Tile(8, 8)->mCentre);
    BlockAhead(character);
    character->AddRef(); // kept past its end for the checks
    character->Die();
    EXPECT_FALSE(character->IsActive());
    EXPECT_FALSE(character->IsDestroyed()) << "the body stays to fall and fade";
    EXPECT_TRUE(ModelOf(character)->IsPlaying(ID("die_backwards")));
    RunEffects(44); // the 1.5 s fall and 2.9 s of the fade
    EXPECT_FALSE(character->IsDestroyed());
    // The fade ends at alpha 0, and the manager drops it, and the body with
    // it, on its next pass.
    RunEffects(3);
    EXPECT_TRUE(character->IsDestroyed());
    character->Release();
}

TEST_F(CharacterDeathTest, WithRoomAheadTheFallIsForwardAndOffTheGridTheBodyGoesAtOnce) {
    TEntCharacter* open = Added(Tile(4, 4)->mCentre);
    open->Die();
    EXPECT_TRUE(ModelOf(open)->IsPlaying(ID("die")));
    EXPECT_FALSE(ModelOf(open)->IsPlaying(ID("die_backwards")));

    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=die,1\n";
    AddCharacterDescription("Filename=walker.gr2\nHealth=100\n", 3010);
    auto* plain = new TEntCharacter(Tile(8, 8)->mCentre, FindEntityDescription(3010), NewEntityID());
    plain->AddToGame(nullptr);
    BlockAhead(plain);
    plain->Die();
    EXPECT_TRUE(ModelOf(plain)->IsPlaying(ID("die"))) << "without die_backwards it falls forwards";

    TEntCharacter* off = Added(TVector3(-10.0f, -10.0f, 0.0f));
    off->AddRef();
    off->Die();
    EXPECT_TRUE(off->IsDestroyed());
    off->Release();
}

TEST_F(CharacterDeathTest, AnAgentWhoseAgencyHasABodyBagLeavesOne) {
    worldtest::AddDescriptionText("ObjType=Agent\nObjName=Agent\nFilename=walker.gr2\n---\nHealth=100\n---\n---\n---\n",
                                  "03300_Agent.desc");
    agenttest::AddGroupDescription(kGroup, "Agent");
    worldtest::AddDescriptionText("ObjType=LawAgency\nObjName=Agency\nBodyBagID=" + std::to_string(kBodyBag) + "\n",
                                  std::to_string(kAgency) + "_Agency.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=BodyBag\n---\n---\n---\nItemType=BodyBag\n---\n",
                                  "03303_BodyBag.desc");
    TEntity* agency = CreateEntity(kAgency, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    TEntAgentGroup* group = agenttest::MakeGroup(kGroup);
    group->SetAgency(agency);
    TEntAgent* agent = agenttest::MakeAgent(Tile(8, 8)->mCentre, kAgentWithModel);
    group->AddMember(agent);
    ASSERT_EQ(FindEntityByDescriptionID(kBodyBag), nullptr);
    agent->Die();
    TEntity* bag = FindEntityByDescriptionID(kBodyBag);
    ASSERT_NE(bag, nullptr);
    EXPECT_TRUE(agent->IsWithinRadius2D(bag->GetPosition(), 1.0f)) << "beside the body";
}

TEST_F(CharacterDeathTest, AnIncapacitatedCharacterKeepsClearOfWallsAndOfOthersQuads) {
    // Collapsing with a wall a quarter unit ahead: back to the middle of its
    // own tile first, then the collapse.
    TVector3 nearWall = Tile(8, 8)->mCentre;
    nearWall.y += 0.9f;
    TEntCharacter* tired = Added(nearWall);
    BlockAhead(tired);
    tired->Incapacitate(kScaleEndurance);
    const auto& actions = tired->GetActionQueue().GetActions();
    ASSERT_EQ(actions.size(), 2u);
    auto* back = dynamic_cast<TCEntityActionMoveNoChecks*>(actions.front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTarget(), Tile(8, 8)->mCentre);
    EXPECT_EQ(actions.back()->GetType(), kActionAnim);

    // Confused: onto a quad of its own tile, reserved.
    TEntCharacter* confused = Added(Tile(4, 4)->mCentre);
    confused->Incapacitate(kScaleSmarts);
    ASSERT_EQ(confused->GetActionQueue().GetCount(), 1);
    EXPECT_EQ(confused->GetCurrentAction()->GetType(), kActionMoveNoChecks);
    EXPECT_TRUE(confused->HasQuadReservation());
    EXPECT_EQ(WorldToTile(confused->GetQuadReservationPosition()), Tile(4, 4));
}

class CharacterDamageTest : public minionstest::TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        GetWorldGrid().Reset();
        GetWorldGrid().CreateGrid(16, 16);
        AddMinionDescription(kMinion, "Basic");
        AddDescription(kVictim, "Character", "ObjName=Victim\n---\nHealth=100\nEndurance=100\nSmarts=100\n");
        TakeEvents();
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        GetWorldGrid().Reset();
        TMinionFixture::TearDown();
    }
    TEntCharacter* Victim(const TVector3& at = TVector3(8.0f, 8.0f, 0.0f), uint32_t description = kVictim) {
        auto* victim = static_cast<TEntCharacter*>(CreateEntity(description, at, kIdentityOrientation, NewEntityID()));
        victim->AddToGame(nullptr);
        return victim;
    }
    // The effect systems with the two counted effects a burning character runs.
    static void StartFireEffectSystems() {
        CreateSpecialEffectsGlobals(nullptr);
        CreateParticleSystemManager(nullptr, nullptr, nullptr);
        InitEffectInterface();
        effecttest::AddCountedPrototypes({});
        effecttest::AddPrototype("FIRE", "TCountedEffect");
        effecttest::AddPrototype("PERSON", "TCountedEffect");
    }
    static void EndFireEffectSystems() {
        ShutdownEffectInterface();
        DestroyParticleSystemManager();
        DestroySpecialEffectsGlobals();
    }
    static constexpr uint32_t kMinion = 3400;
    static constexpr uint32_t kVictim = 3401;
    static constexpr uint32_t kAnimal = 3402;
    TPlayer* mPlayer = nullptr;
};

TEST_F(CharacterDamageTest, ALocalMinionDamagesWhatTheTagAsksForAndTheKillIsPostedOnce) {
    TEntMinion* minion = AddMinion(kMinion, mPlayer, TVector3(6.0f, 8.0f, 0.0f));
    TEntCharacter* victim = Victim();
    victim->SetTag(kTagCapture, true);
    victim->TakeDamage(10.0f, kScaleHealth, minion, false);
    EXPECT_FLOAT_EQ(victim->GetScale(kScaleHealth), 100.0f);
    EXPECT_FLOAT_EQ(victim->GetScale(kScaleEndurance), 90.0f) << "a captive is knocked out, not killed";
    victim->SetTag(kTagKill, true);
    victim->TakeDamage(10.0f, kScaleSmarts, minion, false);
    EXPECT_FLOAT_EQ(victim->GetScale(kScaleSmarts), 100.0f);
    EXPECT_FLOAT_EQ(victim->GetScale(kScaleHealth), 90.0f);
    TakeEvents();
    victim->TakeDamage(200.0f, kScaleSmarts, minion, false);
    victim->TakeDamage(200.0f, kScaleSmarts, minion, false);
    std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EVENT_CHARACTER_KILLED"), 1);

    TEntCharacter* other = Victim(TVector3(10.0f, 8.0f, 0.0f));
    other->SetTag(kTagKill, true);
    other->TakeDamage(10.0f, kScaleSmarts, nullptr, false);
    EXPECT_FLOAT_EQ(other->GetScale(kScaleSmarts), 90.0f) << "no attacker: the tag does not steer";
}

// A character announces entering and leaving the game on every call, its
// validity when its counted flag changes, and its death by Health; the
// message log keeps no hold on it.
TEST_F(CharacterDamageTest, ACharacterAnnouncesItsComingsGoingsValidityAndDeath) {
    TEntMinion* minion = AddMinion(kMinion, mPlayer, TVector3(6.0f, 8.0f, 0.0f));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_CHARACTER_BECOMING_VALID"}));
    minion->SetCounted(true);
    minion->MarkRemovedFromGame();
    minion->MarkRemovedFromGame();
    minion->MarkAddedToGame();
    minion->SetCounted(false);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_ENTITY_REMOVED_FROM_GAME", "EVENT_CHARACTER_OUTOFGAME",
                                                      "EVENT_CHARACTER_OUTOFGAME", "EVENT_ENTITY_ADDED_TO_GAME",
                                                      "EVENT_CHARACTER_INGAME", "EVENT_CHARACTER_BECOMING_INVALID"}));
    minion->SetCounted(true);
    TakeEvents();
    int32_t held = minion->GetRefCount();
    minion->Incapacitate(kScaleHealth);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_INCAPACITATED_HEALTH"}));
    EXPECT_EQ(minion->GetRefCount(), held) << "the message log holds no reference once the scripts let go";
}

TEST_F(CharacterDamageTest, AMinionHeldByAnOrderThatCannotBeReplacedDoesNotRecover) {
    TEntMinion* down = AddMinion(kMinion, mPlayer, TVector3(8.0f, 8.0f, 0.0f));
    TEntMinion* helper = AddMinion(kMinion, mPlayer, TVector3(8.5f, 8.0f, 0.0f));
    down->SetScale(kScaleSmarts, 0.0f);
    down->Incapacitate(kScaleSmarts);
    mClock.Step(0.1);
    down->Process();
    TMinionOrder* order = Manager().FindOrder(int32_t(down->GetIncapacitatedOrderID()));
    ASSERT_NE(order, nullptr);
    Manager().AssignMinion(helper, order); // the helper stands right beside it
    float held = down->GetScale(kScaleSmarts);
    for (int frame = 0; frame < 20; ++frame) {
        mClock.Step(0.5);
        down->Process();
    }
    EXPECT_EQ(down->GetScale(kScaleSmarts), held);
    EXPECT_TRUE(down->IsIncapacitated());

    helper->SetPosition(TVector3(30.0f, 30.0f, 0.0f)); // far off: the order no longer holds it
    mClock.Step(0.5);
    down->Process();
    EXPECT_GT(down->GetScale(kScaleSmarts), held) << "with nobody near, it recovers";
}

// Igniting damage starts the flames and the burning body; the character
// burns, and loses Health, while either runs, and is put out when both end.
TEST_F(CharacterDamageTest, ABurningCharacterBurnsWhileEitherFireEffectRuns) {
    StartFireEffectSystems();
    TEntCharacter* victim = Victim();
    victim->TakeDamage(1.0f, kScaleHealth, nullptr, true);
    ASSERT_TRUE(victim->IsBurning());
    EXPECT_EQ(effecttest::CountStarts("FIRE"), 1);
    EXPECT_EQ(effecttest::CountStarts("PERSON"), 1);
    for (int frame = 0; frame < 10; ++frame) {
        mClock.Step(0.1);
        victim->Process();
    }
    EXPECT_TRUE(victim->IsBurning()) << "a second later";
    EXPECT_LT(victim->GetScale(kScaleHealth), 98.5f) << "the fire takes Health";
    TGameSFXInterface* flames = victim->GetFireEffect(0);
    TGameSFXInterface* body = victim->GetFireEffect(1);
    ASSERT_NE(flames, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(flames->m_uEffectType, SFX_FIRE);
    flames->SetFinished();
    mClock.Step(0.1);
    victim->Process();
    EXPECT_TRUE(victim->IsBurning()) << "the body still burns";
    body->SetFinished();
    mClock.Step(0.1);
    victim->Process();
    EXPECT_FALSE(victim->IsBurning());
    EXPECT_EQ(victim->GetFireEffect(0), nullptr);
    EXPECT_EQ(victim->GetFireEffect(1), nullptr);
    EndFireEffectSystems();
}

// Out of Smarts on a tile an object blocks, a character stays on its feet
// until it is off it; a minion whose behaviour is switched off is no longer
// selected.
TEST_F(CharacterDamageTest, NoCollapseUnderABlockingObjectAndADisabledMinionIsDeselected) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Block\n---\nHealth=100\nBlocksTiles=true\n", "05103_B.desc");
    TEntCharacter* victim = Victim();
    TGridTile* tile = WorldToTile(victim->GetPosition());
    TEntity* block = CreateEntity(5103, tile->mCentre, kIdentityOrientation, NewEntityID());
    tile->mOccupant = block;
    tile->mFlags |= TileFlagFinishedObject;
    victim->SetScale(kScaleSmarts, 0.0f);
    mClock.Step(0.1);
    victim->Process();
    EXPECT_FALSE(victim->IsIncapacitated());
    tile->mOccupant = nullptr;
    tile->mFlags &= ~uint32_t(TileFlagFinishedObject);
    mClock.Step(0.1);
    victim->Process();
    EXPECT_TRUE(victim->IsIncapacitated()) << "off the object it is";

    TEntMinion* minion = AddMinion(kMinion, mPlayer, TVector3(4.0f, 4.0f, 0.0f));
    selectiontest::SelectOnly(minion);
    ASSERT_TRUE(GetSelectionManager()->IsSelected(minion));
    minion->DisableBehaviour();
    EXPECT_FALSE(GetSelectionManager()->IsSelected(minion));
    minion->EnableBehaviour();
    selectiontest::EndSelectionManager();
}

// Flight from where the trouble is: a burning character, a visitor
// panicking trapped in a room without walls to bang on and a wandering
// animal that is hit with no tree to climb each run at least ten units,
// get there in the running game, and drop their running flag on arrival.
TEST_F(CharacterDamageTest, FleeingCharactersRunFarAndTheFlagClearsOnArrival) {
    agenttest::MakeCorridorFloor(500, 16, mPlayer);
    AddDescription(kAnimal, "Animal", "ObjName=Monkey\n---\nHealth=100\nEndurance=100\nSmarts=100\n");
    const TVector3 start = GetWorldGrid().GetTile(2, 2)->mCentre;
    struct Row {
        const char* name;
        uint32_t description;
        std::function<void(TEntCharacter*)> frighten;
        uint32_t flag;
    } rows[] = {
        {"burning", kVictim, [](TEntCharacter* c) { c->SetOnFire(true); }, kMoveOnFire},
        {"trapped", kVictim, [](TEntCharacter* c) { c->QueueAction(new TCEntityActionPanicTrapped, 0); },
         TCEntityActionPanicTrapped::kPanicMoveFlag},
        {"animal", kAnimal,
         [](TEntCharacter* c) {
             static_cast<TEntAnimal*>(c)->SetMode(kAnimalWandering);
             c->ClearActions(2);
             c->ApplyDamage(1.0f, kScaleHealth, 0, false);
         },
         kMoveRunningAway},
    };
    for (const Row& row : rows) {
        TEntCharacter* fleeing = Victim(start, row.description);
        row.frighten(fleeing);
        mClock.Step(0.1);
        fleeing->Process();
        auto* run = dynamic_cast<TCEntityActionMoveTo*>(fleeing->FindActionOfType(kActionMoveTo));
        ASSERT_NE(run, nullptr) << row.name;
        EXPECT_GE(std::sqrt(TVector3::GetDistSq2d(run->GetTarget(), start)), 10.0f) << row.name;
        EXPECT_TRUE(fleeing->GetMovementFlags() & row.flag) << row.name;
        const TVector3 goal = run->GetTarget();
        for (int frame = 0; frame < 300 && (fleeing->GetMovementFlags() & row.flag); ++frame) {
            mClock.Step(0.1);
            fleeing->Process();
            AdvancePlanningQueue(); // as the game's frame does
        }
        EXPECT_FALSE(fleeing->GetMovementFlags() & row.flag) << row.name;
        EXPECT_LT(std::sqrt(TVector3::GetDistSq2d(fleeing->GetPosition(), goal)), 0.5f) << row.name;
        fleeing->Destroy();
    }
}

// A burning character's reaction (the startled animation, the run) is in
// its saved action queue: loaded, it burns on with the actions it was saved
// with and queues no second reaction. Its record keeps both fire effects;
// one of an older save, without them, burns on while its body burns.
TEST_F(CharacterDamageTest, ALoadedBurningCharacterKeepsItsSavedActionsAndBurnsOnWhileItsBodyBurns) {
    StartFireEffectSystems();
    agenttest::MakeCorridorFloor(500, 16, mPlayer);
    TEntCharacter* victim = Victim(GetWorldGrid().GetTile(2, 2)->mCentre);
    victim->SetOnFire(true);
    for (int frame = 0; frame < 50 && victim->FindActionOfType(kActionAnim); ++frame) {
        mClock.Step(0.1);
        victim->Process();
    }
    ASSERT_EQ(victim->FindActionOfType(kActionAnim), nullptr) << "the animation played; the run goes on";
    ASSERT_NE(victim->FindActionOfType(kActionMoveTo), nullptr);
    auto save = [](TEntity* entity) {
        enttest::TTextSink sink;
        EXPECT_TRUE(entity->Save(sink.Filter()));
        return sink.Text();
    };
    const std::string saved = save(victim);
    ASSERT_NE(saved.find("IsOnFire=true\n"), std::string::npos) << saved;
    victim->Destroy();
    auto load = [](const std::string& text) {
        SetLoadingSavedGame(true);
        TEntity* loaded = CreateEntityAtOrigin(kVictim, NewEntityID());
        enttest::TTextSource source(text);
        EXPECT_TRUE(loaded->Load(source.Filter()));
        loaded->AddToGame(nullptr);
        PostLoadAllEntities();
        SetLoadingSavedGame(false);
        return static_cast<TEntCharacter*>(loaded);
    };

    TEntCharacter* resumed = load(saved);
    EXPECT_TRUE(resumed->IsBurning());
    EXPECT_EQ(save(resumed), saved);
    EXPECT_NE(resumed->GetFireEffect(0), nullptr) << "the flames go on";
    EXPECT_NE(resumed->GetFireEffect(1), nullptr);
    EXPECT_EQ(effecttest::CountStarts("FIRE"), 2);
    resumed->Destroy();

    std::string older;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(TEntCharacter::kFireEffectKeys[0], 0) != 0 &&
            line.rfind(TEntCharacter::kFireEffectKeys[1], 0) != 0)
            older += line + "\n";
    ASSERT_NE(older, saved);
    auto* burning = load(older);
    EXPECT_TRUE(burning->IsBurning());
    // The load starts the burning of the body again, not the flames, and
    // the character burns on (losing Health) until the body's fire is done.
    EXPECT_EQ(effecttest::CountStarts("FIRE"), 2);
    EXPECT_EQ(effecttest::CountStarts("PERSON"), 3);
    ASSERT_EQ(burning->GetFireEffect(0), nullptr);
    TGameSFXInterface* body = burning->GetFireEffect(1);
    ASSERT_NE(body, nullptr);
    const float health = burning->GetScale(kScaleHealth);
    for (int frame = 0; frame < 5; ++frame) {
        mClock.Step(0.1);
        burning->Process();
    }
    EXPECT_TRUE(burning->IsBurning()) << "half a second after the load";
    EXPECT_LT(burning->GetScale(kScaleHealth), health);
    body->SetFinished();
    mClock.Step(0.1);
    burning->Process();
    EXPECT_FALSE(burning->IsBurning());
    EndFireEffectSystems();

    // Read where no fire effect can be made, the fire is kept as read until
    // the next update puts it out: a save before then writes it back.
    TEntCharacter* bare = load(saved);
    EXPECT_TRUE(bare->IsBurning());
    EXPECT_EQ(bare->GetFireEffect(0), nullptr);
    EXPECT_EQ(save(bare), saved);
    bare->Process();
    EXPECT_FALSE(bare->IsBurning());
}

// Flown out burning (out of the game, its model out of the world), a
// character leaves its flames behind: it is put out and comes back alive.
TEST_F(CharacterDamageTest, ABurningCharacterTakenOutOfTheGameIsPutOut) {
    StartFireEffectSystems();
    agenttest::MakeCorridorFloor(500, 16, mPlayer);
    TEntCharacter* victim = Victim(GetWorldGrid().GetTile(2, 2)->mCentre);
    victim->SetOnFire(true);
    mClock.Step(0.1);
    victim->Process();
    ASSERT_TRUE(victim->IsBurning());
    victim->MarkRemovedFromGame();
    victim->RemoveFromWorld();
    mClock.Step(0.1);
    victim->Process();
    EXPECT_FALSE(victim->IsBurning());
    const float health = victim->GetScale(kScaleHealth);
    for (int frame = 0; frame < 30; ++frame) {
        mClock.Step(0.1);
        victim->Process();
    }
    EXPECT_EQ(victim->GetScale(kScaleHealth), health) << "no burning while away";
    victim->AddToWorld();
    victim->MarkAddedToGame();
    mClock.Step(0.1);
    victim->Process();
    EXPECT_FALSE(victim->IsBurning()) << "back, and not burning";
    EndFireEffectSystems();
}

// Saved 1.5 s after catching fire and read by a later run, a burning
// character's flames and the burning of its body go on from 1.5 s: each
// stops making flames when it would have without the load.
TEST_F(CharacterDamageTest, ABurningCharacterBurnsOnFromWhereItWasOverALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    CreateSpecialEffectsGlobals(nullptr);
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    InitEffectInterface();
    for (const char* type : {"FIRE", "PERSON"})
        AddEffectParameters(static_cast<TSharedParticleParameters*>(TParameters::CreateFromString(
            (std::string("TFireParameters:sEmitterClass=TFire,sSFXClass=TSFXFire,fEffectDuration=4,sEffectName=") +
             type)
                .c_str())));
    TEntCharacter* victim = Victim(GetWorldGrid().GetTile(4, 4)->mCentre);
    const uint32_t id = victim->GetEntityID();
    victim->SetOnFire(true);
    for (int frame = 0; frame < 15; ++frame) {
        mClock.Step(0.1);
        victim->Process();
    }
    ASSERT_TRUE(victim->IsBurning());
    ASSERT_EQ(worldtest::SaveLayout("Saves/Burning"), 0) << files.Debug();
    mClock.Step(100.0);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Burning"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    victim = dynamic_cast<TEntCharacter*>(FindEntity(id));
    ASSERT_NE(victim, nullptr);
    EXPECT_TRUE(victim->IsBurning());
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        TGameSFXInterface* effect = victim->GetFireEffect(index);
        ASSERT_NE(effect, nullptr);
        auto* fire = dynamic_cast<TFire*>(effect->m_pEmitter);
        ASSERT_NE(fire, nullptr);
        EXPECT_NEAR(GetGameTimer().GetFrameTimeSeconds() - fire->m_fStartTime, 1.5f, 0.01f);
    }
    victim->Destroy();
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
    DestroySpecialEffectsGlobals();
}

// A scale check found well is not made again before its time, over a save
// and a load read by a later run too, and is made again at its time.
TEST_F(CharacterDamageTest, AScaleCheckKeepsItsTimeOverALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    TEntMinion* minion = AddMinion(kMinion, nullptr, GetWorldGrid().GetTile(4, 4)->mCentre);
    const uint32_t id = minion->GetEntityID();
    EXPECT_FALSE(minion->IsAnyScaleBelowFraction(0.5f)) << "every scale full";
    // The delay follows the data's curve when the process has read it (a
    // quarter of a second for these smarts), a steady pace when not: the
    // check is stepped half way either way.
    const TTime left = minion->GetNextScaleCheck() - GetGameTimer().GetFrameTime();
    ASSERT_GT(left.GetValue(), 0);
    mClock.Step(left.GetFloatSeconds() / 2);
    const TTime remaining = minion->GetNextScaleCheck() - GetGameTimer().GetFrameTime();
    ASSERT_GT(remaining.GetValue(), 0);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Checked"), 0) << files.Debug();
    mClock.Step(100.0);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Checked"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    minion = dynamic_cast<TEntMinion*>(FindEntity(id));
    ASSERT_NE(minion, nullptr);
    EXPECT_EQ((minion->GetNextScaleCheck() - GetGameTimer().GetFrameTime()).GetValue(), remaining.GetValue());
    EXPECT_EQ(minion->GetScaleCheckFraction(), 0.5f);
    minion->SetScale(kScaleHealth, 10.0f);
    EXPECT_FALSE(minion->IsAnyScaleBelowFraction(0.5f)) << "not before its time";
    mClock.Step(remaining.GetFloatSeconds());
    EXPECT_TRUE(minion->IsAnyScaleBelowFraction(0.5f));
}

// A blow of nothing shows no damage display.
TEST_F(CharacterDamageTest, NoDamageStartsNoDisplay) {
    CreateSpecialEffectsGlobals(nullptr);
    TEntCharacter* victim = Victim();
    victim->TakeDamage(0.0f, kScaleHealth, nullptr, false);
    EXPECT_FALSE(HasCharacterDamageEffect(victim));
    victim->TakeDamage(5.0f, kScaleHealth, nullptr, false);
    EXPECT_TRUE(HasCharacterDamageEffect(victim));
    DestroySpecialEffectsGlobals();
}

} // namespace

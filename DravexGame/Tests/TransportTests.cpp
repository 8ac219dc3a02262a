// Arrival transports, vehicles, swag bags and the super agent's ability
// effects.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/AI/Agent/AgentEscapeActions.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/AI/Agent/ArrivalTransportKinds.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntVehicle.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include "TarnBase/General/ConsoleVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace enttest;

// Builds entities from short text descriptions, moves game time on by hand, and checks what
// transports, vehicles, swag bags and ability effects do with it. A test adds descriptions under
// numeric IDs, makes entities from them, then usually repeats a time step followed by Process and
// reads the result from accessors, recorded sounds, queued actions or saved text. Model source,
// world grid, sound, options and effect managers are program-wide state, so tests that install
// them also take them down, with the entities going before what they use.
constexpr uint32_t kSpawn = 14510, kLandingPad = 14511, kBoat = 14512, kWalker = 14513;
// These numbers are repeated as digits inside the description texts: VehicleDescriptionID=14512 is
// kBoat, IsSpawnOfType=14510 is kSpawn and SwagID=14516 is kStatue. Changing a constant here means
// changing those texts as well, or the lookup finds another entity or none.
constexpr uint32_t kBag = 14514, kBriefcase = 14515, kStatue = 14516, kSuperAgent = 14517, kBlade = 15032;
constexpr uint32_t kRifle = 14530;

// Installs a recording sound for a test; the entities go before it does, so
// that no transport asks a sound that is gone.
struct TInstalledSound {
    // The pointer is borrowed, not owned. A test declares its recording sound first and this guard
    // after it, because C++ destroys locals in reverse order and the sound must still exist while
    // the destructor below runs.
    explicit TInstalledSound(TGameAudioSound* sound) { SetGameAudioSound(sound); }
    ~TInstalledSound() {
        // Entities are destroyed while the sound is still installed, so whatever they stop or fade
        // on their way out reaches a live object. Swapping these two lines would make them do that
        // with no sound set.
        DestroyAllEntities();
        SetGameAudioSound(nullptr);
    }
};

// Gives a test one boat, two spawn points that use it and a plain character. Tests needing a
// model, another spawn type or other vehicle settings add their own descriptions on top of these.
class TransportTest : public TEntityFixture {
protected:
    // The base fixture is set up before any description is added. Derived fixtures follow the same
    // rule and call this SetUp before adding theirs.
    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(kBoat, "Vehicle",
                       "---\n---\nIdleTravellingAnimation=travel\nTravellingSound=engine\nVehicleMovementSpeed=10\n"
                       "StartDistance=20\n---\n");
        // Both spawn points share this text, so they differ in SpawnType alone: 0 for kSpawn and 3
        // for kLandingPad. A difference in behaviour between the two therefore comes from the type
        // and not from the delays or the vehicle.
        const char* spawn = "---\n---\nVehicleDescriptionID=14512\nDisembarkDelay=3\nVehicleLeaveDelay=3\n";
        AddDescription(kSpawn, "Spawn", std::string(spawn) + "SpawnType=0\n");
        AddDescription(kLandingPad, "Spawn", std::string(spawn) + "SpawnType=3\n");
        // No Filename is given, so this character brings no model. Tests that look at a
        // character's clump describe one of their own with a model file.
        AddDescription(kWalker, "Character");
    }
    // The description must already have been added as a Spawn, since the cast result is used at
    // once. The spawn point stands at (10, 10, 0), which the expected positions further down count
    // on.
    TEntSpawn* MakeSpawn(uint32_t description) {
        auto* spawn = dynamic_cast<TEntSpawn*>(Make(description, TVector3(10.0f, 10.0f, 0.0f)));
        spawn->AddToGame(Player(0));
        return spawn;
    }
    // The character is put into the game first and then handed to the spawn point, which takes it
    // out of the game again until it gets off. The order of calls matters to the tests: it is the
    // order of the passenger list, and that list is emptied from its end.
    TEntCharacter* Passenger(TEntSpawn* spawn) {
        auto* character = dynamic_cast<TEntCharacter*>(Make(kWalker));
        character->AddToGame(Player(0));
        spawn->AddPassenger(character);
        return character;
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so the effect
    // layer outlasts the entities made in a test. The wake test draws into this layer.
    effecttest::TScopedSpriteLayer mLayer{EffectSpriteLayer};
};

// One IdleTravellingAnimation key and one TravellingSound key serve two statuses: 1, on the way
// in, and 4, on the way out.
TEST_F(TransportTest, TheVehicleDescriptionFillsBothTravellingStatuses) {
    auto* boat = dynamic_cast<TEntVehicleDescription*>(FindEntityDescription(kBoat));
    ASSERT_NE(boat, nullptr);
    // Checked for non-zero first, because the equality on the next line would also hold if neither
    // status had been filled.
    EXPECT_NE(boat->GetStatusAnimation(1), 0u);
    EXPECT_EQ(boat->GetStatusAnimation(1), boat->GetStatusAnimation(4));
    EXPECT_EQ(boat->GetStatusSound(1), boat->GetStatusSound(4));
    // Status 2 is the landed state and the description names no animation for it, so it must stay
    // 0 and not inherit the travelling one.
    EXPECT_EQ(boat->GetStatusAnimation(2), 0u);
    EXPECT_EQ(boat->mStartDistance, 20.0f);
    EXPECT_STREQ(boat->mBoardPointDummyName.GetData(), "Pos_Dummy") << "defaults stand";
    EXPECT_TRUE(boat->IsOfType(ET_BuildingBlock));
}

// Follows a whole visit from status 0 back to status 0, noting each change of status and the
// moment each passenger is first seen getting off.
TEST_F(TransportTest, PassengersGetOutThreeSecondsApartLastListedFirstAndTheVehicleGoes) {
    TEntSpawn* spawn = MakeSpawn(kSpawn);
    std::vector<TEntCharacter*> passengers{Passenger(spawn), Passenger(spawn), Passenger(spawn)};
    EXPECT_FALSE(passengers[0]->IsInGame());
    TArrivalTransport* transport = spawn->GetTransport();
    TGameTimeStepper steps;
    std::vector<int32_t> statuses{transport->GetStatus()};
    std::map<TEntCharacter*, double> outAt;
    double now = 0.0;
    // The visit starts and ends in status 0, so the loop may stop on a 0 only after some other
    // status has been recorded. The 600 frames of 0.1 seconds cap the run at one minute if the
    // vehicle gets stuck.
    for (int frame = 0; frame < 600 && !(statuses.size() > 1 && statuses.back() == 0); ++frame) {
        steps.Step(0.1);
        now += 0.1;
        spawn->Process();
        if (transport->GetStatus() != statuses.back()) statuses.push_back(transport->GetStatus());
        // A passenger may stay in the list for several frames. emplace leaves an existing key
        // alone, so the time kept is that of the first frame.
        for (TEntCharacter* out : transport->GetDisembarkers()) outAt.emplace(out, now);
        // They walk off at once: the walk has nobody to run it here.
        for (TEntCharacter* out : transport->GetDisembarkers()) out->ClearActions(2);
    }
    // Approach is 1, landed 2, then 5 and 3 while the passengers get off, 4 on the way out and 0
    // once gone. Status is sampled once a frame, so a state entered and left within a single
    // Process would not show up here.
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, 1, 2, 5, 3, 4, 0}));
    ASSERT_EQ(outAt.size(), 3u);
    // The last passenger added gets off first, so times grow from passengers[2] to passengers[0].
    // DisembarkDelay is 3 seconds; the margin of 0.15 covers one 0.1 second frame of sampling plus
    // rounding in the summed time.
    EXPECT_NEAR(outAt[passengers[1]] - outAt[passengers[2]], 3.0, 0.15);
    EXPECT_NEAR(outAt[passengers[0]] - outAt[passengers[1]], 3.0, 0.15);
    EXPECT_EQ(transport->GetVehicle(), nullptr);
    EXPECT_FALSE(spawn->IsBusy());
}

// A boat whose passengers show carries them on its seat dummies, one each
// side a unit out and half a unit up, where the boat is over the island.
TEST_F(TransportTest, ABoatsVisiblePassengersSitOnItsSeatDummies) {
    constexpr uint32_t kOpenBoat = 14523, kOpenSpawn = 14524;
    // Returning false for other names means that just the boat gets a model. Its two dummies lie
    // at x = 1 and x = -1, both 0.5 up, under the names SeatDummyName gives for the first
    // passengers.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "openboat.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n"
               "Dummy=pos_dummy_01,1,0,0.5,1,0,0\nDummy=pos_dummy_02,-1,0,0.5,-1,0,0\n";
        return true;
    });
    AddDescription(kOpenBoat, "Vehicle",
                   "Filename=openboat.gr2\n---\n---\nVehicleMovementSpeed=10\nStartDistance=20\n"
                   "VisiblePassengers=true\n---\n");
    AddDescription(kOpenSpawn, "Spawn",
                   "---\n---\nVehicleDescriptionID=14523\nDisembarkDelay=3\nVehicleLeaveDelay=3\nSpawnType=0\n");
    // A grid may already exist, in which case it is used as it is. mMadeGrid is set only when this
    // test creates one, so that ownership of the grid stays known.
    if (!GetWorldGrid().HasGrid()) {
        GetWorldGrid().CreateGrid(16, 16);
        mMadeGrid = true;
    }
    TEntSpawn* spawn = MakeSpawn(kOpenSpawn);
    TEntCharacter* first = Passenger(spawn);
    TEntCharacter* second = Passenger(spawn);
    TArrivalTransport* transport = spawn->GetTransport();
    TGameTimeStepper steps;
    // Off the grid a passenger is out of the world: the boat comes well over it.
    auto wellOverTheGrid = [&] {
        TEntity* vehicle = transport->GetVehicle();
        if (!vehicle) return false;
        const TVector3 at = vehicle->GetPosition();
        return WorldToTile(TVector3(at.x - 2.0f, at.y - 2.0f, 0.0f)) &&
               WorldToTile(TVector3(at.x + 2.0f, at.y + 2.0f, 0.0f));
    };
    // Stops at the first frame with the boat well over the grid, while it is still carrying
    // everybody. Running on would let passengers leave their seats and spoil the positions
    // compared below.
    for (int frame = 0; frame < 100 && !wellOverTheGrid(); ++frame) {
        steps.Step(0.1);
        spawn->Process();
    }
    ASSERT_EQ(transport->GetPassengers().size(), 2u) << "nobody off yet";
    ASSERT_NE(transport->GetVehicle(), nullptr);
    const TVector3 boat = transport->GetVehicle()->GetPosition();
    const TVector3 forward = transport->GetVehicleOrientation() * TVector3(0.0f, 1.0f, 0.0f);
    const TVector3 a = first->GetPosition(), b = second->GetPosition();
    // The seats are mirror images, at +1 and -1 across the boat, so their offsets cancel and the
    // midpoint is the boat itself. This holds for any heading and does not depend on which
    // passenger took which seat.
    EXPECT_NEAR((a.x + b.x) * 0.5f, boat.x, 1e-3f) << "one each side of the boat";
    EXPECT_NEAR((a.y + b.y) * 0.5f, boat.y, 1e-3f);
    EXPECT_NEAR(TVector3::GetDist2d(a, boat), 1.0f, 1e-3f);
    // A dot product of zero with the forward vector puts the passenger squarely to the side.
    // Together with the distance of 1 above, it shows that the seat offset was turned with the
    // boat instead of being added in world axes.
    EXPECT_NEAR((a.x - boat.x) * forward.x + (a.y - boat.y) * forward.y, 0.0f, 1e-3f) << "abeam";
    EXPECT_NEAR(a.z, boat.z + 0.5f, 1e-3f);
    // The model source is program-wide, so it is cleared here to keep later tests from receiving
    // this boat.
    TElementClump::SetModelSource(nullptr);
}

// Recomputes where a leaving vehicle should be from the transport's own line and distance, then
// compares that with the vehicle. SpawnType=3 is what adds the extra distance backwards.
TEST_F(TransportTest, ALandingPadVehicleLeavesFurtherBack) {
    // Pins the constant, because the expected position below uses the literal 3.4. A change of the
    // offset then fails here with a clear message first.
    EXPECT_EQ(float(c_fHeliLeavingOffset), 3.4f);
    TEntSpawn* spawn = MakeSpawn(kLandingPad);
    Passenger(spawn);
    TArrivalTransport* transport = spawn->GetTransport();
    TGameTimeStepper steps;
    for (int frame = 0; frame < 600 && transport->GetStatus() != 4; ++frame) {
        steps.Step(0.1);
        spawn->Process();
        // The passenger's walk is cleared so that it counts as off the vehicle; otherwise the
        // transport would keep waiting for it and status 4 would not come.
        for (TEntCharacter* out : transport->GetDisembarkers()) out->ClearActions(2);
    }
    ASSERT_EQ(transport->GetStatus(), 4);
    // One more frame after the change to status 4 makes the vehicle's position the result of a
    // leaving step and not the last one of the landed state.
    steps.Step(0.1);
    spawn->Process();
    // Fraction of the way along the line: 0 is the off-map position and 1 the approach position.
    // At 0.5 the expected point is halfway between them, then moved 3.4 units against the
    // vehicle's forward direction.
    float t = transport->GetTravelledDistance() / transport->GetLineLength();
    TVector3 expected = transport->GetOffMapPosition();
    TVector3 line = transport->GetApproachPosition();
    line.Sub(transport->GetOffMapPosition());
    expected.AddMul(line, t);
    expected.AddMul(transport->GetVehicleOrientation() * TVector3(0.0f, 1.0f, 0.0f), -3.4f);
    TVector3 at = transport->GetVehicle()->GetPosition();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_NEAR(at.y, expected.y, 1e-3f);
}

// Brings in a boat that hides over the base, watching both its visibility and its engine sound. It
// runs up to the landing, where the boat must come back into view and the engine must begin to
// fade.
TEST_F(TransportTest, ABoatUnderTheCutAwaysFadesOutAndBackAndItsEngineFadesOverSoundFadeTime) {
    constexpr uint32_t kHidingBoat = 14518, kHidingSpawn = 14519;
    AddDescription(kHidingBoat, "Vehicle",
                   "---\n---\nIdleTravellingAnimation=travel\nTravellingSound=engine\nArrivalSound=moor\n"
                   "VehicleMovementSpeed=10\nStartDistance=20\nHideDuringInterior=true\n---\n");
    AddDescription(kHidingSpawn, "Spawn", "---\n---\nVehicleDescriptionID=14518\nSoundFadeTime=2.5\nSpawnType=0\n");
    // The task manager is created before the effect globals and destroyed after them at the end of
    // the test. Keep that nesting when adding further setup.
    CreateGameTaskManager();
    CreateSpecialEffectsGlobals(nullptr);
    GetWorldGrid().CreateGrid(16, 16);
    TRecordingSound sound;
    TInstalledSound installed(&sound);

    ShowIndoorScenery(); // the cut-aways show the interior, whatever an earlier camera left
    TEntSpawn* spawn = MakeSpawn(kHidingSpawn);
    Passenger(spawn);
    TArrivalTransport* transport = spawn->GetTransport();
    TGameTimeStepper steps;
    bool hidden = false, fadedOut = false;
    uint32_t engine = 0;
    for (int frame = 0; frame < 100 && transport->GetStatus() != 2; ++frame) {
        steps.Step(0.1);
        spawn->Process();
        // The first sound heard in status 1 is taken as the engine. While nothing is playing the
        // handle stays 0, so the next frame tries again, and once it is set later sounds cannot
        // replace it.
        if (transport->GetStatus() == 1 && !engine) engine = sound.mPlaying.empty() ? 0 : sound.mPlaying.back();
        if (!transport->IsVehicleShown()) {
            hidden = true;
            // A fade must be seen during at least one hidden frame. This tells a boat that fades
            // out from one that is simply switched off, which would set hidden alone.
            fadedOut = fadedOut || transport->GetFade() != nullptr;
        }
    }
    ASSERT_EQ(transport->GetStatus(), 2);
    EXPECT_TRUE(hidden) << "over the base's tiles while the cut-aways show the interior";
    EXPECT_TRUE(fadedOut);
    // The loop ends on the frame in which status 2 appears; the landed boat is given one further
    // frame to be shown again.
    steps.Step(0.1);
    spawn->Process();
    EXPECT_TRUE(transport->IsVehicleShown()) << "landed: shown again";
    EXPECT_NE(transport->GetFade(), nullptr) << "by a fade back in";

    ASSERT_NE(engine, 0u);
    EXPECT_NE(std::find_if(sound.mMoves.begin(), sound.mMoves.end(), [&](auto& m) { return m.first == engine; }),
              sound.mMoves.end())
        << "the engine follows the boat";
    ASSERT_FALSE(sound.mFades.empty());
    // The first recorded fade must belong to the engine and last 2.5 seconds, the SoundFadeTime of
    // the spawn point. Checking the handle as well keeps a fade of the arrival sound from passing
    // for it.
    EXPECT_EQ(sound.mFades.front(), (std::pair<uint32_t, float>(engine, 2.5f)));

    // The sound guard destroys entities too, but not until the end of the scope. By then the grid
    // and the managers below are gone, so the entities have to be destroyed here first.
    DestroyAllEntities();
    ReleaseWorldGrid();
    DestroySpecialEffectsGlobals();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

// Flies one character down at a spawn point of type 2. With a start offset of 10 and a velocity of
// -5 the descent takes about 2 seconds, or 20 frames, well inside the limit of 100.
TEST_F(TransportTest, AFlyingArrivalsSoundDiesAwayOverEightSecondsAsItLands) {
    constexpr uint32_t kFlyingSpawn = 14521, kFlier = 14522;
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "flier.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddDescription(kFlyingSpawn, "Spawn",
                   "---\n---\nVehicleDescriptionID=14512\nSpawnType=2\nPEVVelocity=0,0,-5\n"
                   "PEVStartOffset=0,0,10\nPEVLandingSound=jet\n");
    AddDescription(kFlier, "Character", "Filename=flier.gr2\n");
    TRecordingSound sound;
    TInstalledSound installed(&sound);
    TEntSpawn* spawn = MakeSpawn(kFlyingSpawn);
    auto* flier = dynamic_cast<TEntCharacter*>(Make(kFlier));
    ASSERT_NE(flier, nullptr);
    flier->AddToGame(Player(0));
    spawn->AddPassenger(flier);
    TGameTimeStepper steps;
    uint32_t jet = 0;
    for (int frame = 0; frame < 100 && !spawn->GetTransport()->GetPassengers().empty(); ++frame) {
        steps.Step(0.1);
        spawn->Process();
        // Keeps the first sound that plays during the flight. Later sounds do not overwrite it, so
        // the handle compared after the landing is the one heard on the way down.
        if (!jet && !sound.mPlaying.empty()) jet = sound.mPlaying.back();
    }
    EXPECT_TRUE(spawn->GetTransport()->GetPassengers().empty()) << "landed";
    ASSERT_NE(jet, 0u);
    ASSERT_EQ(sound.mFades.size(), 1u);
    // The description has no key asking for 8 seconds, so this length comes from the arrival
    // itself. Exactly one fade is expected, which also rules out starting it again on each frame.
    EXPECT_EQ(sound.mFades[0], (std::pair<uint32_t, float>(jet, 8.0f)));
    TElementClump::SetModelSource(nullptr);
}

// A depot burns down while its spawn point's boat brings an arrival in and a
// leaver stands at the depot's point, taken out of the game to board. The
// spawn point goes with the depot: the leaver is back in the game where it
// stood, the arrival steps off at the spawn point into the world and the
// game, and the boat goes too instead of staying frozen on its way.
TEST_F(TransportTest, ASpawnPointThatGoesWithItsDepotLetsEveryoneItHeldStepOff) {
    constexpr uint32_t kDepotWithBoat = 14540, kModelled = 14541;
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "walker.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    // IsSpawnOfType=14510 gives the depot a spawn point of the kSpawn kind, fetched below with
    // GetSpawnPoint. The test does not make that spawn point itself, and destroying the depot
    // takes it along.
    AddDescription(kDepotWithBoat, "Depot", "IsSpawnOfType=14510\n");
    AddDescription(kModelled, "Character", "Filename=walker.gr2\n");
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    TGameTimeStepper steps;
    for (bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "saved and loaded before the fire" : "as it runs");
        levelsave::TLevelFiles files;
        ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
        auto* depot = dynamic_cast<TEntDepot*>(Make(kDepotWithBoat, TVector3(10.0f, 10.0f, 0.0f)));
        ASSERT_NE(depot, nullptr);
        depot->AddToGame(Player(0));
        auto* spawn = dynamic_cast<TEntSpawn*>(depot->GetSpawnPoint());
        ASSERT_NE(spawn, nullptr);
        TEntAgent* leaver = agenttest::MakeAgent(TVector3(12.0f, 12.0f, 0.0f));
        agenttest::MakeGroup()->AddMember(leaver);
        spawn->AddWaitingCharacter(leaver);
        leaver->MarkRemovedFromGame(); // at the depot's point, as its escape leaves it
        auto* arrival = dynamic_cast<TEntCharacter*>(Make(kModelled));
        ASSERT_NE(arrival, nullptr);
        arrival->AddToGame(Player(0));
        // The passenger is added last and then one frame is run, so that the boat exists and is
        // still on its way in. Both kinds of held character, leaver and arrival, are then present
        // at once.
        spawn->AddPassenger(arrival);
        steps.Step(0.1);
        spawn->Process();
        ASSERT_NE(spawn->GetTransport()->GetVehicle(), nullptr) << "on its way";
        // IDs are taken before the save because pointers to the old entities are not valid after a
        // load. In the round without a reload the same lookup just returns the entities already at
        // hand.
        const uint32_t depotID = depot->GetEntityID(), leaverID = leaver->GetEntityID();
        const uint32_t arrivalID = arrival->GetEntityID();
        const uint32_t boatID = spawn->GetTransport()->GetVehicle()->GetEntityID();
        if (reloaded) {
            ASSERT_EQ(files.SaveAndLoad("Burnt"), 0) << files.Debug();
        }
        depot = dynamic_cast<TEntDepot*>(FindEntity(depotID));
        leaver = dynamic_cast<TEntAgent*>(FindEntity(leaverID));
        arrival = dynamic_cast<TEntCharacter*>(FindEntity(arrivalID));
        TEntity* boat = FindEntity(boatID);
        ASSERT_TRUE(depot && leaver && arrival && boat);
        ASSERT_FALSE(leaver->IsInGame());
        ASSERT_FALSE(arrival->IsInGame());
        // Holds a reference so that the boat's object can still be asked IsDestroyed after the
        // depot has gone. The Release at the end of the round balances it.
        boat->AddRef();

        depot->Destroy();
        EXPECT_TRUE(leaver->IsInGame()) << "its escape looks for another way";
        // The leaver must stand where it was taken out, at (12, 12), and not at the spawn point at
        // (10, 10). The arrival, which had no place on the island yet, is checked for standing on
        // a grid tile instead.
        EXPECT_EQ(leaver->GetPosition(), TVector3(12.0f, 12.0f, 0.0f));
        EXPECT_TRUE(arrival->IsInGame());
        ASSERT_NE(arrival->GetClump(), nullptr);
        // Being in the game and being in the world are separate states. This second one is read
        // from the clump, which is why the arrival is described with a model.
        EXPECT_TRUE(arrival->GetClump()->IsInWorld());
        EXPECT_NE(WorldToTile(arrival->GetPosition()), nullptr) << "on the island";
        EXPECT_TRUE(boat->IsDestroyed()) << "not left on its way, nor saved";
        boat->Release();
    }
    TElementClump::SetModelSource(nullptr);
}

// A leaver captured while it waits for its personal vehicle no longer
// leaves: it is dropped from the list, as the other kinds drop it, instead
// of holding everyone behind it for good.
TEST_F(TransportTest, APersonalVehicleDropsAWaitingCharacterThatIsNoLongerFree) {
    constexpr uint32_t kJetPack = 14543;
    AddDescription(kJetPack, "Spawn", "---\n---\nVehicleDescriptionID=14512\nSpawnType=2\nAcceptsEscapees=true\n");
    TEntSpawn* spawn = MakeSpawn(kJetPack);
    auto* captive = dynamic_cast<TEntCharacter*>(Make(kWalker, TVector3(4.0f, 4.0f, 0.0f)));
    captive->AddToGame(Player(0));
    auto* next = dynamic_cast<TEntCharacter*>(Make(kWalker, TVector3(4.0f, 6.0f, 0.0f)));
    next->AddToGame(Player(0));
    spawn->AddWaitingCharacter(captive);
    spawn->AddWaitingCharacter(next);
    // Captured after joining the list, so it is Process that has to notice the change and not
    // AddWaitingCharacter that has to refuse it.
    captive->SetCaptured(true);
    TGameTimeStepper steps;
    steps.Step(0.1);
    spawn->Process();
    EXPECT_EQ(spawn->GetTransport()->GetWaitingCharacters(), std::vector<TEntCharacter*>{next});
    // Being dropped from the list must not take the captive out of the game, as boarding would
    // have done.
    EXPECT_TRUE(captive->IsInGame());
}

// Saves a transport that is on its way in, checks the text, then loads a damaged copy into a
// second transport. One frame is run first so that a vehicle and its ID exist.
TEST_F(TransportTest, TheRecordRunsFromTheIDsToTheTimerAndReadsBack) {
    TEntSpawn* spawn = MakeSpawn(kSpawn);
    TEntCharacter* passenger = Passenger(spawn);
    TGameTimeStepper steps;
    steps.Step(0.1);
    spawn->Process();
    TArrivalTransport* transport = spawn->GetTransport();
    ASSERT_EQ(transport->GetStatus(), 1);
    TTextSink sink;
    transport->Save(sink.Filter());
    std::string text = sink.Text();
    std::string start = "VehicleEntity=" + std::to_string(transport->GetVehicle()->GetEntityID()) +
                        "\nArrival=" + std::to_string(passenger->GetEntityID()) + "\nVehicleStatus=1\nVehiclePosition=";
    // rfind with position 0 can only match at the very start, so this is a test for a prefix: the
    // record must begin with these lines in this order.
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_NE(text.find("\nVehicleOrientation="), std::string::npos);
    // Adding 1 steps over the line break, so a match at 0 means the timer line is followed
    // directly by the end mark. If the key were missing, npos + 1 wraps to 0, the whole text is
    // searched, and the check fails because the record starts with VehicleEntity.
    EXPECT_EQ(text.substr(text.find("\nDisembarkTimer=") + 1).find("DisembarkTimer=0.000000\n-----\n"), 0u) << text;

    // Read back into a second spawn point; an ID naming the wrong kind of
    // entity is dropped.
    TEntSpawn* other = MakeSpawn(kSpawn);
    std::string swapped = text;
    // The 8 is the length of "Arrival=", so just the number after it is replaced. The new ID names
    // a real entity, the spawn point, which makes this a test of the entity's kind and not of an
    // unknown ID.
    swapped.replace(swapped.find("Arrival=") + 8, std::to_string(passenger->GetEntityID()).size(),
                    std::to_string(spawn->GetEntityID()));
    TTextSource source(swapped + "Bookings=0\n");
    other->GetTransport()->Load(source.Filter());
    // Loading and resolving are two steps: the vehicle and the passengers are checked after
    // ResolveReferences has turned the saved IDs into entities.
    other->GetTransport()->ResolveReferences();
    EXPECT_EQ(other->GetTransport()->GetVehicle(), transport->GetVehicle());
    EXPECT_TRUE(other->GetTransport()->GetPassengers().empty()) << "a spawn point is no passenger";
    EXPECT_EQ(other->GetTransport()->GetStatus(), 1);
    TTextSink again;
    other->GetTransport()->Save(again.Filter());
    // The two records are compared from VehicleStatus on, since the second has lost its Arrival
    // line. Everything after that point must come back unchanged.
    EXPECT_EQ(again.Text().substr(again.Text().find("VehicleStatus=")), text.substr(text.find("VehicleStatus=")));
}

// Checks the clump a vehicle gets when its description allows a shadow, and that the shadow's
// height comes from the spawn point and not from the flying height it is given.
TEST_F(TransportTest, AVehicleDrawsThroughAShadowedClumpWhoseShadowStaysOnTheLandingGround) {
    constexpr uint32_t kShadowBoat = 14544, kShadowSpawn = 14545;
    AddDescription(kShadowBoat, "Vehicle",
                   "---\nCanCastShadow=true\nIgnoreTextureForShadow=rotor\n---\nVehicleMovementSpeed=10\n"
                   "StartDistance=20\n---\n");
    AddDescription(kShadowSpawn, "Spawn",
                   "---\n---\nVehicleDescriptionID=14544\nDisembarkPositionOffset=0,0,2\nSpawnType=0\n");
    // The shadow follows the description at the detail that allows it.
    const int detail = GetGameOptions().ShadowDetail;
    // The detail is raised just for the frame that creates the vehicle and is put back straight
    // after, as the options are shared with other tests.
    GetGameOptions().ShadowDetail = TGameOptions::DetailMedium;
    TEntSpawn* spawn = MakeSpawn(kShadowSpawn);
    Passenger(spawn);
    TGameTimeStepper steps;
    steps.Step(0.1);
    spawn->Process();
    GetGameOptions().ShadowDetail = detail;
    TEntVehicle* vehicle = spawn->GetTransport()->GetVehicle();
    ASSERT_NE(vehicle, nullptr);
    auto* clump = dynamic_cast<TShadowedModelClump*>(vehicle->GetClump());
    ASSERT_NE(clump, nullptr);
    EXPECT_TRUE(clump->IsMeshExcluded(TResource::StrToID("rotor")));
    // The hull is the counter-example: without it, a clump that excluded every mesh would also
    // pass.
    EXPECT_FALSE(clump->IsMeshExcluded(TResource::StrToID("hull")));
    EXPECT_TRUE(clump->IsOverrideSet());
    EXPECT_EQ(clump->GetOverrideValue(), -5000.0f);
    EXPECT_TRUE(clump->GetClumpFlags() & TEntityRenderClump::ClumpGeometryBound) << "its mesh textures are bound";
    ASSERT_NE(clump->GetShadowObject(), nullptr);
    // Asks for a height of 30, but the shadow stays at 2, the z of DisembarkPositionOffset=0,0,2.
    clump->ApplyShadowHeight(30.0f);
    EXPECT_EQ(clump->GetShadowObject()->GetHeight(), 2.0f) << "held at the disembark height, not the flight's";
}

// The name is the fixed text "pos_dummy_0" followed by the number, not a number padded to two
// digits. Passenger 10 therefore looks for pos_dummy_010, and a boat model must name its dummy
// that way.
TEST(TransportNames, SeatDummiesTakeTheWholePassengerNumber) {
    EXPECT_STREQ(TArrivalTransport::SeatDummyName(1).GetData(), "pos_dummy_01");
    EXPECT_STREQ(TArrivalTransport::SeatDummyName(10).GetData(), "pos_dummy_010");
}

// Compares a plain boat with one made from the wake description, first standing still, then
// moving, then drawn. Only the description ID decides whether a vehicle has a wake.
TEST_F(TransportTest, AWakeOnlyOnTheWakeBoatFadingWithMovement) {
    AddDescription(TEntVehicle::kWakeDescriptionID, "Vehicle", "---\n---\nVehicleMovementSpeed=5\n---\n");
    auto* plain = dynamic_cast<TEntVehicle*>(Make(kBoat));
    auto* boat = dynamic_cast<TEntVehicle*>(Make(TEntVehicle::kWakeDescriptionID));
    plain->AddToGame(Player(0));
    boat->AddToGame(Player(0));
    EXPECT_EQ(plain->GetWake(), nullptr);
    ASSERT_NE(boat->GetWake(), nullptr);
    TGameTimeStepper steps;
    // Eleven steps of 0.1 make 1.1 seconds, just over the second the fade takes, so rounding in
    // the steps cannot leave a remainder of opacity.
    for (int i = 0; i < 11; ++i) {
        steps.Step(0.1);
        boat->Process();
    }
    EXPECT_FLOAT_EQ(boat->GetWakeOpacity(), 0.0f) << "standing: gone within a second";
    for (int i = 1; i <= 11; ++i) {
        steps.Step(0.1);
        // The boat is moved before Process, so each frame sees a new position. It ends at y = 11,
        // from which the corners of the wake are worked out below.
        boat->SetPosition(TVector3(0.0f, float(i), 0.0f));
        boat->Process();
    }
    EXPECT_NEAR(boat->GetWakeOpacity(), 1.0f, 1e-4f) << "moving: back within a second";
    TTwoStageSprite* wake = boat->GetWake();
    EXPECT_EQ(wake->GetColour(), 0xFFFFFFFFu);

    // Drawn flat, 8 by 15, five units behind the boat and 0.1 above it, into
    // the world's two-stage batch; one batch while the textures stay the same.
    T2DWorld* world = wake->GetWorld();
    ASSERT_EQ(world, EffectSpriteLayer) << "the level's effect layer";
    auto* batch = new TTwoStageSpriteFactory(8, 1);
    world->AddObject(batch);
    // Two draws give two quads of four vertices each. The second quad repeats the index pattern
    // shifted by 4, and as both use the same pair of textures they must end up in one batch.
    wake->Render();
    wake->Render();
    ASSERT_EQ(batch->GetVertices().size(), 8u);
    EXPECT_EQ(batch->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    ASSERT_EQ(batch->GetBatches().size(), 1u);
    EXPECT_EQ(batch->GetBatches()[0].mTextureIDs[0], TResource::StrToID("Effect_Wake_B_01.tga"));
    EXPECT_EQ(batch->GetBatches()[0].mTextureIDs[1], TResource::StrToID("Effect_Wake_A_01.tga"));
    // The boat is at y = 11 and the wake's middle five units behind it, at y = 6. Half of the
    // length 15 gives 6 + 7.5 = 13.5 and 6 - 7.5 = -1.5; half of the width 8 gives x from -4 to 4.
    const TVector3 corners[] = {{-4.0f, 13.5f, 0.1f}, {4.0f, 13.5f, 0.1f}, {-4.0f, -1.5f, 0.1f}, {4.0f, -1.5f, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(batch->GetVertices()[i].mPosition.x, corners[i].x, 1e-4f) << i;
        EXPECT_NEAR(batch->GetVertices()[i].mPosition.y, corners[i].y, 1e-4f) << i;
        EXPECT_NEAR(batch->GetVertices()[i].mPosition.z, corners[i].z, 1e-4f) << i;
    }
    // Out of view: not drawn.
    TCamera camera;
    TPyramid pyramid;
    // A single plane is enough for the view test: it faces +y at distance 100, while the wake
    // reaches no further than y = 13.5, so the whole quad falls outside.
    pyramid.mPlanes[0].mNormal = TVector3(0.0f, 1.0f, 0.0f);
    pyramid.mPlanes[0].mDist = 100.0f;
    pyramid.mPlaneCount = 1;
    camera.SetPyramid(pyramid);
    TCamera* before = world->GetCamera();
    world->SetCamera(&camera);
    wake->Render();
    // The layer belongs to the fixture, so its own camera goes back before anything else uses it
    // and before the local camera goes out of scope.
    world->SetCamera(before);
    EXPECT_EQ(batch->GetVertices().size(), 8u);
    // The test made the batch and deletes it itself. It must leave the layer's object list first,
    // or the list would keep a pointer to freed memory.
    world->RemoveObject(batch);
    delete batch;

    boat->Destroy();
    const auto& objects = world->GetObjects();
    // The wake has to leave the layer together with its boat. The pointer serves only as an
    // address to search for here.
    EXPECT_EQ(std::find(objects.begin(), objects.end(), static_cast<T2DClump*>(wake)), objects.end());
}

// --- Grappling hook ---

// A grappling-hook arrival on a spawn point with a wall piece standing on
// its tile: climbers walk to the piece's hook dummy, face along the piece,
// and the rope climbs with them.
TEST_F(TransportTest, GrapplingHookClimbersStartAtTheHookDummyAndTheRopeMovesWithThem) {
    // The lengths are chosen to differ: one second for the hook and for the rope, five for the
    // climber. The rope has to be played again several times during one climb, which is what the
    // later checks look for.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        const std::string model(name);
        const char* base = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (model == "post.gr2")
            text = std::string(base) + "Dummy=Pos_Dummy_Fire_Hook_01,1,0,2,0,0,1\n";
        else if (model == "hook.gr2")
            text = std::string(base) + "Animation=fire_grappling_hook,1\n";
        else if (model == "rope.gr2")
            text = std::string(base) + "Animation=climb_rope,1\n";
        else if (model == "climber.gr2")
            text = std::string(base) + "Animation=climb_rope,5\n";
        else
            return false;
        return true;
    });
    OpenGrid();
    constexpr uint32_t kHookSpawn = kSpawn + 200, kPost = kSpawn + 201, kClimber = kSpawn + 202;
    AddDescription(kHookSpawn, "Spawn",
                   "---\n---\nVehicleDescriptionID=14512\nDisembarkDelay=3\nVehicleLeaveDelay=3\nSpawnType=1\n");
    AddDescription(kPost, "Object", "Filename=post.gr2\n");
    AddDescription(TGrapplingHookArrival::kHookDescriptionID, "Object", "Filename=hook.gr2\n");
    AddDescription(TGrapplingHookArrival::kRopeDescriptionID, "Object", "Filename=rope.gr2\n");
    AddDescription(kClimber, "Character", "Filename=climber.gr2\n");
    AddDescription(kBlade, "Weapon", "---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n");
    TEntSpawn* spawn = MakeSpawn(kHookSpawn); // on tile (5, 5), facing +y
    TQuaternion turned;
    // Turns the post from +y to +x while the spawn point faces +y. Had both faced the same way,
    // the test could not tell whose direction the climber uses.
    turned.MakeRotationBetweenUnitVectors(TVector3(0.0f, 1.0f, 0.0f), TVector3(1.0f, 0.0f, 0.0f));
    TEntity* post = CreateEntity(kPost, spawn->GetPosition(), turned, NewEntityID());
    post->AddToGame(Player(0));
    GetWorldGrid().GetTile(5, 5)->mOccupant = post; // as the placement of a wall piece leaves it
    TVector3 hookPoint;
    // The dummy lies at (1, 0, 2) in the post's own space. The quarter turn takes +x to -y, so
    // with the post at (10, 10, 0) the hook point is (10, 9, 2), and the climber should later face
    // (11, 9).
    ASSERT_TRUE(FindDummyWorldPosition(*post, "Pos_Dummy_Fire_Hook_01", hookPoint));

    auto* climber = dynamic_cast<TEntCharacter*>(Make(kClimber));
    climber->AddToGame(Player(0));
    auto* blade = dynamic_cast<TEntItem*>(Make(kBlade));
    blade->AddToGame(Player(0));
    climber->AddInventoryItem(blade, 0, kCarriedHand);
    // The climber needs a weapon in hand, because the change of combat state checked further down
    // is about putting that weapon into its passive state.
    climber->SetCurrentWeapon(blade);
    spawn->AddPassenger(climber);
    TArrivalTransport* transport = spawn->GetTransport();
    TGameTimeStepper time;
    // The order is time, then entities, then the spawn point, so that the transport sees
    // animations already brought up to date for this frame.
    auto frame = [&](double seconds) {
        time.Step(seconds);
        ProcessEntities();
        spawn->Process();
    };
    for (int i = 0; i < 200 && transport->GetDisembarkers().empty(); ++i) frame(0.1);
    ASSERT_EQ(transport->GetDisembarkers(), std::vector<TEntCharacter*>{climber});
    climber->ClearActions(2); // its step off the vehicle has nobody to run it here
    // With the step off the vehicle cleared, this call is the one that queues the walk and the
    // turn. No time passes, so the new actions are still untouched when they are read.
    spawn->Process();
    auto* walk = dynamic_cast<TCEntityActionMoveNoChecks*>(climber->FindActionOfType(kActionMoveNoChecks));
    auto* face = dynamic_cast<TCEntityActionTurnToFace*>(climber->FindActionOfType(kActionTurnToFace));
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(walk->GetTarget(), hookPoint) << "the dummy of the object on the spawn tile";
    const TVector3 forward = post->GetOrientation() * TVector3(0.0f, 1.0f, 0.0f);
    ASSERT_GT(std::fabs(forward.x), 0.99f) << "the object does not face the spawn point's way";
    EXPECT_NEAR(face->GetTarget().x, hookPoint.x + forward.x, 1e-4f) << "one unit along the object's forward";
    EXPECT_NEAR(face->GetTarget().y, hookPoint.y + forward.y, 1e-4f);
    EXPECT_NE(climber->FindActionOfType(kActionSetCombatState), nullptr) << "the weapon in hand goes Passive";

    // At the hook point the hook is fired; once its animation is over the
    // rope takes its place and climbs with the climber.
    climber->ClearActions(2);
    climber->SetPosition(hookPoint); // where the walk ends
    spawn->Process();
    ASSERT_NE(FindEntityByDescriptionID(TGrapplingHookArrival::kHookDescriptionID), nullptr);
    const uint32_t climb = TResource::StrToID("climb_rope");
    // Up to 40 steps of 0.05, or 2 seconds, leave room for the hook's one second of animation
    // before the climb starts.
    for (int i = 0; i < 40 && !climber->IsAnimationPlaying(climb); ++i) frame(0.05);
    ASSERT_TRUE(climber->IsAnimationPlaying(climb)) << "the climber's own queue runs the climb";
    // One long step of 1.2 seconds passes the end of the hook's animation but not of the climb.
    // With the second such step below, 2.4 of the climber's 5 seconds are used, so the climb is
    // still going at both checks.
    frame(1.2); // the hook's second is over
    TEntity* rope = FindEntityByDescriptionID(TGrapplingHookArrival::kRopeDescriptionID);
    ASSERT_NE(rope, nullptr);
    EXPECT_TRUE(rope->IsAnimationPlaying(climb)) << "the rope climbs with the climber";
    frame(1.2); // the rope's own second is over, the climb goes on
    EXPECT_TRUE(rope->IsAnimationPlaying(climb));
    EXPECT_FALSE(rope->IsAnimationFinished(climb)) << "played again while the climb goes on";

    // Ends the climb early instead of waiting for its five seconds. The following Process must
    // notice that nobody is climbing and stop the rope.
    climber->StopAllAnimations();
    spawn->Process();
    EXPECT_FALSE(rope->IsAnimationPlaying(climb)) << "stopped once nobody climbs";
    DestroyAllEntities();
    TElementClump::SetModelSource(nullptr);
}

// --- Swag bags ---

TEST_F(TransportTest, ASpilledBagPutsTheObjectBackAndTheCashInABriefcase) {
    AddDescription(kBag, "SwagBag", "---\nHealth=10\n---\nItemType=SwagBag\nMaxCash=100\n");
    AddDescription(kBriefcase, "Briefcase", "---\nHealth=10\n---\nItemType=Briefcase\n");
    AddDescription(kStatue, "Object");
    TEntity* statue = Make(kStatue, TVector3(4.0f, 6.0f, 0.0f));
    auto* bag = dynamic_cast<TEntSwagBag*>(Make(kBag, TVector3(1.0f, 2.0f, 0.0f)));
    ASSERT_NE(bag, nullptr);
    bag->AddToGame(Player(1));
    bag->AddContent(statue);
    // The amount is above the MaxCash=100 of the description on purpose: SetCash does not cut it
    // down, and 800 appears again in the saved text and in the briefcase.
    bag->SetCash(800);
    EXPECT_TRUE(bag->ContainsDescription(kStatue));

    TTextSink sink;
    bag->Save(sink.Filter());
    // A content is saved as its description ID with the place and orientation it was taken from,
    // here (4, 6, 0) and not the bag's own (1, 2, 0). That is what allows it to be put back.
    EXPECT_NE(sink.Text().find("Content\nSwagID=14516\nSwagPos=4.000000, 6.000000, 0.000000\nSwagOrientation=0\n"
                               "Cash=800\n"),
              std::string::npos)
        << sink.Text();

    // The object goes back through the grid's placement (its own tests);
    // here, without a grid, only the cash comes out.
    bag->Spill();
    TEntBriefcase* cash = nullptr;
    TEntBriefcase::GetBriefcaseTable().ForEach([&](TEntBriefcase* briefcase) { cash = briefcase; });
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->GetMoney(), 800);
    EXPECT_EQ(cash->GetAccount(), 2);
    EXPECT_EQ(bag->GetCash(), 0);
    // The bag ends up empty even here, where the statue has no grid to go back to. Contents are
    // not held back for a second attempt.
    EXPECT_TRUE(bag->GetContents().empty());
}

// --- Ability effects ---

class AbilityEffectTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        CreateGameTaskManager();
        CreateSpecialEffectsGlobals(nullptr);
        AddDescription(kSuperAgent, "SuperAgent",
                       "---\nHealth=50\n---\n---\nEvidenceMod=1\n---\nHeatRequired=20\n---\nAbilityDuration=25\n"
                       "AbilityRecharge=30\n");
        AddDescription(kBlade, "Weapon", "---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n");
        mAgent = dynamic_cast<TEntSuperAgent*>(Make(kSuperAgent));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use mAgent
        // without checking it again.
        ASSERT_NE(mAgent, nullptr);
        mAgent->AddToGame(Player(1));
        // Read before any ability runs, so that TearDown can tell whether a test changed the
        // alert.
        mAlertBefore = Player(1)->GetAlertStatus();
    }
    // Effects and particles go first, then the entities they are attached to, then the globals and
    // the tasks. The particle manager is taken down after every test of this fixture, including
    // those that did not create one.
    void TearDown() override {
        ShutdownEffectInterface(); // the prototypes a test added, and its effects
        DestroyParticleSystemManager();
        DestroyAllEntities();
        DestroySpecialEffectsGlobals();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        // Base Mayhem sounds random alerts on the local player, which is the
        // session's and outlives the test.
        if (TPlayer* local = Player(1); local && local->GetAlertStatus() != mAlertBefore)
            local->SetAlertStatus(mAlertBefore);
        TEntityFixture::TearDown();
    }
    TEntSuperAgent* mAgent = nullptr;
    int32_t mAlertBefore = 0;
};

// Two numberings are in use: the action numbers 43, 46 and 47 go in, and the kinds 3, 2 and 1 come
// out. The kind is also what CreateSpecialAbilityEffectOfType takes when an effect is loaded.
TEST_F(AbilityEffectTest, OnlyTheThreeEffectsExist) {
    for (int32_t type : {44, 45, 48, 0}) EXPECT_EQ(CreateSpecialAbilityEffect(type), nullptr) << type;
    EXPECT_EQ(CreateSpecialAbilityEffectOfType(4), nullptr);
    for (auto [action, kind] : {std::pair{43, 3}, {46, 2}, {47, 1}}) {
        TSpecialAbilityEffect* effect = CreateSpecialAbilityEffect(action);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetType(), kind);
        // An effect that was not handed to an agent belongs to the caller. Those given to
        // StartAbilityEffect are not deleted by the tests.
        delete effect;
    }
}

// Runs the ability to its end on a statue with 500 health, far more than the two strikes take, so
// the loss is not cut short. Together they take 100, or 50 each if equal.
TEST_F(AbilityEffectTest, BaseMayhemOfTwentyFiveSecondsStrikesTwice) {
    AddDescription(kStatue, "Object", "---\nHealth=500\n---\n");
    auto* statue = dynamic_cast<TEntBuildingBlock*>(Make(kStatue));
    statue->AddToGame(Player(1));
    float health = statue->GetHealth();
    TGameTimeStepper steps;
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(43));
    EXPECT_EQ(mAgent->GetAbilityEffect()->GetTimer(), 25.0f);
    // The limit of 260 frames is 26 seconds, one more than the ability lasts. The loop normally
    // ends earlier, when the agent has dropped the effect by itself.
    for (int i = 0; i < 260 && mAgent->GetAbilityEffect(); ++i) {
        steps.Step(0.1);
        mAgent->Process();
    }
    EXPECT_EQ(mAgent->GetAbilityEffect(), nullptr) << "expired and stopped";
    EXPECT_NEAR(health - statue->GetHealth(), 100.0f, 1e-3f);
}

TEST_F(AbilityEffectTest, InvisibilityFadesToSixtyFourInASecond) {
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(47));
    auto* effect = dynamic_cast<TInvisibilityEffect*>(mAgent->GetAbilityEffect());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetFade(), nullptr);
    EXPECT_NE(mAgent->GetAgentFlags() & TInvisibilityEffect::kInvisibleFlag, 0u);
    EXPECT_TRUE(effect->GetFade()->Update(0.5f));
    // The fade runs from 255 to 64, so half a second is worth 191 / 2 = 95.5. The change is
    // truncated, not the result: 95 is taken off and leaves 160, whereas truncating 159.5 would
    // give 159.
    EXPECT_FLOAT_EQ(effect->GetFade()->GetAlpha(), 160.0f) << "255 - 95.5, truncated toward zero";
    // Update returns true while the fade is still running and false once it has reached its end.
    EXPECT_FALSE(effect->GetFade()->Update(0.5f));
    EXPECT_FLOAT_EQ(effect->GetFade()->GetAlpha(), 64.0f);
    mAgent->EndAbilityEffect();
    // The agent gets a Process after EndAbilityEffect before the result is checked. The other
    // tests that end an ability by hand keep to the same pair of calls.
    mAgent->Process();
    EXPECT_EQ(mAgent->GetAbilityEffect(), nullptr);
    EXPECT_EQ(mAgent->GetAgentFlags() & TInvisibilityEffect::kInvisibleFlag, 0u);
}

// Follows the two effects that come with invisibility. The attractor has a duration of its own,
// while the gas has to be stopped by the ability.
TEST_F(AbilityEffectTest, InvisibilityDrawsSnowForTheWholeAbilityAndKeepsItsGasUntilItStops) {
    // An agent with a model: an attached effect ends with its entity's model.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    // The fixture's super agent has no model file, so a second one is described with the same
    // ability times and a Filename.
    AddDescription(kSuperAgent + 100, "SuperAgent",
                   "Filename=agent.gr2\n---\nHealth=50\n---\n---\nEvidenceMod=1\n---\nHeatRequired=20\n---\n"
                   "AbilityDuration=25\nAbilityRecharge=30\n");
    auto* agent = dynamic_cast<TEntSuperAgent*>(Make(kSuperAgent + 100));
    ASSERT_NE(agent, nullptr);
    agent->AddToGame(Player(1));
    if (!agent->GetClump()) agent->CreateClump();
    ASSERT_NE(agent->GetClump(), nullptr);
    agent->AddToWorld();
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    EXPECT_EQ(CreateSFXFromString("TSFXGas:ColdAssassin"), nullptr) << "no prototype yet";
    effecttest::AddPrototype("ColdAssassin", "TSFXGas");

    agent->StartAbilityEffect(CreateSpecialAbilityEffect(47));
    auto* effect = static_cast<TInvisibilityEffect*>(agent->GetAbilityEffect());
    ASSERT_FALSE(GetAttractorList().empty());
    // New attractors are added at the end of the list, so the last one belongs to the ability just
    // started.
    TSFXAttractor* snow = GetAttractorList().back();
    EXPECT_EQ(snow->m_uNameID, TResource::StrToID("ILikeSnow"));
    EXPECT_EQ(snow->m_iAttachDummy, 4);
    EXPECT_EQ(snow->m_fKillDist, 0.5f);
    EXPECT_EQ(snow->m_fDuration, 25.0f);
    EXPECT_EQ(snow->m_pEntity, agent);
    auto* gas = dynamic_cast<TSFXGas*>(effect->GetGas());
    ASSERT_NE(gas, nullptr);
    EXPECT_STREQ(gas->m_sEffectType.GetData(), "ColdAssassin");
    EXPECT_EQ(gas->m_iAttachDummy, 4);
    EXPECT_EQ(gas->m_pEntity, agent);
    ASSERT_NE(gas->m_pEmitter, nullptr) << "started: its prototype's emitter runs";

    // Holds the attractor past its end, since the loop and the checks still read it after it may
    // have been dropped elsewhere.
    snow->AddRef();
    TGameTimeStepper steps;
    int frames = 0;
    for (; frames < 300 && !snow->IsFinished(); ++frames) {
        steps.Step(0.1);
        snow->Process();
        gas->Process();
    }
    // The ability's 25 seconds in steps of 0.1 make 250 frames. The margin of one frame allows for
    // rounding in the added steps.
    EXPECT_NEAR(frames, 250, 1) << "the attractor runs out with the ability";
    EXPECT_FALSE(gas->IsFinished());
    TParticleEmitterBase* emitter = gas->m_pEmitter;
    EXPECT_FALSE(emitter->m_bStopped) << "it follows the agent in the world";
    // The emitter is held separately because the gas may let go of it when it finishes, and its
    // stopped flag is read after that.
    emitter->AddRef();
    agent->EndAbilityEffect();
    agent->Process();
    EXPECT_TRUE(gas->IsFinished());
    EXPECT_TRUE(emitter->m_bStopped) << "the gas emits no more";
    snow->Release();
    emitter->Release();
    TElementClump::SetModelSource(nullptr);
}

// The text is a type, a colon, a prototype name, then keys separated by commas. An attractor
// leaves the name empty and is still made; the texts at the end of the test, without a usable type
// and prototype, give nothing.
TEST_F(AbilityEffectTest, AttractorsAreMadeFromTextWithoutAPrototype) {
    TGameSFXInterface* made =
        CreateSFXFromString("TSFXAttractor:,Attach=1,sName=feminine_wiles_attractor,fKillDist=0.25");
    auto* attractor = dynamic_cast<TSFXAttractor*>(made);
    ASSERT_NE(attractor, nullptr);
    EXPECT_EQ(attractor->m_iAttachDummy, 1);
    EXPECT_EQ(attractor->m_uNameID, TResource::StrToID("feminine_wiles_attractor"));
    EXPECT_EQ(attractor->m_fKillDist, 0.25f);
    EXPECT_EQ(attractor->m_fDuration, -1.0f) << "absent keys keep their defaults";
    EXPECT_EQ(GetAttractorList().back(), attractor);
    for (const char* text : {"TSFXGas:ColdAssassin", "TSFXFire:OrderBoost", "", "ColdAssassin"})
        EXPECT_EQ(CreateSFXFromString(text), nullptr) << text;
}

// Saves a running effect and loads it into a second one for the same agent. The record holds just
// the timer and the weapon, so the trails and the weapon lock have to be restored by PostLoad.
TEST_F(AbilityEffectTest, AReloadedSpeedEffectKeepsItsTimerAndWeaponAndGetsItsTrails) {
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(46));
    auto* effect = dynamic_cast<TPreternaturalSpeedEffect*>(mAgent->GetAbilityEffect());
    ASSERT_NE(effect, nullptr);
    TEntity* weapon = effect->GetWeapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(mAgent->IsWeaponLocked());
    EXPECT_EQ(effect->GetTrails().size(), 4u);
    // A value different from the starting one shows that the timer really came from the text and
    // was not set afresh.
    effect->SetTimer(7.5f);
    TTextSink sink;
    effect->Save(sink.Filter());
    EXPECT_EQ(sink.Text(), "Timer=7.500000\nWeapon=" + std::to_string(weapon->GetEntityID()) + "\n");

    auto* loaded = CreateSpecialAbilityEffectOfType(2);
    TTextSource source(sink.Text());
    loaded->Load(source.Filter());
    // Clears the lock held by the first effect, so that the locked weapon seen below can only be
    // the work of PostLoad.
    mAgent->SetWeaponLocked(false);
    loaded->PostLoad(mAgent);
    auto* speed = static_cast<TPreternaturalSpeedEffect*>(loaded);
    EXPECT_EQ(speed->GetWeapon(), weapon) << "no second weapon";
    EXPECT_EQ(speed->GetTimer(), 7.5f);
    EXPECT_EQ(speed->GetTrails().size(), 4u);
    EXPECT_TRUE(mAgent->IsWeaponLocked());
    // The loaded effect was not given to the agent, so the test deletes it. This comes before the
    // agent's own effect ends, because both point to the same weapon and that one is destroyed
    // with the ability.
    delete loaded;
    mAgent->EndAbilityEffect();
    mAgent->Process();
    EXPECT_FALSE(mAgent->IsWeaponLocked());
    EXPECT_TRUE(weapon->IsDestroyed());
}

// A sentry gun's shot has no character behind it: a super agent running
// PreternaturalSpeed takes nothing from it, one without takes the full shot.
TEST_F(AbilityEffectTest, ASpeedingSuperAgentTakesNoDamageFromASentryGun) {
    AddDescription(kSuperAgent + 200, "SentryGun", "ObjName=Gun\n---\nHealth=100\n---\n---\n---\nAttackDamage=7\n");
    // The speeding round comes first and ends its ability, so the second round starts with an
    // ordinary agent. Each round has its own gun, destroyed at the end, and the 7 damage leaves
    // the agent's 50 health well above zero.
    for (bool speeding : {true, false}) {
        auto* gun = dynamic_cast<TEntSentryGun*>(Make(kSuperAgent + 200, TVector3(0.0f, 4.0f, 0.0f)));
        ASSERT_NE(gun, nullptr);
        gun->AddToGame(Player(2));
        gun->SetStatus(0);
        if (speeding) mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(46));
        float before = mAgent->GetScale(kScaleHealth);
        gun->OnIntruderDetected(mAgent);
        EXPECT_EQ(gun->GetTarget(), mAgent) << "it fired";
        // Both sides are booleans: some health must be lost exactly when the agent is not
        // speeding. The target check above it keeps a gun that did not fire from passing as no
        // damage.
        EXPECT_EQ(before - mAgent->GetScale(kScaleHealth) > 0.0f, !speeding) << speeding;
        if (speeding) {
            mAgent->EndAbilityEffect();
            mAgent->Process();
        }
        gun->Destroy();
    }
}

TEST_F(AbilityEffectTest, SpeedHalvesCloseBlowsAndMissesTheRestMayhemSeesEveryTrapAndSensor) {
    AddDescription(kRifle, "Weapon", "---\nHealth=10\n---\nItemType=Weapon\n---\nRange=20\n");
    auto* attacker = dynamic_cast<TEntSuperAgent*>(Make(kSuperAgent));
    attacker->AddToGame(Player(2));
    // Gives the attacker a weapon both in hand and as its current weapon. The cases below differ
    // in the weapon's range, 1 for the blade and 20 for the rifle.
    auto arm = [&](uint32_t description) {
        auto* weapon = dynamic_cast<TEntItem*>(Make(description));
        weapon->AddToGame(Player(2));
        attacker->AddInventoryItem(weapon, 0, TEntItem::CarriedInHand);
        attacker->SetCurrentWeapon(weapon);
    };
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(46));
    const struct {
        uint32_t weapon; // 0: no attacker
        float lost;
    } cases[] = {{kBlade, 5.0f}, {kRifle, 0.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        if (c.weapon) arm(c.weapon);
        float before = mAgent->GetScale(kScaleHealth);
        mAgent->TakeDamage(10.0f, kScaleHealth, c.weapon ? attacker : nullptr, false);
        EXPECT_FLOAT_EQ(before - mAgent->GetScale(kScaleHealth), c.lost) << c.weapon;
    }
    mAgent->EndAbilityEffect();
    mAgent->Process();
    float before = mAgent->GetScale(kScaleHealth);
    // The control: damage without an attacker, which took nothing during the ability, now takes
    // the full 10.
    mAgent->TakeDamage(10.0f, kScaleHealth, nullptr, false);
    EXPECT_FLOAT_EQ(before - mAgent->GetScale(kScaleHealth), 10.0f) << "the ability has ended";

    EXPECT_FALSE(mAgent->CanNoticeSensor(nullptr)) << "no group memory, no Smarts";
    EXPECT_FALSE(mAgent->CanDetectTrap(nullptr));
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(43));
    EXPECT_TRUE(mAgent->CanNoticeSensor(nullptr));
    EXPECT_TRUE(mAgent->CanDetectTrap(nullptr));
    mAgent->SetName("Rook");
    // A program-wide debug switch, turned off again right after the text is fetched. The check in
    // between is an EXPECT, which does not leave the test early, so the reset is reached either
    // way.
    DF_ShowNames = true;
    TString text;
    EXPECT_TRUE(mAgent->GetDebugText(text));
    DF_ShowNames = false;
    EXPECT_NE(std::string(text.GetData()).find("Ability Active: BaseMayhem"), std::string::npos) << text.GetData();
    mAgent->EndAbilityEffect();
    mAgent->Process();
}

} // namespace

namespace {

// CalledChopper is read but not written: true becomes the waiting state, which is saved as
// State=3, and false becomes the deciding state. An action loaded this way is from then on saved
// in the other form.
TEST(EscapeActionRecord, CalledChopperRestoresTheWaitAndTheStateSavesAgain) {
    enttest::TTextSource source("CalledChopper=true\nNext=1\n");
    TAgentActionEscapeToSpawn escape;
    escape.Load(source.Filter());
    EXPECT_EQ(escape.GetState(), TAgentActionEscapeToSpawn::StateWaiting);
    enttest::TTextSink sink;
    escape.Save(sink.Filter());
    EXPECT_EQ(sink.Text(), "State=3\n") << "no spawn point to name";

    enttest::TTextSource other("CalledChopper=false\n");
    TAgentActionLeaveIsland leave;
    leave.Load(other.Filter());
    EXPECT_EQ(leave.GetState(), TAgentActionEscapeToSpawn::StateDecide);
    EXPECT_EQ(leave.GetType(), 23);
}

} // namespace

// --- Agencies' own vehicles ---

class AgencyVehicleTest : public TransportTest {
protected:
    // Some of these numbers also serve as local IDs in TransportTest tests, for example 14543 as a
    // spawn point there and an item here. No single test uses both meanings, which has to stay so
    // when a test is moved between the fixtures.
    static constexpr uint32_t kAgencyDescription = 14540, kMinionBoat = 14541, kAgencyBoat = 14542;
    static constexpr uint32_t kJetpack = 14543;

    void SetUp() override {
        TransportTest::SetUp();
        AddDescription(kAgencyDescription, "LawAgency", "ObjName=Agency\n");
        // Fliers and their packs have models, so that their clumps show
        // the flight.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "flier.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        AddDescription(agenttest::kAgent, "Agent",
                       "ObjName=Agent\nFilename=flier.gr2\n---\nHealth=100\n---\n---\n---\n");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
        // Only minions may take the listed boat.
        AddDescription(kMinionBoat, "Vehicle", "---\nNumFilters=1\nEntityType=Minion\n---\n---\n");
        AddDescription(kAgencyBoat, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(kJetpack, "Item", "Filename=flier.gr2\n---\nHealth=10\n---\nItemType=Jetpack\n");
    }
    // The reverse of SetUp: entities and their events go while the model source is still
    // installed, then the source, then the base fixture.
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        TElementClump::SetModelSource(nullptr);
        TransportTest::TearDown();
    }
    // An agent of a group sent by the agency of the region (none for -1).
    TEntAgent* AgentOf(int32_t region) {
        TEntAgentGroup* group = agenttest::MakeGroup();
        if (region >= 0) {
            auto* agency = dynamic_cast<TEntLawAgency*>(Make(kAgencyDescription));
            agency->SetRegion(region);
            group->SetAgency(agency);
        }
        TEntAgent* agent = agenttest::MakeAgent(TVector3(10.0f, 10.0f, 0.0f));
        group->AddMember(agent);
        return agent;
    }
};

TEST_F(AgencyVehicleTest, AnAgentMayComeAndGoByTheVehicleKeptForItsAgencysRegion) {
    // Two vehicles are listed: 14541 without a region, which takes minions only, and 14542 kept
    // for region 2. An agent from region 2 passes by the second; from region 3 or without an
    // agency just the first is left, and its filter turns the agent away.
    AddDescription(kSpawn + 100, "Spawn", "---\n---\nVehicleDescriptionID=14541\nVehicleDescriptionID=14542 2\n");
    TArrivalTransport* transport = MakeSpawn(kSpawn + 100)->GetTransport();
    struct TCase {
        int32_t region;
        bool accepted;
    };
    for (TCase row : {TCase{2, true}, TCase{3, false}, TCase{-1, false}}) {
        TEntAgent* agent = AgentOf(row.region);
        // The key is the agency's region number, or -1 for an agent without an agency.
        EXPECT_EQ(GetAgencyVehicleKey(agent), row.region);
        EXPECT_EQ(transport->CanAcceptArrival(agent, 1), row.accepted) << "region " << row.region;
        EXPECT_EQ(transport->HasRoomFor(agent, 1), row.accepted) << "region " << row.region;
    }
}

// Follows an agent of region 2 from the first frame of its flight to the actions queued on
// landing. The second vehicle entry, 14543 with region 2, is an item here and is carried instead
// of boarded.
TEST_F(AgencyVehicleTest, AFlierCarriesItsAgencysVehicleItemInAndDropsItOnLanding) {
    AddDescription(kSpawn + 101, "Spawn",
                   "---\n---\nVehicleDescriptionID=14512\nVehicleDescriptionID=14543 2\nSpawnType=2\n"
                   "PEVVelocity=0,0,-5\nPEVStartOffset=0,0,10\n");
    TEntSpawn* spawn = MakeSpawn(kSpawn + 101);
    auto* transport = dynamic_cast<TPersonalVehicleArrival*>(spawn->GetTransport());
    ASSERT_NE(transport, nullptr);
    TEntAgent* agent = AgentOf(2);
    spawn->AddPassenger(agent);
    TGameTimeStepper steps;
    steps.Step(0.1);
    spawn->Process();
    TEntItem* jetpack = agent->FindInventoryItem(ItemJetpack);
    ASSERT_NE(jetpack, nullptr) << "made in the agent's hand at the start of the flight";
    EXPECT_EQ(jetpack->GetCarryState(), kCarriedHand);
    EXPECT_GT(agent->GetPosition().z, 0.0f);
    // Agent and item must both carry the flag during the flight, since they are drawn by separate
    // clumps.
    for (TEntity* flying : {static_cast<TEntity*>(agent), static_cast<TEntity*>(jetpack)}) {
        ASSERT_NE(flying->GetClump(), nullptr);
        EXPECT_TRUE(flying->GetClump()->GetClumpFlags() & TArrivalTransport::kClumpFlagAtSpawn);
    }
    // From a height of 10 at 5 units a second the landing comes after about 20 frames; 40 is the
    // limit. The check inside catches a second item made on a later frame.
    for (int frame = 0; frame < 40 && !transport->GetPassengers().empty(); ++frame) {
        steps.Step(0.1);
        spawn->Process();
        EXPECT_EQ(agent->FindInventoryItem(ItemJetpack), jetpack) << "one item for the whole flight";
    }
    ASSERT_TRUE(transport->GetPassengers().empty()) << "landed";
    // Compared exactly: the landing puts the agent on the ground height itself, not wherever the
    // last step of the descent happened to end.
    EXPECT_EQ(agent->GetPosition().z, 0.0f);
    std::vector<int32_t> queued;
    for (TCEntityAction* action : agent->GetActionQueue().GetActions()) queued.push_back(action->GetType());
    auto drop = std::find(queued.begin(), queued.end(), kActionDropItem);
    ASSERT_NE(drop, queued.end()) << "the vehicle item is dropped";
    // The search starts at the drop, so finding the status change there proves the order: the
    // agent lets go of the item before it is returned to the game.
    EXPECT_NE(std::find(drop, queued.end(), kActionChangeMetaStatus), queued.end()) << "then back in the game";
    EXPECT_FALSE(jetpack->GetClump()->GetClumpFlags() & TArrivalTransport::kClumpFlagAtSpawn);
}

// Two spawn points with the same settings except SpawnType each start a leaver boarding, and the
// actions this queues are compared.
TEST_F(AgencyVehicleTest, OnlySpawnTypeSevenFliesItsLeaversAwayUpward) {
    for (int32_t type : {2, 7}) {
        uint32_t id = kSpawn + 110 + uint32_t(type);
        AddDescription(id, "Spawn",
                       "---\n---\nVehicleDescriptionID=14512\nSpawnType=" + std::to_string(type) +
                           "\nPEVVelocity=0,0,-5\nPEVStartOffset=0,0,10\nPEVTakeoffAni=takeoff\nPEVIdleAni=hover\n");
        TEntSpawn* spawn = MakeSpawn(id);
        TEntAgent* agent = AgentOf(-1);
        // Empties the queue first, so that what is read afterwards comes from StartBoarding alone.
        agent->ClearActions(0);
        spawn->GetTransport()->StartBoarding(agent);
        std::vector<int32_t> queued;
        for (TCEntityAction* action : agent->GetActionQueue().GetActions()) queued.push_back(action->GetType());
        std::vector<int32_t> flight{kActionStartAnimLooping, kActionMoveEntity};
        // std::search asks for the looping animation followed directly by the move; the two
        // actions somewhere apart in the queue would not count.
        bool fliesAway = std::search(queued.begin(), queued.end(), flight.begin(), flight.end()) != queued.end();
        EXPECT_EQ(fliesAway, type == 7) << "type " << type;
        if (!fliesAway) continue;
        // A descending PEVVelocity still lifts the leaver.
        auto* climb = dynamic_cast<TCEntityActionMoveEntity*>(agent->GetActionQueue().GetActions().back());
        ASSERT_NE(climb, nullptr);
        TGameTimeStepper steps;
        steps.Step(0.1);
        // The climb is updated directly, since in the queue it would have to wait for the actions
        // before it. At 5 units a second, 0.1 seconds lift the agent by 0.5, although PEVVelocity
        // points down.
        climb->Update();
        EXPECT_NEAR(agent->GetPosition().z, 0.5f, 1e-3f);
    }
}

namespace {

// An agent of the local player that flies off reports what it carries away
// as stolen, but not a comrade it carries.
TEST_F(AgencyVehicleTest, ALocalAgentLeavingWithAComradeReportsOnlyTheLootAsStolen) {
    AddDescription(kSpawn + 120, "Spawn",
                   "---\n---\nVehicleDescriptionID=14512\nSpawnType=2\nPEVVelocity=0,0,-5\nPEVStartOffset=0,0,10\n");
    AddDescription(kStatue, "Item", "---\nHealth=10\n---\nItemType=GoldBar\n");
    TEntSpawn* spawn = MakeSpawn(kSpawn + 120);
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    // Made on the spawn point itself, so it has no way to walk and the first Process can already
    // take it out of the game.
    auto* leaver = dynamic_cast<TEntAgent*>(Make(agenttest::kAgent, spawn->GetPosition()));
    leaver->AddToGame(local);
    auto* comrade = dynamic_cast<TEntAgent*>(Make(agenttest::kAgent, spawn->GetPosition()));
    comrade->AddToGame(local);
    auto* loot = dynamic_cast<TEntItem*>(Make(kStatue, spawn->GetPosition()));
    loot->AddToGame(local);
    leaver->AddInventoryItem(comrade, 0, kCarriedHand);
    leaver->AddInventoryItem(loot, 0, kCarriedPocket);
    spawn->GetTransport()->AddWaitingCharacter(leaver);
    // Making the entities and filling the inventory may have queued events already. Clearing them
    // here leaves those of the departure to be counted.
    GetATNManager()->ClearEvents();
    spawn->Process();        // out of the game, boarding
    leaver->ClearActions(2); // its take-off has nobody to run it here
    spawn->Process();        // gone
    std::vector<uint32_t> stolen;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        if (event.GetEvent() == EVENT_OBJECT_STOLEN) stolen.push_back(event.GetContextDescriptionID(0));
    // Comparing the whole list checks two things at once: the loot is reported exactly once, and
    // the comrade's description ID does not appear.
    EXPECT_EQ(stolen, std::vector<uint32_t>{kStatue}) << "the comrade is no stolen object";
    // The event queue outlives the test, so it is emptied again to keep these events away from the
    // next one.
    GetATNManager()->ClearEvents();
}

} // namespace

/*
 * Steps trap entities through their phases on a hand-driven clock and checks what they do to
 * characters, the grid, the effects and the saved records. A test registers descriptions as text,
 * makes entities from them, starts a trap through a linked sensor node, by switching it from
 * blueprint to built or by calling its behaviour directly, and then advances frames until the
 * state it wants appears. An entity left out of a frame is not processed, and some tests rely on
 * that. Tests of saving look their entities up again by ID after the load, because the old
 * pointers no longer stand for the loaded level. Particle managers, effect globals and model
 * sources are global, so a test that sets one takes it down before it ends.
 */
#include "DravexGame/Tests/TrapTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/System/StringTable.h"

#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Creatures.h"

#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "Middleware/TarnGraphics/AnimationModel.h"

#include <algorithm>
#include <fstream>
#include <cmath>
#include <memory>

using namespace traptest;

namespace {

// Gives no phase times, so a pit made from these keys alone runs on the two-second defaults. Tests
// that need a shorter cycle append their own time keys to this text.
const char* const kPit = "TrapType=FirePit\nAttackStrength=25\n";

// Adds one trigger node, owned by the fixture, that plays the part of a sensor. Fire sets it off
// and Phases steps it together with the trap. A test that steps frames itself calls
// mSource->Update() next to Frame, since Frame processes entities and knows nothing of the node;
// without that the trigger would not run out.
class TrapTest : public TTrapFixture {
protected:
    // Links a sensor's node to the trap and triggers it.
    void Fire(TEntTrap* trap) {
        // Made on first use, so tests that start their trap another way have no node at all and
        // mSource stays null for them.
        if (!mSource) mSource = new TTrapNetworkNode(nullptr);
        // Links once: with a link in place a later call just triggers the node again. A call with
        // a second trap would therefore set off the first one, so a test that wants two traps on
        // the node adds the second pair of links by hand. Both directions are set, outgoing on the
        // source and incoming on the trap's node.
        if (mSource->GetOutgoingLinks().empty()) {
            mSource->AddOutgoingLink(trap->GetTrapNetworkNode());
            trap->GetTrapNetworkNode()->AddIncomingLink(mSource);
        }
        // Steps nothing by itself. The trap reacts when it is next processed.
        mSource->SetTriggered();
    }
    void TearDown() override {
        // The fixture owns the node. Deleting a null pointer does nothing, which covers the tests
        // that never fire a trap.
        delete mSource;
        TTrapFixture::TearDown();
    }
    // The phases the trap goes through in the given number of frames.
    std::vector<int32_t> Phases(TEntTrap* trap, int frames) {
        // The list opens with the phase before the first frame, so a trap that does not move gives
        // one entry and not an empty list.
        std::vector<int32_t> seen{trap->GetTrapPhase()};
        for (int i = 0; i < frames; ++i) {
            // The source's own frame step: a trigger lasts two of them.
            if (mSource) mSource->Update();
            Frame({trap});
            // A phase is noted when it differs from the last one noted, so its length does not
            // show: a hundred frames through one cycle give 0, 1, 2, 3, 4, 0. A phase that began
            // and ended within a single frame would be missed.
            if (trap->GetTrapPhase() != seen.back()) seen.push_back(trap->GetTrapPhase());
        }
        // Has at least one element, so callers may use front() and back() without a check.
        return seen;
    }
    // Null until the first Fire. Tests that call Update on it directly have to fire a trap before.
    TTrapNetworkNode* mSource = nullptr;
};

} // namespace

// Pins how the text keys of a trap are read. Type names must match in case, so "firepit" gives -1
// while "FirePit" is a type; categories ignore case; an unknown scale name gives -1; and each of
// the three times left out reads as two seconds.
TEST_F(TrapTest, TypeNamesAreExactCategoriesIgnoreCaseTimesDefaultToTwoSeconds) {
    EXPECT_EQ(TrapTypeFromName("GasCage"), 0);
    EXPECT_EQ(TrapTypeFromName("MonkeyInnaBox"), 11);
    EXPECT_EQ(TrapTypeFromName("firepit"), -1);
    TEntTrapDescription* d = TrapDescription(17000, "TrapType=PitPunisher\nCategory=hYpNoSiS\nCheckScale=Bogus\n");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mTrapType, TrapPitPunisher);
    EXPECT_EQ(d->mCategory, 12);
    EXPECT_EQ(d->mCheckScale, -1);
    EXPECT_EQ(d->mWindUpTime, TTime::MakeSecondsFromInt(2));
    EXPECT_EQ(d->mAttackDuration, TTime::MakeSecondsFromInt(2));
    EXPECT_EQ(d->mWindDownTime, TTime::MakeSecondsFromInt(2));
    EXPECT_FALSE(d->mCannotCatchDravex);
    // The type key appears twice and the second spelling is unknown. The first value has to
    // survive, so a bad line does not reset what an earlier good line set. The unknown category
    // leaves 0.
    TEntTrapDescription* other = TrapDescription(17001, "TrapType=PopUp\nTrapType=popup\nCategory=Nonsense\n");
    EXPECT_EQ(other->mTrapType, TrapPopUp) << "an unknown name keeps the value";
    EXPECT_EQ(other->mCategory, 0);
}

// A description is refused as a whole when no behaviour could be made from it. The four texts are
// a missing type, an unknown type, a gas cage without its gas effect and a gas cage with an
// unknown one.
TEST_F(TrapTest, DescriptionsThatCannotMakeABehaviourAreRefused) {
    for (const char* keys :
         {"AttackStrength=5\n", "TrapType=Trapdoor\n", "TrapType=GasCage\n", "TrapType=GasCage\nGasEffect=Mustard\n"}) {
        // Read through ReadEntityDescription and not the fixture's helper, so the null result
        // itself can be checked.
        TTextSource source(std::string("ObjType=Trap\nObjName=T\n---\n---\n---\n") + keys);
        EXPECT_EQ(ReadEntityDescription(source.Filter(), "17002_Test.desc"), nullptr) << keys;
    }
    // The accepted counterpart: the same gas cage with a known effect. Without it the loop above
    // would also pass if gas cages were refused for some other reason.
    EXPECT_NE(TrapDescription(17003, "TrapType=GasCage\nGasEffect=SmartsDrain\n"), nullptr);
}

// Follows one whole cycle from a single trigger, then checks that a trigger during the cycle and a
// trigger on a trap out of service change nothing.
TEST_F(TrapTest, ATriggeredTrapRunsItsCycleOnceAndThenWaits) {
    TrapDescription(17010, std::string(kPit) + "WindUpTime=0.5\nAttackDuration=1\nWindDownTime=1\n");
    auto* trap = MakeInGame<TEntTrap>(17010, TVector3(8.0f, 8.0f, 0.0f));
    ASSERT_NE(trap->GetBehaviour(), nullptr);
    // Ten frames without a trigger leave just the starting phase, which shows that the later cycle
    // comes from Fire and not from the clock.
    EXPECT_EQ(Phases(trap, 10), (std::vector<int32_t>{0}));
    Fire(trap);
    // The three times add up to 0.5 + 1 + 1 = 2.5 s, or 75 frames at a thirtieth of a second, so
    // 100 frames leave room for the return to idle. The list ends with 0 because the trigger has
    // run out by then and starts no second cycle.
    EXPECT_EQ(Phases(trap, 100), (std::vector<int32_t>{0, 1, 2, 3, 4, 0}));
    EXPECT_FALSE(trap->IsAttackRequired());
    // Firing while the trap is busy does not restart it; a status other than
    // in service keeps it idle.
    Fire(trap);
    // One frame without stepping the node is enough for the trap to see the trigger and leave
    // idle.
    Frame({trap});
    EXPECT_EQ(trap->GetTrapPhase(), 1);
    Fire(trap);
    // Twenty frames are two thirds of a second, and the second trigger arrives inside the first
    // cycle. The 100 frames after them must still end in idle.
    EXPECT_EQ(Phases(trap, 20).front(), 1);
    EXPECT_EQ(Phases(trap, 100).back(), 0);
    // Set while the trap is idle, so what is tested is the refusal to start, not the breaking off
    // of a running cycle.
    trap->SetStatus(1);
    Fire(trap);
    EXPECT_EQ(Phases(trap, 5), (std::vector<int32_t>{0}));
}

// Building a trap starts it in the Attack phase without a trigger or a wind-up. Many later tests
// use this as a short cut: status 4, then status 0.
TEST_F(TrapTest, ABuiltTrapGoesThroughAttackAndWindDownToIdle) {
    TrapDescription(17011, kPit);
    auto* trap = MakeInGame<TEntTrap>(17011, TVector3(8.0f, 8.0f, 0.0f));
    trap->SetStatus(4);
    Frame({trap});
    EXPECT_EQ(trap->GetTrapPhase(), 0) << "a blueprint neither counts down nor triggers";
    trap->SetStatus(0);
    // Read before any frame is stepped: the change of status itself moves the phase. The list
    // below therefore begins with 3, the Attack phase.
    EXPECT_EQ(trap->GetTrapPhase(), TrapPhaseAttack);
    EXPECT_EQ(Phases(trap, 90), (std::vector<int32_t>{3, 4, 0}));
}

// Loads a hand-written record with an attack still pending and compares what is written back. Load
// reads the keys, and the attack has run by the time PostLoad is done, so the victim must already
// stand on the trap.
TEST_F(TrapTest, TheRecordReadsBackAndRunsAPendingAttackOnce) {
    TrapDescription(17012, kPit);
    auto* trap = MakeInGame<TEntTrap>(17012, TVector3(8.0f, 8.0f, 0.0f));
    TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
    // The trap is in phase 3, Attack, with AttackRequired set. The remaining 1.966666 s is the
    // default two seconds less about one frame of a thirtieth. The Impl block leaves out the
    // victims and the flame keys, so those in the saved text come from the attack and from a new
    // pit's values.
    std::string record = "---\n-----\nNumInteractionSlots=0\n---\nTrapPhase=3\nAttackRequired=TRUE\n"
                         "TimeUntilNextPhase=1.966666\nImpl\nNextOngoingAttack=0.100000\n---\n";
    TTextSource source(record);
    ASSERT_TRUE(trap->Load(source.Filter()));
    ASSERT_TRUE(trap->PostLoad());
    auto* pit = static_cast<TFirePitBehaviour*>(trap->GetBehaviour());
    // The flag is cleared once the attack has run, so a second save and load would not strike
    // again.
    EXPECT_FALSE(trap->IsAttackRequired());
    EXPECT_EQ(pit->GetEaten(), (std::vector<TEntCharacter*>{victim}));
    std::string saved = SaveText(trap);
    // The comparison starts at the trap's own keys. What stands before them belongs to the
    // entity's general record and is not what this test pins.
    size_t tail = saved.find("TrapPhase=");
    ASSERT_NE(tail, std::string::npos);
    // No frame passes between the load and the save, so both times come back unchanged to the last
    // digit. The one victim appears three times, as grabbed, attacked and eaten, and the flame
    // values are those of a pit that has just begun: three seconds and a full fade.
    EXPECT_EQ(saved.substr(tail),
              "TrapPhase=3\nAttackRequired=false\nTimeUntilNextPhase=1.966666\nImpl\n"
              "Grabbed=" +
                  std::to_string(victim->GetEntityID()) + "\nAttacked=" + std::to_string(victim->GetEntityID()) +
                  "\nNextOngoingAttack=0.100000\nCharEaten=" + std::to_string(victim->GetEntityID()) +
                  "\nFlameTimer=3.000000\nFlameFade=1.000000\n---\n");
}

// Watches the tree's refresh count-down for 40 seconds. A jump upwards means a new booking, so the
// distance between two jumps is the renewal interval.
TEST_F(TrapTest, ADangerousTrapReReservesItsTilesEveryElevenSeconds) {
    TrapDescription(17013, "TrapType=PalmTree\n");
    auto* tree = MakeInGame<TEntTrap>(17013, TVector3(8.0f, 8.0f, 0.0f));
    Frame({tree});
    ASSERT_TRUE(tree->IsDangerous());
    EXPECT_FLOAT_EQ(tree->GetReservedSeconds(), 5.5f); // drop 0 + wind-down 2 + attack 2, plus 1.5
    EXPECT_TRUE(GetWorldGrid().IsTimeSlotReserved(TVector3(8.0f, 8.0f, 0.0f), 1.0f));
    std::vector<double> reservedAt;
    double now = 0.0;
    float last = tree->GetReservationRefresh();
    for (int i = 0; i < 30 * 40; ++i) {
        Frame({tree});
        now += 1.0 / 30.0;
        // The value falls between bookings and rises when one is made, so a rise marks the frame
        // of the renewal. Comparing with the last frame's value avoids depending on the value it
        // is set to.
        if (tree->GetReservationRefresh() > last) reservedAt.push_back(now);
        last = tree->GetReservationRefresh();
    }
    // Three renewals are needed for two intervals. With the first one inside the first eight
    // seconds, the third comes no later than about 8 + 2 x 11 = 30 s, well within the 40.
    ASSERT_GE(reservedAt.size(), 3u);
    EXPECT_FLOAT_EQ(tree->GetReservedSeconds(), 11.5f);
    // A renewal books 11.5 s but comes after 11, so two bookings overlap by half a second and the
    // tiles are not free in between. The tolerance of 0.05 s covers one frame of a thirtieth on
    // either side.
    EXPECT_NEAR(reservedAt[1] - reservedAt[0], 11.0, 0.05);
    EXPECT_NEAR(reservedAt[2] - reservedAt[1], 11.0, 0.05);
}

// Drops the four coconuts on one character and checks the damage by its amount. Each blast takes
// the full strength of 5 from Loyalty, so the loss must be a multiple of 5, for instance 40 - 30 =
// 10 for two hits.
TEST_F(TrapTest, APalmTreesCoconutsHurtWhoStandsUnderThemOnTheTreesScale) {
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    auto* coconut = new TExplosionParameters;
    coconut->LoadStringA(TString("sEffectName=GRENADE,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                                 "iSquaresToFill=1,iCentreParticles=0"));
    AddEffectParameters(coconut);
    // The coconuts hang one unit out on each side of the trunk.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n"
               "Dummy=Traps_JungleTree_Coconut01,-1,0,0,0,0,1\nDummy=Traps_JungleTree_Coconut02,0,-1,0,0,0,1\n"
               "Dummy=Traps_JungleTree_Coconut03,1,0,0,0,0,1\nDummy=Traps_JungleTree_Coconut04,0,1,0,0,0,1\n";
        return true;
    });
    AddDescription(17017, "Trap",
                   "ObjName=Palm\nFilename=palm.gr2\n---\n---\n---\nTrapType=PalmTree\nExplosionEffect=GRENADE\n"
                   "AttackType=Loyalty\nAttackStrength=5\n");
    auto* tree = MakeInGame<TEntTrap>(17017, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
    victim->UpdateGridBuckets();
    Fire(tree);
    // The limit of 300 frames is ten seconds, so a trap that fails to reach its attack ends the
    // loop and fails the assertion below instead of hanging the test.
    for (int i = 0; i < 300 && tree->GetTrapPhase() != TrapPhaseAttack; ++i) {
        mSource->Update();
        Frame({tree});
    }
    ASSERT_EQ(tree->GetTrapPhase(), TrapPhaseAttack);
    // The blasts are effects and do their harm when the particle manager runs, which Frame does
    // not do.
    ParticleSystemManager->Process();
    const int loyalty = TEntBuildingBlock::AttributeFromName("Loyalty");
    const float lost = 40.0f - victim->GetScale(loyalty);
    EXPECT_GE(lost, 5.0f) << "at least one coconut's blast";
    EXPECT_FLOAT_EQ(std::fmod(lost, 5.0f), 0.0f) << "each blast the full strength on its first square";
    // Scale 0 must stay at 40: the attack type sends the harm to Loyalty and to nothing else.
    EXPECT_FLOAT_EQ(victim->GetScale(0), 40.0f);
    // The effects go before the manager their particles run in. The fixture shuts the effect
    // interface down once more later.
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

// A dangerous trap's booking of its tiles goes through a save and a load as
// it stood: its renewal comes when the saved game's would, and the loaded
// grid holds what was left of it (a load that booked afresh renewed it, and
// stopped the characters whose routes crossed the tiles, seconds early).
// A save of before the booking was kept books afresh, as does a broken one,
// named by its line.
TEST_F(TrapTest, ADangerousTrapKeepsItsBookingThroughASaveAndALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TrapDescription(17013, "TrapType=PalmTree\n");
    auto* tree = MakeInGame<TEntTrap>(17013, TVector3(8.0f, 8.0f, 0.0f));
    const uint32_t treeID = tree->GetEntityID();
    TGridTile* tile = WorldToTile(TVector3(8.0f, 8.0f, 0.0f));
    // Frame steps the clock and the tree but not the grid's bookings, so these are moved on by
    // hand with the same step. Left out, the booked slots would not run down and the count further
    // on would stay full.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Frame({tree});
            GetWorldGrid().AdvanceTimeSlots(1.0f / 30.0f);
        }
    };
    // Both lambdas take tree and tile by reference. After the load the two pointers are set anew
    // and the lambdas follow them to the loaded level.
    auto bookedSlots = [&] {
        int booked = 0;
        for (int k = 0; k < 40; ++k) booked += tile->IsSlotReserved(k) ? 1 : 0;
        return booked;
    };
    frames(30 * 8); // past the first renewal, into the second booking
    ASSERT_TRUE(tree->IsDangerous());
    const float reserved = tree->GetReservedSeconds(), refresh = tree->GetReservationRefresh();
    const int booked = bookedSlots();
    // 11.5 shows that a renewal has happened, since the first booking is 5.5 s. This makes a kept
    // booking tell apart from a fresh one after the load.
    ASSERT_EQ(reserved, 11.5f);
    ASSERT_GT(booked, 0);
    // 23 slots for 11.5 s means half a second a slot. Fewer than 23 booked slots shows that the
    // save is taken in the middle of a booking, where a load that booked again would give a
    // different count.
    ASSERT_LT(booked, 23) << "part of the booking has passed";

    ASSERT_EQ(files.SaveAndLoad("Booked"), 0) << files.Debug();
    tree = dynamic_cast<TEntTrap*>(FindEntity(treeID));
    ASSERT_NE(tree, nullptr);
    // Looked up again because the level just loaded has its own tiles.
    tile = WorldToTile(TVector3(8.0f, 8.0f, 0.0f));
    EXPECT_TRUE(tree->IsDangerous());
    // Compared exactly, without a tolerance: the numbers go out as text and must come back as the
    // same floats.
    EXPECT_EQ(tree->GetReservedSeconds(), reserved);
    EXPECT_EQ(tree->GetReservationRefresh(), refresh);
    EXPECT_EQ(bookedSlots(), booked);

    struct Case {
        const char* edit;  // the line written over the booking's age
        const char* error; // the debug line reported, "" none
    };
    const Case cases[] = {
        {"", ""},                                       // a save of before the booking was kept
        {"DangerAge=-3\n", "DangerAge is not a count"}, // a broken count
    };
    for (const Case& c : cases) {
        std::string text = files.Saved("Booked");
        const size_t at = text.find("DangerAge=");
        ASSERT_NE(at, std::string::npos) << text;
        // Cuts from the key up to and including its line end, hence the + 1. An empty edit removes
        // the line completely, and an edit that brings its own line end keeps the number of lines
        // the same.
        text.replace(at, text.find('\n', at) + 1 - at, c.edit);
        std::ofstream(files.Layouts() / "Saves" / "Edited.lay", std::ios::binary) << text;
        // The debug text grows over the whole test, so its length is kept here and what this load
        // reports is cut out from there.
        const size_t before = files.Debug().size();
        ASSERT_EQ(worldtest::LoadLayout("Saves/Edited"), 0) << files.Debug();
        tree = dynamic_cast<TEntTrap*>(FindEntity(treeID));
        ASSERT_NE(tree, nullptr);
        // 5.5 s is a tree's first booking. Both a missing and a broken age must lead to it rather
        // than to the saved 11.5.
        EXPECT_EQ(tree->GetReservedSeconds(), 5.5f) << c.edit << "booked afresh";
        const std::string reported = files.Debug().substr(before);
        if (*c.error) {
            EXPECT_NE(reported.find(c.error), std::string::npos) << reported;
            EXPECT_NE(reported.find("Edited.lay"), std::string::npos) << reported;
        }
    }
}

// A trap can be dangerous and still book nothing. Tile (4, 4) lies under the point (8, 8), since a
// tile is two units wide, and making it solid takes away the one tile the tree would reserve.
TEST_F(TrapTest, AllSolidDangerTilesReserveNothing) {
    TrapDescription(17014, "TrapType=PalmTree\n");
    GetWorldGrid().GetTile(4, 4)->mFlags |= TileFlagSolid;
    auto* tree = MakeInGame<TEntTrap>(17014, TVector3(8.0f, 8.0f, 0.0f));
    Frame({tree});
    EXPECT_TRUE(tree->IsDangerous());
    EXPECT_FALSE(GetWorldGrid().IsTimeSlotReserved(TVector3(8.0f, 8.0f, 0.0f), 1.0f));
}

// The payment is 100 for each trap after the first and stops at 500: combo 1 pays 0, combo 3 pays
// 200, combo 6 pays 500 and so does combo 7.
TEST_F(TrapTest, AgentsPayMoreForEachTrapInARowUpToFiveHundred) {
    const int32_t expected[] = {0, 100, 200, 300, 400, 500, 500};
    for (int32_t combo = 1; combo <= 7; ++combo) EXPECT_EQ(TrapComboPayment(combo), expected[combo - 1]) << combo;
}

// Hands one victim from a pop-up to a gas cage and checks both sides: the first trap forgets it,
// the second holds it, and its combo count goes from 1 to 2.
TEST_F(TrapTest, ASecondTrapTakesTheVictimAndShowsTheCombo) {
    // Created before the grabs, because the combo display is a task in these globals and is
    // counted below.
    CreateSpecialEffectsGlobals(nullptr);
    TrapDescription(17015, "TrapType=GasCage\nGasEffect=HealthDrain\n");
    TrapDescription(17016, "TrapType=PopUp\n");
    auto* cage = MakeInGame<TEntTrap>(17015, TVector3(8.0f, 8.0f, 0.0f));
    auto* popUp = MakeInGame<TEntTrap>(17016, TVector3(8.0f, 8.0f, 0.0f));
    // A second cage from the same description, so it has exactly the first one's priority. It
    // serves to test taking from an equal.
    auto* other = MakeInGame<TEntTrap>(17015, TVector3(8.0f, 8.0f, 0.0f));
    TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
    popUp->GetBehaviour()->Grab(victim, false);
    // Priority 2 beats 1; the pop-up cannot take from its equal.
    EXPECT_TRUE(cage->GetBehaviour()->CanAttack(victim));
    cage->GetBehaviour()->Grab(victim, false);
    EXPECT_FALSE(popUp->GetBehaviour()->IsGrabbed(victim));
    EXPECT_EQ(victim->GetHoldingTrap(), cage);
    EXPECT_EQ(victim->GetTrapComboCount(), 2);
    EXPECT_EQ(GetSpecialEffectsGlobals()->GetTaskCount(), 1) << "the combo pops up";
    EXPECT_TRUE(other->GetBehaviour()->CanAttack(victim)) << "equal priority, and the cage may take from its equal";
    EXPECT_FALSE(cage->GetBehaviour()->CanAttack(victim)) << "already held";
    DestroySpecialEffectsGlobals();
}

// A victim held when the level is saved is held by the same trap after the
// load: a trap of lower priority cannot take it, its status is suffering,
// and an equal trap that takes it counts the combo on from the saved count
// and frees it from the first.
TEST_F(TrapTest, AVictimHeldWhenTheLevelIsSavedIsHeldByItsTrapAfterTheLoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    CreateSpecialEffectsGlobals(nullptr);
    TrapDescription(17030, "TrapType=GasCage\nGasEffect=HealthDrain\n");
    TrapDescription(17031, "TrapType=PopUp\n");
    const TVector3 spot(8.0f, 8.0f, 0.0f);
    // A trap on the tile, as its placement would cover it, set off by a
    // sensor of its own: it runs up to its attack.
    auto attack = [&](uint32_t description) {
        auto* trap = MakeInGame<TEntTrap>(description, spot);
        // MakeInGame does not place the trap, so its covered tiles are given by hand.
        trap->GetCoveredTiles().assign(1, WorldToTile(spot));
        TTrapNetworkNode sensor(nullptr);
        sensor.AddOutgoingLink(trap->GetTrapNetworkNode());
        trap->GetTrapNetworkNode()->AddIncomingLink(&sensor);
        sensor.SetTriggered();
        for (int frame = 0; frame < 300 && trap->GetTrapPhase() != TrapPhaseAttack; ++frame) {
            sensor.Update();
            Frame({trap});
        }
        return trap;
    };
    TEntCharacter* victim = Walker(spot);
    TEntTrap* cage = attack(17030);
    ASSERT_EQ(victim->GetHoldingTrap(), cage);
    // The first trap counts as 1, so the 2 at the end shows that the saved count was continued and
    // not started again.
    ASSERT_EQ(victim->GetTrapComboCount(), 1);
    const uint32_t cageID = cage->GetEntityID(), victimID = victim->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Held"), 0) << files.Debug();
    // The load has made new entities. The old pointers must not be used again, so both are found
    // by the IDs noted before the save.
    cage = dynamic_cast<TEntTrap*>(FindEntity(cageID));
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_NE(cage, nullptr);
    ASSERT_NE(victim, nullptr);
    EXPECT_TRUE(cage->GetBehaviour()->IsGrabbed(victim));
    EXPECT_EQ(victim->GetHoldingTrap(), cage);
    EXPECT_EQ(victim->GetTrapComboCount(), 1);
    EXPECT_STREQ(victim->GetStatusText().GetData(), LookupString("STATUS_SUFFERING").GetData());
    auto* popUp = MakeInGame<TEntTrap>(17031, spot);
    EXPECT_FALSE(popUp->GetBehaviour()->CanAttack(victim)) << "priority 1 does not take from 2";

    // The new trap looks for victims in the grid's buckets, so the loaded character is put into
    // them before it fires.
    victim->UpdateGridBuckets();
    TEntTrap* other = attack(17030);
    EXPECT_TRUE(other->GetBehaviour()->IsGrabbed(victim));
    EXPECT_FALSE(cage->GetBehaviour()->IsGrabbed(victim)) << "in one trap's list only";
    EXPECT_EQ(victim->GetHoldingTrap(), other);
    EXPECT_EQ(victim->GetTrapComboCount(), 2);
    DestroySpecialEffectsGlobals();
}

// An attack type that names no scale (the names match exactly) refuses the
// trap or weapon description, named by file and line: such a trap queued
// its victims a damage of no scale, which the game saved and could then not
// read back. A known one is queued, saved and read back through the level.
TEST_F(TrapTest, AnAttackTypeThatNamesNoScaleRefusesTheDescription) {
    levelsave::TLevelFiles files;
    // The three texts are a known name in the wrong case, an unknown name and an empty one. For
    // each a trap and a weapon are tried, since both kinds of description have an attack type.
    for (const char* type : {"health", "Charm", ""}) {
        SCOPED_TRACE(type);
        TTextSource trap(std::string("ObjType=Trap\nObjName=T\n---\n---\n---\nTrapType=PopUp\nAttackType=") + type +
                         "\n");
        EXPECT_EQ(ReadEntityDescription(trap.Filter(), "17040_Trap.desc"), nullptr);
        TTextSource weapon(
            std::string("ObjType=Weapon\nObjName=W\n---\nHealth=10\n---\nItemType=Weapon\n---\nAttackType=") + type +
            "\n");
        EXPECT_EQ(ReadEntityDescription(weapon.Filter(), "17041_Weapon.desc"), nullptr);
    }

    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TrapDescription(17042, "TrapType=PopUp\nAttackType=Loyalty\nAttackStrength=5\n");
    const TVector3 spot(8.0f, 8.0f, 0.0f);
    TEntCharacter* victim = Walker(spot);
    auto* trap = MakeInGame<TEntTrap>(17042, spot);
    trap->GetCoveredTiles().assign(1, WorldToTile(spot));
    Fire(trap);
    // The victim is left out of the frames on purpose of the check: it is not processed, so the
    // queued damage stays in its queue and the save catches it there. With the victim stepped as
    // well, the damage could be carried out before the save.
    for (int frame = 0; frame < 300 && !victim->FindActionOfType(kActionDamageEntity); ++frame) {
        mSource->Update();
        Frame({trap});
    }
    auto* damage = dynamic_cast<TCEntityActionDamageEntity*>(victim->FindActionOfType(kActionDamageEntity));
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->GetScale(), TEntBuildingBlock::AttributeLoyalty);
    const uint32_t victimID = victim->GetEntityID();
    ASSERT_EQ(files.SaveAndLoad("Hit"), 0) << files.Debug();
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_NE(victim, nullptr);
    // The action is a new object in the loaded character's queue, so the earlier pointer is
    // replaced before the scale is read again.
    damage = dynamic_cast<TCEntityActionDamageEntity*>(victim->FindActionOfType(kActionDamageEntity));
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->GetScale(), TEntBuildingBlock::AttributeLoyalty);
}

// Puts four walkers on one tile and attacks once. The pit takes the first three, and the fourth is
// neither eaten nor held.
TEST_F(TrapTest, APitSwallowsThreeAndNoFourth) {
    TrapDescription(17017, kPit);
    auto* pit = MakeInGame<TEntTrap>(17017, TVector3(8.0f, 8.0f, 0.0f));
    std::vector<TEntCharacter*> walkers;
    // The walkers stand at x = 8.0, 8.1, 8.2 and 8.3, close enough together to share the pit's
    // tile, so the limit and not the distance leaves the last one out.
    for (int i = 0; i < 4; ++i) walkers.push_back(Walker(TVector3(8.0f + 0.1f * float(i), 8.0f, 0.0f)));
    pit->SetStatus(4);
    pit->SetStatus(0); // built: straight into the Attack phase
    pit->GetBehaviour()->Attack();
    auto* behaviour = static_cast<TFirePitBehaviour*>(pit->GetBehaviour());
    EXPECT_EQ(behaviour->GetEaten().size(), 3u);
    EXPECT_EQ(walkers[3]->GetHoldingTrap(), nullptr);
    EXPECT_EQ(behaviour->GetCapturePriority(), 3);
}

// A fire pit saved while it burns its victim throws the victim out after the
// load when the saved pit would have: the count-down goes with the record,
// and a record without it reads a new pit's three seconds.
TEST_F(TrapTest, ALoadedFirePitThrowsItsVictimOutWhenTheSavedOneWould) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    // Has a model, unlike the fixture's own walker.
    AddDescription(3010, "Character", "ObjName=Walker\nFilename=walker.gr2\n---\nHealth=40\nLoyalty=40\n");
    TrapDescription(17042, std::string(kPit) + "AttackDuration=0.2\n");
    auto* pit = MakeInGame<TEntTrap>(17042, TVector3(8.0f, 8.0f, 0.0f));
    auto* victim = MakeInGame<TEntCharacter>(3010, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    ASSERT_TRUE(pit && victim);
    victim->UpdateGridBuckets();
    Fire(pit);
    // Waits for two things: the victim is out of the game, which means swallowed, and the short
    // attack of 0.2 s is over. The save then falls into the time in which just the flame
    // count-down is left.
    for (int i = 0; i < 300 && (victim->IsInGame() || pit->GetTrapPhase() == TrapPhaseAttack); ++i) {
        mSource->Update();
        Frame({pit, victim});
    }
    ASSERT_FALSE(victim->IsInGame()) << "swallowed";
    for (int i = 0; i < 20; ++i) Frame({pit, victim}); // the flame burns a while
    const std::string record = SaveText(pit);
    const size_t at = record.find("FlameTimer=");
    ASSERT_NE(at, std::string::npos) << record;
    // "FlameTimer=" is 11 characters long, so the number starts there, and stof stops at the line
    // end.
    const float left = std::stof(record.substr(at + 11));
    // Makes sure the test can tell the two cases apart. With less than 2.5 s left the victim is
    // due within 75 frames, while a pit that began again at three seconds would need about 90, far
    // outside the tolerance of one frame.
    ASSERT_LT(left, 2.5f);
    const uint32_t pitID = pit->GetEntityID(), victimID = victim->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Burning"), 0) << files.Debug();
    pit = dynamic_cast<TEntTrap*>(FindEntity(pitID));
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_TRUE(pit && victim);
    ASSERT_FALSE(victim->IsInGame());
    int frames = 0;
    // Counts frames until the victim is back in the game. The limit of 200 is above both the
    // expected count and the 90 of a fresh count-down, so a wrong result shows as a number.
    while (frames < 200 && !victim->IsInGame()) {
        Frame({pit, victim});
        ++frames;
    }
    EXPECT_NEAR(float(frames), std::ceil(left * 30.0f), 1.0f) << "thrown out " << left << " s after the save";
}

// A pit destroyed with a victim inside lets it out through its own
// release: the victim is back in the game and in the world.
TEST_F(TrapTest, ADestroyedFirePitGivesBackWhomItSwallowed) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddDescription(3010, "Character", "ObjName=Walker\nFilename=walker.gr2\n---\nHealth=40\nLoyalty=40\n");
    TrapDescription(17041, kPit);
    auto* pit = MakeInGame<TEntTrap>(17041, TVector3(8.0f, 8.0f, 0.0f));
    auto* victim = MakeInGame<TEntCharacter>(3010, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    ASSERT_TRUE(pit && victim);
    victim->UpdateGridBuckets();
    ASSERT_NE(victim->GetClump(), nullptr);
    ASSERT_TRUE(victim->GetClump()->IsInWorld());
    Fire(pit);
    // Both are stepped, because the victim leaves the game through actions in its own queue. With
    // the pit alone it would stay on the edge.
    for (int i = 0; i < 300 && victim->IsInGame(); ++i) {
        mSource->Update();
        Frame({pit, victim}); // the victim drops into the pit by its own actions
    }
    ASSERT_FALSE(victim->IsInGame()) << "swallowed";
    ASSERT_FALSE(victim->GetClump()->IsInWorld());
    // No frame follows. The release has to be complete when Destroy returns, or the checks below
    // find the victim still outside the game.
    pit->Destroy();
    EXPECT_TRUE(victim->IsInGame());
    EXPECT_TRUE(victim->GetClump()->IsInWorld());
    EXPECT_EQ(victim->GetHoldingTrap(), nullptr);
}

// Places three walkers so that each jump just has something to reach and reads the range after
// each jump.
TEST_F(TrapTest, EachChargeJumpShrinksItsRangeByAFifth) {
    TrapDescription(17018, "TrapType=ChargeCannon\nTrapRange=6\n");
    auto* cannon = MakeInGame<TEntTrap>(17018, TVector3(2.0f, 8.0f, 0.0f));
    // Counted from the cannon at x = 2 and then from one walker to the next, the gaps are 4, 4 and
    // 3.5 units. The ranges searched are 6, 4.8 and 3.84, so each walker is in reach; a last gap
    // of 4 would be too long for the third jump.
    for (float x : {6.0f, 10.0f, 13.5f}) Walker(TVector3(x, 8.0f, 0.0f));
    auto* charge = static_cast<TChargeCannonBehaviour*>(cannon->GetBehaviour());
    std::vector<float> ranges;
    charge->Attack();
    // Attack makes the first jump itself, so the range read here is already 6 x 0.8 = 4.8. The
    // loop adds the later values, 3.84 and 3.072, when they appear.
    ranges.push_back(charge->GetChargeRange());
    // The behaviour is updated directly, without the trap's phase clock, so the end of an attack
    // phase cannot cut the chain of jumps short.
    for (int i = 0; i < 150 && charge->GetChargePhase() == 1; ++i) {
        charge->Update();
        mClock.Step(1.0 / 30.0);
        if (charge->GetChargeRange() != ranges.back()) ranges.push_back(charge->GetChargeRange());
    }
    // The jumps searched 6.0, 4.8 and 3.84 units; each left a fifth less.
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_FLOAT_EQ(ranges[0], 6.0f * 0.8f);
    EXPECT_FLOAT_EQ(ranges[1], 6.0f * 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(ranges[2], 6.0f * 0.8f * 0.8f * 0.8f);
    EXPECT_EQ(charge->GetAttacked().size(), 3u);
}

// The charge cannon's bolt plays between the trap's three sparks and every
// character the charge jumped to, each shown as a skeleton; a charge saved
// while jumping strikes its characters again after loading.
TEST_F(TrapTest, TheChargeCannonsBoltStrikesItsSparksAndTheCharactersItGrabbed) {
    CreateSpecialEffectsGlobals(nullptr);
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    auto* bolt = new TLightningParameters;
    bolt->LoadStringA(TString("sEffectName=CHARGECANNON,sSFXClass=TSFXLightning,sEmitterClass=TLightningEmitter"));
    AddEffectParameters(bolt);
    // Knows one model and returns false for other names. The large spark is the second dummy of
    // the three, so its index 1 shows that sparks are found by name and not by position in the
    // list.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "cannon.gr2") return false;
        text = "Radius=1\nDummy=Pos_Dummy_SparkSmall01,0.5,0,1,0,0,1\nDummy=Pos_Dummy_SparkLarge,0,0,2,0,0,1\n"
               "Dummy=Pos_Dummy_SparkSmall02,-0.5,0,1,0,0,1\n";
        return true;
    });
    AddDescription(17021, "Trap", "Filename=cannon.gr2\n---\n---\n---\nTrapType=ChargeCannon\nTrapRange=6\n");
    auto* cannon = MakeInGame<TEntTrap>(17021, TVector3(2.0f, 8.0f, 0.0f));
    TEntCharacter* victim = Walker(TVector3(6.0f, 8.0f, 0.0f));
    auto* charge = static_cast<TChargeCannonBehaviour*>(cannon->GetBehaviour());
    charge->Attack();
    TSFXLightning* lightning = charge->GetLightning();
    ASSERT_NE(lightning, nullptr);
    EXPECT_FALSE(lightning->IsFinished()) << "the trap itself keeps the bolt going";
    EXPECT_EQ(lightning->m_iAttachDummy, 1) << "bound to the large spark";
    // Reduces the targets to entity and dummy index, so that the bolt of the trap and that of its
    // loaded copy can be compared with a plain list.
    auto targets = [](const TSFXLightning& l) {
        std::vector<std::pair<TEntity*, int32_t>> seen;
        for (const TSFXLightning::TTarget& target : l.m_Targets) seen.emplace_back(target.entity, target.dummy);
        return seen;
    };
    // The order counts: the large spark first, then the two small ones, then the characters in the
    // order of the jumps.
    EXPECT_EQ(targets(*lightning),
              (std::vector<std::pair<TEntity*, int32_t>>{{cannon, 1}, {cannon, 0}, {cannon, 2}, {victim, 3}}));
    ASSERT_NE(lightning->m_Targets.back().skeleton, nullptr) << "the character is electrocuted";
    EXPECT_FALSE(lightning->m_Targets.back().skeleton->IsFinished());

    // The record is loaded into a second trap while the first still stands, so the same victim
    // appears in both bolts. The three spark targets must name the copy and not the trap the
    // record came from.
    TTextSource saved(SaveText(cannon));
    auto* copy = MakeInGame<TEntTrap>(17021, TVector3(2.0f, 8.0f, 0.0f));
    ASSERT_TRUE(copy->Load(saved.Filter()));
    ASSERT_TRUE(copy->PostLoad());
    auto* loaded = static_cast<TChargeCannonBehaviour*>(copy->GetBehaviour());
    ASSERT_EQ(loaded->GetChargePhase(), 1);
    ASSERT_NE(loaded->GetLightning(), nullptr);
    EXPECT_EQ(targets(*loaded->GetLightning()),
              (std::vector<std::pair<TEntity*, int32_t>>{{copy, 1}, {copy, 0}, {copy, 2}, {victim, 3}}));
    // Kept until here because the copy needs the model's spark dummies as well.
    TElementClump::SetModelSource(nullptr);
    // Both traps go while the particle manager and the effect globals still exist, since their
    // bolts and skeletons use them.
    cannon->Destroy();
    copy->Destroy();
    DestroyParticleSystemManager();
    DestroySpecialEffectsGlobals();
}

// Checks the stream's tile list and its length together. The length runs from the first tile to
// the last at two units a tile: five tiles give 2 x (5 - 1) = 8, and none gives 2 x (0 - 1) = -2,
// so a negative length means no stream.
TEST_F(TrapTest, AWindMachineBlockedRightInFrontHasNoStream) {
    TrapDescription(17019, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\n");
    auto* machine = MakeInGame<TEntTrap>(17019, TVector3(8.0f, 8.0f, 0.0f));
    auto* wind = static_cast<TWindMachineBehaviour*>(machine->GetBehaviour());
    TTileList tiles;
    wind->ComputeStreamTiles(tiles);
    EXPECT_EQ(tiles.size(), 5u);
    EXPECT_FLOAT_EQ(wind->GetStreamLength(), 8.0f);
    GetWorldGrid().GetTile(4, 4)->mFlags |= TileFlagSolid; // the machine's own tile starts the stream
    // The list still holds five tiles from the first call. It must come back empty, so the method
    // replaces the contents and does not add to them.
    wind->ComputeStreamTiles(tiles);
    EXPECT_TRUE(tiles.empty());
    EXPECT_FLOAT_EQ(wind->GetStreamLength(), -2.0f);
    // The same ID must give the same offset each time.
    EXPECT_EQ(TStreamTrapBehaviour::CharacterJitter(77), TStreamTrapBehaviour::CharacterJitter(77));
}

// Gives the trap a model with two emitter dummies, one of them an attractor with a shared name.
// The trap must give that attractor a name of its own, so that a capture effect can aim at this
// trap and at no other of the same model.
TEST_F(TrapTest, TheModelsCaptureAttractorTakesTheTrapsOwnNameAndCapturesAimAtIt) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "victim.gr2") {
            // Dummy 4 stands 1.5 up the victim.
            for (int i = 0; i < 5; ++i)
                text += "Dummy=d" + std::to_string(i) + ",0,0," + (i == 4 ? "1.5" : "0") + ",0,0,1\n";
            return true;
        }
        // The effect's settings are part of the dummy's name and contain commas themselves. The
        // last six numbers of the line are the position and the direction.
        text += "Dummy=pos_dummy_emitter_Gas:sName=Smoke,0,0,1,0,0,1\n"
                "Dummy=pos_dummy_emitter_Attractor:,Attach=1,sName=TrapCapture,fKillDist=0.25,0,0,1,0,0,1\n";
        return true;
    });
    AddDescription(17020, "Trap", "Filename=cage.gr2\n---\n---\n---\nTrapType=GasCage\nGasEffect=HealthDrain\n");
    AddDescription(17029, "Character", "ObjName=Victim\nFilename=victim.gr2\n---\nHealth=40\n");
    auto* trap = static_cast<TEntTrap*>(Make(17020, TVector3(8.0f, 8.0f, 0.0f)));
    trap->AddToGame(nullptr);
    auto* victim = static_cast<TEntCharacter*>(Make(17029, TVector3(8.0f, 9.0f, 0.0f)));
    victim->AddToGame(nullptr);
    victim->AddToWorld();
    TElementClump::SetModelSource(nullptr);
    auto* clump = dynamic_cast<TEntityRenderClump*>(trap->GetClump());
    ASSERT_NE(clump, nullptr);
    auto* emitter = static_cast<TBBCFXEmitter*>(clump->FindEffect(TBBCFXEmitter::CLASS_ID));
    ASSERT_NE(emitter, nullptr) << "the model's emitter dummies give it an emitter effect";
    ASSERT_TRUE(trap->IsAttractorRenamed());
    // The new name is the old one with eight characters added: 11 + 8 = 19.
    EXPECT_EQ(trap->GetAttractorName().size(), std::string("TrapCapture").size() + 8);
    ASSERT_EQ(emitter->m_Pending.size(), 2u);
    // The emitter effect turns the prefix pos_dummy_emitter_ into the class prefix TSFX and keeps
    // the rest. The gas dummy shows that the renaming leaves effects other than the attractor as
    // they were.
    EXPECT_STREQ(emitter->m_Pending[0].m_sEffect.GetData(), "TSFXGas:sName=Smoke");
    EXPECT_EQ(std::string(emitter->m_Pending[1].m_sEffect.GetData()),
              "TSFXAttractor:,Attach=1,sName=" + trap->GetAttractorName() + ",fKillDist=0.25");
    // Created after the waiting effects have been read, so they are looked at while no particle
    // manager exists.
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    effecttest::AddPrototype("CharacterTrapCapture", "TEffectInterface");
    trap->GetBehaviour()->Grab(victim, false);
    ASSERT_EQ(GetEffectInterfaceManager()->GetNumChildren(), 1);
    auto* capture = static_cast<TEffectInterface*>(GetEffectInterfaceManager()->GetChild(0));
    EXPECT_NE(capture->m_pEmitter, nullptr) << "started";
    EXPECT_EQ(capture->m_pEntity, victim) << "the capture effect follows the victim";
    // Attach mode 4 holds it to that dummy of the victim, where the victim stands.
    Frame({victim});
    GetEffectInterfaceManager()->Process();
    EXPECT_EQ(capture->m_vPosition, TVector3(8.0f, 9.0f, 1.5f));
    EXPECT_EQ(capture->m_pEmitter->m_vPosition, TVector3(8.0f, 9.0f, 1.5f));
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

// Follows the wind's two sprites from hidden through the attack to hidden again and checks the
// strength they are drawn with.
TEST_F(TrapTest, TheWindShowsItsGlowAndStreamInTheAttackAndFadesThemAfter) {
    TrapDescription(17021, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\n");
    auto* machine = MakeInGame<TEntTrap>(17021, TVector3(8.0f, 8.0f, 0.0f));
    auto* wind = static_cast<TWindMachineBehaviour*>(machine->GetBehaviour());
    ASSERT_NE(wind->GetGlowSprite(), nullptr);
    EXPECT_EQ(wind->GetStreamSprite()->GetStageTextureID(1), TResource::StrToID("Effect_AirStream_B_01.tga"));
    for (int stage : {0, 1}) {
        // Each stage shows its whole picture.
        EXPECT_EQ(wind->GetStreamSprite()->GetStageUVRect(stage).GetSize(), TVector2(1.0f, 1.0f)) << stage;
        EXPECT_EQ(wind->GetGlowSprite()->GetStageUVRect(stage).GetSize(), TVector2(1.0f, 1.0f)) << stage;
    }
    EXPECT_FALSE(wind->GetStreamSprite()->IsInWorld());
    Fire(machine);
    // Ninety frames are three seconds, enough for the default wind-up of two.
    for (int i = 0; i < 90 && machine->GetTrapPhase() != TrapPhaseAttack; ++i) {
        mSource->Update();
        Frame({machine});
    }
    ASSERT_EQ(machine->GetTrapPhase(), TrapPhaseAttack);
    EXPECT_TRUE(wind->GetGlowSprite()->IsInWorld());
    // One long step of a quarter of a second makes the rise easy to calculate: 2 a second x 0.25 s
    // = 0.5, on top of the 2/30 from the frame in which the attack began.
    Frame({machine}, 0.25);
    EXPECT_NEAR(wind->GetIntensity(), 0.5f + 2.0f / 30.0f, 1e-4f);
    // The top byte of the colour is the alpha value. The intensity of about 0.567 times 255 is
    // 144.5, which the conversion cuts to 144.
    EXPECT_EQ(wind->GetStreamSprite()->GetColour() >> 24, uint32_t(wind->GetIntensity() * 255.0f));
    // After the quarter second about 1.75 s of attack and 2 s of wind-down remain. 120 frames are
    // 4 s, so the trap is idle again at the end.
    std::vector<int32_t> phases = Phases(machine, 120);
    EXPECT_EQ(phases.back(), TrapPhaseIdle);
    EXPECT_FALSE(wind->GetStreamSprite()->IsInWorld());
}

namespace {

// The door ends the stream before its own tile. With the door on the third of five tiles two are
// left, and the length is 2 x (2 - 1) = 2.
TEST_F(TrapTest, AWindStreamStopsAtAShutDoor) {
    TrapDescription(17030, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\n");
    AddDescription(17031, "Door", "ObjName=Door\n---\nHealth=100\n");
    auto* machine = MakeInGame<TEntTrap>(17030, TVector3(8.0f, 8.0f, 0.0f));
    auto* wind = static_cast<TWindMachineBehaviour*>(machine->GetBehaviour());
    TTileList tiles;
    wind->ComputeStreamTiles(tiles);
    ASSERT_EQ(tiles.size(), 5u);
    // A door two tiles on, neither open nor opening.
    TGridTile* doorTile = tiles[2];
    auto* door = MakeInGame<TEntDoor>(17031, doorTile->mCentre);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->IsShut());
    // MakeInGame puts the door in the game but not on the tile. The stream looks at the tile's
    // occupant and flag, so both are set as a finished door would have them.
    doorTile->mOccupant = door;
    doorTile->mFlags |= TileFlagFinishedDoor;
    wind->ComputeStreamTiles(tiles);
    EXPECT_EQ(tiles.size(), 2u);
    EXPECT_FLOAT_EQ(wind->GetStreamLength(), 2.0f);
    // Taken off again so that the tile does not point to the door once the test's entities are
    // gone.
    doorTile->mOccupant = nullptr;
}

// A long run that lets the pit, the wind and a walker act on each other for 10,000 frames, about
// five and a half minutes of game time.
TEST_F(TrapTest, TenThousandFramesOfFiringTrapsLeaveTheLogsEmpty) {
    TrapDescription(17032, std::string(kPit) + "WindUpTime=0.1\nAttackDuration=0.2\nWindDownTime=0.1\n");
    TrapDescription(17033, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\nWindUpTime=0.1\n");
    auto* pit = MakeInGame<TEntTrap>(17032, TVector3(8.0f, 8.0f, 0.0f));
    auto* wind = MakeInGame<TEntTrap>(17033, TVector3(4.0f, 4.0f, 0.0f));
    // The walker runs its own reactions, so the pit gives it back.
    TEntCharacter* walker = Walker(TVector3(8.0f, 8.0f, 0.0f));
    Fire(pit);
    // Fire has linked the pit and would not link a second trap, so the wind machine is added to
    // the same node here. One trigger then sets off both.
    mSource->AddOutgoingLink(wind->GetTrapNetworkNode());
    wind->GetTrapNetworkNode()->AddIncomingLink(mSource);
    int attacks = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        // Triggers once a second. The pit's own phase times add up to 0.4 s, so it can be idle
        // again before the next trigger.
        if (frame % 30 == 0) mSource->SetTriggered();
        mSource->Update();
        Frame({pit, wind, walker});
        // Counts the frames spent in the Attack phase, not the number of attacks: one attack of
        // 0.2 s adds about six.
        attacks += pit->GetTrapPhase() == TrapPhaseAttack;
    }
    EXPECT_GT(attacks, 100) << "the traps did fire";
    EXPECT_TRUE(GetSecurityCameraBlips().empty());
}

} // namespace

namespace {

// Checks the pop-up's place in the drawing order and its effect on a victim with a knife, which
// must both change its combat state and walk closer.
TEST_F(TrapTest, TheScaryPopUpDrawsInFrontAndSendsAnArmedVictimIntoAttack) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddDescription(17206, "Trap", "ObjName=Trap\nFilename=popup.gr2\n---\n---\n---\nTrapType=PopUp\n");
    AddDescription(
        17034, "Weapon",
        "ObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 "
        "Spine\n---\nRange="
        "2\nWeaponType=Knife\n");
    auto* popUp = dynamic_cast<TEntTrap*>(Make(17206, TVector3(8.0f, 8.0f, 0.0f)));
    ASSERT_NE(popUp, nullptr);
    popUp->CreateClump();
    popUp->AddToGame(nullptr);
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(popUp->GetClump(), nullptr);
    // The depth override is what puts the model in front, so the flag and its value are checked
    // together.
    EXPECT_TRUE(popUp->GetClump()->IsOverrideSet());
    EXPECT_FLOAT_EQ(popUp->GetClump()->GetOverrideValue(), 1.1f);

    TEntCharacter* armed = Walker(TVector3(10.0f, 8.0f, 0.0f));
    auto* knife = MakeInGame<TEntItem>(17034, armed->GetPosition());
    ASSERT_NE(knife, nullptr);
    armed->AddInventoryItem(knife, 0, 3);
    armed->SetCurrentWeapon(knife);
    // These checks settle the starting point: the victim carries the knife, has it as its current
    // weapon and is passive. The actions found later can then be put down to the trap's attack.
    ASSERT_EQ(knife->GetItemType(), int32_t(ItemWeapon));
    ASSERT_TRUE(armed->IsCarrying(knife));
    ASSERT_EQ(armed->GetCurrentWeapon(), knife);
    ASSERT_EQ(armed->GetCombatState(), kCombatPassive);
    popUp->GetBehaviour()->Attack();
    std::vector<int32_t> types;
    // The victim has not been stepped, so its queue still holds everything the attack put there,
    // in order.
    for (TCEntityAction* action : armed->GetActionQueue().GetActions()) types.push_back(action->GetType());
    std::string listed;
    // Used for the failure message alone, to show what was queued instead.
    for (int32_t type : types) listed += std::to_string(type) + " ";
    EXPECT_NE(std::find(types.begin(), types.end(), int32_t(kActionSetCombatState)), types.end())
        << listed << "state " << armed->GetCombatState();
    EXPECT_NE(std::find(types.begin(), types.end(), int32_t(kActionMoveTo)), types.end()) << "a knife walks up";
}

} // namespace

namespace {

// A monkey box on an open floor: the monkey (description 201) and its three
// items, a box whose seat hotspot lies one unit behind it, and models so
// that the monkey's presence in the 3D world shows.
class MonkeyBoxTest : public TrapTest {
protected:
    // The order matters: the descriptions of the monkey and its items have to exist before the box
    // is made, because making the box also makes them. The model source stays set for the whole
    // test, so that the monkey has a clump.
    void SetUp() override {
        TrapTest::SetUp();
        TElementClump::SetModelSource([](const char*, std::string& text) {
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        mArea = new TGridArea(nullptr);
        // Puts the whole open floor into one area, which the monkey's search for a way works on.
        for (int i = 0; i < GetWorldGrid().GetNumTiles(); ++i) mArea->AddTile(GetWorldGrid().GetTileByIndex(i));
        AddDescription(201, "Character", "ObjName=Monkey\nFilename=monkey.gr2\n---\nHealth=40\n");
        for (uint32_t id : {10080u, 10018u, 15506u}) AddDescription(id, "Item", "ItemType=Weapon\n");
        AddDescription(17300, "Trap",
                       "ObjName=Box\nFilename=box.gr2\nHotspot\nHotspotName=pos_dummy_monkeyin\n"
                       "HotspotPosition=0,-1,0\n---\n---\n---\nTrapType=MonkeyInnaBox\n");
        mBox = MakeInGame<TEntTrap>(17300, TVector3(8.0f, 8.0f, 0.0f));
        // Null if the box got another behaviour. The first test asserts on it, and the others use
        // it without a check.
        mMonkeyBox = dynamic_cast<TMonkeyInnaBoxBehaviour*>(mBox->GetBehaviour());
    }
    void TearDown() override {
        TElementClump::SetModelSource(nullptr);
        delete mArea; // before the grid goes
        TrapTest::TearDown();
    }
    TEntCharacter* Monkey() { return mMonkeyBox->GetMonkey(); }
    // Needs a monkey to exist. A monkey without a clump counts as not shown.
    bool MonkeyShows() { return Monkey()->GetClump() && Monkey()->GetClump()->IsInWorld(); }
    TGridArea* mArea = nullptr;
    TEntTrap* mBox = nullptr;
    TMonkeyInnaBoxBehaviour* mMonkeyBox = nullptr;
};

// Tells being held by the box from being visible: the monkey and its items exist from the start
// without being in the game, and the status of the box decides whether the monkey is seen.
TEST_F(MonkeyBoxTest, TheMonkeyHoldsItsItemsAndSitsOnTheSeatOfABuiltBoxOnly) {
    ASSERT_NE(mMonkeyBox, nullptr);
    ASSERT_NE(Monkey(), nullptr);
    std::vector<uint32_t> held;
    for (TEntItem* item : Monkey()->GetInventory()) {
        held.push_back(item->GetDescription()->GetDescriptionID());
        EXPECT_FALSE(item->IsInGame());
    }
    // Sorted before comparing, so the test does not depend on the order in the inventory.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<uint32_t>{10018, 10080, 15506}));
    EXPECT_FALSE(Monkey()->IsInGame());
    ASSERT_NE(Monkey()->GetClump(), nullptr);
    EXPECT_FALSE(MonkeyShows()) << "in the box until the box refreshes its look";

    // The seat hotspot lies at (0, -1, 0) from the box at (8, 8), so the monkey must sit at (8,
    // 7).
    mBox->UpdateLook();
    EXPECT_TRUE(MonkeyShows());
    EXPECT_NEAR(Monkey()->GetPosition().x, 8.0f, 1e-4f);
    EXPECT_NEAR(Monkey()->GetPosition().y, 7.0f, 1e-4f);
    EXPECT_NEAR(Monkey()->GetHeading(), 0.0f, 1e-3f) << "facing along the seat";
    EXPECT_TRUE(mMonkeyBox->IsMonkeyInSeat());

    mBox->SetStatus(8);
    EXPECT_FALSE(MonkeyShows()) << "a blueprint box hides its monkey";
    mBox->SetStatus(0);
    EXPECT_TRUE(MonkeyShows());
}

// The monkey lives as long as its box: destroying the box takes the monkey
// and what it holds out of the game and the world, and out of the entities
// a save writes.
TEST_F(MonkeyBoxTest, ADestroyedBoxTakesItsMonkeyAlong) {
    mBox->UpdateLook();
    ASSERT_TRUE(MonkeyShows());
    TEntCharacter* monkey = Monkey();
    std::vector<uint32_t> ids{monkey->GetEntityID()};
    for (TEntItem* item : monkey->GetInventory()) ids.push_back(item->GetEntityID());
    ASSERT_EQ(ids.size(), 4u);
    // Holds the object in memory past Destroy, so its state can still be read. The Release below
    // gives this reference back and has to come before the search by ID.
    monkey->AddRef(); // looked at once the box is gone
    mBox->Destroy();
    // The behaviour goes with its box, so the fixture's pointer is cleared.
    mMonkeyBox = nullptr;
    EXPECT_FALSE(monkey->IsInGame());
    EXPECT_FALSE(monkey->GetClump() && monkey->GetClump()->IsInWorld());
    EXPECT_TRUE(monkey->IsDestroyed());
    monkey->Release();
    GetATNManager()->Process(); // the frame's events let go of it
    for (uint32_t id : ids) EXPECT_EQ(FindEntity(id), nullptr) << id;
}

// Goes through one whole harassment twice, with a normal victim and with one of the animation type
// M_XL, which gets the animation of its own size. The state runs 1, 2 and back to 0.
TEST_F(MonkeyBoxTest, TheVictimIsTheMonkeysTargetAndABigOneGetsTheBigHarassment) {
    AddDescription(3002, "Character", "ObjName=Big\n---\nHealth=40\n---\nAnimationType=M_XL\n---\n");
    for (uint32_t id : {kWalker, 3002u}) {
        SCOPED_TRACE(id);
        auto* victim = MakeInGame<TEntCharacter>(id, TVector3(10.0f, 8.0f, 0.0f));
        victim->UpdateGridBuckets(); // where the monkey looks for it
        victim->SetHeading(-1.5707963f);
        // Building the box anew starts a fresh attack for the second victim, so both passes use
        // the same box.
        mBox->SetStatus(8);
        mBox->SetStatus(0);
        ASSERT_EQ(mBox->GetTrapPhase(), TrapPhaseAttack);
        // Removes what the box has already queued for the monkey, so that it stays where the next
        // lines put it: one unit west of the victim, the two facing each other.
        Monkey()->ClearActions(0);
        Monkey()->SetPosOrient(TVector3(9.0f, 8.0f, 0.0f), Monkey()->GetOrientation());
        Monkey()->SetHeading(1.5707963f);
        // Updates the behaviour directly. One call has to find the victim, make it the target,
        // grab it and queue its wait.
        mMonkeyBox->Update();
        EXPECT_EQ(Monkey()->GetStaticTarget(), victim);
        EXPECT_EQ(mMonkeyBox->GetVictim(), victim);
        EXPECT_TRUE(mMonkeyBox->IsGrabbed(victim));
        ASSERT_NE(victim->FindActionOfType(kActionWait), nullptr);
        EXPECT_EQ(mMonkeyBox->GetState(), 1) << "already in front of the victim";
        // The victim turns (it already faces the monkey) and waits.
        for (int i = 0; i < 5 && victim->GetCurrentAction() && victim->GetCurrentAction()->GetType() != kActionWait;
             ++i)
            Frame({victim});
        mMonkeyBox->Update();
        ASSERT_EQ(mMonkeyBox->GetState(), 2);
        auto* harass = dynamic_cast<TCEntityActionAnim*>(Monkey()->GetActionQueue().GetActions().front());
        ASSERT_NE(harass, nullptr);
        EXPECT_EQ(harass->GetAnimID(), TrapAnimID(id == kWalker ? "harass" : "harass_xl"));
        // Someone else empties the victim's queue while the monkey's own
        // has run out: the harassment ends.
        victim->ClearActions(2);
        Monkey()->ClearActions(2);
        mMonkeyBox->Update();
        EXPECT_EQ(Monkey()->GetStaticTarget(), nullptr);
        EXPECT_EQ(mMonkeyBox->GetState(), 0);
        EXPECT_FALSE(mMonkeyBox->IsGrabbed(victim)) << "idle again: let go";
        // Removed so that the second pass cannot find the first victim.
        victim->Destroy();
    }
}

} // namespace

namespace {

// Each coconut falls where its dummy hangs in the world; one hanging over
// no tile of the grid falls nowhere.
TEST_F(TrapTest, CoconutsFallAtTheTreesDummiesOverTheGrid) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n"
               "Dummy=Traps_JungleTree_Coconut01,-1,0,3,0,0,1\nDummy=Traps_JungleTree_Coconut02,0,-1,3,0,0,1\n"
               "Dummy=Traps_JungleTree_Coconut03,1.5,0,3,0,0,1\nDummy=Traps_JungleTree_Coconut04,0,-100,3,0,0,1\n";
        return true;
    });
    AddDescription(17034, "Trap",
                   "ObjName=Palm\nFilename=palm.gr2\n---\n---\n---\nTrapType=PalmTree\nExplosionEffect=GRENADE\n");
    auto* tree = MakeInGame<TEntTrap>(17034, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    effecttest::AddCountedPrototypes({"GRENADE"});
    tree->GetBehaviour()->Attack();
    EXPECT_EQ(effecttest::CountStarts("GRENADE"), 3);
    std::vector<std::pair<float, float>> at;
    for (int32_t i = 0; i < GetEffectInterfaceManager()->GetNumChildren(); ++i) {
        const TVector3& p = static_cast<TEffectInterface*>(GetEffectInterfaceManager()->GetChild(i))->m_vPosition;
        EXPECT_FLOAT_EQ(p.z, 3.0f);
        at.emplace_back(p.x, p.y);
    }
    // Sorted, so the order in which the effects were started does not matter. The points are the
    // tree's (8, 8) plus each dummy's offset, for example 8 + 1.5 = 9.5.
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::pair<float, float>>{{7.0f, 8.0f}, {8.0f, 7.0f}, {9.5f, 8.0f}}));
}

// A push stops at a tile an object blocks, but not at one that is only kept
// clear as a data bank's lane.
TEST_F(TrapTest, APushStopsAtABlockingObjectButCrossesALane) {
    TrapDescription(17035, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\n");
    AddDescription(17036, "Object", "ObjName=Crate\n---\n---\n---\nBlocksTiles=true\n");
    auto* machine = MakeInGame<TEntTrap>(17035, TVector3(2.0f, 8.0f, 0.0f));
    TEntObject* crate = MakeInGame<TEntObject>(17036, TVector3(2.0f, 12.0f, 0.0f));
    struct Case {
        const char* name;
        bool object, lane, moves;
    };
    for (const Case& c : {Case{"open", false, false, true}, Case{"object in the way", true, false, false},
                          Case{"lane only", false, true, true}}) {
        TEntCharacter* walker = Walker(TVector3(2.0f, 10.0f, 0.0f));
        // Tile (1, 6) is the one at (2, 12), straight ahead of the walker at (2, 10).
        TGridTile* ahead = GetWorldGrid().GetTile(1, 6);
        ahead->mOccupant = c.object ? crate : nullptr;
        // The same tile serves all three cases, so each flag is set or cleared every time and
        // nothing is left from the case before.
        ahead->mFlags = c.object ? (ahead->mFlags | TileFlagFinishedObject) : (ahead->mFlags & ~TileFlagFinishedObject);
        ahead->mFlags = c.lane ? (ahead->mFlags | TileFlagBlocked) : (ahead->mFlags & ~TileFlagBlocked);
        machine->GetBehaviour()->PushCharacter(walker, TVector3(0.0f, 1.0f, 0.0f), 1.0f, 0);
        EXPECT_FLOAT_EQ(walker->GetPosition().y, c.moves ? 11.0f : 10.0f) << c.name;
        auto* anim = dynamic_cast<TCEntityActionAnim*>(walker->FindActionOfType(kActionAnim));
        // The animation of hitting a wall must appear exactly when the walker did not move.
        // Without an animation the left side is false, which is right for the two cases that move.
        EXPECT_EQ(anim && anim->GetAnimID() == TResource::StrToID("blown_into_wall"), !c.moves) << c.name;
        walker->Destroy();
    }
    GetWorldGrid().GetTile(1, 6)->mOccupant = nullptr;
}

// The gas cage's cage stands over it in the 3D world all the time, even
// while the trap's own model is away; its gas comes from the model's named
// emitter dummies.
TEST_F(TrapTest, AnIdleGasCageShowsItsCageAndGassesFromItsNamedDummies) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "cage.gr2") text += "Animation=idle,2\n";
        if (std::string(name) == "machine.gr2") text += "Dummy=Pos_Dummy_GasEmitter02,0,0,2,0,0,1\n";
        if (std::string(name) == "both.gr2")
            text += "Dummy=Pos_Dummy_GasEmitter02,0,0,2,0,0,1\nDummy=Pos_Dummy_GasEmitter01,0,0,1,0,0,1\n";
        return true;
    });
    // Registered before the traps are made, because the cage is made with the behaviour.
    AddDescription(TGasCageBehaviour::kCageDescriptionID, "Entity", "ObjName=Cage\nFilename=cage.gr2\n---\n");
    AddDescription(17037, "Trap",
                   "ObjName=GasCage\nFilename=machine.gr2\n---\n---\n---\nTrapType=GasCage\nGasEffect=HealthDrain\n");
    AddDescription(17038, "Trap",
                   "ObjName=GasCage\nFilename=both.gr2\n---\n---\n---\nTrapType=GasCage\nGasEffect=HealthDrain\n");
    auto* trap = MakeInGame<TEntTrap>(17037, TVector3(8.0f, 8.0f, 0.0f));
    auto* both = MakeInGame<TEntTrap>(17038, TVector3(4.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    auto* gas = static_cast<TGasCageBehaviour*>(trap->GetBehaviour());
    TShadowedModelClump* cage = gas->GetCage();
    ASSERT_NE(cage, nullptr);
    EXPECT_TRUE(GetWorldGrid().IsInScene(cage));
    EXPECT_FALSE(cage->mDrawNormally) << "drawn through its sorted meshes";
    EXPECT_TRUE(cage->mForceShadow);
    // The model's radius is 1, so the value shows the doubling.
    EXPECT_FLOAT_EQ(cage->GetRadius(), 2.0f) << "picked over twice its radius";
    ASSERT_NE(cage->GetAnimationModel(), nullptr);
    EXPECT_NE(cage->GetAnimationModel()->GetPlayingAnimation(TResource::StrToID("idle")), nullptr);

    // Reports the idle phase directly instead of running a cycle. The frame after it lets the trap
    // take its own model away.
    trap->GetBehaviour()->OnPhaseChanged(TrapPhaseIdle);
    Frame({trap});
    EXPECT_FALSE(trap->GetClump()->IsInWorld()) << "the machinery is away while idle";
    EXPECT_TRUE(GetWorldGrid().IsInScene(cage));
    EXPECT_FLOAT_EQ(cage->GetWorldTrans().m[12], 8.0f) << "the cage stands over the trap";

    effecttest::AddCountedPrototypes({"POISON"});
    gas->ReleaseGas();
    static_cast<TGasCageBehaviour*>(both->GetBehaviour())->ReleaseGas();
    EXPECT_EQ(effecttest::CountStarts("POISON"), 3) << "one from the model with one dummy, two from the other";
    // The first machine's dummy is number 0 in its model but is named 02, so it fills slot 1 and
    // slot 0 stays null. Code that goes through the slots has to expect such gaps.
    EXPECT_EQ(gas->GetGasEmitter(0), nullptr) << "the missing dummy leaves its slot empty";
    ASSERT_NE(gas->GetGasEmitter(1), nullptr);
    EXPECT_EQ(gas->GetGasEmitter(1)->m_iAttachDummy, trap->GetClump()->GetDummyIndex("Pos_Dummy_GasEmitter02"));
    auto* other = static_cast<TGasCageBehaviour*>(both->GetBehaviour());
    ASSERT_NE(other->GetGasEmitter(0), nullptr);
    EXPECT_EQ(other->GetGasEmitter(0)->m_iAttachDummy, both->GetClump()->GetDummyIndex("Pos_Dummy_GasEmitter01"));

    trap->Destroy();
    both->Destroy();
}

// The fire jet's two flames ride its model's named rocket dummies, wherever
// they stand in the model's list, and start where the dummies are in the
// world.
TEST_F(TrapTest, TheFireJetsFlamesRideItsNamedRocketDummies) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nDummy=Pos_Dummy_Nozzle,0,0,5,0,0,1\n"
               "Dummy=Pos_Dummy_Fire_Rocket_Small_02,-0.5,0,1,0,1,0\n"
               "Dummy=Pos_Dummy_Fire_Rocket_Small_01,0.5,0,1,0,1,0\n";
        return true;
    });
    AddDescription(17042, "Trap",
                   "ObjName=Jet\nFilename=jet.gr2\n---\n---\n---\nTrapType=FireJetMachine\nTrapRange=10\n");
    auto* jet = MakeInGame<TEntTrap>(17042, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(jet, nullptr);
    effecttest::AddCountedPrototypes({"FIRE_JET_TRAP"});
    Fire(jet);
    for (int i = 0; i < 300 && jet->GetTrapPhase() != TrapPhaseAttack; ++i) {
        mSource->Update();
        Frame({jet});
    }
    ASSERT_EQ(jet->GetTrapPhase(), TrapPhaseAttack);
    EXPECT_EQ(effecttest::CountStarts("FIRE_JET_TRAP"), 2);
    std::vector<std::pair<int32_t, float>> flames; // dummy, x
    for (int32_t i = 0; i < GetEffectInterfaceManager()->GetNumChildren(); ++i) {
        auto* flame = dynamic_cast<TEffectInterface*>(GetEffectInterfaceManager()->GetChild(i));
        if (!flame) continue;
        EXPECT_EQ(flame->m_pEntity, jet) << "bound to the trap's model";
        EXPECT_FLOAT_EQ(flame->m_vPosition.z, 1.0f);
        flames.emplace_back(flame->m_iAttachDummy, flame->m_vPosition.x);
    }
    std::sort(flames.begin(), flames.end());
    const int32_t first = jet->GetClump()->GetDummyIndex("Pos_Dummy_Fire_Rocket_Small_01");
    const int32_t second = jet->GetClump()->GetDummyIndex("Pos_Dummy_Fire_Rocket_Small_02");
    // In the sorted list the rocket 02 comes first, at 8 - 0.5 = 7.5, and 01 second, at 8 + 0.5 =
    // 8.5.
    EXPECT_EQ(flames, (std::vector<std::pair<int32_t, float>>{{second, 7.5f}, {first, 8.5f}}));
    jet->Destroy();
}

// A misdirection button without a stand hotspot throws its victim on from
// where it pressed the button: the blocked throw when a wall stands 4 or 6
// units along that way from the button, else the description's own.
TEST_F(TrapTest, AMisdirectionWithoutAStandPointThrowsFromWhereTheVictimStands) {
    TrapDescription(17217, "TrapType=DoNotPress\nDamageAnimation=thrown_far\n");
    auto* button = MakeInGame<TEntTrap>(17217, TVector3(8.0f, 8.0f, 0.0f));
    ASSERT_NE(button, nullptr);
    button->SetStatus(4);
    button->SetStatus(0); // built: straight into the Attack phase
    ASSERT_EQ(button->GetTrapPhase(), TrapPhaseAttack);
    TGridTile* far = GetWorldGrid().GetTile(4, 7); // 6 units on from the button
    for (bool wall : {false, true}) {
        // The first pass leaves the way open and the second puts up the wall, so the two results
        // differ by this one tile.
        far->mFlags = wall ? (far->mFlags | TileFlagSolid) : (far->mFlags & ~uint32_t(TileFlagSolid));
        TEntCharacter* victim = Walker(TVector3(8.0f, 10.0f, 0.0f));
        // Handing the victim to the button stands for pressing it. The throw is queued at once, so
        // no frame is needed before looking for it.
        button->ReceiveItem(victim); // the victim pressed the button
        auto* thrown = dynamic_cast<TCEntityActionAnim*>(victim->FindActionOfType(kActionAnim));
        ASSERT_NE(thrown, nullptr) << wall;
        EXPECT_EQ(thrown->GetAnimID(), TrapAnimID(wall ? "Trap_Misdirection_2" : "thrown_far")) << wall;
        victim->Destroy();
    }
    far->mFlags &= ~uint32_t(TileFlagSolid);
}

// A victim let go before the charge ends is no longer struck by its bolt.
TEST_F(TrapTest, ACannonVictimReleasedEarlyIsNoLongerAStrikeTarget) {
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    effecttest::AddPrototype("CHARGECANNON", "TSFXLightning");
    TrapDescription(17039, "TrapType=ChargeCannon\nTrapRange=6\n");
    auto* cannon = MakeInGame<TEntTrap>(17039, TVector3(2.0f, 8.0f, 0.0f));
    TEntCharacter* first = Walker(TVector3(6.0f, 8.0f, 0.0f));
    auto* charge = static_cast<TChargeCannonBehaviour*>(cannon->GetBehaviour());
    charge->Attack();
    TSFXLightning* lightning = charge->GetLightning();
    ASSERT_NE(lightning, nullptr);
    ASSERT_EQ(charge->GetGrabbed().size(), 1u);
    // Reads the list anew at each call, so the same check serves before and after the release.
    auto struck = [&] {
        return std::any_of(lightning->m_Targets.begin(), lightning->m_Targets.end(),
                           [&](const TSFXLightning::TTarget& target) { return target.entity == first; });
    };
    // The jump makes the victim a target of the bolt.
    if (!struck()) lightning->AddTarget(first, -1, true);
    charge->Release(first, true);
    EXPECT_FALSE(struck());
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

} // namespace

namespace {

// The punisher's creature rises by its own "appear", spits its victim from
// its mouth with "spit" and sinks with "disappear", then leaves the world.
// The wind-down keeps the swallowed victim held until the spit.
TEST_F(TrapTest, ThePunishersCreatureAppearsSpitsAndDisappearsByItsOwnAnimations) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "punisher.gr2")
            text += "Animation=appear,1\nAnimation=spit,2\nAnimation=disappear,1\n";
        return true;
    });
    AddDescription(TPitPunisherBehaviour::kPunisherDescriptionID, "Entity",
                   "ObjName=Punisher\nFilename=punisher.gr2\n---\n");
    TrapDescription(17040, "TrapType=PitPunisher\nAttackStrength=25\n");
    auto* pit = MakeInGame<TEntTrap>(17040, TVector3(8.0f, 8.0f, 0.0f));
    TElementClump::SetModelSource(nullptr);
    auto* punisher = static_cast<TPitPunisherBehaviour*>(pit->GetBehaviour());
    ASSERT_NE(punisher->GetPunisher(), nullptr);
    EXPECT_FALSE(punisher->IsPunisherOut());
    TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
    pit->SetStatus(4);
    pit->SetStatus(0); // built: straight into the Attack phase
    pit->GetBehaviour()->Attack();
    ASSERT_EQ(punisher->GetEaten().size(), 1u);

    std::vector<std::string> seen;
    // Negative means not spat yet, so the distance is measured once, in the first frame with an
    // empty pit. If the spit does not come, the value stays at -1 and the lower bound fails.
    float spitDistance = -1.0f;
    for (int i = 0; i < 30 * 20; ++i) {
        Frame({pit, victim}); // the victim drops into the pit by its own actions
        // Being out of the world is tested first, so an animation counts just while the creature
        // is there.
        std::string state = !punisher->IsPunisherOut()                 ? "gone"
                            : punisher->IsCreaturePlaying("appear")    ? "appear"
                            : punisher->IsCreaturePlaying("spit")      ? "spit"
                            : punisher->IsCreaturePlaying("disappear") ? "disappear"
                                                                       : "still";
        // Between two of its animations it may stand still.
        if (state != "still" && (seen.empty() || seen.back() != state)) seen.push_back(state);
        if (spitDistance < 0.0f && punisher->GetEaten().empty())
            spitDistance = TVector3::GetDist2d(victim->GetPosition(), pit->GetPosition());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"gone", "appear", "spit", "disappear", "gone"}));
    // Spat from the mouth, 1.66 units out, and pushed at most half a unit on
    // in the same frame.
    EXPECT_GE(spitDistance, 1.6f);
    // The upper bound is 1.66 + 0.5 = 2.16, rounded up.
    EXPECT_LE(spitDistance, 2.2f);
    EXPECT_FALSE(GetWorldGrid().IsInScene(punisher->GetPunisher()));
}

// The value a trap's record gives a key, as a float.
float RecordFloat(const std::string& record, const std::string& key) {
    // Finds the first place where the key and its equals sign appear, so a key must not be the
    // tail of another one that comes earlier in the record.
    const size_t at = record.find(key + "=");
    // A missing key gives -12345, far from the values these tests expect, so it shows up in a
    // failure message.
    return at == std::string::npos ? -12345.0f : std::stof(record.substr(at + key.size() + 1));
}

// A pit punisher saved while its creature turns towards the one open heading
// flings its victim after the load when and where the saved one does: the
// count-down, both angles and the creature's animation go with the record (a
// loaded creature stood facing north with a new one's five seconds and spat
// the victim into the wall). A record without them reads a new creature's
// values; a broken value is named by its file and line and not taken.
TEST_F(TrapTest, ALoadedPitPunisherFlingsItsVictimWhenAndWhereTheSavedOneDoes) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    struct TModelSource {
        TModelSource() {
            TElementClump::SetModelSource([](const char* name, std::string& text) {
                text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
                if (std::string(name) == "punisher.gr2")
                    text += "Animation=appear,1\nAnimation=spit,2\nAnimation=disappear,1\n";
                return true;
            });
        }
        // Removing the source in a destructor covers a failed assertion too, which leaves the test
        // early.
        ~TModelSource() { TElementClump::SetModelSource(nullptr); }
    } models; // the loads make the creature again
    AddDescription(TPitPunisherBehaviour::kPunisherDescriptionID, "Entity",
                   "ObjName=Punisher\nFilename=punisher.gr2\n---\n");
    TrapDescription(17040, "TrapType=PitPunisher\nAttackStrength=25\n");
    auto* pit = MakeInGame<TEntTrap>(17040, TVector3(8.0f, 8.0f, 0.0f));
    TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
    // North, east and south of the pit are walls: the creature turns west.
    for (auto [x, y] : {std::pair{4, 5}, std::pair{5, 4}, std::pair{4, 3}})
        GetWorldGrid().GetTile(x, y)->mFlags |= TileFlagSolid;
    pit->SetStatus(4);
    pit->SetStatus(0); // built: straight into the Attack phase
    pit->GetBehaviour()->Attack();
    auto* punisher = static_cast<TPitPunisherBehaviour*>(pit->GetBehaviour());
    ASSERT_EQ(punisher->GetEaten().size(), 1u);
    for (int i = 0; i < 600 && !punisher->IsPunisherOut(); ++i) Frame({pit, victim});
    ASSERT_TRUE(punisher->IsPunisherOut());
    for (int i = 0; i < 75; ++i) Frame({pit, victim}); // "appear" and half a second of the turn
    const std::string record = SaveText(pit);
    // A negative count-down and an angle above 0.4 show that the save falls into the turn. Saved
    // earlier, a creature that forgot its angle would pass as well.
    ASSERT_LT(RecordFloat(record, "SpitTimer"), 0.0f) << record;
    ASSERT_GT(RecordFloat(record, "CurrentAngle"), 0.4f) << "turning\n" << record;
    ASSERT_NE(record.find("CreatureAnimation=appear\n"), std::string::npos) << record;
    const uint32_t pitID = pit->GetEntityID(), victimID = victim->GetEntityID();
    ASSERT_EQ(worldtest::SaveLayout("Saves/Turning"), 0) << files.Debug();

    struct TFling {
        int frames = 0;  // from the save to the spit
        TVector3 landed; // where the victim stands a second later
    };
    // Steps the given pair until the pit is empty and then for one more second. The bound of 600
    // frames ends the count if the spit does not come.
    auto fling = [&](TEntTrap* trap, TEntCharacter* character) {
        auto* creature = static_cast<TPitPunisherBehaviour*>(trap->GetBehaviour());
        TFling seen;
        while (seen.frames < 600 && !creature->GetEaten().empty()) {
            Frame({trap, character});
            ++seen.frames;
        }
        for (int i = 0; i < 30; ++i) Frame({trap, character});
        seen.landed = character->GetPosition();
        return seen;
    };
    // Saving does not disturb the running game, so it simply plays on here. This has to happen
    // before the load, which replaces both entities.
    const TFling saved = fling(pit, victim);
    // The victim started at x = 8, so it has been thrown at least one unit west, the single open
    // way.
    ASSERT_LT(saved.landed.x, 7.0f) << "flung west";
    ASSERT_EQ(worldtest::LoadLayout("Saves/Turning"), 0) << files.Debug();
    pit = dynamic_cast<TEntTrap*>(FindEntity(pitID));
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_TRUE(pit && victim);
    EXPECT_TRUE(static_cast<TPitPunisherBehaviour*>(pit->GetBehaviour())->IsCreaturePlaying("appear"));
    const TFling loaded = fling(pit, victim);
    EXPECT_EQ(loaded.frames, saved.frames);
    EXPECT_NEAR(loaded.landed.x, saved.landed.x, 0.01f);
    EXPECT_NEAR(loaded.landed.y, saved.landed.y, 0.01f);

    struct Case {
        const char* key;   // the line written over
        const char* edit;  // "" the line left out
        const char* error; // the debug line reported, "" none
        float spitTimer;   // the loaded count-down
    };
    // The first two cases fall back to a new creature's five seconds. In the last two another key
    // is broken, so the count-down must still be the saved one: a bad line costs its own value and
    // no other.
    const Case cases[] = {
        {"SpitTimer", "", "", 5.0f}, // a save of before the count-down was kept
        {"SpitTimer", "SpitTimer=1e9\n", "SpitTimer=1e+09 is out of its range", 5.0f},
        {"CurrentAngle", "CurrentAngle=ahead\n", "\"ahead\" is not a number", RecordFloat(record, "SpitTimer")},
        {"CreatureAnimation", "CreatureAnimation=wave\n", "CreatureAnimation \"wave\" is none of",
         RecordFloat(record, "SpitTimer")},
    };
    for (const Case& c : cases) {
        std::string text = files.Saved("Turning");
        const size_t at = text.find(std::string(c.key) + "=");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, text.find('\n', at) + 1 - at, c.edit);
        std::ofstream(files.Layouts() / "Saves" / "Edited.lay", std::ios::binary) << text;
        const size_t before = files.Debug().size();
        ASSERT_EQ(worldtest::LoadLayout("Saves/Edited"), 0) << files.Debug();
        pit = dynamic_cast<TEntTrap*>(FindEntity(pitID));
        ASSERT_NE(pit, nullptr);
        // The loaded value is read by saving the pit again, before any frame has moved the
        // count-down on.
        EXPECT_EQ(RecordFloat(SaveText(pit), "SpitTimer"), c.spitTimer) << c.key << " " << c.edit;
        const std::string reported = files.Debug().substr(before);
        if (*c.error) {
            EXPECT_NE(reported.find(c.error), std::string::npos) << reported;
            EXPECT_NE(reported.find("Edited.lay at line"), std::string::npos) << reported;
        } else {
            EXPECT_EQ(reported.find("Error in"), std::string::npos) << reported;
        }
    }
}

// A wind machine blows a test dummy into a crate: the blow empties its
// Endurance, and the dummy's rule that an emptied scale empties Health holds
// for the trap's hit as for any other, so its next frame kills it.
TEST_F(TrapTest, AWindMachineThatEmptiesATestDummysEnduranceKillsIt) {
    TrapDescription(17037, "TrapType=WindMachine\nTrapRange=10\nWindStrength=4\nAttackType=Endurance\n"
                           "AttackStrength=50\nWindUpTime=0.1\n");
    AddDescription(17038, "Object", "ObjName=Crate\n---\n---\n---\nBlocksTiles=true\n");
    AddDescription(17039, "TestDummy", "ObjName=Dummy\n---\nHealth=100\nEndurance=20\n---\nLifeLength=600\n");
    auto* machine = MakeInGame<TEntTrap>(17037, TVector3(2.0f, 8.0f, 0.0f));
    TEntObject* crate = MakeInGame<TEntObject>(17038, TVector3(2.0f, 12.0f, 0.0f));
    TGridTile* ahead = GetWorldGrid().GetTile(1, 6);
    // The crate's tile is marked by hand as blocked by a finished object, because making the crate
    // does not place it. It lies straight ahead of the dummy at (2, 10).
    ahead->mOccupant = crate;
    ahead->mFlags |= TileFlagFinishedObject;
    auto* dummy = MakeInGame<TEntTestDummy>(17039, TVector3(2.0f, 10.0f, 0.0f));
    ASSERT_NE(dummy, nullptr);
    dummy->UpdateGridBuckets();
    Fire(machine);
    for (int i = 0; i < 120 && dummy->GetScale(kScaleEndurance) > 0.0f; ++i) {
        mSource->Update();
        Frame({machine, dummy});
    }
    EXPECT_EQ(dummy->GetScale(kScaleEndurance), 0.0f) << "blown into the crate";
    EXPECT_EQ(dummy->GetScale(kScaleHealth), 0.0f);
    // Health is already 0 here, but the death itself takes place when the dummy is next processed.
    // The machine is left out, so nothing else can be the cause.
    Frame({dummy});
    EXPECT_FALSE(dummy->IsConscious());
    EXPECT_EQ(dummy->GetCharacterTag(), kTagIgnore) << "dead";
    ahead->mOccupant = nullptr;
}

// A wind machine saved while it blows a walker along its stream blows it on
// after the load, as the game without the save does, instead of letting it
// go where it stands.
TEST_F(TrapTest, AWindMachineSavedWhileItBlowsAWalkerBlowsItOnAfterTheLoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TrapDescription(17040, "TrapType=WindMachine\nTrapRange=16\nWindStrength=2\nWindUpTime=0.1\n"
                           "AttackDuration=10\n");
    auto* machine = MakeInGame<TEntTrap>(17040, TVector3(8.0f, 2.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(8.0f, 6.0f, 0.0f));
    Fire(machine);
    // Runs until the walker has moved a full unit from y = 6, which shows that the wind has hold
    // of it before the save.
    for (int i = 0; i < 300 && walker->GetPosition().y < 7.0f; ++i) {
        mSource->Update();
        Frame({walker, machine});
    }
    ASSERT_GE(walker->GetPosition().y, 7.0f) << "blown along the stream";
    ASSERT_EQ(machine->GetTrapPhase(), TrapPhaseAttack);
    const uint32_t machineID = machine->GetEntityID(), walkerID = walker->GetEntityID();
    ASSERT_EQ(files.SaveAndLoad("Blowing"), 0) << files.Debug();
    machine = dynamic_cast<TEntTrap*>(FindEntity(machineID));
    walker = dynamic_cast<TEntCharacter*>(FindEntity(walkerID));
    ASSERT_TRUE(machine && walker);
    // Measured after the load, so the check is about the movement that follows and not about how
    // exactly the position was saved.
    const float before = walker->GetPosition().y;
    // No trigger reaches the machine here, so the pushing must come from the restored attack.
    // Fifteen frames are half a second, and half a unit in that time is one unit a second.
    for (int i = 0; i < 15; ++i) Frame({walker, machine});
    EXPECT_EQ(walker->GetHoldingTrap(), machine) << "still held";
    EXPECT_GT(walker->GetPosition().y, before + 0.5f) << "still blown";
}

// A monkey box saved while its monkey harasses the victim goes on with the
// harassment after the load: its step is the saved one, so the held phase
// clock stays held.
TEST_F(TrapTest, AMonkeyBoxSavedWhileItsMonkeyHarassesHarassesOnAfterTheLoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddDescription(201, "Character", "ObjName=Monkey\nFilename=monkey.gr2\n---\nHealth=40\n");
    for (uint32_t id : {10080u, 10018u, 15506u}) AddDescription(id, "Item", "ItemType=Weapon\n");
    AddDescription(17300, "Trap",
                   "ObjName=Box\nFilename=box.gr2\nHotspot\nHotspotName=pos_dummy_monkeyin\n"
                   "HotspotPosition=0,-1,0\n---\n---\n---\nTrapType=MonkeyInnaBox\nWindUpTime=0.1\n"
                   "AttackDuration=5\n");
    auto* box = MakeInGame<TEntTrap>(17300, TVector3(8.0f, 8.0f, 0.0f));
    box->UpdateLook();
    auto* behaviour = dynamic_cast<TMonkeyInnaBoxBehaviour*>(box->GetBehaviour());
    ASSERT_TRUE(behaviour && behaviour->GetMonkey());
    TEntCharacter* monkey = behaviour->GetMonkey();
    TEntCharacter* victim = Walker(TVector3(12.0f, 8.0f, 0.0f));
    Fire(box);
    // The floor as one area, where the monkey finds its way to the victim.
    auto area = std::make_unique<TGridArea>(nullptr);
    for (int i = 0; i < GetWorldGrid().GetNumTiles(); ++i) area->AddTile(GetWorldGrid().GetTileByIndex(i));
    for (int i = 0; i < 900 && behaviour->GetState() != 2; ++i) {
        mSource->Update();
        Frame({victim, monkey, box});
        // Routes are planned in a queue that Frame does not advance. Without this call the monkey
        // would wait for its way and not reach the victim.
        AdvancePlanningQueue();
    }
    area.reset(); // before the load takes the grid
    ASSERT_EQ(behaviour->GetState(), 2) << "harassing";
    // The count-down at the save. Harassing stops this clock, so the same value is expected after
    // the load and a further frame.
    const TTime left = box->GetTimeUntilNextPhase();
    const uint32_t boxID = box->GetEntityID();
    ASSERT_EQ(files.SaveAndLoad("Harassing"), 0) << files.Debug();
    // Removed after the load and not before, because the loaded box and monkey are given their
    // models from it.
    TElementClump::SetModelSource(nullptr);
    box = dynamic_cast<TEntTrap*>(FindEntity(boxID));
    ASSERT_NE(box, nullptr);
    behaviour = dynamic_cast<TMonkeyInnaBoxBehaviour*>(box->GetBehaviour());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(box->GetTrapPhase(), TrapPhaseAttack);
    EXPECT_EQ(behaviour->GetState(), 2) << "the saved step";
    Frame({box});
    // Compared exactly. Had the step been lost, the frame just run would have taken a thirtieth of
    // a second off.
    EXPECT_EQ(box->GetTimeUntilNextPhase(), left) << "harassing holds the phase clock";
}

} // namespace

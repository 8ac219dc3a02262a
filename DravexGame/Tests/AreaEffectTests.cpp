// Area effects: definition text, one-shot and continuous passes, taking
// changes back, state icons and the saved state.
#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using namespace minionstest;

// Runs area effects on a small walkable grid and reads the results from the scales of the
// characters standing there. A definition holds radius, frequency, probability and scale changes,
// and a running effect reads it through a pointer. One-shot passes change a scale for good, while
// continuous ones keep a record per character and undo it when the character leaves or the effect
// ends. The later tests reach effects through a henchman's poison ability or an item, and through
// level files. Time moves when a test steps the clock, and an effect acts when it or the task
// manager is processed.
constexpr uint32_t kFloor = 500;

// One value text and what parsing it should give. The scale numbers used throughout are 0 Health,
// 1 Loyalty, 2 Smarts, 3 Attention and 4 Endurance.
struct TScaleCase {
    const char* mValue;
    bool mKnown;
    int32_t mScale;
    float mAmount;
    bool mPercentage;
};

// The cases cover a missing sign, a tab as separator and a trailing percent sign, which sets the
// flag and leaves the amount in percent: "Health -10%" gives -10, not -0.1. Names are matched with
// their case, so "loyalty" is unknown.
TEST(AreaEffectDefinitionTest, ScaleEffectValues) {
    const TScaleCase cases[] = {
        {"Loyalty +5", true, 1, 5.0f, false},      {"Health -10%", true, 0, -10.0f, true},
        {"Smarts 3", true, 2, 3.0f, false},        {"Endurance -25%", true, 4, -25.0f, true},
        {"Attention\t+2.5", true, 3, 2.5f, false}, {"Bogus +3", false, 0, 0.0f, false},
        {"loyalty +3", false, 0, 0.0f, false},
    };
    for (const TScaleCase& c : cases) {
        // -7 is no scale's number, so it can only still be there if the parser did not write to
        // the effect.
        TAreaScaleEffect effect{-7, 0.0f, false};
        EXPECT_EQ(TAreaEffectDefinition::ParseScaleEffect(c.mValue, effect), c.mKnown) << c.mValue;
        if (!c.mKnown) {
            EXPECT_EQ(effect.mScale, -7) << c.mValue << ": an unknown scale leaves the effect alone";
            continue;
        }
        EXPECT_EQ(effect.mScale, c.mScale) << c.mValue;
        EXPECT_FLOAT_EQ(effect.mAmount, c.mAmount) << c.mValue;
        EXPECT_EQ(effect.mIsPercentage, c.mPercentage) << c.mValue;
    }
}

// Fixture with a 16 by 16 grid of walkable floor and a fixed random seed. It holds a reference to
// each effect made through Start, and TearDown ends those that a test has not stopped.
class AreaEffectTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(16, 16);
        TEntSceneryDescription* floor = worldtest::AddSceneryDescription(kFloor, "Floor");
        floor->mIsWalkable = true;
        for (int i = 0; i < 16 * 16; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        // The links are worked out after every tile has its walkable floor, over the full range of
        // 0 to 15 both ways.
        GetWorldGrid().UpdateNeighbourLinks(0, 15, 0, 15);
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=80\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        // A fixed seed makes the probability draws the same in every run.
        GetGameRandom().SetSeed(7);
    }
    void TearDown() override {
        ShutdownEffectInterface(); // the prototypes a test added, and its effects
        // The effects go before the entities, since an effect may still have records on characters
        // that the next step destroys.
        for (TEffect& effect : mEffects) {
            effect.mEffect->SetFinished();
            effect.mEffect->Release();
        }
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseWorldGrid();
        TMinionFixture::TearDown();
    }
    // An entry in the list of held effects. It has no destructor, so erasing an entry does not
    // release the reference; Stop and TearDown do that themselves.
    struct TEffect {
        TAreaEffect* mEffect;
    };
    // Takes a reference of its own, so the test can go on reading the effect after the task
    // manager has let go of it. The definition is passed by address and must live as long as the
    // effect is processed.
    TAreaEffect* Start(TAreaEffectDefinition& definition, TEntity* source) {
        auto* effect = new TAreaEffect(&definition, source);
        effect->AddRef();
        mEffects.push_back({effect});
        return effect;
    }
    // Takes the effect off the list first, or TearDown would release it a second time. The effect
    // may be gone when this returns, so the caller must not use the pointer again.
    void Stop(TAreaEffect* effect) {
        std::erase_if(mEffects, [effect](const TEffect& held) { return held.mEffect == effect; });
        effect->SetFinished();
        effect->Release();
        GetGameTaskManager()->Process(); // the manager lets go of it
    }
    // Makes an agent and files it in the grid at once, so that it can be found without its own
    // update having run.
    TEntAgent* Agent(float x, float y) {
        TEntAgent* agent = agenttest::MakeAgent(TVector3(x, y, 0.0f));
        agent->UpdateGridBuckets();
        return agent;
    }
    // Walks the character to a new place, as its update does.
    // A henchman at (5, 5) on a new poison ability, played through his own
    // frames until his parfum animation pours the cloud. The model source
    // stays set until the test clears it.
    TEntMinion* PourPoison(TAreaEffectAbility*& order) {
        // Answers for one model name and refuses all others. The model has a single vertex and a
        // two-second Poisonous_Parfum animation, the one the ability waits for.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "henchman.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=Poisonous_Parfum,2\n";
            return true;
        });
        AddDescription(100, "Minion",
                       "Filename=henchman.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                       "AdvancementSchemeType=Basic\n");
        TEntMinion* henchman = AddMinion(100, nullptr, TVector3(5.0f, 5.0f, 0.0f));
        order = new TAreaEffectAbility;
        Manager().AssignMinion(henchman, order);
        // Whatever the henchman was already doing is dropped, so the actions that follow are those
        // the order queues in its first Process.
        henchman->ClearActions(0);
        order->Process(henchman);
        const uint32_t parfum = TResource::StrToID("Poisonous_Parfum");
        // Gives up after 300 frames, which is 10 seconds at 30 frames a second, so an animation
        // that never starts fails the test instead of hanging it.
        for (int frame = 0; frame < 300 && !henchman->IsAnimationPlaying(parfum); ++frame) {
            mClock.Step(1.0 / 30.0);
            henchman->Process();
        }
        // This second call finds the animation playing and creates the effect; the first one only
        // queued the actions.
        order->Process(henchman);
        return henchman;
    }
    // Sets the position and refiles the character in the grid, so that the next pass looks for it
    // in its new place.
    static void Move(TEntCharacter* character, const TVector3& position) {
        character->SetPosition(position);
        character->UpdateGridBuckets();
    }
    std::vector<TEffect> mEffects;
};

// Loads a definition from text and checks both what it took and where it stopped. Three
// ScaleEffect lines give two entries, because "Nothing" is no scale.
TEST_F(AreaEffectTest, DefinitionTextReadsItsLinesAndLeavesTheNextForTheOwner) {
    const std::string text = "Radius=6\nFrequency=2.5\nProbability=0.25\nContinuous=TRUE\nScaleEffect=Loyalty +5\n"
                             "ScaleEffect=Nothing -2\nScaleEffect=Health -10%\nNumFilters=1\nEntityType=Agent\n"
                             "Speed=3\n";
    enttest::TTextSource source(text);
    // The keyword reader keeps its current line outside the source it reads from, so it is reset
    // before each new text; otherwise a line left over from the last one could be matched.
    ResetKeywordLine();
    TAreaEffectDefinition definition(false, 0.0f, 1000000.0f);
    definition.Load(source.Filter());
    EXPECT_FLOAT_EQ(definition.mRadius, 6.0f);
    EXPECT_FLOAT_EQ(definition.mFrequency, 2.5f);
    EXPECT_FLOAT_EQ(definition.mProbability, 0.25f);
    EXPECT_TRUE(definition.mContinuous);
    ASSERT_EQ(definition.mScaleEffects.size(), 2u) << "the unknown scale is passed over";
    EXPECT_EQ(definition.mScaleEffects[1].mScale, 0);
    EXPECT_EQ(definition.mFilters.size(), 1u);
    // "Speed" is not a definition's keyword, so it ends the load and must still be waiting. The 0
    // is the index of the matched keyword.
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "Speed"), 0);

    // Only the text TRUE has been shown to switch this on; "yes" reads as false. The probability
    // has no line here and keeps its default of 1.
    enttest::TTextSource yes("Continuous=yes\n");
    ResetKeywordLine();
    TAreaEffectDefinition other(false, 0.0f, 1000000.0f);
    other.Load(yes.Filter());
    EXPECT_FALSE(other.mContinuous);
    EXPECT_FLOAT_EQ(other.mProbability, 1.0f);
}

// A reach past any level, or not a number, is refused at reading with its
// line named, and the definition keeps its radius: the fan that shows the
// reach had points in proportion to it, and 2^31 overflowed their count.
TEST_F(AreaEffectTest, ARadiusPastAnyLevelIsRefusedAtReading) {
    std::string debug;
    // The hook writes to a local string by reference, so it has to be removed before the test
    // returns.
    const int hook = Win32AddDebugOutputHook([&debug](const char* text) { debug += text; });
    for (const char* value : {"2147483647", "-3e9", "nan", "inf"}) {
        SCOPED_TRACE(value);
        debug.clear();
        enttest::TTextSource source(std::string("Radius=") + value + "\nFrequency=5\n");
        ResetKeywordLine();
        // The starting radius of 3 differs from every refused value, so finding it afterwards
        // shows that nothing was written.
        TAreaEffectDefinition definition(false, 3.0f, 1000000.0f);
        definition.Load(source.Filter());
        EXPECT_FLOAT_EQ(definition.mRadius, 3.0f);
        EXPECT_FLOAT_EQ(definition.mFrequency, 5.0f) << "the next line is read";
        EXPECT_NE(debug.find("\"Radius\" needs a value"), std::string::npos) << debug;
        EXPECT_NE(debug.find("line 1"), std::string::npos) << debug;
    }
    Win32RemoveDebugOutputHook(hook);
}

// Descriptions patched from a table while the level runs: a table with an
// "AreaEffect" column reads the definition again in place, so the effect of
// an item in play goes on reading it and takes its new values.
TEST_F(AreaEffectTest, APatchedAreaEffectColumnIsReadIntoTheDefinitionTheRunningEffectReads) {
    constexpr uint32_t kGas = 61090;
    worldtest::AddDescription(kGas, "Item", "Gas");
    ASSERT_EQ(PatchEntityDescriptions("ID,AreaEffect,Radius,ScaleEffect\n61090,1,3,Loyalty -5\n"), 1);
    TEntity* made = CreateEntity(kGas, TVector3(8.0f, 8.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    auto* gas = dynamic_cast<TEntItem*>(made);
    ASSERT_NE(gas, nullptr);
    // The item is added to the game and processed once before its effect is looked for.
    gas->AddToGame(GetGameSession()->GetNeutralPlayer());
    gas->Process();
    ASSERT_NE(gas->GetAreaEffect(), nullptr);
    const TAreaEffectDefinition* definition = gas->GetAreaEffect()->GetDefinition();
    EXPECT_FLOAT_EQ(definition->mRadius, 3.0f);

    ASSERT_EQ(PatchEntityDescriptions("ID,AreaEffect,Radius,ScaleEffect\n61090,1,8,Loyalty -2\n"), 1);
    TEntAgent* agent = Agent(14.0f, 8.0f); // 6 away: in the new reach only
    const float loyalty = agent->GetScale(TEntBuildingBlock::AttributeLoyalty);
    GetGameTaskManager()->Process();
    ASSERT_EQ(gas->GetAreaEffect()->GetDefinition(), definition) << "the same definition";
    EXPECT_FLOAT_EQ(definition->mRadius, 8.0f);
    // Had the second table been added to the first, the list would hold two entries and the agent
    // would lose 5 + 2 = 7 loyalty instead of 2.
    ASSERT_EQ(definition->mScaleEffects.size(), 1u) << "read afresh, not added to";
    EXPECT_FLOAT_EQ(agent->GetScale(TEntBuildingBlock::AttributeLoyalty), loyalty - 2.0f);
    gas->Destroy();
}

// The near agent stands 2 from the source and the far one 14, against a radius of 5. A percentage
// is taken from the current value at each pass, so the gains compound: 40 becomes 44, then 44 *
// 1.1 = 48.4.
TEST_F(AreaEffectTest, OneShotPassChangesEveryoneInReachButTheSourceOncePerFrequency) {
    mClock.Step(10.0); // the game has run a while: the wait counts frame steps, not the game's time
    TEntAgent* source = Agent(10.0f, 10.0f);
    TEntAgent* near = Agent(12.0f, 10.0f);
    TEntAgent* far = Agent(24.0f, 10.0f);
    // All three start well below their maximum of 100, so the increases have room to show.
    for (TEntAgent* agent : {source, near, far}) agent->SetScale(1, 40.0f);
    // The prototype is registered before the pass, so that there is an icon to show when the scale
    // changes.
    effecttest::AddCountedPrototypes({"StateLoyaltySmall"});
    TCharacterStateIndicator* indicator = EnsureCharacterStateIndicator(near);
    ASSERT_NE(indicator, nullptr);
    TAreaEffectDefinition definition(false, 5.0f, 2.0f);
    definition.AddScaleEffect({1, 10.0f, true});
    TAreaEffect* effect = Start(definition, source);

    effect->Process();
    EXPECT_FLOAT_EQ(near->GetScale(1), 44.0f) << "10% of the current 40";
    EXPECT_FLOAT_EQ(source->GetScale(1), 40.0f);
    EXPECT_FLOAT_EQ(far->GetScale(1), 40.0f);
    EXPECT_TRUE(indicator->HasIndicator(GetAreaEffectIconID(1, true, false)));
    EXPECT_EQ(indicator->GetIndicators()[0]->m_iAttachDummy, -1) << "an increase sits at the character";
    EXPECT_FLOAT_EQ(effect->GetTimeUntilNextProcess(), 2.0f);

    // One second leaves one of the two still to wait. The further 1.5 seconds bring the total to
    // 2.5, and the pass runs once, not once for each call.
    mClock.Step(1.0);
    effect->Process();
    EXPECT_FLOAT_EQ(near->GetScale(1), 44.0f) << "the next pass waits for Frequency";
    mClock.Step(1.5);
    effect->Process();
    EXPECT_FLOAT_EQ(near->GetScale(1), 48.4f);
}

// Processing the effect is what brings the fan in line with the selection, so each selection
// change is followed by a Process before the scene is looked at.
TEST_F(AreaEffectTest, TheRadiusFanIsInTheSceneOnlyWhileItsSourceIsSelected) {
    TEntAgent* source = Agent(10.0f, 10.0f);
    TAreaEffectDefinition definition(false, 5.0f, 2.0f);
    TAreaEffect* effect = Start(definition, source);
    // Held by reference, so the checks below see the scene as it is at that moment and not a copy
    // from the start.
    const std::vector<T3DClump*>& scene = GetWorldGrid().GetSceneObjects().GetObjects();
    auto inScene = [&](const TAreaEffect* e) {
        return std::find(scene.begin(), scene.end(), e->GetFan()) != scene.end();
    };
    ASSERT_NE(effect->GetFan(), nullptr);
    selectiontest::UseSelectionManager();
    effect->Process();
    EXPECT_FALSE(inScene(effect)) << "not selected";
    GetSelectionManager()->Select(source, false);
    effect->Process();
    EXPECT_TRUE(inScene(effect));
    EXPECT_TRUE(effect->IsRadiusShown());
    // A second pass with the selection unchanged must not add the fan again, hence the count.
    effect->Process();
    EXPECT_EQ(std::count(scene.begin(), scene.end(), effect->GetFan()), 1) << "added once";
    GetSelectionManager()->DeselectAll();
    effect->Process();
    EXPECT_FALSE(inScene(effect)) << "deselected";

    GetSelectionManager()->Select(source, false);
    effect->Process();
    ASSERT_TRUE(inScene(effect));
    // The pointer is taken before Stop, which may free the effect. Afterwards it is only compared
    // with the scene's entries and never followed.
    T3DClump* fan = effect->GetFan();
    Stop(effect);
    EXPECT_EQ(std::find(scene.begin(), scene.end(), fan), scene.end()) << "an ended effect takes its fan along";
    selectiontest::EndSelectionManager();
}

// Checks that the random sequence moves on by one draw for each character considered, even when
// the chance is zero, so results later in the sequence do not depend on the probability.
TEST_F(AreaEffectTest, ProbabilityZeroAffectsNobodyButDrawsOncePerCandidate) {
    TEntAgent* source = Agent(10.0f, 10.0f);
    TEntAgent* first = Agent(11.0f, 10.0f);
    TEntAgent* second = Agent(12.0f, 10.0f);
    TAreaEffectDefinition definition(false, 5.0f, 1.0f);
    definition.mProbability = 0.0f;
    definition.AddScaleEffect({2, 5.0f, false});
    TAreaEffect* effect = Start(definition, source);
    // The draw after the pass is remembered, then the same seed is replayed. If skipping two
    // numbers and taking the third gives the same value, the pass used exactly two, one for each
    // agent in reach.
    GetGameRandom().SetSeed(11);
    effect->Process();
    uint32_t next = GetGameRandom().iRand32();
    GetGameRandom().SetSeed(11);
    GetGameRandom().iRand32();
    GetGameRandom().iRand32();
    EXPECT_EQ(GetGameRandom().iRand32(), next) << "two draws: none for the source";
    EXPECT_FLOAT_EQ(first->GetScale(2), 100.0f);
    EXPECT_FLOAT_EQ(second->GetScale(2), 100.0f);
}

// Follows one agent through applying, leaving, returning and stopping. Continuous changes act on
// the maximum of a scale, and the maximum has to come back exactly each time they are undone.
TEST_F(AreaEffectTest, ContinuousChangesFollowTheCharacterInAndOutAndEndWithTheEffect) {
    TEntAgent* source = Agent(10.0f, 10.0f);
    TEntAgent* agent = Agent(12.0f, 10.0f);
    effecttest::AddCountedPrototypes({"StateHealthSmallNegContineous"});
    TCharacterStateIndicator* indicator = EnsureCharacterStateIndicator(agent);
    ASSERT_NE(indicator, nullptr);
    float maximum = agent->GetMaxScale(0);
    float health = agent->GetScale(0);
    TAreaEffectDefinition definition(true, 5.0f, 1.0f);
    // -150% of a maximum of 80 would be -120. The recorded amount is cut to -80, which takes the
    // maximum to 0 and not below, and is what must be given back later.
    definition.AddScaleEffect({0, -150.0f, true});
    definition.AddScaleEffect({1, 5.0f, false});
    definition.AddScaleEffect({1, 5.0f, false});
    TAreaEffect* effect = Start(definition, source);

    effect->Process();
    ASSERT_EQ(effect->GetContinuousEffects().size(), 1u);
    // A reference into the effect's own record. The record goes when the agent leaves, so it is
    // read before the move below and not after.
    const TContinuousAreaEffect& record = *effect->GetContinuousEffects()[0];
    EXPECT_FLOAT_EQ(record.mAmounts[0], -maximum) << "a decrease stops at the maximum";
    EXPECT_FLOAT_EQ(record.mAmounts[1], 10.0f) << "two effects on one scale add up";
    EXPECT_FLOAT_EQ(agent->GetMaxScale(0), 0.0f);
    // A continuous effect looks again sooner than its frequency of 1 second, so that characters
    // walking in or out are noticed.
    EXPECT_LT(effect->GetTimeUntilNextProcess(), 0.8f);
    uint32_t decrease = GetAreaEffectIconID(0, false, true);
    EXPECT_TRUE(indicator->HasIndicator(decrease));

    // The agent is now 20 from the source, against a radius of 5. The full second stepped next is
    // longer than the wait, so a pass is due.
    Move(agent, TVector3(30.0f, 10.0f, 0.0f));
    mClock.Step(1.0);
    effect->Process();
    EXPECT_TRUE(effect->GetContinuousEffects().empty()) << "out of reach: taken back";
    EXPECT_FLOAT_EQ(agent->GetMaxScale(0), maximum);
    EXPECT_FLOAT_EQ(agent->GetMaxScale(1), 100.0f);
    EXPECT_FALSE(indicator->HasIndicator(decrease));

    Move(agent, TVector3(12.0f, 10.0f, 0.0f));
    // Health is put back to its first value, so the second round starts as the first did.
    agent->SetScale(0, health);
    mClock.Step(1.0);
    effect->Process();
    EXPECT_EQ(effect->GetContinuousEffects().size(), 1u) << "back in reach: applied afresh";
    Stop(effect);
    EXPECT_FLOAT_EQ(agent->GetMaxScale(0), maximum) << "stopping takes every change back";
    EXPECT_FLOAT_EQ(agent->GetMaxScale(1), 100.0f);
}

// Saves a running continuous effect and loads the text into a second one. The records must come
// back as bookkeeping alone: the characters already carry the changes, and applying them again
// would double them.
TEST_F(AreaEffectTest, SavedRecordsLoadWithoutBeingAppliedAgain) {
    TEntAgent* source = Agent(10.0f, 10.0f);
    TEntAgent* first = Agent(11.0f, 10.0f);
    TEntAgent* second = Agent(12.0f, 11.0f);
    TAreaEffectDefinition definition(true, 5.0f, 1.0f);
    definition.AddScaleEffect({3, -20.0f, false});
    TAreaEffect* effect = Start(definition, source);
    effect->Process();
    ASSERT_EQ(effect->GetContinuousEffects().size(), 2u);
    enttest::TTextSink sink;
    effect->Save(sink.Filter());
    std::string text = sink.Text();
    // The record writes scales the effect does not touch as well, here Health with an amount of 0.
    EXPECT_NE(text.find("ContinuousEffect\nCharacterID=" + std::to_string(first->GetEntityID()) +
                        "\nScaleModifier=Health,0.000000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ScaleModifier=Attention,-20.000000\n"), std::string::npos) << text;

    // Read after the first effect's pass, so any difference found later comes from the loading.
    float attention = second->GetScale(3);
    // The dashes stand for the owner's next line, which the effect must leave unread.
    enttest::TTextSource source2(text + "-----\n");
    ResetKeywordLine();
    // No source is given, so the position checked below, x of 10, can only have come from the
    // text.
    auto* loaded = new TAreaEffect(&definition, nullptr);
    loaded->AddRef();
    loaded->Load(source2.Filter());
    EXPECT_EQ(MatchKeyword(&source2.Filter(), 1, "---"), 0) << "the owner's line is left";
    ASSERT_EQ(loaded->GetContinuousEffects().size(), 2u);
    EXPECT_EQ(loaded->GetContinuousEffects()[1]->mCharacterID, second->GetEntityID());
    EXPECT_FLOAT_EQ(loaded->GetContinuousEffects()[1]->mAmounts[3], -20.0f);
    // The text keeps six decimals, so the time is compared within a small tolerance.
    EXPECT_NEAR(loaded->GetTimeUntilNextProcess(), effect->GetTimeUntilNextProcess(), 1e-5f);
    EXPECT_FLOAT_EQ(loaded->GetSourcePosition().x, 10.0f);
    EXPECT_FLOAT_EQ(second->GetScale(3), attention) << "loading changes no scale";
    // Saving the loaded effect must give the same text again, which covers every field the record
    // writes.
    enttest::TTextSink again;
    loaded->Save(again.Filter());
    EXPECT_EQ(again.Text(), text);

    Stop(effect); // takes its changes back once ...
    loaded->SetFinished();
    loaded->Release();
}

} // namespace

namespace {

// Takes the ability through its stages: the first Process queues a walk and an animation and makes
// no effect, then the henchman's own frames bring him to the animation, and the next Process makes
// the effect at his position with eight starts of the cloud effect.
TEST_F(AreaEffectTest, AbilityStepsOntoAQuadThenPlaysItsAnimationAndBurstsIntoEightClouds) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "henchman.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=Poisonous_Parfum,2\n";
        return true;
    });
    effecttest::AddCountedPrototypes({"POISONOUSPARFUM"});
    AddDescription(100, "Minion",
                   "Filename=henchman.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                   "AdvancementSchemeType=Basic\n");
    TEntMinion* henchman = AddMinion(100, nullptr, TVector3(5.0f, 5.0f, 0.0f));
    auto* order = new TAreaEffectAbility;
    Manager().AssignMinion(henchman, order);
    EXPECT_EQ(order->GetHenchman(), henchman);
    henchman->ClearActions(0);
    EXPECT_FALSE(order->Process(henchman));
    EXPECT_NE(henchman->FindActionOfType(kActionMoveTo), nullptr);
    EXPECT_NE(henchman->FindActionOfType(kActionAnim), nullptr);
    EXPECT_EQ(order->GetAreaEffect(), nullptr) << "the effect waits for the animation";

    // Once it plays, the poison is poured where the henchman stands.
    for (int frame = 0; frame < 300 && !henchman->IsAnimationPlaying(TResource::StrToID("Poisonous_Parfum")); ++frame) {
        mClock.Step(1.0 / 30.0);
        henchman->Process();
    }
    EXPECT_FALSE(order->Process(henchman));
    ASSERT_NE(order->GetAreaEffect(), nullptr);
    EXPECT_EQ(order->GetAreaEffect()->GetSourcePosition(), henchman->GetPosition());
    EXPECT_EQ(effecttest::CountStarts("POISONOUSPARFUM"), 8);
    henchman->LeaveOrder();
    // The model source is global and would otherwise answer for the tests that follow.
    TElementClump::SetModelSource(nullptr);
}

// Loads the ability from a hand-written record while the henchman stands far off at (20, 20). The
// effect must act around the saved place (5, 5), and the order must run out by its own time.
TEST_F(AreaEffectTest, AbilityRecordKeepsItsSpotAndExpiresAfterTheHenchmanLeft) {
    mClock.Step(10.0); // the time left drops by frame steps, not by the game's time
    AddMinionDescription(100, "Basic");
    TEntMinion* henchman = AddMinion(100, nullptr, TVector3(20.0f, 20.0f, 0.0f));
    TEntAgent* agent = Agent(6.0f, 5.0f);
    const std::string record = "SpecialAbility=20\nTimeUntilExpiry=1.5\nAreaEffect\nTimeUntilNextProcess=0\n"
                               "SourcePosition=5,5,0\nHenchman=" +
                               std::to_string(henchman->GetEntityID()) + "\n";
    enttest::TTextSource source(record);
    ResetKeywordLine();
    auto* order = new TAreaEffectAbility;
    // The test's own reference keeps the order readable after it has been marked as deleted.
    order->AddRef();
    order->Load(source.Filter());
    // The effect is looked at after PostLoad, the second half of loading, and not straight after
    // Load.
    order->PostLoad();
    ASSERT_NE(order->GetAreaEffect(), nullptr);
    EXPECT_FLOAT_EQ(order->GetAreaEffect()->GetSourcePosition().x, 5.0f) << "where it was poured";
    order->GetAreaEffect()->Process();
    // The agent stands 1 from the saved place and loses 6 endurance: 100 - 6 = 94.
    EXPECT_FLOAT_EQ(agent->GetScale(4), 94.0f);
    EXPECT_FLOAT_EQ(henchman->GetScale(4), 100.0f) << "out of reach";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("SpecialAbility=20\nTimeUntilExpiry=1.5"), std::string::npos) << sink.Text();
    EXPECT_NE(sink.Text().find("AreaEffect\nTimeUntilNextProcess=1"), std::string::npos) << sink.Text();

    mClock.Step(1.0);
    // Asking for the priority is the only call made between the clock step and the checks, and the
    // time left drops with it: 1.5 - 1 = 0.5. The next second takes it below zero.
    EXPECT_EQ(order->GetPriority(), kPrioritySpecialAbility);
    EXPECT_NEAR(order->GetTimeUntilExpiry(), 0.5f, 1e-4f);
    EXPECT_FALSE(order->IsDeleted());
    mClock.Step(1.0);
    order->GetPriority();
    order->GetPriority();
    EXPECT_TRUE(order->IsDeleted()) << "its time ran out";
    order->Release();

    // A record that lost the place puts the effect where the henchman is.
    std::string placeless = record;
    // 21 is the length of the SourcePosition line with its line end, so the record stays well
    // formed without it.
    placeless.erase(placeless.find("SourcePosition=5,5,0\n"), 21);
    enttest::TTextSource other(placeless);
    ResetKeywordLine();
    auto* found = new TAreaEffectAbility;
    found->AddRef();
    found->Load(other.Filter());
    found->PostLoad();
    ASSERT_NE(found->GetAreaEffect(), nullptr);
    EXPECT_FLOAT_EQ(found->GetAreaEffect()->GetSourcePosition().x, 20.0f);
    found->Cancel();
    found->Release();
}

// The poison stays where it was poured through a save and a load of the
// level, though the henchman has walked on: it hurts there, not around him.
TEST_F(AreaEffectTest, APouredCloudStaysWhereItWasPouredThroughTheLevelFile) {
    levelsave::TLevelFiles files;
    TAreaEffectAbility* order = nullptr;
    TEntMinion* henchman = PourPoison(order);
    ASSERT_NE(order->GetAreaEffect(), nullptr);
    const TVector3 poured = order->GetAreaEffect()->GetSourcePosition();
    // The henchman is freed from the order and moved off before the save, so the cloud's place and
    // his own differ in the file.
    henchman->LeaveOrder();
    Move(henchman, TVector3(14.0f, 14.0f, 0.0f));
    TEntAgent* agent = Agent(poured.x, poured.y);
    // Loading makes the entities anew, so the pointers held here are of no use afterwards. The IDs
    // are noted now to find the same characters again.
    const uint32_t henchmanID = henchman->GetEntityID(), agentID = agent->GetEntityID();
    const int32_t orderID = order->GetOrderID();

    ASSERT_EQ(files.SaveAndLoad("Poured"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    auto* loaded = dynamic_cast<TAreaEffectAbility*>(Manager().FindOrder(orderID));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetAreaEffect(), nullptr);
    EXPECT_NEAR(loaded->GetAreaEffect()->GetSourcePosition().x, poured.x, 1e-3f);
    EXPECT_NEAR(loaded->GetAreaEffect()->GetSourcePosition().y, poured.y, 1e-3f);
    henchman = dynamic_cast<TEntMinion*>(FindEntity(henchmanID));
    agent = dynamic_cast<TEntAgent*>(FindEntity(agentID));
    ASSERT_NE(henchman, nullptr);
    ASSERT_NE(agent, nullptr);
    agent->UpdateGridBuckets();
    henchman->UpdateGridBuckets();
    // Both starting values are read after the load, so the differences below come from the loaded
    // effect alone.
    const float endurance = agent->GetScale(4), henchmanEndurance = henchman->GetScale(4);
    // Stops at the first change, so exactly one pass of 6 is measured. The limit of 60 frames is 2
    // seconds.
    for (int frame = 0; frame < 60 && agent->GetScale(4) == endurance; ++frame) {
        mClock.Step(1.0 / 30.0);
        GetGameTaskManager()->Process();
    }
    EXPECT_FLOAT_EQ(agent->GetScale(4), endurance - 6.0f) << "the poison is where it was poured";
    EXPECT_FLOAT_EQ(henchman->GetScale(4), henchmanEndurance) << "it does not follow the henchman";
    TElementClump::SetModelSource(nullptr);
}

// Saves the level as Saves/<name> with the first area effect block written
// twice, as a hand might, and loads it: the load's code.
int LoadWithEffectBlockTwice(levelsave::TLevelFiles& files, const std::string& name) {
    // A failed save returns its own code, so the caller's check for 0 covers saving and loading
    // alike.
    if (int saved = worldtest::SaveLayout(("Saves/" + name).c_str())) return saved;
    std::string text = files.Saved(name);
    // The newline in front makes the search match a whole line and not the end of a longer one.
    const size_t block = text.find("\nAreaEffect\nTimeUntilNextProcess=");
    EXPECT_NE(block, std::string::npos) << text;
    if (block == std::string::npos) return -1;
    // The block is taken to end after its SourcePosition line. The copy leaves out the leading
    // newline and goes in right behind the original, so the two blocks follow each other directly.
    const size_t end = text.find('\n', text.find("SourcePosition=", block)) + 1;
    text.insert(end, text.substr(block + 1, end - block - 1));
    // The stream is a temporary, so the file is closed before the load on the next line opens it.
    // Binary mode keeps the line ends as they were saved.
    std::ofstream(files.Layouts() / "Saves" / (name + ".lay"), std::ios::binary) << text;
    return worldtest::LoadLayout(("Saves/" + name).c_str());
}

// Counts the area effects the task manager holds, whoever owns them, so an effect no owner points
// to any more is counted too.
int RunningAreaEffects() { return TTaskAlgorithm::CountInstances(GetGameTaskManager(), TAreaEffect::CLASS_ID); }

// An ability record with two effect blocks runs one effect: the first ends
// with the load, where it would have run on after the order and its
// definition went.
TEST_F(AreaEffectTest, AnAbilityRecordWithTwoEffectBlocksRunsOneEffect) {
    levelsave::TLevelFiles files;
    TAreaEffectAbility* order = nullptr;
    TEntMinion* henchman = PourPoison(order);
    ASSERT_NE(order->GetAreaEffect(), nullptr);
    henchman->LeaveOrder();
    const int32_t orderID = order->GetOrderID();

    ASSERT_EQ(LoadWithEffectBlockTwice(files, "Twice"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    // The debug output must name the level file, so that whoever edited it can find the record.
    EXPECT_NE(files.Debug().find("Twice.lay"), std::string::npos) << files.Debug();
    ASSERT_EQ(RunningAreaEffects(), 1);
    auto* loaded = dynamic_cast<TAreaEffectAbility*>(Manager().FindOrder(orderID));
    ASSERT_NE(loaded, nullptr);
    loaded->Cancel(); // the order goes, and its definition with it
    // One second of frames gives the manager time to drop the ended effect, and would also run any
    // effect that had outlived its order.
    for (int frame = 0; frame < 30; ++frame) {
        mClock.Step(1.0 / 30.0);
        GetGameTaskManager()->Process();
    }
    EXPECT_EQ(RunningAreaEffects(), 0);
    TElementClump::SetModelSource(nullptr);
}

// The same in a building block's record: one effect runs, and it ends with
// its block rather than read it every frame after the block went.
TEST_F(AreaEffectTest, ABlockRecordWithTwoEffectBlocksRunsOneEffect) {
    levelsave::TLevelFiles files;
    // Not the ID of the other gas item above, so neither test reads a description the other has
    // patched.
    constexpr uint32_t kGas = 61091;
    worldtest::AddDescription(kGas, "Item", "Gas");
    ASSERT_EQ(PatchEntityDescriptions("ID,AreaEffect,Radius,ScaleEffect\n61091,1,3,Loyalty -5\n"), 1);
    auto* gas = dynamic_cast<TEntItem*>(
        CreateEntity(kGas, TVector3(8.0f, 8.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(gas, nullptr);
    gas->AddToGame(GetGameSession()->GetNeutralPlayer());
    gas->Process();
    ASSERT_NE(gas->GetAreaEffect(), nullptr);
    const uint32_t gasID = gas->GetEntityID();

    ASSERT_EQ(LoadWithEffectBlockTwice(files, "Gas"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    EXPECT_NE(files.Debug().find("Gas.lay"), std::string::npos) << files.Debug();
    ASSERT_EQ(RunningAreaEffects(), 1);
    gas = dynamic_cast<TEntItem*>(FindEntity(gasID));
    ASSERT_NE(gas, nullptr);
    // Placed after the load and 1 from the gas, inside its radius of 3, so an effect that outlived
    // the item would lower this agent's loyalty from 100.
    TEntAgent* agent = Agent(9.0f, 8.0f);
    gas->Destroy();
    for (int frame = 0; frame < 30; ++frame) {
        mClock.Step(1.0 / 30.0);
        // The entities are processed before the tasks in each frame, so the destroyed item is
        // dealt with before any effect gets its turn.
        ProcessEntities();
        GetGameTaskManager()->Process();
    }
    EXPECT_EQ(RunningAreaEffects(), 0);
    EXPECT_FLOAT_EQ(agent->GetScale(TEntBuildingBlock::AttributeLoyalty), 100.0f) << "no effect after its block went";
}

} // namespace

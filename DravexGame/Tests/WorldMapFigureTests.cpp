// The world-map table's figures: the minion figures standing in a region's
// slots, the falling figure of a lost minion and its fade, the figure stack,
// and the indicators that rise over acts and regions.
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/RollingFigure.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/WorldMapIndicators.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace worldmaptest;

constexpr uint32_t kRollingFigure = 50023;
constexpr uint32_t kWorker = 60700;
constexpr uint32_t kGuard = 60701;
constexpr uint32_t kCook = 60702;
// The restart test also uses the next number, 60711, so that one has to stay free too.
constexpr uint32_t kAct = 60710;

// Sets up a table scene over regions and minions whose models are short texts, so the positions
// checked in the tests can be traced to the dummies written here. Tests change the region's
// minions with SetPresent, read the result through Slots, and move time on with EffectFrame.
class WorldMapFigureTest : public TWorldMapFixture {
protected:
    void SetUp() override {
        // Installed before the base set-up, so a model requested during it is already answered
        // here. The region has dummies at x = 1, 2 and 3, and the pedestal has one at height 0.25,
        // which the stacking test adds up. Names not listed return false.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            const std::string file(name);
            if (file == "region0.gr2")
                text = "Radius=5\nBounds=-5,-5,0,5,5,1\nDummy=Pos_Dummy_Minion__01,1,0,0,0,1,0\n"
                       "Dummy=Pos_Dummy_Minion__02,2,0,0,0,1,0\nDummy=Pos_Dummy_Minion__03,3,0,0,0,1,0\n";
            else if (file == kMinionPedestalModel)
                text = "Radius=1\nBounds=-0.5,-0.5,0,0.5,0.5,0.25\nDummy=Pos_Dummy_Character,0,0,0.25,0,1,0\n"
                       "Animation=idle,1\n";
            else if (file == "figure.gr2")
                text = "Radius=1\nBounds=-0.2,-0.2,0,0.2,0.2,0.6\n";
            else
                return false;
            return true;
        });
        TWorldMapFixture::SetUp();
        // Region 0 needs a description that names the model above, so the fixture's own is
        // replaced. It has to leave both the registry and mDescriptions before the delete, or one
        // of them would keep a dangling pointer.
        TEntityDescription* first = FindEntityDescription(kFirstRegion);
        GetEntityDescriptions()->Remove(first);
        mDescriptions.erase(std::find(mDescriptions.begin(), mDescriptions.end(), first));
        delete first;
        AddDescription(kFirstRegion, "WorldRegion", "Filename=region0.gr2\nRegion=0\n");
        AddDescription(kRollingFigure, "RollingFigure");
        for (uint32_t id : {kWorker, kGuard, kCook}) AddMinion(id, "Filename=figure.gr2\n");
        // The task manager is global and may exist already. mMadeTasks remembers whether this
        // set-up made it, so that TearDown destroys no one else's.
        if (!GetGameTaskManager()) {
            CreateGameTaskManager();
            mMadeTasks = true;
        }
        CreateSpecialEffectsGlobals(nullptr);
        mTable = new TWorldMapTableScene;
        // Figures stand on the dummies of the region's clump, so the clump has to exist before a
        // refresh places them.
        if (!Region(0)->GetClump()) Region(0)->CreateClump();
    }
    void TearDown() override {
        CreateDynamicSerialisedTasks();
        DestroySpecialEffectsGlobals();
        // The table is marked finished and then left to the task manager's DestroyAll; it is not
        // deleted by hand. This happens while the regions still exist, before the base tear-down.
        mTable->SetFinished();
        GetGameTaskManager()->DestroyAll();
        TWorldMapFixture::TearDown();
        if (mMadeTasks) DestroyGameTaskManager();
        // The model source is a global hook, so it is removed last, once nothing in the fixture
        // can ask for a model.
        TElementClump::SetModelSource(nullptr);
    }

    // Replaces the region's whole minion state, so a kind left out of the list is gone afterwards.
    // The table is then refreshed explicitly to show the change.
    void SetPresent(std::initializer_list<std::pair<uint32_t, int32_t>> present) {
        TRegionMinionStates states;
        for (const auto& [id, count] : present) states[id].mPresent = count;
        Region(0)->SetMinionState(states);
        mTable->RefreshRegion(Region(0));
    }
    // The description shown in each slot (0 for a free one).
    std::vector<uint32_t> Slots() const {
        std::vector<uint32_t> ids;
        // Free slots are kept as 0, because the position in the result is the slot number the
        // tests compare.
        for (const TGuiFigureStack* figure : mTable->GetFigureSlots(Region(0)))
            ids.push_back(figure ? figure->GetMinionDescriptionID() : 0u);
        return ids;
    }
    TEntWorldRegion* Region(uint32_t index = 0) const { return GetWorldDominationManager()->GetRegionByIndex(index); }
    // One game frame of the effects.
    void EffectFrame(double seconds) {
        // The clock moves first, so the effects and figures see the new time. The loop runs over a
        // copy of the figure list, as a figure can destroy itself and leave the list while being
        // processed.
        mClock.Step(seconds);
        GetSpecialEffectsGlobals()->Process();
        for (TEntRollingFigure* figure : std::vector<TEntRollingFigure*>(GetRollingFigures())) figure->Process();
    }

    TWorldMapTableScene* mTable = nullptr;
    bool mMadeTasks = false;
};

TEST_F(WorldMapFigureTest, FiguresTakeTheirKindsSlotOrTheLastFreeOneAndGoWhileMinionsAreHidden) {
    SetPresent({{kWorker, 2}, {kGuard, 1}});
    // The region has three minion dummies, yet the list holds two entries, one for each kind
    // shown.
    ASSERT_EQ(Slots(), (std::vector<uint32_t>{kWorker, kGuard}));
    const TGuiFigureStack* workers = mTable->GetFigureSlots(Region(0))[0];
    EXPECT_EQ(workers->GetPedestals().size(), 2u) << "one pedestal a minion";
    EXPECT_FLOAT_EQ(workers->GetStackPosition().x, 1.0f) << "slot 0 stands on the minion dummy 01";
    EXPECT_FLOAT_EQ(mTable->GetFigureSlots(Region(0))[1]->GetStackPosition().x, 2.0f);
    EXPECT_EQ(workers->GetFigure()->GetPickMode(), TGui3DModel::PickableFirstFlag);

    // The workers leave slot 0 and the guards stay in slot 1, so a figure does not move when
    // another kind goes. The cooks fill the gap.
    SetPresent({{kGuard, 1}, {kCook, 3}});
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kCook, kGuard})) << "the new kind takes the freed slot";

    mTable->ToggleDisplay(TWorldMapTableScene::ShowMinions);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{0, 0}));
    mTable->ToggleDisplay(TWorldMapTableScene::ShowMinions);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kCook, kGuard})) << "switching on rebuilds every region";
}

TEST_F(WorldMapFigureTest, InATutorialLevelFiguresCannotBeClicked) {
    // The flag matters while the figures are built, so it can be cleared before the check; it
    // belongs to the shared grid and must not stay set for other tests.
    GetWorldGrid().SetTutorialLevel(true);
    SetPresent({{kWorker, 1}});
    GetWorldGrid().SetTutorialLevel(false);
    ASSERT_EQ(Slots().size(), 1u);
    for (const TGui3DModel* model : mTable->GetFigureSlots(Region(0))[0]->GetModels())
        EXPECT_EQ(model->GetPickMode(), TGui3DModel::PickNone);
}

TEST_F(WorldMapFigureTest, AStackWithoutPedestalsShowsTheFigureAloneAndATallOneStacksOnTheDummies) {
    // With no pedestals asked for, the stack is the figure model alone, standing at the stack's
    // own height.
    TGuiFigureStack alone(mTable, kWorker, nullptr, 0);
    alone.SetPosition(TVector3(4.0f, 5.0f, 0.0f));
    EXPECT_EQ(alone.GetModels().size(), 1u);
    EXPECT_FLOAT_EQ(alone.GetFigure()->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(alone.GetFigure()->GetPosition().z, 0.0f);

    // Each pedestal stands on the dummy of the one below, 0.25 higher: 0, 0.25 and 0.5, which
    // leaves the figure at 0.75.
    TGuiFigureStack column(mTable, kWorker, nullptr, 3);
    column.SetPosition(TVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(column.GetPedestals()[2]->GetPosition().z, 0.5f);
    EXPECT_FLOAT_EQ(column.GetFigure()->GetPosition().z, 0.75f) << "the figure on the top pedestal's dummy";
}

TEST_F(WorldMapFigureTest, AFigureWithoutDeathAnimationsFadesOutBetweenTwoAndThreeSeconds) {
    SetPresent({{kWorker, 1}, {kGuard, 1}});
    mTable->SpawnDeathFigure(kGuard, Region(0));
    ASSERT_EQ(GetRollingFigures().size(), 1u);
    TEntRollingFigure* figure = GetRollingFigures()[0];
    // Keeps the figure's memory valid after it has destroyed itself, since the loop still asks it
    // IsDestroyed. The Release at the end gives this reference back.
    figure->AddRef();
    EXPECT_FLOAT_EQ(figure->GetPosition().x, 2.0f) << "on the slot of the guards' figure";
    EXPECT_EQ(figure->GetMinionID(), kGuard);
    ASSERT_NE(figure->GetFade(), nullptr);
    ASSERT_NE(figure->GetBase(), nullptr);

    // -1 means "not seen yet". Each of the three times is taken once, in the first frame that
    // shows the change, and the 4 s limit ends the loop should the figure stay.
    double fadeStarted = -1.0, faded = -1.0, gone = -1.0, t = 0.0;
    while (t < 4.0 && gone < 0.0) {
        EffectFrame(0.1);
        t += 0.1;
        const TEntityFadeEffect* fade = figure->GetFade();
        if (fadeStarted < 0.0 && fade && fade->GetAlpha() < 255.0f) fadeStarted = t;
        // The figure lets its fade go in the frame the fade has ended.
        if (faded < 0.0 && fadeStarted > 0.0 && !fade) faded = t;
        if (figure->IsDestroyed()) gone = t;
    }
    // At 2.0 s the alpha is still full, so the first lower value shows up a frame later, at 2.1.
    // The tolerance is half a frame, which leaves room for the rounding of repeatedly added
    // tenths.
    EXPECT_NEAR(fadeStarted, 2.1, 0.051) << "the first frame after 2 s";
    // The window from 2.99 to 3.11 admits the frame at 3.0 and the one at 3.1, as rounding decides
    // which of them reaches the end.
    EXPECT_NEAR(faded, 3.05, 0.06) << "gone from sight at 3 s (a frame is 0.1 s)";
    EXPECT_GT(gone, faded);
    EXPECT_LT(gone, faded + 0.25) << "and destroyed as the effect manager lets the fade go";
    EXPECT_TRUE(GetRollingFigures().empty());
    figure->Release();
}

TEST_F(WorldMapFigureTest, ASavedFigureKeepsItsRecordAndStartsNoSecondFade) {
    // No minions were set as present, so the region shows no stack of workers; a death figure is
    // made all the same.
    mTable->SpawnDeathFigure(kWorker, Region(0));
    ASSERT_EQ(GetRollingFigures().size(), 1u);
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(0x4, 0));
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(&file));
    GetRollingFigures()[0]->Save(out);
    out.CloseLayer();
    std::string text(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
    EXPECT_NE(text.find("MinionID=" + std::to_string(kWorker) + "\n"), std::string::npos);
    EXPECT_EQ(text.find("InRealTime"), std::string::npos) << "the game was not paused";

    // The saved record lacks the flag, so it is added by hand to cover reading it. The second line
    // is foreign to the figure and marks where its block ends.
    text += "InRealTime\nNextBlock\n";
    TFixedFileBuf in;
    ASSERT_TRUE(in.Open(reinterpret_cast<unsigned char*>(text.data()), int(text.size()), 0x2));
    TAsciiInFilter filter;
    ASSERT_TRUE(filter.Open(&in));
    auto* loaded = dynamic_cast<TEntRollingFigure*>(Make(kRollingFigure));
    ASSERT_NE(loaded, nullptr);
    // The current keyword line is shared between readers, so it is cleared before the load.
    // Afterwards it still holds the line at which Load stopped, which the check on "NextBlock"
    // relies on.
    ResetKeywordLine();
    loaded->Load(filter);
    filter.CloseLayer();
    EXPECT_EQ(loaded->GetMinionID(), kWorker);
    EXPECT_TRUE(loaded->IsInRealTime());
    EXPECT_TRUE(loaded->WasLoaded());
    EXPECT_STREQ(GetKeywordText(), "NextBlock") << "the block ends at the first line it does not know";
    // The rolling figure's own description names no model, so the clump has to come from the
    // minion whose id was loaded.
    ASSERT_NE(loaded->GetClump(), nullptr) << "the minion's model";
    loaded->AddToWorld();
    EXPECT_EQ(loaded->GetFade(), nullptr) << "a loaded figure starts no fade of its own";
    loaded->Destroy();
}

TEST_F(WorldMapFigureTest, FinishingAllFadesEndsEveryFigure) {
    mTable->SpawnDeathFigure(kWorker, Region(0));
    mTable->SpawnDeathFigure(kGuard, Region(0));
    ASSERT_EQ(GetRollingFigures().size(), 2u);
    FinishAllRollingFigureFades();
    // No frame has run since the call, so the figures are still listed and still hold their fades,
    // now finished.
    for (const TEntRollingFigure* figure : GetRollingFigures()) EXPECT_TRUE(figure->GetFade()->IsFinished());
}

TEST_F(WorldMapFigureTest, IndicatorsRiseAndFadeAndARegionsOneEndsOffTheWorldMap) {
    AddDescription(kAct, "ActOfInfamy");
    TEntity* act = Make(kAct, TVector3(3.0f, 4.0f, 0.0f));
    TWorldMapIndicator* outcome = CreateActOutcomeIndicator(dynamic_cast<TEntActOfInfamy*>(act), true);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FLOAT_EQ(outcome->GetSprite().mUVTopLeft.y, 0.25f) << "success is the second quarter";
    // The outcome indicator lives for 2 s. Two updates of one second bring the time left to
    // exactly 0, which still counts as running; a further 0.01 takes it below.
    EXPECT_TRUE(outcome->Update(1.0f));
    EXPECT_NEAR(outcome->GetSprite().mPosition.z, 4.55f, 1e-4f);
    EXPECT_EQ(outcome->GetSprite().mAlpha, 255) << "full at half time";
    EXPECT_TRUE(outcome->Update(1.0f));
    EXPECT_NEAR(outcome->GetSprite().mPosition.z, 5.0f, 1e-4f);
    EXPECT_FALSE(outcome->Update(0.01f)) << "over once the time is below 0";
    act->Destroy();

    EXPECT_EQ(ShowRegionActivityIndicator(Region(0)), nullptr) << "not while the world map is closed";
    auto* sprite = new TIndicatorSprite;
    // The last argument ties the indicator to the open world map. It ends at the first update
    // although its 3 s delay has barely begun, so the map is checked ahead of the delay.
    auto* activity = new TWorldMapIndicator(sprite, 3.0f, 6.0f, 5.0f, 10.0f, true);
    EXPECT_FALSE(activity->Update(0.1f)) << "a region's indicator ends outside the world map";
    auto* delayed = new TWorldMapIndicator(new TIndicatorSprite, 3.0f, 6.0f, 5.0f, 10.0f, false);
    // Two of the three seconds of delay have passed, so the sprite is still invisible and the 6 s
    // of display time are untouched.
    EXPECT_TRUE(delayed->Update(2.0f));
    EXPECT_EQ(delayed->GetSprite().mAlpha, 0) << "nothing changes while the delay runs";
    EXPECT_FLOAT_EQ(delayed->GetTimeLeft(), 6.0f);
}

// The outcome indicators standing in the table's 2D world.
int32_t OutcomeIndicators(TWorldMapTableScene* table) {
    // Counts sprites of this type whatever raised them, so the test compares the number before and
    // after.
    int32_t count = 0;
    for (const T2DClump* object : table->Get2DWorld()->GetObjects())
        if (dynamic_cast<const TIndicatorSprite*>(object)) ++count;
    return count;
}

TEST_F(WorldMapFigureTest, AnActThatRestartsByItselfRaisesNoOutcomeIndicatorButOneWithoutDoesAtEachSuccess) {
    // With no chance of perishing, the act succeeds at each completion and the minion stays for
    // the next one; the expected cash and counts depend on it.
    constexpr uint32_t kSafe = 60703;
    AddMinion(kSafe, "ChanceOfPerishing=0\nPerishModifier=0\n");
    const struct {
        const char* text;
        int32_t indicators;
    } cases[] = {{"AutoRestart\n", 0}, {"MaxNumberOfCompletions=0\nDelayBetweenCompletions=0\n", 3}};
    for (uint32_t i = 0; i < 2; ++i) {
        // Each case gets an act and a region of its own, so the minion sent for the first does not
        // take part in the second.
        const std::string text =
            "RegionID=" + std::to_string(kFirstRegion + 1 + i) + "\nDuration=5\nCashReward=10\n" + cases[i].text;
        AddDescription(kAct + i, "ActOfInfamy", text);
        auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct + i));
        ASSERT_NE(act, nullptr);
        act->AddToGame(GetGameSession()->GetLocalPlayer());
        Arrive(Region(1 + i), kSafe);
        const int32_t before = OutcomeIndicators(mTable);
        const int32_t cash = GetWorldDominationManager()->GetCashToReturn();
        for (int completion = 0; completion < 3; ++completion) {
            // An act that restarts by itself is already running here and skips this step. The
            // other one gets a frame to pass its delay and is then begun by hand.
            if (act->GetState() != TEntActOfInfamy::Running) {
                Frame(act, 1.0);
                act->BeginAct();
            }
            // Six seconds exceed the duration of 5, so a single frame completes the act.
            Frame(act, 6.0);
        }
        EXPECT_EQ(act->GetCompleted(), 3) << text;
        // Three completions at a reward of 10 make 30 in both cases, which shows that the
        // self-restarting act succeeded too and merely raised no indicator.
        EXPECT_EQ(GetWorldDominationManager()->GetCashToReturn() - cash, 30) << text;
        EXPECT_EQ(OutcomeIndicators(mTable) - before, cases[i].indicators) << text;
        act->Destroy();
    }
}

} // namespace

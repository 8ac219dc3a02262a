// Hallucinogenic Powder (objects that look harmless for a while) and Facade
// of Normality (a harmless-looking henchman).
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/IllusionAbilities.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/MinionTestSupport.h"

#include <string>

namespace {

using namespace minionstest;

constexpr uint32_t kBasic = 100;
constexpr uint32_t kCrate = 101;

// Gives each test a local player and one henchman with a threat rating of 8. The descriptions are
// added before the entities made from them.
class IllusionAbilityTest : public TMinionFixture {
protected:
    // The test's changes to the shared ability table go with it.
    THenchmanAbilityTableKeeper mAbilityTable;
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        AddDescription(kBasic, "Minion",
                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\nThreatRating=8\n"
                       "AdvancementSchemeType=Basic\n");
        AddDescription(kCrate, "Object", "---\nHealth=10\nEvidenceRating=10\nValueRating=20\nThreatRating=30\n");
        // The reward is set here so that the facade test can tell it was read from the ability
        // table.
        GetHenchmanAbility(TFacadeOfNormalityAbility::kAbility).mEvilPointReward = 9.0f;
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(10.0f, 10.0f, 0.0f));
    }
    // The entities go first, while what the base fixture set up for them still stands.
    void TearDown() override {
        DestroyAllEntities();
        TMinionFixture::TearDown();
    }
    TPlayer* mPlayer = nullptr;
    TEntMinion* mHenchman = nullptr;
};

TEST_F(IllusionAbilityTest, OneFigurePerOneAndAHalfUnitsOfTheCircleAtLeastOne) {
    struct TCase {
        float radius;
        int figures;
    } cases[] = {{0.0f, 1}, {0.2f, 1}, {1.0f, 4}, {3.0f, 12}};
    for (const TCase& c : cases) EXPECT_EQ(THallucinogenicPowderAbility::FigureCount(c.radius), c.figures) << c.radius;
}

TEST_F(IllusionAbilityTest, ALoadedPowderScalesItsObjectsOnceAndEndsWhenTheTimeIsUp) {
    auto* crate = dynamic_cast<TEntBuildingBlock*>(
        CreateEntity(kCrate, TVector3(12.0f, 10.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(mPlayer);
    std::string record =
        "EffectStarted=true\nTimeUntilExpiry=0.500000\nHallucinatoryObject=" + std::to_string(crate->GetEntityID()) +
        "\n";
    std::vector<THallucinogenicPowderAbility*> orders;
    // Two powders are loaded from the same record and name the same crate. Its ratings of 10, 20
    // and 30 must drop to 1, 2 and 3 once, not once for each powder.
    for (int load = 0; load < 2; ++load) {
        auto* order = static_cast<THallucinogenicPowderAbility*>(CreateMinionOrder(59));
        enttest::TTextSource source(record);
        order->Load(source.Filter());
        order->PostLoad();
        orders.push_back(order);
    }
    EXPECT_TRUE(orders[0]->IsEffectStarted());
    ASSERT_EQ(orders[1]->GetRecords().size(), 1u);
    EXPECT_FLOAT_EQ(crate->GetRating(0), 1.0f) << "a tenth, not a hundredth, after two loads";
    EXPECT_FLOAT_EQ(crate->GetRating(1), 2.0f);
    EXPECT_FLOAT_EQ(crate->GetRating(2), 3.0f);

    enttest::TTextSink sink;
    orders[1]->Save(sink.Filter());
    // The comparison starts at EffectStarted, leaving out whatever the order writes before it. The
    // rest must match to the letter, including the six decimals of the time.
    EXPECT_EQ(sink.Text().substr(sink.Text().find("EffectStarted")), record);

    orders[0]->Cancel();
    // The test's own reference keeps the order readable after it has cancelled itself, until the
    // Release below. The ticks add up to 0.7 against 0.5 left: the first leaves 0.1, the second
    // passes the end.
    orders[1]->AddRef();
    orders[1]->Tick(0.4f);
    EXPECT_FALSE(orders[1]->IsDeleted());
    orders[1]->Tick(0.2f);
    orders[1]->Tick(0.1f);
    EXPECT_TRUE(orders[1]->IsDeleted()) << "the powder cancels itself when its time is up";
    orders[1]->Release();
    EXPECT_FLOAT_EQ(crate->GetRating(2), 30.0f) << "the ended powder gives the ratings back";
}

TEST_F(IllusionAbilityTest, ThePulseRunsBetweenCyanAndRed) {
    THallucinationColour start = THallucinogenicPowderAbility::PulseColour(0.0f);
    // The argument is pi / 2, where a sine peaks, so the two samples are the ends of the pulse.
    THallucinationColour peak = THallucinogenicPowderAbility::PulseColour(1.5707964f);
    EXPECT_FLOAT_EQ(start.g, 0.7f);
    EXPECT_NEAR(peak.r, 0.6f, 1e-5f);
    EXPECT_NEAR(peak.g, 0.3f, 1e-5f);
}

TEST_F(IllusionAbilityTest, FacadeOfNormalityHidesTheThreatForThirtySeconds) {
    enttest::TGameTimeStepper clock;
    ASSERT_FLOAT_EQ(mHenchman->GetRating(2), 8.0f);
    auto* order = new TFacadeOfNormalityAbility;
    // Assigning the order is enough to hide the threat: the rating is 0 before the first Process.
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FLOAT_EQ(mHenchman->GetRating(2), 0.0f);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 9.0f);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_NE(mHenchman->GetMovementFlags() & 0x100u, 0u);
    clock.Step(29.0);
    EXPECT_FALSE(order->Process(mHenchman));
    // 29 + 1.5 = 30.5 seconds, just past the thirty. Process returns false while the facade lasts
    // and true once it is over.
    clock.Step(1.5);
    EXPECT_TRUE(order->Process(mHenchman));
    // The test leaves the order itself, and then checks that both the rating and the movement flag
    // are back as they were.
    mHenchman->LeaveOrder();
    EXPECT_FLOAT_EQ(mHenchman->GetRating(2), 8.0f) << "the description's threat comes back";
    EXPECT_EQ(mHenchman->GetMovementFlags() & 0x100u, 0u);
}

} // namespace

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"
#include "DravexGame/Visuals/SpecialEffects/FlyingModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"

namespace {

TEST_F(IllusionAbilityTest, ThePowderCirclesAnObjectWithFiguresUnderItsLightUntilItEnds) {
    // Supplies a model of radius 1 as text in place of a file; other names are declined. The
    // source is static and would outlive the test, so it is taken out again at the end.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "fx_crate.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddDescription(kCrate + 1, "Object", "Filename=fx_crate.gr2\n---\nHealth=10\n");
    auto* crate = dynamic_cast<TEntBuildingBlock*>(
        CreateEntity(kCrate + 1, TVector3(12.0f, 10.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(mPlayer);
    if (!crate->GetClump()) crate->CreateClump();
    ASSERT_FLOAT_EQ(crate->GetDescription()->GetModelRadius(), 1.0f);
    TLightingBase* own = crate->GetClump()->GetLighting();

    auto* order = static_cast<THallucinogenicPowderAbility*>(CreateMinionOrder(59));
    enttest::TTextSource source("EffectStarted=true\nTimeUntilExpiry=30.000000\nHallucinatoryObject=" +
                                std::to_string(crate->GetEntityID()) + "\n");
    order->Load(source.Filter());
    order->PostLoad();
    ASSERT_EQ(order->GetRecords().size(), 1u);
    const auto& figures = order->GetRecords()[0].mFigureModels;
    ASSERT_EQ(figures.size(), 4u) << "2 pi / 1.5";
    // Four figures stand a quarter turn apart, so the second starts at pi / 2. Their life is the
    // 30 seconds the loaded record has left.
    EXPECT_FLOAT_EQ(figures[1]->mOrbitAngle, 3.1415927f / 2.0f);
    EXPECT_FLOAT_EQ(figures[0]->mLife, 30.0f);
    EXPECT_FLOAT_EQ(figures[0]->mBobFactor, 4.0f);
    EXPECT_EQ(crate->GetClump()->GetLighting(), order->GetLightControl()) << "forced to the powder's light";

    order->Tick(1.0f);
    EXPECT_FLOAT_EQ(order->GetLightControl()->GetDiffuse().r, order->GetColour().r);
    // The test holds no reference to this order, so neither the order nor its figures are used
    // after the cancel.
    order->Cancel();
    EXPECT_NE(crate->GetClump()->GetLighting(), static_cast<TLightingBase*>(nullptr));
    EXPECT_FALSE(crate->IsLightingPinned()) << "its own lighting again";
    (void)own;
    TElementClump::SetModelSource(nullptr);
}

} // namespace

// The indicator models over a character: how long they last, where they
// are drawn and which way their texture scrolls.
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"
#include "DravexGame/Visuals/SpecialEffects/IndicatorEffects.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/Resources/Resource.h"

namespace {

using namespace enttest;

class IndicatorEffectTest : public TEntityFixture {
protected:
    // The base fixture is set up before the special-effects globals and torn down after them, so
    // the two nest. Every indicator made in a test therefore starts with both in place.
    void SetUp() override {
        TEntityFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        AddDescription(720, "Object", "---\nHealth=10\n---\n");
        mHenchman = Make(720);
        // The henchman needs a clump because indicators take their placement from it, and the roar
        // indicator ends as soon as it is gone.
        mHenchman->SetClump(new TEntityElementClump);
        TMatrix4 placed = TMatrix4::StaticI;
        // Row 3 of the matrix holds the translation, so the model stands at x = 4, y = 6. The
        // later checks on world[3][0] look for this 4.
        placed[3][0] = 4.0f;
        placed[3][1] = 6.0f;
        mHenchman->GetClump()->SetWorldTrans(placed);
    }
    void TearDown() override {
        DestroySpecialEffectsGlobals();
        TEntityFixture::TearDown();
    }
    TEntity* mHenchman = nullptr;
    // As a member it is built before SetUp runs and destroyed after TearDown, so the layer
    // outlives the effects globals.
    effecttest::TScopedSpriteLayer mLayer{EffectSpriteLayer}; // where the combo count is drawn
};

TEST_F(IndicatorEffectTest, TheRoarIndicatorLastsItsThreeSecondsAndEndsWithTheModel) {
    auto* roar = new TAlertBroadcastIndicator(mHenchman);
    EXPECT_EQ(roar->GetModelID(), TResource::StrToID("Indicator_AlertBroadcast_A.GR2"));
    // Three steps of 1.0 bring the remaining life to exactly zero, which still counts as alive.
    // Only the extra 0.01 takes it below zero and makes Update return false.
    for (int second = 0; second < 3; ++second) EXPECT_TRUE(roar->Update(1.0f)) << second;
    EXPECT_FLOAT_EQ(roar->GetTextureOffset(), -3.0f) << "the texture scrolls one unit a second";
    EXPECT_FALSE(roar->Update(0.01f)) << "the first update below zero ends it";

    auto* second = new TAlertBroadcastIndicator(mHenchman);
    EXPECT_TRUE(second->Update(0.5f));
    // Only 0.5 s of the three has been used here, so the false result below can come from the
    // missing clump alone and not from the time.
    mHenchman->SetClump(nullptr);
    EXPECT_FALSE(second->Update(0.01f)) << "the henchman lost its model";
}

TEST_F(IndicatorEffectTest, TheRetinueIndicatorIsScaledToItsRadiusAndScrollsTheOtherWay) {
    // The scale is the radius divided by 10: a radius of 10 leaves the model at its own size, and
    // 25 gives 2.5.
    struct {
        float radius;
        float scale;
    } cases[] = {{10.0f, 1.0f}, {25.0f, 2.5f}};
    for (const auto& c : cases) {
        auto* gather = new TAlertBroadcastIndicator(mHenchman, 8.0f, c.radius);
        EXPECT_FLOAT_EQ(gather->GetLifetime(), 8.0f);
        EXPECT_TRUE(gather->Update(0.5f));
        // Half a second gives +0.5, where the roar's offset runs negative at the same speed of one
        // unit a second.
        EXPECT_FLOAT_EQ(gather->GetTextureOffset(), 0.5f);
        const TMatrix4& world = gather->GetWorldTransform();
        // The henchman's matrix has no rotation or scale of its own, so element [0][0] is the
        // indicator's scale. The translation must stay at 4 for both radii, which shows that the
        // scale does not multiply the position.
        EXPECT_FLOAT_EQ(world[0][0], c.scale);
        EXPECT_FLOAT_EQ(world[3][0], 4.0f) << "placed at the henchman";
        ASSERT_NE(gather->GetClump(), nullptr);
        EXPECT_TRUE(GetWorldGrid().IsInScene(gather->GetClump())) << "the model stands in the scene";
        EXPECT_FLOAT_EQ(gather->GetClump()->GetWorldTrans()[0][0], c.scale);
    }
}

// Each indicator draws with its own copy of "AnimatingLights", whose texture
// follows that indicator's scrolling.
TEST_F(IndicatorEffectTest, EachIndicatorDrawsAnAnimatingLightsCopyScrolledByItsOwnMatrix) {
    // The materials are created before the indicators, since the state each indicator draws with
    // is copied from one of them, and are destroyed only after the last comparison with the
    // original.
    CreateEffectMaterials();
    TRenderState* lights = GetEffectMaterial("AnimatingLights");
    ASSERT_NE(lights, nullptr);
    auto* first = new TAlertBroadcastIndicator(mHenchman);
    auto* second = new TAlertBroadcastIndicator(mHenchman, 8.0f, 10.0f);
    // Both forms of the constructor are covered: the plain roar and the one given a lifetime and a
    // radius.
    for (TIndicatorEffect* indicator : {first, second}) {
        TRenderState* state = indicator->GetRenderState();
        ASSERT_NE(state, nullptr);
        EXPECT_NE(state, lights) << "a copy, not the shared material";
        EXPECT_EQ(indicator->GetClump()->GetRenderState(), state);
        EXPECT_EQ(state->GetStage(0).mTexture, lights->GetStage(0).mTexture);
        // This compares addresses, not values. The state points at the indicator's own matrix, so
        // scrolling shows without another copy, and the matrix has to live as long as the state is
        // drawn with it.
        EXPECT_EQ(state->GetStage(0).mTextureTransform, &indicator->GetTextureMatrix());
    }
    DestroyEffectMaterials();
}

TEST_F(IndicatorEffectTest, TheTrapIndicatorFloatsOverTheCharacterUntilItIsNoLongerActive) {
    // A plain object from the same description is enough as the trap, because the test only checks
    // that the indicator hands the same pointer back.
    TEntity* trap = Make(720);
    auto* indicator = new TDeactivateTrapIndicator(mHenchman, trap);
    EXPECT_EQ(indicator->GetModelID(), TResource::StrToID("Indicator_DeactivateTrap_A.GR2"));
    EXPECT_EQ(indicator->GetTrap(), trap);
    EXPECT_TRUE(indicator->Update(0.5f));
    // Nothing in the fixture raises the henchman above z = 0, so 1.5 is the height the indicator
    // adds.
    EXPECT_FLOAT_EQ(indicator->GetWorldTransform()[3][2], 1.5f);
    EXPECT_FLOAT_EQ(indicator->GetWorldTransform()[0][0], 1.0f) << "no scaling";
    mHenchman->Destroy();
    EXPECT_FALSE(indicator->Update(0.01f));
}

// The number shown is the combo less one, five at most; the title strip's
// band goes up as the number grows.
TEST_F(IndicatorEffectTest, ATrapComboShowsItsNumberAndTitleBandThenFades) {
    // With z at 0, the heights checked below are the indicator's own offsets above the character.
    mHenchman->SetPosition(TVector3(4.0f, 6.0f, 0.0f));
    TImageSet images;
    images.AddImage("Indicator_TrapCombo_Icon_A_01", TRectangle(0.0f, 0.25f, 0.0f, 0.25f), 7, 64, 64);
    // The strip covers the whole 0 to 1 range vertically, so the expected band tops can be read
    // directly as fractions of it, each band being 0.2 high.
    images.AddImage("Indicator_TrapCombo_Titles_A_01", TRectangle(0.5f, 1.0f, 0.0f, 1.0f), 7, 128, 160);
    // Each number gets a different left edge, 0.1 for 1 up to 0.5 for 5, so comparing XMin is
    // enough to tell which picture was chosen.
    for (int n = 1; n <= 5; ++n)
        images.AddImage(("Indicator_TrapCombo_Numbers_A_0" + std::to_string(n)).c_str(),
                        TRectangle(0.1f * float(n), 0.1f * float(n + 1), 0.5f, 0.75f), 7, 32, 32);
    struct Case {
        int32_t mCombo;
        int32_t mNumber;
        float mBandTop;
    };
    // The band top is (5 - number) * 0.2. A combo of 2 shows 1 and takes the band at 0.8; 6 shows
    // 5 and takes the band at 0. A combo of 9 would give 8, so it is held at 5 and uses the same
    // band.
    for (const Case& c : {Case{2, 1, 0.8f}, Case{6, 5, 0.0f}, Case{9, 5, 0.0f}}) {
        SCOPED_TRACE(c.mCombo);
        auto* combo = new TTrapComboIndicator(mHenchman, c.mCombo, &images, 0);
        const std::string number = "Indicator_TrapCombo_Numbers_A_0" + std::to_string(c.mNumber);
        EXPECT_EQ(combo->GetNumber().GetStageUVRect(0).XMin, images.GetUVRect(images.GetLabelID(number.c_str())).XMin);
        EXPECT_FLOAT_EQ(combo->GetTitle().GetStageUVRect(0).YMin, c.mBandTop);
        EXPECT_FLOAT_EQ(combo->GetTitle().GetStageUVRect(0).YMax, c.mBandTop + 0.2f);
        combo->SetFinished();
    }

    // Variant 0: five times the base size, rising a unit a second for 3 s.
    auto* rising = new TTrapComboIndicator(mHenchman, 3, &images, 0);
    // The icon picture is 64 pixels high, and five times that, divided by the pixels per unit, is
    // its height in the world.
    const float icon = 5.0f * 64.0f / TTrapComboIndicator::kPixelsPerUnit;
    EXPECT_FLOAT_EQ(rising->GetIcon().GetHalfHeight() * 2.0f, icon);
    EXPECT_FLOAT_EQ(rising->GetIcon().GetPosition().z, 2.7f);
    // The number and title offsets are fractions of the icon's height, so the spacing grows with
    // the scale. The 0.234375 is 15 of the icon's 64 pixels.
    EXPECT_FLOAT_EQ(rising->GetNumber().GetPosition().z, 2.7f + 0.234375f * icon);
    EXPECT_FLOAT_EQ(rising->GetTitle().GetPosition().z, 2.7f + 1.1f * icon);
    EXPECT_EQ(rising->GetIcon().GetWorld(), EffectSpriteLayer);
    EXPECT_TRUE(rising->Update(1.5f));
    EXPECT_FLOAT_EQ(rising->GetIcon().GetPosition().z, 4.2f);
    EXPECT_TRUE(rising->Update(1.5f));
    // The top byte of the colour is its alpha. This update draws with the life left by the
    // previous one, 1.5 of 3 s, so the alpha is 255 * 0.5 = 127.5, cut to 127.
    EXPECT_EQ(rising->GetTitle().GetColour() >> 24, 127u) << "drawn with half its life left";
    EXPECT_FALSE(rising->Update(0.01f)) << "ends once its life is below zero";

    // Variant 1: grows from half the base size by five a second for 2 s.
    auto* growing = new TTrapComboIndicator(mHenchman, 3, &images, 1);
    EXPECT_FLOAT_EQ(growing->GetScale(), 0.5f);
    EXPECT_TRUE(growing->Update(1.0f));
    // One second at five a second adds 5 to the starting 0.5.
    EXPECT_FLOAT_EQ(growing->GetScale(), 5.5f);
    EXPECT_FLOAT_EQ(growing->GetIcon().GetPosition().z, 2.7f) << "it does not rise";
    // The two steps add up to 2.01 s, just past the 2 s life. Stopping at exactly 2 would leave
    // the indicator alive.
    EXPECT_FALSE(growing->Update(1.01f));
}

} // namespace

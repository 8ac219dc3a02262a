// A damaged object's look: the emitters by damage and status, the burnt
// patch under it, and the scorch mark it leaves, saved with the level.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/SpecialEffects/ObjectDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/WorldSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Damages a cabinet on a small grid and checks what its damage effect shows, then what remains
// once the cabinet is gone. Damage goes in through the object's health; the effect turns it into
// emitters and a patch whose alpha follows the damage. When the object is destroyed, the next
// passes of the effects globals let the effect see it and drop out, leaving a scorch mark in the
// registry of things saved with the level. The last tests take such marks through their text form
// and back.
constexpr uint32_t kCabinet = 75005;

class ObjectDamageTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        GetWorldGrid().CreateGrid(16, 16);
        mMadeGrid = true;
        CreateSpecialEffectsGlobals(nullptr);
        InitEffectInterface();
        // These prototypes count their starts, so a test can tell an emitter that keeps running
        // from one started again.
        effecttest::AddCountedPrototypes({"NORMAL", "SMOKE", "FIRE", "SPARKS"});
        AddDescription(kCabinet, "Object", "Health=100\n");
        mCabinet = dynamic_cast<TEntObject*>(Make(kCabinet, TVector3(8.0f, 8.0f, 0.0f)));
        ASSERT_NE(mCabinet, nullptr);
        // The fixture's own reference keeps the pointer usable after a test destroys the cabinet;
        // TearDown still clears its tiles and then releases it.
        mCabinet->AddRef();
        // Two columns by three rows.
        for (int row = 3; row <= 5; ++row)
            for (int column = 4; column <= 5; ++column)
                mCabinet->GetCoveredTiles().push_back(GetWorldGrid().GetTile(column, row));
    }
    void TearDown() override {
        // The tile pointers go first, before the base fixture tears down the world they point
        // into.
        mCabinet->GetCoveredTiles().clear();
        CreateDynamicSerialisedTasks(); // empties the queue
        DestroySpecialEffectsGlobals();
        ShutdownEffectInterface();
        mCabinet->Release();
        TEntityFixture::TearDown();
    }
    // Damage from full health to the fraction.
    TObjectDamageEffect* DamageTo(float damage) {
        // Full health is 100, so the fraction times 100 is the health left. Only the difference is
        // applied: going from 0.5 to 1.0 takes off another 50, not 100. The fraction asked for
        // should not be below the present damage.
        const float health = mCabinet->GetAttributeFraction(TEntObject::AttributeHealth) * 100.0f;
        mCabinet->ApplyDamage(health - (1.0f - damage) * 100.0f, TEntObject::AttributeHealth, 0, false);
        TObjectDamageEffect* effect = TObjectDamageEffect::Find(mCabinet);
        // An update of zero seconds brings the emitters and the patch up to date without letting
        // time pass.
        if (effect) effect->Update(0.0f);
        return effect;
    }
    // The alpha is the top byte of the sprite's first colour.
    static uint32_t PatchAlpha(const TObjectDamageEffect* effect) {
        return effect->GetScorchSprite()->GetColour(0) >> 24;
    }
    TEntObject* mCabinet = nullptr;
};

TEST_F(ObjectDamageTest, HalfDamageSmokesByStatusAndFullDamageBurnsUntilRepaired) {
    TObjectDamageEffect* effect = DamageTo(0.5f);
    ASSERT_NE(effect, nullptr) << "the first damage shows";
    EXPECT_EQ(effect->GetScorchSize(), TVector2(6.5f, 4.5f)) << "rows x 2 + 0.5 by columns x 2 + 0.5";
    // Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(PatchAlpha(effect), 127u);
    EXPECT_NE(effect->GetNormalEffect(), nullptr);
    EXPECT_EQ(effect->GetSmokeEffect(), nullptr);
    EXPECT_EQ(mCabinet->GetClump() ? mCabinet->GetClump()->GetLighting() : effect->GetLighting(),
              effect->GetLighting());

    // The bit is added to the status, so the other bits stay as they are.
    mCabinet->SetStatus(mCabinet->GetStatus() | 1);
    effect->Update(0.1f);
    EXPECT_NE(effect->GetSmokeEffect(), nullptr) << "status bit 0 smokes";
    EXPECT_EQ(effect->GetNormalEffect(), nullptr);

    DamageTo(1.0f);
    EXPECT_NE(effect->GetFireEffect(), nullptr);
    EXPECT_EQ(effect->GetSmokeEffect(), nullptr);
    EXPECT_EQ(effecttest::CountStarts("FIRE"), 1);
    // Set on the effect directly, past the object's health. Status bit 0 is still set, so smoke
    // returns beside the fire that keeps burning.
    effect->SetDamage(0.9f);
    EXPECT_NE(effect->GetFireEffect(), nullptr) << "only no damage puts the fire out";
    EXPECT_NE(effect->GetSmokeEffect(), nullptr);
    effect->SetDamage(0.0f);
    EXPECT_EQ(effect->GetFireEffect(), nullptr);
    EXPECT_EQ(PatchAlpha(effect), 0u);
}

TEST_F(ObjectDamageTest, TheObjectsEndLeavesAScorchMarkThatFadesOverItsLastFiveSeconds) {
    TObjectDamageEffect* effect = DamageTo(0.8f);
    ASSERT_NE(effect, nullptr);
    mCabinet->Destroy();
    GetSpecialEffectsGlobals()->Process(); // the effect sees the object gone
    GetSpecialEffectsGlobals()->Process(); // and is dropped
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 1u);
    auto* mark = dynamic_cast<TPersistentScorchMark*>(TDynamicSerialise::GetRegistry().front());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetTimeLeft(), TPersistentScorchMark::kLifetime);
    // 0.8 of 255 is 204: the mark takes over the strength of the damage at the object's end.
    EXPECT_EQ(mark->GetAlpha(), 204u);
    EXPECT_EQ(mark->GetTile(), GetWorldGrid().GetTile(4, 4));
    // After 117.5 s there are 2.5 s left, half of the fading time, so 204 drops to 102. The next
    // step of 2.6 s passes the end, and Update reports it by returning false.
    EXPECT_TRUE(mark->Update(117.5f));
    EXPECT_EQ(mark->GetAlpha(), 102u) << "half of the last five seconds";
    EXPECT_FALSE(mark->Update(2.6f));
}

TEST_F(ObjectDamageTest, AMarkIsSavedAsTextAndComesBackAtItsStrength) {
    // Commas part the fields, so the vectors use bars inside their brackets. With 60 s left the
    // fade has not begun, and the alpha is the full 0.8 of 255.
    const std::string saved = "TPersistentScorchMark:m_fTimeLeft=60.000000,m_fDamage=0.800000,m_vPos=(8.|8.04|0.),"
                              "m_vSize=(6.5|4.5)";
    auto* made = static_cast<TDynamicSerialise*>(
        TClassIDFactory::CreateClassAs("TPersistentScorchMark", TDynamicSerialise::CLASS_ID));
    ASSERT_NE(made, nullptr);
    made->LoadStringA(TString(saved.c_str()));
    auto* mark = dynamic_cast<TPersistentScorchMark*>(made);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetAlpha(), 204u);
    ASSERT_NE(mark->GetSprite(), nullptr);
    EXPECT_EQ(mark->GetSprite()->GetPosition(), TVector3(8.0f, 8.04f, 0.0f));
    TString text;
    made->SaveString(text);
    EXPECT_STREQ(text.GetData(), saved.c_str()) << "byte for byte";

    auto* outside = static_cast<TDynamicSerialise*>(
        TClassIDFactory::CreateClassAs("TPersistentScorchMark", TDynamicSerialise::CLASS_ID));
    // An x of -50 lies off the grid. The mark ends at its first update although it has 60 s left.
    // Whole numbers without a decimal point are read too.
    outside->LoadStringA(TString("TPersistentScorchMark:m_fTimeLeft=60,m_fDamage=1,m_vPos=(-50|8|0),m_vSize=(1|1)"));
    EXPECT_FALSE(dynamic_cast<TPersistentScorchMark*>(outside)->Update(0.1f)) << "no tile";
}

// A patch's extent along the world's x and y axes.
TVector2 Extent(const TBaseSprite& sprite) {
    // The half sizes are doubled, then each side is spread over x and y by its axis; the absolute
    // values make the axis direction irrelevant. A 4.5 by 2.5 sprite whose width runs along y
    // gives an extent of (2.5, 4.5).
    const TVector2 size(2.0f * sprite.GetHalfWidth(), 2.0f * sprite.GetHalfHeight());
    const TVector3 &width = sprite.GetWidthAxis(), &height = sprite.GetHeightAxis();
    return TVector2(std::fabs(width.x) * size.x + std::fabs(height.x) * size.y,
                    std::fabs(width.y) * size.x + std::fabs(height.y) * size.y);
}

// An object two columns wide and one row deep leaves a mark that is not
// square: saved as the level saves it and read back as the level reads it,
// the mark lies along the same axes.
TEST_F(ObjectDamageTest, ANonSquareMarkComesBackAlongTheSameAxes) {
    // Replaces the fixture's footprint of two by three, so that swapped axes would show: the sides
    // are 2 x 2 + 0.5 and 1 x 2 + 0.5.
    mCabinet->GetCoveredTiles().clear();
    for (int column = 4; column <= 5; ++column)
        mCabinet->GetCoveredTiles().push_back(GetWorldGrid().GetTile(column, 3));
    ASSERT_NE(DamageTo(0.6f), nullptr);
    mCabinet->Destroy();
    GetSpecialEffectsGlobals()->Process();
    GetSpecialEffectsGlobals()->Process();
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 1u);
    auto* left = dynamic_cast<TPersistentScorchMark*>(TDynamicSerialise::GetRegistry().front());
    ASSERT_TRUE(left && left->GetSprite());
    const TVector2 extent = Extent(*left->GetSprite());
    EXPECT_EQ(extent, TVector2(4.5f, 2.5f)) << "two columns along x, one row along y";
    TString text;
    left->SaveString(text);

    auto* read = static_cast<TDynamicSerialise*>(
        TClassIDFactory::CreateClassAs("TPersistentScorchMark", TDynamicSerialise::CLASS_ID));
    ASSERT_NE(read, nullptr);
    read->LoadStringA(text);
    auto* mark = dynamic_cast<TPersistentScorchMark*>(read);
    ASSERT_TRUE(mark && mark->GetSprite());
    // Extents are compared rather than stored sizes, because a size alone does not tell which way
    // the patch lies.
    EXPECT_EQ(Extent(*mark->GetSprite()), extent) << text.GetData();
    EXPECT_EQ(mark->GetSprite()->GetPosition(), left->GetSprite()->GetPosition());
}

} // namespace

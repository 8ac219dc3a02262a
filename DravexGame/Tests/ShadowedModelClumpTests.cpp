#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "Middleware/TarnGraphics/ShadowObject.h"

#include <cfloat>

using namespace enttest;

namespace {

// A clump with a 2 × 2 × 2 box whose base stands at height 4.
class TBoxClump : public TShadowedModelClump {
public:
    explicit TBoxClump(TEntity* owner) : TShadowedModelClump(owner) {
        mBoundsMin = TVector3(-1, -1, 4);
        mBoundsMax = TVector3(1, 1, 6);
        mRadius = 2.0f;
    }
};

class ShadowedModelClumpTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(30100, "BuildingBlock", "Health=5\n");
        mOwner = Make(30100);
    }
    TEntity* mOwner = nullptr;
};

} // namespace

TEST_F(ShadowedModelClumpTest, ShadowFollowsTheDescriptionUnlessForced) {
    TBoxClump clump(mOwner);
    EXPECT_EQ(clump.GetShadowObject(), nullptr); // the description casts none
    clump.mForceShadow = true;
    clump.SetShadowEnabled(true);
    ASSERT_NE(clump.GetShadowObject(), nullptr);
    EXPECT_EQ(clump.GetShadowObject()->GetKind(), TShadowObject::Dynamic);
    clump.SetShadowEnabled(false);
    EXPECT_EQ(clump.GetShadowObject(), nullptr);
}

TEST_F(ShadowedModelClumpTest, FixedHeightWinsAndVolumetricSitsLower) {
    TBoxClump clump(mOwner);
    clump.mForceShadow = true;
    clump.SetShadowEnabled(true);
    clump.ApplyShadowHeight(2.0f);
    EXPECT_EQ(clump.GetShadowObject()->GetHeight(), 2.0f);
    clump.SetFixedShadowHeight(0.5f);
    EXPECT_EQ(clump.GetShadowObject()->GetHeight(), 0.5f);
    clump.ApplyShadowHeight(3.0f);
    EXPECT_EQ(clump.GetShadowObject()->GetHeight(), 0.5f);

    static_cast<TEntBuildingBlockDescription*>(mOwner->GetDescription())->mCanCastVolumetricShadow = true;
    TBoxClump volumetric(mOwner);
    volumetric.ApplyShadowHeight(12.0f);
    EXPECT_EQ(volumetric.GetShadowObject()->GetKind(), TShadowObject::Volumetric);
    EXPECT_EQ(volumetric.GetShadowObject()->GetHeight(), 2.0f);
}

TEST_F(ShadowedModelClumpTest, RadiusDoublesOnceAndWidensPicking) {
    TBoxClump clump(mOwner);
    clump.mForceShadow = true;
    clump.SetShadowEnabled(true);
    clump.ApplyShadowHeight(0.0f);
    clump.GetShadowObject()->SetLightDirection(TVector3(1, 0, -1));
    // A vertical ray through the shadow below the model, beside it.
    TVector3 from(3, 0, 10), to(3, 0, -1);
    float distance = 0.0f;
    EXPECT_FALSE(clump.GetIntersection(from, to, &distance));
    clump.SetRadiusDoubled(true);
    clump.SetRadiusDoubled(true);
    EXPECT_EQ(clump.GetRadius(), 4.0f);
    EXPECT_TRUE(clump.GetIntersection(from, to, &distance));
    EXPECT_NEAR(distance, 4.0f, 1e-4f);                            // enters at the top of the box, height 6
    clump.GetShadowObject()->SetLightDirection(TVector3(1, 0, 0)); // not downwards
    EXPECT_FALSE(clump.GetIntersection(from, to, &distance));
    clump.SetRadiusDoubled(false);
    EXPECT_EQ(clump.GetRadius(), 2.0f);
}

TEST_F(ShadowedModelClumpTest, DrawsOnlyItsShadowUnlessNormalOrShadowPass) {
    TBoxClump clump(mOwner);
    clump.mForceShadow = true;
    clump.SetShadowEnabled(true);
    clump.mDrawNormally = false;
    clump.Draw(nullptr);
    EXPECT_EQ(clump.GetDrawCount(), 0);
    EXPECT_EQ(clump.GetShadowObject()->GetDrawCount(), 1);
    SetDrawingShadow(true);
    clump.Draw(nullptr);
    SetDrawingShadow(false);
    EXPECT_EQ(clump.GetDrawCount(), 1);
}

TEST_F(ShadowedModelClumpTest, ExcludedMeshesSkipOnlyTheStencilPass) {
    TBoxClump clump(mOwner);
    clump.AddExcludedMesh(3);
    clump.AddExcludedMesh(3);
    TShadowedMeshHeader excluded(&clump, 3), kept(&clump, 4);
    EXPECT_TRUE(excluded.ShouldDraw());
    SetCurrentRenderState(GetStencilShadowRenderState());
    EXPECT_FALSE(excluded.ShouldDraw());
    EXPECT_TRUE(kept.ShouldDraw());
    SetCurrentRenderState(nullptr);
}

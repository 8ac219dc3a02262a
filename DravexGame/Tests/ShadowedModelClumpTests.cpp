/*
 * Exercises a shadowed clump's shadow, its picking and its choice of meshes to draw. The fixture
 * supplies a building block entity as owner. Most cases force a shadow on a clump with hand-set
 * bounds and read the result back from its shadow object, while the last two load model text
 * through a replaceable source. Game options, render state, the drawing-shadow flag and the model
 * source are global, so a test that changes one puts it back before it ends.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/System/GameOptions.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "TarnBase/Resources/Resource.h"

#include <map>
#include <string>

#include <cfloat>

using namespace enttest;

namespace {

// A clump with a 2 × 2 × 2 box whose base stands at height 4.
class TBoxClump : public TShadowedModelClump {
public:
    explicit TBoxClump(TEntity* owner) : TShadowedModelClump(owner) {
        // No geometry is loaded here, so the bounds and radius are set by hand. The tests count on
        // these numbers: sides at x = ±1, top at 6, radius 2.
        mBoundsMin = TVector3(-1, -1, 4);
        mBoundsMax = TVector3(1, 1, 6);
        mRadius = 2.0f;
    }
};

class ShadowedModelClumpTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The description is registered first because Make(30100) builds the entity from that ID.
        AddDescription(30100, "BuildingBlock", "Health=5\n");
        mOwner = Make(30100);
    }
    TEntity* mOwner = nullptr;
};

} // namespace

TEST_F(ShadowedModelClumpTest, ShadowFollowsTheDescriptionUnlessForced) {
    TBoxClump clump(mOwner);
    EXPECT_EQ(clump.GetShadowObject(), nullptr); // the description casts none
    // The constructor has already run and made no shadow, so it is SetShadowEnabled that has to
    // create one once the flag is set.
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
    // The fixed height replaces the applied 2 at once and also outlasts the later
    // ApplyShadowHeight(3), so the order of the two calls does not matter.
    clump.SetFixedShadowHeight(0.5f);
    EXPECT_EQ(clump.GetShadowObject()->GetHeight(), 0.5f);
    clump.ApplyShadowHeight(3.0f);
    EXPECT_EQ(clump.GetShadowObject()->GetHeight(), 0.5f);

    // A volumetric shadow is the render clump's static silhouette, made only
    // at high shadow detail.
    static_cast<TEntBuildingBlockDescription*>(mOwner->GetDescription())->mCanCastVolumetricShadow = true;
    // High detail is in force only while the next clump is constructed and is restored straight
    // after. The static shadow found below therefore shows that the constructor reads the option.
    const int detail = GetGameOptions().ShadowDetail;
    GetGameOptions().ShadowDetail = TGameOptions::DetailHigh;
    TBoxClump volumetric(mOwner);
    GetGameOptions().ShadowDetail = detail;
    // An applied height of 12 comes back as 2 from the static shadow, whereas the dynamic one
    // above returned its applied 2 unchanged.
    volumetric.ApplyShadowHeight(12.0f);
    ASSERT_NE(volumetric.GetShadowObject(), nullptr);
    EXPECT_EQ(volumetric.GetShadowObject()->GetKind(), TShadowObject::Static);
    EXPECT_EQ(volumetric.GetShadowObject()->GetHeight(), 2.0f);
    // The description still permits a volumetric shadow here. The null result comes from the
    // restored detail level, so this step relies on the starting option not being DetailHigh.
    TBoxClump lowDetail(mOwner);
    EXPECT_EQ(lowDetail.GetShadowObject(), nullptr) << "no shadow at low detail unless forced";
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
    // The ray runs at x = 3, past the box side at x = 1 and beyond the radius of 2, so it misses
    // until the radius is doubled to 4.
    EXPECT_FALSE(clump.GetIntersection(from, to, &distance));
    // The second call must change nothing: the radius goes from 2 to 4, not on to 8. Passing false
    // later brings back 2.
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
    // With normal drawing off, Draw reaches the shadow object but leaves the clump's own count at
    // 0. The drawing-shadow flag then lets the same call draw the clump itself.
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
    // Adding the same mesh twice is allowed and leaves mesh 4 unaffected.
    clump.AddExcludedMesh(3);
    TShadowedMeshHeader excluded(&clump, 3), kept(&clump, 4);
    EXPECT_TRUE(excluded.ShouldDraw());
    // Exclusion depends on the current render state, which is why the same header answered true a
    // line earlier.
    SetCurrentRenderState(GetStencilShadowRenderState());
    EXPECT_FALSE(excluded.ShouldDraw());
    EXPECT_TRUE(kept.ShouldDraw());
    SetCurrentRenderState(nullptr);
}

// A precise pick passes the box and the overlay (a pane of glass over the
// body) and meets the body's triangle; a ray through the box beside every
// triangle misses.
TEST_F(ShadowedModelClumpTest, APrecisePickMeetsTheNearestTriangleButNoOverlay) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "pane.gr2") return false;
        text = "Bounds=-1,-1,0,1,1,1\nMesh=glass\nTexture=Glass.tga\nTexture=Detail.tga\n"
               "Texture=IsOverlayGeometry.tga\nVertex=-1,-1,0.9,0,0,1\nVertex=1,-1,0.9,0,0,1\nVertex=0,1,0.9,0,0,1\n"
               "Mesh=body\nTexture=Body.tga\nVertex=-1,-1,0.2,0,0,1\nVertex=1,-1,0.2,0,0,1\nVertex=0,1,0.2,0,0,1\n";
        return true;
    });
    TShadowedModelClump shadowed(mOwner);
    // The base class reference gives access to the GetIntersection that takes a fourth argument,
    // which asks for triangles instead of the bounding box.
    TEntityRenderClump& clump = shadowed;
    clump.AddGeometry("pane.gr2", 0);
    clump.BindMeshTextures();
    TElementClump::SetModelSource(nullptr);
    float distance = 0.0f;
    // From height 5 the body at 0.2 is 4.8 away. The glass at 0.9 would give 4.1 and the box top
    // at 1 gives 4.0, so the three answers cannot be confused.
    ASSERT_TRUE(clump.GetIntersection(TVector3(0, 0, 5), TVector3(0, 0, -5), &distance, true));
    EXPECT_NEAR(distance, 4.8f, 1e-4f) << "the body, not the glass above it";
    ASSERT_TRUE(clump.GetIntersection(TVector3(0, 0, 5), TVector3(0, 0, -5), &distance));
    EXPECT_NEAR(distance, 4.0f, 1e-4f) << "the box's top";
    // At y = 0.9 the triangle reaches only to x = (1 - 0.9) / 2 = 0.05, so x = 0.9 misses it while
    // still inside the box.
    EXPECT_FALSE(clump.GetIntersection(TVector3(0.9f, 0.9f, 5), TVector3(0.9f, 0.9f, -5), &distance, true));
    EXPECT_TRUE(clump.GetIntersection(TVector3(0.9f, 0.9f, 5), TVector3(0.9f, 0.9f, -5), &distance, false));
}

TEST_F(ShadowedModelClumpTest, BoundMeshesAreKnownByTheirTexturesForTheShadowPass) {
    std::map<std::string, std::string> models{
        {"boat.gr2", "Mesh=hull\nTexture=Hull.tga\nTexture=IsOverlayGeometry.tga\nMesh=rotor\nTexture=Rotor.tga\n"
                     "Texture=Detail.tga\nTexture=IsOverlayGeometry.tga\nMesh=bare\n"},
        {"boat_lod1.gr2", "Mesh=hull\nTexture=Hull.tga\n"}};
    // The source holds a reference to the local map, so it must be cleared before the test
    // returns. An ASSERT in between could leave early and skip that.
    TElementClump::SetModelSource([&models](const char* name, std::string& text) {
        auto found = models.find(name);
        if (found == models.end()) return false;
        text = found->second;
        return true;
    });
    TShadowedModelClump clump(mOwner);
    clump.AddGeometry("boat.gr2", 0);
    EXPECT_FALSE(clump.GetClumpFlags() & TEntityRenderClump::ClumpGeometryBound);
    clump.BindMeshTextures();
    EXPECT_TRUE(clump.GetClumpFlags() & TEntityRenderClump::ClumpGeometryBound);
    EXPECT_FALSE(clump.GetClumpFlags() & TEntityRenderClump::ClumpDetailSwitching) << "one detail level";
    EXPECT_TRUE(clump.IsOverlayMesh(1)) << "marked by the third texture";
    EXPECT_FALSE(clump.IsOverlayMesh(0)) << "the second texture marks nothing";
    // The second detail level needs another BindMeshTextures call before the switching flag is
    // checked.
    clump.AddGeometry("boat_lod1.gr2", 1);
    clump.BindMeshTextures();
    EXPECT_TRUE(clump.GetClumpFlags() & TEntityRenderClump::ClumpDetailSwitching);

    // The description's list holds texture IDs: they name the meshes drawn
    // with them; an untextured mesh answers to its index.
    clump.AddExcludedMesh(TResource::StrToID("Rotor.tga"));
    clump.AddExcludedMesh(2);
    // The cast relies on the clump making TShadowedMeshHeader objects for its meshes. Indices
    // follow the model text: 0 hull, 1 rotor, 2 bare.
    auto shouldDraw = [&](int32_t i) {
        return static_cast<TShadowedMeshHeader*>(clump.GetMeshHeader(i))->ShouldDraw();
    };
    SetCurrentRenderState(GetStencilShadowRenderState());
    EXPECT_TRUE(shouldDraw(0));
    EXPECT_FALSE(shouldDraw(1));
    EXPECT_FALSE(shouldDraw(2));
    SetCurrentRenderState(nullptr);
    EXPECT_TRUE(shouldDraw(1));
    TElementClump::SetModelSource(nullptr);
}

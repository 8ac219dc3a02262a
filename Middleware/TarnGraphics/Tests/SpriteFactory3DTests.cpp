#include <gtest/gtest.h>

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/Texture.h"

namespace {

class SpriteBatch3D : public testing::Test {
protected:
    void SetUp() override {
        TGraphicsLog::Get().Clear();
        TBaseSpriteFactory::ms_iTotalSpritesIssued = 0;
        TBaseSpriteFactory::ms_iTotalSpritesDrawn = 0;
    }
    void TearDown() override {
        if (mBatch) mBatch->Release();
        TScreen::SetActive(false);
        TGraphicsLog::Get().Clear();
    }
    TSpriteFactory3D& Make(int32_t capacity, int32_t mode) {
        mBatch = new TSpriteFactory3D(capacity, mode);
        return *mBatch;
    }
    static TWorldSpriteVertex Corner(float x, float y, float z, uint32_t colour) {
        TWorldSpriteVertex v;
        v.mPosition = TVector3(x, y, z);
        v.mDiffuse = TPackColour(colour);
        return v;
    }
    TSpriteFactory3D* mBatch = nullptr;
};

// A ribbon is handed in four corners at a time: both quads share one entry,
// and each keeps its own corners and their colours.
TEST_F(SpriteBatch3D, FourCornerQuadsOfOneStateShareAnEntryAndKeepTheirCorners) {
    TSpriteFactory3D& batch = Make(8, 1);
    batch.GetTemplateSprite().SetRenderState(Sprite3DRenderStateP);
    const TWorldSpriteVertex first[4] = {Corner(0, 0, 1, 0x7FFFC000u), Corner(0, 0, 2, 0x7FFFC000u),
                                         Corner(1, 0, 1, 0x40FFC000u), Corner(1, 0, 2, 0x40FFC000u)};
    const TWorldSpriteVertex second[4] = {Corner(1, 0, 1, 0x40FFC000u), Corner(1, 0, 2, 0x40FFC000u),
                                          Corner(2, 0, 1, 0x00FFC000u), Corner(2, 0, 2, 0x00FFC000u)};
    ASSERT_TRUE(batch.IssueQuad(first));
    ASSERT_TRUE(batch.AddSpriteQuad(second));
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued, 1) << "AddSpriteQuad counts no issue";
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesDrawn, 2);

    ASSERT_EQ(batch.GetDrawEntries().size(), 1u);
    EXPECT_EQ(batch.GetDrawEntries()[0].mQuadCount, 2);
    EXPECT_EQ(batch.GetDrawEntries()[0].mRenderState, Sprite3DRenderStateP);
    ASSERT_EQ(batch.GetQuads().size(), 2u);
    const TSpriteFactory3D::TQuad& quad = batch.GetQuads()[1];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.mVertices[i].mPosition, second[i].mPosition) << i;
        EXPECT_EQ(quad.mVertices[i].mDiffuse.GetWord(), second[i].mDiffuse.GetWord()) << i;
    }

    // A texture on stage 0 starts a new entry; Render draws each entry once
    // with its texture and forgets them.
    TTexture* texture = TTextureUtils::CreateBlank(2, 2);
    batch.SetSpriteStageTexture(0, texture);
    batch.SetSpriteStageTexture(1, nullptr); // other stages are left alone
    ASSERT_TRUE(batch.AddSpriteQuad(second));
    ASSERT_EQ(batch.GetDrawEntries().size(), 2u);
    batch.Render();
    const auto& calls = TGraphicsLog::Get().GetCalls();
    ASSERT_EQ(TGraphicsLog::Get().Count("TSpriteFactory3D::DrawEntry"), 2);
    EXPECT_EQ(calls[0].mArgs, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(calls[0].mObject, nullptr);
    EXPECT_EQ(calls[1].mArgs, (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(calls[1].mObject, texture);
    EXPECT_TRUE(batch.GetQuads().empty());
    EXPECT_TRUE(batch.GetDrawEntries().empty());
    batch.SetSpriteStageTexture(0, nullptr);
    texture->ReleaseRef(); // the leak checker sees a reference left behind
}

// Culling: more than the radius behind the front plane is out without the
// pyramid test; within it the pyramid decides. Culled sprites are issued
// but not drawn.
TEST_F(SpriteBatch3D, SpritesBehindTheFrontPlaneOrOutsideTheViewAreCountedButNotDrawn) {
    TCamera camera;
    TPlane front;
    front.mNormal = TVector3(1.0f, 0.0f, 0.0f); // looking along +x from the origin
    camera.SetClipPlane(front);
    struct TCase {
        float x;
        bool pyramidExcludesAll;
        bool drawn;
    } cases[] = {
        {5.0f, false, true},   // ahead
        {-1.0f, false, true},  // behind, within the radius of 1.41
        {-1.0f, true, false},  // the same, but the pyramid rejects it
        {-2.0f, false, false}, // beyond the radius
    };
    for (const TCase& c : cases) {
        TPyramid pyramid;
        if (c.pyramidExcludesAll) {
            pyramid.mPlaneCount = 1;
            pyramid.mPlanes[0].mNormal = TVector3(0.0f, 0.0f, 1.0f);
            pyramid.mPlanes[0].mDist = 100.0f;
        }
        camera.SetPyramid(pyramid);
        auto* batch = new TSpriteFactory3D(4, 1);
        batch->SetCamera(&camera);
        const int32_t issued = TBaseSpriteFactory::ms_iTotalSpritesIssued;
        EXPECT_EQ(batch->DrawSprite(TVector3(c.x, 0.0f, 0.0f), TVector3(0, 1, 0), TVector3(0, 0, 1),
                                    TVector2(2.0f, 2.0f), TPackColour(0xFFFFFFFFu)),
                  c.drawn)
            << c.x << " " << c.pyramidExcludesAll;
        EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued, issued + 1);
        EXPECT_EQ(batch->GetQuads().size(), c.drawn ? 1u : 0u);
        batch->Release();
    }
}

// The corners of an oriented sprite are its position plus A − B, −A − B,
// A + B, −A + B (A and B the axes scaled by the half extents), with the UV
// rectangle's corners and the colours given; a camera-facing one with no
// camera and no angle lies at (−w, −h) ... (w, h), negated.
TEST_F(SpriteBatch3D, CornersFollowTheAxesOrFaceTheCamera) {
    TSpriteFactory3D& batch = Make(4, 1);
    batch.SetSpriteStageUV(0, 0.25f, 0.5f, 0.75f, 1.0f);
    batch.SetSecondColour(TPackColour(0x11223344u));
    ASSERT_TRUE(batch.DrawSprite(TVector3(10, 20, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector2(4.0f, 2.0f),
                                 TPackColour(0xFF00FF00u)));
    const TSpriteFactory3D::TQuad& axial = batch.GetQuads()[0];
    const TVector3 expected[4] = {TVector3(12, 19, 0), TVector3(8, 19, 0), TVector3(12, 21, 0), TVector3(8, 21, 0)};
    const float us[4] = {0.25f, 0.25f, 0.75f, 0.75f}, vs[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(axial.mVertices[i].mPosition, expected[i]) << i;
        EXPECT_FLOAT_EQ(axial.mVertices[i].mU, us[i]);
        EXPECT_FLOAT_EQ(axial.mVertices[i].mV, vs[i]);
        EXPECT_EQ(axial.mVertices[i].mDiffuse.GetWord(), 0xFF00FF00u);
        EXPECT_EQ(axial.mVertices[i].mSpecular.GetWord(), 0x11223344u);
    }

    ASSERT_TRUE(batch.DrawSprite(TVector3(0, 0, 5), TVector2(2.0f, 4.0f), TPackColour(0xFFFFFFFFu)));
    const TSpriteFactory3D::TQuad& facing = batch.GetQuads()[1];
    const TVector3 facingCorners[4] = {TVector3(1, 2, 5), TVector3(1, -2, 5), TVector3(-1, 2, 5), TVector3(-1, -2, 5)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(facing.mVertices[i].mPosition, facingCorners[i]) << i;
}

// Full batches: mode 1 drops (still counting the issue); mode 2 sets the
// quads aside while the screen is active and draws them with the next Render.
TEST_F(SpriteBatch3D, AFullBatchDropsOrStoresByItsMode) {
    const TWorldSpriteVertex quad[4] = {Corner(0, 0, 0, 0xFFFFFFFFu), Corner(0, 1, 0, 0xFFFFFFFFu),
                                        Corner(1, 0, 0, 0xFFFFFFFFu), Corner(1, 1, 0, 0xFFFFFFFFu)};
    TSpriteFactory3D& dropping = Make(1, 1);
    EXPECT_TRUE(dropping.IssueQuad(quad));
    EXPECT_FALSE(dropping.IssueQuad(quad));
    EXPECT_FALSE(dropping.AddSpriteQuad(quad));
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued, 2);
    EXPECT_EQ(dropping.GetQuads().size(), 1u);

    TScreen::SetActive(false);
    auto* storing = new TSpriteFactory3D(1, 2);
    EXPECT_TRUE(storing->IssueQuad(quad));
    EXPECT_FALSE(storing->IssueQuad(quad)) << "an inactive screen stores nothing";
    TScreen::SetActive(true);
    EXPECT_TRUE(storing->IssueQuad(quad));
    EXPECT_EQ(storing->GetStoredCount(), 1);
    storing->Render();
    EXPECT_EQ(TGraphicsLog::Get().Count("TSpriteFactory3D::DrawEntry"), 2) << "the stored entry and the pending one";
    storing->Release();
}

} // namespace

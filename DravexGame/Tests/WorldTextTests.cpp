// Text at world points: one quad a letter in the controller's sprite batch,
// placed from the point's place on the screen, and the quad colour helpers.
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/WorldText.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Test fixture with numbers that can be worked out by hand: an 800 by 600 screen, a font with just
// A (10 wide) and B (12 wide) and a line height of 20, and a camera that adds no transform of its
// own.
class WorldTextTest : public testing::Test {
protected:
    void SetUp() override {
        // The screen size is a static shared with other tests, so it is saved here and put back in
        // TearDown.
        mScreenSize = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(800.0f, 600.0f);
        auto* font = new TFont;
        font->SetMetrics(20, 0, 0);
        font->SetLetter(u'A', 10, TRectangle(0.0f, 10.0f, 0.0f, 20.0f));
        font->SetLetter(u'B', 12, TRectangle(10.0f, 22.0f, 0.0f, 20.0f));
        TTexture* texture = TTextureUtils::CreateBlank(64, 32);
        font->SetTexture(texture);
        // The local references to the texture and the font are given up once each has been handed
        // on; the tests reach both through the controller's font afterwards.
        texture->ReleaseRef();
        TFont::RegisterFont("Book20.fnt", font);
        font->ReleaseRef();
        mController.Open();
        mBatch = mController.GetSpriteFactory();
        // An identity view: (x, y) in -1..1 spans the screen.
        mCamera.SetViewProjection(TMatrix4::StaticI);
    }
    void TearDown() override {
        mController.Close();
        TFont::UnregisterAll();
        TScreen::m_vScreenSize = mScreenSize;
    }
    // The four vertices of quad n of the batch.
    const TSpriteVertex* Quad(int n) const { return mBatch->GetVertexWritePosition() - 4 * (mBatch->GetCount() - n); }

    TVector2 mScreenSize;
    TWorldGuiController mController{false};
    TSpriteFactory* mBatch = nullptr;
    TCamera mCamera;
};

TEST_F(WorldTextTest, LettersInARowShareOneDrawEntry) {
    ASSERT_NE(mBatch, nullptr);
    mBatch->SetQuadColours(0xFF102030, 0x00040506);
    ASSERT_TRUE(mController.DrawWorldText(TVector3(0.0f, 0.0f, 0.5f), "AB", &mCamera));
    ASSERT_EQ(mBatch->GetCount(), 2);
    ASSERT_EQ(mBatch->GetBatches().size(), 1u);
    EXPECT_EQ(mBatch->GetBatches()[0].mQuadCount, 2);
    EXPECT_EQ(mBatch->GetBatches()[0].mStage.GetTexture(), mController.GetFont()->GetTexture());

    // The screen centre (400, 300); the letters hang half a line below it.
    const TSpriteVertex* a = Quad(0);
    EXPECT_FLOAT_EQ(a[0].x, 400.0f);
    EXPECT_FLOAT_EQ(a[0].y, 300.0f);
    // Vertex 1 is the bottom left corner, one line height below the top: 300 + 20.
    EXPECT_FLOAT_EQ(a[1].y, 320.0f);
    EXPECT_FLOAT_EQ(a[3].x, 410.0f);
    // Texture coordinates are the letter's pixel edges divided by the 64 by 32 texture: right edge
    // 10, bottom edge 20.
    EXPECT_FLOAT_EQ(a[3].u, 10.0f / 64.0f);
    EXPECT_FLOAT_EQ(a[3].v, 20.0f / 32.0f);
    EXPECT_EQ(a[2].diffuse, 0xFF102030u);
    EXPECT_EQ(a[1].specular, 0x00040506u);
    const TSpriteVertex* b = Quad(1);
    EXPECT_FLOAT_EQ(b[0].x, 410.0f) << "the next letter starts where the last ended";
    EXPECT_FLOAT_EQ(b[3].x, 422.0f);
    EXPECT_FLOAT_EQ(b[0].u, 10.0f / 64.0f);

    // Empty text at a visible point still counts as success, although the batch keeps its two
    // quads.
    EXPECT_TRUE(mController.DrawWorldText(TVector3(0.0f, 0.0f, 0.5f), "", &mCamera));
    EXPECT_EQ(mBatch->GetCount(), 2);
}

TEST_F(WorldTextTest, PointsOffTheScreenOrBehindTheCameraDrawNothing) {
    // An x of 1.5 maps to (1.5 + 1) / 2 * 800 = 1000, beyond the right edge at 800.
    EXPECT_FALSE(mController.DrawWorldText(TVector3(1.5f, 0.0f, 0.0f), "A", &mCamera));
    TMatrix4 perspective = TMatrix4::StaticI;
    perspective.m[11] = 1.0f; // w = z
    perspective.m[15] = 0.0f;
    mCamera.SetViewProjection(perspective);
    EXPECT_FALSE(mController.DrawWorldText(TVector3(0.0f, 0.0f, -1.0f), "A", &mCamera));
    // Here w is 1 and the point lands at the screen centre; with z at -1 above, w was negative.
    EXPECT_TRUE(mController.DrawWorldText(TVector3(0.0f, 0.0f, 1.0f), "A", &mCamera));
    EXPECT_EQ(mBatch->GetCount(), 1);
}

TEST_F(WorldTextTest, AFullBatchThatDropsLosesTheRestOfTheText) {
    mBatch->SetOverflowMode(SPRITE_OVERFLOW_DROP);
    // Three letters more than the batch can hold.
    const std::string text(size_t(mBatch->GetCapacity()) + 3, 'A');
    const int32_t issued = TBaseSpriteFactory::ms_iTotalSpritesIssued;
    const int32_t drawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn;
    EXPECT_TRUE(mController.DrawWorldText(TVector3(0.0f, 0.0f, 0.5f), text.c_str(), &mCamera));
    EXPECT_EQ(mBatch->GetCount(), mBatch->GetCapacity());
    // The totals are static and run on across tests, so only differences are compared. Dropped
    // letters count as issued but not as drawn.
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued - issued, int32_t(text.size()));
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesDrawn - drawn, mBatch->GetCapacity());
}

TEST(QuadColoursTest, ArgumentsComeTopRowFirstVerticesLeftColumnFirst) {
    TSpriteVertex quad[4] = {};
    // The second and third arguments change places on the way to the vertices: argument 2 is the
    // top right corner, which is vertex 2, and argument 3 is vertex 1.
    SetQuadDiffuse(quad, 1, 2, 3, 4);
    SetQuadSpecular(quad, 5, 6, 7, 8);
    EXPECT_EQ(quad[0].diffuse, 1u); // top left
    EXPECT_EQ(quad[1].diffuse, 3u); // bottom left
    EXPECT_EQ(quad[2].diffuse, 2u); // top right
    EXPECT_EQ(quad[3].diffuse, 4u); // bottom right
    EXPECT_EQ(quad[1].specular, 7u);
    EXPECT_EQ(quad[2].specular, 6u);
}

} // namespace

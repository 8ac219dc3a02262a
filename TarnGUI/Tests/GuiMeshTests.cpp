/*
 * Renders GUI meshes into a graphics log instead of onto a screen and checks the arguments of the
 * recorded draw calls. A test fills a static or dynamic mesh, renders it with a light and a world
 * matrix, and looks up the last matching call in the log. Static quads are checked after the world
 * matrix, the screen matrix and the texel adjustment have been applied, dynamic ones as the strips
 * they hand on. Screen size, screen matrix, texture bank and log are shared by the whole process,
 * so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "Middleware/TarnGraphics/TarnGraphics.h"
#include "TarnGUI/Framework/GuiMesh.h"

#include <vector>

namespace {

// Names under which the log files the two kinds of draw: static meshes are looked up by the first,
// dynamic ones by the second.
constexpr const char* DeviceDraw = "IDirect3DDevice9::DrawIndexedPrimitiveUP";
constexpr const char* StripDraw = "THWTriangle_DrawIndexStrip_TTransVertex";

class GuiMesh : public testing::Test {
protected:
    // A last screen size of zero differs from 1024 x 768, so the first UpdateProjectionForScreen
    // of a test takes effect. The log is cleared last so that a test can expect it to be empty.
    void SetUp() override {
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        TGuiMesh::ProjMat = TMatrix4::StaticI;
        TGuiMesh::LastScreenSize = TVector2(0.0f, 0.0f);
        TGuiMeshStatic::Initialize();
        TGuiMeshDynamic::Initialize();
        world.MakeI();
        log.Clear();
    }
    // The statics outlive the fixture; a screen matrix or bank entry left behind would reach the
    // next test.
    void TearDown() override {
        TGuiMesh::ProjMat = TMatrix4::StaticI;
        TGuiMesh::LastScreenSize = TVector2(0.0f, 0.0f);
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        TTexBank::RemoveAll();
        log.Clear();
    }

    // u and v of the four vertices of the last device draw.
    std::vector<float> DrawnUVs() const {
        // Without a draw the result is empty, so the caller's size check fails instead of a null
        // call being read.
        const TGraphicsCall* call = log.Last(DeviceDraw);
        std::vector<float> uvs;
        if (!call) return uvs;
        // The first six arguments belong to the call itself. Then come six per vertex, with x at
        // 0, y at 1, rhw at 3, u at 4 and v at 5.
        for (size_t at = 6; at + 6 <= call->mArgs.size(); at += 6)
            uvs.insert(uvs.end(), {call->mArgs[at + 4], call->mArgs[at + 5]});
        return uvs;
    }

    TGraphicsLog& log = TGraphicsLog::Get();
    TLightData lighting;
    TMatrix4 world;
};

TEST_F(GuiMesh, StaticQuadsLineTexelsUpWithPixels) {
    struct Case {
        int textureWidth;
        float quadWidth;
        float inset; // fraction of the u span each end moves inward
    };
    // In the magnified case half a texel is 1/64 of the texture and half a pixel 1/128 of the
    // quad. The inset is (1/128) / (63/64) = 1/126, so u runs from about 0.0079 to 0.9921.
    const Case cases[] = {
        {64, 64.0f, 0.0f},                                          // one texel a pixel
        {32, 64.0f, (1.0f / 64 - 1.0f / 128) / (1.0f - 1.0f / 64)}, // magnified
        {32, 1.0f, 0.0f},                                           // a pixel wide: left alone
    };
    for (const Case& c : cases) {
        TTexture* texture = TTextureUtils::CreateBlank(c.textureWidth, 16);
        TGuiMeshStatic mesh;
        mesh.SetTexture(texture);
        mesh.SetColour(0x80FF0000u);
        TVector2 lo(10.0f, 20.0f), hi(10.0f + c.quadWidth, 36.0f), uvLo(0.0f, 0.0f), uvHi(1.0f, 1.0f);
        mesh.GenerateSimplePlane(lo, hi, uvLo, uvHi);
        log.Clear();
        mesh.Render(&lighting, world);
        std::vector<float> uvs = DrawnUVs();
        ASSERT_EQ(uvs.size(), 8u) << c.textureWidth;
        float u0 = c.inset, u1 = 1.0f - c.inset;
        // The vertices run down the left edge and then down the right one, so u changes between
        // the second and the third.
        std::vector<float> expectedU{u0, u0, u1, u1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(uvs[2 * i], expectedU[i], 1e-6f) << c.textureWidth << " " << c.quadWidth;
        // 16 texels down over 16 pixels: v untouched.
        EXPECT_EQ(uvs[1], 0.0f);
        EXPECT_EQ(uvs[3], 1.0f);
        const TGraphicsCall* draw = log.Last(DeviceDraw);
        // In Direct3D 9 terms: a triangle strip, lowest index 0, four vertices, two triangles,
        // 16-bit indices and 28 bytes a vertex (16 for position and rhw, 4 for colour, 8 for u and
        // v).
        EXPECT_EQ(std::vector<float>(draw->mArgs.begin(), draw->mArgs.begin() + 6),
                  (std::vector<float>{5, 0, 4, 2, 101, 28}));
        EXPECT_EQ(draw->mColour, 0x80FF0000u);
        EXPECT_EQ(draw->mArgs[6 + 3], 0.5f); // rhw
        // Transformed position (0x004), diffuse colour (0x040) and one texture coordinate set
        // (0x100).
        EXPECT_EQ(THWVertexShaderMgr::GetFVF(), 0x144u);
        EXPECT_EQ(log.Last("TRenderStateManager::SetTexture")->mObject, texture);
        EXPECT_EQ(log.Last("TRenderStateManager::SetRenderState")->mObject, GuiRenderStateP);
        // One reference is the test's own from CreateBlank, the other the mesh's. The mesh gives
        // its own back when it goes out of scope at the end of the pass.
        EXPECT_EQ(texture->GetRefCount(), 2u);
        texture->ReleaseRef();
    }
}

TEST_F(GuiMesh, StaticQuadsAreCarriedThroughTheWorldAndScreenMatrices) {
    TGuiMeshStatic mesh;
    TVector2 positions[4] = {{0, 0}, {0, 8}, {8, 0}, {8, 8}};
    TVector2 uvs[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    mesh.Generate(positions, uvs);
    world.MakeTranslate(TVector3(100.0f, 50.0f, 0.0f));
    TMatrix4 projection;
    projection.MakeScale(TVector3(2.0f, 2.0f, 1.0f));
    // Element 12 is the x offset, as vectors are multiplied from the left and translation sits in
    // the last row.
    projection.m[12] = -3.0f;
    TGuiMesh::UpdateProjectionForScreen(projection);
    EXPECT_EQ(TGuiMesh::ProjMat.m[0], 1.0f); // pixels kept, offsets taken
    EXPECT_EQ(TGuiMesh::ProjMat.m[12], -3.0f);
    mesh.Render(&lighting, world);
    const TGraphicsCall* draw = log.Last(DeviceDraw);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->mArgs[6 + 6 * 3], 105.0f); // vertex 3: 8 + 100 - 3
    EXPECT_EQ(draw->mArgs[6 + 6 * 3 + 1], 58.0f);

    // The same screen size again leaves the screen matrix as it is.
    TMatrix4 other = TMatrix4::StaticI;
    TGuiMesh::UpdateProjectionForScreen(other);
    EXPECT_EQ(TGuiMesh::ProjMat.m[12], -3.0f);
    TScreen::m_vScreenSize = TVector2(800.0f, 600.0f);
    TGuiMesh::UpdateProjectionForScreen(other);
    EXPECT_EQ(TGuiMesh::ProjMat.m[12], 0.0f);
}

// A null light counts as disabled. The whole log must stay empty, so Render has to test the light
// before it sets any texture or render state.
TEST_F(GuiMesh, DisabledLightingDrawsNothingAndChangesNoState) {
    TGuiMeshStatic still;
    TGuiMeshDynamic moving;
    TVector2 lo(0, 0), hi(4, 4), uvLo(0, 0), uvHi(1, 1);
    still.GenerateSimplePlane(lo, hi, uvLo, uvHi);
    moving.GenerateSimplePlane(lo, hi, uvLo, uvHi);
    lighting.SetEnabled(false);
    still.Render(&lighting, world);
    moving.Render(&lighting, world);
    still.Render(nullptr, world);
    EXPECT_TRUE(log.GetCalls().empty());
}

// Growing replaces the array, so vertices have to be written after the last AddTris that raises
// the capacity. A smaller request returns the same array and lowers only the triangle count.
TEST_F(GuiMesh, AddTrisGrowsWithoutKeepingContentsAndNeverShrinks) {
    TGuiMeshDynamic mesh;
    TVertUV* first = mesh.AddTris(2);
    first[0].x = 42.0f;
    TVertUV* grown = mesh.AddTris(6);
    EXPECT_EQ(mesh.GetCapacity(), 6);
    EXPECT_EQ(grown[0].x, 0.0f); // the earlier vertices are gone
    grown[11].x = 7.0f;          // room for 6 triangles: 12 vertices
    EXPECT_EQ(mesh.AddTris(2), grown);
    EXPECT_EQ(mesh.GetNumTri(), 2);
    EXPECT_EQ(mesh.GetCapacity(), 6);
}

// Only vertices 0 and 3 supply UVs. Vertex 1 combines u of 3 with v of 0, and vertex 2 the
// reverse: in the second quad (1, 0) and (0.5, 1).
TEST_F(GuiMesh, DynamicMeshesDrawAStripPerQuadWithCornerUVs) {
    TGuiMeshDynamic mesh;
    mesh.SetColour(0xFF00FF00u);
    TVertUV* v = mesh.AddTris(4);
    for (int quad = 0; quad < 2; ++quad) {
        float x = 10.0f * quad, u = 0.5f * quad;
        v[4 * quad + 0] = {x, 0, 0, u, 0.0f};
        v[4 * quad + 1] = {x + 4, 0, 0, 9, 9}; // inner UVs are ignored
        v[4 * quad + 2] = {x, 4, 0, 9, 9};
        v[4 * quad + 3] = {x + 4, 4, 0, u + 0.5f, 1.0f};
    }
    mesh.Render(&lighting, world);
    ASSERT_EQ(log.Count(StripDraw), 2);
    const TGraphicsCall* last = log.Last(StripDraw);
    // x, y, z, u, v of each vertex in strip order.
    std::vector<float> expected{10, 0, 0, 0.5f, 0, 14, 0, 0, 1, 0, 10, 4, 0, 0.5f, 1, 14, 4, 0, 1, 1};
    EXPECT_EQ(last->mArgs, expected);
    EXPECT_EQ(last->mColour, 0xFF00FF00u);

    // An odd count draws its last pair only while it lies in the array.
    TGuiMeshDynamic odd;
    // Three triangles give six vertices. The second strip would need vertices 4 to 7, so only the
    // first is drawn.
    odd.AddTris(3);
    log.Clear();
    odd.Render(&lighting, world);
    EXPECT_EQ(log.Count(StripDraw), 1);
}

TEST_F(GuiMesh, CopiesShareTheirVerticesAndTextureSafely) {
    TTexture* texture = TTextureUtils::CreateBlank(8, 8);
    TTexBank::AddTex(5, texture);
    {
        TGuiMeshDynamic mesh;
        mesh.SetTexture(texture);
        TVector2 lo(0, 0), hi(4, 4), uvLo(0, 0), uvHi(1, 1);
        mesh.GenerateSimplePlane(lo, hi, uvLo, uvHi);
        TGuiMeshDynamic copy(mesh);
        // The plane already holds two triangles, so neither call grows the array and equal
        // pointers prove that it is shared.
        EXPECT_EQ(copy.AddTris(2), mesh.AddTris(2));
        EXPECT_EQ(texture->GetRefCount(), 4u); // creator, bank, mesh, copy
        TGuiMeshStatic banked;
        banked.SetTexture(5u);
        EXPECT_EQ(banked.GetTexture(), texture);
        EXPECT_EQ(texture->GetRefCount(), 4u); // a bank entry holds no reference
    }
    EXPECT_EQ(texture->GetRefCount(), 2u);
    // This gives up the creator's reference; the bank's lasts until TearDown empties the bank.
    texture->ReleaseRef();
}

} // namespace

/*
 * Checks how the sprite factory queues, batches and draws quads, and how single sprites are sized,
 * placed, clipped and handed to it. The fixture puts a factory into a 2D world, makes that world
 * current and clears the shared graphics log. Tests then issue quads or render sprites, and read
 * the outcome from the log, the batches, the vertices and the texture reference counts. Screen
 * size, device state and counters are static, so they are reset around each fixture test. A quad's
 * number travels in its x coordinate, so a logged draw shows which quad came first.
 */
#include <gtest/gtest.h>

#include "Middleware/TarnGraphics/TarnGraphics.h"
#include "TarnGUI/Framework/ScreenSprite.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* BufferRender = "TSimpleVertexBuffer::Render";

class SpriteFactory : public testing::Test {
protected:
    // The order matters at the end: the log is cleared last, so that nothing done while setting up
    // is counted by a test.
    void SetUp() override {
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        TScreen::D3DCallValid = true;
        TScreen::SetActive(true);
        TBaseSpriteFactory::ms_iTotalSpritesIssued = 0;
        TBaseSpriteFactory::ms_iTotalSpritesDrawn = 0;
        // With lighting already cached as off, rendering has no reason to send a lighting change;
        // the lighting test turns this back on for itself.
        TRenderStateManager::Get().SetCachedLighting(false);
        // The overflow tests rely on this capacity being 512 quads.
        factory = new TSpriteFactory(TSpriteFactory::GuiCapacity);
        world.AddObject(factory);
        T2DWorld::pCurrent2DWorld = &world;
        texA = TTextureUtils::CreateBlank(64, 32);
        texB = TTextureUtils::CreateBlank(16, 16);
        log.Clear();
    }
    // The factory leaves the world before it is released, because the world is a member and is
    // destroyed only after this runs. The screen statics go back to a usable, active state, which
    // the lifetime test without a fixture also needs: an inactive application would drop quads
    // instead of storing them.
    void TearDown() override {
        T2DWorld::pCurrent2DWorld = nullptr;
        world.RemoveObject(factory);
        factory->Release();
        texA->ReleaseRef();
        texB->ReleaseRef();
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        TScreen::D3DCallValid = true;
        TScreen::SetActive(true);
        TRenderStateManager::Get().SetCachedLighting(true);
        log.Clear();
    }

    // A quad whose vertices carry its number in x.
    static std::vector<TSpriteVertex> Quad(float number) {
        std::vector<TSpriteVertex> v(4, TSpriteVertex{number, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0});
        return v;
    }
    // The render state is not an argument of IssueQuad: the factory takes it from its current
    // sprite, so it has to be set there first. The result tells whether the quad was accepted.
    bool Issue(TTexture* texture, float number = 0.0f, TRenderState* state = Sprite2DRenderStateP) {
        factory->GetCurrentSprite()->SetRenderState(state);
        return factory->IssueQuad(texture, Quad(number).data());
    }
    // The five numbers (and first x) of every batch drawn so far.
    std::vector<std::vector<float>> Draws() const {
        // Picks the buffer draws out of the log, leaving out the texture, state and camera calls
        // logged between them.
        std::vector<std::vector<float>> draws;
        for (const TGraphicsCall& call : log.GetCalls())
            if (call.mName == BufferRender) draws.push_back(call.mArgs);
        return draws;
    }

    TGraphicsLog& log = TGraphicsLog::Get();
    T2DWorld world;
    TSpriteFactory* factory = nullptr;
    TTexture* texA = nullptr;
    TTexture* texB = nullptr;
};

// A quad joins only the last batch. Quad 3 has the texture of the first batch but opens a third
// one, since merging it backwards would draw it before quad 2.
TEST_F(SpriteFactory, ConsecutiveQuadsOfOneTextureAndStateShareABatch) {
    Issue(texA, 0);
    Issue(texA, 1);
    Issue(texB, 2);
    Issue(texA, 3);
    EXPECT_EQ(factory->GetCount(), 4);
    ASSERT_EQ(factory->GetBatches().size(), 3u);
    EXPECT_EQ(texA->GetRefCount(), 4u); // creator, current sprite, two batches

    factory->Render();
    // Triangle list: first vertex, vertices, first index, triangles, first x.
    std::vector<std::vector<float>> expected{{4, 0, 8, 0, 4, 0}, {4, 8, 4, 12, 2, 2}, {4, 12, 4, 18, 2, 3}};
    // Each quad takes four vertices and six indices. Two quads precede the second batch, so it
    // starts at vertex 8 and index 12; one more quad puts the third at 12 and 18.
    EXPECT_EQ(Draws(), expected);
    std::vector<const void*> textures;
    for (const TGraphicsCall& call : log.GetCalls())
        if (call.mName == "TRenderStateManager::SetTexture") textures.push_back(call.mObject);
    // The texture is set once per batch, not per quad, and in the order of issue.
    EXPECT_EQ(textures, (std::vector<const void*>{texA, texB, texA}));
    EXPECT_EQ(log.Count("TRenderStateManager::SetCullDir"), 3);
    EXPECT_EQ(log.Last("TRenderStateManager::SetRenderState")->mObject, Sprite2DRenderStateP);

    // Emptied: the batches let go of their textures.
    EXPECT_EQ(factory->GetCount(), 0);
    EXPECT_TRUE(factory->GetBatches().empty());
    // Still held by the creator and by the current sprite, which keeps the last texture issued.
    EXPECT_EQ(texA->GetRefCount(), 2u);
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued, 4);
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesDrawn, 4);
}

// Under the flat state a change of texture does not split the batch, so texA, texB, texB stay
// together. The fourth quad keeps texB but changes the state, and that alone opens a second batch.
TEST_F(SpriteFactory, UntexturedStatesBatchAcrossTexturesButNotAcrossStates) {
    TRenderState flat("Flat", 0);
    Issue(texA, 0, &flat);
    Issue(texB, 1, &flat);
    Issue(texB, 2, &flat);
    EXPECT_EQ(factory->GetBatches().size(), 1u);
    Issue(texB, 3, GuiRenderStateP);
    EXPECT_EQ(factory->GetBatches().size(), 2u);
    EXPECT_EQ(factory->GetRenderState(), GuiRenderStateP);
}

// Within a quad the two triangles are 0,1,2 and 2,1,3, sharing the edge 1-2. The second quad
// repeats the pattern with 4 added, so 2,1,3 becomes 6,5,7.
TEST_F(SpriteFactory, IndicesAndVerticesOfEachQuadAreWrittenIntoTheBuffer) {
    Issue(texA, 7);
    Issue(texA, 9);
    factory->Render();
    const TSimpleVertexBuffer* vb = factory->GetVertexBuffer();
    // Only the first 12 indices belong to the two quads; what follows in the buffer is not
    // compared.
    std::vector<uint16_t> indices(vb->GetIndices().begin(), vb->GetIndices().begin() + 12);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const auto* vertices = reinterpret_cast<const TSpriteVertex*>(vb->GetRawVertices().data());
    // Vertex 3 is the last of the first quad and vertex 4 the first of the second, so this pair
    // shows where one ends and the other begins.
    EXPECT_EQ(vertices[3].x, 7.0f);
    EXPECT_EQ(vertices[4].x, 9.0f);
}

TEST_F(SpriteFactory, RenderWithNothingQueuedOnlySetsTheTransformAndCamera) {
    TCamera camera;
    world.SetCamera(&camera);
    factory->Render();
    EXPECT_EQ(log.Count("TRenderStateManager::SetWorldTransN"), 1);
    EXPECT_EQ(log.Count("TRenderStateManager::SetCamera"), 1);
    // The total is checked as well, so a stray state change or an empty draw would fail here.
    EXPECT_EQ(log.GetCalls().size(), 2u);

    camera.SetFlags(0x01); // only one of the two flags
    // The first Render logged a camera call, so without clearing the count below could not be 0.
    log.Clear();
    factory->Render();
    EXPECT_EQ(log.Count("TRenderStateManager::SetCamera"), 0);
    // The camera is local to the test while the world lives on into TearDown, so the pointer is
    // taken back.
    world.SetCamera(nullptr);
}

TEST_F(SpriteFactory, LightingIsSwitchedOffOnceWhenTheManagerThinksItIsOn) {
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetCachedLighting(true);
    // Both counters run on from earlier tests, so they are read as baselines and compared by
    // difference.
    uint32_t changes = manager.GetStateChanges(), allChanges = TRenderStateManager::ms_uStateChanges;
    Issue(texA);
    Issue(texB);
    factory->Render();
    // Two batches are drawn but only one lighting change is sent: the first one updates the cached
    // value.
    ASSERT_EQ(log.Count("IDirect3DDevice9::SetRenderState"), 1);
    // The arguments are the Direct3D state, 137 for D3DRS_LIGHTING, and its new value, 0 for off.
    EXPECT_EQ(log.Last("IDirect3DDevice9::SetRenderState")->mArgs, (std::vector<float>{137, 0}));
    EXPECT_FALSE(manager.GetCachedLighting());
    EXPECT_EQ(manager.GetStateChanges(), changes + 1);
    EXPECT_EQ(TRenderStateManager::ms_uStateChanges, allChanges + 1);
}

// The overflow mode is not set here, so this is how a new factory behaves. Quads 0 to 511 fill it;
// quad 512 makes it draw them and then goes into the emptied buffer.
TEST_F(SpriteFactory, FlushModeDrawsAFullFactoryAndTakesTheQuad) {
    for (int i = 0; i < 513; ++i) Issue(texA, static_cast<float>(i));
    ASSERT_EQ(Draws().size(), 1u);
    // 512 quads give 512 * 4 = 2048 vertices and 512 * 2 = 1024 triangles.
    EXPECT_EQ(Draws()[0], (std::vector<float>{4, 0, 2048, 0, 1024, 0}));
    EXPECT_EQ(factory->GetCount(), 1);
    log.Clear();
    factory->Render();
    EXPECT_EQ(Draws(), (std::vector<std::vector<float>>{{4, 0, 4, 0, 2, 512}}));

    // Without a usable device the extra quad is dropped instead.
    for (int i = 0; i < 512; ++i) Issue(texA);
    TScreen::D3DCallValid = false;
    // The full buffer cannot be drawn to make room, so the quad is refused and the 512 already
    // queued stay.
    EXPECT_FALSE(Issue(texA));
    EXPECT_EQ(factory->GetCount(), 512);
}

TEST_F(SpriteFactory, DropModeCountsQuadsIssuedButNotDrawn) {
    factory->SetOverflowMode(SPRITE_OVERFLOW_DROP);
    for (int i = 0; i < 520; ++i) Issue(texA, static_cast<float>(i));
    // Taken before Render, so a quad counts as drawn once the factory accepts it: 520 issued less
    // 512 accepted leaves 8.
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued - TBaseSpriteFactory::ms_iTotalSpritesDrawn, 8);
    factory->Render();
    // The first x is 0 and the count 512: the quads kept are the earliest, the dropped ones the
    // last eight.
    EXPECT_EQ(Draws(), (std::vector<std::vector<float>>{{4, 0, 2048, 0, 1024, 0}}));

    // A mode the factory does not know takes no quad past its block.
    factory->SetOverflowMode(7);
    for (int i = 0; i < 513; ++i) Issue(texA);
    EXPECT_EQ(factory->GetCount(), 512);
}

// 1100 quads split into 512 + 512 + 76. The two full blocks are stored and the count covers only
// the 76 still in the buffer.
TEST_F(SpriteFactory, StoreModeSetsFullBlocksAsideAndLoadsThemInOrder) {
    factory->SetOverflowMode(SPRITE_OVERFLOW_STORE);
    for (int i = 0; i < 1100; ++i) Issue(i < 600 ? texA : texB, static_cast<float>(i));
    EXPECT_EQ(factory->GetNumStoredBlocks(), 2);
    EXPECT_EQ(factory->GetCount(), 76);
    factory->Render();
    // Each block is loaded before its first batch: the first x drawn shows
    // which quads the buffer held.
    std::vector<std::vector<float>> expected{
        {4, 0, 2048, 0, 1024, 0}, {4, 0, 352, 0, 176, 512}, {4, 352, 1696, 528, 848, 600}, {4, 0, 304, 0, 152, 1024}};
    // The texture changes at quad 600, inside the second block. That block holds 600 - 512 = 88
    // quads of texA (352 vertices, 176 triangles) and 424 of texB, which start at vertex 352 and
    // index 88 * 6 = 528. The stored blocks come before the current one, so the order of issue is
    // kept.
    EXPECT_EQ(Draws(), expected);
    EXPECT_EQ(factory->GetNumStoredBlocks(), 0);

    // An inactive application drops what does not fit.
    for (int i = 0; i < 512; ++i) Issue(texA);
    TScreen::SetActive(false);
    // The mode is still to store, but being inactive overrides it: the quad is refused and no
    // block is set aside.
    EXPECT_FALSE(Issue(texA));
    EXPECT_EQ(factory->GetNumStoredBlocks(), 0);
}

// With room for two quads, five of them leave two stored blocks and one quad in the buffer. The
// factory is then destroyed without ever rendering.
TEST(SpriteFactoryLifetime, DestroyingAFactoryWithStoredBlocksFreesEverything) {
    TTexture* texture = TTextureUtils::CreateBlank(8, 8);
    auto* factory = new TSpriteFactory(2);
    factory->SetOverflowMode(SPRITE_OVERFLOW_STORE);
    TSpriteVertex quad[4] = {};
    for (int i = 0; i < 5; ++i) factory->IssueQuad(texture, quad);
    EXPECT_EQ(factory->GetNumStoredBlocks(), 2);
    factory->Release();
    // Only the creator's reference is left, so the batches in the stored blocks have released
    // theirs too.
    EXPECT_EQ(texture->GetRefCount(), 1u);
    texture->ReleaseRef();
}

TEST_F(SpriteFactory, ActualSizeFollowsTheTextureAndTheScreen) {
    TScreenSprite sprite;
    sprite.SetFlags(SPRITE_ACTUAL_SIZE);
    sprite.SetSpriteTexture(0, texA);
    // Half sizes are fractions of the screen: 64 / (2 * 1024) = 0.03125 across, and 32 / (2 * 768)
    // down.
    EXPECT_FLOAT_EQ(sprite.GetHalfWidth(), 0.03125f);
    EXPECT_FLOAT_EQ(sprite.GetHalfHeight(), 32.0f / 1536.0f);
    EXPECT_EQ(sprite.GetFlags(), SPRITE_ACTUAL_SIZE | SPRITE_RECOMPUTE);
    EXPECT_EQ(sprite.GetRenderState(), Sprite2DRenderStateP);
    EXPECT_EQ(texA->GetRefCount(), 2u);

    // Half the texture across; a later stage leaves the texture alone.
    TScreenSprite::SetSpriteVertexUVs(sprite.GetVertices(), 0, 0.0f, 0.0f, 0.5f, 1.0f);
    sprite.SetSpriteTexture(1, texB);
    EXPECT_EQ(sprite.GetTexture(), texA);
    // With u running from 0 to 0.5 only 32 of the 64 texels show, so the half width is 32 / 2048 =
    // 0.015625.
    EXPECT_FLOAT_EQ(sprite.GetHalfWidth(), 0.015625f);
    sprite.SetSpriteTexture(0, nullptr);
    EXPECT_EQ(texA->GetRefCount(), 1u);
}

TEST_F(SpriteFactory, ASpriteIsQueuedInTheWorldsFactoryOrElseDrawnAtOnce) {
    TScreenSprite sprite;
    sprite.SetSpriteTexture(0, texB);
    sprite.SetRenderState(AlphaNoZWriteRenderStateP);
    // The result is 1 when the quad was queued; once the world has no factory, it is the device's
    // own draw result instead.
    EXPECT_EQ(sprite.Render(), 1);
    EXPECT_EQ(factory->GetCount(), 1);
    EXPECT_EQ(factory->GetCurrentSprite()->GetTexture(), texB);
    EXPECT_EQ(factory->GetBatches()[0].mRenderState, AlphaNoZWriteRenderStateP);

    world.RemoveObject(factory);
    TDevice::GetD3DDevice()->SetDrawResult(-7);
    EXPECT_EQ(sprite.Render(), -7);
    // The device is shared, so the forced result is undone before other tests draw.
    TDevice::GetD3DDevice()->SetDrawResult(0);
    const TGraphicsCall* draw = log.Last("IDirect3DDevice9::DrawIndexedPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    // In Direct3D's order: triangle list, lowest vertex index 0, 4 vertices, 2 triangles, 16-bit
    // indices (D3DFMT_INDEX16 is 101) and a stride of 32 bytes, which is eight 4-byte vertex
    // members.
    EXPECT_EQ(std::vector<float>(draw->mArgs.begin(), draw->mArgs.begin() + 6),
              (std::vector<float>{4, 0, 4, 2, 101, 32}));
    // The Direct3D vertex format: XYZRHW 0x004, DIFFUSE 0x040, SPECULAR 0x080 and TEX1 0x100 add
    // up to 0x1C4.
    EXPECT_EQ(THWVertexShaderMgr::GetFVF(), 0x1C4u);
    EXPECT_EQ(log.Last("TRenderStateManager::SetTexture")->mObject, texB);
    // Put back because TearDown removes it from the world.
    world.AddObject(factory);
}

TEST_F(SpriteFactory, ScreenSpaceSpritesArePlacedInPixels) {
    TScreen::m_vScreenSize = TVector2(1600.0f, 900.0f);
    world.SetSpriteDepth(0.25f);
    world.SetSpriteW(0.75f);
    TOverlaySprite sprite;
    sprite.SetFlags(SPRITE_SCREEN_SPACE | SPRITE_RECOMPUTE | SPRITE_X_IN_HEIGHTS);
    sprite.SetHalfSize(0.1f, 0.1f);
    sprite.SetPosition(TVector3(0.5f, 0.5f, 0.0f));
    sprite.Render();
    const TSpriteVertex* v = sprite.GetVertices();
    // With x measured in screen heights, both sides are 2 * 0.1 * 900 = 180 pixels, so the sprite
    // is square on a wide screen.
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 180.0f);
    EXPECT_FLOAT_EQ(v[1].y - v[0].y, 180.0f);
    // The position is in heights too: 0.5 * 900 - 90 = 360. Measured in widths it would be 800 -
    // 90 = 710.
    EXPECT_FLOAT_EQ(v[0].x, 360.0f);
    EXPECT_FLOAT_EQ(v[3].y, 540.0f);
    EXPECT_EQ(v[0].z, 0.25f);
    EXPECT_EQ(v[3].rhw, 0.75f);
    // Rendering clears the recompute flag once the vertices are placed, but leaves the screen
    // space flag alone.
    EXPECT_EQ(sprite.GetFlags() & (SPRITE_SCREEN_SPACE | SPRITE_RECOMPUTE), SPRITE_SCREEN_SPACE);
    EXPECT_EQ(factory->GetCount(), 1);
    EXPECT_EQ(sprite.GetZ(), 0.0f); // its own depth, not the vertices' z

    // A turned quad: (x, y) becomes (x cos - y sin, x sin + y cos).
    sprite.SetHalfSize(0.1f, 0.05f);
    sprite.SetAngle(static_cast<float>(M_PI / 2));
    TSpriteVertex corners[4];
    sprite.ComputeSpriteQuad(corners);
    // The corner starts at (-0.1, -0.05); with cos 0 and sin 1 it becomes (0.05, -0.1). The
    // sprite's position is not added, so the corners are offsets from the centre.
    EXPECT_NEAR(corners[0].x, 0.05f, 1e-6f);
    EXPECT_NEAR(corners[0].y, -0.1f, 1e-6f);
}

// Corners in the world with texture coordinates, for clipping.
void SetCorner(TSpriteVertex& v, float x, float y, float z, float u, float vv) {
    v = TSpriteVertex{x, y, z, 1.0f, 0xFFFFFFFFu, 0, u, vv};
}

TEST_F(SpriteFactory, CornersBehindTheCameraPlaneAreMovedOntoIt) {
    TCamera camera; // clip plane z = 0; z < 0 is behind
    TOverlaySprite sprite;
    TSpriteVertex v[4];
    // One corner behind: it moves along the longer of its two edges.
    SetCorner(v[0], 0, 0, -1, 0, 0);
    SetCorner(v[1], 0, 2, 1, 0, 1);
    SetCorner(v[2], 4, 0, 1, 1, 0);
    SetCorner(v[3], 4, 2, 1, 1, 1);
    // Corner 0 has edges to corner 1 (two across the plane's x and y) and to corner 2 (four), so
    // it slides towards corner 2. It is as far behind as corner 2 is in front, so it stops
    // halfway: x = 2, u = 0.5.
    EXPECT_EQ(sprite.ClipQuadToPlane(&camera, v), 4);
    EXPECT_TRUE(sprite.AreUVsClipped());
    EXPECT_NEAR(v[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(v[0].z, 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].u, 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].v, 0.0f, 1e-5f);

    // Three behind: two slide towards the one in front, the opposite corner
    // goes to their midpoint, leaving the triangle in front.
    SetCorner(v[0], 0, 0, -1, 0, 0);
    SetCorner(v[1], 0, 2, -1, 0, 1);
    SetCorner(v[2], 4, 0, -1, 1, 0);
    SetCorner(v[3], 4, 2, 1, 1, 1);
    // Corners 1 and 2 each stop halfway to corner 3, at (2, 2) and (4, 1). Corner 0 goes to their
    // midpoint (3, 1.5), where u is (0.5 + 1) / 2 = 0.75. Four vertices remain, so the quad layout
    // still fits.
    EXPECT_EQ(sprite.ClipQuadToPlane(&camera, v), 4);
    EXPECT_NEAR(v[1].x, 2.0f, 1e-5f);
    EXPECT_NEAR(v[1].u, 0.5f, 1e-5f);
    EXPECT_NEAR(v[2].y, 1.0f, 1e-5f);
    EXPECT_NEAR(v[2].v, 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].x, 3.0f, 1e-5f);
    EXPECT_NEAR(v[0].y, 1.5f, 1e-5f);
    EXPECT_NEAR(v[0].u, 0.75f, 1e-5f);
    EXPECT_NEAR(v[0].z, 0.0f, 1e-5f);

    // All behind: nothing; none behind: untouched and not clipped.
    for (TSpriteVertex& c : v) c.z = -1;
    EXPECT_EQ(sprite.ClipQuadToPlane(&camera, v), 0);
    for (TSpriteVertex& c : v) c.z = 1;
    EXPECT_EQ(sprite.ClipQuadToPlane(&camera, v), 4);
    // The earlier calls had set this flag; a call that clips nothing clears it again.
    EXPECT_FALSE(sprite.AreUVsClipped());
}

TEST_F(SpriteFactory, WorldSpaceSpritesAreProjectedOrRejected) {
    TCamera camera; // identity view-projection
    world.SetCamera(&camera);
    TOverlaySprite sprite;
    sprite.SetHalfSize(0.5f, 0.5f);
    sprite.SetAxes(TVector3(1, 0, 0), TVector3(0, 1, 0));

    sprite.SetPosition(TVector3(0, 0, 0.5f));
    EXPECT_NE(sprite.Render(), 0);
    // Points into the sprite itself, so the checks further down read the vertices of later renders
    // through it.
    const TSpriteVertex* v = sprite.GetVertices();
    // Corner B - A = (-0.5, 0.5): x = (1 + 0.5) * 512, y = (1 - 0.5) * 384.
    EXPECT_FLOAT_EQ(v[0].x, 768.0f);
    EXPECT_FLOAT_EQ(v[0].y, 192.0f);
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
    EXPECT_EQ(factory->GetCount(), 1);

    // Wholly behind the plane, and wholly off the screen: nothing queued.
    sprite.SetPosition(TVector3(0, 0, -10.0f));
    EXPECT_EQ(sprite.Render(), 0);
    sprite.SetPosition(TVector3(5.0f, 0, 0.5f));
    // With the identity projection the sprite spans x from 4.5 to 5.5, while the screen ends at 1.
    EXPECT_EQ(sprite.Render(), 0);
    EXPECT_EQ(factory->GetCount(), 1);

    // A sprite whose UVs were clipped gets its full rectangle back first.
    sprite.SetPosition(TVector3(0, 0, 0.2f));
    sprite.SetAxes(TVector3(1, 0, 0), TVector3(0, 0, 1));
    // The second axis now runs along z, so the sprite reaches from -0.3 to 0.7 and crosses the
    // clip plane.
    EXPECT_NE(sprite.Render(), 0);
    EXPECT_TRUE(sprite.AreUVsClipped());
    sprite.SetAxes(TVector3(1, 0, 0), TVector3(0, 1, 0));
    sprite.SetPosition(TVector3(0, 0, 0.5f));
    sprite.Render();
    // Had the clipped coordinates been kept, the upright sprite would show only part of its
    // texture.
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    world.SetCamera(nullptr);
}

TEST_F(SpriteFactory, ARotatedSpriteTurnsAboutItsCentre) {
    // DrawSprite2D_UVRot is given no texture, so it comes from the current sprite.
    factory->GetCurrentSprite()->SetSpriteTexture(0, texA);
    factory->SetQuadColours(0xFF00FF00, 0x00000001);
    const TUVRect uv{0.0f, 0.0f, 0.5f, 1.0f};
    const float quarter = 1.5707964f;
    ASSERT_TRUE(factory->DrawSprite2D_UVRot(TVector2(0.5f, 0.5f), TVector2(0.2f, 0.1f), uv, quarter));
    ASSERT_EQ(factory->GetCount(), 1);
    // The write position is just past the last quad, so four vertices back is the quad drawn now.
    const TSpriteVertex* quad = factory->GetVertexWritePosition() - 4;
    // Top left (-0.1, -0.05) turned a quarter is (0.05, -0.1).
    EXPECT_NEAR(quad[0].x, (0.5f + 0.05f) * 1024.0f, 0.01f);
    EXPECT_NEAR(quad[0].y, (0.5f - 0.1f) * 768.0f, 0.01f);
    EXPECT_FLOAT_EQ(quad[3].u, 0.5f);
    EXPECT_EQ(quad[2].diffuse, 0xFF00FF00u);
    EXPECT_EQ(quad[1].specular, 1u);
    EXPECT_EQ(factory->GetBatches().back().mStage.GetTexture(), texA);
}

} // namespace

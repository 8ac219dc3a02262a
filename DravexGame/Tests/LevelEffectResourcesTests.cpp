// A level's effect systems: the sprite layers in the render list and their
// tear-down, the sprite batches' overflow and quad texture coordinates, the
// print looks on a model's meshes, and the security camera blips.
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/MiningBlastEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Maths/Rectangle.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexShader.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Finds a world by address. It returns -1 when the world is absent, and -1 is less than any real
// index, so a caller comparing positions has to rule it out first.
int IndexInRenderList(const void* world) {
    for (int i = 0; i < CountRenderWorlds(); ++i)
        if (GetRenderWorld(i) == world) return i;
    return -1;
}

// The vertices run top to bottom first, then left to right: vertices 0 and 1 share the left u, 2
// and 3 the right one, and v alternates from 0 to 1.
TEST(EffectSpriteQuads, SetQuadVertexUVWritesTheCornersInVertexOrder) {
    TEffectWorldVertex quad[4] = {};
    SetQuadVertexUV(quad, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    const float expected[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].u, expected[i][0]) << i;
        EXPECT_EQ(quad[i].v, expected[i][1]) << i;
    }
    // Index 1 names a second coordinate pair. If the call wrote into the only pair this vertex
    // has, quad[3].u would turn from 1.0 into 0.75.
    SetQuadVertexUV(quad, 1, 0.5f, 0.5f, 0.75f, 0.75f);
    EXPECT_EQ(quad[3].u, 1.0f) << "a world vertex has no second texture pair";
}

TEST(EffectSpriteBatches, AFullBatchInModeOneDropsEveryFurtherQuad) {
    auto* batch = new TEffectSpriteBatch(1024, 1);
    EXPECT_EQ(batch->GetVertexFormat(), kWorldVertexFormat);
    EXPECT_EQ(batch->GetFactoryType(), VertexTypeToSpriteFactoryType(450));
    int kept = 0;
    // DrawSprite's result counts as 1 for a quad taken and 0 for one dropped. Of 1100 attempts the
    // first 1024 fill the batch and the last 76 are refused.
    for (int i = 0; i < 1100; ++i)
        kept += batch->DrawSprite(TVector3(0.0f, 0.0f, 0.0f), TVector2(1.0f, 1.0f), TPackColour(0xFFFFFFFFu));
    EXPECT_EQ(kept, 1024);
    batch->Render();
    EXPECT_EQ(batch->GetQuadsDrawn(), 1024);
    batch->Release();

    // No mode is passed here, so the check below reads the default, 2. The tests that need quads
    // dropped ask for mode 1 explicitly.
    auto* screen = new TEffectScreenSpriteBatch(512);
    EXPECT_EQ(screen->GetVertexStride(), 32u);
    EXPECT_EQ(screen->GetOverflowMode(), 2);
    EXPECT_EQ(screen->GetTemplateSprite().GetRenderState(), Sprite2DRenderStateP);
    screen->Release();
}

TEST(EffectSpriteTextures, StageOneChangesNoTextureButStillGivesARenderState) {
    TEffectSprite sprite;
    // Stage one has to be tried first: the stage zero call below sets mSource to 1, after which a
    // stage one call that changed nothing could not be told from one that did.
    EXPECT_EQ(SetSpriteStageTextureByID(&sprite, 1, TResource::StrToID("x.tga")), Sprite2DRenderStateP);
    EXPECT_EQ(sprite.GetTextureStage().mSource, 0);
    SetSpriteStageTextureByID(&sprite, 0, TResource::StrToID("x.tga"));
    EXPECT_EQ(sprite.GetTextureStage().mSource, 1);
    // The arguments are left u, top v, right u and bottom v. Vertex 1 is the lower left corner and
    // so takes v 1.0, vertex 2 the upper right and so takes u 0.75.
    sprite.SetUV(0, 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(sprite.GetVertices()[1].v, 1.0f);
    EXPECT_EQ(sprite.GetVertices()[2].u, 0.75f);
}

TEST(EffectSpriteQuads, ABillboardFacesTheCameraAndIsCulledBehindIt) {
    TEffectBillboardSprite sprite;
    sprite.SetPosition(TVector3(10.0f, 0.0f, 0.0f));
    sprite.SetHalfSize(2.0f, 1.0f);
    TVector3 corners[4];
    // The camera's placement negated turns the quad: identity gives the
    // screen-plane corners mirrored.
    sprite.ComputeCorners(TMatrix4::StaticI, corners);
    // The centre at x 10 plus or minus the half width 2 gives 12 and 8, and the half height 1
    // gives y 1 and -1. The first two corners are on the x 12 side because of the mirroring.
    const float flat[4][2] = {{12, 1}, {12, -1}, {8, 1}, {8, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, flat[i][0], 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, flat[i][1], 1e-5f) << i;
    }
    // The angle is in radians, half of pi, so s is 1 and c nearly 0. With w 2 and h 1, s·h − c·w
    // is 1, which negated puts the corner at x 9. The half width now shows up in y, as 2.
    sprite.SetAngle(1.5707964f);
    sprite.ComputeCorners(TMatrix4::StaticI, corners);
    EXPECT_NEAR(corners[0].x, 10.0f - 1.0f, 1e-5f) << "a quarter turn: (s·h − c·w) negated";
    EXPECT_NEAR(corners[0].y, 0.0f + 2.0f, 1e-5f);

    // With the billboard off, the corners come from the sprite's own right and up vectors. Corner
    // 0 is (0,0,1)·1 − (0,1,0)·2, which is (0,-2,1) from the centre, and corner 3 is its opposite.
    // The quarter turn is still set on the sprite but has no part in these results.
    sprite.SetBillboard(false);
    sprite.SetRightUp(TVector3(0.0f, 1.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    sprite.ComputeCorners(TMatrix4::StaticI, corners);
    EXPECT_NEAR(corners[0].y, -2.0f, 1e-5f) << "up·h − right·w";
    EXPECT_NEAR(corners[0].z, 1.0f, 1e-5f);
    EXPECT_NEAR(corners[3].y, 2.0f, 1e-5f) << "right·w − up·h";
    EXPECT_NEAR(corners[3].z, -1.0f, 1e-5f);

    // The camera looks along +x from the origin: the sprite 10 ahead is
    // drawn, one 10 behind (beyond its radius of 2.83) is not.
    T2DWorld world;
    TCamera camera;
    // The third row holds the view direction, (1,0,0). The first two rows make y the camera's
    // sideways axis and z its up axis.
    TMatrix4 looking(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    camera.SetTransform(looking);
    TPlane near;
    // With this normal a sprite's signed distance from the plane grows with its x, so moving the
    // sprite along x alone is enough to test the culling.
    near.mNormal = TVector3(1.0f, 0.0f, 0.0f);
    camera.SetClipPlane(near);
    world.SetCamera(&camera);
    auto* batch = new TEffectSpriteBatch(16, 1);
    world.AddObject(batch);
    // The sprite is never handed a camera or a batch. Once this pointer is set, the quads that
    // pass the culling land in the batch that was added to the world, so the world must be
    // complete before the first Render.
    T2DWorld::pCurrent2DWorld = &world;
    EXPECT_TRUE(sprite.Render());
    sprite.SetPosition(TVector3(-10.0f, 0.0f, 0.0f));
    EXPECT_FALSE(sprite.Render());
    // The centre is 2 behind the plane, less than the radius of 2.83, so the sprite is kept.
    // Culling on the centre alone would lose sprites that still reach into view.
    sprite.SetPosition(TVector3(-2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(sprite.Render()) << "behind, but within its radius";
    // Three renders were asked for and the one at x -10 added nothing.
    EXPECT_EQ(batch->GetQuads().size(), 2u);
    // The world is a local, so the global pointer is cleared before it goes out of scope. The
    // batch likewise leaves the world before the test gives up its own reference.
    T2DWorld::pCurrent2DWorld = nullptr;
    world.RemoveObject(batch);
    batch->Release();
}

TEST(EffectSpriteQuads, AScreenQuadTakesTheTemplatesPlaceUVAndTheBatchsTwoColours) {
    // Room for one quad in mode 1, so the second add below meets a full batch.
    auto* screen = new TEffectScreenSpriteBatch(1, 1);
    // The template's second colour is 0 while the batch's is not. The quad's specular value
    // therefore shows which of the two was used.
    screen->GetTemplateSprite().SetColours(0xFF102030u, 0u);
    screen->SetSecondColour(TPackColour(0x80405060u));
    screen->SetUVRect(TSpriteUVRect{0.25f, 0.5f, 0.0f, 0.5f});
    ASSERT_TRUE(AddScreenSpriteQuad(screen, TVector2(0.25f, 0.75f), TVector2(0.1f, 0.2f)));
    const TSpriteFactory3D::TQuad& quad = screen->GetQuads().back();
    EXPECT_FLOAT_EQ(quad.mPosition.x, 0.25f);
    EXPECT_FLOAT_EQ(quad.mPosition.z, 0.5f) << "the template's depth";
    EXPECT_FLOAT_EQ(quad.mSize.y, 0.2f);
    EXPECT_EQ(quad.mColour.GetWord(), 0xFF102030u);
    EXPECT_EQ(quad.mSpecular.GetWord(), 0x80405060u);
    EXPECT_FLOAT_EQ(quad.mUV.mU1, 0.5f);
    EXPECT_TRUE(screen->GetTemplateSprite().IsScreenSpace());
    EXPECT_FALSE(AddScreenSpriteQuad(screen, TVector2(0.5f, 0.5f), TVector2(0.1f, 0.1f))) << "mode 1 drops";
    // A null batch is refused with false and is not an error for the caller.
    EXPECT_FALSE(AddScreenSpriteQuad(nullptr, TVector2(0.5f, 0.5f), TVector2(0.1f, 0.1f)));
    screen->Release();
}

// Builds the effect materials and a level's effect resources around each test, on top of the
// entity fixture. Tests may destroy and create the resources again in between.
class LevelEffectResourcesTest : public enttest::TEntityFixture {
protected:
    // The materials come before the resources because creating the resources puts shaders and
    // textures onto a material, the ocean's, that must already exist.
    void SetUp() override {
        TEntityFixture::SetUp();
        CreateEffectMaterials();
        mTaskList = new TTaskList;
        CreateEffectResources(mTaskList);
    }
    // Runs in the reverse order of SetUp, so that the resources can take their shaders off the
    // ocean material while it is still there. A test may have destroyed the resources already, so
    // DestroyEffectResources has to bear being called twice in a row.
    void TearDown() override {
        DestroyEffectResources();
        mTaskList->Release();
        DestroyEffectMaterials();
        // The model source is set on the class, not on one clump, so a source installed by one
        // test would otherwise still answer in the next.
        TElementClump::SetModelSource(nullptr);
        TEntityFixture::TearDown();
    }
    // Owned by the fixture from SetUp to TearDown, and passed to every CreateEffectResources call,
    // including those that rebuild the level inside a test.
    TTaskList* mTaskList = nullptr;
};

TEST_F(LevelEffectResourcesTest, TheLayersGoIntoTheRenderListByOrderAndLeaveItAtTheTearDown) {
    // The second pass repeats every check on resources that were destroyed and rebuilt, which
    // shows that nothing left over from the first level disturbs the order or the globals.
    for (int level = 0; level < 2; ++level) {
        const int underwater = IndexInRenderList(UnderwaterSpriteLayer);
        const int effect = IndexInRenderList(EffectSpriteLayer);
        const int ground = IndexInRenderList(GroundSpriteLayer);
        const int screen = IndexInRenderList(ScreenSpriteLayer);
        // This check covers the other three layers too: ground must be above underwater, effect is
        // ground plus one and screen is above effect, so none of them can be -1.
        ASSERT_GE(underwater, 0);
        EXPECT_LT(underwater, ground);
        // Equal orders: the list puts a new entry before those of its order.
        EXPECT_EQ(ground + 1, effect) << "the ground layer, added second at 4.0, draws first";
        EXPECT_LT(effect, screen);
        EXPECT_NE(GetSpecialEffectsGlobals(), nullptr);
        EXPECT_NE(ParticleSystemManager, nullptr);
        EXPECT_EQ(TreeShadowSpriteBatch->GetCapacity(), 1024);
        EXPECT_EQ(EffectSpriteBatch->GetOverflowMode(), 2);
        for (const char* shader : {"AutoTexture", "BeachWaves", "DozoRavavuzuv"})
            EXPECT_NE(TVertexShader::Find(shader), nullptr) << shader;
        EXPECT_NE(GetWorldShader(0).GetProgram(), nullptr);

        // The addresses are copied before the destroy because the globals can no longer be relied
        // on to hold them afterwards. They are only looked up as plain pointers, not used as
        // layers.
        const void* layers[4] = {UnderwaterSpriteLayer, EffectSpriteLayer, GroundSpriteLayer, ScreenSpriteLayer};
        DestroyEffectResources();
        for (const void* layer : layers) EXPECT_FALSE(FindRenderWorld(layer));
        EXPECT_EQ(GetSpecialEffectsGlobals(), nullptr);
        EXPECT_EQ(ParticleSystemManager, nullptr);
        EXPECT_EQ(EffectSpriteBatch, nullptr);
        EXPECT_EQ(BlueprintRenderState, nullptr);
        EXPECT_EQ(TVertexShader::Find("AutoTexture"), nullptr) << "the shaders go with the level";
        EXPECT_EQ(GetWorldShader(0).GetProgram(), nullptr);
        CreateEffectResources(mTaskList); // a second level builds them again
    }
}

// The tile indicators draw into the batch the level makes in its effect
// layer: the layer's frame logs one entry a run of one picture texture, two
// neighbouring squares one entry of two quads; a square far behind the
// camera's front plane is issued but not drawn.
TEST_F(LevelEffectResourcesTest, TileIndicatorsDrawInTheEffectLayerWithTheirPicturesTexture) {
    TSpriteFactory3D& batch = GetIndicatorBatch();
    const auto& objects = EffectSpriteLayer->GetObjects();
    // The rest of the test draws through the layer, so it stops here if the batch is not among the
    // layer's objects.
    ASSERT_NE(std::find(objects.begin(), objects.end(), &batch), objects.end());
    GetWorldGrid().CreateGrid(8, 8);
    constexpr uint32_t kTextureID = 61990;
    TTexture* texture = TTextureUtils::CreateBlank(4, 4);
    TTexBank::AddTex(kTextureID, texture);
    // The bank's reference keeps the texture alive from here on, so the plain pointer stays good
    // for the comparison below until RemoveAll empties the bank.
    texture->ReleaseRef(); // the bank's
    TImageSet images;
    // The image names its texture by ID only. That ID leads through the bank to the blank texture,
    // which is what the logged entry is expected to carry.
    images.AddImage("Indicator_Selection_Object_3sides_A_01", TRectangle(0, 0.5f, 0, 0.5f), kTextureID, 64, 64);
    LoadIndicatorImages(&images);
    TTileIndicatorSet set(8); // drawn once
    set.AddTile(2, 2);
    set.AddTile(3, 2);

    // The log is shared, so it is cleared to make the count cover this one frame.
    TGraphicsLog::Get().Clear();
    set.Draw(&images, batch);
    EffectSpriteLayer->Render();
    ASSERT_EQ(TGraphicsLog::Get().Count("TSpriteFactory3D::DrawEntry"), 1);
    const TGraphicsCall* entry = TGraphicsLog::Get().Last("TSpriteFactory3D::DrawEntry");
    // The second argument is the run's quad count: both tiles use one texture and so share an
    // entry.
    EXPECT_EQ(entry->mArgs, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(entry->mObject, texture);

    TCamera camera;
    TPlane front;
    front.mNormal = TVector3(0.0f, 0.0f, 1.0f);
    front.mDist = 10.0f; // the floor lies 10 behind it, beyond a quad's radius
    camera.SetClipPlane(front);
    batch.SetCamera(&camera);
    // These counters are static and keep running across draws, so the test compares them with
    // their values from just before the call instead of with fixed numbers.
    const int32_t issued = TBaseSpriteFactory::ms_iTotalSpritesIssued;
    const int32_t drawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn;
    set.Draw(&images, batch);
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesIssued, issued + 2);
    EXPECT_EQ(TBaseSpriteFactory::ms_iTotalSpritesDrawn, drawn);
    EXPECT_TRUE(batch.GetQuads().empty());
    // The batch belongs to the level and outlives this test's locals. Its camera, its stage
    // texture and the indicator images are detached before the camera and image set go out of
    // scope and the bank lets the texture go.
    batch.SetCamera(nullptr);
    batch.SetSpriteStageTexture(0, nullptr);
    LoadIndicatorImages(nullptr);
    TTexBank::RemoveAll();
    ReleaseWorldGrid();
}

TEST_F(LevelEffectResourcesTest, TheMiningSmokeIsMadeWithTheLevelAndTakesTheBlastsPuffs) {
    TGasCloud* smoke = GetMiningSmoke();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->m_pParameters, nullptr) << "no \"Gas_MiningSmoke.pep\" here: not set up";
    CreateMiningBlastEffect(TVector3(6.0f, 4.0f, 0.0f));
    EXPECT_EQ(smoke->LiveCount(), 0) << "a cloud without parameters takes no puff";

    TGasPhysicsParameters parameters;
    // The pointer must be set before Setup, which prepares the cloud from it. The same blast that
    // left no puff above now leaves one.
    smoke->m_pParameters = &parameters;
    smoke->Setup();
    CreateMiningBlastEffect(TVector3(6.0f, 4.0f, 0.0f));
    ASSERT_EQ(smoke->LiveCount(), 1);
    // The puff starts half a unit above the blast, so z 0 becomes 0.5. The count is asserted first
    // because m_iFirst means a live particle only when there is one.
    EXPECT_EQ(smoke->Particle(smoke->m_iFirst).position, TVector3(6.0f, 4.0f, 0.5f));
    smoke->SetFinished();
    CreateMiningBlastEffect(TVector3(2.0f, 2.0f, 0.0f));
    EXPECT_FALSE(smoke->IsFinished()) << "a finished cloud is restarted for the puff";
    // The parameters are a local of this test while the cloud belongs to the level, so both
    // pointers are cleared before the cloud is torn down.
    smoke->m_pParameters = nullptr;
    smoke->m_pGasParameters = nullptr;
    DestroyEffectResources();
    EXPECT_EQ(GetMiningSmoke(), nullptr);
}

TEST_F(LevelEffectResourcesTest, TheRedprintLookChangesOnlyTheRenderStates) {
    // The source gives the same three meshes for whatever name is asked, so the model file named
    // below need not exist.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Mesh=skinned\nFlags=100\nMesh=plain\nFlags=0\nMesh=big\nFlags=0\n";
        return true;
    });
    TElementClump valid, invalid;
    for (TElementClump* clump : {&valid, &invalid}) {
        clump->AddGeometry("print.gr2", 0);
        ASSERT_EQ(clump->GetNumMeshHeaders(), 3);
        // The third mesh gets its larger vertex size by hand, since the source text does not set
        // one. The first mesh stands out by its flags, and these two differences are what lead to
        // three different shaders.
        clump->GetMeshHeader(2)->mVertexSize = 80;
    }
    // The flag selects only the render state, blueprint for true and redprint for false. The
    // shader follows from the mesh, so both clumps must end up with the same three.
    SetBlueprintLook(&valid, true);
    SetBlueprintLook(&invalid, false);
    const char* shaders[3] = {"AutoTextureAlpha", "AutoTexture", "ZoreRizeravurIdiz"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(valid.GetMeshHeader(i)->GetShader(), int32_t(TResource::StrToID(shaders[i]))) << i;
        EXPECT_EQ(invalid.GetMeshHeader(i)->GetShader(), valid.GetMeshHeader(i)->GetShader()) << i;
        EXPECT_EQ(valid.GetMeshHeader(i)->GetRenderState(), BlueprintRenderState);
        EXPECT_EQ(invalid.GetMeshHeader(i)->GetRenderState(), RedprintRenderState);
    }
    // The clump already wears the blueprint look, so this also shows that a later look replaces
    // the earlier one.
    SetGreenprintLook(&valid, true);
    EXPECT_EQ(valid.GetMeshHeader(0)->GetRenderState(), GreenprintRenderState);

    // Only the blueprint and greenprint states pulse.
    SetPrintPulse(BlueprintPulseColour(0.5f));
    // An argument of 0.5 gives a dark grey, 0x20 in each colour channel, with full alpha. The
    // redprint factor stays at 0 through the same call.
    EXPECT_EQ(BlueprintRenderState->mTextureFactor, 0xFF202020u);
    EXPECT_EQ(GreenprintAlphaRenderState->mTextureFactor, 0xFF202020u);
    EXPECT_EQ(RedprintRenderState->mTextureFactor, 0u);
    EXPECT_EQ(BlueprintRenderState->GetStage(1).mTextureID, TResource::StrToID("Global_Light_Blueprint_A_01.tga"));
    EXPECT_EQ(RedprintGroundRenderState->GetStage(1).mTextureID, TResource::StrToID("Global_Redprint_A_01.tga"));
}

TEST_F(LevelEffectResourcesTest, ABlipGrowsFadesAndLetsItsEntityGoAfterASecond) {
    AddDescription(67001, "Object", "---\nHealth=10\n---\n");
    TEntity* seen = Make(67001);
    seen->SetPosition(TVector3(4.0f, 6.0f, 0.0f));
    auto* blips = new TSecurityCameraBlips;
    // The same entity is added twice under different kinds and gets two blips: they are not merged
    // by entity.
    AddSecurityCameraBlip(seen, kBlipIntruder);
    AddSecurityCameraBlip(seen, kBlipMinionCalled);
    ASSERT_EQ(GetSecurityCameraBlips().size(), 2u);
    EXPECT_TRUE(blips->Update(0.5f));
    const auto& quads = EffectSpriteBatch->GetQuads();
    // Only the last two quads are read, since the batch may hold others. The assertion also keeps
    // the unsigned size() - 2 from wrapping round.
    ASSERT_GE(quads.size(), 2u);
    for (size_t i = quads.size() - 2; i < quads.size(); ++i) {
        EXPECT_FLOAT_EQ(quads[i].mSize.x, 1.0f) << "both kinds are 1.0 at half a second";
        // Half way through the second, alpha is half of 255, 127.5, cut down to 127. The blip lies
        // 0.04 above the entity's z of 0.
        EXPECT_EQ(quads[i].mColour.GetAlpha(), 127);
        EXPECT_FLOAT_EQ(quads[i].mPosition.z, 0.04f);
    }
    // The steps of 0.5, 0.25 and 0.25 add up to exactly 1 in floating point. At 0.75 both blips
    // must still be there, and the last step reaches the limit without rounding. Update returns
    // true even in the frame that empties the list.
    EXPECT_TRUE(blips->Update(0.25f));
    EXPECT_EQ(GetSecurityCameraBlips().size(), 2u);
    EXPECT_TRUE(blips->Update(0.25f));
    EXPECT_TRUE(GetSecurityCameraBlips().empty()) << "removed in the frame its age reaches 1 s";
}

// A texture stage's two operations with their first two arguments.
struct TStageOps {
    // The expectations below fill these by position, so changing the order of the fields would
    // change their meaning without a compile error.
    uint8_t colourOp, colour1, colour2, alphaOp, alpha1, alpha2;
};

// Checks one stage of a state. The six values are compared as vectors of int, so a failure prints
// all of them together, as numbers and not as characters.
void ExpectStage(const TRenderState& state, int stage, const TStageOps& ops, uint32_t texture) {
    const TTextureStageSettings& s = state.GetStage(stage);
    EXPECT_EQ(s.mTextureID, texture) << state.GetName() << " stage " << stage;
    EXPECT_EQ((std::vector<int>{s.mColourOp, s.mColourArg1, s.mColourArg2, s.mAlphaOp, s.mAlphaArg1, s.mAlphaArg2}),
              (std::vector<int>{ops.colourOp, ops.colour1, ops.colour2, ops.alphaOp, ops.alpha1, ops.alpha2}))
        << state.GetName() << " stage " << stage;
}

TEST_F(LevelEffectResourcesTest, TheSeaShadersDressTheWaterStatesAndTheFirstUndressesTheOceanMaterial) {
    const uint32_t wave = TResource::StrToID("Effect_Ocean_Wave_A_01.tga");
    const uint32_t surf = TResource::StrToID("Effect_Beach_Wave_A_01.tga");
    // The material was made by CreateEffectMaterials and is not destroyed with the resources, so
    // this pointer can still be read after the destroy below.
    TRenderState* ocean = GetEffectMaterial("Ocean");
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(ocean->mVertexShader, &GetWorldShader(TWorldShader::Ocean));
    EXPECT_EQ(ocean->GetStage(0).mTextureID, wave);
    EXPECT_EQ(ocean->GetStage(1).mTextureID, wave);
    EXPECT_TRUE(ocean->IsStateBlockRecorded());

    const TRenderState& shore = *GetOceanRenderState();
    EXPECT_EQ(shore.GetNumTextureStages(), 2);
    // Colour is the texture's alone, and its second argument goes unused under SELECTARG1. Alpha
    // is the texture's times the vertex's. The next stage multiplies both by a second sample of
    // the same wave picture.
    ExpectStage(shore, 0, {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE}, wave);
    ExpectStage(shore, 1, {TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE}, wave);
    EXPECT_EQ(shore.mVertexShader, &GetWorldShader(TWorldShader::OceanAlpha));
    EXPECT_FALSE(shore.mZWrite) << "a copy of the no-depth-write preset";
    EXPECT_TRUE(shore.IsStateBlockRecorded());

    const TRenderState& waves = *GetBeachWavesRenderState();
    EXPECT_EQ(waves.GetNumTextureStages(), 1);
    ExpectStage(waves, 0, {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE}, surf);
    // Ordinary transparency: at alpha 0.25 a quarter of the surf is added to three quarters of
    // what is behind it.
    EXPECT_EQ(waves.mSrcBlend, BLEND_SRCALPHA);
    EXPECT_EQ(waves.mDestBlend, BLEND_INVSRCALPHA);
    EXPECT_EQ(waves.mVertexShader, &GetWorldShader(TWorldShader::BeachWaves));
    EXPECT_TRUE(waves.IsStateBlockRecorded());

    DestroyEffectResources();
    EXPECT_EQ(ocean->mVertexShader, nullptr);
    EXPECT_EQ(ocean->GetStage(0).mTextureID, 0u);
    EXPECT_EQ(ocean->GetStage(1).mTextureID, 0u);
    // The states are fetched again through their getters, not read through the references taken
    // before the destroy.
    EXPECT_EQ(GetOceanRenderState()->mVertexShader, nullptr) << "the shaders' own states go with them";
    EXPECT_EQ(GetBeachWavesRenderState()->mVertexShader, nullptr);
    // Leaves the resources in place for TearDown, as SetUp did.
    CreateEffectResources(mTaskList);
}

// The character states are made with the level's shaders, within what the
// device takes: its stage count and whether it mirrors texture addresses.
TEST_F(LevelEffectResourcesTest, TheCharacterStatesFitTheDevice) {
    const uint32_t environment = TResource::StrToID("Global_EnvironMap_Characters_A_01.tga");
    // The character state uses two stages, or one if the device has no more. The extra step goes
    // into the next stage if there is one: with 4 device stages that is stage 2, with 2 it takes
    // over stage 1, the environment map's, and with 1 it takes over stage 0. The addressing in the
    // last row is not read, as there is no second stage to check.
    const struct {
        int deviceStages;
        bool mirror;
        int stages;         // of the character state
        uint8_t addressing; // of its environment map
        int extraStage;     // where the fade and the flash put theirs
    } cases[] = {{4, true, 2, TADDRESS_MIRROR, 2},
                 {4, false, 2, TADDRESS_CLAMP, 2},
                 {2, true, 2, TADDRESS_MIRROR, 1},
                 {1, true, 1, TADDRESS_MIRROR, 0}};
    IDirect3DDevice9* device = TDevice::GetD3DDevice();
    for (const auto& c : cases) {
        // Both limits must be in place before the resources are rebuilt, because the states are
        // fitted to the device when they are made.
        TRenderState::SetDeviceMaxStages(c.deviceStages);
        device->SetTextureAddressCaps(c.mirror ? D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR
                                               : D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP);
        DestroyEffectResources();
        CreateEffectResources(mTaskList);
        const TRenderState& character = *GetCharacterRenderState();
        ASSERT_EQ(character.GetNumTextureStages(), c.stages) << c.deviceStages;
        EXPECT_TRUE(character.IsStateBlockRecorded());
        ExpectStage(character, 0, {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE}, 0);
        if (c.stages == 2) {
            // By Direct3D's rule this adds the map scaled by one minus the current alpha. A
            // current colour of 0.4 with alpha 0.25 and a map value of 0.8 gives 0.4 + 0.75 · 0.8
            // = 1.0. The alpha itself passes through unchanged.
            ExpectStage(character, 1,
                        {TOP_MODULATEINVALPHA_ADDCOLOR, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_CURRENT, TA_TEXTURE},
                        environment);
            EXPECT_EQ(character.GetStage(1).mAddressU, c.addressing) << c.mirror;
            EXPECT_EQ(character.GetStage(1).mAddressV, c.addressing) << c.mirror;
        }
        const TRenderState& fade = *GetCharacterFadeRenderState();
        EXPECT_EQ(fade.GetNumTextureStages(), c.extraStage + 1) << c.deviceStages;
        // Colour passes through and alpha comes from the texture factor, so one value fades the
        // whole model. In the first stage CURRENT means the diffuse colour, which is what a
        // one-stage device is left with.
        ExpectStage(fade, c.extraStage,
                    {TOP_SELECTARG1, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_TFACTOR, TA_CURRENT}, 0);
        EXPECT_TRUE(fade.mAlphaBlend);
        EXPECT_EQ(fade.mSrcBlend, BLEND_SRCALPHA);
        EXPECT_EQ(fade.mDestBlend, BLEND_INVSRCALPHA);
        const TRenderState& flash = *GetCharacterFlashRenderState();
        EXPECT_EQ(flash.GetNumTextureStages(), c.extraStage + 1) << c.deviceStages;
        // The flash adds the texture factor to the colour and keeps the alpha as it was.
        ExpectStage(flash, c.extraStage, {TOP_ADD, TA_CURRENT, TA_TFACTOR, TOP_SELECTARG1, TA_CURRENT, TA_CURRENT}, 0);
    }
    // The stage limit is static and the device is shared, so both are put back here. Otherwise the
    // last case's single stage would carry over into later tests.
    TRenderState::SetDeviceMaxStages(TRenderState::NumStages);
    device->SetTextureAddressCaps(D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP);
}

} // namespace

/*
 * Exercises the graphics layer through its public calls and checks the result in two ways: by the
 * state objects report, and by the calls noted in one shared log, looked up by name. Much of what
 * is tested is process-wide, such as the log, the font table, the texture bank, the screen
 * settings and the active lighting. The fixture empties the first three around tests, while a test
 * that alters other shared settings puts them back itself. Worlds hold plain pointers to clumps,
 * so declaration order and explicit removal matter; fonts, textures and lightings live by
 * reference counts, which the tests follow step by step.
 */
#include <gtest/gtest.h>

#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexShader.h"
#include "Middleware/TarnGraphics/TarnGraphics.h"
#include "Middleware/TarnGraphics/World3D.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives each test an empty log to start from, so that counts and last calls refer to that test
// alone.
class Renderer : public testing::Test {
protected:
    void SetUp() override { TGraphicsLog::Get().Clear(); }
    // The font table and the texture bank hold references of their own. Emptying them here frees
    // what a test registered and then released, so tests need not do it themselves.
    void TearDown() override {
        TFont::UnregisterAll();
        TTexBank::RemoveAll();
        TGraphicsLog::Get().Clear();
    }
    TGraphicsLog& log = TGraphicsLog::Get();
};

// Stands in for a drawable 2D object: rendering it only appends its number to a vector shared by
// several objects, so the order of the calls can be compared as a list.
class TNamedClump : public T2DClump {
public:
    explicit TNamedClump(std::vector<int>* order, int id) : mOrder(order), mId(id) {}
    void Render() override { mOrder->push_back(mId); }
    // Borrowed, not owned: the vector must outlive the last Render of each object that writes to
    // it.
    std::vector<int>* mOrder;
    int mId;
};

TEST_F(Renderer, A2DWorldRendersItsObjectsInOrderAndBecomesCurrent) {
    std::vector<int> order;
    TNamedClump a(&order, 1), b(&order, 2);
    TCamera camera;
    {
        // The inner scope ends the world's life before the objects and the camera it points to,
        // and lets the last check look at the current world after the destructor has run.
        T2DWorld world;
        world.SetCamera(&camera);
        world.AddObject(&a);
        world.AddObject(&b);
        world.AddObject(&a); // already there
        world.Render();
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_EQ(T2DWorld::pCurrent2DWorld, &world);
        world.RemoveObject(&a);
        world.Render();
        // The vector is not cleared between frames, so the first frame's 1, 2 stays and the second
        // frame adds only 2.
        EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
        EXPECT_EQ(world.GetCamera(), &camera);
    }
    EXPECT_EQ(T2DWorld::pCurrent2DWorld, nullptr); // a destroyed world is not left current
}

// The level's scene draws the model clumps it holds, as a frame of the game
// would; a world whose owner draws them itself leaves them alone. A clump
// that leaves while another is drawn is not drawn after it.
TEST_F(Renderer, ASceneWorldDrawsItsModelClumpsOnceEachFrame) {
    // Takes another clump out of the world from inside its own draw, so the world's list changes
    // while the world is still walking it. The base draw runs first so that this clump's own count
    // still goes up.
    class TLeavingClump : public TElementClump {
    public:
        void Draw(const TMatrix4* matrix) override {
            TElementClump::Draw(matrix);
            if (mTakeOut) GetRayWorld()->RemoveClump(mTakeOut);
        }
        TElementClump* mTakeOut = nullptr;
    };
    TLeavingClump first;
    TElementClump second, third;
    first.mTakeOut = &third;
    // Drawing of clumps is off unless asked for, so this world neither draws the clump nor logs a
    // pass.
    T3DWorld plain;
    plain.AddClump(&second);
    plain.Render();
    EXPECT_EQ(second.GetDrawCount(), 0);
    EXPECT_EQ(log.Count("T3DWorld::DrawClumps"), 0);
    plain.RemoveClump(&second);

    T3DWorld scene;
    scene.SetDrawsClumps(true);
    // The cast gives all elements of the braced list one type; a list mixing TLeavingClump* and
    // TElementClump* would not compile.
    for (TElementClump* clump : {static_cast<TElementClump*>(&first), &second, &third}) scene.AddClump(clump);
    scene.Render();
    EXPECT_EQ(first.GetDrawCount(), 1);
    EXPECT_EQ(second.GetDrawCount(), 1);
    EXPECT_EQ(third.GetDrawCount(), 0) << "taken out before its turn";
    ASSERT_NE(log.Last("T3DWorld::DrawClumps"), nullptr);
    // The logged number is the clumps actually drawn, not those held at the start: three were
    // held, one left before its turn, so 2.
    EXPECT_EQ(log.Last("T3DWorld::DrawClumps")->mArgs, std::vector<float>{2.0f});
    scene.Render();
    // In this second frame the first clump asks again for the removal of one already gone, which
    // must do no harm to the frame.
    EXPECT_EQ(second.GetDrawCount(), 2);
}

// A clump that takes itself out while drawn leaves the next one its turn;
// clumps taken out in any order leave the rest in the order added, for
// drawing and for ray tests.
TEST_F(Renderer, ClumpsTakenOutLeaveTheRestInOrder) {
    // Removes itself while it is being drawn. A walk that closed the gap at once and then stepped
    // on would skip the clump that moved into its place.
    class TSelfRemovingClump : public TElementClump {
    public:
        void Draw(const TMatrix4* matrix) override {
            TElementClump::Draw(matrix);
            GetRayWorld()->RemoveClump(this);
        }
    };
    T3DWorld scene;
    scene.SetDrawsClumps(true);
    TSelfRemovingClump leaving;
    std::vector<TElementClump> clumps(9);
    scene.AddClump(&leaving);
    for (TElementClump& clump : clumps) scene.AddClump(&clump);
    scene.Render();
    EXPECT_EQ(leaving.GetDrawCount(), 1);
    EXPECT_EQ(clumps[0].GetDrawCount(), 1) << "the clump after one that left is drawn too";
    // The clump that left during its draw still counts: 1 plus the 9 of the vector makes 10.
    EXPECT_EQ(log.Last("T3DWorld::DrawClumps")->mArgs, std::vector<float>{10.0f});
    EXPECT_EQ(leaving.GetRayWorld(), nullptr);

    // Removes from the front, middle and end in mixed order, so that 2, 3 and 6 remain. Their
    // order must survive, which filling a gap with the last clump would break.
    for (int i : {4, 0, 8, 5, 1, 7}) scene.RemoveClump(&clumps[size_t(i)]);
    scene.RemoveClump(&clumps[4]); // not held any more
    EXPECT_EQ(scene.GetClumps(), (std::vector<TElementClump*>{&clumps[2], &clumps[3], &clumps[6]}));
    // A clump that comes back goes to the end of the list, not to its former place ahead of
    // clumps[2].
    scene.AddClump(&clumps[0]);
    EXPECT_EQ(scene.GetClumps(), (std::vector<TElementClump*>{&clumps[2], &clumps[3], &clumps[6], &clumps[0]}));
    scene.RemoveClump(&clumps[3]);
    scene.Render();
    EXPECT_EQ(log.Last("T3DWorld::DrawClumps")->mArgs, std::vector<float>{3.0f});
    EXPECT_EQ(clumps[3].GetDrawCount(), 1);
    EXPECT_EQ(clumps[6].GetDrawCount(), 2);
    // The scene is declared before the clumps and so outlives them; it must hold none of them when
    // the vector is destroyed. Asking for those already removed changes nothing.
    for (TElementClump& clump : clumps) scene.RemoveClump(&clump);
    EXPECT_TRUE(scene.GetClumps().empty());
}

// Device positions run from 0 to 1 with y downwards, so x is 2 * 0.75 - 1 = 0.5 and y is 1 - 2 *
// 0.25 = 0.5. The ray runs from depth 0 to depth 1.
TEST_F(Renderer, CameraRayRunsThroughTheDevicePosition) {
    TCamera camera; // identity projection: device (0.75, 0.25) is x 0.5, y 0.5
    TLine ray = camera.GetRay(TVector2(0.75f, 0.25f));
    EXPECT_EQ(ray.mStart, TVector3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(ray.mEnd, TVector3(0.5f, 0.5f, 1.0f));
    TMatrix4 scale;
    scale.MakeScale(TVector3(2.0f, 2.0f, 1.0f));
    camera.SetProjection(scale);
    // The ray goes back through the inverse of the projection, so doubling the scale halves the
    // point: 0.5 / 2 = 0.25.
    EXPECT_EQ(camera.GetRay(TVector2(0.75f, 0.25f)).mStart, TVector3(0.25f, 0.25f, 0.0f));
}

TEST_F(Renderer, ACameraRayGoesBackThroughTheViewToThePointShownThere) {
    // A camera looking down at the table from (0, -75, 100): the ray under
    // where a point of the table shows passes through that point.
    TCamera camera;
    TMatrix4 view, lens;
    view.MakeView(TVector3(0.0f, -75.0f, 100.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    lens.MakeProjection(1.0f, 1000.0f, 0.785f, 4.0f / 3.0f);
    // Mul leaves the product in view, which from here on takes world points all the way to the
    // screen's clip space.
    view.Mul(lens);
    camera.SetViewProjection(view);
    const TVector2 size = TScreen::m_vScreenSize;
    // The projection gives pixels of this size, and dividing by the same 1024 and 768 below turns
    // them back into the 0 to 1 position GetRay takes. The size is shared by the whole program,
    // hence the saved copy.
    TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
    const TVector3 point(-30.0f, 10.0f, 0.0f);
    TVector2 screen;
    ASSERT_TRUE(TScreen::TransformFastV3ToScreenV2(camera, point, screen));
    const TLine ray = camera.GetRay(TVector2(screen.x / 1024.0f, screen.y / 768.0f));
    TScreen::m_vScreenSize = size;
    // Where the ray crosses the table's plane z = 0.
    const float t = ray.mStart.z / (ray.mStart.z - ray.mEnd.z);
    // t solves start.z + (end.z - start.z) * t = 0. A ray from z 100 to z -300 would give 100 /
    // 400 = 0.25. The tolerance allows for rounding on the way through the matrices and back.
    EXPECT_NEAR(ray.mStart.x + (ray.mEnd.x - ray.mStart.x) * t, point.x, 0.01f);
    EXPECT_NEAR(ray.mStart.y + (ray.mEnd.y - ray.mStart.y) * t, point.y, 0.01f);
}

TEST_F(Renderer, CameraViewVolumePassesSpheresNotWhollyBehindAPlane) {
    TCamera camera;
    EXPECT_EQ(camera.GetToDir(), TVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera.GetUpDir(), TVector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(camera.GetPyramid().Intersects(TVector3(1e6f, 0.0f, 0.0f), 0.0f)) << "no planes: all pass";
    TPyramid pyramid;
    pyramid.mPlanes[0].mNormal = TVector3(0.0f, 0.0f, 1.0f); // in front of z = 1
    pyramid.mPlanes[0].mDist = 1.0f;
    // The count tells how many entries of mPlanes take part; a volume with none passes everything,
    // as checked above.
    pyramid.mPlaneCount = 1;
    camera.SetPyramid(pyramid);
    // A sphere passes while its centre is no further behind the plane than its radius. For the
    // plane z = 1 a centre at z = 0 lies 1 behind, so radius 0.5 fails and radius 1, which just
    // touches, passes.
    struct {
        float z, radius;
        bool seen;
    } cases[] = {{2.0f, 0.0f, true}, {0.0f, 0.5f, false}, {0.0f, 1.0f, true}};
    for (const auto& c : cases)
        EXPECT_EQ(camera.GetPyramid().Intersects(TVector3(0.0f, 0.0f, c.z), c.radius), c.seen)
            << c.z << " " << c.radius;
}

// A world seen through a camera with a view volume draws the clumps in it
// and no others; a caster just outside still draws its silhouette while it
// is within the shadow reach.
TEST_F(Renderer, AWorldDrawsOnlyWhatTheCamerasViewVolumeHolds) {
    // Lets the test switch shadow casting on and off for single clumps between frames.
    class TCaster : public TElementClump {
    public:
        bool CastsStencilShadow() const override { return mCasts; }
        bool mCasts = false;
    };
    constexpr int kSide = 32; // clumps 2 units apart over a 64 x 64 square
    std::vector<TCaster> clumps(kSide * kSide);
    T3DWorld scene;
    scene.SetDrawsClumps(true);
    for (int i = 0; i < kSide * kSide; ++i) {
        clumps[size_t(i)].AddGeometry("no such model", 0); // a unit box
        TMatrix4 at = TMatrix4::StaticI;
        // Clump i stands in column i % 32 and row i / 32, 2 units apart. Index 3 * 32 + 3 is
        // therefore at (6, 6), right below the camera, and the last one is at (62, 62).
        at.SetTranslate(TVector3(float(i % kSide) * 2.0f, float(i / kSide) * 2.0f, 0.0f));
        clumps[size_t(i)].SetWorldTrans(at);
        scene.AddClump(&clumps[size_t(i)]);
    }
    // Looking down on a corner of the square from a little height.
    TCamera camera;
    TMatrix4 view, lens;
    // The target is 0.01 off the vertical on purpose: looking straight down would make the view
    // direction parallel to the up vector, and no sideways axis could be derived from the two.
    view.MakeView(TVector3(6.0f, 6.0f, 12.0f), TVector3(6.0f, 6.01f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    lens.MakeProjection(1.0f, 1000.0f, 3.14159f / 4.0f, 4.0f / 3.0f);
    view.Mul(lens);
    camera.SetViewProjection(view);
    // The volume is built from the same matrix as the view, so what is culled agrees with what the
    // camera shows.
    camera.SetPyramid(TPyramid::FromViewProjection(view));
    scene.SetCamera(&camera);
    scene.Render();
    const size_t drawn = scene.GetDrawnClumpCount();
    EXPECT_GT(drawn, 0u);
    // A loose bound, at most 204 of the 1024 clumps, so the test checks that culling happens
    // without fixing the exact number at the edges of the view.
    EXPECT_LE(drawn, clumps.size() / 5);
    EXPECT_EQ(clumps[3 * kSide + 3].GetDrawCount(), 1) << "under the camera";
    EXPECT_EQ(clumps[kSide * kSide - 1].GetDrawCount(), 0) << "the far corner";
    // Without a camera every clump is drawn, as before.
    scene.SetCamera(nullptr);
    scene.Render();
    EXPECT_EQ(scene.GetDrawnClumpCount(), clumps.size());

    // Column 8 of row 3 is at (16, 6), 10 units to the side of the camera: out of view, but close
    // enough for the shadow reach set below. The far corner lies beyond both.
    TCaster& near = clumps[3 * kSide + 8]; // just outside the view
    TCaster& far = clumps[kSide * kSide - 1];
    near.mCasts = far.mCasts = true;
    scene.SetCamera(&camera);
    scene.SetShadowReach(8.0f);
    // Draw counts run on from the earlier frames, including the one without a camera, so only the
    // differences tell what this frame did.
    const int nearBefore = near.GetDrawCount(), farBefore = far.GetDrawCount();
    scene.Render();
    EXPECT_EQ(near.GetDrawCount() - nearBefore, 1) << "its silhouette only";
    EXPECT_EQ(far.GetDrawCount(), farBefore);
    ASSERT_NE(log.Last("T3DWorld::ShadowPass"), nullptr);
    // The logged number is 1 because the far caster is out of reach and no other clump casts.
    EXPECT_EQ(log.Last("T3DWorld::ShadowPass")->mArgs, std::vector<float>{1.0f});

    // The world passes over whole runs of clumps out of view; one that
    // moves, or is put in the place of one taken out, is seen where it is
    // now, from the next frame.
    near.mCasts = far.mCasts = false;
    TMatrix4 underCamera = TMatrix4::StaticI, away = TMatrix4::StaticI;
    // One unit from the point below the camera, so a clump moved here must be drawn.
    underCamera.SetTranslate(TVector3(6.0f, 7.0f, 0.0f));
    away.SetTranslate(TVector3(60.0f, 60.0f, 0.0f));
    TCaster& underBefore = clumps[3 * kSide + 3];
    scene.RemoveClump(&clumps[kSide * kSide - 2]); // a gap in the far run
    far.SetWorldTrans(underCamera);
    underBefore.SetWorldTrans(away);
    const int farDrawn = far.GetDrawCount(), underDrawn = underBefore.GetDrawCount();
    scene.Render();
    EXPECT_EQ(far.GetDrawCount() - farDrawn, 1) << "moved into view";
    EXPECT_EQ(underBefore.GetDrawCount(), underDrawn) << "moved out of view";
    TCaster late;
    late.AddGeometry("no such model", 0);
    late.SetWorldTrans(underCamera);
    scene.AddClump(&late);
    scene.Render();
    EXPECT_EQ(late.GetDrawCount(), 1) << "added in view";
    // Declared after the scene, this clump is destroyed first, so it has to leave before the test
    // ends.
    scene.RemoveClump(&late);
    for (TCaster& clump : clumps) scene.RemoveClump(&clump);
}

TEST_F(Renderer, EffectSpritesArePlacedOnScreenOrInTheWorld) {
    TBaseSprite sprite;
    sprite.SetSize(TVector2(2.0f, 1.0f));
    EXPECT_FLOAT_EQ(sprite.GetHalfWidth(), 1.0f);
    sprite.SetScreenPosition(TVector2(0.25f, 0.5f));
    EXPECT_TRUE(sprite.IsScreenSpace());
    sprite.SetWorldPosition(TVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(sprite.IsScreenSpace());
    // The last position set decides the kind of sprite: the world position ends screen space, and
    // having no axes makes it face the camera. The call with two axes below clears that flag
    // again.
    EXPECT_NE(sprite.GetFlags() & SPRITE_FACE_CAMERA, 0) << "a point alone faces the camera";
    sprite.SetWorldPosition(TVector3(1.0f, 2.0f, 3.0f), TVector3(0.0f, 1.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(sprite.GetFlags() & SPRITE_FACE_CAMERA, 0);
    EXPECT_EQ(sprite.GetWidthAxis(), TVector3(0.0f, 1.0f, 0.0f));
    sprite.SetColours(0x80FF0000, 0xFF00FF00);
    EXPECT_EQ(sprite.GetColour(1), 0xFF00FF00u);
}

TEST_F(Renderer, StateManagerRecordsRequestsAndSkipsUnchangedDepthTests) {
    TRenderStateManager& rsm = TRenderStateManager::Get();
    rsm.SetRenderState(AlphaNoZWriteRenderStateP);
    rsm.SetFogEnable(0);
    rsm.SetCullDir(1);
    // Taken after the settings above, so that the difference counts depth tests alone.
    uint32_t before = rsm.GetStateChanges();
    rsm.SetZTest(ZCMP_ALWAYS);
    rsm.SetZTest(ZCMP_ALWAYS);
    // The second identical request neither raises the counter nor reaches the log.
    EXPECT_EQ(rsm.GetStateChanges(), before + 1);
    EXPECT_EQ(log.Count("TRenderStateManager::SetZTest"), 1);
    EXPECT_EQ(rsm.GetRenderState(), AlphaNoZWriteRenderStateP);
    EXPECT_EQ(rsm.GetCullDir(), 1);
    TMatrix4 m;
    m.MakeTranslate(TVector3(4, 5, 6));
    rsm.SetWorldTransN(1, m);
    // The translation sits in elements 12 to 14, so 13 holds the y of (4, 5, 6).
    EXPECT_FLOAT_EQ(rsm.GetWorldTransN(1).m[13], 5.0f);
    rsm.SetWorldTransN(9, m); // no such slot
    rsm.SetTexture(-1, nullptr, 0);
    // Slots out of range are turned away before anything is logged: only the call for slot 1 is
    // counted, and the texture call for stage -1 not at all.
    EXPECT_EQ(log.Count("TRenderStateManager::SetWorldTransN"), 1);
    EXPECT_EQ(log.Count("TRenderStateManager::SetTexture"), 0);
    // The depth test belongs to the one shared manager, so the test does not leave it at
    // ZCMP_ALWAYS.
    rsm.SetZTest(ZCMP_LESSEQUAL);
}

TEST_F(Renderer, ActiveLightingIsClearedWhenItIsDeleted) {
    TLightData* lights = new TLightData;
    lights->SetAmbient(TColourAlpha(1, 1, 1, 1));
    lights->GetLight(0)->SetDiffuse(TColourAlpha(0.1f, 0.1f, 0.1f, 1));
    // Valid indices end at NumLights - 1; the one past them gives null.
    EXPECT_EQ(lights->GetLight(TLightData::NumLights), nullptr);
    TLightingBase::SetLighting(lights);
    EXPECT_EQ(TLightingBase::ms_pActiveLighting, lights);
    lights->Delete();
    // The active lighting is a plain static pointer, which would dangle if deleting the object did
    // not reset it.
    EXPECT_EQ(TLightingBase::ms_pActiveLighting, nullptr);
}

TEST_F(Renderer, ADeletedLightingLivesInvalidWhileAClumpHoldsIt) {
    TLightControl* control = new TLightControl(8);
    EXPECT_TRUE(control->IsDerivedFrom(TLightingBase::CLASS_ID));
    EXPECT_STREQ(control->GetClassDerivation().GetData(), "TLightingBase->TLightControl");
    {
        TElementClump clump;
        clump.SetLighting(control);
        control->Delete();
        EXPECT_FALSE(control->IsValid());
        // The creator's reference and the clump's made two; Delete gives up the creator's and
        // marks the object invalid, but it stays in memory for the clump.
        EXPECT_EQ(control->GetRefCount(), 1) << "the clump's reference keeps it";
        TLightControl* other = new TLightControl(8);
        clump.SetLighting(other); // releases the deleted one
        // Drops the creator's reference only; the clump's own goes when the scope closes.
        other->Release();
    }
}

TEST_F(Renderer, ShaderConstantsAndProgramsAreKeptForReading) {
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    THWVertexShaderMgr::SetConstant(83, values, 2);
    // Each register takes four floats, so 1 to 4 go to register 83 and 5 to 8 to register 84,
    // whose w is 8.
    EXPECT_EQ(TVertexShaderConstants::Get(84).w, 8.0f);
    THWVertexShaderMgr::SetConstant(95, values, 2); // the second register is past the last: dropped
    EXPECT_EQ(TVertexShaderConstants::Get(95).x, 1.0f);
    TVSPaletteSkin skin("Skin");
    skin.Initialize();
    ASSERT_NE(skin.GetProgram(1), nullptr);
    // m4x4 reads four registers in a row, here 92 to 95, so the matrix that yields the output
    // position must be loaded there.
    EXPECT_NE(std::string(skin.GetProgram(4)->GetText().GetData()).find("m4x4 oPos,r0,c[92]"), std::string::npos);
    // A null lighting is accepted and still writes its registers, so no values of an earlier
    // lighting remain in them.
    skin.SetupLighting(nullptr);
    EXPECT_EQ(TVertexShaderConstants::Get(89).x, 1.0f);
    EXPECT_EQ(TVertexShaderConstants::Get(90).x, 0.0f);
}

TEST_F(Renderer, TexturesAreDrawnIntoAndFreedWithTheirLastReference) {
    EXPECT_EQ(TTextureUtils::CreateBlank(0, 4), nullptr);
    TTexture* t = TTextureUtils::CreateBlank(4, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRefCount(), 1u);
    TTextureUtils::Clear(t, TPackColour(0xFF000000u));
    // Only (0, 0), (1, 1) and (2, 2) of this diagonal lie on the 4 by 3 texture; (3, 3) is past
    // the last row, so the line is cut at both ends. The pixel (1, 0) beside it keeps the cleared
    // colour.
    TTextureUtils::DrawLine(t, -2, -2, 3, 3, TPackColour(0xFFFFFFFFu)); // runs in from off the texture
    TTextureUtils::DrawPixel(t, 3, 0, TPackColour(0xFF00FF00u));
    TTextureUtils::DrawPixel(t, 9, 9, TPackColour(0xFF00FF00u)); // outside: ignored
    EXPECT_EQ(t->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t->GetPixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(t->GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(t->GetPixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(t->GetPixel(9, 9), 0u);

    TTexBank::AddTex(77, t);
    EXPECT_EQ(t->GetRefCount(), 2u);
    EXPECT_EQ(TTexBank::GetTex(77)->GetTexture(), t);
    EXPECT_EQ(TTexBank::GetTex(78), nullptr);
    // ReleaseRef returns the object while references remain, here going from 2 to 1. After
    // RemoveAll the pointer must not be used.
    EXPECT_NE(t->ReleaseRef(), nullptr); // the bank still holds it
    TTexBank::RemoveAll();               // last reference: destroyed (the leak checker would see otherwise)
}

TEST_F(Renderer, ImageSetsFindPicturesByNameIgnoringCase) {
    TImageSet* set = new TImageSet;
    set->AddImage("Close", TRectangle(0, 0.5f, 0, 0.25f), 77, 16, 8);
    int ok = set->AddImage("OK", TRectangle(0.5f, 1, 0, 0.25f), 77, 32, 8);
    EXPECT_EQ(set->GetLabelID("ok"), ok);
    EXPECT_EQ(set->GetImageRecord(ok).mWidth, 32);
    EXPECT_EQ(set->GetImageRecord(ok).mTextureID, 77u);
    EXPECT_EQ(set->GetLabelID("Cancel"), TImageSet::NotFound);
    EXPECT_EQ(set->GetLabelID(static_cast<const char*>(nullptr)), TImageSet::NotFound);
    // An unknown picture still yields a readable record, of width 0, so a failed lookup can be
    // passed straight on.
    EXPECT_EQ(set->GetImageRecord(TImageSet::NotFound).mWidth, 0);
    set->ReleaseRef();
}

TEST_F(Renderer, FontsAreImportedByNameWithAReferenceAndMeasureText) {
    TFont* font = new TFont;
    font->SetMetrics(20, 4, 1);
    font->SetLetter(u'A', 10, TRectangle(0, 0.1f, 0, 0.1f));
    font->SetLetter(u'B', 12, TRectangle(0.1f, 0.2f, 0, 0.1f));
    TFont::RegisterFont("Book20.fnt", font);
    font->ReleaseRef(); // the table holds it now

    EXPECT_EQ(TFont::ImportFont("missing.fnt"), nullptr);
    TFont* imported = TFont::ImportFont("BOOK20.FNT");
    ASSERT_EQ(imported, font);
    // One reference is the table's and one came with the successful import; the caller has to give
    // the latter back, as the end of the test does.
    EXPECT_EQ(font->GetRefCount(), 2u);
    EXPECT_EQ(font->GetFontHeight(), 20);
    EXPECT_TRUE(font->HasLetter(u'A'));
    EXPECT_FALSE(font->HasLetter(u'C'));
    // The spacing of 1 goes between letters only, not after the last: 10 + 1 + 12 = 23. With a
    // limit of one letter, as below, there is no spacing at all.
    EXPECT_EQ(font->TextWidth(u"AB"), 10 + 1 + 12);
    EXPECT_EQ(font->TextWidth(u"ABAB", 1), 10);
    EXPECT_EQ(font->TextWidth(u""), 0);
    EXPECT_EQ(font->TextWidth(nullptr), 0);
    EXPECT_FLOAT_EQ(font->TextWidthFloat(u"A"), 10.0f);
    EXPECT_FLOAT_EQ(font->GetLetterRect(u'B').XMin, 0.1f);
    EXPECT_EQ(font->GetLetterWidth(u'C'), 0);
    imported->ReleaseRef();
}

// Counts its rebuilds and writes one vertex, to show when the base class asks for new contents and
// that they reach the buffer.
class TCountingText : public TBaseText {
public:
    TCountingText() : TBaseText(Sprite2DRenderStateP) {}
    void RebuildVB() override {
        ++mRebuilds;
        // The room must be claimed before the lock: 2 quads of 4 vertices make 8, so v[7] below is
        // the last valid one.
        SetRequiredVBCapacity(2);
        TLitVertex* v;
        uint16_t* i;
        ASSERT_TRUE(GetVertexBuffer().Lock(&v, &i));
        v[7].colour = 0xFF00FF00u;
        SetQuadCount(2);
        TBaseText::RebuildVB();
    }
    int mRebuilds = 0;
};

TEST_F(Renderer, TextSpritesRebuildOnlyWhenFlaggedAndHoldTheirFont) {
    TFont* font = new TFont;
    {
        TCountingText text;
        text.SetFont(font);
        EXPECT_EQ(font->GetRefCount(), 2u);
        text.Render();
        text.Render();
        // A new text starts out flagged, so the first Render rebuilds; the second draws the same
        // buffer again, which is why two draws are logged for one rebuild.
        EXPECT_EQ(text.mRebuilds, 1);
        EXPECT_EQ(text.GetVertexBuffer().GetNumVertices(), 8);
        EXPECT_EQ(text.GetVertexBuffer().GetVertices()[7].colour, 0xFF00FF00u);
        EXPECT_FALSE(text.GetVertexBuffer().IsLocked());
        EXPECT_EQ(log.Count("TSimpleVertexBuffer::Render"), 2);
        EXPECT_FLOAT_EQ(log.Last("TSimpleVertexBuffer::Render")->mArgs[0], 2.0f);
        text.SetRebuild();
        text.Render();
        EXPECT_EQ(text.mRebuilds, 2);
    }
    // Destroying the text gave back its reference to the font, leaving the creator's.
    EXPECT_EQ(font->GetRefCount(), 1u);
    font->ReleaseRef();
}

// Treats its data pointer as an int counter, so whoever registers it must pass the address of an
// int that lives as long as the registration.
bool CountCall(void* data) {
    ++*static_cast<int*>(data);
    return true;
}

TEST_F(Renderer, DeviceCallbacksRunByKindUntilUnregistered) {
    int screenChanges = 0;
    TDevice::RegisterCallBack(CountCall, &screenChanges, 2);
    TDevice::FireCallBacks(1);
    EXPECT_EQ(screenChanges, 0);
    TDevice::FireCallBacks(2);
    EXPECT_EQ(screenChanges, 1);
    // The device keeps the address of a local counter, so the callback has to go before the test
    // returns.
    TDevice::UnRegisterCallBackByFunc(CountCall);
    TDevice::FireCallBacks(2);
    EXPECT_EQ(screenChanges, 1);
    EXPECT_EQ(TDevice::GetNumCallBacks(), 0);
}

TEST_F(Renderer, LinesAndStripsAreRecordedAsAsked) {
    THWLine::DrawLineScaled(TVector3(1, 2, 0), TVector3(3, 4, 0), 0x80FF0000u);
    const TGraphicsCall* line = log.Last("THWLine::DrawLineScaled");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mColour, 0x80FF0000u);
    EXPECT_EQ(line->mArgs, (std::vector<float>{1, 2, 0, 3, 4, 0}));

    THWVertexShaderMgr::SetFVF(0x144);
    EXPECT_EQ(THWVertexShaderMgr::GetFVF(), 0x144u);
    TTransVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                            {8, 0, 0, 1, 0xFFFFFFFFu, 1, 0},
                            {0, 8, 0, 1, 0xFFFFFFFFu, 0, 1},
                            {8, 8, 0, 1, 0xFFFFFFFFu, 1, 1}};
    // A strip forms a triangle from every three indices in a row, here 0-1-2 and 1-2-3, which
    // together cover the 8 by 8 square.
    const uint16_t strip[4] = {0, 1, 2, 3};
    THWTriangle_DrawIndexStrip_TTransVertex(quad, 4, strip);
    const TGraphicsCall* drawn = log.Last("THWTriangle_DrawIndexStrip_TTransVertex");
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->mArgs.size(), 20u);
    // Five floats are logged for each vertex, x first and v last, so vertex 3 starts at 3 * 5 = 15
    // and ends at 19.
    EXPECT_FLOAT_EQ(drawn->mArgs[15], 8.0f); // vertex 3 x
    EXPECT_FLOAT_EQ(drawn->mArgs[19], 1.0f); // vertex 3 v

    TDynamicVBMgr::Get().Flush();
    EXPECT_EQ(log.Count("TDynamicVBMgr::Flush"), 1);
}

TEST_F(Renderer, A2DWorldRendersInZOrderThenInTheOrderAdded) {
    std::vector<int> order;
    TNamedClump a(&order, 1), b(&order, 2), c(&order, 3);
    T2DWorld world;
    world.AddObject(&a);
    world.AddObject(&b);
    world.AddObject(&c);
    world.SetZOrder(&a, 2.0f);
    world.SetZOrder(&c, -1.0f);
    world.Render();
    // An object starts at order 0, so the orders are c -1, b 0 and a 2, whatever the order of
    // adding.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    world.RemoveObject(&b);
    TNamedClump d(&order, 4);
    world.AddObject(&d); // order 0: before a
    order.clear();
    world.Render();
    EXPECT_EQ(order, (std::vector<int>{3, 4, 1}));
    world.SetZOrder(&b, 5.0f); // not in the world: nothing
    EXPECT_EQ(world.GetObjects().size(), 3u);
    T2DWorld::pCurrent2DWorld = nullptr;
}

TEST_F(Renderer, AnImageSetGivesAPicturesRectangleAndTexture) {
    TImageSet set;
    TTexture* texture = TTextureUtils::CreateBlank(8, 8);
    // The resource id made from the file name is the link: a picture stores the id, and its
    // texture is looked up in the bank under that id.
    TTexBank::AddTex(TResource::StrToID("Icons.tga"), texture);
    const TRectangle uv(0.0f, 0.5f, 0.25f, 0.75f);
    const int bare = set.AddImage("Bare", uv, TResource::StrToID("None.tga"), 4, 4);
    const int icon = set.AddImage("Icon", uv, TResource::StrToID("Icons.tga"), 4, 4);
    EXPECT_EQ(set.GetUVRect(icon).XMax, 0.5f);
    EXPECT_EQ(set.GetUVRect(icon).YMin, 0.25f);
    EXPECT_EQ(set.GetTexture(icon), texture);
    // The picture exists but nothing is in the bank under its id; index 7 below is past the two
    // pictures. Both give null.
    EXPECT_EQ(set.GetTexture(bare), nullptr);
    EXPECT_EQ(set.GetTexture(7), nullptr);
    texture->ReleaseRef();
}

TEST_F(Renderer, SettingsWithoutADisplayAreRecorded) {
    TScreen::SetGamma(-20);
    // Joining an empty name adds a trailing separator, needed because SaveScreen sets folder and
    // file name side by side as they are.
    const std::string shots = (std::filesystem::temp_directory_path() / "").string();
    EXPECT_TRUE(TScreen::SaveScreen(shots.c_str(), "Box001.bmp"));
    EXPECT_EQ(std::filesystem::file_size(shots + "Box001.bmp"), 70u);
    std::filesystem::remove(shots + "Box001.bmp");
    EXPECT_FALSE(TScreen::SaveScreen("no/such/folder/", "Box002.bmp"));
    TBinkDecoder::SetCreateThreads(false);
    THWLine::DrawWorldSpaceLine(TVector3(0.0f, 0.0f, 0.0f), TVector3(1.0f, 0.0f, 0.0f), TPackColour(0xFFFFFFFF));
    THWLine::FlushAllLines();
    EXPECT_EQ(TScreen::GetGamma(), -20);
    // The name is kept even though that save failed, so it tells of the last attempt, not the last
    // file written.
    EXPECT_EQ(TScreen::GetLastScreenshot(), "no/such/folder/Box002.bmp");
    EXPECT_FALSE(TBinkDecoder::GetCreateThreads());
    EXPECT_TRUE(THWLine::GetDrawnLines().empty());
    ASSERT_NE(log.Last("THWLine::FlushAllLines"), nullptr);
    EXPECT_EQ(log.Last("THWLine::FlushAllLines")->mArgs, std::vector<float>{1.0f});
    // One gamma, two screenshots and one thread setting make 4; the failed screenshot is logged as
    // well.
    EXPECT_EQ(log.Count("TScreen::SetGamma") + log.Count("TScreen::SaveScreen") +
                  log.Count("TBinkDecoder::SetCreateThreads"),
              4);
    // These settings outlast the test, so they are put back, and only after the count above, which
    // the extra calls would upset.
    TScreen::SetGamma(0);
    TBinkDecoder::SetCreateThreads(true);
}

TEST_F(Renderer, AMovieEndsAfterItsFramesUnlessItRepeats) {
    TDynamicTaskManager manager;
    for (bool repeat : {false, true}) {
        auto* decoder = new TBinkDecoder(manager);
        // A reference for the test itself, so the decoder can still be questioned once the manager
        // has let go of it.
        decoder->AddRef();
        decoder->Initialise();
        decoder->SetRepeat(repeat);
        EXPECT_TRUE(decoder->PlayMovie("loop.bik"));
        // Twice the length takes a single showing well past its end, while a repeating one must
        // still be playing.
        for (int i = 0; i < 2 * TBinkDecoder::GetMovieLength(); ++i) manager.Process();
        EXPECT_EQ(decoder->IsPlaying(), repeat) << repeat;
        EXPECT_EQ(decoder->IsFinished(), !repeat) << repeat;
        // A repeating movie does not end by itself, so it is finished by hand; otherwise the
        // manager would keep it.
        decoder->SetFinished();
        decoder->Release();
    }
    // The last decoder was finished after its final Process, so the manager needs one more pass to
    // drop it.
    manager.Process();
    EXPECT_EQ(manager.GetTaskCount(), 0);
}

} // namespace

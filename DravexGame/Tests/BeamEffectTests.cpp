// The head-shot sights, the laser's beams and glare, and the shrink ray.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/BeamEffects.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/SpriteFactory3D2.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace {

using namespace abilitytest;

// These tests drive the beam effects one frame at a time and read back what each frame put on
// show: quads in the sprite batch and the two-stage factory, or sprites in the effect layer. The
// fixture supplies two tiny text models, an entity description for each, and the camera, materials
// and layers the effects draw with. A test places an entity, points the camera, steps the effect
// by a chosen time and checks positions, sizes and colours worked out by hand. Quads stay queued
// until Render, so a test renders before any frame whose quads it counts afresh.
constexpr uint32_t kTarget = 83000;
constexpr uint32_t kLaserObject = 83001;

class BeamEffectTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        // Models come from this callback as text. The target carries a head bone, the laser a
        // dummy with a position of (1, 2, 3) and a normal of (1, 0, 0). Any other name answers
        // false.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            const std::string file(name);
            if (file == "fx_target.gr2")
                text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=idle,1\nBone=Bip01 HeadNub\n";
            else if (file == "fx_laser.gr2")
                text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nDummy=Pos_Dummy_Laser,1,2,3,1,0,0\n";
            else
                return false;
            return true;
        });
        AddDescription(kTarget, "Minion",
                       "Filename=fx_target.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\n"
                       "Endurance=100\nAdvancementSchemeType=Basic\n");
        // The number leading the description's file name is the ID that kLaserObject asks for. The
        // single interaction slot names the hotspot Hot0, so slot 0 is the one the tests use.
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Laser\nFilename=fx_laser.gr2\nHotspot\n"
                                      "HotspotName=Hot0\nHotspotPosition=0,1,0\n---\nHealth=100\n---\n---\n"
                                      "NumInteractionSlots=1\nInteractionReason=Working\nHotspotName=Hot0\n",
                                      "83001_Laser.desc");
        // The level's effect layers, seen through the in-game camera.
        CreateGameGuiControllers();
        CreateEffectMaterials();
        mTaskList = new TTaskList;
        CreateEffectResources(mTaskList);
        // Both pointers are taken only after CreateEffectResources has run and are never freed
        // here.
        mBatch = EffectSpriteBatch;
        mTwoStage = GetEffectSpriteFactory3D2();
        ASSERT_NE(mTwoStage, nullptr);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the resources go before the task list they
        // were created with, and the materials and controllers after both.
        DestroyEffectResources();
        mTaskList->Release();
        DestroyEffectMaterials();
        DestroyGameGuiControllers();
        TElementClump::SetModelSource(nullptr);
        TAbilityFixture::TearDown();
    }
    // Tests compare this count before and after a step, so whatever else sits in the layer doesn't
    // matter.
    static size_t LayerObjects() { return EffectSpriteLayer->GetObjects().size(); }
    template <class T>
    T* InWorld(T* entity) {
        // An entity gets its clump before it enters the world, and one that already has a clump
        // keeps it. The pointer comes back with its own type, so the call can wrap a creation.
        if (!entity->GetClump()) entity->CreateClump();
        entity->AddToWorld();
        return entity;
    }
    // The laser object stands at (10, 0, 0) turned a quarter, its model's x
    // along the world's -y and its y along +x: the dummy (1, 2, 3) with the
    // normal (1, 0, 0) in the model lies at (12, -1, 3) and points along
    // (0, -1, 0) in the world.
    static TVector3 Place() { return TVector3(10.0f, 0.0f, 0.0f); }
    static TQuaternion Quarter() { return TQuaternion(TVector3(0.0f, 0.0f, 1.0f), 0.5f * std::numbers::pi_v<float>); }
    // Written out by hand and not turned by engine code, so a wrong rotation shows up: 10 + 2 = 12
    // in x, 0 - 1 = -1 in y, and 3 unchanged in z.
    static TVector3 Dummy() { return TVector3(12.0f, -1.0f, 3.0f); }
    static TVector3 Normal() { return TVector3(0.0f, -1.0f, 0.0f); }
    TEntObject* LaserObject() {
        auto* object = dynamic_cast<TEntObject*>(CreateEntity(kLaserObject, Place(), Quarter(), NewEntityID()));
        EXPECT_NE(object, nullptr);
        object->AddToGame(nullptr);
        return InWorld(object);
    }
    // The camera looking at the point from along the direction.
    static void LookFrom(const TVector3& at, const TVector3& direction, float distance) {
        // The direction points from the target towards the eye, so passing the beam's normal puts
        // the camera in front of the beam, looking back into it.
        TVector3 from;
        from.SetAddMul(at, direction, distance);
        GetGameCamera().SetView(from, at, TVector3(0.0f, 1.0f, 0.0f));
    }
    TTaskList* mTaskList = nullptr;
    TEffectSpriteBatch* mBatch = nullptr;
    TSpriteFactory3D2* mTwoStage = nullptr;
};

TEST_F(BeamEffectTest, TheHeadShotSightsCloseOnTheHeadAndLockAfterASecond) {
    GetGameCamera().SetView(TVector3(4.0f, -20.0f, 20.0f), TVector3(4.0f, 4.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    TEntMinion* target = InWorld(AddMinion(kTarget, nullptr, TVector3(4.0f, 4.0f, 0.0f)));
    auto* sight = new THeadShotEffect(target);
    EXPECT_EQ(sight->GetRect(0).mU1, 1.0f) << "without the image set the whole texture";

    ASSERT_TRUE(sight->Update(0.5f));
    // A reference, so the later checks see whatever the batch holds after the next Render and
    // Update.
    const auto& quads = mBatch->GetQuads();
    ASSERT_EQ(quads.size(), 4u) << "two halves on either side";
    EXPECT_FALSE(mBatch->GetTemplateSprite().IsScreenSpace()) << "world sprites after the screen reset";
    const TVector3 view = GetGameCamera().GetToDir();
    for (const auto& quad : quads) {
        EXPECT_FLOAT_EQ(quad.mSize.x, 2.375f);
        // Both edges lie across the view, the rotated half's as well.
        for (int corner : {1, 2}) {
            const TVector3 edge = quad.mVertices[corner].mPosition - quad.mVertices[0].mPosition;
            EXPECT_NEAR(edge.GetDot(view), 0.0f, 1e-4f) << corner;
            EXPECT_NEAR(edge.GetLen(), 2.375f, 1e-4f) << corner;
        }
    }
    TVector3 apart;
    // Quads come in pairs, 0 and 1 on one side and 2 and 3 on the other, so 0 against 2 gives the
    // full spread of 2 units.
    apart.SetSub(quads[0].mPosition, quads[2].mPosition);
    EXPECT_NEAR(apart.GetLen(), 2.0f, 1e-4f) << "1 unit to either side";
    EXPECT_EQ(quads[0].mPosition, quads[1].mPosition);
    // The midpoint of the two sides is where the sights close in; it is kept to check the place of
    // the locked sight.
    TVector3 head;
    head.SetAdd(quads[0].mPosition, quads[2].mPosition);
    head.Mul(0.5f);
    EXPECT_FALSE(sight->IsLocked());

    // Empties the batch, otherwise the four quads of the first frame would be counted along with
    // the locked one.
    mBatch->Render();
    // 0.5 + 0.6 makes 1.1 s, just past the second after which the sight locks.
    ASSERT_TRUE(sight->Update(0.6f));
    EXPECT_TRUE(sight->IsLocked());
    ASSERT_EQ(quads.size(), 1u) << "one locked sight";
    EXPECT_FLOAT_EQ(quads[0].mSize.x, 0.75f);
    EXPECT_NEAR(quads[0].mPosition.x, head.x, 1e-4f);
    EXPECT_NEAR(quads[0].mPosition.z, head.z, 1e-4f);
    // 0.5 + 0.6 + 0.9 reaches 2.0 s, and a false from Update tells that the effect is over. The
    // sight is not touched after that.
    EXPECT_FALSE(sight->Update(0.9f)) << "two seconds in all";

    auto* cut = new THeadShotEffect(target);
    EXPECT_TRUE(cut->Update(0.1f));
    // Only 0.1 s of the two seconds have passed, so the false that follows can only come from the
    // target leaving.
    target->RemoveFromWorld();
    EXPECT_FALSE(cut->Update(0.1f)) << "a target that leaves ends it at once";
}

TEST_F(BeamEffectTest, ALaserShowsItsBeamsWhileLockedAndRunsWhileInUse) {
    TEntObject* object = LaserObject();
    TEntMinion* user = InWorld(AddMinion(kBasic, nullptr, TVector3(0.0f, 2.0f, 0.0f)));
    // Being in use keeps the laser running, while the lock added further down decides whether it
    // shows. The two are switched separately to tell them apart.
    ASSERT_TRUE(object->StartInteraction(user, 0));
    const TVector3 dummy = Dummy();
    LookFrom(dummy, Normal(), 10.0f);
    auto* laser = new TLaserEffect(object);
    // Counted after the laser is made but before its first update, so the growth by one below
    // comes from showing it.
    const size_t objects = LayerObjects();

    ASSERT_TRUE(laser->Update(0.1f));
    EXPECT_FALSE(laser->IsShowing()) << "no lock yet";
    object->AddLock(GetLaserLockID());
    ASSERT_TRUE(laser->Update(0.1f));
    EXPECT_TRUE(laser->IsShowing());
    EXPECT_EQ(LayerObjects(), objects + 1) << "the beams and glare joined the layer";
    // Both beams run from the dummy in the world along its turned normal.
    const TVector3 centre = dummy + Normal() * 1.1f;
    for (int which : {0, 1}) {
        const TEffectBillboardSprite* beam = laser->GetBeam(which);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR((&beam->GetPosition().x)[axis], (&centre.x)[axis], 1e-4f) << "half the 2.2 length along";
    }
    EXPECT_NEAR((laser->GetGlare()->GetPosition() - dummy).GetLen(), 0.0f, 1e-4f);
    const TEffectBillboardSprite* beam = laser->GetBeam(0);
    EXPECT_FLOAT_EQ(beam->GetHalfWidth() * 2.0f, 2.2f);
    EXPECT_FLOAT_EQ(beam->GetHalfHeight() * 2.0f, 0.05f);
    // The mask leaves out the red byte, whose strength is left open. Alpha must be full, green and
    // blue zero.
    EXPECT_EQ(beam->GetVertices()[0].mDiffuse & 0xFF00FFFFu, 0xFF000000u) << "opaque red only";
    // Seen straight along the normal: size 2 and full alpha.
    EXPECT_FLOAT_EQ(laser->GetGlare()->GetHalfWidth() * 2.0f, 2.0f);
    EXPECT_EQ(laser->GetGlare()->GetVertices()[0].mDiffuse, 0xFFFF0000u);
    // From the side: size 1.2 and alpha 0.4 of full.
    LookFrom(dummy, TVector3(0.0f, 0.0f, 1.0f), 10.0f);
    // The glare takes its size and alpha from the camera during Update, so moving the camera shows
    // only after another one. Seen from +z the normal (0, -1, 0) lies square to the view.
    laser->Update(0.1f);
    EXPECT_FLOAT_EQ(laser->GetGlare()->GetHalfWidth() * 2.0f, 1.2f);
    // The shift leaves the alpha byte alone: 0.4 of 255 is 102.
    EXPECT_EQ(laser->GetGlare()->GetVertices()[0].mDiffuse >> 24, uint32_t(0.4f * 255.0f));

    object->RemoveLock(GetLaserLockID());
    EXPECT_TRUE(laser->Update(0.1f)) << "the lock goes, the laser runs on";
    EXPECT_FALSE(laser->IsShowing());
    EXPECT_EQ(LayerObjects(), objects);
    object->EndInteraction(user, 0);
    EXPECT_FALSE(laser->Update(0.1f)) << "ends once the object is out of use";
}

TEST_F(BeamEffectTest, TheLaserEffectOfTheInterfaceStartsALaserAndEndsAtOnce) {
    TEntObject* object = LaserObject();
    auto* starter = dynamic_cast<TSFXLaser*>(CreateSFXFromString("TSFXLaser:"));
    ASSERT_NE(starter, nullptr);
    starter->SetEntity(object);
    starter->Start();
    EXPECT_FALSE(starter->IsFinished());
    // Start alone doesn't finish the effect; the first Process does, and the laser it started
    // lives on by itself.
    starter->Process();
    EXPECT_TRUE(starter->IsFinished());
    int lasers = 0;
    // A child answers GetAPI with something other than null when it is a TLaserEffect, and each
    // such child adds one.
    for (int i = 0; i < GetSpecialEffectsGlobals()->GetNumChildren(); ++i)
        lasers += GetSpecialEffectsGlobals()->GetChild(i)->GetAPI(TLaserEffect::CLASS_ID) != nullptr;
    EXPECT_EQ(lasers, 1);

    // A beam sprite of its own for an object that draws its beams.
    TEffectBillboardSprite* beam =
        CreateLaserBeamSprite(TVector3(0.0f, 0.0f, 0.0f), TVector3(1.0f, 0.0f, 0.0f), 4.0f, 0.1f);
    // From the origin along +x with a length of 4, the middle lies at 2. The beam is no billboard,
    // as it has to keep its direction whatever the camera does.
    EXPECT_EQ(beam->GetPosition(), TVector3(2.0f, 0.0f, 0.0f));
    EXPECT_FALSE(beam->IsBillboard());
    // The sprite was never handed to a layer, so the caller deletes it.
    delete beam;
}

TEST_F(BeamEffectTest, TheShrinkRayPulsesGreenWithItsGlareForItsDuration) {
    TEntObject* object = LaserObject();
    auto* ray = dynamic_cast<TSFXShrinkRay*>(CreateSFXFromString("TSFXShrinkRay:,Attach=0,EffectDuration=2.0"));
    ASSERT_NE(ray, nullptr);
    ray->SetEntity(object);
    ray->Start();
    // The ray runs from the dummy in the world along its turned normal.
    const TVector3 source = Dummy();
    // What the glare should be when seen along the normal and from the side; 102 is 0.4 of 255.
    struct {
        TVector3 view;
        float glareSize;
        uint32_t alpha;
    } views[] = {{Normal(), 1.5f, 255u}, {TVector3(0.0f, 0.0f, 1.0f), 0.7f, 102u}};
    for (const auto& v : views) {
        TVector3 centre;
        centre.SetAddMul(source, Normal(), 1.5f);
        LookFrom(centre, v.view, 10.0f);
        // Clears the quads of the frame before, so that quad 0 is the ray and quad 1 the glare of
        // this step.
        mTwoStage->Render();
        ray->Step(0.5f);
        ASSERT_EQ(mTwoStage->GetQuads().size(), 2u);
        const auto& rayQuad = mTwoStage->GetQuads()[0];
        EXPECT_NEAR((rayQuad.mPosition - centre).GetLen(), 0.0f, 1e-4f);
        EXPECT_EQ(rayQuad.mSize, TVector2(3.0f, 0.05f)) << "the beam length along the normal";
        // Stages run parallel to the quads: entry 0 belongs to the ray, entry 1 to the glare.
        const auto& stages = mTwoStage->GetStages()[0];
        EXPECT_EQ(stages.mTextureIDs[0], TResource::StrToID("Effect_Laser_Green_A_01.tga"));
        EXPECT_EQ(stages.mTextureIDs[1], TResource::StrToID("Effect_Laser_Smoke_A_01.tga"));
        EXPECT_NEAR(stages.mUV[1].mV1 - stages.mUV[1].mV0, 0.0125f, 1e-6f) << "the smoke's v range";
        // Green is masked out because it pulses; the other bytes stay fixed at opaque with no red
        // or blue.
        EXPECT_EQ(stages.mColours[1] & 0xFFFF00FFu, 0xFF000000u) << "green only";
        const auto& glare = mTwoStage->GetQuads()[1];
        EXPECT_NEAR((glare.mPosition - source).GetLen(), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(glare.mSize.x, v.glareSize);
        EXPECT_EQ(mTwoStage->GetStages()[1].mColours[0], (v.alpha << 24) | 0x00FF00u);
    }
    // Two seconds of frames, then done.
    ray->Step(0.5f);
    // The two views took 1 s and these two steps another. At exactly 2 s the ray still runs, and
    // only the next step ends it.
    ray->Step(0.5f);
    EXPECT_FALSE(ray->IsFinished()) << "at 2 s";
    ray->Step(0.1f);
    EXPECT_TRUE(ray->IsFinished());

    auto* blind = dynamic_cast<TSFXShrinkRay*>(CreateSFXFromString("TSFXShrinkRay:,EffectDuration=0.3"));
    ASSERT_NE(blind, nullptr);
    // This minion doesn't go through InWorld, so the test gives it no clump and the ray has no
    // dummy to start from.
    blind->SetEntity(AddMinion(kBasic));
    // Drops the quads left by the first ray, which would otherwise hide that this one draws
    // nothing.
    mTwoStage->Render();
    blind->Step(0.2f);
    EXPECT_TRUE(mTwoStage->GetQuads().empty()) << "no model: nothing drawn";
    EXPECT_FALSE(blind->IsFinished());
    blind->Step(0.2f);
    EXPECT_TRUE(blind->IsFinished()) << "it only counts down";
}

} // namespace

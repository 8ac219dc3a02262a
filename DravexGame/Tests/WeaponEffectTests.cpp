/*
 * Checks muzzle flashes, ejected shells and blade trails through the records they keep and the
 * quads they add to a sprite batch. The fixture serves models from text held in a map, puts its
 * own batch in the global EffectSpriteBatch and creates the flash and shell effects. The tests
 * place named dummies or bones on a model, step the effects by hand with chosen times, and compare
 * lights, positions, sizes and colours. The trail tests also create the game task manager and
 * destroy it at their end. TearDown has to put back the global batch and the model source, which
 * would otherwise outlive the fixture they point into.
 */
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Visuals/SpecialEffects/WeaponEffects.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include <cmath>
#include <map>
#include <string>

using namespace enttest;

namespace {

class WeaponEffectTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The callback captures the fixture and reads mModels when it is called, so a test must
        // store a model's text before the AddGeometry that asks for it. A name not in the map
        // returns false and leaves the text untouched.
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        CreateSpecialEffectsGlobals(nullptr);
        mSavedBatch = EffectSpriteBatch;
        EffectSpriteBatch = mBatch = new TEffectSpriteBatch(1024, 1);
        // The fixture holds the batch's one reference.
        mFlashes = new TMuzzleFlashes;
        // The fixture takes its own reference, so the pointer stays valid until TearDown releases
        // it, even if the effect finishes earlier.
        mFlashes->AddRef();
        mShells = new TEjectedShells;
        mShells->AddRef();
    }
    void TearDown() override {
        mFlashes->SetFinished();
        mFlashes->Release();
        mShells->SetFinished();
        mShells->Release();
        DestroySpecialEffectsGlobals();
        // The global goes back to the saved batch before the fixture drops its reference, so it
        // never points at a batch that was released here.
        EffectSpriteBatch = mSavedBatch;
        mBatch->Release();
        TElementClump::SetModelSource(nullptr);
        TEntityFixture::TearDown();
    }
    // Builds a fresh clump from the given text. Each call destroys the clump of the call before,
    // so a reference kept from an earlier call dangles.
    TElementClump& Weapon(const std::string& model) {
        mModels["gun.gr2"] = model;
        mWeapon = std::make_unique<TElementClump>();
        mWeapon->AddGeometry("gun.gr2", 0);
        return *mWeapon;
    }

    std::map<std::string, std::string> mModels;
    std::unique_ptr<TElementClump> mWeapon;
    TMuzzleFlashes* mFlashes = nullptr;
    TEjectedShells* mShells = nullptr;
    TEffectSpriteBatch* mBatch = nullptr;
    TEffectSpriteBatch* mSavedBatch = nullptr;
};

} // namespace

TEST_F(WeaponEffectTest, SixFlashesInOneFrameTakeThePoolLightsInTurn) {
    // A dummy line gives the name, then the position, then the direction it points in: here (0, 1,
    // 1) facing along y.
    TElementClump& gun = Weapon("Dummy=Pos_Dummy_MuzzleFlash,0,1,1,0,1,0\n");
    TLightControl* control = GetGameSession()->GetLightControl();
    ASSERT_NE(control, nullptr);
    // Counted before any flash, so the test does not depend on lights that the session already
    // lists.
    const int before = control->GetNumLights();
    for (int i = 0; i < 6; ++i) AddMuzzleFlash("", &gun, nullptr, 0);
    const std::vector<TMuzzleFlashRecord>& flashes = GetMuzzleFlashes();
    ASSERT_EQ(flashes.size(), 6u);
    // The pool has five lights, so flashes 0 to 4 take lights 0 to 4 and flash 5 wraps round to
    // light 0. A light belongs to one flash at a time, which is why flash 0 must end up with none.
    EXPECT_EQ(flashes[5].mLight, GetMuzzleLight(0)) << "the sixth takes light 0 again";
    EXPECT_EQ(flashes[0].mLight, nullptr) << "from the oldest flash, which lets it go";
    for (int i = 1; i < 5; ++i) EXPECT_EQ(flashes[size_t(i)].mLight, GetMuzzleLight(i));
    EXPECT_EQ(control->GetNumLights(), before + 5) << "each pool light listed once";
    EXPECT_FLOAT_EQ(GetMuzzleLight(0)->GetDiffuse().g, 1.0f);
    EXPECT_FLOAT_EQ(GetMuzzleLight(0)->GetLight().Attenuation0, 0.6f);

    // The flash and rays show for 0.05 s, the tracer-less flash is gone at 0.1 s.
    mFlashes->Update(0.06f);
    // Six flashes times three quads make 18. The update that crosses 0.05 s still draws; the
    // flashes are hidden from the next one on.
    EXPECT_EQ(mBatch->GetQuads().size(), 18u) << "a flash and two rays each, no tracers";
    // Rendered between the updates so that the next check sees only what the second update adds,
    // not these 18 quads.
    mBatch->Render();
    mFlashes->Update(0.03f);
    EXPECT_TRUE(mBatch->GetQuads().empty());
    EXPECT_EQ(control->GetNumLights(), before) << "the lights go after the first 0.05 s";
    // The total is now 0.06 + 0.03 + 0.02 = 0.11 s, past the 0.1 s at which a flash without a
    // tracer is dropped.
    mFlashes->Update(0.02f);
    EXPECT_TRUE(GetMuzzleFlashes().empty());
}

TEST_F(WeaponEffectTest, AMuzzlePointingSteeplyAddsNothingAndATargetGivesATracer) {
    // Both directions are about unit length and differ in how far they rise: z of 0.98 is refused,
    // z of 0.14 is accepted.
    const struct {
        const char* normal;
        size_t flashes;
    } cases[] = {{"0,0.2,0.98", 0}, {"0.99,0,0.14", 1}};
    for (const auto& c : cases) {
        TElementClump& gun = Weapon(std::string("Dummy=Pos_Dummy_MuzzleFlash01,0,0,1,") + c.normal + "\n");
        // The model has no dummy of the requested name, yet the second case still gets its flash,
        // so the lookup falls back to the MuzzleFlash01 dummy. That also shows that the first
        // case's zero comes from the steep direction and not from a failed lookup.
        AddMuzzleFlash("Pos_Dummy_Missing", &gun, nullptr, 1);
        EXPECT_EQ(GetMuzzleFlashes().size(), c.flashes) << c.normal;
        // Empties the shared list so that the next case, and the target test below, count from
        // zero.
        GetMuzzleFlashes().clear();
    }
    AddDescription(82002, "BuildingBlock", "Health=5\n");
    // The target stands at the muzzle's height and straight along its direction, so the tracer
    // from (0, 0, 1) to (20, 0, 1) is 20 long and lies on the x axis.
    TEntity* target = Make(82002, TVector3(20.0f, 0.0f, 1.0f));
    TElementClump& gun = Weapon("Dummy=Pos_Dummy_MuzzleFlash,0,0,1,1,0,0\n");
    AddMuzzleFlash(nullptr, &gun, target, 3);
    ASSERT_EQ(GetMuzzleFlashes().size(), 1u);
    EXPECT_FLOAT_EQ(GetMuzzleFlashes()[0].mTracerLength, 20.0f);
    mFlashes->Update(0.06f);
    ASSERT_EQ(mBatch->GetQuads().size(), 5u) << "flash, two rays and two tracer quads";
    // The quads come in the order flash, two rays, tracer, so index 3 is the first tracer quad.
    // Nothing was updated in the loop above, so the batch holds this flash alone.
    const TSpriteFactory3D::TQuad& tracer = mBatch->GetQuads()[3];
    EXPECT_FLOAT_EQ(tracer.mPosition.x, 10.0f) << "centred half way";
    EXPECT_FLOAT_EQ(tracer.mSize.x, 20.0f);
    EXPECT_EQ(tracer.mColour.GetAlpha(), 255);
}

TEST_F(WeaponEffectTest, AShellFallsBouncesAtFortyPercentAndFadesAfterFiveSeconds) {
    TElementClump& gun = Weapon("Dummy=Pos_Dummy_ShellEject,0,0,1.5,1,0,0\n");
    EjectShell("", &gun);
    ASSERT_EQ(GetEjectedShells().size(), 1u);
    // A reference into the live list: it may be used only while the shell's record exists, so
    // nothing reads it after the loop that waits for the shell to go.
    TShellRecord& shell = GetEjectedShells()[0];
    EXPECT_GT(shell.mVelocity.GetLen(), 1.2f);
    // The launch is checked only against a lower bound. A known level velocity then replaces it,
    // so that the fall starts with no vertical speed.
    shell.mVelocity = TVector3(2.0f, 0.0f, 0.0f);
    const float dt = 0.01f;
    float vzBefore = 0.0f, vxBefore = 0.0f;
    bool bounced = false;
    // Falling from 1.5 to 0.1 takes a little over half a second, about 54 steps of 0.01 s, so 100
    // steps leave room and still end the loop if the shell never bounces.
    for (int i = 0; i < 100 && !bounced; ++i) {
        const float z = shell.mPosition.z;
        // Predicts the vertical speed at the end of the coming step from the height before it:
        // full gravity above 0.2, a tenth of it at or below. When the loop stops, this is the
        // speed at impact, which the update has already replaced.
        vzBefore = shell.mVelocity.z - (z > 0.2f ? 9.8f : 0.98f) * dt;
        vxBefore = shell.mVelocity.x;
        mShells->Update(dt);
        // Gravity only pulls down and the shell started level, so an upward speed can come only
        // from the bounce.
        bounced = shell.mVelocity.z > 0.0f;
    }
    ASSERT_TRUE(bounced);
    // The bounce puts the shell at height 0.1, keeps 40% of the vertical speed, turned upward, and
    // half of the sideways speed. An impact at about 5 leaves about 2 upward.
    EXPECT_FLOAT_EQ(shell.mPosition.z, 0.1f);
    EXPECT_NEAR(shell.mVelocity.z, 0.4f * std::fabs(vzBefore), 1e-4f);
    EXPECT_FLOAT_EQ(shell.mVelocity.x, 0.5f * vxBefore);
    // 600 steps are 6 s, enough to pass the 5 s lifetime.
    for (int i = 0; i < 600 && !GetEjectedShells().empty(); ++i) mShells->Update(dt);
    EXPECT_TRUE(GetEjectedShells().empty()) << "gone after 5 s";
}

// A trail between two bones of the character skeleton follows them where
// the model stands: each bone's pose is placed by the model's transform.
// The bones are found on the model's own skeleton, whatever its order.
TEST_F(WeaponEffectTest, ABladeTrailBetweenBonesFollowsThemWhereTheModelStands) {
    const struct {
        const char* mSkeleton;
        const char* mFrom;
        const char* mTo;
    } skeletons[] = {{animtest::kSkeletonBones, "Bip01 L Forearm", "Bip01 L Hand"},
                     {animtest::kMinionBones, "Bip01 Spine", "Bip01 L Hand"}};
    AddDescription(82004, "BuildingBlock", "Health=5\n");
    CreateGameTaskManager();
    for (const auto& c : skeletons) {
        // Both rounds use the same file name, so the text must be replaced before AddGeometry
        // reads it.
        mModels["arm.gr2"] = c.mSkeleton;
        TEntity* arm = Make(82004);
        auto* model = new TEntityElementClump;
        model->AddGeometry("arm.gr2", 0);
        arm->SetClump(model);
        TAnimationModel* animation = model->GetAnimationModel();
        ASSERT_NE(animation, nullptr);
        TMatrix4 from = TMatrix4::StaticI, to = TMatrix4::StaticI;
        // The poses are in the model's own space. With the model moved by (20, 20, 0), the
        // expected ends are (20, 20.2, 1) and (20, 20.5, 1.5).
        from.SetTranslate(TVector3(0.0f, 0.2f, 1.0f));
        to.SetTranslate(TVector3(0.0f, 0.5f, 1.5f));
        animation->SetBonePose(animation->GetBoneIndex(c.mFrom), from, from);
        animation->SetBonePose(animation->GetBoneIndex(c.mTo), to, to);
        TMatrix4 placed;
        placed.MakeTranslate(TVector3(20.0f, 20.0f, 0.0f));
        model->SetWorldTrans(placed);
        const std::string parameters =
            std::string("TBladeTrail:sDummyName[0]=") + c.mFrom + ",sDummyName[1]=" + c.mTo + ",m_nQuads=10";
        auto* trail = new TBladeTrail(arm, parameters.c_str());
        trail->Update();
        trail->Update(); // the warm-up records the first pair
        const TBladeTrail::TEntry& entry = trail->GetRing()[0];
        EXPECT_FLOAT_EQ(entry.mA.x, 20.0f) << c.mFrom;
        EXPECT_FLOAT_EQ(entry.mA.y, 20.2f) << c.mFrom;
        EXPECT_FLOAT_EQ(entry.mA.z, 1.0f) << c.mFrom;
        EXPECT_FLOAT_EQ(entry.mB.x, 20.0f) << c.mTo;
        EXPECT_FLOAT_EQ(entry.mB.y, 20.5f) << c.mTo;
        EXPECT_FLOAT_EQ(entry.mB.z, 1.5f) << c.mTo;
        arm->Destroy();
        // Processing the trail after its entity is destroyed lets it end by itself before the next
        // round.
        trail->Process();
    }
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

TEST_F(WeaponEffectTest, ABladeTrailRingWarmsUpRampsItsColourAndEndsWithItsEntity) {
    // The second dummy's name contains a space, and the trail's parameters must spell it the same
    // way. The dummies stand at heights 1 and 2, which tells end A from end B in the checks below.
    mModels["blade.gr2"] = "Dummy=pos_dummy_trace0,0,0,1,0,0,1\nDummy=pos_dummy_trace 1,0,0,2,0,0,1\n";
    AddDescription(82003, "BuildingBlock", "Health=5\n");
    CreateGameTaskManager();
    TEntity* blade = Make(82003);
    auto* model = new TEntityElementClump;
    model->AddGeometry("blade.gr2", 0);
    blade->SetClump(model);
    // Serves only as a non-null world pointer; being static, it outlives the clump. It is taken
    // away again before the entity is destroyed.
    static int world;
    blade->GetClump()->SetWorld(&world);
    auto* trail =
        new TBladeTrail(blade, "TBladeTrail:sDummyName[0]=pos_dummy_trace0,sDummyName[1]=pos_dummy_trace 1,m_nQuads=30,"
                               "m_leadColour=(255|192|0|127),m_trailColour=(255|192|0|0)");
    // The ring holds two entries more than the quads asked for: 30 give 32, and 40 give 42 further
    // down.
    EXPECT_EQ(trail->GetRing().size(), 32u);
    TMatrix4 placed;
    placed.MakeTranslate(TVector3(20.0f, 20.0f, 0.0f));
    blade->GetClump()->SetWorldTrans(placed);
    EXPECT_TRUE(trail->Update());
    EXPECT_TRUE(mBatch->GetQuads().empty()) << "the first warm-up frame draws nothing";
    const std::vector<TSpriteFactory3D::TQuad>& quads = mBatch->GetQuads();
    for (int frame = 0; frame < 2; ++frame) {
        trail->Update();
        ASSERT_EQ(quads.size(), 30u) << "every frame after the warm-up, frame " << frame;
        // Only two updates have run by the first pass, yet entry 5 already holds the blade's
        // position, so the warm-up fills the whole ring. Otherwise the first ribbon would stretch
        // to unset points.
        EXPECT_FLOAT_EQ(trail->GetRing()[5].mB.z, 2.0f) << "the ribbon starts collapsed at the blade";
        EXPECT_EQ(mBatch->GetTemplateSprite().GetRenderState(), Sprite3DRenderStateP);
        EXPECT_EQ(mBatch->GetTemplateSprite().GetTexture(), nullptr);
        // The ring's corners: A, B of the older entry, then of the newer.
        const TWorldSpriteVertex* corners = quads[0].mVertices;
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(corners[c].mPosition.x, 20.0f) << c;
            EXPECT_FLOAT_EQ(corners[c].mPosition.z, c % 2 == 0 ? 1.0f : 2.0f) << c;
        }
        // Lead at the oldest edge, trail at the blade.
        EXPECT_EQ(corners[0].mDiffuse.GetAlpha(), 127);
        EXPECT_EQ(corners[1].mDiffuse.GetAlpha(), 127);
        // A quad's newer edge has the colour of the next quad's older edge, so the ramp runs on
        // without a step.
        EXPECT_EQ(corners[2].mDiffuse.GetAlpha(), quads[1].mVertices[0].mDiffuse.GetAlpha());
        // Alpha falls evenly from 127 to 0 over 30 quads: halfway, at quad 15, it is 63.5, rounded
        // to 64, and the last edge reaches 0. Red is 255 in both colours and so does not change.
        EXPECT_EQ(quads[15].mVertices[0].mDiffuse.GetAlpha(), 64);
        EXPECT_EQ(quads[29].mVertices[3].mDiffuse.GetAlpha(), 0);
        EXPECT_EQ(quads[29].mVertices[3].mDiffuse.GetRed(), 255);
        mBatch->Render();
    }
    trail->SetQuads(40);
    EXPECT_EQ(trail->GetRing().size(), 42u);
    // Changing the number of quads starts the two-frame warm-up again, as the resized ring has to
    // be filled anew.
    EXPECT_EQ(trail->GetWarmUp(), 2);
    blade->GetClump()->SetWorld(nullptr);
    blade->Destroy();
    trail->Process();
    EXPECT_TRUE(trail->IsFinished()) << "it ends by itself with its entity";
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

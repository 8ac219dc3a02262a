/*
 * Tests the effects that a render clump makes from the named dummies of its model: halos, glints,
 * waves, emitters, leaves, lamps and fish shoals. A test writes the model as text, binds it to a
 * clump, finds the effect by class ID, then reads its records or the quads that drawing leaves in
 * the sprite batch. The sprite batch and the session's lighting are global, so the batch is
 * emptied with Render between draws and the lighting is put back after use. Running effects must
 * end before the effect interface or task manager they use is shut down.
 */
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/Ripple.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/World/LightingManager.h"
#include "DravexGame/Visuals/Wildlife/ShoalOfFish.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <map>
#include <string>

using namespace enttest;

extern TCVar<bool> DF_Gleamies;

namespace {

// Gives each test an owner entity, a model source that reads from mModels and a sprite batch of
// its own. The clumps in mClumps go with the fixture object, after TearDown, unless a test clears
// the vector sooner because it shuts down something their effects use.
class ClumpEffectTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The source captures this fixture, so it may stay set only while the fixture lives. A
        // name must match a key of mModels exactly; any other returns false.
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        AddDescription(82001, "BuildingBlock", "Health=5\n");
        mOwner = Make(82001);
        mSavedBatch = ClumpFXSpriteBatch;
        ClumpFXSpriteBatch = mBatch = new TEffectSpriteBatch(1024, 1);
        // The fixture holds the batch's one reference.
    }
    void TearDown() override {
        // The global pointer goes back first, so that it never names the batch after its one
        // reference is released.
        ClumpFXSpriteBatch = mSavedBatch;
        mBatch->Release();
        TElementClump::SetModelSource(nullptr);
        TEntityFixture::TearDown();
    }
    // A render clump of the owner with the model's dummies bound.
    TEntityRenderClump* Bind(const std::string& model) {
        mModels["fixture.gr2"] = model;
        auto* clump = new TEntityRenderClump(mOwner);
        mClumps.emplace_back(clump);
        clump->AddGeometry("fixture.gr2", 0);
        clump->BindMeshTextures();
        return clump;
    }
    template <class T>
    T* Effect(TEntityRenderClump* clump) {
        // The cast is unchecked and rests on CLASS_ID being that of T. A null from FindEffect
        // stays null, so callers can assert on it.
        return static_cast<T*>(clump->FindEffect(T::CLASS_ID));
    }

    std::map<std::string, std::string> mModels;
    std::vector<std::unique_ptr<TEntityRenderClump>> mClumps;
    TEntity* mOwner = nullptr;
    TEffectSpriteBatch* mBatch = nullptr;
    TEffectSpriteBatch* mSavedBatch = nullptr;
};

} // namespace

TEST_F(ClumpEffectTest, DummiesChooseTheirEffectByPrefixAndShareOneEffectPerClassPerModel) {
    // The last six numbers of a dummy line are its position and its direction, so the name before
    // them may hold commas of its own: TimeOffset=0,0,0,1,0,0,1 reads as a time offset of 0,
    // position (0, 0, 1) and direction (0, 0, 1).
    const std::string model = "Bounds=-1,-1,0,1,1,2\n"
                              "Dummy=pos_dummy_halo01:Glow,TimeOffset=0,0,0,1,0,0,1\n"
                              "Dummy=pos_dummy_lensflare,0,0,2,0,0,1\n"
                              "Dummy=POS_DUMMY_GLEAMIE_2.5,0,0,1,0,0,1\n"
                              "Dummy=pos_dummy_nothing,0,0,1,0,0,1\n"
                              "Dummy=pos_dummy_emitter_Fire:Candle,0,0,1,0,0,1\n";
    TEntityRenderClump* clump = Bind(model);
    ASSERT_EQ(clump->GetEffects().size(), 3u) << "halo, glint and emitter; the unknown prefix makes nothing";
    auto* halo = Effect<TBBCFXHalo>(clump);
    ASSERT_NE(halo, nullptr);
    ASSERT_EQ(halo->m_Halos.size(), 2u) << "the halo and the lens flare share one effect";
    EXPECT_EQ(halo->m_Halos[0].m_iDummy, 0);
    EXPECT_EQ(halo->m_Halos[1].m_iDummy, 1);
    EXPECT_EQ(halo->m_pClump, clump);
    ASSERT_NE(Effect<TBBCFXGleamie>(clump), nullptr) << "the prefix matches without regard to case";
    EXPECT_FLOAT_EQ(Effect<TBBCFXGleamie>(clump)->m_Strengths[0], 2.5f);
    ASSERT_NE(Effect<TBBCFXEmitter>(clump), nullptr);
    // The text after the emitter prefix is kept with TSFX put before it, class before the colon
    // and effect name after it, and waits here until the first draw.
    EXPECT_STREQ(Effect<TBBCFXEmitter>(clump)->m_Pending[0].m_sEffect.GetData(), "TSFXFire:Candle");

    // Binding again offers no dummy twice; a second instance has its own.
    clump->BindMeshTextures();
    EXPECT_EQ(halo->m_Halos.size(), 2u);
    TEntityRenderClump* other = Bind(model);
    EXPECT_NE(Effect<TBBCFXHalo>(other), halo);
    EXPECT_EQ(Effect<TBBCFXHalo>(other)->m_Halos.size(), 2u);
    EXPECT_STREQ(halo->GetClassDerivation().GetData(), "TBBClumpFX->TBBCFXHalo");
}

TEST_F(ClumpEffectTest, GlintStrengthNeedsANameLongEnoughToCarryIt) {
    TEntityRenderClump* clump = Bind("Dummy=pos_dummy_gleamie,0,0,1,0,0,1\nDummy=pos_dummy_gleamie_,0,0,1,0,0,1\n");
    auto* glints = Effect<TBBCFXGleamie>(clump);
    ASSERT_NE(glints, nullptr);
    EXPECT_EQ(glints->m_Strengths, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(ClumpEffectTest, AFlashingHaloIsLitForItsDurationInEveryPeriod) {
    TEntityRenderClump* clump =
        Bind("Dummy=pos_dummy_halo01:BrightSpot,FlashRate=2,FlashDuration=0.5,TimeOffset=0,0,0,1,0,0,1\n"
             "Dummy=pos_dummy_halo02,0,0,1,0,0,1\n");
    auto* effect = Effect<TBBCFXHalo>(clump);
    THaloParameters flashing = effect->m_Halos[0];
    THaloParameters steady = effect->m_Halos[1];
    EXPECT_EQ(flashing.m_iType, THaloParameters::BrightSpot);
    flashing.m_fFlashStart = 0.0f;
    int lit = 0, steadyLit = 0;
    std::string pattern;
    for (int frame = 0; frame < 250; ++frame) { // 10 s at 25 frames a second
        const float now = frame * 0.04f;
        const bool on = effect->IsLit(flashing, now);
        lit += on;
        steadyLit += effect->IsLit(steady, now);
        if (frame < 70) pattern += on ? '*' : '.';
        // The step follows the check, so a new period shows one frame late. The period is 2 + 0.5
        // = 2.5 s and frame 63 (2.52 s) is the first past it: that frame still counts as dark, the
        // start then moves to 2.5 s, and frame 64 is lit.
        TBBCFXHalo::AdvanceFlash(flashing, now);
    }
    // Lit 0.5 s (13 frames counting both ends) of every 2.5 s.
    EXPECT_EQ(pattern.substr(0, 13), std::string(13, '*'));
    // The flash start steps on a period once a frame has passed it.
    EXPECT_EQ(pattern.substr(13, 51), std::string(51, '.'));
    EXPECT_EQ(pattern.substr(64, 6), std::string(6, '*'));
    EXPECT_NEAR(lit / 250.0f, 0.2f, 0.02f);
    EXPECT_EQ(steadyLit, 250) << "flash rate 0 is always lit";
}

TEST_F(ClumpEffectTest, EffectsDrawAfterTheModelUnlessTheClumpSkipsThem) {
    TEntityRenderClump* clump = Bind("Dummy=pos_dummy_halo01:Glow,TimeOffset=0,0,0,1,0,-1,0\n"
                                     "Dummy=pos_dummy_lensflare:Glow,TimeOffset=0,0,0,1,0,-1,0\n");
    // The dummies sit at (0, 0, 1) and point along negative y, so a camera at y = -10 and the same
    // height looks straight into them.
    GetGameCamera().SetView(TVector3(0.0f, -10.0f, 1.0f), TVector3(0.0f, 0.0f, 1.0f), TVector3(0.0f, 0.0f, 1.0f));
    clump->Draw(nullptr);
    ASSERT_EQ(mBatch->GetQuads().size(), 2u);
    EXPECT_EQ(mBatch->GetQuads()[0].mColour.GetAlpha(), 192) << "a glow faced straight on";
    EXPECT_FLOAT_EQ(mBatch->GetQuads()[0].mSize.x, 2.0f);
    // Render empties the batch. Without it the two quads above would remain and hide whether the
    // skipped draw added none.
    mBatch->Render();
    clump->SetSkipEffects(true);
    clump->Draw(nullptr);
    EXPECT_TRUE(mBatch->GetQuads().empty());
}

TEST_F(ClumpEffectTest, GlintsFadeFromTenUnitsAndVanishAtFifteen) {
    TEntityRenderClump* clump = Bind("Dummy=pos_dummy_gleamie_1,0,0,0,0,0,1\n");
    // Past ten units the alpha falls in a straight line from 200 to 0 at fifteen: at 12.5 it is
    // 200 x (15 - 12.5) / 5 = 100. At exactly fifteen the glint is left out rather than drawn with
    // alpha 0.
    const struct {
        float distance;
        int alpha; // -1: not drawn
    } cases[] = {{5.0f, 200}, {12.5f, 100}, {15.0f, -1}, {20.0f, -1}};
    for (const auto& c : cases) {
        GetGameCamera().SetView(TVector3(0.0f, 0.0f, c.distance), TVector3(0.0f, 0.0f, 0.0f),
                                TVector3(0.0f, 1.0f, 0.0f));
        clump->Draw(nullptr);
        if (c.alpha < 0) {
            EXPECT_TRUE(mBatch->GetQuads().empty()) << c.distance;
        } else {
            ASSERT_EQ(mBatch->GetQuads().size(), 2u) << "two crossed sprites at " << c.distance;
            EXPECT_EQ(mBatch->GetQuads()[0].mColour.GetAlpha(), c.alpha) << c.distance;
        }
        mBatch->Render();
    }
    DF_Gleamies = false;
    GetGameCamera().SetView(TVector3(0.0f, 0.0f, 5.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    clump->Draw(nullptr);
    DF_Gleamies = true;
    EXPECT_TRUE(mBatch->GetQuads().empty());
}

TEST_F(ClumpEffectTest, AWaveIsCappedAtSixtyWideAndTwentyFiveLong) {
    SeedWaveRandom(7);
    TEntityRenderClump* clump = Bind("Bounds=-20,-5,0,20,5,1\nDummy=Pos_Dummy_OceanWave01,0,0,0,0,1,0.5\n");
    auto* waves = Effect<TBBCFXWave>(clump);
    ASSERT_NE(waves, nullptr);
    const TWaveRecord& wave = waves->m_Waves[0];
    EXPECT_FLOAT_EQ(wave.m_vSize.x, 60.0f);
    EXPECT_FLOAT_EQ(wave.m_vSize.y, 25.0f);
    EXPECT_FLOAT_EQ(wave.m_fLifetime, 16.8f);
    // The direction (0, 1, 0.5) loses its z part before it is scaled to the speed of 5. With z
    // kept, the unit vector's y would be 0.894 and the velocity about 4.47.
    EXPECT_NEAR(wave.m_vVelocity.y, 5.0f, 1e-5f) << "the normal laid flat";
    EXPECT_FLOAT_EQ(wave.m_vPosition.z, -9.86f);
    // About 60 % of the resets leave the wave visible.
    int visible = 0;
    TWaveRecord probe = wave;
    for (int i = 0; i < 1000; ++i) {
        waves->Reset(probe);
        visible += probe.m_bVisible;
    }
    // With 1000 draws at 60 % the standard deviation is about 15, so 60 either way leaves room
    // without accepting one half.
    EXPECT_NEAR(visible, 600, 60);
}

TEST_F(ClumpEffectTest, AnEmitterDummyStartsItsEffectOnTheFirstDrawOnly) {
    effecttest::AddCountedPrototypes({"Candle"});
    TEntityRenderClump* clump = Bind("Dummy=pos_dummy_emitter_Fire:Candle,0,0,1,0,0,1\n"
                                     "Dummy=pos_dummy_emitter_Fire:NoSuchEffect,0,0,1,0,0,1\n"
                                     "Dummy=pos_dummy_emitter_Ripple,0,0,1,0,0,1\n");
    auto* emitter = Effect<TBBCFXEmitter>(clump);
    ASSERT_EQ(emitter->m_Pending.size(), 3u);
    // Drawing turns each pending name into an effect or drops it; either way the list is empty, so
    // a failed one is not tried again.
    clump->Draw(nullptr);
    EXPECT_TRUE(emitter->m_Pending.empty());
    ASSERT_EQ(emitter->m_Effects.size(), 2u) << "an effect that cannot be made is dropped";
    TGameSFXInterface* effect = emitter->m_Effects[0];
    EXPECT_NE(dynamic_cast<TSFXFire*>(effect), nullptr);
    EXPECT_EQ(effect->m_uEffectType, TResource::StrToID("Candle"));
    EXPECT_EQ(effect->m_iAttachDummy, 0);
    // The ripple needs no parameter set: its rings are in the world at once.
    auto* ripple = dynamic_cast<TSFXRipple*>(emitter->m_Effects[1]);
    ASSERT_NE(ripple, nullptr);
    // The index is the dummy's place in the model, 2, although the dropped effect leaves the
    // ripple at place 1 in m_Effects.
    EXPECT_EQ(ripple->m_iAttachDummy, 2);
    ASSERT_NE(ripple->GetModel(), nullptr);
    EXPECT_TRUE(GetWorldGrid().IsInScene(ripple->GetModel()));
    clump->Draw(nullptr);
    EXPECT_EQ(emitter->m_Effects.size(), 2u) << "later draws start nothing";
    mClumps.clear(); // the clump ends its effects
    ShutdownEffectInterface();
}

// A pond standing at (40, 30, 2) with its ripple dummy one unit along x:
// the rings spread round the dummy where the pond stands, at the start and
// at each new cycle.
TEST_F(ClumpEffectTest, RipplesSpreadRoundTheDummyWhereTheModelStands) {
    mModels["pond.gr2"] = "Bounds=-2,-2,0,2,2,1\nDummy=pos_dummy_emitter_Ripple,1,0,0,0,0,1\n";
    AddDescription(82002, "Scenery", "ObjName=Pond\nFilename=pond.gr2\n---\n---\n---\n");
    // The dummy at (1, 0, 0) on this pond lies at (41, 30, 2) in the world; the checks below
    // measure from there.
    TEntity* pond = Make(82002, TVector3(40.0f, 30.0f, 2.0f));
    pond->AddToGame(GetGameSession()->GetNeutralPlayer());
    pond->AddToWorld();
    auto* clump = dynamic_cast<TEntityRenderClump*>(pond->GetClump());
    ASSERT_NE(clump, nullptr);
    clump->Draw(nullptr);
    auto* emitter = Effect<TBBCFXEmitter>(clump);
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->m_Effects.size(), 1u);
    auto* ripple = dynamic_cast<TSFXRipple*>(emitter->m_Effects[0]);
    ASSERT_NE(ripple, nullptr);
    ASSERT_NE(ripple->GetModel(), nullptr);
    for (const char* when : {"first", "next cycle"}) {
        const TVector3 ring = ripple->GetModel()->GetWorldTrans().GetTranslate();
        EXPECT_LE(std::fabs(ring.x - 41.0f), 10.0f) << when;
        EXPECT_LE(std::fabs(ring.y - 30.0f), 10.0f) << when;
        EXPECT_FLOAT_EQ(ring.z, 2.1f) << when;
        // Going 0.1 past a whole cycle makes sure the next round sees the ring placed again.
        ripple->Step(TSFXRipple::kCycle + 0.1f);
    }
    pond->Destroy();
    ShutdownEffectInterface();
}

// A leaf takes the sun's colour, shaded by the side of the tree it is on:
// full where the sun shines onto it, half on the far side.
TEST_F(ClumpEffectTest, LeavesAreShadedByTheSunsDirectionAndColour) {
    TGameSession* session = GetGameSession();
    const bool hadLighting = session->GetLightingManager() != nullptr;
    if (!hadLighting) session->CreateLightingManager();
    THWManagedLight* sun = session->GetOutsideLighting()->GetKeyLight();
    ASSERT_NE(sun, nullptr);
    const TVector3 keptDirection = sun->GetDirection();
    const TColourAlpha keptDiffuse = sun->GetDiffuse();
    sun->SetDiffuse(TColourAlpha(1.0f, 0.6f, 1.0f, 1.0f));
    // The leaf is 200, 100, 40 and the sun's 0.6 leaves green at 60. The shade is 1 with the light
    // travelling against the leaf's outward direction, 0.75 across it and 0.5 along it: sideways
    // gives 150, 45, 30, or 96 2D 1E. Without lighting the leaf keeps its plain colour. Alpha is
    // 255 in each case, so the fourth number, 9, does not become the alpha.
    const struct {
        const char* name;
        TVector3 sun; // the way the light travels
        bool lighting;
        uint32_t colour; // ARGB
    } cases[] = {
        {"towards the leaf", TVector3(-1.0f, 0.0f, 0.0f), true, 0xFFC83C28u},
        {"away from it", TVector3(1.0f, 0.0f, 0.0f), true, 0xFF641E14u},
        {"sideways", TVector3(0.0f, 1.0f, 0.0f), true, 0xFF962D1Eu},
        {"no outside lighting", TVector3(0.0f, 1.0f, 0.0f), false, 0xFFC86428u},
    };
    for (const auto& c : cases) {
        // The case without lighting must stay last: it destroys the manager and with it the light
        // that sun points to, which the other cases still need.
        if (!c.lighting) session->DestroyLightingManager();
        if (c.lighting) sun->SetDirection(c.sun);
        // A leaf one unit out along x from the tree's centre.
        TEntityRenderClump* clump = Bind("Dummy=pos_dummy_leaf:Colour=(200|100|40|9),1,0,0,0,0,1\n");
        clump->Draw(nullptr);
        ASSERT_EQ(mBatch->GetQuads().size(), 1u) << c.name;
        EXPECT_EQ(mBatch->GetQuads()[0].mColour.GetWord(), c.colour) << c.name;
        mBatch->Render();
    }
    // The loop ends without a manager, so one is made first. Its key light is fetched afresh,
    // because sun pointed into the destroyed one.
    session->CreateLightingManager();
    if (hadLighting) {
        session->GetOutsideLighting()->GetKeyLight()->SetDirection(keptDirection);
        session->GetOutsideLighting()->GetKeyLight()->SetDiffuse(keptDiffuse);
    } else {
        session->DestroyLightingManager();
    }
}

TEST_F(ClumpEffectTest, ALampsSuffixChoosesItsLightingClass) {
    // The cases show that upper and lower case are alike, that an index or letter before the word
    // is passed over, that parameters after a comma are ignored, and that a suffix without a known
    // word gives DYNAMIC.
    const struct {
        const char* suffix;
        const char* key;
    } cases[] = {{"_Indoor", "INDOOR"},
                 {"_scene2", "SCENE"},
                 {"helicopter", "HELICOPTER"},
                 {"", "DYNAMIC"},
                 {"_a", "DYNAMIC"},
                 {"_a_Lagoon", "LAGOON"},
                 {"01_CharacterAmbient", "CHARACTERAMBIENT"},
                 {"_Lab,Size=2", "LAB"}};
    for (const auto& c : cases) EXPECT_EQ(TBBCFXLight::KeyForSuffix(c.suffix), TResource::StrToID(c.key)) << c.suffix;
}

TEST_F(ClumpEffectTest, ALampTakesItsLightRecordAndJoinsItsControlWhileTheModelIsInTheWorld) {
    TEntityRenderClump* clump =
        Bind("Dummy=POS_DUMMY_LIGHT_Indoor,1,0,2,0,0,-1\n"
             "DummyData=POS_DUMMY_LIGHT_Indoor,Type=0;Color=1|0.5|0;Affect Diffuse=1;Far Attenuation End=0\n"
             "Dummy=pos_dummy_light,0,0,2,0,0,-1\n"
             "DummyData=pos_dummy_light,Type=1;HotSpot=30;FallOff=45;Far Attenuation End=200;Affect Specular=1\n");
    auto* lamps = Effect<TBBCFXLight>(clump);
    ASSERT_NE(lamps, nullptr);
    ASSERT_EQ(lamps->m_Lights.size(), 2u);
    const THWDumbLight& point = lamps->m_Lights[0]->GetLight();
    EXPECT_EQ(point.Type, uint32_t(D3DLIGHT_POINT));
    EXPECT_FLOAT_EQ(point.Range, 50.0f) << "a far end of 0 counts as 25";
    // The attenuation is 4 divided by the far end: 4 / 25 = 0.16 here and 4 / 200 = 0.02 for the
    // spot.
    EXPECT_FLOAT_EQ(point.Attenuation1, 0.16f);
    EXPECT_FLOAT_EQ(point.Diffuse.g, 0.5f);
    EXPECT_EQ(lamps->m_Lights[0]->m_uKey, TResource::StrToID("INDOOR"));
    // A reference to the live light, so the direction read near the end is the one set by placing
    // the model.
    const THWDumbLight& spot = lamps->m_Lights[1]->GetLight();
    EXPECT_EQ(spot.Type, uint32_t(D3DLIGHT_SPOT));
    EXPECT_FLOAT_EQ(spot.Range, 250.0f);
    EXPECT_FLOAT_EQ(spot.Attenuation1, 0.02f);
    EXPECT_NEAR(spot.Theta, 3.14159265f / 6.0f, 1e-6f);
    EXPECT_NEAR(spot.Phi, 3.14159265f / 4.0f, 1e-6f);
    EXPECT_FLOAT_EQ(spot.Specular.r, 0.0f) << "the record names no colour";
    EXPECT_EQ(lamps->m_Lights[1]->m_uKey, TResource::StrToID("DYNAMIC"));

    TLightControl* dynamic = GetGameSession()->GetLightControl();
    ASSERT_NE(dynamic, nullptr);
    const int before = dynamic->GetNumLights();
    clump->UpdateLightEffectVisibility();
    EXPECT_FALSE(lamps->m_bLightsOn) << "a model outside the world stays dark";
    // The address of an int serves as the world, so the calls that follow may compare the pointer
    // but never look into it.
    static int world;
    clump->SetWorld(&world);
    TMatrix4 placed = TMatrix4::StaticI;
    placed.SetTranslate(TVector3(10.0f, 20.0f, 0.0f));
    clump->SetWorldTrans(placed);
    clump->UpdateLightEffectVisibility();
    EXPECT_TRUE(lamps->m_bLightsOn);
    EXPECT_EQ(dynamic->GetNumLights(), before + 1) << "only the dynamic lamp joins the session's control";
    EXPECT_FLOAT_EQ(lamps->m_Lights[0]->GetLight().Position.x, 11.0f) << "placed by the model";
    EXPECT_FLOAT_EQ(spot.Direction.z, 1.0f) << "a spot points against its dummy";
    clump->SetWorld(nullptr);
    clump->UpdateLightEffectVisibility();
    EXPECT_EQ(dynamic->GetNumLights(), before);
}

TEST_F(ClumpEffectTest, ShoalGoalsLieDeepAndIndoorShoalsCircleCloser) {
    CreateGameTaskManager();
    TEntityRenderClump* clump = Bind("Dummy=Pos_Dummy_ShoalOfFish_indoors,0,0,-3.5,0,0,1\n"
                                     "Dummy=Pos_Dummy_ShoalOfFish,30,0,-18.5,0,0,1\n");
    auto* fish = Effect<TBBCFXShoalOfFish>(clump);
    ASSERT_NE(fish, nullptr);
    ASSERT_EQ(fish->m_Shoals.size(), 2u);
    TShoalOfFish* indoor = fish->m_Shoals[0];
    TShoalOfFish* sea = fish->m_Shoals[1];
    EXPECT_FLOAT_EQ(indoor->m_fCircleRadius, 7.0f);
    EXPECT_FLOAT_EQ(sea->m_fCircleRadius, 10.0f);
    // The swim centre lies 1.5 below the dummy: -3.5 - 1.5 = -5 indoors and -18.5 - 1.5 = -20 for
    // the sea shoal.
    EXPECT_FLOAT_EQ(indoor->m_vSwimCentre.z, -5.0f);
    EXPECT_GE(indoor->m_iNumFish, 5);
    EXPECT_LE(indoor->m_iNumFish, 14);
    for (const TShoalOfFish::TFish& one : indoor->m_pFish) {
        // Offsets are relative to the centre, so a centre at -5 needs a z offset between -10 and
        // -7 to reach these depths. The sea shoal's centre is deep enough already: with offsets of
        // at most 3, its shallowest goal is -20 + 3 = -17.
        const float goal = indoor->m_vSwimCentre.z + one.mTargetOffset.z;
        EXPECT_GE(goal, -15.0f);
        EXPECT_LE(goal, -12.0f);
    }
    for (const TShoalOfFish::TFish& one : sea->m_pFish) {
        EXPECT_LE(one.mTargetOffset.GetLen(), 3.0f) << "a centre at -20 keeps its goals as drawn";
    }
    ASSERT_EQ(GetFishShoalPositions().size(), 1u) << "only the sea shoal is listed";
    // Deleting the clump finishes its shoals but does not free them: the task manager still has
    // them, so indoor may be read here, but only until DestroyAll.
    mClumps.clear();
    EXPECT_TRUE(GetFishShoalPositions().empty());
    EXPECT_TRUE(indoor->IsFinished());
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

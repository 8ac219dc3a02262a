// The named effect materials: the atlas stepping rule, the registered
// look-ups, the shimmer's fall-back on a weaker device, the night switch of
// "SelfLitAtNight", the reflection switch and the print looks' pulse.
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/RenderStateLookUp.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Thirteen calls give five steps, one more than the atlas has cells, so the wrap shows too: u
// moves by 0.5, at the row's end it returns to 0 and v moves by 0.5, and after (0.5, 0.5) comes
// (0, 0).
TEST(EffectMaterialAtlas, StepsOnceTheTimerRunsOutAndCyclesTheAtlasInReadingOrder) {
    // The offset lives in m[8] and m[9]. It starts at (0, 0) and the zero timer runs out on the
    // first call, so the first recorded frame is already the second cell.
    TMatrix4 matrix = TMatrix4::StaticI;
    float timer = 0.0f;
    std::vector<std::pair<float, float>> frames;
    for (int frame = 0; frame < 13; ++frame) {
        AdvanceAtlasFrame(timer, 0.6f, 0.25f, matrix, 0.5f, 0.5f, -1);
        frames.emplace_back(matrix.m[8], matrix.m[9]);
    }
    // Steps at frames 0, 3, 6, 9 and 12 (0.6 -> 0.35 -> 0.1 -> step).
    const std::pair<float, float> expected[13] = {{0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.0f, 0.5f},
                                                  {0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f},
                                                  {0.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_FLOAT_EQ(frames[i].first, expected[i].first) << i;
        EXPECT_FLOAT_EQ(frames[i].second, expected[i].second) << i;
    }
}

TEST(EffectMaterialAtlas, ARandomFrameLiesOnTheAtlasGrid) {
    TMatrix4 matrix = TMatrix4::StaticI;
    std::set<std::pair<float, float>> seen;
    for (int i = 0; i < 200; ++i) {
        // A timer at zero forces a step on every pass. It must come back as exactly 5.0, not 4.9:
        // the step sets the full interval and drops the 0.1 overrun.
        float timer = 0.0f;
        // Cells of 0.5 by 0.25 make 2 columns and 4 rows, hence the 8. With a cell count in place
        // of -1 the next cell is drawn at random.
        AdvanceAtlasFrame(timer, 5.0f, 0.1f, matrix, 0.5f, 0.25f, 8);
        EXPECT_FLOAT_EQ(timer, 5.0f);
        seen.emplace(matrix.m[8], matrix.m[9]);
    }
    for (const auto& [u, v] : seen) {
        EXPECT_TRUE(u == 0.0f || u == 0.5f) << u;
        EXPECT_TRUE(v == 0.0f || v == 0.25f || v == 0.5f || v == 0.75f) << v;
    }
    EXPECT_GT(seen.size(), 1u);
}

// The expected greys fit 16 + 16 * sin(pi * t): 16 (0x10) at 0, 32 (0x20) at 0.5 and 0 at 1.5.
// Alpha stays at 0xFF throughout.
TEST(EffectMaterialPulse, TheBlueprintGreyPeaksAtHalfASecondAndVanishesAtOneAndAHalf) {
    EXPECT_EQ(BlueprintPulseColour(0.5f), 0xFF202020u);
    EXPECT_EQ(BlueprintPulseColour(1.5f), 0xFF000000u);
    EXPECT_EQ(BlueprintPulseColour(0.0f), 0xFF101010u);
    EXPECT_EQ(BlueprintPulseColour(2.5f), 0xFF202020u) << "a 2 s period";
}

class EffectMaterialsTest : public testing::Test {
protected:
    void SetUp() override { CreateEffectMaterials(); }
    // The stage limit, the reflection detail and the camera are shared by the whole process, so
    // they go back to fixed values here whatever a test has set.
    void TearDown() override {
        DestroyEffectMaterials();
        TRenderState::SetDeviceMaxStages(TRenderState::NumStages);
        GetGameOptions().ReflectionDetail = TGameOptions::DetailLow;
        GetGameCamera().SetTransform(TMatrix4::StaticI);
    }
    static void ClockAt(int seconds) { GetGameClock().SetDate(MakeGameClockDate(2004, 120, seconds)); }
};

TEST_F(EffectMaterialsTest, TheMaterialsAreRegisteredInOrderAndRemovedAtTheEnd) {
    const auto& lookUps = TElementClumpCollectionLookUps::GetLookUps();
    // The subtraction below is unsigned: with fewer look-ups than materials it would wrap to a
    // huge index, so the test has to stop here.
    ASSERT_GE(lookUps.size(), size_t(kEffectMaterialCount));
    // New look-ups go to the end of the list, so the effect materials are its last entries, in
    // index order.
    const size_t first = lookUps.size() - kEffectMaterialCount;
    for (int i = 0; i < kEffectMaterialCount; ++i) {
        EXPECT_STREQ(lookUps[first + i]->mName, GetEffectMaterialName(i));
        EXPECT_EQ(lookUps[first + i]->mState, GetEffectMaterial(GetEffectMaterialName(i)));
    }
    EXPECT_EQ(TElementClumpCollectionLookUps::FindRenderState("ALPHARS"), AlphaRenderStateP);
    EXPECT_EQ(GetEffectMaterial("Ghost"), GhostRenderState);
    EXPECT_EQ(GhostRenderState->mTextureFactor, 0x7FFFFFFFu);
    const TRenderState* smoke = GetEffectMaterial("AnimatingLaserSmoke");
    EXPECT_EQ(smoke->GetNumTextureStages(), 2);
    EXPECT_FLOAT_EQ(smoke->GetStage(1).mTextureTransform->m[5], 0.05f);
    EXPECT_EQ(smoke->GetStage(1).mTextureID, TResource::StrToID("Effect_Laser_Smoke_A_01.tga"));

    // Counted before the materials go: the entries that belong to others and have to outlast them.
    const size_t before = lookUps.size() - kEffectMaterialCount;
    DestroyEffectMaterials();
    EXPECT_EQ(TElementClumpCollectionLookUps::GetLookUps().size(), before);
    EXPECT_EQ(TElementClumpCollectionLookUps::FindRenderState("AnimatingLights"), nullptr);
    EXPECT_EQ(GhostRenderState, nullptr);
    CreateEffectMaterials(); // for the tear-down
}

TEST_F(EffectMaterialsTest, TheShimmerKeepsItsClothAsTheLastStageTheDeviceTakes) {
    const uint32_t chameleon = TResource::StrToID("Effect_Chameleon_A_01.tga");
    const uint32_t cloth = TResource::StrToID("Loot_ChameleonCloth_A_02.tga");
    const TRenderState* full = GetEffectMaterial("AnimatingShimmer");
    EXPECT_EQ(full->GetNumTextureStages(), 4);
    EXPECT_EQ(full->GetStage(3).mTextureID, cloth);
    EXPECT_EQ(full->GetStage(2).mTextureID, TResource::StrToID("Effect_Chameleon_A_02.tga"));

    // The stages are laid out when the materials are made, so a new device limit shows only after
    // a destroy and a create. The pointer taken above belongs to the old set and is not used
    // again.
    DestroyEffectMaterials();
    TRenderState::SetDeviceMaxStages(2);
    CreateEffectMaterials();
    const TRenderState* two = GetEffectMaterial("AnimatingShimmer");
    EXPECT_EQ(two->GetNumTextureStages(), 2);
    EXPECT_EQ(two->GetStage(0).mTextureID, chameleon);
    EXPECT_EQ(two->GetStage(1).mTextureID, cloth);
    EXPECT_EQ(two->GetStage(1).mTextureTransform, nullptr) << "the cloth does not scroll";
}

// The cases close in on 18:22:30 and 6:07:30 from five seconds either side. Both fit a half-hour
// twilight from 18:00 and from 6:00, where night stands at 22.5 / 30 = 0.75 and at 1 - 7.5 / 30 =
// 0.75.
TEST_F(EffectMaterialsTest, SelfLitAtNightSwitchesAtThreeQuartersNight) {
    const uint32_t kNightFlags = 2;
    auto nightLook = [] { return GetEffectMaterial("SelfLitAtNight")->GetStage(0).mTextureTransformFlags != 0; };
    EXPECT_TRUE(IsNightLookActive()) << "it starts as night";
    struct {
        int seconds;
        bool night;
    } cases[] = {
        {12 * 3600, false}, {18 * 3600 + 22 * 60 + 25, false}, {18 * 3600 + 22 * 60 + 35, true},
        {23 * 3600, true},  {6 * 3600 + 7 * 60 + 25, true},    {6 * 3600 + 7 * 60 + 35, false},
    };
    // The order matters: noon has to switch off the look the materials start with, and the later
    // cases cross each threshold once and hold in between.
    for (const auto& c : cases) {
        ClockAt(c.seconds);
        UpdateEffectMaterials();
        EXPECT_EQ(IsNightLookActive(), c.night) << c.seconds;
        EXPECT_EQ(nightLook(), c.night) << c.seconds;
        if (c.night) {
            EXPECT_EQ(GetEffectMaterial("SelfLitAtNight")->GetStage(0).mTextureTransformFlags, kNightFlags);
        }
    }
}

// Detail 0 turns reflections off even close to the ground, detail 1 allows them up to a height
// between 25.1 and 25.2, and detail 2 keeps them on at 80.
TEST_F(EffectMaterialsTest, ReflectionsFollowTheDetailAndTheCameraHeight) {
    struct {
        int detail;
        float height;
        bool on;
    } cases[] = {{0, 10.0f, false}, {1, 25.1f, true}, {1, 25.2f, false}, {2, 80.0f, true}};
    for (const auto& c : cases) {
        GetGameOptions().ReflectionDetail = c.detail;
        TMatrix4 camera = TMatrix4::StaticI;
        camera.m[14] = c.height;
        GetGameCamera().SetTransform(camera);
        UpdateEffectMaterials();
        EXPECT_EQ(bool(DF_Reflections), c.on) << c.detail << " at " << c.height;
    }
}

} // namespace

TEST_F(EffectMaterialsTest, ASeedHookFixesTheEffectsRandomElseTheTickCountSeedsIt) {
    SetEffectsRandomSeedHook([]() -> uint32_t { return 1234u; });
    // The seed is taken while the materials are created, so each set of draws needs a fresh
    // destroy and create.
    auto draws = []() {
        DestroyEffectMaterials();
        CreateEffectMaterials();
        std::vector<uint32_t> out;
        for (int i = 0; i < 4; ++i) out.push_back(EffectsRandom.iRand32());
        return out;
    };
    const std::vector<uint32_t> first = draws();
    EXPECT_EQ(draws(), first) << "the same seed each time";
    // A separate generator with the same seed yields the same first number, so creating the
    // materials uses up none of the sequence.
    TMTRand fixed;
    fixed.SetSeed(1234u);
    EXPECT_EQ(first[0], fixed.iRand32());
    // The hook is global and would fix the seed for later tests too.
    SetEffectsRandomSeedHook(nullptr);
    EXPECT_NE(draws(), first) << "seeded from the tick count again";
}

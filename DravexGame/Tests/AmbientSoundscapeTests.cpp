#include "DravexGame/System/AmbientSoundscape.h"

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameAudio.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

class AmbientSoundscapeTest : public GameAudioTestBase {
protected:
    void SetUp() override {
        GameAudioTestBase::SetUp();
        srand(1);
        worldtest::AddDescriptionText(
            "ObjType=Scenery\nObjName=Palm\nTextDescription=Jungle tree\n---\n---\n---\n---\n", "16998_Palm.desc");
        worldtest::AddDescriptionText(
            "ObjType=Scenery\nObjName=Cactus\nTextDescription=Desert Tree\n---\n---\n---\n---\n", "16999_Cactus.desc");
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Rock\nTextDescription=Rock\n---\n---\n---\n---\n",
                                      "17000_Rock.desc");
    }
    void TearDown() override {
        worldtest::ClearDescriptions();
        GameAudioTestBase::TearDown();
    }
};

TEST_F(AmbientSoundscapeTest, TreesWithoutSoundsOrTooSmallAddNoEmitter) {
    TAmbientSoundscape scape; // no file: every list is empty
    for (int i = 0; i < 20; ++i) scape.AddEmitter(TVector3(0.0f, 0.0f, 0.0f), 16998, 3.0f, 6.0f);
    EXPECT_TRUE(scape.GetEmitters().empty());      // nothing to play, nothing kept
    EXPECT_FALSE(scape.GetRainEmitters().empty()); // big jungle trees always keep their rain spot
    size_t rain = scape.GetRainEmitters().size();
    scape.AddEmitter(TVector3(0.0f, 0.0f, 0.0f), 16998, 0.5f, 6.0f); // footprint too small
    scape.AddEmitter(TVector3(0.0f, 0.0f, 0.0f), 17000, 3.0f, 6.0f); // not a tree
    EXPECT_EQ(scape.GetRainEmitters().size(), rain);
    EXPECT_EQ(scape.GetRainEmitters()[0].mKind, TAmbientSoundscape::KindJungleRain);
    EXPECT_NEAR(scape.GetRainEmitters()[0].mPosition.z, 6.0f / 7.0f, 1e-5f);
}

TEST_F(AmbientSoundscapeTest, GoingIndoorsFadesTheWindAndTheRain) {
    TAmbientSoundscape scape;
    scape.AddEmitter(TVector3(0.0f, 0.0f, 0.0f), 16999, 3.0f, 12.0f); // a big desert tree: rain at 10 / 7
    ASSERT_EQ(scape.GetRainEmitters().size(), 1u);
    EXPECT_EQ(scape.GetRainEmitters()[0].mKind, TAmbientSoundscape::KindDesertRain);
    EXPECT_NEAR(scape.GetRainEmitters()[0].mPosition.z, 10.0f / 7.0f, 1e-5f);

    // The weather says it rains.
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    CreateWeatherController();
    ASSERT_NE(GetWeatherController(), nullptr);
    GetWeatherController()->SetRaining(true);
    scape.Update(); // no camera: outdoors
    EXPECT_NE(scape.GetWindTag(), 0u);
    EXPECT_TRUE(scape.IsRainPlaying());

    // Indoors: a camera over an indoor tile of a grid, the cursor in the
    // middle of the view.
    GetWorldGrid().CreateGrid(4, 4);
    LookDownFrom(TVector3(2.0f, 2.0f, 10.0f));
    mController.mCursorPosition = TVector2(TScreen::m_vScreenSize.x * 0.5f, TScreen::m_vScreenSize.y * 0.5f);
    uint32_t wind = scape.GetWindTag();
    scape.Update();
    EXPECT_EQ(scape.GetWindTag(), 0u);
    EXPECT_FALSE(mSound.IsStillPlaying(wind));
    EXPECT_FALSE(scape.IsRainPlaying());
    GetWorldGrid().Clear();
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
}

// The rain spots and the wind belong to the level. A level's big tree,
// added through the game audio as the forest adds its trees, leaves a rain
// spot; it rains outdoors, so the rain there and the wind play. The world's
// clear, as leaving or reloading a level does it, stops both and drops the
// spot, and the same tree loaded again has exactly its own spot.
TEST_F(AmbientSoundscapeTest, ClearingTheLevelDropsItsRainSpotsAndStopsTheRainAndTheWind) {
    GetGameAudio().Open();
    TAmbientSoundscape& scape = *GetGameAudio().GetSoundscape();
    TIniFile ini;
    TMemoryText text("[JungleLocalRain]\nSounds=1\nSound_01=rain\n");
    ASSERT_TRUE(ini.LoadAscii(text.Get()));
    scape.ReadSettings(ini);
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    CreateWeatherController();
    ASSERT_NE(GetWeatherController(), nullptr);
    GetWeatherController()->SetRaining(true);
    const TVector3 tree(2.0f, 2.0f, 0.0f);
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        GetWorldGrid().CreateGrid(4, 4);
        GetGameAudio().AddTreeEmitter(&tree, 16998, 3.0f, 6.0f);
        ASSERT_EQ(scape.GetRainEmitters().size(), 1u) << "its own spot only";
        SetLevelInPlay(true);
        GetGameAudio().Update();
        SetLevelInPlay(false);
        const uint32_t rain = scape.GetRainEmitters()[0].mTag, wind = scape.GetWindTag();
        ASSERT_NE(rain, 0u);
        ASSERT_NE(wind, 0u);
        GetWorldGrid().Clear();
        EXPECT_TRUE(scape.GetRainEmitters().empty());
        EXPECT_EQ(scape.GetWindTag(), 0u);
        EXPECT_FALSE(scape.IsRainPlaying());
        EXPECT_FALSE(mSound.IsStillPlaying(rain));
        EXPECT_FALSE(mSound.IsStillPlaying(wind));
    }
    GetGameAudio().Close();
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
    ReleaseWorldGrid();
}

TEST_F(AmbientSoundscapeTest, OutdoorBeachTilesGetOceanEmittersTwentyFiveApart) {
    // One row of 40 tiles: columns 0-29 outdoor beach, 30-34 beach that is
    // not outdoor, 35-39 outdoor ground that is not beach.
    worldtest::AddDescription(17001, "Beach", "Sand");
    worldtest::AddSceneryDescription(17002, "Ground");
    TEntity* sand = CreateEntity(17001, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    TEntity* ground = CreateEntity(17002, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    GetWorldGrid().CreateGrid(40, 1);
    for (int column = 0; column < 40; ++column) {
        TGridTile* tile = GetWorldGrid().GetTile(column, 0);
        tile->mBuildingBlock = column < 35 ? sand : ground;
        if (column < 30 || column >= 35) tile->mFlags |= TileFlagOutdoor;
    }
    TIniFile ini;
    TMemoryText text("[BeachDay]\nSounds=1\nSound_01=surf\n[BeachNight]\nSounds=1\nSound_01=surf\n");
    ASSERT_TRUE(ini.LoadAscii(text.Get()));
    TAmbientSoundscape scape;
    scape.ReadSettings(ini);

    scape.PlaceCoastEmitters();
    // An emitter sits at a quarter of the surface height (50 - 100) under
    // the tile centre, and the next one comes on the first tile farther than
    // 25.0 from it in 3D: 22 units along the row, not within 21.65.
    std::vector<float> xs;
    for (const TAmbientSoundscape::TEmitter& emitter : scape.GetEmitters()) {
        EXPECT_EQ(emitter.mKind, TAmbientSoundscape::KindOcean); // the gulls have no sound
        EXPECT_FLOAT_EQ(emitter.mPosition.z, -12.5f);
        EXPECT_FLOAT_EQ(emitter.mPosition.y, 0.0f);
        xs.push_back(emitter.mPosition.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 22.0f, 44.0f}));

    DestroyAllEntities();
    ReleaseWorldGrid();
}

} // namespace

namespace {

// Every sound the sample's soundscape lists is one the sample's effect bank
// defines ("<Class>-<Subclass>-<Category>"): a name the bank lacks plays
// nothing, and the coast stays silent.
TEST(SampleAmbience, EveryListedSoundIsInTheEffectBank) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    const std::string root = std::string(source) + "/data/";
    std::set<std::string> defined;
    std::ifstream bank(root + "AudioResource/Source/effects.spb");
    std::string line, names[3];
    while (std::getline(bank, line)) {
        for (int i = 0; i < 3; ++i) {
            static const char* const kKeys[] = {"Class=", "Subclass=", "Category="};
            if (line.rfind(kKeys[i], 0) == 0) names[i] = line.substr(std::strlen(kKeys[i]));
        }
        if (line.rfind("Category=", 0) == 0) defined.insert(names[0] + "-" + names[1] + "-" + names[2]);
    }
    ASSERT_FALSE(defined.empty());
    std::ifstream ambience(root + "Resource/ambientsounds.ini");
    int listed = 0;
    while (std::getline(ambience, line)) {
        if (line.rfind("Sound_", 0) != 0) continue;
        const std::string name = line.substr(line.find('=') + 1);
        EXPECT_EQ(defined.count(name), 1u) << name;
        ++listed;
    }
    EXPECT_GT(listed, 0);
}

} // namespace

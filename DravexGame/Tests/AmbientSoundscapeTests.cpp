#include "DravexGame/System/AmbientSoundscape.h"

#include <cstdlib>

#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/WorldLayout.h"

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

    SetWeatherRaining(true);
    scape.Update(); // no camera: outdoors
    EXPECT_NE(scape.GetWindTag(), 0u);
    EXPECT_TRUE(scape.IsRainPlaying());

    // Indoors: a camera over an indoor tile of a grid.
    GetWorldGrid().CreateGrid(4, 4);
    LookDownFrom(TVector3(2.0f, 2.0f, 10.0f));
    uint32_t wind = scape.GetWindTag();
    scape.Update();
    EXPECT_EQ(scape.GetWindTag(), 0u);
    EXPECT_FALSE(mSound.IsStillPlaying(wind));
    EXPECT_FALSE(scape.IsRainPlaying());
    GetWorldGrid().Clear();
}

} // namespace

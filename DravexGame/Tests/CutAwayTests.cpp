// Cut-aways: a solid one can be picked and a cut-away one leaves the 3D
// world; while every cut-away is solid and the camera is high, indoor
// scenery away from the cut-away portals leaves the world too.
#include "Middleware/TarnGraphics/RenderState.h"

#include <algorithm>
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "Middleware/TarnGraphics/Camera.h"

namespace {

using namespace ordertest;

// The numbers tie the constants to SetUp: each begins a .desc file name there, and the three
// scenery numbers also follow "for" in a pattern set. A change here needs the same change in those
// texts, or Place asks for a description that was not added.
constexpr uint32_t kRoof = 14640;
constexpr uint32_t kVault = 14641;
constexpr uint32_t kHatch = 14642;
constexpr uint32_t kShrub = 14643;

class CutAwayTest : public TOrderWorldFixture {
protected:
    // The base fixture comes first because the texts below need its world. The cut-away state
    // outlives a single test, so it is reset here and again in TearDown.
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        ResetCutAwaySystem();
        worldtest::AddDescriptionText("ObjType=CutAway\nObjName=Roof\nFilename=roof.gr2\n", "14640_Roof.desc");
        // Indoor (a set that says neither), a portal of the outdoors, and
        // outdoor scenery.
        AddModelScenery("14641_Vault.desc");
        // The set decides indoors or outdoors, while the portal flag comes from the scenery's own
        // description. The hatch below therefore needs both texts.
        ReadSet("TilePattern=1,1 for 14641\n*\n", "Vault.pat");
        AddModelScenery("14642_Hatch.desc", "IsCutAwayPortal=true\n");
        ReadSet("IsOutdoorTileSet\nTilePattern=1,1 for 14642\n*\n", "Hatch.pat");
        AddModelScenery("14643_Shrub.desc");
        ReadSet("IsOutdoorTileSet\nTilePattern=1,1 for 14643\n*\n", "Shrub.pat");
    }
    // The keys go into the section before the last "---". They must end with a line break, as
    // "IsCutAwayPortal=true\n" does, or the closing "---" would join the last key.
    static void AddModelScenery(const char* fileName, const char* keys = "") {
        worldtest::AddDescriptionText(
            std::string("ObjType=Scenery\nObjName=Piece\nFilename=piece.gr2\n---\n---\n") + keys + "---\n", fileName);
    }
    // An entity without a clump counts as out of the world, so EXPECT_FALSE(InWorld(x)) does not
    // prove that a clump exists.
    static bool InWorld(TEntity* entity) { return entity->GetClump() && entity->GetClump()->IsInWorld(); }
    void TearDown() override {
        ResetCutAwaySystem();
        TOrderWorldFixture::TearDown();
    }
    TEntity* Place(uint32_t description, int x, int y) {
        TEntity* entity = CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID());
        entity->AddToGame(Player());
        entity->AddToWorld();
        return entity;
    }
    // A hand-made view, so the fade tests can vary direction and height without a camera. It
    // reports ground tiles in each case; the last test covers a view that has none.
    static TCutAwayView View(bool outdoors, float height) {
        TCutAwayView view;
        view.mHasGroundTiles = true;
        view.mLooksAtOutdoors = outdoors;
        view.mCameraHeight = height;
        return view;
    }
};

// The fade moves by two a second: 0.25 s takes it from 1.0 to 0.5, another 0.25 s to 0. The camera
// stays at 0.05, far below the height of 10 at which indoor scenery starts to leave.
TEST_F(CutAwayTest, OnlyASolidCutAwayCanBePickedAndACutAwayOneLeavesTheWorld) {
    auto* roof = dynamic_cast<TEntCutAway*>(Place(kRoof, 3, 3));
    ASSERT_TRUE(roof && roof->GetClump());
    ASSERT_NE(roof->GetFadeRenderState(), nullptr);
    EXPECT_EQ(roof->GetClump()->GetRenderState(), roof->GetFadeRenderState()) << "it draws with its fading copy";
    roof->UpdateFade(0.25f, View(false, 0.05f));
    EXPECT_FLOAT_EQ(roof->GetFade(), 0.5f);
    EXPECT_EQ(roof->GetClump()->GetUserPointer(), nullptr) << "half cut away: not pickable";
    EXPECT_TRUE(InWorld(roof));
    // Half of 255 is 127.5, cut down to 127, or 0x7F, in the top (alpha) byte. The colour bytes
    // stay at FF, so the roof gets thinner but not darker.
    EXPECT_EQ(roof->GetFadeColour(), 0x7FFFFFFFu);
    // The roof draws through that colour: blended, its alpha the texture's
    // times the factor.
    const TRenderState* drawn = roof->GetFadeRenderState();
    EXPECT_EQ(drawn->mTextureFactor, 0x7FFFFFFFu);
    EXPECT_TRUE(drawn->mAlphaBlend);
    // The max keeps the index at 0 when the state counts no stages; otherwise it would be -1.
    const TTextureStageSettings& last = drawn->GetStage(std::max(drawn->GetNumTextureStages(), 1) - 1);
    EXPECT_EQ(last.mAlphaOp, TOP_MODULATE);
    EXPECT_EQ(last.mAlphaArg1, TA_TFACTOR);
    EXPECT_EQ(last.mAlphaArg2, TA_TEXTURE);
    roof->UpdateFade(0.25f, View(false, 0.05f));
    EXPECT_FALSE(InWorld(roof)) << "fully cut away";
    // A full second would add 2.0 to a fade of 0; the value stops at 1.0.
    roof->UpdateFade(1.0f, View(true, 0.05f));
    EXPECT_FLOAT_EQ(roof->GetFade(), 1.0f);
    EXPECT_TRUE(InWorld(roof));
    EXPECT_EQ(roof->GetClump()->GetUserPointer(), roof);
    EXPECT_EQ(roof->GetFadeColour(), 0xFFFFFFFFu);
}

// One update of the roof decides for the other entities too. The steps then break one condition at
// a time: the height, the portal, the solid roof.
TEST_F(CutAwayTest, HighAboveSolidCutAwaysIndoorSceneryAwayFromThePortalsLeavesTheWorld) {
    auto* roof = dynamic_cast<TEntCutAway*>(Place(kRoof, 3, 3));
    TEntity* far = Place(kVault, 2, 2);
    TEntity* byHatch = Place(kVault, 8, 8);
    TEntity* hatch = Place(kHatch, 9, 8);
    TEntity* shrub = Place(kShrub, 2, 3);
    roof->UpdateFade(0.1f, View(true, 20.0f));
    EXPECT_TRUE(AreCutawaysOff());
    EXPECT_FALSE(InWorld(far));
    EXPECT_TRUE(InWorld(byHatch)) << "seen through the portal";
    EXPECT_TRUE(InWorld(shrub)) << "outdoor scenery stays";
    EXPECT_TRUE(InWorld(hatch));

    roof->UpdateFade(0.1f, View(true, 5.0f));
    EXPECT_FALSE(AreCutawaysOff()) << "below height 10 it comes back";
    EXPECT_TRUE(InWorld(far));

    // The vault at 8,8 stayed because the hatch stands on the next tile, 9,8. The next high update
    // has to look at the portals afresh to notice the loss.
    hatch->Destroy();
    roof->UpdateFade(0.1f, View(true, 20.0f));
    EXPECT_FALSE(InWorld(byHatch)) << "its portal is gone";
    // The height is unchanged, but 0.1 s of looking indoors takes the roof to about 0.8. One
    // cut-away that is not solid is enough to bring the scenery back.
    roof->UpdateFade(0.1f, View(false, 20.0f));
    EXPECT_LT(roof->GetFade(), 1.0f);
    EXPECT_TRUE(InWorld(byHatch)) << "looking into the base shows it again";
}

TEST_F(CutAwayTest, ResettingTheGuiFeaturesSwitchesSolidTopOff) {
    DF_SolidTop = true;
    GetGameSession()->ResetGuiFeatures();
    EXPECT_FALSE(DF_SolidTop);
}

TEST_F(CutAwayTest, TheViewLooksAtTheOutdoorsOnlyWhenTheCameraTheGroundTilesAndTheirNeighboursAreOutdoor) {
    // A camera at a tile's centre, 20 up, looking straight down; its ray
    // under the cursor drops from 20 above the cursor's point.
    auto camera = [&](int x, int y, int cursorX, int cursorY) {
        TCamera result;
        const TVector3 eye = Tile(x, y)->mCentre + TVector3(0.0f, 0.0f, 20.0f);
        TMatrix4 placement = TMatrix4::StaticI;
        placement[2][0] = 0.0f, placement[2][1] = 0.0f, placement[2][2] = -1.0f;
        placement[3][0] = eye.x, placement[3][1] = eye.y, placement[3][2] = eye.z;
        result.SetTransform(placement);
        // The device point (0.5, 0.5) maps through the inverse projection to
        // the cursor's point, 20 up.
        const TVector3 under = Tile(cursorX, cursorY)->mCentre;
        TMatrix4 projection = TMatrix4::StaticI;
        // The offsets are negative because the inverse is applied, which adds them back.
        projection[3][0] = -under.x, projection[3][1] = -under.y, projection[3][2] = -20.0f;
        result.SetProjection(projection);
        return result;
    };
    // Both bounds count, so 2,2 to 6,6 marks 25 tiles. The |= leaves a tile's other flags alone.
    auto outdoor = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Tile(x, y)->mFlags |= TileFlagOutdoor;
    };
    outdoor(2, 2, 6, 6);
    struct Case {
        int eyeX, eyeY, cursorX, cursorY;
        bool hasTiles, outdoors;
        const char* what;
    };
    // Tile 6,4 is outdoor itself, but its neighbour 7,4 lies outside the marked block. In the last
    // row the cursor's tile would pass, so the missing ground tiles come from the camera's tile.
    for (const Case& c : {Case{4, 4, 4, 4, true, true, "all outdoor"},
                          Case{4, 4, 6, 4, true, false, "the cursor's tile borders an indoor tile"},
                          Case{4, 4, 8, 8, true, false, "the cursor is on an indoor tile"},
                          Case{0, 0, 4, 4, false, false, "the camera above tile index 0"}}) {
        const TCutAwayView view = MakeCutAwayView(camera(c.eyeX, c.eyeY, c.cursorX, c.cursorY), TVector2(0.5f, 0.5f));
        EXPECT_EQ(view.mHasGroundTiles, c.hasTiles) << c.what;
        EXPECT_EQ(view.mLooksAtOutdoors, c.outdoors) << c.what;
        // The rows with ground tiles share the eye tile 4,4, which is why it is fixed here. A new
        // row with another eye needs its own tile in this check.
        if (c.hasTiles) {
            EXPECT_FLOAT_EQ(view.mCameraHeight, Tile(4, 4)->mCentre.z + 20.0f) << c.what;
        }
    }
}

} // namespace

// The ghost look of a room being deleted: the marked tiles, the alpha steps
// of 0.01 s, the deletion once opaque and the fade out.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/Tarpaulin.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"

#include <utility>
#include <vector>

namespace {

using namespace ordertest;

constexpr uint32_t kOwnRoom = 75010;

class RoomDeletionEffectTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        StrongRoomHolding(0); // the money keeps its way to the depot: the room may go
        // World x 10 to 16 and y 4 to 6, taken out of the fixture's big
        // room and of a description of its own, so that it stays apart.
        for (TGridTile* tile : Rect(5, 8, 2, 3))
            if (TEntRoom* old = tile->GetRoom()) old->RemoveTile(tile);
        AddRoomDescription(kOwnRoom, "Corridor");
        mRoom = MakeRoom(5, 8, 2, 3, kOwnRoom);
        ASSERT_EQ(mRoom->GetTiles().size(), 8u);
        mRoom->SetDeletionPending(true);
        BeforeTheEffect();
        mEffect = new TRoomDeletionEffect(mRoom);
        mEffect->AddRef();
    }
    void TearDown() override {
        if (mRoom->IsActive()) mRoom->SetDeletionPending(false);
        mEffect->Release();
        DestroySpecialEffectsGlobals();
        TOrderWorldFixture::TearDown();
    }
    // What the world needs before the room's look starts.
    virtual void BeforeTheEffect() {}
    std::vector<int> Alphas(float dt, int frames) {
        std::vector<int> alphas;
        for (int i = 0; i < frames; ++i) {
            mEffect->Update(dt);
            alphas.push_back(mEffect->GetAlpha());
        }
        return alphas;
    }
    int MarkedTiles() const {
        int marked = 0;
        for (TGridTile* tile : mRoom->GetTiles())
            marked += (tile->mFlags & TRoomDeletionEffect::kDeletionLookFlag) ? 1 : 0;
        return marked;
    }
    TEntRoom* mRoom = nullptr;
    TRoomDeletionEffect* mEffect = nullptr;
};

TEST_F(RoomDeletionEffectTest, MarksTheRoomsTilesAndCoversTheirRectangle) {
    EXPECT_EQ(MarkedTiles(), 8);
    EXPECT_EQ(mEffect->GetMinCol(), 5);
    EXPECT_EQ(mEffect->GetMaxCol(), 8);
    EXPECT_EQ(mEffect->GetMinRow(), 2);
    EXPECT_EQ(mEffect->GetMaxRow(), 3);
    EXPECT_EQ(mEffect->GetAlpha(), 0);
    EXPECT_EQ(FindRoomDeletionEffect(Tile(6, 3)), mEffect);
    EXPECT_EQ(FindRoomDeletionEffect(Tile(1, 1)), nullptr) << "another room";
}

TEST_F(RoomDeletionEffectTest, ShortFramesAddUpAndLongOnesClampAtOpaque) {
    EXPECT_EQ(Alphas(0.004f, 6), (std::vector<int>{0, 0, 1, 1, 1, 2}));
    Alphas(0.2f, 12);
    EXPECT_EQ(mEffect->GetAlpha(), 242);
    EXPECT_EQ(Alphas(0.2f, 2), (std::vector<int>{255, 255})) << "242 + 20 clamps";
    EXPECT_TRUE(mEffect->IsFadingIn()) << "held until the work is done";
    EXPECT_TRUE(mRoom->IsActive());
}

TEST_F(RoomDeletionEffectTest, TheDoneRoomGoesWhenOpaqueAndTheLookFadesOut) {
    mEffect->SetDeleteWhenOpaque();
    Alphas(0.2f, 13);
    EXPECT_EQ(mEffect->GetAlpha(), 255);
    EXPECT_TRUE(mRoom->GetTiles().empty()) << "deleted";
    EXPECT_TRUE(Tile(6, 3)->GetRoom() != mRoom);
    EXPECT_FALSE(mEffect->IsFadingIn());
    EXPECT_EQ(Alphas(0.2f, 2), (std::vector<int>{235, 215}));
}

TEST_F(RoomDeletionEffectTest, AWithdrawnDeletionFadesOutFromWhereItIsAndUnmarksTheTiles) {
    Alphas(0.2f, 5);
    EXPECT_EQ(mEffect->GetAlpha(), 100);
    mRoom->SetDeletionPending(false);
    EXPECT_EQ(Alphas(0.2f, 5), (std::vector<int>{80, 60, 40, 20, 0}));
    EXPECT_EQ(MarkedTiles(), 8);
    EXPECT_FALSE(mEffect->Update(0.2f)) << "below 0: the effect ends";
    EXPECT_EQ(MarkedTiles(), 0);
    EXPECT_EQ(mEffect->GetRenderState(), nullptr);
    EXPECT_TRUE(mRoom->IsActive()) << "not deleted";
}

// A tarpaulin over the marked room wears the second cloth and the deletion
// look, so it fades in and out with it.
TEST_F(RoomDeletionEffectTest, ATarpaulinOverTheRoomFadesWithTheLook) {
    worldtest::AddDescriptionText("ObjType=Tarpaulin\nObjName=Tarp\nFilename=tarp.gr2\n", "14605_Tarp.desc");
    auto* tarpaulin =
        dynamic_cast<TEntTarpaulin*>(CreateEntity(14605, Tile(6, 3)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(tarpaulin, nullptr);
    tarpaulin->AddToGame(nullptr);
    ASSERT_NE(tarpaulin->GetClump(), nullptr);
    EXPECT_EQ(tarpaulin->GetClump()->GetRenderState(), mEffect->GetRenderState());
    const std::pair<uint32_t, uint32_t> cloth{TResource::StrToID("Tarp_Tileset_A_01.tga"),
                                              TResource::StrToID("Tarp_Tileset_A_02.tga")};
    EXPECT_EQ(tarpaulin->GetClump()->GetTextureSwaps(), (std::vector<std::pair<uint32_t, uint32_t>>{cloth}));
    Alphas(0.2f, 5);
    EXPECT_EQ(tarpaulin->GetClump()->GetRenderState()->mTextureFactor >> 24, 100u);
    mRoom->SetDeletionPending(false); // cancelled: the look fades out
    Alphas(0.2f, 2);
    EXPECT_EQ(tarpaulin->GetClump()->GetRenderState()->mTextureFactor >> 24, 60u);
    tarpaulin->Destroy();
}

// The level's tile patterns lay a tarpaulin on every tile that shows the
// deletion look, as the effect's own re-tiling marks them.
class RoomDeletionRetiledTarpaulinTest : public RoomDeletionEffectTest {
protected:
    void BeforeTheEffect() override {
        worldtest::AddDescriptionText("ObjType=Tarpaulin\nObjName=Tarp\nFilename=tarp.gr2\n", "14605_Tarp.desc");
        mRoot.WriteFile("rules.rre", "PATHRULE \"./<Tarp.pat>\" Tag=\"$1\" Type=\"TPatternSet\"\n");
        mRoot.WriteFile("tree/Tarp.pat",
                        "IsTileSetIndifferent\nFullRotationSymmetry\nOverlayPattern=1,1 for 14605\n*/TARP\n");
        GetResourceManager().RegisterFactory(TPatternSet::mFactory);
        mBank = GetResourceManager().AddBank(0, TResource::TName((mRoot / "tree").c_str()),
                                             TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
        ASSERT_NE(mBank, nullptr);
        ASSERT_TRUE(bool(GetWorldGrid().AddPatternSet("Tarp.pat")));
    }
    void TearDown() override {
        // The level's pattern sets go with the level.
        GetWorldGrid().Reset();
        RoomDeletionEffectTest::TearDown();
        if (mBank) GetResourceManager().RemoveBank(mBank);
        GetResourceManager().UnregisterFactory(TPatternSet::mFactory);
    }
    // The live tarpaulins on the room's tiles.
    std::vector<TEntity*> Tarpaulins() {
        std::vector<TEntity*> found;
        for (TGridTile* tile : Rect(5, 8, 2, 3))
            for (TEntity* piece : tile->mScenery)
                if (piece->IsActive() && dynamic_cast<TEntTarpaulin*>(piece)) found.push_back(piece);
        return found;
    }
    TScratchDir mRoot;
    TResourceBank_I* mBank = nullptr;
};

// Every cover the re-tiling made wears the look and fades with it; when the
// look has faded out the tiles are unmarked and re-tiled, which takes the
// covers away, before the look's render state is freed.
TEST_F(RoomDeletionRetiledTarpaulinTest, TheCoversComeAndGoWithTheLooksRetiling) {
    std::vector<TEntity*> covers = Tarpaulins();
    ASSERT_EQ(covers.size(), 8u) << "one a marked tile";
    for (TEntity* cover : covers) {
        cover->AddRef();
        EXPECT_EQ(cover->GetClump()->GetRenderState(), mEffect->GetRenderState());
    }
    Alphas(0.2f, 5);
    EXPECT_EQ(covers.front()->GetClump()->GetRenderState()->mTextureFactor >> 24, 100u);
    mRoom->SetDeletionPending(false);
    Alphas(0.2f, 5);
    EXPECT_EQ(mEffect->GetAlpha(), 0);
    EXPECT_EQ(Tarpaulins().size(), 8u) << "still there at alpha 0";
    EXPECT_FALSE(mEffect->Update(0.2f));
    EXPECT_EQ(mEffect->GetRenderState(), nullptr);
    for (TEntity* cover : covers) {
        EXPECT_TRUE(cover->IsDestroyed()) << cover->GetEntityID();
        cover->Release();
    }
    EXPECT_TRUE(Tarpaulins().empty());
}

} // namespace

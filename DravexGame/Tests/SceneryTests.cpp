// Scenery pieces: their build status, what a status change does to the
// tiles, their record, the player's rights over them, the basic pattern
// file of an object's model, clearing the build area and the render clump
// that draws them.
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace roomtest;

// This id ties the code to text: SetUp registers the description under it, Piece creates entities
// with it, and the pattern texts below name it as "for 600". A change here has to reach those
// strings too.
constexpr uint32_t kPiece = 600;

// Base of all the fixtures here. It gives each test a fresh ten by ten grid and one scenery
// description; the derived fixtures add model sources, a working directory or render options, and
// call this SetUp first and this TearDown last.
class SceneryTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(10, 10);
        mPieceDescription = AddScenery(kPiece, true);
    }
    // Creates a piece at the centre of a tile and adds it to the game for the neutral player. The
    // piece covers no tiles yet: a test either pushes them into GetCoveredTiles by hand or gives
    // the piece a pattern placement.
    TEntScenery* Piece(int column, int row) {
        TGridTile* tile = Tile(column, row);
        auto* piece =
            dynamic_cast<TEntScenery*>(CreateEntity(kPiece, tile->mCentre, kIdentityOrientation, NewEntityID()));
        piece->AddToGame(GetGameSession()->GetNeutralPlayer());
        return piece;
    }
    // Shared by the pieces made with kPiece, so a flag changed in the middle of a test also alters
    // the answers of a piece that already exists.
    TEntSceneryDescription* mPieceDescription = nullptr;
};

TEST_F(SceneryTest, BlueprintStatesAreFourAndSevenToTen) {
    TEntScenery* piece = Piece(1, 1);
    // A piece that has never been given a status reports -1, which is distinct from 0 and does not
    // count as a blueprint.
    EXPECT_EQ(piece->GetStatus(), -1);
    EXPECT_FALSE(IsObjectInBlueprintState(piece));
    const struct {
        int32_t status;
        bool blueprint;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, true}, {5, false},
                 {6, false}, {7, true},  {8, true},  {9, true},  {10, true}};
    // One piece walks through all eleven values in rising order, so each step is a change from the
    // status before it and not a fresh start.
    for (const auto& c : cases) {
        piece->SetStatus(c.status);
        EXPECT_EQ(piece->GetStatus(), c.status);
        EXPECT_EQ(IsObjectInBlueprintState(piece), c.blueprint) << c.status;
    }
    EXPECT_FALSE(IsObjectInBlueprintState(nullptr));
}

TEST_F(SceneryTest, AnInactivePieceIgnoresStatusChanges) {
    TEntScenery* piece = Piece(1, 1);
    piece->SetStatus(0);
    // The extra reference keeps the object readable after Destroy, so the status can still be
    // asked for. The Release at the end gives it back.
    piece->AddRef();
    piece->Destroy();
    piece->SetStatus(8);
    EXPECT_EQ(piece->GetStatus(), 0);
    piece->Release();
}

TEST_F(SceneryTest, BecomingABlueprintRetilesOnlyWhenPlacedByAPattern) {
    // The wall painted under the piece becomes solid only when its
    // rectangle is retiled.
    TEntScenery* piece = Piece(5, 5);
    piece->GetCoveredTiles().push_back(Tile(5, 5));
    piece->SetStatus(0);
    // Writing the description straight into the tile leaves the neighbour links as they were. The
    // link from (4,5) towards (5,5) therefore shows whether a retile has happened since.
    Tile(5, 5)->mDescription = mWall;
    piece->SetStatus(9);
    EXPECT_EQ(Tile(4, 5)->GetNeighbour(2), Tile(5, 5)) << "a plain piece becoming a blueprint does not retile";
    EXPECT_FALSE(piece->IsCounted());
    // Leaving the blueprint state does retile, even for a piece without a pattern: the painted
    // wall turns solid and the link from (4,5) is cut. The piece also counts again, which it did
    // not as a blueprint.
    piece->SetStatus(0);
    EXPECT_TRUE(Tile(5, 5)->IsSolid());
    EXPECT_EQ(Tile(4, 5)->GetNeighbour(2), nullptr);
    EXPECT_TRUE(piece->IsCounted());
}

// Three pieces share one tile in different roles: the floor is its building block, the wall is
// listed in its scenery, and the occupant is both listed there and set as mOccupant. A status
// change of the floor is passed to the listed scenery, except to the occupant.
TEST_F(SceneryTest, TheWallsOfABlueprintFloorFollowItsStatus) {
    TGridTile* tile = Tile(4, 4);
    TEntScenery* floor = Piece(4, 4);
    floor->GetCoveredTiles().push_back(tile);
    tile->mBuildingBlock = floor;
    floor->SetStatus(0);
    TEntScenery* wall = Piece(4, 4);
    TEntScenery* occupant = Piece(4, 4);
    wall->SetStatus(0);
    occupant->SetStatus(0);
    tile->mScenery.push_back(wall);
    tile->mScenery.push_back(occupant);
    tile->mOccupant = occupant;
    // The zeros between the blueprint values bring the wall back into service, so every blueprint
    // status is reached from a built floor and the way back is checked as well.
    for (int32_t status : {9, 0, 4, 0, 8}) {
        floor->SetStatus(status);
        // Status 4 is not copied as it is: a floor at 4 puts its wall at 8, while 9, 0 and 8
        // arrive unchanged.
        EXPECT_EQ(wall->GetStatus(), status == 4 ? 8 : status) << "floor status " << status;
        EXPECT_EQ(occupant->GetStatus(), 0) << "the occupant keeps its own status";
    }
    // A floor on a room's tiles that uses the room's tile set stays in
    // service under its walls whatever it is.
    mFloor->mUseRoomTileSetForBaseTiles = true;
    // A room of the single tile in column 4, row 4; the arguments are first and last column, then
    // first and last row.
    TEntRoom* room = MakeRoom(4, 4, 4, 4);
    ASSERT_EQ(tile->mRoom, room);
    floor->SetStatus(0);
    // The wall is moved to 3 first so that the 0 expected below must have been written by the
    // floor's change to 9 and cannot be left over from before.
    wall->SetStatus(3);
    floor->SetStatus(9);
    EXPECT_EQ(wall->GetStatus(), 0);
    // The tile's links to the wall and the occupant were made by hand, so the test also takes them
    // off by hand before the fixture is torn down.
    tile->mScenery.clear();
    tile->mOccupant = nullptr;
}

TEST_F(SceneryTest, RemovedPiecesLeaveTheirTilesAndComeBack) {
    // The pattern is two columns wide and one row deep. Placed at (3,3) it covers (3,3) and (4,3),
    // which is where the two covered tiles below come from.
    TPatternSet* set = ReadSet("TilePattern=2,1 for 600\n*,*\n", "Piece.pat");
    TEntScenery* piece = Piece(3, 3);
    SetPatternPlacement(piece, set, set->GetPatterns()[0], 3, 3);
    piece->SetStatus(8);
    piece->PlaceOnTiles();
    ASSERT_EQ(piece->GetCoveredTiles().size(), 2u);
    EXPECT_EQ(Tile(4, 3)->mBuildingBlock, piece);
    int x0, x1, y0, y1;
    ASSERT_TRUE(piece->GetTileBounds(x0, x1, y0, y1));
    // The bounds come as first and last column, then first and last row, with both ends included:
    // columns 3 to 4 and row 3 alone.
    EXPECT_EQ((std::vector<int>{x0, x1, y0, y1}), (std::vector<int>{3, 4, 3, 3}));
    // Status 10 takes the piece off its tiles and out of the world. With no covered tiles
    // GetTileBounds returns false, so its output values must not be used then.
    piece->SetStatus(10);
    EXPECT_TRUE(piece->GetCoveredTiles().empty());
    EXPECT_FALSE(piece->IsInWorld());
    EXPECT_FALSE(piece->GetTileBounds(x0, x1, y0, y1));
    // The pattern placement outlives the removal. Going back to 8 is enough to cover the same two
    // tiles again, without another call of PlaceOnTiles.
    piece->SetStatus(8);
    EXPECT_EQ(piece->GetCoveredTiles().size(), 2u);
    EXPECT_EQ(Tile(3, 3)->mBuildingBlock, piece);
}

TEST_F(SceneryTest, TheRecordKeepsPatternAndStatus) {
    // The set holds two equal patterns so that the piece can use the second one; the index 1 in
    // the record then cannot be mistaken for a default of 0.
    TPatternSet* set = ReadSet("TilePattern=1,1 for 600\n*\nTilePattern=1,1 for 600\n*\n", "Piece.pat");
    TEntScenery* piece = Piece(2, 2);
    SetPatternPlacement(piece, set, set->GetPatterns()[1], 2, 2);
    piece->SetStatus(7);
    std::string text = enttest::SavedRecord(piece);
    EXPECT_NE(text.find("-----\nPatternMatchData\nPatternX=2\nPatternY=2\nPatternFilename="), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nPatternIndex=1\nStatus=7\n---\n"), std::string::npos) << text;

    // The set is no resource of the manager: the copy has no pattern and
    // stands on the tile at its position, with the status read.
    auto* copy =
        dynamic_cast<TEntScenery*>(CreateEntity(kPiece, TVector3(7, 7, 0), kIdentityOrientation, NewEntityID()));
    // The copy was created at (7,7), so finding it on the original's tile (2,2) after Load proves
    // that the position came from the record.
    enttest::TTextSource source(text);
    ASSERT_EQ(copy->Load(source.Filter()).GetCode(), 0);
    EXPECT_EQ(copy->GetStatus(), 7);
    EXPECT_FALSE(copy->HasPatternMatchData());
    ASSERT_EQ(copy->GetCoveredTiles().size(), 1u);
    EXPECT_EQ(copy->GetCoveredTiles()[0], Tile(2, 2));
    // The copy was loaded but never added to the game, so the test destroys it itself.
    copy->Destroy();
}

TEST_F(SceneryTest, APiecewithoutPatternStandsOnTheTileAtItsPosition) {
    auto* piece =
        dynamic_cast<TEntScenery*>(CreateEntity(kPiece, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
    // The record has a position and a status but no PatternMatchData block, so the tile has to be
    // found from the position: 6 and 8 units lead to column 3 and row 4, which fits tiles two
    // units wide.
    enttest::TTextSource source("Position=6.0,8.0,0.0\n---\n-----\nStatus=10\n---\n");
    piece->Load(source.Filter());
    // A status of 10 read from a record does not clear the tiles, whereas SetStatus(10) does. The
    // loaded piece still covers its tile and is its building block.
    ASSERT_EQ(piece->GetCoveredTiles().size(), 1u);
    EXPECT_EQ(piece->GetCoveredTiles()[0], Tile(3, 4));
    EXPECT_EQ(Tile(3, 4)->mBuildingBlock, piece);
    piece->Destroy();
}

TEST_F(SceneryTest, WithoutFeatureBytesOnlyBlueprintsMayBeMovedOrDestroyed) {
    TEntScenery* piece = Piece(1, 1);
    piece->SetStatus(0);
    EXPECT_TRUE(piece->CanPlayerMove());
    EXPECT_TRUE(piece->CanPlayerDestroy());
    // With these features off a built piece loses both rights at once, while the blueprint status
    // set below brings both back without the features.
    GetGameSession()->SetGuiFeatures(0x000C, false);
    EXPECT_FALSE(piece->CanPlayerMove());
    EXPECT_FALSE(piece->CanPlayerDestroy());
    piece->SetStatus(8);
    EXPECT_TRUE(piece->CanPlayerMove());
    EXPECT_TRUE(piece->CanPlayerDestroy());
    // The description has the last word on destruction: when it forbids it, even a blueprint that
    // could be destroyed a moment ago is refused.
    mPieceDescription->mPlayerDestructible = false;
    EXPECT_FALSE(piece->CanPlayerDestroy());
    GetGameSession()->SetGuiFeatures(0x000C, true);
    // Status 4 is a blueprint state as well, yet such a piece may not be moved even with the
    // features switched on again. The right to move is thus not the same question as
    // IsObjectInBlueprintState.
    piece->SetStatus(4);
    EXPECT_FALSE(piece->CanPlayerMove());
}

// The candidates are the tiles beside the covered ones, without the diagonal corners. The test
// spoils the current winner step by step, so each answer shows the next rule of the choice.
TEST_F(SceneryTest, TheApproachTileIsTheFirstBestOfTheRing) {
    MakeRoom(0, 9, 0, 9);
    TEntScenery* piece = Piece(5, 5);
    EXPECT_EQ(piece->FindApproachTile(Tile(2, 5)->mCentre, 0), nullptr) << "a piece on no tiles";
    piece->GetCoveredTiles().push_back(Tile(5, 5));
    EXPECT_EQ(piece->FindApproachTile(Tile(2, 5)->mCentre, 0), Tile(4, 5)) << "smaller column first";
    // With all four of its quads reserved, (4,5) drops out of the choice, and the next best is
    // (5,4), again on the smaller side.
    for (int quad = 0; quad < 4; ++quad) Tile(4, 5)->ReserveQuad(quad);
    EXPECT_EQ(piece->FindApproachTile(Tile(2, 5)->mCentre, 0), Tile(5, 4)) << "corners never count";
    // A wall beside one side leaves that side's tile fewer linked
    // neighbours than the other.
    Paint(4, 6, 3, 3, mWall);
    // The painted walls fill columns 4 to 6 of row 3, right beside (5,4). That tile and (5,6) are
    // equally far from the start at (2,5), so the number of linked neighbours now decides for
    // (5,6).
    EXPECT_EQ(piece->FindApproachTile(Tile(2, 5)->mCentre, 0), Tile(5, 6));
}

// The argument of ClearBuildArea limits the check to items when true. The result tells whether the
// area is clear at this moment, not whether something has been done to clear it.
TEST_F(SceneryTest, ClearingTheBuildAreaSendsWalkersOffAndStopsAtLooseItems) {
    MakeRoom(0, 9, 0, 9);
    TEntScenery* piece = Piece(5, 5);
    piece->GetCoveredTiles().push_back(Tile(5, 5));
    EXPECT_TRUE(piece->ClearBuildArea(false)) << "nothing on the tile";

    auto* walker = new TTestWalker(Tile(5, 5)->mCentre, NewEntityID());
    walker->AddToGame(GetGameSession()->GetNeutralPlayer());
    walker->UpdateGridBuckets();
    EXPECT_TRUE(piece->ClearBuildArea(true)) << "only items count";
    EXPECT_TRUE(walker->IsBehaviourEnabled());
    // The call fails although it has already sent the walker away, because the walker still stands
    // there; a caller has to ask again later. The walker gets a move and, with its behaviour
    // switched off, an action that switches it on again.
    EXPECT_FALSE(piece->ClearBuildArea(false));
    EXPECT_FALSE(walker->IsBehaviourEnabled()) << "sent off, its own behaviour waits";
    EXPECT_NE(walker->FindActionOfType(kActionMoveTo), nullptr);
    EXPECT_NE(walker->FindActionOfType(kActionEnableBehaviour), nullptr);

    worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "00710_Crate.desc");
    // The id 710 matches the number at the start of the description's file name, as it does for
    // the other descriptions added in this way.
    auto* item = dynamic_cast<TEntItem*>(CreateEntity(710, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    item->AddToGame(GetGameSession()->GetNeutralPlayer());
    walker->Destroy(); // off the buckets with it
    EXPECT_FALSE(piece->ClearBuildArea(true)) << "a loose item fails even when only items count";
    // Earmarking ties the item to one entity by its id. The crate has not moved, yet it no longer
    // blocks the piece that it is meant for.
    item->SetEarmarkedForEntityID(piece->GetEntityID());
    EXPECT_TRUE(piece->ClearBuildArea(false)) << "the piece's own crate is no obstacle";
}

TEST_F(SceneryTest, GhostlessDescriptionsPlaceAsBuilt) {
    TEntScenery* piece = Piece(1, 1);
    piece->GetCoveredTiles().push_back(Tile(1, 1));
    Tile(1, 1)->mFlags |= TileFlagPlannedSite;
    // On a planned site the piece would be placed as a blueprint with status 8. Once the
    // description rules out ghosts, the same tile gives 0, the built status.
    EXPECT_EQ(piece->GetPlacementStatus(), 8);
    mPieceDescription->mCanBeGhost = false;
    EXPECT_EQ(piece->GetPlacementStatus(), 0);
}

// Pieces with a model: the look follows the status.
class SceneryLookTest : public SceneryTest {
protected:
    // The model source is shared by all clumps and answers every file name with the same one-mesh
    // model, so no model file is needed on disk.
    void SetUp() override {
        SceneryTest::SetUp();
        TElementClump::SetModelSource([](const char*, std::string& text) {
            text = "Radius=1\nBounds=-1,-1,0,1,1,1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
    }
    void TearDown() override {
        // The source is set for the whole class, not for this fixture, and would otherwise go on
        // answering in later tests.
        TElementClump::SetModelSource(nullptr);
        SceneryTest::TearDown();
    }
    // Registers a description of its own for the piece, unlike Piece, and names a model in it so
    // that the entity gets a clump. The type text lets a test choose between "Object" and
    // "Scenery".
    TEntScenery* Modelled(uint32_t id, const char* type, int column, int row) {
        char file[64];
        // The id is padded to five digits, so 5000 becomes 05000_Model.desc; CreateEntity then
        // finds the description by that number.
        std::snprintf(file, sizeof file, "%05u_Model.desc", id);
        worldtest::AddDescriptionText(
            std::string("ObjType=") + type + "\nObjName=Model\nFilename=model.gr2\n---\n---\n---\n---\n", file);
        auto* piece = dynamic_cast<TEntScenery*>(
            CreateEntity(id, Tile(column, row)->mCentre, kIdentityOrientation, NewEntityID()));
        piece->AddToGame(GetGameSession()->GetNeutralPlayer());
        return piece;
    }
};

TEST_F(SceneryLookTest, BlueprintsShowTheirKindOfBlueprint) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Mesh=m\nFlags=0\n";
        return true;
    });
    CreateEffectResources(nullptr);
    // The floor and the fixture have the same type, name and model and differ only in id and tile.
    // Their different looks below therefore depend on the id: the floor's state is set on the
    // clump, the fixture's on its mesh.
    TEntScenery* floor = Modelled(20119, "Scenery", 1, 1);
    TEntScenery* fixture = Modelled(20120, "Scenery", 2, 1);
    ASSERT_NE(dynamic_cast<TEntityRenderClump*>(floor->GetClump()), nullptr);
    ASSERT_EQ(fixture->GetClump()->GetNumMeshHeaders(), 1);
    // Asks anew at each call, since every status change can put another state on the mesh.
    auto meshState = [&] { return fixture->GetClump()->GetMeshHeader(0)->GetRenderState(); };
    for (TEntScenery* piece : {floor, fixture}) piece->SetStatus(0);
    floor->SetStatus(8);
    EXPECT_EQ(floor->GetClump()->GetRenderState(), BlueprintGroundRenderState);
    floor->SetStatus(9);
    EXPECT_EQ(floor->GetClump()->GetRenderState(), RedprintGroundRenderState);
    fixture->SetStatus(8);
    EXPECT_EQ(meshState(), BlueprintRenderState);
    EXPECT_TRUE(static_cast<TEntityRenderClump*>(fixture->GetClump())->GetClumpFlags() &
                TEntityRenderClump::ClumpSkipEffects);
    fixture->SetStatus(7);
    EXPECT_EQ(meshState(), GreenprintRenderState);
    // Status 10 takes the clump out of the world as well, and 0 puts it back together with the
    // render states from before the blueprint, the effects included.
    fixture->SetStatus(10);
    EXPECT_FALSE(fixture->GetClump()->IsInWorld());
    fixture->SetStatus(0);
    EXPECT_TRUE(fixture->GetClump()->IsInWorld());
    EXPECT_NE(meshState(), GreenprintRenderState) << "the saved states come back";
    EXPECT_FALSE(static_cast<TEntityRenderClump*>(fixture->GetClump())->GetClumpFlags() &
                 TEntityRenderClump::ClumpSkipEffects);
    DestroyEffectResources();
    TElementClump::SetModelSource(nullptr);
}

TEST_F(SceneryLookTest, TagsMarkBuildsMovesAndDeletions) {
    TEntScenery* object = Modelled(5000, "Object", 1, 1);
    TEntScenery* plain = Modelled(20120, "Scenery", 3, 3);
    object->SetStatus(8);
    plain->SetStatus(8);
    // GetTagTexture names the texture that the status calls for, and GetTag is the icon actually
    // shown, or null when there is none. Both are checked because they have to agree.
    EXPECT_EQ(object->GetTagTexture(), TResource::StrToID("Indicator_Tag_Build_01.tga"));
    ASSERT_NE(object->GetTag(), nullptr) << "an object awaiting its builder shows the tag";
    EXPECT_TRUE(object->GetTag()->IsShown());
    EXPECT_EQ(object->GetTag()->GetTexture(), TResource::StrToID("Indicator_Tag_Build_01.tga"));
    object->SetStatus(0);
    EXPECT_EQ(object->GetTag(), nullptr) << "built: the tag is gone";
    EXPECT_EQ(plain->GetTagTexture(), 0u) << "only objects show the build tag";
    EXPECT_EQ(plain->GetTag(), nullptr);
    plain->SetStatus(2);
    EXPECT_EQ(plain->GetTagTexture(), TResource::StrToID("Indicator_Tag_MoveObject_01.tga"));
    ASSERT_NE(plain->GetTag(), nullptr);
    EXPECT_EQ(plain->GetTag()->GetTexture(), TResource::StrToID("Indicator_Tag_MoveObject_01.tga"));
    // On a tile marked as a planned site a status change leaves the tag alone, so the one from
    // status 2 stays. The mark has to go before SetStatus(0) can take the tag off.
    Tile(3, 3)->mFlags |= TileFlagPlannedSite;
    plain->SetStatus(3);
    EXPECT_EQ(plain->GetTagTexture(), TResource::StrToID("Indicator_Tag_MoveObject_01.tga"))
        << "no tag changes on a construction site's tile";
    Tile(3, 3)->mFlags &= ~uint32_t(TileFlagPlannedSite);
    plain->SetStatus(0);
    EXPECT_EQ(plain->GetTagTexture(), 0u);
    EXPECT_EQ(plain->GetTag(), nullptr);
    plain->SetStatus(3);
    ASSERT_NE(plain->GetTag(), nullptr);
    // The reference keeps the piece alive past Destroy so that its missing tag can still be
    // checked.
    plain->AddRef();
    plain->Destroy();
    EXPECT_EQ(plain->GetTag(), nullptr) << "a destroyed piece takes its tag off";
    plain->Release();
}

// A piece built at once fades in over two seconds.
TEST_F(SceneryLookTest, AnInstantPieceFadesIn) {
    // The effect globals come up before the effect interface and go down after it; the piece,
    // which has a running fade, is destroyed before either of them.
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    TEntScenery* piece = Modelled(20121, "Scenery", 4, 4);
    piece->GetCoveredTiles().push_back(Tile(4, 4));
    // A global switch, so it is on only around the one call and cannot reach other tests.
    DF_BuildInstantObjects = true;
    // With the switch on, construction skips the blueprint stage: the piece is at status 0 at once
    // and only its look lags behind, starting at alpha 0. The fade must not destroy its entity at
    // the end, since the piece stays.
    piece->StartConstruction();
    DF_BuildInstantObjects = false;
    EXPECT_EQ(piece->GetStatus(), 0);
    TEntityFadeEffect* fade = FindEntityFadeEffect(piece);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetAlpha(), 0.0f) << "fading in";
    EXPECT_FALSE(fade->IsDestroyAtEnd());
    piece->Destroy();
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
}

TEST_F(SceneryLookTest, SwitchingOffAndOnSwapsTheScreenTexturesBothWays) {
    TEntScenery* piece = Modelled(20122, "Scenery", 3, 3);
    ASSERT_NE(piece->GetClump(), nullptr);
    // A reference to the clump's own list, so the swaps added by later status changes appear here
    // without asking again.
    const std::vector<std::pair<uint32_t, uint32_t>>& swaps = piece->GetClump()->GetTextureSwaps();
    piece->SetStatus(0);
    EXPECT_TRUE(swaps.empty()) << "a new piece's model already shows its working textures";
    piece->SetStatus(1);
    const auto off = std::make_pair(TResource::StrToID("Effect_BlinkyLights_A_01.tga"),
                                    TResource::StrToID("Effect_BlinkyLights_OFF_A_01.tga"));
    ASSERT_EQ(swaps.size(), 6u);
    EXPECT_EQ(swaps.front(), off);
    piece->SetStatus(0);
    // Swaps are appended and never taken back: six for switching off, then the same six reversed
    // for switching on. Entry 6 is therefore entry 0 with its two textures exchanged.
    ASSERT_EQ(swaps.size(), 12u);
    EXPECT_EQ(swaps[6], std::make_pair(off.second, off.first)) << "switched on again";
    piece->Destroy();
}

// An object's model 4 units wide and 6 deep.
class PatternFileTest : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            // Only the crate's model is served; any other name fails to load.
            if (std::string(name) != "crate.gr2") return false;
            text = "Radius=4\nBounds=-2,-3,0,2,3,2\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Crate\nFilename=crate.gr2\n---\n---\n---\n---\n",
                                      "00610_Crate.desc");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        // The command is run from a "bin" directory because it writes relative to the working
        // directory, into a Resource tree beside it. Inside the scratch directory it cannot touch
        // real pattern files.
        std::filesystem::create_directories(std::filesystem::path(mDir.Path()) / "bin");
        ASSERT_EQ(chdir((std::filesystem::path(mDir.Path()) / "bin").c_str()), 0);
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so later tests would otherwise run
        // from inside the scratch directory.
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        TElementClump::SetModelSource(nullptr);
        SceneryTest::TearDown();
    }
    TScratchDir mDir;
    std::string mOldCwd;
};

TEST_F(PatternFileTest, AutoAddWritesTheModelsCells) {
    const TCCmd* command = TCCmd::Get("AutoAdd");
    ASSERT_NE(command, nullptr);
    // Get hands out a const command while Execute is not const, hence the cast. The argument is
    // the object's id, the same 610 as in the description's file name.
    const_cast<TCCmd*>(command)->Execute("610");
    std::string text = worldtest::ReadWholeFile(std::filesystem::path(mDir.Path()) / "Resource" / "World" /
                                                "LevelDesignPatterns" / "Crate.pat");
    // The model's bounds run from -2 to 2 and from -3 to 3, so it is 4 by 6 units. At two units a
    // tile that makes the size 2,3, written as three lines of two cells each.
    EXPECT_EQ(text, "// IsTileSetIndifferent means this object can be placed on any tileset\n\n"
                    "// IsIndoorTileSet means this object can be placed indoors\n"
                    "// IsOutdoorTileSet means this object can be placed outdoors\n"
                    "IsOutdoorTileSet\n\n"
                    "// Crate\n\n"
                    "TilePattern=2,3 for 610\n"
                    "F/*,F/*\nF/*,F/*\nF/*,F/*\n");
}

// The render clump of a building block.
class RenderClumpTest : public SceneryTest {
protected:
    void TearDown() override {
        // The options and the view point are global, so both are set back for the tests that
        // follow.
        GetGameOptions().ShadowDetail = TGameOptions::DetailLow;
        TEntityRenderClump::SetViewPoint(TVector3(0, 0, 0));
        SceneryTest::TearDown();
    }
};

TEST_F(RenderClumpTest, ShadowDetailChoosesTheShadow) {
    mPieceDescription->mCanCastShadow = true;
    mPieceDescription->mCanCastVolumetricShadow = true;
    TEntScenery* piece = Piece(1, 1);
    const struct {
        int detail;
        bool any;
        TShadowObject::TKind kind;
    } cases[] = {
        {0, false, TShadowObject::Static}, {1, true, TShadowObject::Dynamic}, {2, true, TShadowObject::Static}};
    for (const auto& c : cases) {
        GetGameOptions().ShadowDetail = c.detail;
        // Each case builds a new clump after the detail is set, because the clump picks its shadow
        // when it is constructed. Detail 0 gives none, 1 a dynamic one, and 2 a static one with
        // the matching clump flag.
        TEntityRenderClump clump(piece);
        ASSERT_EQ(clump.GetShadowObject() != nullptr, c.any) << c.detail;
        if (c.any) {
            EXPECT_EQ(clump.GetShadowObject()->GetKind(), c.kind) << c.detail;
        }
        EXPECT_EQ((clump.GetClumpFlags() & TEntityRenderClump::ClumpStaticShadow) != 0, c.detail == 2);
    }
}

TEST_F(RenderClumpTest, DistantSilhouettesRefreshHalfAsOften) {
    mPieceDescription->mCanCastVolumetricShadow = true;
    GetGameOptions().ShadowDetail = 2;
    TEntScenery* piece = Piece(1, 1);
    TEntityRenderClump far(piece), near(piece);
    // Far from the origin: the distance is the game camera's.
    TMatrix4 there = TMatrix4::StaticI;
    // Element 12 of the matrix is the x translation. The clumps stand at 100 and 110 while the
    // piece itself stays on tile (1,1), so the distance has to come from the clump's own
    // transform.
    there.m[12] = 100.0f;
    far.SetWorldTrans(there);
    TMatrix4 nearby = TMatrix4::StaticI;
    nearby.m[12] = 110.0f;
    near.SetWorldTrans(nearby);
    const TVector3 up(0, 0, 1), from = GetGameCamera().GetFrom(), to = GetGameCamera().GetTo(),
                                was = GetGameCamera().GetUp();
    GetGameCamera().SetView(TVector3(125, 0, 0), TVector3(125, 1, 0), up); // far: 25 units away
    TScreen::Open3D(nullptr, 0, false);
    // Every draw is followed by a screen frame, so that the 20 draws fall into 20 different frames
    // and the refresh interval can be counted.
    for (int frame = 0; frame < 20; ++frame) {
        far.Draw(nullptr);
        TScreen::StartFrame(false, false, 0);
        TScreen::EndFrame(false, false);
    }
    // The camera at 120 is 10 units from the clump at 110. Only that clump is drawn in this loop,
    // so the counts of the far one stay as the first loop left them.
    GetGameCamera().SetView(TVector3(120, 0, 0), TVector3(120, 1, 0), up); // near: 10 units
    for (int frame = 0; frame < 20; ++frame) {
        near.Draw(nullptr);
        TScreen::StartFrame(false, false, 0);
        TScreen::EndFrame(false, false);
    }
    TScreen::Close3D();
    GetGameCamera().SetView(from, to, was);
    // Two refreshes in 20 frames are one in ten for the distant clump, against four, or one in
    // five, for the near one. The shadow is still drawn in each frame and reuses its last
    // silhouette in between.
    EXPECT_EQ(far.GetSilhouetteRefreshes(), 2);
    EXPECT_EQ(near.GetSilhouetteRefreshes(), 4);
    EXPECT_EQ(far.GetShadowObject()->GetDrawCount(), 20);
    EXPECT_EQ(far.GetShadowObject()->GetSilhouetteCount(), 2);
    ASSERT_NE(far.GetShadowObject()->GetSilhouetteMesh(), nullptr);
    EXPECT_EQ(far.GetShadowObject()->GetSilhouetteMesh(), near.GetShadowObject()->GetSilhouetteMesh())
        << "the description's one mesh";
    // Both clumps belong to the same piece and still get different staggers, so their refreshes
    // need not fall on the same frame.
    EXPECT_NE(far.GetShadowStagger(), near.GetShadowStagger());
}

TEST_F(RenderClumpTest, BlueprintTexturesAreSavedAndRestored) {
    TEntScenery* piece = Piece(1, 1);
    TEntityRenderClump clump(piece);
    // A header made this way belongs to the caller and does not join the clump, so it is deleted
    // here and the count below is still 2.
    auto* mesh = static_cast<TEntityRenderMeshHeader*>(clump.CreateMeshHeader());
    delete mesh;
    // Meshes come from geometry; a textured mesh is one with a name.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Mesh=floor\nVertex=0,0,0,0,0,1\nMesh=bare\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    clump.AddGeometry("floor.gr2", 0);
    TElementClump::SetModelSource(nullptr);
    ASSERT_EQ(clump.GetNumMeshHeaders(), 2);
    auto* floor = static_cast<TEntityRenderMeshHeader*>(clump.GetMeshHeader(0));
    floor->mTextureNames = {"Jungle_Floor_A_01.tga"};
    // Only registered names can be the result of a replacement, so both blueprint textures are
    // made known before the clump is asked to use them.
    TEntityRenderClump::RegisterTextureName("Global_Floor_Blueprint_02.tga");
    TEntityRenderClump::RegisterTextureName("Jungle_Floor_Blueprint_01.tga");
    // The save has to come before the first replacement, because RestoreRenderStates returns to
    // whatever was in place at this point.
    clump.SaveRenderStates();
    // The search ignores case: "_a_" finds the "_A_" in Jungle_Floor_A_01.tga and makes it
    // Jungle_Floor_Blueprint_01.tga, which is registered.
    EXPECT_TRUE(clump.ReplaceInTextureNames("_a_", "_Blueprint_"));
    EXPECT_EQ(floor->mTextureNames[0], "Jungle_Floor_Blueprint_01.tga");
    EXPECT_FALSE(clump.ReplaceInTextureNames("_Missing_", "_X_")) << "no texture of that name";
    // This swap sets the whole texture and not just part of its name. It looks at the current
    // name, which still contains "_Floor_" after the replacement above.
    EXPECT_TRUE(clump.SwapTexturesContaining("_Floor_", TResource::StrToID("Global_Floor_Blueprint_02.tga")));
    EXPECT_EQ(floor->mTextureNames[0], "Global_Floor_Blueprint_02.tga");
    // One restore undoes both changes at once and uses up the saved states, so another blueprint
    // look needs a new save.
    clump.RestoreRenderStates();
    EXPECT_EQ(floor->mTextureNames[0], "Jungle_Floor_A_01.tga");
    EXPECT_FALSE(clump.HasSavedRenderStates());
}

TEST_F(RenderClumpTest, SwitchedOffReflectionsSurviveASave) {
    TEntScenery* piece = Piece(1, 1);
    piece->SetClump(new TEntityRenderClump(piece));
    static_cast<TEntityRenderClump*>(piece->GetClump())->SetReflections(false);
    enttest::TTextSink sink;
    // The qualified call runs the base class's part of the save alone, without the scenery's
    // pattern and status; Load and PostLoad are called in the same way below.
    piece->TEntity::Save(sink.Filter());
    const std::string text = sink.Text();
    EXPECT_NE(text.find("DisabledReflections\n---\n"), std::string::npos) << text;

    TEntScenery* copy = Piece(2, 1);
    copy->SetClump(new TEntityRenderClump(copy));
    enttest::TTextSource source(text);
    // Load only takes note of the setting; it reaches the clump in PostLoad. Code that runs
    // between the two still sees the reflections on.
    copy->TEntity::Load(source.Filter());
    EXPECT_FALSE(static_cast<TEntityRenderClump*>(copy->GetClump())->AreReflectionsSwitchedOff()) << "until PostLoad";
    copy->TEntity::PostLoad();
    EXPECT_TRUE(static_cast<TEntityRenderClump*>(copy->GetClump())->AreReflectionsSwitchedOff());

    enttest::TTextSink plain;
    Piece(3, 1)->TEntity::Save(plain.Filter());
    EXPECT_EQ(plain.Text().find("DisabledReflections"), std::string::npos) << "reflections on, or no clump";
}

TEST_F(RenderClumpTest, ReflectionsFollowTheDescription) {
    TEntScenery* piece = Piece(1, 1);
    TEntityRenderClump clump(piece);
    EXPECT_TRUE(clump.GetClumpFlags() & TEntityRenderClump::ClumpReflections);
    clump.SetReflections(false);
    EXPECT_TRUE(clump.AreReflectionsSwitchedOff());
    mPieceDescription->mCanBeReflected = false;
    // The description overrules the request: the clump flag stays clear. The reflections do not
    // count as switched off either, since that answer follows the last SetReflections call and not
    // the flag.
    clump.SetReflections(true);
    EXPECT_FALSE(clump.GetClumpFlags() & TEntityRenderClump::ClumpReflections);
    EXPECT_FALSE(clump.AreReflectionsSwitchedOff());
}

} // namespace

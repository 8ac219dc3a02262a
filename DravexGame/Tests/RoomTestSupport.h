/*
 * Builds a small tile world in the global grid, description and entity tables and clears them
 * after each test. MakeGrid comes first: it registers the descriptions and creates the tiles that
 * Paint, Rect and MakeRoom work on. A room takes just the tiles of its rectangle that are not
 * solid at that moment, so walls are painted before the rooms that should stop at them. Rooms go
 * to session player 1001, who must exist by then.
 */
#pragma once
// A small island for the room, area, path and sight tests: a grid of floor
// tiles, walls painted where a test wants them, rooms made from rectangles,
// and a test character that walks straight to where its route sends it.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace roomtest {

// The tests' tile patterns spell 500 and 502 out as text, so those numbers must change together
// with these constants.
constexpr uint32_t kFloor = 500;
constexpr uint32_t kWall = 501;
constexpr uint32_t kRock = 502;
constexpr uint32_t kRoomDescription = 1000;
constexpr uint32_t kDefaultRoom = 1005;
constexpr uint32_t kCatwalkRoom = 1012;
constexpr uint32_t kCharacterDescription = 900;

// A character of the tests: each frame it steps straight towards its
// direct target by its speed and runs its route.
class TTestWalker : public TEntCharacter {
public:
    // The description is looked up by id, so MakeGrid must have registered it before a walker is
    // made.
    TTestWalker(const TVector3& position, uint32_t id)
        : TEntCharacter(position, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), FindEntityDescription(kCharacterDescription),
                        id) {}
    void Step() {
        if (mMovingDirectly) {
            TVector3 p = GetPosition();
            float dx = mDirectTarget.x - p.x, dy = mDirectTarget.y - p.y;
            float distance = std::sqrt(dx * dx + dy * dy);
            // Landing exactly on the target avoids overshooting and, with a speed of 0 or more,
            // keeps a zero distance out of the division below. At speed 1 a target 2.5 away takes
            // three steps: 1, 1, then the last 0.5.
            if (distance <= mSpeed) {
                SetPosition(mDirectTarget);
                mMovingDirectly = false;
            } else {
                SetPosition(TVector3(p.x + dx * mSpeed / distance, p.y + dy * mSpeed / distance, p.z));
            }
        }
        // Runs after the move, so on the frame of arrival the route already sees mMovingDirectly
        // cleared.
        ProcessRoute();
    }
    float mSpeed = 1.0f;
};

class TRoomFixture : public testing::Test {
protected:
    void MakeGrid(int width, int height) {
        // Lets one test call MakeGrid repeatedly, as the cash-back test does for each rate.
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(width, height);
        mFloor = AddScenery(kFloor, true);
        mWall = AddScenery(kWall, false);
        mWall->mHasExternalWalls = true;
        mRock = AddScenery(kRock, false);
        mFloor->SetConstructedFrom(mFloor);
        mRock->SetConstructedFrom(mRock);
        AddRoomDescription(kRoomDescription, "Corridor");
        AddRoomDescription(kDefaultRoom, "Outdoors");
        AddRoomDescription(kCatwalkRoom, "HangarCatwalk");
        worldtest::AddDescription(kCharacterDescription, "Character", "Walker");
        for (int i = 0; i < width * height; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = mFloor;
        GetWorldGrid().UpdateNeighbourLinks(0, width - 1, 0, height - 1);
    }
    void TearDown() override {
        // Entities go first, while the tiles that rooms and objects point to still exist.
        DestroyAllEntities();
        ReleaseWorldGrid();
        for (TPatternSet* set : mSets) set->ReleaseRef();
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        ClearPlanningQueue();
        SetPlansPerFrame(1);
        GetGameSession()->SetLocalPlayer(GetGameSession()->GetNeutralPlayer());
    }
    static TEntSceneryDescription* AddScenery(uint32_t id, bool walkable) {
        TEntSceneryDescription* d = worldtest::AddSceneryDescription(id, walkable ? "Floor" : "Wall");
        d->mIsWalkable = walkable;
        return d;
    }
    static TEntRoomDescription* AddRoomDescription(uint32_t id, const char* type) {
        char fileName[64];
        // The description text holds no id; only the file name carries it, padded to five digits:
        // 1000 and Corridor give 01000_Corridor.desc.
        std::snprintf(fileName, sizeof fileName, "%05u_%s.desc", id, type);
        return static_cast<TEntRoomDescription*>(worldtest::AddDescriptionText(
            std::string("ObjType=Room\nObjName=") + type + "\n---\n---\nRoomType=" + type + "\nUnitCost=100\n---\n",
            fileName));
    }
    TPatternSet* ReadSet(const std::string& text, const char* tag) {
        // Kept so that TearDown can release one reference for each set read.
        mSets.push_back(worldtest::ReadPatternSet(text, tag));
        return mSets.back();
    }
    // Paints a rectangle of tiles with a description and rebuilds links.
    void Paint(int x0, int x1, int y0, int y1, TEntSceneryDescription* description) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Tile(x, y)->mDescription = description;
                Tile(x, y)->UpdateFlags();
            }
        TWorldLayout& grid = GetWorldGrid();
        // Relinks the whole grid, since tiles just outside the rectangle border the changed ones.
        grid.UpdateNeighbourLinks(0, grid.GetWidth() - 1, 0, grid.GetHeight() - 1);
    }
    // Bounds are inclusive and must lie on the grid; tiles come row by row.
    static std::vector<TGridTile*> Rect(int x0, int x1, int y0, int y1) {
        std::vector<TGridTile*> tiles;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (!Tile(x, y)->IsSolid()) tiles.push_back(Tile(x, y));
        return tiles;
    }
    // The new room may absorb adjoining rooms of its kind, so earlier room pointers can go stale.
    static TEntRoom* MakeRoom(int x0, int x1, int y0, int y1, uint32_t description = kRoomDescription) {
        return CreateRoomFromTiles(Rect(x0, x1, y0, y1), description, Player(), nullptr);
    }
    static TPlayer* Player() { return GetGameSession()->FindPlayer(1001); }
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    static int CountRooms() {
        int count = 0;
        // Destroyed rooms can still be listed, so they count as 0.
        for (TEntRoom* room : GetAllRooms()) count += room->IsDestroyed() ? 0 : 1;
        return count;
    }

    TEntSceneryDescription* mFloor = nullptr;
    TEntSceneryDescription* mWall = nullptr;
    TEntSceneryDescription* mRock = nullptr;
    std::vector<TPatternSet*> mSets;
};

} // namespace roomtest

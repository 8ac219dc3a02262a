#pragma once
// TWorldLayout: the island. The one object (GetWorldGrid, built on first
// use) that owns the grid of tiles, its world bounds, the time-slot
// reservations the path searches book, the two bucket grids that index
// objects and sensors by position, the level's tile pattern sets, the
// game-rule agents and the level's identity. The level file (LayoutFile.cpp)
// fills it; the game task advances it once a frame (Process).
//
// Game thread only; nothing here takes a lock.
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

class TEntity;
class TPatternSet;
class TAccessSetTable;
class TGridArea;
struct TRayHit;
struct TTimedArea;
struct TTimedTile;
class TLevelBorder;
class TATNAgent;
class TQuadWorld;
class T3DWorld;
class TCamera;
class TElementClump;

typedef TString TLayoutString;

// Results of the level file.
enum : uint32_t {
    LayoutEntityLoadFailed = 0x10000,
    LayoutFileNotFound = 0x12000,
    LayoutNotOpenedForWriting = 0x14000,
    LayoutNoDiskSpace = 0x18000,
};

// "Jungle" 0, "Desert" 1 (any case), else -1.
int LayoutSkinFromName(const char* name);
const char* LayoutSkinName(int skin);

constexpr int kTimeSlotsPerTile = 128;
constexpr int kTimeSlotWordsPerTile = 4;
constexpr float kTimeSlotLength = 0.5f;
// The radius for the nearest free tile around the tile under a position: the
// search looks at the tiles next to it (a radius of 0 or 1 only ever answers
// the tile under the position itself).
constexpr int kFreeTileAroundRadius = 2;

// One bucket grid: cells of 4 x 4 world units (2 x 2 tiles).
struct TBucketGrid {
    std::vector<std::vector<void*>> mCells;
    int32_t mColumns = 0;
    int32_t mRows = 0;

    void Create(int width, int height);
    void Free();
    // The cell index of a world coordinate, clamped into count.
    static int CellIndex(float coordinate, int count);
    void Add(void* item, float minX, float maxX, float minY, float maxY);
    void Remove(void* item, float minX, float maxX, float minY, float maxY);
    // A cell keeps no order of its own (a removal moves its last item into
    // the gap): puts every cell's items in the order before gives.
    void SortCells(bool (*before)(const void*, const void*));
    const std::vector<void*>& Cell(int column, int row) const { return mCells[size_t(column + row * mColumns)]; }
};

class TWorldLayout {
public:
    TWorldLayout();
    virtual ~TWorldLayout();
    TWorldLayout(const TWorldLayout&) = delete;
    TWorldLayout& operator=(const TWorldLayout&) = delete;

    // --- Coordinates ---
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetNumTiles() const { return mWidth * mHeight; }
    bool HasGrid() const { return mTiles != nullptr; }
    TGridTile* GetTiles() { return mTiles; }
    // Null outside the grid.
    TGridTile* GetTile(int column, int row);
    TGridTile* GetTileByIndex(int index) {
        return index >= 0 && index < GetNumTiles() && mTiles ? &mTiles[index] : nullptr;
    }
    int GetTileIndex(const TGridTile* tile) const { return static_cast<int>(tile - mTiles); }
    // round(c * 0.5) clamped into the grid.
    int WorldXToColumn(float x) const;
    int WorldYToRow(float y) const;
    // The geometric neighbour by index arithmetic (so the last column's +x
    // neighbour is the next row's first tile); null outside the tile array;
    // a direction above 7 yields the tile itself.
    TGridTile* GetNeighbourTile(TGridTile* tile, int direction);
    const TVector3& GetMinBound() const { return mMin; }
    const TVector3& GetMaxBound() const { return mMax; }

    // --- Grid lifecycle ---
    // Empties the level and makes an empty world (no grid).
    void Reset();
    // Tears the level down.
    void Clear();
    // Destroys the level's entities (and the camera views and blips that
    // hold them), the grid left as it is.
    void DestroyLevelEntities();
    // Allocates width x height empty tiles, the time-slot bitmap and the
    // buckets, and sets the world bounds.
    void CreateGrid(int width, int height);
    // Once a frame: advances the time slots, lets finished game rules go.
    void Process();
    // The slot advance alone, for elapsed seconds of game time.
    void AdvanceTimeSlots(float elapsedSeconds);

    // --- Time slots ---
    static float GetTimeSlotLength() { return kTimeSlotLength; }
    bool IsTimeSlotReserved(const TVector3& position, float duration);
    void ReserveTimeSlots(const TVector3& position, float duration);
    void ReserveTimeSlotsAt(const TVector3& position, uint32_t absoluteSlot, float duration);
    void ReleaseTimeSlotsAt(const TVector3& position, uint32_t absoluteSlot, float duration);
    uint32_t GetAbsoluteTimeSlot() const { return mAbsoluteSlot; }
    int GetCurrentSlotIndex() const { return mCurrentSlot; }
    float GetTimeLeftInSlot() const { return mTimeLeftInSlot; }
    // The current slot's time starts whole again, as a newly read grid's does.
    void RestartSlotTime() { mTimeLeftInSlot = kTimeSlotLength; }
    void SetRoomingLoadedTiles(bool on) { mRoomingLoadedTiles = on; }
    // Every tile's time slots free, as a grid read from a file has them.
    void ClearTimeSlotReservations() { std::fill(mTimeSlots.begin(), mTimeSlots.end(), 0u); }
    uint32_t* GetTimeSlotBitmap() { return mTimeSlots.empty() ? nullptr : mTimeSlots.data(); }

    // --- Buckets ---
    void AddEntityToBuckets(TEntity* entity);
    void RemoveEntityFromBuckets(TEntity* entity);
    // The same for an entity that was (or is to be) indexed at another place
    // than where it stands now.
    void AddEntityToBucketsAt(TEntity* entity, const TVector3& position);
    void RemoveEntityFromBucketsAt(TEntity* entity, const TVector3& position);
    void AddSensorToBuckets(TEntity* sensor, float minX, float maxX, float minY, float maxY);
    void RemoveSensorFromBuckets(TEntity* sensor, float minX, float maxX, float minY, float maxY);
    const TBucketGrid& GetEntityBuckets() const { return mEntityBuckets; }
    const TBucketGrid& GetSensorBuckets() const { return mSensorBuckets; }
    TBucketGrid& GetEntityBuckets() { return mEntityBuckets; }
    TBucketGrid& GetSensorBuckets() { return mSensorBuckets; }

    // --- Pattern sets ---
    // 0, or 0x10000 when no such resource exists.
    TError AddPatternSet(const char* name);
    TPatternSet* FindPatternSet(uint32_t id) const;
    TPatternSet* FindAutomaticPatternSet(bool outdoor) const;
    const std::vector<TPatternSet*>& GetPatternSets() const { return mPatternSets; }
    int GetLargestPatternSize() const { return mLargestPatternSize; }

    // --- Level border (LevelBorder.cpp) ---
    // Makes the border (on first use) and builds its strips.
    void BuildLevelBorder();
    TLevelBorder* GetLevelBorder() const { return mLevelBorder; }

    // --- Level file (LayoutFile.cpp) ---
    TError LoadLayout(TError& error, const char* name);
    TError SaveLayout(TError& error, const char* name);
    // Creates the tiles' building blocks and retiles the whole grid.
    void InitialiseNewGrid();

    // --- Level state ---
    bool IsLoading() const { return mLoading; }
    // The loading flag is the level reader's; tests of what it holds back set it.
    void SetLoading(bool on) { mLoading = on; }
    bool IsReading() const { return mReading; }
    bool IsRetiling() const { return mRetiling; }
    void SetRetiling(bool on) { mRetiling = on; }
    int GetLayoutSkin() const { return mSkin; }
    void SetLayoutSkin(int skin) { mSkin = skin; }
    // --- The level's 3D scene (WorldLayoutScene.cpp) ---
    // Base entities put their clumps into it; the cursor's ray tests and
    // the renderer see it through the scene camera.
    T3DWorld& GetScene();
    void AddToScene(TElementClump* clump);
    void RemoveFromScene(TElementClump* clump);
    bool IsInScene(const TElementClump* clump);
    // The scene's free-standing 3D objects (ground fans and the like).
    T3DWorld& GetSceneObjects();
    // The camera the scene is seen through: the game camera, or the one set
    // in its place (not owned; null puts the game camera back).
    TCamera* GetSceneCamera();
    void SetSceneCamera(TCamera* camera);

    bool IsTutorialLevel() const { return mTutorial; }
    // The level file sets it; tests of tutorial levels set it too.
    void SetTutorialLevel(bool on) { mTutorial = on; }
    uint32_t GetBackgroundColour() const { return mBackgroundColour; }
    const TLayoutString& GetLayoutName() const { return mLayoutName; }
    const TLayoutString& GetOriginalLayoutName() const { return mOriginalLayoutName; }
    const TLibVector<TLayoutString>& GetChangelists() const { return mChangelists; }
    TTime GetLoadTime() const { return mLoadTime; }
    // The game time of the end of the last load, as a load records it.
    void SetLoadTime(TTime time) { mLoadTime = time; }
    std::vector<TATNAgent*>& GetGameRuleAgents() { return mGameRuleAgents; }
    // A new agent without entity, appended to the game rules and started on
    // the network.
    void StartGameRule(uint32_t networkID);

    // --- Retiling (Retile.cpp) ---
    void RetileArea(int x0, int x1, int y0, int y1, bool hold);
    void UpdateNeighbourLinks(int x0, int x1, int y0, int y1);
    void RefreshRoomsInArea(int x0, int x1, int y0, int y1);
    // A diagonal link joins two tiles of one room across two of one room, so
    // it follows the rooms as well as the tiles: a tile that changes room is
    // noted, and the links of the squares round the noted tiles are made
    // again before the rooms build their areas from them or the next frame.
    // The links are then what the grid and its rooms say, whatever order
    // the rooms were made in, and a loaded game walks as the saved one did.
    void NoteRoomChanged(const TGridTile* tile);
    // Makes the noted squares' diagonal links again; the IDs of the rooms
    // whose tiles gained or lost a link.
    std::set<uint32_t> RelinkChangedRoomBorders();
    // Rebuilds the areas of the listed rooms other than except, then the
    // access sets when any was rebuilt.
    void RefreshRelinkedRooms(const std::set<uint32_t>& rooms, const TEntRoom* except);
    void CheckGridValidity();
    // Hands every held entity whose footing is gone to a construction site
    // and empties the held list.
    void ReleaseHeldEntities(TEntity* site);
    void HoldWith(TEntity* entity, TEntity* other);
    // Keeps an entity whose footing went until the placement is confirmed.
    void Hold(TEntity* entity);
    bool IsHeld(const TEntity* entity) const;
    const std::vector<TEntity*>& GetHeldEntities() const { return mHeldEntities; }

    // --- Access sets (Room.cpp) ---
    TAccessSetTable& GetAccessSetTable();
    void RebuildAccessSets();
    void RemoveFromAccessSets(const std::vector<TGridArea*>& areas);

    // --- Paths (PathSearch.cpp) ---
    int FindTilePath(TGridTile* start, TGridTile* goal, std::vector<TTimedTile*>& steps, bool flaggedOnly,
                     bool useTimeSlots, bool halfDuration, int accessLevel);
    int FindAreaRoute(TGridArea* start, TGridArea* goal, std::vector<TTimedArea*>& steps, bool flaggedOnly,
                      bool useTimeSlots, bool halfDuration, int accessLevel);
    bool FindAreaRoute2(TGridTile* a, TGridTile* b, const std::vector<TGridArea*>& excluded);
    bool AreAreasConnected(const TGridArea* a, const TGridArea* b, int accessLevel);
    bool AreTilesConnected(const TGridTile* a, const TGridTile* b, int accessLevel);
    bool ArePositionsConnected(const TVector3& a, const TVector3& b, int accessLevel);
    bool IsAnyDepotReachable(const TVector3& position, int accessLevel);
    void NotifyCharactersInAreas(const std::vector<TGridArea*>& areas);
    void NotifyCharactersOnTiles(const std::vector<TGridTile*>& tiles);

    // --- Sight (LineOfSight.cpp) ---
    bool HasLineOfSight(const TVector3& a, const TVector3& b);
    bool CanSeeEntity(const TVector3& viewer, TEntity* entity);
    bool HasLineOfSightMasked(const TVector3& a, const TVector3& b, uint32_t mask);
    bool HasLineOfSightBetweenTiles(int column, int row, int toColumn, int toRow);
    bool IsTileVisibleFrom(const TVector3& position, TGridTile* target);
    bool CastRay(const TVector3& position, const TVector3& direction, float distance, TRayHit& hit);

    // --- Grid queries (GridQueries.cpp) ---
    TGridTile* FindNearestFreeTile(const TVector3& position, const TVector3& centre, int radius);
    TGridTile* FindNearestFreeTileEx(const TVector3& position, const TVector3& centre, int radius, bool strict);
    TGridTile* FindFreeNeighbourTile(const TVector3& from, const TVector3& position, float duration);
    // A free tile, holding no entity, of one of the local player's rooms of
    // the room type (30: any); otherwise the free tile nearest the first such
    // room; null when the player has none.
    TGridTile* FindFreeTileInPlayerRoom(int roomType);
    // The depot whose footprint holds the tile under the entity, or null.
    TEntity* GetDepotAt(const TEntity* entity);
    TGridTile* FindRandomWalkTile(const TVector3& position, int steps);
    void FindEntitiesInBucketAt(const TVector3& position, int type, std::vector<TEntity*>& list);
    void FindEntitiesOnTileList(const std::vector<TGridTile*>& tiles, int type, std::vector<TEntity*>& list);
    void FindEntitiesInRadius(const TVector3& position, float radius, int type, std::vector<TEntity*>& list);
    TEntity* FindCharacterOnTile(const TVector3& position, const TEntity* excluded);
    void FindReachableTilesInRadius(const TVector3& position, float radius, std::vector<TGridTile*>& list,
                                    int accessLevel);
    bool FindExitPointFromTile(const TVector3& position, TVector3& point, bool allowDiagonal);
    // The open tiles with a free quad on the border of the square of
    // half-size r around the position and connected to it; a corner tile
    // that qualifies for both its column and its row is listed twice.
    void FindReachableTilesOnRing(const TVector3& position, float r, std::vector<TGridTile*>& list, int accessLevel);
    // Whether the building block occupies one of the 8 tiles around the
    // tile under the position.
    bool IsEntityAdjacentTo(const TVector3& position, const TEntity* entity);
    int CheckFloorPlan(const std::vector<TGridTile*>& tiles);
    int CheckFloorPlanTile(TGridTile* tile, const std::vector<TGridTile*>& tiles);

private:
    friend class TLayoutFile;
    void FreeGrid();
    // The access-set table and the held entities go with the grid (Retile.cpp).
    void FreeRoomData();
    // The tile under a position, or null.
    TGridTile* TileAt(const TVector3& position);
    void SetRelativeSlots(TGridTile* tile, int first, int last, bool reserved);
    // Terminates every game-rule agent and empties the list.
    void TerminateGameRules();
    // The diagonal pass of the links over a rectangle; with changedRooms,
    // the rooms of the tiles whose diagonal links changed are added to it.
    void UpdateDiagonalLinks(int x0, int x1, int y0, int y1, std::set<uint32_t>* changedRooms, bool pump);
    void ClearRelinkMarks();

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    TVector3 mMin{-1.0f, -1.0f, 0.0f};
    TVector3 mMax{-1.0f, -1.0f, 50.0f};
    TGridTile* mTiles = nullptr;
    TBucketGrid mEntityBuckets;
    TBucketGrid mSensorBuckets;
    TQuadWorld* mScene = nullptr;
    std::vector<TPatternSet*> mPatternSets; // one reference each
    std::vector<TEntity*> mHeldEntities;    // references held while retiling
    int32_t mSkin = 0;
    bool mLoading = false;
    bool mReading = false;
    TAccessSetTable* mAccessSets = nullptr;
    bool mRetiling = false;
    // The bounds of the tiles whose room changed since their links were
    // last made (empty while x0 > x1).
    int32_t mRelinkX0 = 0;
    int32_t mRelinkX1 = -1;
    int32_t mRelinkY0 = 0;
    int32_t mRelinkY1 = -1;
    // Set while a load gives the roomless tiles their default rooms (the
    // characters standing in them are not stopped, as while it loads).
    bool mRoomingLoadedTiles = false;
    std::vector<TATNAgent*> mGameRuleAgents;
    bool mTutorial = false;
    int32_t mLargestPatternSize = 0;
    uint32_t mBackgroundColour = 0;
    uint32_t mAbsoluteSlot = 0;
    int32_t mCurrentSlot = 0;
    float mTimeLeftInSlot = kTimeSlotLength;
    TLevelBorder* mLevelBorder = nullptr;
    TTime mLoadTime;
    TLayoutString mLayoutName;
    TLayoutString mOriginalLayoutName;
    TLibVector<TLayoutString> mChangelists;

    // Shared grid data: 128 bits a tile.
    std::vector<uint32_t> mTimeSlots;
};

TWorldLayout& GetWorldGrid();
// Destroys the layout (program exit); the next GetWorldGrid builds a new one.
void ReleaseWorldGrid();
// Whether the grid exists, without making it.
bool HasWorldGrid();
// Whether the level being read is a saved game: set when its minion orders
// are read, cleared when its entities are post-loaded. Characters added to
// the game meanwhile get no starting weapons or hats, which the save
// carries.
bool IsLoadingSavedGame();
void SetLoadingSavedGame(bool loading);

// The tile index under a position, or -1. The tile, or null.
int WorldToTileIndex(const TVector3& position);
TGridTile* WorldToTile(const TVector3& position);

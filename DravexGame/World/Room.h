#pragma once
// TEntRoom: the entity (type 12) that owns a connected set of floor tiles of
// one tile set. Rooms merge with touching tiles of their tile set (outdoor
// land only within blocks of 8 x 8 tiles), split when cut in two, cut their
// tiles into grid areas, and carry the player's demolition order with its
// refund. Every walkable tile belongs to one room once a level is loaded;
// tiles nobody built on belong to default rooms of the neutral player.
#include "TarnBase/General/ConsoleVar.h"
#include "DravexGame/Entities/BuildingBlock.h"

#include <cstdint>
#include <vector>

class TEntRoomDescription;
class TEntSceneryDescription;
class TGridArea;
class TGridTile;
class TEntRoom;
class TPatternSet;
class TPlayer;
class TTagIcon;

// A room's staff setting: how many of its staff positions are manned, and
// whether it is staffed at all. Both setters switch the room's slave
// objects to match.
class TRoomStaffing {
public:
    explicit TRoomStaffing(TEntRoom* room) : mRoom(room) {}
    virtual ~TRoomStaffing() = default;
    virtual int32_t GetStaffCount() const { return mStaffCount; }
    virtual void SetStaffCount(int32_t count);
    virtual bool IsStaffed() const { return mStaffed; }
    virtual void SetStaffed(bool staffed);
    // As read from a saved room: its objects' records hold their own status,
    // so nothing is switched on or off.
    void ReadSaved(int32_t count, bool staffed) {
        mStaffCount = count;
        mStaffed = staffed;
    }

private:
    TEntRoom* mRoom;
    int32_t mStaffCount = 0;
    bool mStaffed = true;
};

class TRoomLighting;

class TEntRoom : public TEntBaseEntity {
public:
    TEntRoom(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntRoom() override;

    // --- Entity ---
    bool ShouldSave() override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Destroy() override;
    // Hurries the room's demolition order along.
    void BoostOrder() override;
    // Updates the room's lighting; a corridor keeps its own lit.
    void Process() override;

    // --- Room operations ---
    // Re-centres the room and rebuilds its areas (and the access sets).
    virtual void Refresh(bool rebuildAccess);
    virtual void OnObjectPlaced(TEntity*) {}
    virtual void OnObjectRemoved(TEntity*) {}
    // The room's tiles were taken over by the survivor of a merge, just
    // before this room is destroyed.
    virtual void OnAbsorbedInto(TEntRoom*) {}
    // Carries out a finished demolition: refund, clear, unmine, retile.
    virtual void Demolish();

    void AddTile(TGridTile* tile);
    void RemoveTile(TGridTile* tile);
    void MergeWithNeighbours();
    void SplitDisconnected();
    bool CanAbsorbTile(const TGridTile* tile, const TGridTile* neighbour) const;

    // --- Areas ---
    void BuildSubRooms();
    const std::vector<TGridArea*>& GetSubRooms() const { return mSubRooms; }

    // --- Queries ---
    TEntRoomDescription* GetRoomDescription() const;
    int GetRoomType() const;
    TPatternSet* GetTileSet() const { return mTileSet; }
    // The pattern set of the unmined-state description.
    TPatternSet* GetPatternSet();
    bool IsIndoorTileSet() const;
    bool IsOutdoorTileSet() const;
    bool HasOpenTile() const;
    void GetBorderTiles(std::vector<TGridTile*>& list) const;
    TEntSceneryDescription* GetUnminedStateDescription() const;
    const std::vector<TGridTile*>& GetTiles() const { return mTiles; }
    void FindReachableNeighbourAreas(const TVector3& position, std::vector<TGridArea*>& out, int accessLevel) const;
    void FindReachableNeighbourRooms(const TVector3& position, std::vector<TEntRoom*>& out, int accessLevel) const;

    // --- Demolition ---
    bool IsSafeToDelete() const;
    // Requested, the deletion gets its delete room order, its tag and its
    // event; withdrawn, the order and tag go and the objects it switched
    // off come back on.
    void SetDeletionPending(bool pending);
    bool IsDeletionPending() const { return mDeletionPending; }
    int32_t GetDeletionCost() const { return mDeletionCost; }
    TTagIcon* GetDeletionTag() const { return mDeletionTag; }
    // The order that fills the room in while its demolition is pending, 0
    // when none.
    uint32_t GetDeletionOrderID() const { return mDeletionOrderID; }

    // --- Lighting ---
    // The room's lighting, made once the room has indoor tiles; or null.
    TRoomLighting* GetLighting() const { return mLighting; }

    // --- Staff ---
    TRoomStaffing& GetStaffing() { return mStaffing; }
    int32_t GetStaffCount() const { return mStaffing.GetStaffCount(); }
    void SetStaffCount(int32_t count) { mStaffing.SetStaffCount(count); }
    bool IsStaffed() const { return mStaffing.IsStaffed(); }
    void SetStaffed(bool staffed) { mStaffing.SetStaffed(staffed); }
    // Switches the slave objects on the room's tiles on or off to match the
    // staffing and a pending demolition; masters re-apply their staff.
    void UpdateSlaveObjects();

    int32_t mAccessLevel = 0;
    TEntSceneryDescription* mUnminedState = nullptr;

private:
    friend TEntRoom* CreateRoomFromTiles(const std::vector<TGridTile*>&, uint32_t, TPlayer*, TEntSceneryDescription*);
    void SetTileSet(TPatternSet* set);
    void DeleteSubRooms();
    void SetUpLighting();
    void CancelDeletionOrder();
    void ShowDeletionTag();
    void RemoveDeletionTag();
    bool AreItemsSafeToDelete() const;
    void ClearEntitiesOnTile(TGridTile* tile);
    void BuildAreas(std::vector<TGridTile*>& tiles, int accessLevel);
    void MergeAreas(std::vector<TGridArea*>& areas);
    TGridArea* FindAdjacentArea(TGridArea* area, const std::vector<TGridArea*>& areas) const;
    void LinkAreas();
    // The areas of the room's tiles, from their links as they stand.
    void BuildAreasOfTiles();
    void CollectConnectedTiles(TGridTile* start, std::vector<TGridTile*>& component,
                               const std::vector<TGridTile*>& excluded) const;
    TGridTile* StartTileFor(const TVector3& position) const;

    TPatternSet* mTileSet = nullptr;
    std::vector<TGridTile*> mTiles;
    std::vector<TGridArea*> mSubRooms;
    TRoomStaffing mStaffing{this};
    TTagIcon* mDeletionTag = nullptr;   // a reference
    TRoomLighting* mLighting = nullptr; // owned
    bool mDeletionPending = false;
    uint32_t mDeletionOrderID = 0;
    int32_t mDeletionCost = 0;
};

// The percentage of the build price refunded on demolition.
extern TCVar<int32_t> DeletedRoomCashBackRate;
extern bool DF_ShowRooms;
extern bool DF_ShowSubrooms;

// Whether the game state is being left (rooms and retiling then do less).
bool IsGameTearingDown();
// Every room, in the order they were made.
const std::vector<TEntRoom*>& GetAllRooms();
// A room of a description owning tiles (never empty).
TEntRoom* CreateRoomFromTiles(const std::vector<TGridTile*>& tiles, uint32_t descriptionID, TPlayer* player,
                              TEntSceneryDescription* constructedFrom);
// Gives every walkable tile without a room a default room (1005, neutral).
void AssignFreeTilesToDefaultRooms();
// The room's tile set (rooms and the grid's pattern matching ask).
TPatternSet* GetRoomPatternSet(const TEntRoom* room);
// The tile-set ID of a room (a construction site is none); 0 without one.
uint32_t GetRoomTileSetID(const TEntity* roomOrSite);
// Removes a tile from its room.
void RemoveTileFromRoom(TEntRoom* room, TGridTile* tile);
// Tells a room that an object was placed on its tiles.
void NotifyRoomObjectPlaced(TEntRoom* room, TEntity* entity);

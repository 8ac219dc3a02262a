#pragma once
// TGridArea: a connected piece of one room's walkable tiles with the lowest
// access level that may enter it. Areas are the nodes of the area route
// search; each belongs to one access set per access level. A room owns its
// areas and rebuilds them whenever its tiles change (Room.cpp).
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TAccessSet;
class TEntRoom;
class TGridTile;

class TGridArea {
public:
    explicit TGridArea(TEntRoom* room);
    virtual ~TGridArea();
    TGridArea(const TGridArea&) = delete;
    TGridArea& operator=(const TGridArea&) = delete;

    void AddTile(TGridTile* tile);
    void AddTiles(const std::vector<TGridTile*>& tiles);
    // Neighbours stay in place-key order (TGridAreaOrder): the route search
    // walks them in an order a loaded game's areas, made afresh, repeat.
    void AddNeighbour(TGridArea* area);
    bool IsNeighbour(const TGridArea* area) const;
    int GetNeighbourCount() const { return static_cast<int>(mNeighbours.size()); }
    // The neighbour at index, or null when this area or that neighbour needs
    // a level above level.
    TGridArea* GetNeighbourForAccessLevel(int index, int level) const;
    // Whether other lies in this area's access set for min(level, 2).
    bool IsReachable(const TGridArea* other, int level) const;

    TEntRoom* GetRoom() const { return mRoom; }
    const TVector3& GetCentre() const { return mCentre; }
    float GetDistance(const TGridArea* other) const;
    float GetEstimate(const TGridArea* other) const;
    void GetBounds(TVector3& min, TVector3& max) const;
    void CollectBorderTiles(std::vector<TGridTile*>& out) const;
    bool HasFreeTile(int minFreeQuads) const;
    // A random qualifying tile, or null.
    TGridTile* PickFreeTile(int minFreeQuads) const;

    int32_t mAccessLevel = 0;
    bool mUsable = true;
    TAccessSet* mAccessSets[3] = {nullptr, nullptr, nullptr};
    TVector3 mCentre{0.0f, 0.0f, 0.0f};
    TEntRoom* mRoom;
    std::vector<TGridTile*> mTiles;
    std::vector<TGridArea*> mNeighbours;
    // The place of the area's first tile in row order (row and column of
    // its lowest tile), kept as tiles are added. Sets of areas are ordered
    // by it rather than by address or creation: walks over them, and the
    // choices made from them, then depend on where the areas lie only, so
    // they repeat run to run and in a loaded game, whose areas are all
    // made afresh in another order.
    uint32_t mPlaceKey = UINT32_MAX;
    // Creation order, which breaks ties of areas without tiles.
    const uint64_t mSerial;
};

struct TGridAreaOrder {
    bool operator()(const TGridArea* a, const TGridArea* b) const {
        if (a->mPlaceKey != b->mPlaceKey) return a->mPlaceKey < b->mPlaceKey;
        return a->mSerial < b->mSerial;
    }
};

// The bounds of tile centres as areas and rooms measure them: min starts at
// the largest float and max at 0, and only x and y move.
void GetTileCentreBounds(const std::vector<TGridTile*>& tiles, TVector3& min, TVector3& max);
// The open tile (not solid, not blocked by an object) nearest to (x, y),
// a later one only when strictly nearer; null when none qualifies.
TGridTile* FindTileNearest(const std::vector<TGridTile*>& tiles, float x, float y);

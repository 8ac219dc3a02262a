#pragma once
// TPathSearch: A* over a fixed pool of nodes, planning in space and, with
// time slots, in time. Two shared searches exist: the tile search (1000
// nodes) and the area search (1500 nodes). A node is keyed by (slot, place),
// so with time slots one tile may be held once per slot: that is what lets a
// path wait on a tile or pass it twice.
//
// Game thread only; a search runs to completion inside one call.
#include <cstddef>
#include <cstdint>
#include <vector>

class TGridArea;
class TGridTile;

// One step of a tile path: the tile and the slot at which it is entered.
struct TTimedTile {
    TGridTile* mTile;
    int32_t mSlot;
};

// One step of an area route.
struct TTimedArea {
    TGridArea* mArea;
    int32_t mSlot;
};

struct TPathNode {
    TPathNode* mParent;
    uint8_t mState; // bit 0 open, bit 1 closed
    float mG;
    float mH;
    int32_t mSlot;
    const void* mPlace;
    // The node's place in the open list, -1 while it is out of it (the
    // open list's own bookkeeping: it spares a scan when g improves).
    int32_t mHeapIndex;
    float F() const { return mG + mH; }
};

enum TPathSearchFlags : uint32_t {
    PathSearchTimeSlots = 1,
    PathSearchHalfDuration = 2,
    PathSearchFlaggedOnly = 4,
};

constexpr int kTileSearchNodes = 1000;
constexpr int kAreaSearchNodes = 1500;
// A timed search gives up at a node entered beyond this slot.
constexpr int kPathSlotHorizon = 128;

class TPathSearch {
public:
    explicit TPathSearch(int capacity);
    ~TPathSearch();
    TPathSearch(const TPathSearch&) = delete;
    TPathSearch& operator=(const TPathSearch&) = delete;

    // Empties the node map and open list; nodes in use 0; flags 0.
    void Reset();
    void SetFlags(uint32_t flags) { mFlags = flags; }
    uint32_t GetFlags() const { return mFlags; }
    int GetNodesInUse() const { return mNodesInUse; }
    // Nodes taken off the open list and expanded in the last search.
    int GetNodesExpanded() const { return mExpanded; }

    // The goal node, or null.
    TPathNode* SearchTiles(TGridTile* start, TGridTile* goal);
    TPathNode* SearchAreas(TGridArea* start, TGridArea* goal, int accessLevel);

private:
    template <class TPolicy>
    TPathNode* Search(TPolicy& policy, const void* start, const void* goal);
    TPathNode* NewNode();
    // The node under (slot, place), made when absent; null when the pool is
    // exhausted.
    TPathNode* FindOrAddNode(int32_t slot, const void* place);
    void Push(TPathNode* node);
    TPathNode* Pop();
    void MoveUp(size_t index);
    // An open-list entry keeps its node's f beside it, so the heap compares
    // without a visit to each node (it is the node's F() whenever the node's
    // costs last changed, which always moves the node up at once).
    struct THeapEntry {
        float mF;
        TPathNode* mNode;
    };
    void PlaceAt(size_t index, const THeapEntry& entry) {
        mOpen[index] = entry;
        entry.mNode->mHeapIndex = static_cast<int32_t>(index);
    }

    TPathNode* mPool;
    int mNodesInUse = 0;
    int mCapacity;
    std::vector<THeapEntry> mOpen;
    // The node map: open addressing over (slot, place), cleared by bumping
    // the generation rather than touching every entry.
    // Sixteen bytes an entry, so more of the map stays in the cache: the
    // node is named by its place in the pool.
    struct TMapEntry {
        const void* mPlace;
        int32_t mSlot;
        uint16_t mGeneration;
        uint16_t mNode;
    };
    std::vector<TMapEntry> mMap;
    uint16_t mGeneration = 1;
    uint32_t mFlags = 0;
    int mExpanded = 0;
};

TPathSearch& GetTileSearch();
TPathSearch& GetAreaSearch();

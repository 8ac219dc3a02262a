/*
 * Runs an A* search over grid tiles or areas and turns the chain of nodes it finds into the step
 * lists the layout hands out. One loop serves both graphs, with a policy supplying moves, costs,
 * durations and admission tests. Nodes come from a fixed pool and are found again by place and
 * slot through a hash map, while a heap orders those waiting. Reset must come before SetFlags, as
 * it zeroes the flags; a search without SetFlags is untimed and unrestricted. Found nodes must be
 * read before the next search on the same shared object reuses the pool.
 */
#include "DravexGame/World/PathSearch.h"

#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A power of two comfortably above twice the largest pool.
constexpr size_t kMapSize = 4096;

// Nearest integer, ties to even, as the step durations are rounded.
int RoundSlots(float value) { return static_cast<int>(std::nearbyint(value)); }

// The added 0.1 lifts halves clear of the ties-to-even rule: a base cost of 1 halves to 0.5, which
// would round to 0 slots, but 0.6 gives 1. A cost of 5 likewise gives 2.6 and so 3, not 2.
int StepDuration(float baseCost, uint32_t flags) {
    return (flags & PathSearchHalfDuration) ? RoundSlots(baseCost * 0.5f + 0.1f) : RoundSlots(baseCost);
}

// The moves of a tile: its eight links, then waiting where it stands.
struct TTilePolicy {
    const TGridTile* mGoal;
    uint32_t mFlags;

    int MoveCount(const void*) const { return 9; }
    const void* Candidate(const void* place, int i) const {
        const TGridTile* tile = static_cast<const TGridTile*>(place);
        const TGridTile* candidate = i < 8 ? tile->mNeighbours[i] : tile;
        // This holds for waiting too, where the tile is its own candidate: a flagged search cannot
        // wait on an unclaimed tile.
        if (candidate && (mFlags & PathSearchFlaggedOnly) && !(candidate->mFlags & TileFlagClaimed)) return nullptr;
        return candidate;
    }
    float BaseCost(const void* from, const void* to, int) const {
        return static_cast<const TGridTile*>(from)->GetStepCost(static_cast<const TGridTile*>(to));
    }
    // The rounded durations of waiting, a straight and a diagonal step.
    int Duration(float, int i) const {
        const bool half = (mFlags & PathSearchHalfDuration) != 0;
        if (i == 8) return 1;
        // Odd links are the diagonals, so they take the longer time.
        if (i & 1) return half ? 2 : 3;
        return half ? 1 : 2;
    }
    // The extra 0.1 on each real step makes the route with fewer steps win when base costs are
    // equal.
    float StepCost(float base, int i) const { return i == 8 ? base : base + 0.1f; }
    // At full duration, arriving in slot 10 needs slots 9, 10 and 11 free; at half duration slot
    // 10 alone decides.
    bool Admits(const void* candidate, int slot) const {
        if (!(mFlags & PathSearchTimeSlots)) return true;
        const TGridTile* tile = static_cast<const TGridTile*>(candidate);
        if (tile->IsSlotReserved(slot)) return false;
        if (mFlags & PathSearchHalfDuration) return true;
        return !tile->IsSlotReserved(slot - 1) && !tile->IsSlotReserved(slot + 1);
    }
    float Estimate(const void* place) const { return static_cast<const TGridTile*>(place)->GetDistanceEstimate(mGoal); }
};

// The moves of an area: its linked neighbours usable at the access level.
struct TAreaPolicy {
    const TGridArea* mGoal;
    uint32_t mFlags;
    int mAccessLevel;

    int MoveCount(const void* place) const { return static_cast<const TGridArea*>(place)->GetNeighbourCount(); }
    const void* Candidate(const void* place, int i) const {
        const TGridArea* candidate = static_cast<const TGridArea*>(place)->GetNeighbourForAccessLevel(i, mAccessLevel);
        if (candidate && (mFlags & PathSearchFlaggedOnly) && !candidate->mUsable) return nullptr;
        return candidate;
    }
    float BaseCost(const void* from, const void* to, int) const {
        return static_cast<const TGridArea*>(from)->GetDistance(static_cast<const TGridArea*>(to));
    }
    float StepCost(float base, int) const { return base + 0.1f; }
    int Duration(float base, int) const { return StepDuration(base, mFlags); }
    // No area is refused for its slot. A timed area search only adds up durations, which the
    // horizon in Search still limits.
    bool Admits(const void*, int) const { return true; }
    float Estimate(const void* place) const { return static_cast<const TGridArea*>(place)->GetEstimate(mGoal); }
};

// Multiplicative hashing of the place's address and the slot; the top bits
// of the product pick the entry.
size_t HashKey(int32_t slot, const void* place) {
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(place) >> 3) ^ (uint32_t(slot) * 0x85EBCA6Bu);
    // Shifting a 32-bit product by 20 leaves 12 bits, 0 to 4095, which is exactly the map's size.
    // A larger kMapSize would need a smaller shift to be used in full.
    return size_t((key * 0x9E3779B1u) >> 20) & (kMapSize - 1);
}

} // namespace

// A map entry names its node by a 16-bit place in the pool.
TPathSearch::TPathSearch(int capacity)
    : mPool(new TPathNode[size_t(capacity)]), mCapacity(std::min(capacity, 65535)), mMap(kMapSize) {
    std::memset(static_cast<void*>(mPool), 0, sizeof(TPathNode) * size_t(capacity));
    std::memset(static_cast<void*>(mMap.data()), 0, sizeof(TMapEntry) * kMapSize);
    mOpen.reserve(64);
}

TPathSearch::~TPathSearch() { delete[] mPool; }

// Raising the generation frees the whole map at once, since FindOrAddNode takes entries of another
// generation as empty. The map is wiped only when the counter wraps to 0, as leftovers from the
// earlier round could otherwise match again; 0 itself stays reserved for wiped entries.
void TPathSearch::Reset() {
    if (++mGeneration == 0) {
        std::memset(static_cast<void*>(mMap.data()), 0, sizeof(TMapEntry) * kMapSize);
        mGeneration = 1;
    }
    mOpen.clear();
    mOpen.reserve(64);
    mNodesInUse = 0;
    mFlags = 0;
    mExpanded = 0;
}

TPathNode* TPathSearch::NewNode() {
    // The last entry of the pool is never handed out.
    if (mNodesInUse >= mCapacity - 1) return nullptr;
    TPathNode* node = &mPool[mNodesInUse++];
    *node = TPathNode{nullptr, 0, 0.0f, 0.0f, 0, nullptr, -1};
    return node;
}

// Linear probing from the hashed entry until the key or a free entry turns up. Entries are not
// removed during a search, so a free one proves the key absent. A new node comes back with state
// 0, by which Search tells it from a known one; null means the pool is used up. The map must stay
// larger than the pool, or a full map would leave the loop without an end.
TPathNode* TPathSearch::FindOrAddNode(int32_t slot, const void* place) {
    for (size_t i = HashKey(slot, place);; i = (i + 1) & (kMapSize - 1)) {
        TMapEntry& entry = mMap[i];
        if (entry.mGeneration != mGeneration) {
            TPathNode* node = NewNode();
            if (!node) return nullptr;
            entry = TMapEntry{place, slot, mGeneration, uint16_t(node - mPool)};
            return node;
        }
        if (entry.mSlot == slot && entry.mPlace == place) return &mPool[entry.mNode];
    }
}

// The open list is a binary min-heap on f; on equal f the right child rises
// on a pop, so equal inputs give equal paths.
void TPathSearch::MoveUp(size_t index) {
    // Reads f afresh from the node, because the copy in the heap is out of date once Search has
    // lowered the node's g.
    const THeapEntry entry{mOpen[index].mNode->F(), mOpen[index].mNode};
    while (index > 0) {
        size_t parent = (index - 1) / 2;
        if (!(entry.mF < mOpen[parent].mF)) break;
        PlaceAt(index, mOpen[parent]);
        index = parent;
    }
    PlaceAt(index, entry);
}

void TPathSearch::Push(TPathNode* node) {
    mOpen.push_back({node->F(), node});
    MoveUp(mOpen.size() - 1);
}

// The list must not be empty. The hole left at the top sinks to the bottom along the smaller
// children without comparing them to the last entry, which is then dropped into the hole.
TPathNode* TPathSearch::Pop() {
    TPathNode* top = mOpen.front().mNode;
    top->mHeapIndex = -1;
    const THeapEntry last = mOpen.back();
    mOpen.pop_back();
    size_t count = mOpen.size();
    if (count == 0) return top;
    size_t hole = 0;
    while (2 * hole + 2 < count) {
        size_t left = 2 * hole + 1, right = left + 1;
        size_t child = mOpen[left].mF < mOpen[right].mF ? left : right;
        PlaceAt(hole, mOpen[child]);
        hole = child;
    }
    // With an even count one parent has only a left child, which the loop above does not handle.
    if (2 * hole + 1 < count) {
        PlaceAt(hole, mOpen[2 * hole + 1]);
        hole = 2 * hole + 1;
    }
    PlaceAt(hole, last);
    // The last entry may come from another branch and be smaller than its new parent, so it has to
    // be able to rise.
    MoveUp(hole);
    return top;
}

// Returns the goal's node, whose parent links lead back to the start, or null when the open list
// empties, the pool runs out or a timed search passes the horizon. In a node's state, 1 means it
// has entered the open list and 2 that it has been expanded.
template <class TPolicy>
TPathNode* TPathSearch::Search(TPolicy& policy, const void* start, const void* goal) {
    const bool timed = (mFlags & PathSearchTimeSlots) != 0;
    TPathNode* first = NewNode();
    if (!first) return nullptr;
    first->mPlace = start;
    first->mH = policy.Estimate(start);
    first->mState = 1;
    Push(first);
    while (!mOpen.empty()) {
        TPathNode* current = Pop();
        // The goal counts when it is popped, not when first reached, so a cheaper way found in
        // between still replaces the first.
        if (current->mPlace == goal) return current;
        // This gives up the whole search, not just the one node, even if nodes with earlier slots
        // are still waiting.
        if (timed && current->mSlot > kPathSlotHorizon) return nullptr;
        ++mExpanded;
        for (int i = 0, moves = policy.MoveCount(current->mPlace); i < moves; ++i) {
            const void* candidate = policy.Candidate(current->mPlace, i);
            if (!candidate) continue;
            float base = policy.BaseCost(current->mPlace, candidate, i);
            int32_t slot = current->mSlot + policy.Duration(base, i);
            float g = current->mG + policy.StepCost(base, i);
            // Tested before the lookup, so that a refused move uses up no node of the pool.
            if (!policy.Admits(candidate, slot)) continue;
            TPathNode* node = FindOrAddNode(slot, candidate);
            if (!node) return nullptr;
            // The state is checked first because a new node's g is 0 and would seem cheaper than
            // any real path.
            if ((node->mState & 3) && node->mG <= g) continue;
            node->mParent = current;
            // Untimed nodes keep slot 0, so their lookup key is just the duration of the last
            // step: a tile entered straight (2) and diagonally (3) gets two nodes.
            if (timed) node->mSlot = slot;
            node->mG = g;
            node->mH = policy.Estimate(candidate);
            if (node->mState & 1) {
                // A node already expanded is out of the open list and stays
                // out; one still waiting moves up to its new place.
                if (node->mHeapIndex >= 0) MoveUp(size_t(node->mHeapIndex));
            } else {
                node->mPlace = candidate;
                node->mState = 1;
                Push(node);
            }
        }
        current->mState |= 2;
    }
    return nullptr;
}

TPathNode* TPathSearch::SearchTiles(TGridTile* start, TGridTile* goal) {
    TTilePolicy policy{goal, mFlags};
    return Search(policy, start, goal);
}

TPathNode* TPathSearch::SearchAreas(TGridArea* start, TGridArea* goal, int accessLevel) {
    TAreaPolicy policy{goal, mFlags, accessLevel};
    return Search(policy, start, goal);
}

TPathSearch& GetTileSearch() {
    static TPathSearch search(kTileSearchNodes);
    return search;
}

TPathSearch& GetAreaSearch() {
    static TPathSearch search(kAreaSearchNodes);
    return search;
}

// --- The layout's entries ---

namespace {

uint32_t ComposeFlags(bool flaggedOnly, bool useTimeSlots, bool halfDuration) {
    return (flaggedOnly ? PathSearchFlaggedOnly : 0u) | (useTimeSlots ? PathSearchTimeSlots : 0u) |
           (halfDuration ? PathSearchHalfDuration : 0u);
}

bool IsOpenTileWithArea(const TGridTile* tile) { return tile && !tile->IsSolid() && tile->mArea; }

} // namespace

bool TWorldLayout::AreAreasConnected(const TGridArea* a, const TGridArea* b, int accessLevel) {
    if (!a || !b) return false;
    // Comes before the neighbour counts, so that an area without neighbours is still connected to
    // itself.
    if (a == b) return true;
    if (a->GetNeighbourCount() == 0 || b->GetNeighbourCount() == 0) return false;
    return a->IsReachable(b, accessLevel);
}

bool TWorldLayout::AreTilesConnected(const TGridTile* a, const TGridTile* b, int accessLevel) {
    if (!IsOpenTileWithArea(a) || !IsOpenTileWithArea(b)) return false;
    return AreAreasConnected(a->mArea, b->mArea, accessLevel);
}

bool TWorldLayout::ArePositionsConnected(const TVector3& a, const TVector3& b, int accessLevel) {
    TGridTile* first = WorldToTile(a);
    TGridTile* second = WorldToTile(b);
    if (!first || !second) return false;
    return AreTilesConnected(first, second, accessLevel);
}

// Returns the arrival slot, counted from 0 at the start, or -1 with the steps untouched. An
// untimed path returns 0, as does a start equal to the goal, which adds no steps.
int TWorldLayout::FindTilePath(TGridTile* start, TGridTile* goal, std::vector<TTimedTile*>& steps, bool flaggedOnly,
                               bool useTimeSlots, bool halfDuration, int accessLevel) {
    if (!start || !goal) return -1;
    TGridTile* startTile = WorldToTile(start->mCentre);
    TGridTile* goalTile = WorldToTile(goal->mCentre);
    if (!IsOpenTileWithArea(startTile) || !IsOpenTileWithArea(goalTile)) return -1;
    // Settles unreachable goals before the search spends its pool on them.
    if (!AreAreasConnected(startTile->mArea, goalTile->mArea, accessLevel)) return -1;
    TPathSearch& search = GetTileSearch();
    search.Reset();
    search.SetFlags(ComposeFlags(flaggedOnly, useTimeSlots, halfDuration));
    TPathNode* found = search.SearchTiles(start, goal);
    if (!found) return -1;
    // Stops at the node without a parent, so the start is left out: a path A, B, C appends C, then
    // B. The records are allocated here and pass to the caller.
    for (TPathNode* node = found; node->mParent; node = node->mParent)
        steps.push_back(new TTimedTile{static_cast<TGridTile*>(const_cast<void*>(node->mPlace)), node->mSlot});
    return found->mSlot;
}

int TWorldLayout::FindAreaRoute(TGridArea* start, TGridArea* goal, std::vector<TTimedArea*>& steps, bool flaggedOnly,
                                bool useTimeSlots, bool halfDuration, int accessLevel) {
    if (!start || !goal) return -1;
    // The checks go by the tile under each area's centre, while the search runs on the areas
    // passed in.
    TGridTile* startTile = WorldToTile(start->GetCentre());
    TGridTile* goalTile = WorldToTile(goal->GetCentre());
    if (!IsOpenTileWithArea(startTile) || !IsOpenTileWithArea(goalTile)) return -1;
    if (!AreAreasConnected(startTile->mArea, goalTile->mArea, accessLevel)) return -1;
    TPathSearch& search = GetAreaSearch();
    search.Reset();
    search.SetFlags(ComposeFlags(flaggedOnly, useTimeSlots, halfDuration));
    TPathNode* found = search.SearchAreas(start, goal, accessLevel);
    if (!found) return -1;
    for (TPathNode* node = found; node->mParent; node = node->mParent)
        steps.push_back(new TTimedArea{static_cast<TGridArea*>(const_cast<void*>(node->mPlace)), node->mSlot});
    return found->mSlot;
}

namespace {

constexpr int kAnyAccessLevel = 0x7FFFFFFF;

bool IsExcluded(const std::vector<TGridArea*>& excluded, const TGridArea* area) {
    for (const TGridArea* e : excluded)
        if (e == area) return true;
    return false;
}

} // namespace

// False only when an end lies in an excluded area or when excluding the areas cuts an existing
// route. If there was no route to begin with, or an end has no area, the answer is true.
bool TWorldLayout::FindAreaRoute2(TGridTile* a, TGridTile* b, const std::vector<TGridArea*>& excluded) {
    TGridArea* from = a ? a->mArea : nullptr;
    TGridArea* to = b ? b->mArea : nullptr;
    if (IsExcluded(excluded, from) || IsExcluded(excluded, to)) return false;
    TPathSearch& search = GetAreaSearch();
    search.Reset();
    TPathNode* found = from && to ? search.SearchAreas(from, to, kAnyAccessLevel) : nullptr;
    bool passesExcluded = false;
    for (TPathNode* node = found; node && node->mParent; node = node->mParent)
        if (IsExcluded(excluded, static_cast<const TGridArea*>(node->mPlace))) passesExcluded = true;
    if (!found || !passesExcluded) return true;
    // Only a route that crosses an excluded area needs this second search, which closes those
    // areas through mUsable. They are all set usable again afterwards, whatever they were before,
    // so they should be usable on entry.
    for (TGridArea* area : excluded) area->mUsable = false;
    search.Reset();
    search.SetFlags(PathSearchFlaggedOnly);
    found = search.SearchAreas(from, to, kAnyAccessLevel);
    for (TGridArea* area : excluded) area->mUsable = true;
    return found != nullptr;
}

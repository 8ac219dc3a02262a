// The game's tile path search beside a plain textbook A* (std::priority_queue,
// a cost array per tile, lazy deletion) over the same 128 x 128 grid of rooms
// and walls, the same neighbour links, step costs and heuristic. Each run
// reports the nodes expanded per search and the time per expanded node.
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

// Both searches use this one size: the grid is created with it, and the textbook search sizes its
// arrays to kSize * kSize, so each tile index must stay below 16384.
constexpr int kSize = 128;
constexpr int kRoomSpan = 16; // a wall every 16 tiles, with a gap of 2

// A description read from the text of a description file into the set.
TEntityDescription* Describe(const char* head, const char* fileName) {
    std::string text = std::string(head) + "---\n---\n---\n---\n";
    TFixedFileBuf file;
    // The file buffer is opened over the string's own bytes. text is declared first and so
    // destroyed last, after the file and the filter.
    file.Open(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()), 0x2);
    TAsciiInFilter filter;
    filter.Open(&file);
    // The reset takes no argument, so it acts on state outside this function. It runs before and
    // after the read so that no description sees a line left over from another.
    ResetKeywordLine();
    TEntityDescription* description = ReadEntityDescription(filter, fileName);
    filter.CloseLayer();
    ResetKeywordLine();
    GetEntityDescriptions()->Insert(description);
    return description;
}

// Builds the world in the global grid and keeps only the start and goal pairs. The pairs hold
// plain pointers to the grid's tiles, so the grid must not be created again while they are in use.
struct TIsland {
    std::vector<std::pair<TGridTile*, TGridTile*>> mQueries;

    TIsland() {
        // The cast is unchecked and relies on ObjType=Scenery producing a TEntSceneryDescription.
        auto* floor =
            static_cast<TEntSceneryDescription*>(Describe("ObjType=Scenery\nObjName=Floor\n", "00500_Floor.desc"));
        floor->mIsWalkable = true;
        auto* wall =
            static_cast<TEntSceneryDescription*>(Describe("ObjType=Scenery\nObjName=Wall\n", "00501_Wall.desc"));
        wall->mHasExternalWalls = true;
        Describe("ObjType=Room\nObjName=Hall\n", "01000_Hall.desc");

        TWorldLayout& grid = GetWorldGrid();
        grid.CreateGrid(kSize, kSize);
        std::vector<TGridTile*> open;
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column) {
                // Column 15 of each span is wall from row 3 down: row 2 fails the test 2 > 2 and
                // stays open. Row 15 is wall for columns 0 to 12, open at 13 and 14, and wall
                // again at 15 through the column rule.
                bool wallColumn = column % kRoomSpan == kRoomSpan - 1 && row % kRoomSpan > 2;
                bool wallRow = row % kRoomSpan == kRoomSpan - 1 && column % kRoomSpan < kRoomSpan - 3;
                TGridTile* tile = grid.GetTile(column, row);
                tile->mDescription = wallColumn || wallRow ? wall : floor;
                if (!(wallColumn || wallRow)) open.push_back(tile);
            }
        // Links are made once every tile has its description. The textbook search walks these
        // mNeighbours, so it depends on this call as well.
        grid.UpdateNeighbourLinks(0, kSize - 1, 0, kSize - 1);
        CreateRoomFromTiles(open, 1000, nullptr, nullptr);

        // Pairs a few rooms apart that the game's pool can reach.
        std::mt19937 random(12345);
        std::vector<TTimedTile*> steps;
        // Stops at 64 pairs or after 100000 tries, and the same pair may turn up twice. The
        // benchmarks index modulo the number of pairs, so at least one must be found.
        for (int tries = 0; mQueries.size() < 64 && tries < 100000; ++tries) {
            TGridTile* a = open[random() % open.size()];
            TGridTile* b = open[random() % open.size()];
            // Distance across plus distance down, in the units of mCentre: 10 and 20 make 30 and
            // are kept, 10 and 10 make 20 and are passed over.
            float apart = std::fabs(a->mCentre.x - b->mCentre.x) + std::fabs(a->mCentre.y - b->mCentre.y);
            if (apart < 24.0f || apart > 64.0f) continue;
            int found = grid.FindTilePath(a, b, steps, false, false, false, 0);
            // The search hands back steps that the caller must delete. Clearing the vector
            // afterwards keeps dead pointers out of the next search.
            for (TTimedTile* step : steps) delete step;
            steps.clear();
            if (found >= 0) mQueries.push_back({a, b});
        }
        std::fprintf(stderr, "%zu query pairs\n", mQueries.size());
    }
};

// The static is built on the first call. Both benchmarks call this ahead of their timed loop, so
// the set-up is not measured and both run the same pairs.
TIsland& Island() {
    static TIsland island;
    return island;
}

// The textbook search: one cost per tile, a closed flag, and a priority
// queue of (f, tile) entries popped lazily. Only the tiles a search touched
// are reset after it, so neither search pays for the size of the grid.
class TTextbookAStar {
public:
    TTextbookAStar()
        : mG(size_t(kSize * kSize), INFINITY), mClosed(size_t(kSize * kSize)), mParent(size_t(kSize * kSize)) {}

    // The path length in steps, or -1.
    int Search(TGridTile* start, TGridTile* goal, int& expanded) {
        TWorldLayout& grid = GetWorldGrid();
        // Undoes the previous search. mParent needs no reset, because it is written whenever a
        // tile gets a cost and is read only for such tiles.
        for (int i : mTouched) {
            mG[size_t(i)] = INFINITY;
            mClosed[size_t(i)] = false;
        }
        mTouched.clear();
        typedef std::pair<float, int> TEntry;
        // std::greater turns the queue into a min-heap. Entries with equal f come out in order of
        // tile index.
        std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> open;
        int first = grid.GetTileIndex(start), target = grid.GetTileIndex(goal);
        mG[size_t(first)] = 0.0f;
        mTouched.push_back(first);
        mParent[size_t(first)] = -1;
        open.push({start->GetDistanceEstimate(goal), first});
        expanded = 0;
        while (!open.empty()) {
            int index = open.top().second;
            open.pop();
            // A tile whose cost improved has several entries here. The one with the lowest f
            // closes it, and the later ones are dropped.
            if (mClosed[size_t(index)]) continue;
            // Tested when popped, not when pushed, so a cheaper route to the goal still waiting in
            // the queue can win. The goal itself is not counted as expanded.
            if (index == target) {
                int length = 0;
                for (int i = index; mParent[size_t(i)] >= 0; i = mParent[size_t(i)]) ++length;
                return length;
            }
            mClosed[size_t(index)] = true;
            ++expanded;
            TGridTile* tile = grid.GetTileByIndex(index);
            for (int d = 0; d < 8; ++d) {
                TGridTile* next = tile->mNeighbours[d];
                if (!next) continue;
                int n = grid.GetTileIndex(next);
                float g = mG[size_t(index)] + ((d & 1) ? 3.1f : 2.1f);
                // An equal cost is rejected too, so the first parent found stays.
                if (mClosed[size_t(n)] || g >= mG[size_t(n)]) continue;
                // Must run before the cost is stored: infinity marks a tile not yet touched, which
                // puts each tile on the list once.
                if (mG[size_t(n)] == INFINITY) mTouched.push_back(n);
                mG[size_t(n)] = g;
                mParent[size_t(n)] = index;
                open.push({g + next->GetDistanceEstimate(goal), n});
            }
        }
        return -1;
    }

private:
    std::vector<float> mG;
    std::vector<bool> mClosed;
    std::vector<int> mParent;
    std::vector<int> mTouched;
};

void BM_GameTileSearch(benchmark::State& state) {
    TIsland& island = Island();
    TWorldLayout& grid = GetWorldGrid();
    std::vector<TTimedTile*> steps;
    size_t next = 0;
    int64_t expanded = 0, searches = 0, used = 0;
    for (auto _ : state) {
        auto& query = island.mQueries[next++ % island.mQueries.size()];
        benchmark::DoNotOptimize(grid.FindTilePath(query.first, query.second, steps, false, false, false, 0));
        // Freeing the steps is inside the timed loop and counts towards the time per node.
        for (TTimedTile* step : steps) delete step;
        steps.clear();
        expanded += GetTileSearch().GetNodesExpanded();
        used += GetTileSearch().GetNodesInUse();
        ++searches;
    }
    state.counters["expanded"] = double(expanded) / double(searches);
    state.counters["nodes_made"] = double(used) / double(searches);
    // A rate inverted gives seconds per node: 50000 nodes in 0.01 s show as 200 ns.
    state.counters["time_per_node"] =
        benchmark::Counter(double(expanded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameTileSearch);

void BM_TextbookAStar(benchmark::State& state) {
    TIsland& island = Island();
    // Built outside the loop, so its arrays are not timed. The priority queue is local to Search,
    // and its growth is.
    TTextbookAStar search;
    size_t next = 0;
    int64_t expanded = 0, searches = 0;
    for (auto _ : state) {
        auto& query = island.mQueries[next++ % island.mQueries.size()];
        int count = 0;
        benchmark::DoNotOptimize(search.Search(query.first, query.second, count));
        expanded += count;
        ++searches;
    }
    state.counters["expanded"] = double(expanded) / double(searches);
    state.counters["time_per_node"] =
        benchmark::Counter(double(expanded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextbookAStar);

} // namespace

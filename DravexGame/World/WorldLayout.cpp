#include "DravexGame/World/WorldLayout.h"

#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTimer.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

TWorldLayout* gWorldLayout = nullptr;

const char* const kSkinNames[] = {"Jungle", "Desert"};

} // namespace

int LayoutSkinFromName(const char* name) {
    for (int i = 0; i < 2; ++i)
        if (strcasecmp(name, kSkinNames[i]) == 0) return i;
    return -1;
}

const char* LayoutSkinName(int skin) { return skin == 1 ? kSkinNames[1] : kSkinNames[0]; }

TWorldLayout& GetWorldGrid() {
    if (!gWorldLayout) gWorldLayout = new TWorldLayout;
    return *gWorldLayout;
}

bool HasWorldGrid() { return gWorldLayout != nullptr; }

namespace {
bool gLoadingSavedGame = false;
}

bool IsLoadingSavedGame() { return gLoadingSavedGame; }

void SetLoadingSavedGame(bool loading) { gLoadingSavedGame = loading; }

void ReleaseWorldGrid() {
    delete gWorldLayout;
    gWorldLayout = nullptr;
}

namespace {

// A point far off the grid (a damaged save's place, say) has no tile: its
// cell would not fit an int.
bool IsNearGrid(const TVector3& position) {
    constexpr float kFarOff = 1.0e8f;
    return std::fabs(position.x) < kFarOff && std::fabs(position.y) < kFarOff;
}

} // namespace

int WorldToTileIndex(const TVector3& position) {
    if (!IsNearGrid(position)) return -1;
    TWorldLayout& grid = GetWorldGrid();
    int column = WorldToCell(position.x);
    int row = WorldToCell(position.y);
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return -1;
    return column + row * grid.GetWidth();
}

TGridTile* WorldToTile(const TVector3& position) { return GetWorldGrid().GetTileByIndex(WorldToTileIndex(position)); }

// --- Buckets ---

void TBucketGrid::Create(int width, int height) {
    mColumns = RoundToNearestEven(static_cast<float>(width) * 0.5f);
    mRows = RoundToNearestEven(static_cast<float>(height) * 0.5f);
    mCells.assign(size_t(std::max(mColumns, 0) * std::max(mRows, 0)), {});
}

void TBucketGrid::Free() {
    mCells.clear();
    mCells.shrink_to_fit();
    mColumns = mRows = 0;
}

// Clamped before the conversion: a place far off the grid (a damaged save's)
// has a cell that would not fit an int, and not a number has none.
int TBucketGrid::CellIndex(float coordinate, int count) {
    const float cell = (coordinate - 1.0f) * 0.25f;
    if (!(cell > 0.0f)) return 0;
    if (cell >= float(count - 1)) return count - 1;
    return RoundToNearestEven(cell);
}

void TBucketGrid::Add(void* item, float minX, float maxX, float minY, float maxY) {
    if (mCells.empty()) return;
    for (int row = CellIndex(minY, mRows), lastRow = CellIndex(maxY, mRows); row <= lastRow; ++row)
        for (int column = CellIndex(minX, mColumns), last = CellIndex(maxX, mColumns); column <= last; ++column)
            mCells[size_t(column + row * mColumns)].push_back(item);
}

void TBucketGrid::Remove(void* item, float minX, float maxX, float minY, float maxY) {
    if (mCells.empty()) return;
    for (int row = CellIndex(minY, mRows), lastRow = CellIndex(maxY, mRows); row <= lastRow; ++row)
        for (int column = CellIndex(minX, mColumns), last = CellIndex(maxX, mColumns); column <= last; ++column) {
            std::vector<void*>& cell = mCells[size_t(column + row * mColumns)];
            auto found = std::find(cell.begin(), cell.end(), item);
            if (found == cell.end()) continue;
            *found = cell.back();
            cell.pop_back();
        }
}

void TBucketGrid::SortCells(bool (*before)(const void*, const void*)) {
    for (std::vector<void*>& cell : mCells) std::stable_sort(cell.begin(), cell.end(), before);
}

void TWorldLayout::AddSensorToBuckets(TEntity* sensor, float minX, float maxX, float minY, float maxY) {
    mSensorBuckets.Add(sensor, minX, maxX, minY, maxY);
}

void TWorldLayout::RemoveSensorFromBuckets(TEntity* sensor, float minX, float maxX, float minY, float maxY) {
    mSensorBuckets.Remove(sensor, minX, maxX, minY, maxY);
}

// --- The layout ---

TWorldLayout::TWorldLayout() = default;

TWorldLayout::~TWorldLayout() {
    TerminateGameRules();
    FreeGrid();
}

TGridTile* TWorldLayout::GetTile(int column, int row) {
    if (!mTiles || column < 0 || row < 0 || column >= mWidth || row >= mHeight) return nullptr;
    return &mTiles[column + row * mWidth];
}

int TWorldLayout::WorldXToColumn(float x) const { return std::clamp(WorldToCell(x), 0, std::max(mWidth - 1, 0)); }

int TWorldLayout::WorldYToRow(float y) const { return std::clamp(WorldToCell(y), 0, std::max(mHeight - 1, 0)); }

TGridTile* TWorldLayout::GetNeighbourTile(TGridTile* tile, int direction) {
    if (direction >= kNumDirections || direction < 0) return tile;
    int index = GetTileIndex(tile) + kDirectionDX[direction] + kDirectionDY[direction] * mWidth;
    return GetTileByIndex(index);
}

TGridTile* TWorldLayout::TileAt(const TVector3& position) { return GetTileByIndex(WorldToTileIndex(position)); }

void TWorldLayout::CreateGrid(int width, int height) {
    FreeGrid();
    mWidth = width;
    mHeight = height;
    int count = width * height;
    mTiles = new TGridTile[size_t(count)];
    mTimeSlots.assign(size_t(count) * kTimeSlotWordsPerTile, 0u);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            TGridTile& tile = mTiles[column + row * width];
            tile.mSlotIndex = kTimeSlotWordsPerTile * (column + row * width);
            tile.mCentre = TVector3(kTileSize * float(column), kTileSize * float(row), 0.0f);
        }
    mEntityBuckets.Create(width, height);
    mSensorBuckets.Create(width, height);
    mMin = TVector3(-1.0f, -1.0f, 0.0f);
    mMax = TVector3(kTileSize * float(width) - 1.0f, kTileSize * float(height) - 1.0f, 0.0f);
}

void TWorldLayout::FreeGrid() {
    FreeRoomData();
    ClearRelinkMarks();
    delete[] mTiles;
    mTiles = nullptr;
    mTimeSlots.clear();
    mTimeSlots.shrink_to_fit();
    mEntityBuckets.Free();
    mSensorBuckets.Free();
}

// --- Time slots ---

void TWorldLayout::Process() {
    RefreshRelinkedRooms(RelinkChangedRoomBorders(), nullptr);
    AdvanceTimeSlots(GetGameTimer().GetFrameStepSeconds());
    // The cut-aways lower the shared fade again as they are processed later
    // in the frame; one that has become solid no longer holds the rain off.
    ResetLowestCutAwayFade();
    // A finished rule goes; the last takes its place and is looked at next.
    for (size_t i = 0; i < mGameRuleAgents.size();) {
        if (!mGameRuleAgents[i]->IsTerminated()) {
            ++i;
            continue;
        }
        mGameRuleAgents[i]->Terminate();
        mGameRuleAgents[i] = mGameRuleAgents.back();
        mGameRuleAgents.pop_back();
    }
}

void TWorldLayout::StartGameRule(uint32_t networkID) {
    TATNNetworkRef network(networkID);
    auto* agent = new TATNAgent(nullptr);
    mGameRuleAgents.push_back(agent);
    agent->StartNetwork(network);
}

void TWorldLayout::TerminateGameRules() {
    for (TATNAgent* agent : mGameRuleAgents) agent->Terminate();
    mGameRuleAgents.clear();
}

void TWorldLayout::AdvanceTimeSlots(float elapsedSeconds) {
    mTimeLeftInSlot -= elapsedSeconds;
    if (mTimeLeftInSlot > 0.0f) return;
    mTimeLeftInSlot += kTimeSlotLength;
    ++mAbsoluteSlot;
    // The slot that has just passed is free everywhere.
    uint32_t mask = ~(1u << (mCurrentSlot & 31));
    int word = mCurrentSlot / 32;
    for (size_t base = 0; base < mTimeSlots.size(); base += kTimeSlotWordsPerTile)
        mTimeSlots[base + size_t(word)] &= mask;
    mCurrentSlot = (mCurrentSlot + 1) % kTimeSlotsPerTile;
}

void TWorldLayout::SetRelativeSlots(TGridTile* tile, int first, int last, bool reserved) {
    for (int k = first; k <= last; ++k) tile->SetSlotReserved(k, reserved);
}

// The slots a stay of this length takes after the first. A duration read
// from a save may be anything: one past the ring of slots takes each slot
// as the whole ring does, and one below a slot's length before zero (or
// not a number) takes none.
static int SlotCount(float duration) {
    const float slots = duration / kTimeSlotLength;
    if (!(slots > -1.0f)) return -1;
    return slots < float(kTimeSlotsPerTile) ? static_cast<int>(slots) : kTimeSlotsPerTile;
}

// A slot counted from the current one, brought into the ring: the bit is the
// same, and adding a stay's slots to it cannot overflow.
static int RelativeSlot(uint32_t absoluteSlot, uint32_t current) {
    return static_cast<int>(absoluteSlot - current) % kTimeSlotsPerTile;
}

bool TWorldLayout::IsTimeSlotReserved(const TVector3& position, float duration) {
    TGridTile* tile = TileAt(position);
    if (!tile) return false;
    int n = SlotCount(duration);
    for (int k = 1; k <= n; ++k)
        if (tile->IsSlotReserved(k)) return true;
    return false;
}

void TWorldLayout::ReserveTimeSlots(const TVector3& position, float duration) {
    if (TGridTile* tile = TileAt(position)) SetRelativeSlots(tile, 0, SlotCount(duration), true);
}

void TWorldLayout::ReserveTimeSlotsAt(const TVector3& position, uint32_t absoluteSlot, float duration) {
    TGridTile* tile = TileAt(position);
    if (!tile) return;
    int first = RelativeSlot(absoluteSlot, mAbsoluteSlot);
    SetRelativeSlots(tile, first, first + SlotCount(duration), true);
}

void TWorldLayout::ReleaseTimeSlotsAt(const TVector3& position, uint32_t absoluteSlot, float duration) {
    if (absoluteSlot < mAbsoluteSlot) return;
    TGridTile* tile = TileAt(position);
    if (!tile) return;
    int first = RelativeSlot(absoluteSlot, mAbsoluteSlot);
    SetRelativeSlots(tile, first, first + SlotCount(duration), false);
}

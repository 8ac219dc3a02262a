/*
 * Runs a structure that covers many grid tiles, from its placement over existing ground to its
 * completion or removal. ApplyFootprint turns the placed pattern into the list of used tiles, and
 * the retiling, the tarpaulin, the access tiles and the clean-up all work from that list.
 * SetStatus is the hub: it asks for or cancels the build order, puts up the tarpaulin and swaps
 * the cut-away, while ReceiveItem counts crates until it sets status 0. What the structure covered
 * is kept as records, which completion deletes and Destroy puts back. Load only gathers IDs and
 * flags; PostLoad must follow to turn them into links, tile states and a running fade.
 */
#include "DravexGame/Entities/LargeScenery.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The tarpaulin flag: the tile flag the pattern condition "TARP" tests.
constexpr uint32_t kTarpaulinFlag = TileFlagUnderConstruction;

// The table is built on first use, so it exists before the first structure enters it. It takes no
// reference: the constructor inserts a structure and the destructor removes it.
TIDHashTable<TEntLargeScenery>& Instances() {
    static TIDHashTable<TEntLargeScenery> table(4, 6, 6);
    return table;
}

const TEventID& EventBecomingValid() {
    static const TEventID id("EVENT_SCENERY_BECOMING_VALID");
    return id;
}
const TEventID& EventBecomingInvalid() {
    static const TEventID id("EVENT_SCENERY_BECOMING_INVALID");
    return id;
}

// The three ground pattern files whose tiles never count as the structure's.
bool IsGroundTileSet(uint32_t tileSetID) {
    // The IDs are worked out once, on the first call, and kept for later ones.
    static const uint32_t kGround[3] = {TResource::StrToID("Jungle.pat"), TResource::StrToID("JungleMined.pat"),
                                        TResource::StrToID("UnminedDirt.pat")};
    return std::find(std::begin(kGround), std::end(kGround), tileSetID) != std::end(kGround);
}

uint32_t OwnTileSet(const TGridTile* tile) { return tile ? tile->GetOwnTileSetID() : 0xFFFFFFFFu; }

// Tiles laid by one application of a pattern agree in set, pattern, column and row. The same
// pattern applied at another origin differs in column or row and counts as a separate one.
bool SamePatternApplication(const TPatternMatchData& a, const TPatternMatchData& b) {
    return a.GetPatternSet() == b.GetPatternSet() && a.GetPattern() == b.GetPattern() &&
           a.GetColumn() == b.GetColumn() && a.GetRow() == b.GetRow();
}

// Gives a tile a new building block of a description: through its tile set
// when the description is walkable and its set names a floor, else directly.
void RebuildTile(TGridTile* tile, TEntSceneryDescription* description) {
    // The outdoor flag is both set and cleared here, so a tile never keeps the flag of its former
    // description. ApplyFootprint reads it right after this call to decide whether the new block
    // gets status 8.
    TPatternSet* set = description->GetPatternSet();
    if (set && set->IsOutdoorTileSet())
        tile->mFlags |= TileFlagOutdoor;
    else
        tile->mFlags &= ~uint32_t(TileFlagOutdoor);
    if (description->mIsWalkable && set && set->GetDefaultFloor())
        tile->SetBuildingBlockFromPattern(set);
    else
        tile->SetBuildingBlock(description);
}

} // namespace

// Sides 0 to 3 step to the next row, next column, previous row and previous column. Other numbers
// wrap: side 5 & 3 is 1, the next column. The result is to be checked for null before use.
TGridTile* GetSideNeighbour(const TGridTile* tile, int side) {
    static const int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    return GetWorldGrid().GetTile(column + kSteps[side & 3][0], row + kSteps[side & 3][1]);
}

// The list is a copy, so the table may change while a caller walks it. It holds plain pointers
// without references: an entry is good only as long as its structure lives.
std::vector<TEntLargeScenery*> GetLargeSceneryInstances() {
    std::vector<TEntLargeScenery*> list;
    Instances().ForEach([&list](TEntLargeScenery* scenery) { list.push_back(scenery); });
    return list;
}

// --- Description ---

TError TEntLargeSceneryDescription::ReadAscii(TAsciiInFilter& filter) {
    // The base class reads its keys first; a result that tests false ends the reading before any
    // key of this class.
    TError result = TEntSceneryDescription::ReadAscii(filter);
    if (!result) return result;
    // The first line of a kind in this record replaces the list held so far, and later lines add
    // to it. With sets 5 and 6 held, lines for 7 and 8 leave 7 and 8; a record without such lines
    // keeps 5 and 6.
    bool tileSetsRead = false, autoBuiltRead = false;
    for (;;) {
        int key = MatchKeyword(&filter, 4, "NumCratesRequired", "AdditionalTileSetDescriptionID",
                               "AssociatedCutawayDescriptionID", "AutoBuiltObject");
        if (key < 0) break;
        int32_t value = 0;
        if (key == 0) {
            int32_t crates = 1;
            // A count below 1 is reported and becomes 1, so a structure cannot ask for no crates:
            // a line with 0 stores 1.
            if (ReadKeywordInteger(crates) && crates < 1) {
                ReportKeywordError("a crate count of 1 or more was expected");
                crates = 1;
            }
            mNumCratesRequired = crates;
        } else if (key == 1 && ReadKeywordInteger(value)) {
            if (!tileSetsRead) mAdditionalTileSets.clear();
            tileSetsRead = true;
            mAdditionalTileSets.push_back(uint32_t(value));
        } else if (key == 2 && ReadKeywordInteger(value)) {
            mAssociatedCutawayID = uint32_t(value);
        } else if (key == 3) {
            if (!autoBuiltRead) mAutoBuiltObjects.clear();
            autoBuiltRead = true;
            TAutoBuiltObject entry;
            const char* text = RecordValueText();
            char* end = nullptr;
            entry.mDescriptionID = uint32_t(std::strtoul(text, &end, 10));
            // No digits were consumed, so the line has no ID and adds no entry; the loop goes on
            // with the next keyword.
            if (end == text) {
                ReportKeywordError("\"AutoBuiltObject\" needs a description ID, two integers and a number");
                continue;
            }
            for (const char* p = end; *p == ',' || *p == ' ';) ++p, end = const_cast<char*>(p);
            // Commas and blanks both separate the numbers: "12, 3,4 0.5" gives ID 12, then 3, 4
            // and 0.5. A number missing at the end of the line reads as 0, since the conversion
            // then consumes nothing.
            entry.mValueA = int32_t(std::strtol(end, &end, 10));
            while (*end == ',' || *end == ' ') ++end;
            entry.mValueB = int32_t(std::strtol(end, &end, 10));
            while (*end == ',' || *end == ' ') ++end;
            entry.mValueC = std::strtof(end, &end);
            mAutoBuiltObjects.push_back(entry);
        }
    }
    return result;
}

bool TEntLargeSceneryDescription::CanBePlacedOnTile(int column, int row, int rotation) const {
    // Scenery standing on the tile refuses the placement before the general rules are asked. A
    // tile outside the grid is left to the base check.
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    if (tile && tile->mOccupant && tile->mOccupant->IsKindOf(ET_Scenery)) return false;
    return TEntSceneryDescription::CanBePlacedOnTile(column, row, rotation);
}

// A tile counts as the structure's when it carries this very description or one whose ID is among
// the additional tile sets. A null description belongs to nobody.
bool TEntLargeSceneryDescription::OwnsTileDescription(const TEntSceneryDescription* description) const {
    if (!description) return false;
    if (description == this) return true;
    return std::find(mAdditionalTileSets.begin(), mAdditionalTileSets.end(), description->GetDescriptionID()) !=
           mAdditionalTileSets.end();
}

// --- Life ---

TEntLargeScenery::TEntLargeScenery(const TVector3& position, const TQuaternion& orientation,
                                   TEntityDescription* description, uint32_t entityID)
    : TEntScenery(position, orientation, description, entityID) {
    Instances().Insert(this);
}

TEntLargeScenery::~TEntLargeScenery() {
    // The table holds plain pointers, so the entry has to go before the object does. The rest
    // gives up what Destroy has not: after Destroy the cut-away and render state are null and the
    // set pieces are gone, and these lines do nothing.
    Instances().Remove(this);
    for (TOverwrittenSceneryRecord* record : mOverwritten) delete record;
    delete mTarpaulinRenderState;
    if (mCutaway) mCutaway->Release();
    for (TEntSetPiece* piece : mAttachedSetPieces) piece->Release();
}

// Null when the description is of another class; the methods here test for that and fall back to a
// default or do nothing.
TEntLargeSceneryDescription* TEntLargeScenery::GetLargeSceneryDescription() const {
    return dynamic_cast<TEntLargeSceneryDescription*>(GetDescription());
}

int32_t TEntLargeScenery::GetNumCratesRequired() const {
    TEntLargeSceneryDescription* d = GetLargeSceneryDescription();
    return d ? d->mNumCratesRequired : 1;
}

// There are two levels of absence: no handle at all, or a handle whose order could not be created.
// Both give null.
TMinionOrder* TEntLargeScenery::GetBuildOrder() const { return mBuildOrder ? mBuildOrder->mOrder : nullptr; }

void TEntLargeScenery::AddToGame(TPlayer* player) {
    TEntScenery::AddToGame(player);
    // Deleting first keeps a second call from leaking the earlier state. Before this method runs
    // there is no render state, which is why the tarpaulin code tests the pointer.
    delete mTarpaulinRenderState;
    mTarpaulinRenderState = new TRenderState("Ghost");
}

void TEntLargeScenery::SetCounted(bool counted) {
    // Returning when nothing changes means the events are posted only on a real switch, once for
    // each.
    if (counted == IsCounted()) return;
    TEntScenery::SetCounted(counted);
    PostGameEvent(TGameEvent(counted ? EventBecomingValid() : EventBecomingInvalid(), this, nullptr));
}

void TEntLargeScenery::SetPosition(const TVector3& position) {
    TEntScenery::SetPosition(position);
    // The cut-away is a separate entity and has to be moved along. The access tiles are only
    // marked stale; FindApproachTile rebuilds them when it next needs them.
    if (mCutaway) {
        mCutaway->SetPosition(position);
        mCutaway->UpdateTransform();
    }
    mAccessTilesValid = false;
}

void TEntLargeScenery::CollectAssignedMinions(std::vector<TEntMinion*>& minions) const {
    // The minions are added behind whatever the caller's list already holds.
    if (TMinionOrder* order = GetBuildOrder())
        minions.insert(minions.end(), order->GetAssignedMinions().begin(), order->GetAssignedMinions().end());
}

int32_t TEntLargeScenery::ComputeStatus() {
    // A structure built instantly starts finished, at status 0. Others start at 8, for which
    // SetStatus requests a build order; a missing description counts as not instant.
    TEntLargeSceneryDescription* d = GetLargeSceneryDescription();
    return d && d->IsBuiltInstantly() ? 0 : 8;
}

bool TEntLargeScenery::CanPlayerDestroy() {
    // Once the structure has left its blueprint statuses the player cannot remove it, whatever the
    // base class would say.
    if (!IsBlueprintStatus(mStatus)) return false;
    return TEntScenery::CanPlayerDestroy();
}

// --- Tiles ---

bool TEntLargeScenery::BelongsToStructure(const TGridTile* tile) const {
    TEntLargeSceneryDescription* d = GetLargeSceneryDescription();
    return d && d->OwnsTileDescription(tile->mDescription);
}

std::vector<TGridTile*>& TEntLargeScenery::GetCoveredTiles() {
    // The list is built on demand and kept until ApplyFootprint clears it. It is a part of the
    // used tiles: those carrying one of the structure's descriptions, without the ground patterns.
    // An empty result is worked out again on the next call.
    if (mStructureTiles.empty())
        for (TGridTile* tile : mUsedTiles)
            if (BelongsToStructure(tile) && !IsGroundTileSet(OwnTileSet(tile))) mStructureTiles.push_back(tile);
    return mStructureTiles;
}

// The bounds are inclusive. Without used tiles the method returns false and the four values are no
// valid range, so the result must be tested before they are used.
bool TEntLargeScenery::GetUsedTileBounds(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const {
    minColumn = minRow = INT_MAX;
    maxColumn = maxRow = INT_MIN + 1;
    for (const TGridTile* tile : mUsedTiles) {
        // Tiles are two units wide, so half the centre is the grid index: a centre at x = 14 lies
        // in column 7. Rounding absorbs small float errors that truncation would turn into column
        // 6.
        int column = int(std::nearbyint(tile->mCentre.x * 0.5f)), row = int(std::nearbyint(tile->mCentre.y * 0.5f));
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    }
    return !mUsedTiles.empty();
}

void TEntLargeScenery::RetileUsedArea() {
    // The whole rectangle around the used tiles is retiled, including tiles in it that the
    // structure does not use. With no used tiles nothing happens.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (GetUsedTileBounds(x0, x1, y0, y1)) GetWorldGrid().RetileArea(x0, x1, y0, y1, false);
}

void TEntLargeScenery::SetTarpaulinFlag(const std::vector<TGridTile*>& tiles, bool on) {
    // Only this one flag changes. Patterns test it, so CreateTarpaulin and RemoveTarpaulin retile
    // the area after calling this.
    for (TGridTile* tile : tiles)
        tile->mFlags = on ? (tile->mFlags | kTarpaulinFlag) : (tile->mFlags & ~kTarpaulinFlag);
}

// The neighbours of the used tiles that are not the structure's (ground
// pattern tiles count as outside), each once.
void TEntLargeScenery::BuildAccessTiles() {
    mAccessTiles.clear();
    for (TGridTile* tile : mUsedTiles) {
        for (int side = 0; side < 4; ++side) {
            TGridTile* next = GetSideNeighbour(tile, side);
            // A neighbour beyond the grid or a solid one gives nobody a place to stand.
            if (!next || next->IsSolid()) continue;
            if (BelongsToStructure(next) && !IsGroundTileSet(OwnTileSet(next))) continue;
            // A used tile may carry a foreign description and so pass the test above; it is still
            // inside the footprint and is left out, unless it shows ground.
            if (std::find(mUsedTiles.begin(), mUsedTiles.end(), next) != mUsedTiles.end() &&
                !IsGroundTileSet(OwnTileSet(next)))
                continue;
            // A tile in an inner corner touches two used tiles and would otherwise be listed
            // twice.
            if (std::find(mAccessTiles.begin(), mAccessTiles.end(), next) == mAccessTiles.end())
                mAccessTiles.push_back(next);
        }
    }
    mAccessTilesValid = true;
}

TGridTile* TEntLargeScenery::FindApproachTile(const TVector3& position, int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* start = WorldToTile(position);
    // A position inside rock or a wall has no connections of its own, so the search starts from
    // the nearest free tile within 2.
    if (start && start->IsSolid()) start = grid.FindNearestFreeTile(position, position, 2);
    if (!start) return nullptr;
    if (!mAccessTilesValid) BuildAccessTiles();
    TGridTile* best = nullptr;
    float bestDistance = FLT_MAX;
    for (TGridTile* tile : mAccessTiles) {
        float dx = tile->mCentre.x - position.x, dy = tile->mCentre.y - position.y;
        float distance = dx * dx + dy * dy;
        // Distances are squared and in a straight line: offsets 3 and 4 give 25. The cheap
        // comparison comes first, so connectivity is asked only for a tile that would beat the
        // best so far; on a tie the earlier tile stays.
        if (distance >= bestDistance || !grid.AreTilesConnected(start, tile, accessLevel)) continue;
        best = tile;
        bestDistance = distance;
    }
    return best;
}

// --- Placement ---

void TEntLargeScenery::RecordOverwrittenScenery(TEntLargeSceneryDescription* description, const TTilePattern* pattern,
                                                int column, int row, TOverwrittenSceneryList& records) {
    // A structure built instantly records nothing, so Destroy later finds no records and restores
    // no ground.
    if (!description || !pattern || description->IsBuiltInstantly()) return;
    TWorldLayout& grid = GetWorldGrid();
    for (int r = 0; r < pattern->GetHeight(); ++r)
        for (int c = 0; c < pattern->GetWidth(); ++c) {
            if (!pattern->TestCellFlags(c, r, 0xFFF)) continue;
            // Cell (c, r) lies at the origin plus its offset: with the origin at column 10, cell
            // column 2 is tile column 12.
            TGridTile* tile = grid.GetTile(column + c, row + r);
            if (!tile || !tile->mBuildingBlock || !tile->mDescription) continue;
            const TPatternMatchData* placed = GetPatternPlacement(tile->mBuildingBlock);
            bool hasSet = placed && placed->GetPatternSet();
            // Restoring re-applies a whole pattern, so one record is enough for all tiles of the
            // same application; the others are skipped here.
            if (hasSet && std::any_of(records.begin(), records.end(), [placed](TOverwrittenSceneryRecord* record) {
                    return record->mHasPatternMatch && SamePatternApplication(record->mPatternMatch, *placed);
                }))
                continue;
            auto* record = new TOverwrittenSceneryRecord;
            tile->GetCoords(record->mColumn, record->mRow);
            TEntSceneryDescription* linked = tile->mDescription->GetConstructedFrom();
            // A block constructed from another description is recorded as that earlier one. Its
            // present pattern match would bring back the wrong ground, so it is dropped and each
            // such tile gets a record of its own.
            record->mDescription = linked ? linked : tile->mDescription;
            if (!linked && hasSet) {
                record->mHasPatternMatch = true;
                record->mPatternMatch = *placed;
            }
            records.push_back(record);
        }
}

void TEntLargeScenery::TakeOverwrittenScenery(TOverwrittenSceneryList& records) {
    // The ownership of the records moves with the pointers. Clearing the caller's list is what
    // keeps them from being deleted twice.
    mOverwritten.insert(mOverwritten.end(), records.begin(), records.end());
    records.clear();
}

void TEntLargeScenery::ApplyFootprint() {
    TEntLargeSceneryDescription* d = GetLargeSceneryDescription();
    // The used tiles start anew from the base class's covered tiles. The structure and access
    // tiles are derived from this list, so both are invalidated with it.
    mUsedTiles = mCoveredTiles;
    mStructureTiles.clear();
    mAccessTilesValid = false;
    const TTilePattern* pattern = mPatternMatchData.GetPattern();
    if (d && pattern) {
        TWorldLayout& grid = GetWorldGrid();
        for (int r = 0; r < pattern->GetHeight(); ++r)
            for (int c = 0; c < pattern->GetWidth(); ++c) {
                TGridTile* tile = grid.GetTile(mPatternMatchData.GetColumn() + c, mPatternMatchData.GetRow() + r);
                if (!tile) continue;
                uint32_t labels = pattern->Cell(c, r).mLabels;
                TEntSceneryDescription* selected = nullptr;
                // Additional set i answers to label bit 2 << i: set 0 to 2, set 1 to 4, set 10 to
                // 2048. The limit of 11 keeps these bits below the 0xF000 group tested next. When
                // several bits match, the last set wins: labels 6 select set 1.
                for (size_t i = 0; i < d->mAdditionalTileSets.size() && i < 11; ++i)
                    if (labels & (2u << i)) selected = FindSceneryDescription(d->mAdditionalTileSets[i]);
                // A cell with neither a selected set nor a 0xF000 label is left alone. One with
                // only such a label joins the used tiles but keeps its building block.
                if (!selected && !(labels & 0xF000u)) continue;
                if (std::find(mUsedTiles.begin(), mUsedTiles.end(), tile) == mUsedTiles.end())
                    mUsedTiles.push_back(tile);
                if (!selected) continue;
                // The tile leaves its room before its block is replaced; tiles without a room are
                // handed to default rooms after the loop.
                if (tile->mRoom) tile->mRoom->RemoveTile(tile);
                RebuildTile(tile, selected);
                // Indoor blocks of a structure still to be built get status 8 like the structure.
                // RemoveTarpaulin later sets them to 0.
                if (!d->IsBuiltInstantly() && !(tile->mFlags & TileFlagOutdoor))
                    if (auto* block = dynamic_cast<TEntScenery*>(tile->mBuildingBlock)) block->SetStatus(8);
            }
    }
    AssignFreeTilesToDefaultRooms();
    // This does nothing while the structure is a blueprint; one that is already finished gets its
    // set pieces here.
    CreateAutoBuiltObjects();
}

// --- Status and crates ---

void TEntLargeScenery::CancelBuildOrder() {
    if (!mBuildOrder) return;
    TObjectOrderHandle* order = mBuildOrder;
    // The member is cleared before the cancelling, so a call that comes back to this structure
    // meanwhile finds no order to cancel again.
    mBuildOrder = nullptr;
    CancelObjectOrder(order);
}

void TEntLargeScenery::SetStatus(int32_t status) {
    // The old state has to be read before the base class overwrites it. Rooms are reassigned only
    // when the structure crosses between blueprint and finished, not on a change from 8 to 4.
    bool wasBlueprint = IsBlueprintStatus(mStatus);
    TEntScenery::SetStatus(status);
    bool blueprint = IsBlueprintStatus(mStatus);
    if (wasBlueprint != blueprint) AssignFreeTilesToDefaultRooms();
    if (IsActive() && (mStatus == 8 || mStatus == 4)) {
        // Moving between statuses 8 and 4 keeps the order that already exists, so its assigned
        // minions stay with it. Any other status, or an inactive structure, cancels it.
        if (!mBuildOrder) {
            mBuildOrder = RequestObjectOrder(OrderBuildLargeScenery, this);
            if (!mBuildOrder->mOrder && GetMinionOrderManager())
                TracewellDebugPrintf("Large scenery %u: its build order could not be created\n", GetEntityID());
        }
    } else {
        CancelBuildOrder();
    }
    // The tarpaulin goes up on reaching status 4, and the flag keeps a repeated call from starting
    // it over. Later statuses do not take it down here: FadeTarpaulin does so once it has faded.
    if (mStatus == 4 && !mTarpaulinCreated) CreateTarpaulin();
    UpdateCutaway();
    // A finished structure is not undone; it puts up its automatic set
    // pieces, once.
    if (!blueprint) {
        DeleteOverwrittenScenery();
        if (IsActive()) CreateAutoBuiltObjects();
    }
}

void TEntLargeScenery::UpdateCutaway() {
    TEntLargeSceneryDescription* d = GetLargeSceneryDescription();
    bool blueprint = IsBlueprintStatus(mStatus);
    // The cut-away exists only while the structure is not a blueprint. The null test makes
    // repeated calls harmless, and a failed creation is tried again at the next status change.
    if (!blueprint && !mCutaway && d && d->mAssociatedCutawayID) {
        mCutaway = CreateEntity(d->mAssociatedCutawayID, GetPosition(), GetOrientation(), NewEntityID());
        if (!mCutaway) {
            TracewellDebugPrintf("Large scenery %u: its cut-away %u could not be created\n", GetEntityID(),
                                 d->mAssociatedCutawayID);
            return;
        }
        // This is the structure's own reference. It is given up below, in Destroy or in the
        // destructor, whichever comes first.
        mCutaway->AddRef();
        mCutaway->AddToGame(GetPlayer());
    } else if (blueprint && mCutaway) {
        // The reference is released last, so the entity outlives its own Destroy call.
        mCutaway->Destroy();
        mCutaway->Release();
        mCutaway = nullptr;
    }
}

void TEntLargeScenery::CreateTarpaulin() {
    // The flag is set before the retiling, because the patterns chosen there depend on it.
    SetTarpaulinFlag(GetCoveredTiles(), true);
    RetileUsedArea();
    // The top byte is the alpha and the rest is white, so the cover starts fully transparent and
    // FadeTarpaulin raises it.
    mTarpaulinColour = 0x00FFFFFFu;
    mTarpaulinAlphaBlend = true;
    if (mTarpaulinRenderState) {
        mTarpaulinRenderState->mTextureFactor = mTarpaulinColour;
        mTarpaulinRenderState->mAlphaBlend = true;
    }
    mTarpaulinCreated = true;
    // Being on the process list is what makes Process run and the fade advance. PostLoad also
    // calls this method, to put a loaded tarpaulin back on that list.
    LinkProcessList(this);
}

void TEntLargeScenery::RestartTarpaulinFade() {
    // Only the fade begins again, from alpha 0. The tile flags and the process list stay as
    // CreateTarpaulin left them.
    if (!mTarpaulinCreated) return;
    mFadeAccumulator = 0.0f;
    mTarpaulinColour = 0x00FFFFFFu;
    mTarpaulinAlphaBlend = true;
    if (mTarpaulinRenderState) {
        mTarpaulinRenderState->mTextureFactor = mTarpaulinColour;
        mTarpaulinRenderState->mAlphaBlend = true;
    }
}

void TEntLargeScenery::ReceiveEntity(TEntity* other) {
    if (auto* item = dynamic_cast<TEntItem*>(other)) ReceiveItem(item);
}

void TEntLargeScenery::ReceiveItem(TEntItem* item) {
    if (!item || item->GetItemType() != ItemLargeSceneryCrate) return;
    // The carrier lets go of the crate before it is destroyed, so no inventory still lists it.
    if (auto* holder = dynamic_cast<TEntCharacter*>(item->GetCarrier())) holder->DropInventoryItem(item);
    item->Destroy();
    // With 3 crates required, the first two calls return here. The third makes the count 3 and
    // finishes the structure through SetStatus, which also cancels the build order.
    if (++mNumCratesDelivered < GetNumCratesRequired()) return;
    SetStatus(0);
}

void TEntLargeScenery::CreateAutoBuiltObjects() {
    if (mCreatedAutoBuiltObjects || IsBlueprintStatus(mStatus)) return;
    // The flag is set before the pieces are made, so a nested call returns at once. It is saved
    // too, so a loaded structure does not put up a second set.
    mCreatedAutoBuiltObjects = true;
    if (TEntLargeSceneryDescription* description = GetLargeSceneryDescription())
        for (const TEntLargeSceneryDescription::TAutoBuiltObject& entry : description->mAutoBuiltObjects)
            CreateAutoBuiltSetPiece(entry.mDescriptionID);
}

// --- Per frame ---

void TEntLargeScenery::Process() {
    if (mTarpaulinCreated) FadeTarpaulin();
    TEntScenery::Process();
}

void TEntLargeScenery::FadeTarpaulin() {
    mFadeAccumulator += GetGameTimer().GetFrameStepSeconds();
    // Alpha moves by one for each hundredth of a second. Frames of 0.004 seconds give no step
    // twice, then 0.012 * 100 is cut to 1; a frame of 0.016 gives 1. Time is carried over only
    // until a step is made, and then starts from zero.
    int32_t step = int32_t(mFadeAccumulator * 100.0f);
    if (step != 0) mFadeAccumulator = 0.0f;
    int32_t alpha = int32_t(mTarpaulinColour >> 24);
    // The cover fades in while the structure waits to be built and stays at 255. In any other
    // status it fades out, starting from whatever alpha it had reached.
    if (mStatus == 8 || mStatus == 4) {
        alpha = std::min(alpha + step, 255);
    } else {
        alpha -= step;
        if (alpha <= 0) {
            alpha = 0;
            // This clears the created flag, so Process stops calling the fade. The structure then
            // leaves the process list, except a rocket cave, which stays on it.
            RemoveTarpaulin();
            if (GetEntityType() != ET_RocketCave) UnlinkProcessList(this);
        }
    }
    mTarpaulinColour = (uint32_t(alpha) << 24) | 0x00FFFFFFu;
    mTarpaulinAlphaBlend = alpha < 255;
    // The covers draw with this state: the fade shows through its factor.
    if (mTarpaulinRenderState) {
        mTarpaulinRenderState->mTextureFactor = mTarpaulinColour;
        mTarpaulinRenderState->mAlphaBlend = mTarpaulinAlphaBlend;
    }
}

void TEntLargeScenery::RemoveTarpaulin() {
    // All used tiles are cleared, a wider group than the structure tiles that were flagged, so no
    // flag is left behind. As when the cover goes up, this has to precede the retiling.
    SetTarpaulinFlag(mUsedTiles, false);
    // The blocks beneath get status 0. The structure may itself be the block of a tile and is
    // skipped, since its own status is not to be changed here.
    for (TGridTile* tile : mUsedTiles)
        if (auto* block = dynamic_cast<TEntScenery*>(tile->mBuildingBlock))
            if (block != this) block->SetStatus(0);
    RetileUsedArea();
    AssignFreeTilesToDefaultRooms();
    mTarpaulinCreated = false;
}

// --- Removal ---

void TEntLargeScenery::DeleteOverwrittenScenery() {
    // The records are only freed and the ground stays as it is. From then on Destroy has nothing
    // to restore.
    for (TOverwrittenSceneryRecord* record : mOverwritten) delete record;
    mOverwritten.clear();
}

void TEntLargeScenery::RestoreOverwrittenScenery() {
    SetTarpaulinFlag(mUsedTiles, false);
    TWorldLayout& grid = GetWorldGrid();
    while (!mOverwritten.empty()) {
        // Records are undone last first, and each leaves the list before it is applied and
        // deleted.
        TOverwrittenSceneryRecord* record = mOverwritten.back();
        mOverwritten.pop_back();
        // While the game is tearing down the records are freed without touching the grid.
        if (!IsGameTearingDown()) {
            const TTilePattern* pattern = record->mPatternMatch.GetPattern();
            if (record->mHasPatternMatch && pattern) {
                // A recorded match brings back every tile of its pattern at once; a record without
                // one rebuilds its single tile.
                const_cast<TTilePattern*>(pattern)->Apply(record->mPatternMatch.GetColumn(),
                                                          record->mPatternMatch.GetRow());
            } else if (TGridTile* tile = grid.GetTile(record->mColumn, record->mRow); tile && record->mDescription) {
                RebuildTile(tile, record->mDescription);
            }
        }
        delete record;
    }
    AssignFreeTilesToDefaultRooms();
}

void TEntLargeScenery::Destroy() {
    if (IsDestroyed()) return;
    // This reference keeps the object alive to the last line: detaching set pieces or the base
    // Destroy may drop the others.
    AddRef();
    CancelBuildOrder();
    // The covers draw with the render state freed below: a structure going
    // during its fade takes them off first, as the fade's end does.
    if (mTarpaulinCreated) RemoveTarpaulin();
    delete mTarpaulinRenderState;
    mTarpaulinRenderState = nullptr;
    if (mCutaway) {
        mCutaway->Destroy();
        mCutaway->Release();
        mCutaway = nullptr;
    }
    while (!mAttachedSetPieces.empty()) DetachSetPiece(mAttachedSetPieces.back());
    bool restore = !mOverwritten.empty();
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (restore) {
        // The rooms on the footprint go before the ground changes. Several tiles can share a room,
        // so one destroyed for an earlier tile is passed over.
        for (TGridTile* tile : mUsedTiles)
            if (tile->mRoom && !tile->mRoom->IsDestroyed()) tile->mRoom->Destroy();
        // The bounds are taken now, before the base class destroys the structure, and used for the
        // retiling after the old ground is back.
        GetUsedTileBounds(x0, x1, y0, y1);
    }
    TEntScenery::Destroy();
    if (restore) {
        RestoreOverwrittenScenery();
        if (!IsGameTearingDown()) GetWorldGrid().RetileArea(x0, x1, y0, y1, false);
        AssignFreeTilesToDefaultRooms();
    }
    Release();
}

// --- Record ---

TError TEntLargeScenery::Save(TAsciiOutFilter& filter) {
    TError result = TEntScenery::Save(filter);
    for (const TOverwrittenSceneryRecord* record : mOverwritten) {
        // The last field tells Load whether a pattern match follows. That match has to be written
        // directly after this line, because Load reads it before it looks for the next key.
        filter.SPrintf("OverwrittenSceneryData=%d,%d,%u,%s\n", record->mColumn, record->mRow,
                       record->mDescription ? record->mDescription->GetDescriptionID() : 0u,
                       record->mHasPatternMatch ? "true" : "false");
        if (record->mHasPatternMatch) record->mPatternMatch.Save(filter);
    }
    for (const TGridTile* tile : mUsedTiles) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        filter.SPrintf("LargeSceneryTileUsed=%d,%d\n", column, row);
    }
    // Pieces and the cut-away are entities with records of their own, so only their IDs are
    // written.
    for (TEntSetPiece* piece : mAttachedSetPieces) piece->WriteIDKey(filter, "AttachedSetPiece");
    filter.SPrintf("NumCratesDelivered=%d\n", mNumCratesDelivered);
    // Only the presence of the tarpaulin is saved, not its alpha: a loaded one fades in from 0.
    if (mTarpaulinCreated) filter << "TarpaulinCreated=true\n";
    if (mCreatedAutoBuiltObjects) filter << "CreatedAutoBuiltObjects\n";
    if (mCutaway) mCutaway->WriteIDKey(filter, "AssociatedCutaway");
    if (TMinionOrder* order = GetBuildOrder()) filter.SPrintf("BuildLargeSceneryOrderID=%d\n", order->GetOrderID());
    filter << "---\n";
    return result;
}

TError TEntLargeScenery::Load(TAsciiInFilter& filter) {
    TError result = TEntScenery::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 9, "---", "OverwrittenSceneryData", "TarpaulinCreated",
                               "BuildLargeSceneryOrderID", "LargeSceneryTileUsed", "AttachedSetPiece",
                               "AssociatedCutaway", "CreatedAutoBuiltObjects", "NumCratesDelivered");
        // The closing "---" is key 0, and a line that matches none of the keys gives a negative
        // number; both end the record.
        if (key <= 0) break;
        switch (key) {
        case 1: {
            auto* record = new TOverwrittenSceneryRecord;
            const char* text = RecordValueText();
            char* end = nullptr;
            record->mColumn = int32_t(std::strtol(text, &end, 10));
            // Each number starts after the comma that ended the one before: "12,7,340,true" gives
            // column 12, row 7 and description 340, and leaves ",true" for the test below.
            record->mRow = int32_t(std::strtol(*end == ',' ? end + 1 : end, &end, 10));
            uint32_t id = uint32_t(std::strtoul(*end == ',' ? end + 1 : end, &end, 10));
            record->mDescription = FindSceneryDescription(id);
            mOverwritten.push_back(record);
            if (std::strstr(end, "true")) {
                record->mHasPatternMatch = true;
                record->mPatternMatch.Load(filter);
            }
            break;
        }
        case 2: mTarpaulinCreated = ReadRecordBool(); break;
        // This only notes the tarpaulin. PostLoad puts it up once the tiles are known.
        case 3: {
            int32_t id = 0;
            if (ReadKeywordInteger(id)) {
                mBuildOrder = FindObjectOrder(uint32_t(id));
                // A handle without an order is dropped, so that PostLoad asks for a new one.
                if (mBuildOrder && !mBuildOrder->mOrder) mBuildOrder = nullptr;
            }
            break;
        }
        case 4:
            if (TGridTile* tile = ReadRecordTile()) mUsedTiles.push_back(tile);
            break;
        // Other entities may not have been read yet, so this ID and the cut-away's wait for
        // PostLoad.
        case 5: mSetPieceIDs.push_back(ReadRecordUnsigned()); break;
        case 6: mCutawayID = ReadRecordUnsigned(); break;
        case 7: mCreatedAutoBuiltObjects = true; break;
        case 8: ReadKeywordInteger(mNumCratesDelivered); break;
        default: break;
        }
    }
    return result;
}

TError TEntLargeScenery::PostLoad() {
    TError result = TEntScenery::PostLoad();
    if (mCutawayID) {
        mCutaway = FindEntity(mCutawayID);
        // The reference matches the one UpdateCutaway takes, so the same releases serve a loaded
        // cut-away. If the ID finds nothing, the pointer stays null.
        if (mCutaway) mCutaway->AddRef();
        mCutawayID = 0;
    }
    // The pieces save no link of their own: it is made again here, so that
    // a piece destroyed after the load leaves this structure.
    for (uint32_t id : mSetPieceIDs)
        if (auto* piece = dynamic_cast<TEntSetPiece*>(FindEntity(id))) {
            HoldSetPiece(piece);
            piece->LinkScenery(this);
        }
    mSetPieceIDs.clear();
    if (IsActive() && IsBlueprintStatus(mStatus)) {
        for (TGridTile* tile : mUsedTiles) {
            auto* block = dynamic_cast<TEntScenery*>(tile->mBuildingBlock);
            // Blocks under an unfinished structure go back to status 8 by the same rule as in
            // ApplyFootprint: outdoor tiles and the structure itself are left out.
            if (block && block != this && !IsBlueprintStatus(block->GetStatus()) && !(tile->mFlags & TileFlagOutdoor))
                block->SetStatus(8);
        }
        RetileUsedArea();
    }
    // The loaded flag alone shows nothing: this call flags the tiles, retiles them and starts the
    // fade.
    if (mTarpaulinCreated) CreateTarpaulin();
    // Re-applying the loaded status gives a structure waiting for its crates
    // the build order that a level written without one lacks.
    if (IsActive() && (mStatus == 8 || mStatus == 4) && !mBuildOrder && GetMinionOrderManager())
        mBuildOrder = RequestObjectOrder(OrderBuildLargeScenery, this);
    return result;
}

// --- Set pieces ---

void TEntLargeScenery::HoldSetPiece(TEntSetPiece* piece) {
    // Each entry in the list stands for one reference, which DetachSetPiece and the destructor
    // rely on.
    piece->AddRef();
    mAttachedSetPieces.push_back(piece);
}

void TEntLargeScenery::AttachSetPiece(TEntSetPiece* piece) {
    HoldSetPiece(piece);
    piece->SetAttachedScenery(this);
}

void TEntLargeScenery::DetachSetPiece(TEntSetPiece* piece) {
    // The piece holds this structure: it stays until the end of the call.
    AddRef();
    // A piece that has since been linked to another structure keeps that link.
    if (piece->GetAttachedScenery() == this) piece->SetAttachedScenery(nullptr);
    // The entries are counted after the link is cleared, so any that this removed already are not
    // released again. They leave the list before the releases, so it never holds a freed piece.
    const size_t held = size_t(std::count(mAttachedSetPieces.begin(), mAttachedSetPieces.end(), piece));
    std::erase(mAttachedSetPieces, piece);
    for (size_t i = 0; i < held; ++i) piece->Release();
    Release();
}

// The first match in order of attachment is returned; pieces without a description are passed
// over.
TEntSetPiece* TEntLargeScenery::FindAttachedSetPiece(uint32_t descriptionID) const {
    for (TEntSetPiece* piece : mAttachedSetPieces)
        if (piece->GetDescription() && piece->GetDescription()->GetDescriptionID() == descriptionID) return piece;
    return nullptr;
}

// A set piece at its dummy of this structure, added for player 0 and
// attached; null (and logged) when it cannot be made. A piece of that
// description already attached holds the dummy: none is made, which also
// ends pieces that list themselves, or each other, as auto-built.
TEntSetPiece* TEntLargeScenery::CreateAutoBuiltSetPiece(uint32_t descriptionID) {
    if (FindAttachedSetPiece(descriptionID)) {
        TracewellDebugPrintf("Large scenery %u: set piece %u is already attached\n", GetEntityID(), descriptionID);
        return nullptr;
    }
    // The cast gives null both for an unknown ID and for a description that is no set piece; the
    // test below catches either.
    auto* description = dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(descriptionID));
    // Position and orientation start as the structure's own and are passed to the dummy search,
    // whose failure ends the method before anything is created.
    TVector3 position = mPosition;
    TQuaternion orientation = GetOrientation();
    if (!description || !FindDummyPlacement(*this, description->mPlacedAtPosDummyName.c_str(), position, orientation)) {
        TracewellDebugPrintf("Large scenery %u: set piece %u has no description or dummy\n", GetEntityID(),
                             descriptionID);
        return nullptr;
    }
    auto* piece = dynamic_cast<TEntSetPiece*>(CreateEntity(descriptionID, position, orientation, NewEntityID()));
    if (!piece) return nullptr;
    piece->AddToGame(GetPlayer());
    // Attaching comes last, so only a piece that was really created and added to the game enters
    // the list.
    AttachSetPiece(piece);
    return piece;
}

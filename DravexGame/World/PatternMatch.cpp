// Matching tile patterns on the grid and placing their results.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

// The match state: one match at a time, on the game thread.
struct TMatchState {
    uint32_t mTileSetA = 0xFFFFFFFFu;
    uint32_t mTileSetB = 0xFFFFFFFFu;
    // Kept apart from the values because a bound value may itself look unset: a site tile can bind
    // a null room, and a tile without a pattern set can bind 0xFFFFFFFF.
    bool mBoundA = false;
    bool mBoundB = false;
    const void* mRoomA = nullptr;
    const void* mRoomB = nullptr;
    bool mBoundRoomA = false;
    bool mBoundRoomB = false;
};
TMatchState gMatch;

constexpr uint32_t kNoTileSet = 0xFFFFFFFFu;

TPatternSet* TilePatternSet(const TGridTile* tile) {
    return tile->mDescription ? tile->mDescription->GetPatternSet() : nullptr;
}

// A tile without a pattern set counts as indifferent too, so in the ordinary tests no tile set is
// bound from it.
bool TileIsIndifferent(const TGridTile* tile) {
    TPatternSet* set = TilePatternSet(tile);
    return !set || set->IsTileSetIndifferent();
}

// The construction site or room a tile offers for room binding.
const void* RoomCandidate(const TGridTile* tile) {
    if (tile->mFlags & (TileFlagPlannedSite | TileFlagSitePastPlanning)) return FindBuildOrderForTile(tile);
    return tile->mRoom;
}

// Binds one tile set from a tile (steps e and f of a match); false when the
// pattern's constraint refuses it.
bool BindTileSet(const TTilePattern& pattern, const TGridTile* tile, bool& bound, uint32_t& value, uint32_t other,
                 uint32_t constraint) {
    uint32_t id = tile->GetTileSetID();
    // The letter stays unbound here without refusing the match, so a later cell can still bind it.
    // With A bound to 7 and duplicates not allowed, a tile of set 7 leaves B open and a following
    // tile of set 9 binds B to 9.
    if (id == other && !pattern.mAllowDuplicates) return true;
    bound = true;
    value = id;
    // A constraint of 0 accepts any set. On a refusal the binding is already written, which does
    // no harm: the match ends there and the next one starts from a fresh state.
    return constraint == 0 || constraint == id;
}

void BindRoom(const TTilePattern& pattern, const TGridTile* tile, bool& bound, const void*& room, bool otherBound,
              const void* other) {
    const void* candidate = RoomCandidate(tile);
    // A plain tile outside any room binds nothing, while a site tile binds whatever the lookup
    // gave, null included.
    if (!candidate && !(tile->mFlags & (TileFlagPlannedSite | TileFlagSitePastPlanning))) return;
    if (otherBound && other == candidate && !pattern.mAllowDuplicates) return;
    bound = true;
    room = candidate;
}

} // namespace

uint32_t TGridTile::GetOwnTileSetID() const {
    TPatternSet* set = TilePatternSet(this);
    return set ? set->GetOwnID() : kNoTileSet;
}

uint32_t TGridTile::GetTileSetID() const {
    if (mDescription && mDescription->mUseRoomTileSetForBaseTiles) {
        const TEntity* holder = nullptr;
        if (mFlags & (TileFlagPlannedSite | TileFlagSitePastPlanning))
            holder = FindBuildOrderForTile(this);
        else
            holder = reinterpret_cast<const TEntity*>(mRoom);
        // An id of 0 from the room or site counts as no answer, and the tile's own set is used
        // instead.
        if (holder)
            if (uint32_t id = GetRoomTileSetID(holder)) return id;
    }
    return GetOwnTileSetID();
}

// Works in two passes. The first tests the cells row by row and binds each letter from the first
// tile that can supply it; the second marks the tiles of the rectangle that agree with the
// bindings. Tile flags change only in the second pass, so a refused match leaves them as they
// were.
bool TTilePattern::MatchAt(int x, int y) {
    gMatch = TMatchState();
    TWorldLayout& grid = GetWorldGrid();
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column) {
            TGridTile* tile = grid.GetTile(x + column, y + row);
            // A cell off the grid neither refuses nor binds here; CellFits judges it.
            if (!tile) continue;
            const TPatternCell& cell = Cell(column, row);
            uint32_t flags = tile->mFlags;
            if ((flags & TileFlagSitePastPlanning) && cell.HasCondition()) {
                if (PatternMatchMode == 1) return false;
                // Mode 0 waives the cell's conditions and binds from the tile's own set, without
                // looking at constraint or duplicates. In a mode other than 0 and 1 the tile goes
                // through the ordinary tests below.
                if (PatternMatchMode == 0) {
                    if (!gMatch.mBoundA && (cell.mRequired & TileFlagBindTileSetA)) {
                        gMatch.mBoundA = true;
                        gMatch.mTileSetA = tile->GetOwnTileSetID();
                    }
                    if (!gMatch.mBoundB && (cell.mRequired & TileFlagBindTileSetB)) {
                        gMatch.mBoundB = true;
                        gMatch.mTileSetB = tile->GetOwnTileSetID();
                    }
                    continue;
                }
            }
            // The binding bits are masked out because the tile may still carry marks from an
            // earlier match; CellFits tests them once this match has written its own.
            if (flags & cell.mForbidden & ~kTileBindingBits) return false;
            uint32_t required = cell.mRequired & ~kTileBindingBits;
            // A cell that requires all the wall bits means any wall: one of them on the tile is
            // enough. A cell that requires only some of them needs each of those.
            if ((required & kTileWallBits) == kTileWallBits) {
                if (!(flags & kTileWallBits)) return false;
                required &= ~kTileWallBits;
            }
            if ((flags & required) != required) return false;
            // The lower index wins. Pattern 3 is refused over a block placed by pattern 2 or 3 but
            // may replace one placed by pattern 5. Index 0 skips the test, which StillFitsAt makes
            // use of.
            if (cell.IsResultCell() && !mOverlay && mIndex > 0 && tile->mBuildingBlock) {
                const TPatternMatchData* placement = GetPatternPlacement(tile->mBuildingBlock);
                if (placement && placement->GetPattern() && placement->GetPattern()->mIndex <= mIndex) return false;
            }
            if (!gMatch.mBoundA && (cell.mRequired & TileFlagBindTileSetA) && !TileIsIndifferent(tile))
                if (!BindTileSet(*this, tile, gMatch.mBoundA, gMatch.mTileSetA, gMatch.mTileSetB, mTileSetA))
                    return false;
            if (!gMatch.mBoundB && (cell.mRequired & TileFlagBindTileSetB) && !TileIsIndifferent(tile))
                if (!BindTileSet(*this, tile, gMatch.mBoundB, gMatch.mTileSetB, gMatch.mTileSetA, mTileSetB))
                    return false;
            if (!gMatch.mBoundRoomA && (cell.mRequired & TileFlagBindRoomA))
                BindRoom(*this, tile, gMatch.mBoundRoomA, gMatch.mRoomA, gMatch.mBoundRoomB, gMatch.mRoomB);
            if (!gMatch.mBoundRoomB && (cell.mRequired & TileFlagBindRoomB))
                BindRoom(*this, tile, gMatch.mBoundRoomB, gMatch.mRoomB, gMatch.mBoundRoomA, gMatch.mRoomA);
        }
    // A letter that no tile could bind falls back to the pattern's own constraint if it has one.
    // Rooms have no such fallback, so an unbound room letter refuses the match below.
    if (mUsesTA && !gMatch.mBoundA && mTileSetA != 0) {
        gMatch.mBoundA = true;
        gMatch.mTileSetA = mTileSetA;
    }
    if (mUsesTB && !gMatch.mBoundB && mTileSetB != 0) {
        gMatch.mBoundB = true;
        gMatch.mTileSetB = mTileSetB;
    }
    if ((mUsesTA && !gMatch.mBoundA) || (mUsesTB && !gMatch.mBoundB) || (mUsesRA && !gMatch.mBoundRoomA) ||
        (mUsesRB && !gMatch.mBoundRoomB))
        return false;
    if (!mUsesTA && !mUsesTB && !mUsesRA && !mUsesRB) return true;
    // The binding pass over the whole rectangle.
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column) {
            TGridTile* tile = grid.GetTile(x + column, y + row);
            if (!tile) continue;
            // Old marks go first, or a tile marked by an earlier match would pass as bound in this
            // one.
            tile->mFlags &= ~kTileBindingBits;
            uint32_t id = (mUsesTA || mUsesTB) ? tile->GetTileSetID() : 0;
            const void* candidate = (mUsesRA || mUsesRB) ? RoomCandidate(tile) : nullptr;
            if (mUsesTA && id == gMatch.mTileSetA) tile->mFlags |= TileFlagBindTileSetA;
            if (mUsesTB && id == gMatch.mTileSetB) tile->mFlags |= TileFlagBindTileSetB;
            if (mUsesRA && candidate == gMatch.mRoomA) tile->mFlags |= TileFlagBindRoomA;
            if (mUsesRB && candidate == gMatch.mRoomB) tile->mFlags |= TileFlagBindRoomB;
        }
    return true;
}

// Second half of a fit, valid only after MatchAt has written the marks for the same position.
// Column and row are grid coordinates here, not places within the pattern.
bool TTilePattern::CellFits(int column, int row, const TPatternCell& cell) {
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    // Off the grid a cell passes only if it places nothing, requires no binding mark and forbids
    // none of the masked bits. Its other requirements don't count there.
    if (!tile) return !cell.IsLabelled() && !(cell.mRequired & kTileBindingBits) && !(cell.mForbidden & 0x3F1000u);
    uint32_t flags = tile->mFlags;
    if ((flags & TileFlagSitePastPlanning) && cell.HasCondition()) {
        if (PatternMatchMode == 0) return true;
        if (PatternMatchMode == 1) return false;
    }
    if (flags & cell.mForbidden) return false;
    // MatchAt has already judged the walls by its any-wall rule; testing them again here would
    // demand every wall bit at once.
    uint32_t required = cell.mRequired & ~kTileWallBits;
    if ((flags & required) != required) return false;
    // An indifferent tile never counts as being of another set, so a cell that forbids A or B
    // refuses it even though it carries no mark.
    if ((cell.mForbidden & (TileFlagBindTileSetA | TileFlagBindTileSetB)) && TileIsIndifferent(tile)) return false;
    // Unless the owning set is indifferent, a labelled cell may only cover tiles of that set or of
    // its friends.
    if (cell.IsLabelled() && !mOwner->IsTileSetIndifferent()) {
        uint32_t id = tile->GetTileSetID();
        return id == mOwner->GetOwnID() || mOwner->IsFriend(id);
    }
    return true;
}

bool TTilePattern::FitsAt(int x, int y) {
    if (!MatchAt(x, y)) return false;
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column)
            if (!CellFits(x + column, y + row, Cell(column, row))) return false;
    return true;
}

// Tests a placed piece against its surroundings as if it were not there. There is a single way
// out, so the result bits and the index are always put back.
bool TTilePattern::StillFitsAt(int x, int y, const TEntSceneryDescription* description) {
    ApplyResultBits(false, description);
    int index = mIndex;
    // The piece standing here was placed by this same pattern, so with its real index the block
    // test in MatchAt would refuse it. Index 0 switches that test off.
    mIndex = 0;
    PatternMatchMode = mOverlay ? 0 : 2;
    bool fits = FitsAt(x, y);
    ApplyResultBits(true, description);
    mIndex = index;
    PatternMatchMode = 2;
    return fits;
}

void TPatternSet::ApplyInRect(int x0, int x1, int y0, int y1) {
    TWorldLayout& grid = GetWorldGrid();
    auto clampInto = [](int value, int count) { return value <= 0 ? 0 : std::min(value, count - 1); };
    for (TTilePattern* pattern : mPatterns) {
        // A pattern without labelled cells places nothing.
        if (!pattern->HasLabelledCells()) continue;
        // The origins are chosen so that the labelled columns stay inside the rectangle: for x 10
        // to 20 and labelled columns 1 to 2 they run from 9 to 18. With x0 and x1 both 10 they
        // would run from 9 to 8, and nothing is tried.
        int firstColumn = clampInto(x0 - pattern->mMinColumn, grid.GetWidth());
        int lastColumn = clampInto(x1 - pattern->mMaxColumn, grid.GetWidth());
        int firstRow = clampInto(y0 - pattern->mMinRow, grid.GetHeight());
        int lastRow = clampInto(y1 - pattern->mMaxRow, grid.GetHeight());
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                if (pattern->FitsAt(column, row)) pattern->Apply(column, row);
    }
}

// --- Placement ---

namespace {

// The placement state: one application at a time.
struct TPlacementState {
    TEntity* mEntity = nullptr;
    TVector3 mCentre{0.0f, 0.0f, 0.0f};
    bool mCreatedHere = false;
};
TPlacementState gPlacement;

// Quarter turns about z, with w first. Step 3 keeps w negative on purpose: the four steps then
// have w of 1, 0.707, 0 and -0.707, and NeedsResultAt can tell the rotation from w alone.
TQuaternion RotationOrientation(int rotation) {
    switch (rotation & 3) {
    case 1: return TQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    case 2: return TQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    case 3: return TQuaternion(-0.70710677f, 0.0f, 0.0f, 0.70710677f);
    default: return TQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace

// Holds until the next Apply, which clears it first; null when that call placed nothing.
TEntity* LastPlacedObject() { return gPlacement.mEntity; }

void TTilePattern::Apply(int x, int y) {
    gPlacement = TPlacementState();
    // The middle of the labelled range in world units: with x 10 and labelled columns 1 to 2 it is
    // 23, halfway between 22 and 24. It is set before the cells are asked, because the overlay
    // test compares against it.
    gPlacement.mCentre = TVector3(float(2 * x + mMinColumn + mMaxColumn), float(2 * y + mMinRow + mMaxRow), 0.0f);
    bool needed = false;
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column)
            needed = NeedsResultAt(x + column, y + row, Cell(column, row)) || needed;
    if (needed)
        for (int row = 0; row < mHeight; ++row)
            for (int column = 0; column < mWidth; ++column) PlaceResultAt(x + column, y + row, Cell(column, row));
    TEntity* entity = gPlacement.mEntity;
    if (!entity) return;
    // This record is what MatchAt reads to rank blocks and what NeedsResultAt reads to recognise
    // an overlay already in place.
    SetPatternPlacement(entity, mOwner, this, x, y);
    std::vector<TGridTile*>& covered = CoveredTiles(entity);
    for (TGridTile* tile : covered) tile->UpdateFlags();
    // The piece was created from its first tile; only now does it move to the middle of all its
    // labelled cells.
    entity->SetPosition(gPlacement.mCentre);
    entity->UpdateTransform();
    ChooseSceneryStateFromTiles(entity);
    if (entity->GetDescription() && entity->GetDescription()->IsOfType(6) && !covered.empty() && covered.front()->mRoom)
        NotifyRoomObjectPlaced(covered.front()->mRoom, entity);
}

bool TTilePattern::NeedsResultAt(int column, int row, const TPatternCell& cell) {
    if (!cell.IsResultCell()) return false;
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    if (!tile) return false;
    uint32_t result = GetResultForTile(column, row);
    if (mOverlay) {
        // An overlay counts as present only with the same description, the same rotation and
        // exactly the same x and y. Other overlays on the tile don't matter.
        for (TEntity* piece : tile->mScenery) {
            const TEntityDescription* d = piece->GetDescription();
            const TPatternMatchData* placement = GetPatternPlacement(piece);
            if (d && d->GetDescriptionID() == result && placement && placement->GetPattern() &&
                placement->GetPattern()->mRotation == mRotation && piece->GetPosition().x == gPlacement.mCentre.x &&
                piece->GetPosition().y == gPlacement.mCentre.y)
                return false;
        }
        return true;
    }
    tile->mFlags |= TileFlagRetileMark;
    TEntity* block = tile->mBuildingBlock;
    return !(tile->mDescription && tile->mDescription->GetDescriptionID() == result && block &&
             block->GetDescription() && block->GetDescription()->GetDescriptionID() == result &&
             block->GetPosition().z == tile->mCentre.z &&
             QuaternionToRotationStep(block->GetOrientation().w) == mRotation);
}

void TTilePattern::PlaceResultAt(int column, int row, const TPatternCell& cell) {
    if (!cell.IsResultCell()) return;
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    if (!tile) return;
    uint32_t result = GetResultForTile(column, row);
    TQuaternion orientation = RotationOrientation(mRotation);
    bool createdHere = false;
    // The first result cell creates the piece and the later ones join it. If creation fails, the
    // next result cell tries again.
    if (!gPlacement.mEntity) {
        if (mOverlay) {
            gPlacement.mEntity = CreateEntity(result, tile->mCentre, orientation, NewEntityID());
            if (!gPlacement.mEntity) return;
            gPlacement.mEntity->AddToGame(GetGameSession()->GetPlayers().front());
        } else {
            TEntSceneryDescription* d = FindSceneryDescription(result);
            if (!d) return;
            // The tile takes the description before the block is made, since the creating call is
            // handed only an orientation.
            tile->mDescription = d;
            gPlacement.mEntity = tile->CreateBuildingBlock(orientation);
            if (!gPlacement.mEntity) return;
            createdHere = true;
        }
    }
    TEntity* entity = gPlacement.mEntity;
    if (mOverlay) {
        tile->mScenery.push_back(entity);
    } else {
        if (!createdHere) tile->LinkBuildingBlock(entity);
        tile->mFlags |= TileFlagRetileMark;
    }
    if (mSpecial) tile->mOccupant = entity;
    // The tile that created a building block skips both the link and this list entry. An overlay's
    // first tile is added like the others, because the flag stays false for overlays.
    if (!createdHere) CoveredTiles(entity).push_back(tile);
}

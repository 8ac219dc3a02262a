// The building blocks of tiles: creating, linking and clearing them, and the
// tile flags they give.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

// Description IDs that SetBuildingBlock falls back on; the tile's outdoor flag picks between them.
constexpr uint32_t kDefaultInsideTile = 20000;
constexpr uint32_t kDefaultOutsideTile = 21500;

const TQuaternion kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// Null for a null entity, one without a description, or one whose description is not of type 4;
// that type test is what makes the cast valid.
TEntSceneryDescription* SceneryOf(const TEntity* entity) {
    TEntityDescription* description = entity ? entity->GetDescription() : nullptr;
    return description && description->IsOfType(4) ? static_cast<TEntSceneryDescription*>(description) : nullptr;
}

// A block in blueprint state is judged by its ghost walkability, so the answer for a tile can
// change when its block leaves that state. d must not be null.
bool DescriptionWalkableFor(const TEntSceneryDescription* d, const TEntity* block) {
    return IsObjectInBlueprintState(block) ? d->mIsGhostWalkable : d->mIsWalkable;
}

} // namespace

// The bits line up with TGridTileFlags, so UpdateFlags can OR them straight in. Object and door
// bits need a special description: a finished door gives 0x400 + 0x300 + 0xC0 = 0x7C0 before
// vision and overlay bits, a blueprint door 0x540.
uint32_t GetEntityTileBits(TEntity* entity) {
    TEntSceneryDescription* d = SceneryOf(entity);
    if (!d) return 0;
    uint32_t bits = 0;
    bool blueprint = IsObjectInBlueprintState(entity);
    if (d->mIsSpecial) {
        bits |= 0x400u;
        if (d->IsObjectDescription()) {
            bits |= blueprint ? 0x100u : 0x300u;
            if (d->IsDoorDescription()) bits |= blueprint ? 0x40u : 0xC0u;
        }
    }
    if (d->mIsWallOverlay) {
        const TPatternMatchData* placement = GetPatternPlacement(entity);
        // One bit per rotation: rotation 1 gives 0x1000000. A piece without a placement or pattern
        // counts as rotation 0.
        bits |= 0x800000u << (placement && placement->GetPattern() ? placement->GetPattern()->GetRotation() : 0);
    }
    if (d->mBlocksVision) bits |= 0x800u;
    return bits;
}

// A build order lifts only the solid test; a blocking occupant of type 6 still stops traversal.
bool TGridTile::IsTraversable() const {
    if ((mFlags & TileFlagSolid) && !FindBuildOrderForTile(this)) return false;
    if (mOccupant && mOccupant->GetDescription() && mOccupant->GetDescription()->IsOfType(6) &&
        DescriptionBlocksTiles(mOccupant))
        return false;
    return true;
}

// Depends on the finished-object bit that UpdateFlags gathers. An object in blueprint state
// contributes only 0x100, so it does not raise that bit.
bool TGridTile::IsBlockedByObject() const {
    return (mFlags & TileFlagFinishedObject) && mOccupant && DescriptionBlocksTiles(mOccupant);
}

TEntity* TGridTile::GetOccupantOfType(int type) const {
    return mOccupant && mOccupant->GetDescription() && mOccupant->GetDescription()->IsOfType(type) ? mOccupant
                                                                                                   : nullptr;
}

bool TGridTile::IsWalkable() const { return mDescription && DescriptionWalkableFor(mDescription, mBuildingBlock); }

TPatternSet* TGridTile::GetPatternSet() const { return mDescription ? mDescription->GetPatternSet() : nullptr; }

// Replaces the tile's floor and destroys any occupant. The height goes back to 0 first because
// CreateBuildingBlock places the new entity at mCentre; LinkBuildingBlock then takes the height
// from the entity.
void TGridTile::SetBuildingBlock(TEntSceneryDescription* description) {
    if (mOccupant) mOccupant->Destroy();
    mCentre.z = 0.0f;
    // With no description given, the current one is kept only if it has walls and was constructed
    // from something; otherwise a default is looked up.
    if (!description) {
        description = mDescription;
        if (!description || !description->GetConstructedFrom() ||
            !(description->mHasInternalWalls || description->mHasExternalWalls))
            description = FindSceneryDescription((mFlags & TileFlagOutdoor) ? kDefaultOutsideTile : kDefaultInsideTile);
    }
    if (description) {
        // Goes back a single step, and only to a description that has walls itself.
        TEntSceneryDescription* from = description->GetConstructedFrom();
        if (from && (from->mHasInternalWalls || from->mHasExternalWalls)) description = from;
    }
    mDescription = description;
    if (!description) return;
    CreateBuildingBlock(kIdentity);
}

// Returns null, leaving the old block linked, when there is no description or the entity cannot be
// created. Flags are rebuilt after the scenery state is chosen, since the bits and the walkability
// test depend on whether the block is a blueprint.
TEntity* TGridTile::CreateBuildingBlock(const TQuaternion& orientation) {
    if (!mDescription) return nullptr;
    TEntity* entity = CreateEntity(mDescription->GetDescriptionID(), mCentre, orientation, NewEntityID());
    if (!entity) return nullptr;
    LinkBuildingBlock(entity);
    CoveredTiles(entity).push_back(this);
    entity->AddToGame(GetGameSession()->GetNeutralPlayer());
    ChooseSceneryStateFromTiles(entity);
    UpdateFlags();
    entity->UpdateTransform();
    return entity;
}

// entity must not be null. The link is cleared before each Destroy so that the dying block is no
// longer the tile's, then checked again in case another has been linked meanwhile; three attempts
// keep this from looping forever.
void TGridTile::LinkBuildingBlock(TEntity* entity) {
    for (int attempt = 0; attempt < 3 && mBuildingBlock && mBuildingBlock != entity; ++attempt) {
        TEntity* old = mBuildingBlock;
        mBuildingBlock = nullptr;
        old->Destroy();
    }
    mBuildingBlock = entity;
    mDescription = SceneryOf(entity);
    mCentre.z = entity->GetPosition().z;
    // An unwalkable tile leaves its room unless its description builds on the room's tile set.
    // This test ignores blueprint state, unlike the one in UpdateFlags.
    if (mRoom && mDescription && !mDescription->mIsWalkable && !mDescription->mUseRoomTileSetForBaseTiles)
        RemoveTileFromRoom(mRoom, this);
}

// Derived bits are cleared first and then only added, so a bit whose source has gone disappears.
// Solid, blocked, claimed, construction and binding bits survive through the mask. Call it after
// changing the block, the scenery or their state.
void TGridTile::UpdateFlags() {
    mFlags &= kTileFlagsKeptByUpdate;
    if (mBuildingBlock) {
        const TPatternMatchData* placement = GetPatternPlacement(mBuildingBlock);
        if (placement && placement->GetPattern()) {
            int column = 0, row = 0;
            GetCoords(column, row);
            // The pattern is asked about the cell relative to its placement: a tile in column 12
            // under a placement at column 10 is cell column 2.
            placement->GetPattern()->AddCellRequirements(column - placement->GetColumn(), row - placement->GetRow(),
                                                         this);
        }
    }
    if (mDescription) {
        if (mDescription->mHasExternalWalls) mFlags |= TileFlagExternalWalls;
        if (mDescription->mHasInternalWalls) mFlags |= TileFlagInternalWalls;
        if (mDescription->GetPatternSet() && mDescription->GetPatternSet()->IsOutdoorTileSet())
            mFlags |= TileFlagOutdoor;
    }
    mFlags |= GetEntityTileBits(mBuildingBlock);
    for (TEntity* piece : mScenery) mFlags |= GetEntityTileBits(piece);
    if (mRoom && mBuildingBlock && mDescription && !DescriptionWalkableFor(mDescription, mBuildingBlock) &&
        !mDescription->mUseRoomTileSetForBaseTiles)
        RemoveTileFromRoom(mRoom, this);
}

// Empties the tile but keeps its building block. Pieces and occupant are unlinked before Destroy,
// and the list is read afresh on each pass, so a change to it during Destroy does no harm to the
// loop.
void TGridTile::DestroyContents() {
    while (!mScenery.empty()) {
        TEntity* piece = mScenery.back();
        mScenery.pop_back();
        piece->Destroy();
    }
    if (mOccupant) {
        TEntity* occupant = mOccupant;
        mOccupant = nullptr;
        occupant->Destroy();
    }
    UpdateFlags();
}

void TWorldLayout::InitialiseNewGrid() {
    const TQuaternion identity(1.0f, 0.0f, 0.0f, 0.0f);
    for (int index = 0; index < GetNumTiles(); ++index) {
        TGridTile& tile = mTiles[index];
        if (tile.mBuildingBlock) continue;
        // GetConstructedFrom may be null here, in which case the tile gets a default floor below.
        if (tile.mDescription && tile.mDescription->GetConstructedFrom() != tile.mDescription)
            tile.mDescription = tile.mDescription->GetConstructedFrom();
        if (tile.mDescription)
            tile.CreateBuildingBlock(identity);
        else
            tile.SetBuildingBlock(nullptr);
        PumpLoadingScreen();
    }
    // This pass also reaches the tiles skipped above because they already had a block. Retiling
    // comes last, once the flags of the whole grid are up to date.
    for (int index = 0; index < GetNumTiles(); ++index) mTiles[index].UpdateFlags();
    PumpLoadingScreen();
    RetileArea(0, mWidth - 1, 0, mHeight - 1, false);
}

// --- Entity buckets ---

namespace {

// The circle of an entity's model radius around a position.
void EntityExtent(TEntity* entity, const TVector3& p, float& minX, float& maxX, float& minY, float& maxY) {
    // Yields the square around that circle: radius 1.5 at (10, 4) spans 8.5 to 11.5 and 2.5 to
    // 5.5. Without a description it shrinks to a point.
    float r = entity->GetDescription() ? entity->GetDescription()->GetModelRadius() : 0.0f;
    minX = p.x - r;
    maxX = p.x + r;
    minY = p.y - r;
    maxY = p.y + r;
}

} // namespace

void TWorldLayout::AddEntityToBuckets(TEntity* entity) { AddEntityToBucketsAt(entity, entity->GetPosition()); }

// Uses the entity's present position, so call it before the entity moves; afterwards, pass the old
// position to RemoveEntityFromBucketsAt.
void TWorldLayout::RemoveEntityFromBuckets(TEntity* entity) {
    RemoveEntityFromBucketsAt(entity, entity->GetPosition());
}

void TWorldLayout::AddEntityToBucketsAt(TEntity* entity, const TVector3& position) {
    float minX, maxX, minY, maxY;
    EntityExtent(entity, position, minX, maxX, minY, maxY);
    mEntityBuckets.Add(entity, minX, maxX, minY, maxY);
}

// The extent is worked out again rather than remembered, so the position and model radius must
// match those used when adding.
void TWorldLayout::RemoveEntityFromBucketsAt(TEntity* entity, const TVector3& position) {
    float minX, maxX, minY, maxY;
    EntityExtent(entity, position, minX, maxX, minY, maxY);
    mEntityBuckets.Remove(entity, minX, maxX, minY, maxY);
}

// 0 means in service. A blueprint block passes on its own status if that is 8 or 9, and 8
// otherwise. Two blueprint cases still give 0: a tile in a room whose tile set it uses, and an
// object other than a door on a tile not flagged as planned.
int32_t TGridTile::GetSceneryStateForPieces() const {
    TEntity* block = mBuildingBlock;
    if (!IsObjectInBlueprintState(block)) return 0;
    if (mDescription && mDescription->mUseRoomTileSetForBaseTiles && mRoom) return 0;
    if (!(mFlags & TileFlagPlannedSite) && block->IsKindOf(ET_Object) && !block->IsKindOf(ET_Door)) return 0;
    auto* scenery = dynamic_cast<const TEntScenery*>(block);
    int32_t status = scenery ? scenery->GetStatus() : 8;
    return status == 8 || status == 9 ? status : 8;
}

void TGridTile::RefreshSceneryStates() {
    int32_t status = GetSceneryStateForPieces();
    // A piece's new status may retile and so change the list under us.
    TLibVector<TEntity*> pieces(mScenery.begin(), mScenery.end());
    // The copy holds plain pointers, so each piece is referenced until the loop is over; otherwise
    // a status change that destroys a later piece would leave a dangling pointer.
    for (TEntity* piece : pieces) piece->AddRef();
    for (TEntity* piece : pieces)
        if (piece != mOccupant)
            if (auto* scenery = dynamic_cast<TEntScenery*>(piece)) scenery->SetStatus(status);
    for (TEntity* piece : pieces) piece->Release();
}

/*
 * Lets a henchman lay mines on a picked square and its neighbours, one square at a time.
 * SetTargetPos clears away the earlier mines and fills the tile list; Process then works through
 * that list from the back, walking, playing the planting animation and placing, until it is empty.
 * Process waits until a target has been set. The list is saved, so a half-finished field carries
 * on after a load.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

const uint32_t kPlantMine = TResource::StrToID("plant_mine");
constexpr int32_t kHoldLastFrame = 2;

TGridTile* TileAt(const TVector3& position) {
    return GetWorldGrid().GetTile(int(std::lround(position.x * 0.5f)), int(std::lround(position.y * 0.5f)));
}

// Whether a mine of the description may lie on the tile's ground: anywhere
// when the mine's pattern set accepts any tile set (or it has none), else
// only on a tile set that pattern set lists.
bool MineFitsGround(uint32_t mineDescriptionID, const TGridTile* tile) {
    const TEntSceneryDescription* mine = FindSceneryDescription(mineDescriptionID);
    const TPatternSet* mines = mine ? mine->GetPatternSet() : nullptr;
    if (!mines || mines->IsTileSetIndifferent()) return true;
    const TPatternSet* ground = tile->GetPatternSet();
    return ground && mines->IsFriend(ground->GetOwnID());
}

} // namespace

// The checks run in order, so the later ones can rely on the tile being there. SetTargetPos
// applies the same test to every square it lists.
bool TMineFieldAbility::CanTargetPosition(const TVector3& position) {
    TGridTile* tile = TileAt(position);
    return tile && tile->IsWalkable() && !tile->mOccupant && MineFitsGround(mMineDescriptionID, tile);
}

// Matches by description, so it clears mines of this kind wherever they are and leaves the other
// ability's kind alone.
void TMineFieldAbility::RemoveOldMines() {
    // Destroying a mine may change the table: look again after each one.
    for (bool found = true; found;) {
        found = false;
        TEntity* mine = nullptr;
        // The walk only picks out the first match; destroying waits until it is over, so the table
        // does not change under it.
        EntityHashTable.ForEach([&](TEntity* entity) {
            // The active test matters for ending the loop: a destroyed mine that still counted as
            // active would be found again for ever.
            if (!mine && entity->IsActive() && entity->GetDescription() &&
                entity->GetDescription()->GetDescriptionID() == mMineDescriptionID)
                mine = entity;
        });
        if (mine) {
            mine->Destroy();
            found = true;
        }
    }
}

// Old mines go first, so the tile tests see the ground without them. A new target replaces the old
// list, which ends up with at most nine tiles.
void TMineFieldAbility::SetTargetPos(const TVector3& position) {
    TTargetedAbility::SetTargetPos(position);
    RemoveOldMines();
    mTileToBeMined.clear();
    if (TGridTile* picked = TileAt(position))
        for (int i = 0; i <= 8; ++i) {
            // The picked tile first, then its eight neighbours.
            TGridTile* tile = i == 0 ? picked : picked->GetNeighbour(i - 1);
            if (tile && CanTargetPosition(tile->mCentre)) mTileToBeMined.push_back(tile);
        }
    // Set even when no tile passed; Process then finds the list empty and ends at once instead of
    // waiting.
    mMineTargetSet = true;
}

// Handles one tile over several calls: walk to it, turn and start planting, then place the mine
// once the animation is playing. True means that no tiles are left.
bool TMineFieldAbility::Process(TEntMinion* minion) {
    if (!mMineTargetSet) return false;
    if (mTileToBeMined.empty()) return true;
    // Taking from the back means the neighbours are mined first, the last listed one leading, and
    // the picked tile comes at the end if it passed the test.
    TGridTile* tile = mTileToBeMined.back();
    // The distance is squared, so the henchman must be within 0.01 units of the centre.
    if (TVector3::GetDistSq2d(minion->GetPosition(), tile->mCentre) <= 0.0001f) {
        if (minion->IsAnimationPlaying(kPlantMine)) {
            // The mine goes on the henchman's own square; a square that no
            // longer fits loses its mine but leaves the list all the same.
            const TVector3& at = minion->GetPosition();
            if (TWorldGuiController* controller = GetGameGuiController())
                controller->TestPlacement(int(std::lround(at.x * 0.5f)), int(std::lround(at.y * 0.5f)),
                                          mMineDescriptionID, false, true);
            // Leaving the list here is what stops the same square from being planted again on the
            // next call.
            mTileToBeMined.pop_back();
            mRewardEP = GetAbilityReward(kMineFieldAbility);
            return false;
        }
        int direction = GameRandomFraction() < 0.5f ? 0 : 4;
        // At the edge of the grid there may be no neighbour; the henchman then plants without
        // turning.
        if (TGridTile* next = GetWorldGrid().GetNeighbourTile(tile, direction))
            minion->QueueAction(new TCEntityActionTurnToFace(next->mCentre), 0);
        minion->QueueAction(new TCEntityActionAnim(kPlantMine, kHoldLastFrame, mItemDesc, -FLT_MAX), 0);
        return false;
    }
    // A tile that cannot be reached is dropped, since keeping it at the back would hold up the
    // rest of the list for ever.
    if (minion->CanReach(tile->mCentre))
        minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    else
        mTileToBeMined.pop_back();
    return false;
}

TError TMineFieldAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "MineDescriptionID", "TileToBeMined", "MineTargetSet", "ItemDesc");
        if (key < 0) break;
        if (key == 0) mMineDescriptionID = ReadRecordUnsigned();
        if (key == 1) {
            int column = -1, row = -1;
            // Both numbers must be read and the square must exist; otherwise loading stops here
            // with a failure and the remaining keys are not read.
            TGridTile* tile = std::sscanf(KeywordValue().GetData(), "%d,%d", &column, &row) == 2
                                  ? GetWorldGrid().GetTile(column, row)
                                  : nullptr;
            if (!tile) return TError(TError::Failure);
            mTileToBeMined.push_back(tile);
        }
        if (key == 2) mMineTargetSet = KeywordValueIsTrue();
        if (key == 3) mItemDesc = ReadRecordUnsigned();
    }
    return result;
}

TError TMineFieldAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("MineDescriptionID=%u\n", mMineDescriptionID);
    // Written front to back and appended in the same order by Load, so the mining order survives a
    // save.
    for (TGridTile* tile : mTileToBeMined) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        out.SPrintf("TileToBeMined=%d,%d\n", column, row);
    }
    out.SPrintf("MineTargetSet=%s\nItemDesc=%u\n", mMineTargetSet ? "true" : "false", mItemDesc);
    return result;
}

// Both abilities use the same class and differ just in the two numbers handed to the constructor.
void RegisterMineFieldAbilities() {
    RegisterHenchmanAbilityCreator(TMineFieldAbility::kMineFieldAbility, [](TEntHenchman*) -> TSpecialAbilityOrder* {
        return new TMineFieldAbility(17102, 10068);
    });
    RegisterHenchmanAbilityCreator(TMineFieldAbility::kManTrapsAbility, [](TEntHenchman*) -> TSpecialAbilityOrder* {
        return new TMineFieldAbility(17105, 10144);
    });
}

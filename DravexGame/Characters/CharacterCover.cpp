// Cover and rolling aside: a ranged fighter steps onto a tile beside it
// whose next tile ahead has walls, backs up to them and leans out to shoot;
// under fire it may roll two tiles aside.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "TarnBase/Resources/Resource.h"

using combat::DirectionStep;
using combat::HasCoverWalls;
using combat::TileInDirection;

namespace {

const uint32_t kIntoCoverBack = TResource::StrToID("into_cover_back");
const uint32_t kOutOfCover = TResource::StrToID("out_of_cover");
const uint32_t kCoverIdle = TResource::StrToID("cover_idle");
const uint32_t kCoverAttackLeft = TResource::StrToID("cover_attack_left");
const uint32_t kCoverAttackRight = TResource::StrToID("cover_attack_right");
const uint32_t kRollLeft = TResource::StrToID("roll_left");
const uint32_t kRollRight = TResource::StrToID("roll_right");

constexpr uint32_t kTileNoEntry = 0x80;
// One chance in five, on the low 16 bits of a draw.
constexpr uint32_t kRollChance = 13108;

// The heading octant, an odd one rounded down to the even one before it.
int EvenOctant(int octant) { return octant > 0 && (octant & 1) ? octant - 1 : octant; }

// Any room takes cover; tiles outside rooms give none.
bool AllowsCover(const TGridTile* tile) { return tile->mRoom != nullptr; }

// Open ground to roll over or land on in the next seconds.
bool IsFreeToRollOver(TGridTile* tile) {
    return tile && !tile->IsSolid() && !(tile->mFlags & kTileNoEntry) &&
           !GetWorldGrid().IsTimeSlotReserved(tile->mCentre, 3.0f);
}

} // namespace

TGridTile* TEntCharacter::FindCover() {
    if (!mTarget) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* own = WorldToTile(mPosition);
    TGridTile* targetTile = WorldToTile(mTarget->GetPosition());
    if (!own || !targetTile) return nullptr;
    int octant = EvenOctant(GetFacingOctant());
    const int sides[2] = {(octant + 6) & 7, (octant + 2) & 7};
    for (int side = 0; side < 2; ++side) {
        TGridTile* tile = TileInDirection(own, sides[side]);
        if (!tile || tile->IsSolid() || (tile->mFlags & kTileNoEntry) || !AllowsCover(tile) ||
            grid.HasLineOfSight(targetTile->mCentre, tile->mCentre) || grid.IsTimeSlotReserved(tile->mCentre, 5.0f) ||
            tile->IsCoverSlotUsed(octant) || grid.FindCharacterOnTile(tile->mCentre, this))
            continue;
        mCoverOnRight = side == 1;
        return HasCoverWalls(TileInDirection(tile, octant)) ? tile : nullptr;
    }
    return nullptr;
}

bool TEntCharacter::EnterCover(TGridTile* tile) {
    int octant = EvenOctant(GetFacingOctant());
    if (!tile || !HasCoverWalls(TileInDirection(tile, octant))) return false;
    QueueAction(new TCEntityActionMoveTo(tile->mCentre, 5.0f), 0);
    FreeCoverSlots();
    mCoverTile = WorldToTile(mPosition);
    mCoverData = tile;
    mCoverDirection = octant;
    if (mCoverTile) mCoverTile->SetCoverSlotUsed(octant, true);
    mCoverData->SetCoverSlotUsed(octant, true);
    // Back to the walls.
    QueueAction(new TCEntityActionTurnToFace(tile->mCentre - DirectionStep(octant)), 0);
    QueueAction(new TCEntityActionAnim(kIntoCoverBack, 0x60), 0);
    QueueAction(new TCEntityActionAnim(kCoverIdle, 0), 0);
    return true;
}

void TEntCharacter::CoverAttack() {
    QueueAction(new TCEntityActionAnim(mCoverOnRight ? kCoverAttackRight : kCoverAttackLeft, 0), 2);
    QueueAction(new TCEntityActionAnim(kCoverIdle, 0), 0);
}

void TEntCharacter::LeaveCover() {
    FreeCoverSlots();
    QueueAction(new TCEntityActionAnim(kOutOfCover, 0x60), 1);
}

// The slots go by the direction they were taken in: the character may have
// been turned since.
void TEntCharacter::FreeCoverSlots() {
    if (mCoverDirection >= 0) {
        if (mCoverData) mCoverData->SetCoverSlotUsed(mCoverDirection, false);
        if (mCoverTile) mCoverTile->SetCoverSlotUsed(mCoverDirection, false);
    }
    mCoverTile = nullptr;
    mCoverData = nullptr;
    mCoverDirection = -1;
}

bool TEntCharacter::RollAside() {
    if (!mHasQuadReservation || (GetGameRandom().iRand32() & 0xFFFFu) >= kRollChance) return false;
    if (!HasAnimation(kRollRight) || GetScale(kScaleHealth) <= 0.4f * GetMaxScale(kScaleHealth) ||
        GetScale(kScaleEndurance) <= 0.4f * GetMaxScale(kScaleEndurance) || CountAttackers(true) == 0 ||
        !IsTargetInCone())
        return false;
    int octant = GetFacingOctant();
    if (octant & 1) octant = (octant + (PickGameRandomIndex(2) ? 1 : 7)) & 7;
    TGridTile* own = WorldToTile(mQuadReservation);
    if (!own) return false;
    int quad = own->GetQuadAt(mQuadReservation);
    // Left first, then right: the tile on the way and the landing tile free,
    // the same quad free on landing and the target in sight from there.
    TGridTile* landing[2] = {nullptr, nullptr};
    const int sides[2] = {(octant + 6) & 7, (octant + 2) & 7};
    for (int side = 0; side < 2; ++side) {
        TGridTile* way = TileInDirection(WorldToTile(mPosition), sides[side]);
        TGridTile* land = IsFreeToRollOver(way) ? TileInDirection(way, sides[side]) : nullptr;
        if (IsFreeToRollOver(land) && !land->IsQuadReserved(quad) &&
            GetWorldGrid().HasLineOfSight(land->mCentre, mTarget->GetPosition()))
            landing[side] = land;
    }
    int side = landing[0] && landing[1] ? PickGameRandomIndex(2) : landing[0] ? 0 : landing[1] ? 1 : -1;
    if (side < 0) return false;
    TVector3 spot = landing[side]->GetQuadCentre(quad);
    ReserveQuadAt(spot);
    ClearActions(0);
    QueueAction(new TCEntityActionTurnToFace(spot + DirectionStep(octant)), 0);
    QueueAction(new TCEntityActionAnim(side == 1 ? kRollRight : kRollLeft, 0x860), 1);
    return true;
}

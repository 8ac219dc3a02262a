/*
 * Lets minions steal gold one bar at a time, with the order itself keeping only the timing of its
 * openings. GetPriority opens and closes the order, GetSuitability admits the few that pass the
 * loyalty test and the roll, and Process then works out each thief's next move from what it
 * carries and what stands beside it. As no progress is stored per thief, several can share the
 * order and a loaded one simply carries on. The time of the last opening is saved relative to the
 * frame time and made absolute again in PostLoad.
 */
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"

#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

namespace {

constexpr int32_t kTheftPriority = 3000;
constexpr int32_t kPassesPerOpening = 4;
const TTime kOpeningInterval = TTime::MakeSecondsFromInt(29);
constexpr double kJoinChance = 0.05;

// The free tile round the object's footprint from which a minion can work
// at it: found through the grid, as the object's own tile, which a stash or
// a stack blocks, has no links to follow.
TGridTile* WorkTileOf(TEntObject* object, TEntMinion* minion) {
    return object->FindWorkTile(minion->GetPosition(), minion->GetAccessLevel());
}

// A gold stack must hold at least 2 bars to count, so a stack of 1 is passed over and its last bar
// stays. Other descriptions need only be active with status 0.
bool Usable(TEntObject* object, uint32_t descriptionID) {
    if (!object->IsActive() || object->GetStatus() != 0 || !object->GetDescription() ||
        object->GetDescription()->GetDescriptionID() != descriptionID)
        return false;
    auto* stack = dynamic_cast<TEntGoldStack*>(object);
    return descriptionID != TTheftOrder::kGoldStackDescription || (stack && stack->GetNumGoldBars() > 1);
}

} // namespace

// Asking has a side effect: each call while the order is open uses up one pass. Opened at 100 s,
// it answers 3000 four times, then kPriorityNone until a call comes after 129 s. Don't call it
// just to look at the priority.
int32_t TTheftOrder::GetPriority() {
    TTime now = GetGameTimer().GetFrameTime();
    if (now - mTimeLastChecked > kOpeningInterval) {
        mTimeLastChecked = now;
        mNumFramesToCheck = kPassesPerOpening;
    }
    if (mNumFramesToCheck < 1) return kPriorityNone;
    --mNumFramesToCheck;
    return kTheftPriority;
}

// Returns -1 for a minion that may not join and 0 for one that may, so thieves are not ranked by
// distance.
float TTheftOrder::GetSuitability(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman) || !(minion->GetScale(TEntBuildingBlock::AttributeLoyalty) < 1.0f)) return -1.0f;
    // Dividing by 2 to the 32nd keeps u below 1, the largest draw being 4294967295. A minion asked
    // in all four passes of an opening joins with a chance of 1 - 0.95^4, about 18.5 per cent.
    double u = double(GetGameRandom().iRand32()) / 4294967296.0;
    // Rolled before the object searches, which go through the whole table, so that most candidates
    // cost little.
    if (!(u < kJoinChance)) return -1.0f;
    // Both ends of the trip must be reachable now, or a thief could take a bar with nowhere to
    // bring it.
    return FindObject(kStashDescription, minion, nullptr) && FindObject(kGoldStackDescription, minion, nullptr) ? 0.0f
                                                                                                                : -1.0f;
}

TEntObject* TTheftOrder::FindAdjacentObject(const TEntMinion* minion, uint32_t descriptionID) {
    TWorldLayout& grid = GetWorldGrid();
    int column = grid.WorldXToColumn(minion->GetPosition().x), row = grid.WorldYToRow(minion->GetPosition().y);
    // The straight sides first, then the corners: a work tile may be a corner
    // of the footprint, and a thief sent there must find the object from it.
    const int steps[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (const auto& step : steps) {
        TGridTile* tile = grid.GetTile(column + step[0], row + step[1]);
        // Tiles off the grid come back null, and an object still being built is passed over.
        if (!tile || !(tile->mFlags & TileFlagFinishedObject)) continue;
        auto* object = dynamic_cast<TEntObject*>(tile->mOccupant);
        if (object && object->GetDescription() && object->GetDescription()->GetDescriptionID() == descriptionID)
            return object;
    }
    return nullptr;
}

// Takes the first match in table order, not the nearest. ForEach runs to the end, so the found
// test makes the remaining visits do nothing. The work tile is written only on success and may be
// passed as null.
TEntObject* TTheftOrder::FindObject(uint32_t descriptionID, TEntMinion* minion, TGridTile** workTile) {
    TEntObject* found = nullptr;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (found || !Usable(object, descriptionID)) return;
        TGridTile* tile = WorkTileOf(object, minion);
        if (!tile) return;
        found = object;
        if (workTile) *workTile = tile;
    });
    return found;
}

// Returns true when no object can be reached, which Process passes on to end the minion's part.
// Otherwise the walk and the turn are queued and the next step decides again.
bool TTheftOrder::GoTo(TEntMinion* minion, uint32_t descriptionID) {
    TGridTile* tile = nullptr;
    TEntObject* object = FindObject(descriptionID, minion, &tile);
    if (!object) return true;
    minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    minion->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    return false;
}

bool TTheftOrder::Process(TEntMinion* minion) {
    // Carrying a bar is what tells the second half of the trip from the first.
    if (TEntItem* bar = minion->FindInventoryItem(ItemGoldBar)) {
        if (FindAdjacentObject(minion, kStashDescription)) {
            bar->Destroy();
            return true;
        }
        return GoTo(minion, kStashDescription);
    }
    auto* stack = dynamic_cast<TEntGoldStack*>(FindAdjacentObject(minion, kGoldStackDescription));
    if (!stack) return GoTo(minion, kGoldStackDescription);
    // FindAdjacentObject does not count bars, and other thieves may have emptied the stack during
    // the walk, so the last bar is protected here again.
    if (stack->GetNumGoldBars() < 2) return true;
    stack->SetNumGoldBars(stack->GetNumGoldBars() - 1);
    TGridTile* tile = WorldToTile(stack->GetPosition());
    // The room is told after the count has changed, so that it works from the new number.
    if (auto* room = tile ? dynamic_cast<TEntStrongRoom*>(tile->mRoom) : nullptr) room->UpdateContents();
    auto* bar = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(kGoldBarDescription, NewEntityID()));
    if (!bar) return true;
    bar->AddToGame(stack->GetPlayer());
    minion->AddInventoryItem(bar, 0, TEntItem::CarriedInHand);
    // The minion stays on the order: its next step finds the bar in the inventory and heads for
    // the stash.
    return false;
}

TError TTheftOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    // Checked at 100 s and saved at 112.5 s, this gives -12500 ms, which holds whatever the clock
    // reads after a load.
    TTime offset = mTimeLastChecked - GetGameTimer().GetFrameTime();
    out.SPrintf("TimeLastChecked=%d\nNumFramesToCheck=%d\n", offset.GetIntMilliSeconds(), mNumFramesToCheck);
    // The whole milliseconds drop the frames' fractions of one: the check's
    // age to the microsecond reopens the order in the frame the played-on
    // one does.
    if (offset.GetValue() % 1000 != 0) WriteExactGameTimeAge(&out, "LastChecked", mTimeLastChecked);
    return result;
}

TError TTheftOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // A record with neither time line leaves the offset at 0 and counts as checked now, so the
    // next opening is a full interval away.
    mTimeLastChecked = GetGameTimer().GetFrameTime() + mLoadedOffset;
    mLoadedOffset = TTime::Zero;
    return result;
}

TError TTheftOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    bool exactOffset = false;
    for (;;) {
        int key = MatchKeyword(&filter, 3, "TimeLastChecked", "NumFramesToCheck", "LastChecked");
        if (key < 0) break;
        if (key == 2) {
            // Turned into an offset like the milliseconds, so PostLoad treats both alike.
            mLoadedOffset = ReadExactGameTimeAge() - GetGameTimer().GetFrameTime();
            // Makes the exact value win whichever of the two lines comes first.
            exactOffset = true;
            continue;
        }
        int32_t value = 0;
        if (!ReadKeywordInteger(value)) continue;
        // Made absolute once the level is read, against the frame it plays from.
        if (key == 0 && !exactOffset) mLoadedOffset = TTime::MakeMilliSecondsFromInt(value);
        if (key == 1) mNumFramesToCheck = value;
    }
    return result;
}

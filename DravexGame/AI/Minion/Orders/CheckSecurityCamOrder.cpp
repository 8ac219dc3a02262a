/*
 * Sends minions to look around near the place where an intruder was last seen. CanRespond decides
 * beforehand who is fit to go; Process then gives a minion one walk and one look, and lets it go
 * on its next pass. The list of minions already sent holds a counted reference for each entry,
 * which is released on unassignment or with the order. In a save the entries are entity IDs,
 * turned back into counted pointers by PostLoad.
 */
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"

#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kRoomTypeArmoury = 8;
constexpr uint32_t kArmouryStationIDs[] = {13006, 13046};

const uint32_t& PatrolLookID() {
    static const uint32_t id = TResource::StrToID("patrol_look");
    return id;
}

// The tile at a position by rounding half its coordinates; a solid one is
// replaced by the nearest free tile within two.
TGridTile* StandingTile(const TVector3& position) {
    TWorldLayout& grid = GetWorldGrid();
    // Half the coordinate, rounded to the nearest whole number, is the tile index: x = 6.6 gives
    // 3.3 and column 3, x = 7.0 gives 3.5 and column 4.
    TGridTile* tile = grid.GetTile(int(std::lround(position.x * 0.5f)), int(std::lround(position.y * 0.5f)));
    if (tile && tile->IsSolid()) tile = grid.FindNearestFreeTile(position, position, 2);
    return tile;
}

// Needs both a matching station and an armoury under it: the same object standing in another kind
// of room doesn't count.
bool UsesArmouryStation(TEntMinion* minion) {
    TEntity* object = minion->GetInteractionObject();
    if (!object || !object->GetDescription()) return false;
    uint32_t id = object->GetDescription()->GetDescriptionID();
    if (std::find(std::begin(kArmouryStationIDs), std::end(kArmouryStationIDs), id) == std::end(kArmouryStationIDs))
        return false;
    TGridTile* tile = WorldToTile(object->GetPosition());
    return tile && tile->mRoom && tile->mRoom->GetRoomType() == kRoomTypeArmoury;
}

} // namespace

TCheckSecurityCamOrder::TCheckSecurityCamOrder(TEntCharacter* intruder) : TTargetCharacterOrder(intruder) {
    // Taken once. The intruder may move on afterwards, but the search stays around this place.
    if (intruder) mPositionLastSeen = intruder->GetPosition();
}

TCheckSecurityCamOrder::~TCheckSecurityCamOrder() {
    for (TEntCharacter* minion : mInvestigated) minion->Release();
}

bool TCheckSecurityCamOrder::HasInvestigated(const TEntCharacter* minion) const {
    return std::find(mInvestigated.begin(), mInvestigated.end(), minion) != mInvestigated.end();
}

// Refuses a minion that is the intruder, is incapacitated or is using an armoury station. Its
// present order must also rank below 1200, this order's own priority, and below its best answer to
// the threat. Last, there must be a way to the intruder's tile that its access level allows.
bool TCheckSecurityCamOrder::CanRespond(TEntMinion* minion, TEntCharacter* intruder) {
    if (!minion || minion == intruder || minion->IsIncapacitated() || !intruder) return false;
    int32_t held = minion->GetCurrentOrderPriority();
    if (held >= 1200) return false;
    if (UsesArmouryStation(minion)) return false;
    if (held >= GetBestThreatResponsePriority(minion, intruder)) return false;
    TGridTile* from = WorldToTile(minion->GetPosition());
    // A position can round to a solid tile, for instance close to a wall. The path test needs a
    // free tile at both ends, so the nearest one within two is used.
    if (from && from->IsSolid())
        from = GetWorldGrid().FindNearestFreeTile(minion->GetPosition(), minion->GetPosition(), 2);
    TGridTile* to = StandingTile(intruder->GetPosition());
    if (!from || !to) return false;
    return GetWorldGrid().ArePositionsConnected(from->mCentre, to->mCentre, minion->GetAccessLevel());
}

bool TCheckSecurityCamOrder::ChooseLookPoint(TVector3& point) const {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = WorldToTile(mPositionLastSeen);
    if (!tile) return false;
    if (tile->IsSolid()) {
        int column = int(std::lround(mPositionLastSeen.x * 0.5f)), row = int(std::lround(mPositionLastSeen.y * 0.5f));
        std::vector<TGridTile*> free;
        // Looks at the block of three by three tiles around the rounded position: column 4 and row
        // 7 cover columns 3 to 5 and rows 6 to 8. One of the free tiles is picked at random.
        for (int r = row - 1; r <= row + 1; ++r)
            for (int c = column - 1; c <= column + 1; ++c)
                if (TGridTile* t = grid.GetTile(c, r); t && !t->IsSolid()) free.push_back(t);
        if (!free.empty()) tile = free[size_t(PickGameRandomIndex(int(free.size())))];
    }
    // Still solid when none of the neighbours was free, so there is nowhere to start the walk
    // from.
    if (tile->IsSolid()) return false;
    TGridTile* look = grid.FindRandomWalkTile(tile->mCentre, 6);
    if (!look) return false;
    point = look->mCentre;
    return true;
}

// The first pass records the minion and queues the walk and the look; the second finds it recorded
// and returns true to end its part.
bool TCheckSecurityCamOrder::Process(TEntMinion* minion) {
    if (HasInvestigated(minion)) return true;
    // Recorded before a point is chosen, with the reference that the destructor or
    // OnMinionUnassigned gives back.
    minion->AddRef();
    mInvestigated.push_back(minion);
    TVector3 point;
    if (!ChooseLookPoint(point)) return true;
    minion->QueueAction(new TCEntityActionMoveTo(point, 5.0f), 0);
    minion->QueueAction(new TCEntityActionAnim(PatrolLookID(), 0), 0);
    return false;
}

void TCheckSecurityCamOrder::OnMinionUnassigned(TEntMinion* minion) {
    auto it = std::find(mInvestigated.begin(), mInvestigated.end(), minion);
    // A minion unassigned before its first pass isn't in the list, and then there is no reference
    // to give back.
    if (it != mInvestigated.end()) {
        mInvestigated.erase(it);
        minion->Release();
    }
    TTargetCharacterOrder::OnMinionUnassigned(minion);
}

TError TCheckSecurityCamOrder::Load(TAsciiInFilter& filter) {
    TError result = TTargetCharacterOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "PositionLastSeen", "AlreadyInvestigated");
        if (key < 0) break;
        // "AlreadyInvestigated" may appear many times, one ID each. The IDs are only collected
        // here, since the entities are looked up in PostLoad.
        if (key == 0)
            ReadKeywordVector(&mPositionLastSeen);
        else
            mInvestigatedIDs.push_back(ReadRecordUnsigned());
    }
    return result;
}

TError TCheckSecurityCamOrder::Save(TAsciiOutFilter& out) {
    TError result = TTargetCharacterOrder::Save(out);
    out.SPrintf("PositionLastSeen=%s,%s,%s\n", ExactFloatText(mPositionLastSeen.x).text,
                ExactFloatText(mPositionLastSeen.y).text, ExactFloatText(mPositionLastSeen.z).text);
    for (TEntCharacter* minion : mInvestigated) out.SPrintf("AlreadyInvestigated=%u\n", minion->GetEntityID());
    // Between Load and PostLoad the entries exist only as IDs; writing them too keeps them in a
    // save made at that time.
    for (uint32_t id : mInvestigatedIDs) out.SPrintf("AlreadyInvestigated=%u\n", id);
    return result;
}

TError TCheckSecurityCamOrder::PostLoad() {
    TError result = TTargetCharacterOrder::PostLoad();
    // An ID that no longer finds a character is dropped. The others get the same counted reference
    // that Process takes.
    for (uint32_t id : mInvestigatedIDs)
        if (auto* minion = dynamic_cast<TEntCharacter*>(FindEntity(id))) {
            minion->AddRef();
            mInvestigated.push_back(minion);
        }
    // Left in place, the IDs would be written a second time by Save, beside the resolved minions.
    mInvestigatedIDs.clear();
    return result;
}

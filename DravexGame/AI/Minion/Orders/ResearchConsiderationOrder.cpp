/*
 * Keeps science-class minions going round rooms, considering objects and entering the results at a
 * data bank. Each minion has a record in mData, keyed by entity ID, and Process advances its
 * state: searching, considered, data entered, then searching again. A step queues actions and
 * returns, so positions and facing are tested afresh on the next call. Failed records outlive the
 * assignment as a waiting time, which GetPriority counts down. After a load, PostLoad restores the
 * entities and FindLoadedRooms the visited rooms.
 */
#include "DravexGame/AI/Minion/Orders/ResearchConsiderationOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TCVar<float> Consider_Drain_Decision(
    "Consider_Drain_Decision",
    "Smarts lost by a scientist each time he decides to consider a new object or move to a new room.", 0.5f);
TCVar<float> Consider_Drain_Databank("Consider_Drain_Databank",
                                     "Smarts lost by a scientist each time he enters data into the data bank.", 5.0f);
TCVar<float> Consider_Threshold("Consider_Threshold", "Minimum smarts required to begin research consideration.", 0.0f);
TCVar<float> Consider_FailDelay("Consider_FailDelay",
                                "Time to ignore a minion for after he failed to find anything to consider.", 5.0f);

namespace {

const uint32_t kWritingAnimation = TResource::StrToID("writing on clipboard");
constexpr uint32_t kClipboardAttachment = 10083;
constexpr int kWritingRepeats = 3;
constexpr int32_t kSmarts = 2;
constexpr int32_t kScienceClass = 3;
constexpr float kOnPoint = 0.01f;
constexpr float kFacingTolerance = 0.01f;
const uint32_t kCountedMinionTypes[] = {103, 105, 106, 112};
const int kSearchedTypes[] = {ET_Item, ET_Object};

// The subject is the description's ID, so two objects with the same description are one subject to
// research. It is 0 when there is no entity or description.
uint32_t SubjectOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

TResearchManager* ResearchOf(TEntMinion* minion) {
    TPlayer* player = minion->GetPlayer();
    return player ? player->GetResearch() : nullptr;
}

TResearchManager* LocalResearch() {
    TGameSession* session = GetGameSession();
    TPlayer* local = session ? session->GetLocalPlayer() : nullptr;
    return local ? local->GetResearch() : nullptr;
}

// Only a character as carrier counts; an item carried by anything else can still be considered.
bool IsHeldItem(const TEntity* entity) {
    const auto* item = dynamic_cast<const TEntItem*>(entity);
    return item && item->GetCarrier() && item->GetCarrier()->IsKindOf(ET_Character);
}

// An item on a tile connected to the minion's, or an object with an access
// tile near the minion.
bool IsReachable(TEntMinion* minion, TEntity* entity) {
    if (entity->IsKindOf(ET_Item)) {
        TGridTile* tile = WorldToTile(entity->GetPosition());
        TGridTile* own = WorldToTile(minion->GetPosition());
        return tile && own && GetWorldGrid().AreTilesConnected(tile, own, minion->GetAccessLevel());
    }
    if (entity->IsKindOf(ET_Object))
        return GetAccessTileNear(entity, minion->GetPosition(), minion->GetAccessLevel()) != nullptr;
    return false;
}

TEntRoom* RoomUnder(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile ? tile->mRoom : nullptr;
}

// The entities of the type that stand on the room's tiles, in the order
// the type's instance table holds them.
void EntitiesOnRoomTiles(const TEntRoom* room, int type, std::vector<TEntity*>& list) {
    const std::vector<TGridTile*>& tiles = room->GetTiles();
    for (TEntity* entity : GetInstancesOfType(type)) {
        TGridTile* tile = WorldToTile(entity->GetPosition());
        if (tile && std::find(tiles.begin(), tiles.end(), tile) != tiles.end() &&
            std::find(list.begin(), list.end(), entity) == list.end())
            list.push_back(entity);
    }
}

// Rooms are remembered by ID and not by pointer, so one that has been removed leaves nothing
// dangling in the list.
bool Visited(const std::vector<uint32_t>& rooms, const TEntRoom* room) {
    return std::find(rooms.begin(), rooms.end(), room->GetEntityID()) != rooms.end();
}

} // namespace

TResearchConsiderationOrder::~TResearchConsiderationOrder() { ClearData(); }

void TResearchConsiderationOrder::ClearData() {
    // The records hold counted references, which clearing the map alone would not give back.
    for (auto& entry : mData) SetEnt(entry.second, nullptr);
    mData.clear();
}

void TResearchConsiderationOrder::Cancel() {
    if (!IsDeleted()) ClearData();
    TMinionOrder::Cancel();
}

void TResearchConsiderationOrder::SetEnt(TConsiderData& data, TEntity* entity) {
    // The new reference is taken before the old one is released, so setting the same entity again
    // cannot drop its last reference in between.
    if (entity) entity->AddRef();
    if (data.mEnt) data.mEnt->Release();
    data.mEnt = entity;
}

const TResearchConsiderationOrder::TConsiderData* TResearchConsiderationOrder::FindData(uint32_t minionID) const {
    auto found = mData.find(minionID);
    return found == mData.end() ? nullptr : &found->second;
}

TString TResearchConsiderationOrder::GetStatusText(TEntMinion* minion) const {
    return LookupStatusText(minion && FindData(minion->GetEntityID()) ? "STATUS_CONSIDERINGRESEARCH"
                                                                      : "STATUS_CONSIDERINGCONSIDERATION");
}

// Besides giving a fixed priority this runs the clock of the failed records, one frame step per
// call. It has to be called once a frame for the wait to be right: a wait of 5 seconds at steps of
// 0.02 takes about 250 calls.
int32_t TResearchConsiderationOrder::GetPriority() {
    float elapsed = GetGameTimer().GetFrameStepSeconds();
    for (auto it = mData.begin(); it != mData.end();) {
        if (it->second.mState == StateFailed) {
            it->second.mFailTime -= elapsed;
            if (it->second.mFailTime <= 0.0f) {
                SetEnt(it->second, nullptr);
                // Erasing the record is what lets GetSuitability accept the minion again.
                it = mData.erase(it);
                continue;
            }
        }
        ++it;
    }
    return 55;
}

float TResearchConsiderationOrder::GetSuitability(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman) || minion->GetMinionClass() != kScienceClass) return -1.0f;
    if (minion->GetScale(kSmarts) < Consider_Threshold.Value()) return -1.0f;
    // A record means the minion is already at work here or is sitting out the wait after a
    // failure.
    if (FindData(minion->GetEntityID())) return -1.0f;
    TResearchManager* research = ResearchOf(minion);
    TVector3 position = minion->GetPosition();
    // No minion is taken unless it can reach a data bank now, since a consideration may end there.
    return research && research->FindUsableDataBank(&position, minion->GetAccessLevel()) ? 0.0f : -1.0f;
}

// Half of the counted minions, rounded up: 5 give 3 and 4 give 2. Without a usable data bank
// nobody is asked for.
int32_t TResearchConsiderationOrder::GetRequiredMinions() {
    TResearchManager* research = LocalResearch();
    if (!research || !research->FindUsableDataBank(nullptr, 0)) return 0;
    // The session and the local player exist here, because LocalResearch found a manager through
    // them.
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    int32_t n = 0;
    for (uint32_t type : kCountedMinionTypes) n += local->GetTypeCounts().GetCountByDescriptionID(type);
    return (n + 1) / 2;
}

void TResearchConsiderationOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    auto found = mData.find(minion->GetEntityID());
    if (found != mData.end()) {
        // A record already there, such as one read by Load, starts again from searching but keeps
        // its entity and its visited rooms.
        found->second.mState = StateSearching;
        return;
    }
    TConsiderData& data = mData[minion->GetEntityID()];
    data.mFailTime = Consider_FailDelay.Value();
}

void TResearchConsiderationOrder::OnMinionUnassigned(TEntMinion* minion) {
    auto found = mData.find(minion->GetEntityID());
    if (found != mData.end()) {
        TConsiderData& data = found->second;
        if (data.mEnt) {
            // An entity still held means the consideration was broken off, so it is ended with
            // false. This comes before the release because the subject is read from the entity.
            if (TResearchManager* research = ResearchOf(minion))
                research->EndConsideration(SubjectOf(data.mEnt), false);
            SetEnt(data, nullptr);
        }
        // A failed record must stay, or the minion could be taken again at once. Only its room
        // lists go, so that the next failure-free search may revisit them.
        if (data.mState == StateFailed) {
            data.mVisitedRooms.clear();
            data.mLoadedRoomTiles.clear();
        } else {
            mData.erase(found);
        }
    }
    TMinionOrder::OnMinionUnassigned(minion);
}

// Returns true when the minion is done, whether it finished, failed or has no record or research
// manager to work with.
bool TResearchConsiderationOrder::Process(TEntMinion* minion) {
    auto found = mData.find(minion->GetEntityID());
    if (found == mData.end()) return true;
    TConsiderData& data = found->second;
    TResearchManager* research = ResearchOf(minion);
    if (!research) return true;
    switch (data.mState) {
    case StateSearching: ProcessSearching(minion, data, research); break;
    case StateConsidered: ProcessConsidered(minion, data, research); break;
    // The interaction with the data bank was queued on the step before, so the subject can now be
    // closed.
    case StateDataEntered: {
        uint32_t subject = SubjectOf(data.mEnt);
        research->EndConsideration(subject, true);
        // A subject with a combination available is put forward; one without is blacklisted.
        if (research->HasAvailableCombination(subject))
            research->SuggestSubject(subject, true);
        else
            research->Blacklist(subject);
        minion->AdjustAttribute(kSmarts, -Consider_Drain_Databank.Value());
        SetEnt(data, nullptr);
        // The minion stays on the order and looks for its next object.
        data.mState = StateSearching;
        break;
    }
    default: break;
    }
    return data.mState == StateFinished || data.mState == StateFailed;
}

// The place to stand is an item's own tile or an access tile of an object. It is worked out on
// each searching step, so an entity picked up or cut off since it was chosen gives null.
TGridTile* TResearchConsiderationOrder::FindConsiderationTile(TEntMinion* minion, TEntity* entity) const {
    if (!(entity->GetFlags() & TEntity::FlagCounted) || IsHeldItem(entity)) return nullptr;
    if (entity->IsKindOf(ET_Item)) {
        TGridTile* tile = WorldToTile(entity->GetPosition());
        TGridTile* own = WorldToTile(minion->GetPosition());
        return tile && own && GetWorldGrid().AreTilesConnected(tile, own, minion->GetAccessLevel()) ? tile : nullptr;
    }
    if (entity->IsKindOf(ET_Object)) return GetAccessTileNear(entity, minion->GetPosition(), minion->GetAccessLevel());
    return nullptr;
}

namespace {

// A quad of the tile for the minion, kept from one step to the next so that
// two minions at one tile stand apart; the tile's centre when every quad is
// taken.
TVector3 ConsiderationSpot(TEntMinion* minion, TGridTile* tile) {
    if (minion->HasQuadReservation() && WorldToTile(minion->GetQuadReservationPosition()) == tile)
        return minion->GetQuadReservationPosition();
    TVector3 centre;
    return minion->ReserveQuadInTile(tile, centre) ? centre : tile->mCentre;
}

} // namespace

// One call does one of these steps: walk to the object, turn to it, or write. If nothing in the
// room can be considered, the minion is sent elsewhere instead.
void TResearchConsiderationOrder::ProcessSearching(TEntMinion* minion, TConsiderData& data,
                                                   TResearchManager* research) {
    if (!data.mEnt) {
        if (TEntity* found = FindObjectToConsider(minion, research)) {
            // The entity stays in the record over the following calls, so the Smarts are paid once
            // per object and not on each step towards it.
            SetEnt(data, found);
            research->BeginConsideration(SubjectOf(found));
            minion->AdjustAttribute(kSmarts, -Consider_Drain_Decision.Value());
        }
    }
    if (!data.mEnt) {
        MoveToAnotherRoom(minion, data);
        return;
    }
    TGridTile* tile = FindConsiderationTile(minion, data.mEnt);
    if (!tile) {
        // Finishing leaves the entity in the record; OnMinionUnassigned then ends its
        // consideration as broken off.
        data.mState = StateFinished;
        return;
    }
    TVector3 spot = ConsiderationSpot(minion, tile);
    if (!minion->IsWithinRadius2D(spot, kOnPoint)) {
        minion->QueueAction(new TCEntityActionMoveTo(spot, 5.0f), 0);
        return;
    }
    TVector3 facing;
    minion->GetOrientation().GetUnitYRotVector(facing);
    TVector3 target = data.mEnt->GetPosition();
    // The angle is tested only once the minion is on the spot, because walking there changes it.
    if (std::fabs(SignedAngleTo(minion->GetPosition(), target, facing)) <= kFacingTolerance) {
        for (int i = 0; i < kWritingRepeats; ++i)
            minion->QueueAction(new TCEntityActionAnim(kWritingAnimation, 0, kClipboardAttachment), 2);
        // The state moves on when the writing is queued, not when it ends; the next Process call
        // acts on it.
        data.mState = StateConsidered;
    } else {
        minion->QueueAction(new TCEntityActionTurnToFace(target), 0);
    }
}

// Only the consideration that the manager calls the last for its subject leads to the data bank.
void TResearchConsiderationOrder::ProcessConsidered(TEntMinion* minion, TConsiderData& data,
                                                    TResearchManager* research) {
    uint32_t subject = SubjectOf(data.mEnt);
    if (!research->IsLastConsideration(subject)) {
        // Ended with true as a completed consideration, after which the minion searches on without
        // a visit to the bank.
        research->EndConsideration(subject, true);
        SetEnt(data, nullptr);
        data.mState = StateSearching;
        return;
    }
    TVector3 position = minion->GetPosition();
    TEntObject* bank = research->FindUsableDataBank(&position, minion->GetAccessLevel());
    // The bank found at assignment may since have become unusable or out of reach, so it is looked
    // up again.
    if (!bank) {
        data.mState = StateFinished;
        return;
    }
    TInteractionSlot* slot = bank->GetInteractionSlot(0);
    THotspot* hotspot = bank->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName);
    TVector3 point = hotspot ? EntityLocalToWorld(*hotspot, *bank) : bank->GetPosition();
    TVector3 forward(0.0f, 1.0f, 0.0f);
    if (hotspot)
        forward = EntityLocalDirectionToWorld(*hotspot, *bank);
    else
        bank->GetOrientation().GetUnitYRotVector(forward);
    // A point one unit along the slot's direction, so the facing test checks that the minion looks
    // the way the slot does. From (10, 0, 4) with forward (0, 0, 1) it is (10, 0, 5).
    TVector3 ahead(point.x + forward.x, point.y + forward.y, point.z + forward.z);
    // All of this must hold on the same call. Otherwise the approach is queued and the state
    // stays, so the next call chooses a bank and tests again.
    if (!slot->IsInUse() && !slot->mBlocked && !slot->mExcluded && minion->IsWithinRadius2D(point, kOnPoint) &&
        !NeedsToTurnToFace(minion, ahead)) {
        minion->QueueAction(new TCEntityActionInteract(bank->GetEntityID(), 0), 2);
        data.mState = StateDataEntered;
        return;
    }
    minion->QueueApproachInteractionSlot(bank, 0);
}

// Takes the first match, not the nearest: items come before objects, each in table order. Only the
// minion's own room is searched.
TEntity* TResearchConsiderationOrder::FindObjectToConsider(TEntMinion* minion, TResearchManager* research) const {
    TEntRoom* room = RoomUnder(minion->GetPosition());
    if (!room) return nullptr;
    std::vector<TEntity*> list;
    for (int type : kSearchedTypes) EntitiesOnRoomTiles(room, type, list);
    int32_t minionType = minion->GetMinionDescription() ? minion->GetMinionDescription()->GetMinionTypeIndex() : -1;
    for (TEntity* entity : list) {
        if (!(entity->GetFlags() & TEntity::FlagCounted) || entity->IsKindOf(ET_Character) || IsHeldItem(entity))
            continue;
        const auto* block = dynamic_cast<const TEntBuildingBlockDescription*>(entity->GetDescription());
        // Building blocks can be limited to certain minion types; an entity with another kind of
        // description passes.
        if (block && !block->GetConsidererClassMatches(minionType)) continue;
        if (!research->CanConsider(SubjectOf(entity)) || !IsReachable(minion, entity)) continue;
        return entity;
    }
    return nullptr;
}

// The border shuffle draws from the C runtime's rand(): it only spreads
// the minions' routes and never decides anything the game must repeat.
void TResearchConsiderationOrder::MoveToAnotherRoom(TEntMinion* minion, TConsiderData& data) {
    TVector3 position = minion->GetPosition();
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* free = grid.FindNearestFreeTile(position, position, 2);
    // With no free tile the room under the minion is still noted as visited, but the search fails
    // just below.
    TEntRoom* room = free ? free->mRoom : RoomUnder(position);
    if (room && !Visited(data.mVisitedRooms, room)) data.mVisitedRooms.push_back(room->GetEntityID());
    if (!free || !room) {
        data.mState = StateFailed;
        data.mFailTime = Consider_FailDelay.Value();
        return;
    }
    int level = minion->GetAccessLevel();
    std::vector<TGridTile*> border;
    // Collects the tiles just outside the room across its four sides. A tile that touches the room
    // on two sides is listed twice and is so a little more likely to come first.
    for (TGridTile* tile : room->GetTiles())
        for (int direction : {0, 2, 4, 6})
            if (TGridTile* next = tile->GetNeighbour(direction); next && next->mRoom != room) border.push_back(next);
    // Each entry swaps with one at or before it: at i = 3 the remainder by 4 picks 0 to 3.
    for (size_t i = 1; i < border.size(); ++i) std::swap(border[i], border[size_t(std::rand()) % (i + 1)]);
    TGridTile* target = nullptr;
    for (TGridTile* tile : border)
        if (tile->mRoom && !Visited(data.mVisitedRooms, tile->mRoom) && grid.AreTilesConnected(tile, free, level)) {
            target = tile;
            break;
        }
    // When no unvisited room borders this one, the areas of the access set are tried, which can
    // lie farther off. The level is clamped to index the sets: -1 gives 0 and 5 gives 2.
    if (!target && free->mArea) {
        TAccessSet* set = free->mArea->mAccessSets[std::min(std::max(level, 0), 2)];
        if (set)
            for (TGridArea* area : set->mAreas) {
                if (!area->GetRoom() || Visited(data.mVisitedRooms, area->GetRoom())) continue;
                // An area with no free tile leaves target null, and the loop goes on to the next.
                if ((target = area->PickFreeTile(1))) break;
            }
    }
    if (target) {
        minion->QueueAction(new TCEntityActionMoveTo(target->mCentre, 0.0f), 0);
    } else {
        // With every reachable room visited the minion fails and must wait before it is taken
        // again.
        data.mState = StateFailed;
        data.mFailTime = Consider_FailDelay.Value();
    }
    // Paid even when no room was found; only the early return above costs nothing.
    minion->AdjustAttribute(kSmarts, -Consider_Drain_Decision.Value());
}

// The count comes first because Load reads exactly that many records, each opened by its MinionID
// line.
TError TResearchConsiderationOrder::Save(TAsciiOutFilter& out) {
    TMinionOrder::Save(out);
    out.SPrintf("NumConsiderData=%d\n", int(mData.size()));
    for (const auto& [id, data] : mData) {
        out.SPrintf("MinionID=%u\n", id);
        out.SPrintf("State=%d\n", int(data.mState));
        if (data.mEnt) out.SPrintf("Ent=%u\n", data.mEnt->GetEntityID());
        for (size_t at = 0; at < data.mVisitedRooms.size(); ++at) SaveVisitedRoom(out, data, at);
        // Nine significant digits bring a float back unchanged.
        if (data.mState == StateFailed) out.SPrintf("FailTime=%.9g\n", double(data.mFailTime));
    }
    return TError(0);
}

namespace {

// The room's first tile in the grid's order: the same tile for the room a
// load makes again over the same tiles.
int32_t FirstTileIndex(const TEntRoom& room) {
    TWorldLayout& grid = GetWorldGrid();
    // Stays -1 for a room without tiles. For tiles 40, 12 and 33 the result is 12.
    int32_t first = -1;
    for (const TGridTile* tile : room.GetTiles()) {
        const int32_t index = grid.GetTileIndex(tile);
        if (first < 0 || index < first) first = index;
    }
    return first;
}

} // namespace

void TResearchConsiderationOrder::SaveVisitedRoom(TAsciiOutFilter& out, const TConsiderData& data, size_t at) {
    const uint32_t id = data.mVisitedRooms[at];
    // A zero is a place Load left for a room known only by its tile. If it has not been resolved
    // yet, the tile read is written back.
    if (id == 0) {
        for (const auto& [place, tile] : data.mLoadedRoomTiles)
            if (place == at) out.SPrintf("SearchedRoomTile=%d\n", int(tile));
        return;
    }
    auto* room = dynamic_cast<TEntRoom*>(FindEntity(id));
    // A room that is not saved itself cannot be found by its ID after a load, so it is recorded by
    // a tile. Saved rooms, and IDs that no longer lead to a room, are written as IDs.
    const int32_t tile = room && !room->ShouldSave() ? FirstTileIndex(*room) : -1;
    if (tile >= 0)
        out.SPrintf("SearchedRoomTile=%d\n", int(tile));
    else
        out.SPrintf("VisitedRoom=%u\n", id);
}

// Must run once the loaded rooms stand on their tiles, since it reads the room from each tile.
void TResearchConsiderationOrder::FindLoadedRooms() {
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders())
            if (auto* consideration = dynamic_cast<TResearchConsiderationOrder*>(order))
                consideration->FindLoadedRoomsOfOrder();
}

// Each room read by its tile is the room now there; one the load did not
// make again (or met twice) is gone from the list.
void TResearchConsiderationOrder::FindLoadedRoomsOfOrder() {
    TWorldLayout& grid = GetWorldGrid();
    for (auto& entry : mData) {
        TConsiderData& data = entry.second;
        for (const auto& [place, index] : data.mLoadedRoomTiles) {
            const TGridTile* tile = grid.GetTileByIndex(index);
            if (tile && tile->mRoom && !Visited(data.mVisitedRooms, tile->mRoom))
                data.mVisitedRooms[place] = tile->mRoom->GetEntityID();
        }
        data.mLoadedRoomTiles.clear();
        // The zeros go only after the loop: removing them earlier would shift the places the tile
        // pairs refer to.
        std::erase(data.mVisitedRooms, 0u);
    }
}

namespace {
// More records than minions could ever be on one island.
constexpr int32_t kMaxConsiderData = 65536;
} // namespace

TError TResearchConsiderationOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    // A record without this line is accepted and simply leaves no minion data.
    if (MatchKeyword(&filter, 1, "NumConsiderData") != 0) return result;
    int32_t count = 0;
    if (!ReadKeywordInteger(count) || count < 0 || count > kMaxConsiderData) {
        ReportKeywordError("NumConsiderData %d is out of range", int(count));
        return TError(kErrFail);
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t minionID = 0;
        if (MatchKeyword(&filter, 1, "MinionID") != 0 || !ReadKeywordInteger(minionID)) {
            ReportKeywordError("a MinionID line was expected");
            return TError(kErrFail);
        }
        TConsiderData data;
        data.mFailTime = Consider_FailDelay.Value();
        // Takes the lines of one record in whatever order they come, until a keyword outside the
        // list, such as the next MinionID.
        for (;;) {
            int key = MatchKeyword(&filter, 5, "State", "Ent", "VisitedRoom", "FailTime", "SearchedRoomTile");
            if (key < 0) break;
            int32_t value = 0;
            if (key == 0 && ReadKeywordInteger(value)) data.mState = value;
            // Only the ID is kept here; PostLoad turns it into an entity and takes the reference.
            if (key == 1 && ReadKeywordInteger(value)) data.mEntID = uint32_t(value);
            if (key == 2 && ReadKeywordInteger(value)) data.mVisitedRooms.push_back(uint32_t(value));
            if (key == 3) ReadKeywordFloat(data.mFailTime);
            if (key == 4 && ReadKeywordInteger(value)) {
                // The pair keeps the index of the zero pushed next, which holds the room's place
                // in the order of visits. After one VisitedRoom line, tile 12 gives the pair (1,
                // 12).
                data.mLoadedRoomTiles.emplace_back(uint32_t(data.mVisitedRooms.size()), value);
                data.mVisitedRooms.push_back(0);
            }
        }
        // A failed record keeps the rest of its wait: dropped, its minion
        // would search again (and pay Smarts for it) at once after a load.
        // A record naming no minion (an ID of 0 or below) is dropped: kept,
        // it would be written back as an unsigned ID no load reads.
        if (minionID > 0) mData[uint32_t(minionID)] = data;
    }
    return result;
}

TError TResearchConsiderationOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    for (auto& entry : mData) {
        uint32_t id = entry.second.mEntID;
        // Clearing the ID makes a repeated call leave the entity alone. An ID that finds nothing
        // sets a null entity.
        entry.second.mEntID = 0;
        if (id) SetEnt(entry.second, FindEntity(id));
    }
    return result;
}

/*
 * Scores and runs the exploring actions of an agent: looking, walking to frontier tiles, entering
 * rooms, scanning, wandering, crawling and hanging out. For the actions that need a target,
 * Evaluate chooses one from the group's memory, the explored ground or the neighbouring areas,
 * keeps it in the action and returns a rating, 0 when it finds none. Start then turns the kept
 * target into queued moves, turns and animations, so it relies on an earlier Evaluate or Load.
 * Finishing a look marks ground as explored for the whole group, which changes what later
 * evaluations find. Targets are saved as positions and looked up in the grid again on loading.
 */
#include "DravexGame/AI/Agent/AgentActionsSearch.h"

#include "DravexGame/AI/Agent/AgentActionSupport.h"
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/CrawlSpaces.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <set>
#include <vector>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kRoomTypeCorridor = 0;
constexpr int kRoomTypeOutdoors = 21;
// Looking is tried across neighbour links up to this level whatever the agent's own access level
// is, while wandering and hanging out pass the agent's own level.
constexpr int kHighestAccessLevel = 2;

// The even ones of the eight neighbour directions that the scan below steps through; the odd ones
// are not tried when looking for unexplored ground.
const int kStraightDirections[4] = {0, 2, 4, 6};

// The rating depends on the agent's own three modifiers as well as on the entry, so two agents
// sharing one memory can rank the same rooms differently.
float RoomInterest(TEntAgent* agent, const AgentRoomMemoryEntry& entry) {
    const float modifiers[3] = {agent->GetModifier(0), agent->GetModifier(1), agent->GetModifier(2)};
    return entry.GetRoomInterest(modifiers);
}

// The memory belongs to the group and can be null; the callers treat that as having nothing to
// explore, except ScoreArea, which still gives the area its lowest useful score.
TAgentMemory* MemoryOf(TEntAgent* agent) { return agent->GetGroupMemory(); }

// The entries of the rooms the memory knows and has not searched yet, in
// memory order: a room the group has searched is not checked out again.
std::vector<AgentRoomMemoryEntry*> KnownRoomEntries(const TAgentMemory& memory) {
    const std::set<TEntRoom*>& known = memory.GetKnownRooms();
    // These are borrowed pointers into entries the memory keeps, so the list is meant for use
    // within one evaluation and not for storing.
    std::vector<AgentRoomMemoryEntry*> entries;
    for (const auto& entry : memory.GetRoomEntries())
        if (entry->mRoom && known.count(entry->mRoom)) entries.push_back(entry.get());
    return entries;
}

// "Position=x, y" of a tile centre, and the tile back from such a line.
void SaveTilePosition(TAsciiOutFilter& out, const TGridTile* tile) {
    // The tile is stored by its centre, not by pointer; x and y are enough because the lookup on
    // loading goes by ground position.
    TVector3 centre = tile ? tile->mCentre : TVector3(0.0f, 0.0f, 0.0f);
    out.SPrintf("Position=%s, %s\n", ExactFloatText(centre.x).text, ExactFloatText(centre.y).text);
}

// Reads the values of the current line, so it must be called right after the Position keyword has
// matched.
TGridTile* LoadTilePosition() {
    TVector3 position(0.0f, 0.0f, 0.0f);
    ReadActionPosition(position);
    return WorldToTile(position);
}

// Reads on as long as Position lines follow; when there are several, the last one sets the tile.
// With none, the tile keeps its value.
TError LoadPositionKey(TAsciiInFilter& filter, TGridTile*& tile) {
    while (MatchKeyword(&filter, 1, "Position") == 0) tile = LoadTilePosition();
    return kErrOk;
}

// Goes through the action queue so that the animation follows the walk and turn queued before it,
// instead of starting at once as a direct PlayAnimation would.
void QueueAnim(TEntAgent* agent, const char* name) {
    agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), 0);
}

} // namespace

// --- Look at an area ---

TGridTile* TAgentActionLookAtArea::FindLookTile(TEntAgent* agent, TEntRoom* room) const {
    TAgentMemory* memory = MemoryOf(agent);
    if (!memory || memory->HasSearchedRoom(room)) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    float range = agent->GetFOVRange();
    // Works outwards from explored tiles: a candidate must lie straight beside one, be open and
    // still be unexplored by the group. The neighbour itself is not required to belong to this
    // room.
    for (TGridTile* tile : room->GetTiles()) {
        if (!agent->IsPositionExploredByGroup(tile->mCentre)) continue;
        for (int direction : kStraightDirections) {
            TGridTile* next = grid.GetNeighbourTile(tile, direction);
            if (!next || next->IsSolid() || agent->IsPositionExploredByGroup(next->mCentre)) continue;
            // The distance comes squared, so its root is compared with the range; the line of
            // sight is only tested for tiles within that range.
            bool seen = std::sqrt(GroundDistanceSquared(next->mCentre, agent->GetPosition())) < range &&
                        grid.HasLineOfSight(agent->GetPosition(), next->mCentre);
            if (seen) return next;
            // The first unexplored open neighbour decides for this tile. If direction 0 holds one
            // that is out of sight, directions 2, 4 and 6 are skipped and the search goes on with
            // the room's next tile.
            break;
        }
    }
    return nullptr;
}

float TAgentActionLookAtArea::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || !own->mArea || !own->mRoom) return 0.0f;
    std::vector<TEntRoom*> rooms;
    TAgentMemory* memory = MemoryOf(agent);
    // The agent's own room is put into the list before its neighbours are looked up, and the loop
    // below stops at the first room that yields a tile.
    if (memory && !memory->HasSearchedRoom(own->mRoom)) rooms.push_back(own->mRoom);
    own->mRoom->FindReachableNeighbourRooms(agent->GetPosition(), rooms, kHighestAccessLevel);
    for (TEntRoom* room : rooms)
        if ((mTarget = FindLookTile(agent, room)) != nullptr) return 1.0f;
    return 0.0f;
}

// Needs neither an area under the agent nor a check of the memory here, since FindLookTile returns
// null without a memory or for a searched room.
float TAgentActionLookAtAreaInRoom::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || !own->mRoom) return 0.0f;
    mTarget = FindLookTile(agent, own->mRoom);
    return mTarget ? 1.0f : 0.0f;
}

void TAgentActionLookAtArea::Start(TEntAgent* agent) {
    // The angle says how far the look is turned from the body. It stays 0 when the agent turns
    // round completely, because Finish then explores straight along the new facing.
    mAngle = 0.0f;
    if (!mTarget) return;
    TVector3 facing;
    agent->GetOrientation().GetUnitYRotVector(facing);
    if (IsBehind(agent->GetPosition(), mTarget->mCentre, facing)) {
        agent->QueueAction(new TCEntityActionTurnToFace(mTarget->mCentre), 0);
        return;
    }
    // The body keeps its facing here and only the animation looks aside, so the angle must carry
    // the side to Finish: a target on the right gives +90 degrees, any other gives -90.
    bool right = IsRightOf(agent->GetPosition(), mTarget->mCentre, facing);
    mAngle = right ? float(M_PI / 2) : -float(M_PI / 2);
    agent->PlayAnimation(TResource::StrToID(right ? "look_right" : "look_left"), 0);
}

void TAgentActionLookAtArea::Finish(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    if (!group) return;
    group->ExploreFromMember(agent, mAngle);
    // The target is marked on its own in case the view explored from the agent does not cover it;
    // otherwise the next evaluation could choose the same tile again.
    if (mTarget) group->ExplorePosition(mTarget->mCentre);
}

// Both keys may come in either order and the first unknown one ends the reading. Finish needs both
// values, so a look under way can be completed after loading.
TError TAgentActionLookAtArea::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Angle", "Position");
        if (key < 0) return kErrOk;
        if (key == 0)
            ReadKeywordFloat(mAngle);
        else
            mTarget = LoadTilePosition();
    }
}

TError TAgentActionLookAtArea::Save(TAsciiOutFilter& out) {
    out.SPrintf("Angle=%s\n", ExactFloatText(mAngle).text);
    SaveTilePosition(out, mTarget);
    return kErrOk;
}

// --- Check out an area ---

float TAgentActionCheckOutArea::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TAgentMemory* memory = MemoryOf(agent);
    if (!memory) return 0.0f;
    float best = -FLT_MAX;
    std::vector<TGridTile*> list;
    for (AgentRoomMemoryEntry* entry : KnownRoomEntries(*memory)) {
        TEntRoom* room = entry->mRoom;
        if (!agent->CanReach(room->GetPosition())) continue;
        float interest = RoomInterest(agent, *entry);
        // Collects up to three candidates. With interests 50, 45, 80, 75 and 90 in memory order,
        // 45 joins because it is within 10 of 50, 80 joins as a new best, 75 is refused because
        // the list is full, and 90 joins and pushes out the oldest, 50. A room without a frontier
        // tile never raises the best.
        if (!(interest > best || (list.size() < 3 && interest > best - 10.0f))) continue;
        TGridTile* tile = agent->FindFrontierTile(room->GetTiles());
        if (!tile) continue;
        best = std::max(best, interest);
        list.push_back(tile);
        if (list.size() > 3) list.erase(list.begin());
    }
    if (list.empty()) return 0.0f;
    // The choice among the candidates is random, but the rating uses the best interest whichever
    // tile is picked: 90 gives 0.45, and 200 or more gives 1.
    mTarget = PickRandom(list);
    return std::min(best, 200.0f) / 200.0f;
}

float TAgentActionCheckOutAreaInRoom::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TGridTile* own = WorldToTile(agent->GetPosition());
    TEntRoom* room = own ? own->mRoom : nullptr;
    if (!room || !(mTarget = agent->FindFrontierTile(room->GetTiles()))) return 0.0f;
    // Proper indoor rooms rate twice as high as corridors and outdoor ground.
    return !room->IsOutdoorTileSet() && room->GetRoomType() != kRoomTypeCorridor ? 1.0f : 0.5f;
}

float TAgentActionCheckOutRandomUnexploredArea::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TAgentMemory* memory = MemoryOf(agent);
    if (!memory) return 0.0f;
    for (AgentRoomMemoryEntry* entry : KnownRoomEntries(*memory)) {
        TEntRoom* room = entry->mRoom;
        // Both sides are squared, so this keeps rooms less than 100 units away without taking a
        // root.
        if (GroundDistanceSquared(room->GetPosition(), agent->GetPosition()) >= 100.0f * 100.0f) continue;
        if (!agent->CanReach(room->GetPosition())) continue;
        // The first room that fits wins, in memory order; the random part is the rating, which
        // changes from one evaluation to the next.
        if ((mTarget = agent->FindFrontierTile(room->GetTiles())) != nullptr) return GameRandomFraction();
    }
    return 0.0f;
}

void TAgentActionCheckOutArea::Start(TEntAgent* agent) { QueueMoveToFreeQuad(agent, mTarget); }

bool TAgentActionCheckOutArea::IsFinished(TEntAgent* agent) {
    if (!agent->HasActions()) return true;
    // Exploration is shared by the group, so another member may uncover the ground beside the
    // target first; the walk then has no purpose left and ends early.
    return !HasUnexploredOpenNeighbour(agent, mTarget);
}

TError TAgentActionCheckOutArea::Load(TAsciiInFilter& filter) { return LoadPositionKey(filter, mTarget); }

TError TAgentActionCheckOutArea::Save(TAsciiOutFilter& out) {
    SaveTilePosition(out, mTarget);
    return kErrOk;
}

TError TAgentActionCheckOutRandomUnexploredArea::Load(TAsciiInFilter& filter) {
    return LoadPositionKey(filter, mTarget);
}

TError TAgentActionCheckOutRandomUnexploredArea::Save(TAsciiOutFilter& out) {
    WriteActionPosition(out, "Position", mTarget ? mTarget->mCentre : TVector3(0.0f, 0.0f, 0.0f));
    return kErrOk;
}

// --- Enter a room ---

bool TAgentActionEnterRoom::TargetFreeTileOf(TGridArea* area) {
    // Accepts a null area. The position is only written on success, so a failed call leaves the
    // earlier one in place.
    TGridTile* tile = area ? area->PickFreeTile(1) : nullptr;
    if (!tile) return false;
    mPosition = tile->mCentre;
    return true;
}

float TAgentActionEnterRoom::Evaluate(TEntAgent* agent) {
    TAgentMemory* memory = MemoryOf(agent);
    if (!memory) return 0.0f;
    TGridTile* own = WorldToTile(agent->GetPosition());
    TEntRoom* ownRoom = own ? own->mRoom : nullptr;
    float best = -FLT_MAX;
    float bestDistance = FLT_MAX;
    TGridArea* chosen = nullptr;
    for (AgentRoomMemoryEntry* entry : KnownRoomEntries(*memory)) {
        TEntRoom* room = entry->mRoom;
        if (room == ownRoom) continue;
        float interest = RoomInterest(agent, *entry);
        if (interest < best) continue;
        float distance = GroundDistanceSquared(agent->GetPosition(), room->GetPosition());
        for (TGridArea* area : room->GetSubRooms()) {
            // Higher interest wins, and equal interest goes to the nearer room. After interest 60
            // at squared distance 400, another 60 at 100 replaces it, and a 70 at 900 replaces
            // both. The distance is the room's, so the first suitable area of a room keeps its
            // place against the room's other areas.
            if (!(interest > best || distance < bestDistance)) continue;
            if (!agent->CanReach(area->GetCentre()) || !area->HasFreeTile(1)) continue;
            if (!agent->FindFrontierTile(area->mTiles)) continue;
            best = interest;
            bestDistance = distance;
            chosen = area;
        }
    }
    // The free tile is picked only now, for the winner. The rating is a hundredth of the interest,
    // capped at 1, so 70 gives 0.7.
    if (!chosen || !TargetFreeTileOf(chosen)) return 0.0f;
    return std::min(best, 100.0f) * 0.01f;
}

float TAgentActionEnterAlreadySearchedRoom::Evaluate(TEntAgent* agent) {
    TAgentMemory* memory = MemoryOf(agent);
    if (!memory || memory->GetRoomEntries().empty()) return 0.0f;
    std::vector<TGridArea*> indoor;
    std::vector<TGridArea*> outdoors;
    // Goes through all the entries and not just the known rooms, and asks for no frontier tile,
    // since this visit is not meant to uncover ground.
    for (const auto& entry : memory->GetRoomEntries()) {
        if (!entry->mRoom) continue;
        for (TGridArea* area : entry->mRoom->GetSubRooms()) {
            if (!agent->CanReach(area->GetCentre()) || !area->HasFreeTile(1)) continue;
            (entry->mRoom->GetRoomType() == kRoomTypeOutdoors ? outdoors : indoor).push_back(area);
        }
    }
    // Outdoor areas are used when there is no indoor one, or on a random draw above 0.5 when there
    // are only one to three indoor ones; from four on the choice is always indoors. Areas are
    // counted, not rooms, so a room with several usable areas is more likely to be picked.
    TGridArea* picked = nullptr;
    if (indoor.empty())
        picked = PickRandom(outdoors);
    else if (indoor.size() < 4 && !outdoors.empty() && GameRandomFraction() > 0.5f)
        picked = PickRandom(outdoors);
    else
        picked = PickRandom(indoor);
    if (!picked || !TargetFreeTileOf(picked)) return 0.0f;
    return GameRandomFraction();
}

void TAgentActionEnterRoom::Start(TEntAgent* agent) { QueueEntry(agent); }

bool TAgentActionEnterRoom::QueueEntry(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(mPosition);
    if (!QueueMoveToFreeQuad(agent, tile)) return false;
    // The tile can be used without a null test because the move above fails for a missing one. The
    // turn is queued after the walk and so happens on arrival.
    if (tile->mArea) agent->QueueAction(new TCEntityActionTurnToFace(tile->mArea->GetCentre()), 0);
    return true;
}

void TAgentActionEnterAlreadySearchedRoom::Start(TEntAgent* agent) {
    // Nothing to look round at when the walk in could not be planned.
    if (!QueueEntry(agent)) return;
    QueueAnim(agent, GameRandomFraction() <= 0.5f ? "look_around" : "confused");
}

TError TAgentActionEnterRoom::Load(TAsciiInFilter& filter) {
    return LoadActionPositionKey(filter, "Position", mPosition);
}

TError TAgentActionEnterRoom::Save(TAsciiOutFilter& out) {
    WriteActionPosition(out, "Position", mPosition);
    return kErrOk;
}

// --- Scan, wander, hang out ---

void TAgentActionScanArea::Start(TEntAgent* agent) {
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own) return;
    TWorldLayout& grid = GetWorldGrid();
    // A random first direction varies the view between scans. The rest follow in turn, so a start
    // at 6 tries 6, 7, 0 and on to 5 until an open tile is found.
    int first = PickGameRandomIndex(8);
    TGridTile* view = nullptr;
    for (int i = 0; i < 8 && !view; ++i) {
        TGridTile* next = grid.GetNeighbourTile(own, (i + first) % 8);
        if (next && !next->IsSolid()) view = next;
    }
    if (!view) return;
    // The limit is a squared distance, so the agent must stand within 0.01 units of its reserved
    // place.
    bool onQuad = agent->HasQuadReservation() &&
                  GroundDistanceSquared(agent->GetQuadReservationPosition(), agent->GetPosition()) <= 0.0001f;
    // Only an agent standing still on its own reservation looks round. Otherwise this run is spent
    // on settling it on a quad.
    if (!combat::IsMoving(agent) && onQuad) {
        agent->PlayAnimation(TResource::StrToID("look_around"), 0);
        agent->QueueAction(new TCEntityActionTurnToFace(view->mCentre), 0);
        agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(2)), 0);
        return;
    }
    // The agent's own reservation has to go first, or the test below could take the quad for
    // occupied on account of the agent itself.
    agent->ReleaseQuadReservation();
    int under = own->GetQuadAt(agent->GetPosition());
    if (own->IsQuadReserved(under)) {
        // Someone else holds the quad underfoot, so the agent moves to a free one of the same
        // tile; on a full tile it stays where it is without a reservation.
        if (own->HasFreeQuad()) QueueMoveToFreeQuad(agent, own);
        return;
    }
    agent->ReserveQuadAt(agent->GetPosition());
}

float TAgentActionWander::Evaluate(TEntAgent*) { return GameRandomFraction(); }

void TAgentActionWander::Start(TEntAgent* agent) {
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || own->IsSolid()) return;
    if (TGridArea* area = own->mArea) {
        std::vector<TGridArea*> reachable;
        // A neighbour the agent's access level does not open comes back as null and is left out.
        for (int i = 0; i < area->GetNeighbourCount(); ++i)
            if (TGridArea* next = area->GetNeighbourForAccessLevel(i, agent->GetAccessLevel()))
                reachable.push_back(next);
        TGridArea* picked = PickRandom(reachable);
        TGridTile* tile = picked ? picked->PickFreeTile(1) : nullptr;
        // Without a reachable neighbour, or with a full one, the stroll stays within the agent's
        // own area.
        if (!tile) tile = area->PickFreeTile(1);
        QueueMoveToFreeQuad(agent, tile);
    }
    // The wait is queued whether or not a walk was found, so the action still takes time on a tile
    // without an area.
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
}

int TAgentActionUseCrawlSpace::ScoreArea(TEntAgent* agent, const TGridArea* area) {
    if (area->mTiles.size() <= 3 || !area->HasFreeTile(1)) return 0;
    TEntRoom* room = area->GetRoom();
    TAgentMemory* memory = MemoryOf(agent);
    // Without a memory, or for an area that has no room, the place counts like a known one.
    if (!room || !memory || memory->KnowsRoom(room)) return 1;
    if (room->IsIndoorTileSet()) return 3;
    return room->IsOutdoorTileSet() ? 2 : 1;
}

TGridArea* TAgentActionUseCrawlSpace::GetTarget() const {
    TGridTile* tile = mHasTarget ? WorldToTile(mTargetCentre) : nullptr;
    return tile ? tile->mArea : nullptr;
}

float TAgentActionUseCrawlSpace::Evaluate(TEntAgent* agent) {
    mHasTarget = false;
    TGridTile* own = WorldToTile(agent->GetPosition());
    TGridArea* area = own ? own->mArea : nullptr;
    TCrawlSpaceNetwork network = FindCrawlSpaceNetwork(area);
    // A network of one node or none has no other end to crawl to.
    if (network.mNodes.size() <= 1) return 0.0f;
    TGridArea* best = nullptr;
    int bestScore = 0;
    for (TGridArea* node : network.mNodes) {
        if (node == area) continue;
        int score = ScoreArea(agent, node);
        // Only a strictly higher score replaces the best, so areas scoring 0 are never chosen and
        // the first of equals stays. A 3 cannot be beaten and ends the search.
        if (score <= bestScore) continue;
        bestScore = score;
        best = node;
        if (score == 3) break;
    }
    // Crawling is kept for places the agent cannot walk to.
    if (!best || agent->CanReach(best->GetCentre())) return 0.0f;
    mHasTarget = true;
    mTargetCentre = best->GetCentre();
    // Scores 1, 2 and 3 become ratings of about 0.33, 0.67 and 1.
    return float(bestScore) / 3.0f;
}

void TAgentActionUseCrawlSpace::Start(TEntAgent* agent) {
    TGridArea* target = GetTarget();
    // The free tile is picked at the start and not kept from the evaluation, since the area may
    // have filled up or been rebuilt meanwhile; without one nothing is queued.
    TGridTile* tile = target ? target->PickFreeTile(1) : nullptr;
    if (tile) agent->QueueAction(new TCEntityActionCrawlTo(agent, tile->mCentre, TCEntityActionCrawlTo::kApproach), 0);
}

void TAgentActionUseCrawlSpace::Abort(TEntAgent* agent) {
    if (agent->IsInGame()) TAgentAction::Abort(agent);
}

TError TAgentActionUseCrawlSpace::Save(TAsciiOutFilter& out) {
    // The line is left out when there is no target, and Load sets the flag only when it finds the
    // line, so having no target survives saving.
    if (mHasTarget) WriteActionPosition(out, "Position", mTargetCentre);
    return kErrOk;
}

TError TAgentActionUseCrawlSpace::Load(TAsciiInFilter& filter) {
    while (MatchKeyword(&filter, 1, "Position") == 0) {
        ReadActionPosition(mTargetCentre);
        mHasTarget = true;
    }
    return kErrOk;
}

float TAgentActionHangOutInRoom::Evaluate(TEntAgent* agent) {
    mTarget = nullptr;
    TEntAgentGroup* group = agent->GetGroup();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!group || !group->HasPreferedRoomType() || !own || !own->mArea) return 0.0f;
    TGridArea* area = own->mArea;
    // Only direct neighbours the agent may enter are considered, not its present area; the first
    // of the right type with a free tile is taken.
    for (int i = 0; i < area->GetNeighbourCount(); ++i) {
        TGridArea* next = area->GetNeighbourForAccessLevel(i, agent->GetAccessLevel());
        if (!next || !next->GetRoom() || next->GetRoom()->GetRoomType() != group->GetPreferedRoomType()) continue;
        if (!next->HasFreeTile(1)) continue;
        mTarget = next;
        return 1.0f;
    }
    return 0.0f;
}

void TAgentActionHangOutInRoom::Start(TEntAgent* agent) {
    // The free tile is looked for again because the area may have filled since the evaluation. The
    // turn towards the room's position is only queued when the walk could be planned.
    if (!mTarget || !QueueMoveToFreeQuad(agent, mTarget->PickFreeTile(1))) return;
    if (mTarget->GetRoom()) agent->QueueAction(new TCEntityActionTurnToFace(mTarget->GetRoom()->GetPosition()), 0);
}

/*
 * Runs the patrol as a set of groups of one or two minions, where the first member leads.
 * Assigning a minion puts it in a group and unassigning takes it out; Process then looks up the
 * group on each call. The leader drives a two-state cycle: ChooseRoom picks a room and queues the
 * walk for both, Arrive notes the room reached and may queue a smoking break, then the cycle
 * returns to choosing. The partner acts for itself just to catch up with a leader who is too far
 * off. Groups are saved with member IDs, which PostLoad turns back into pointers.
 */
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"

#include "DravexGame/Characters/DisplayRandom.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

namespace {

// The feature switch with mask 0x100 is the session's third GUI feature.
constexpr int kPatrolFeatureIndex = 2;
// A squared distance: the partner starts to follow when more than 4 units away. The arrival radius
// below is a plain length.
constexpr float kFollowDistanceSq = 16.0f;
constexpr float kFollowArrivalRadius = 2.0f;
constexpr int kRoomSpotClearance = 2;
constexpr float kSmokingChance = 0.5f;
constexpr int kMaxIdleLoops = 5;
constexpr int32_t kPassive = 0;
constexpr int32_t kMilitaryScheme = 2;
constexpr int32_t kCorridor = 0;
constexpr uint32_t kMilitaryDescriptions[] = {101, 104, 108, 111};
const TTime kCombatRestoreWait = TTime::MakeMilliSecondsFromInt(100);

uint32_t AnimID(const char* name) { return TResource::StrToID(name); }

void QueueAnim(TEntMinion* minion, uint32_t animation) { minion->QueueAction(new TCEntityActionAnim(animation, 0), 0); }

// Reserves the quad at the point and walks there to look round the room.
void QueueLookRound(TEntMinion* minion, const TVector3& point, const TVector3& roomPosition) {
    static const uint32_t look = AnimID("patrol_look");
    // The quad is reserved before the walk is queued, so the spot is held while the minion is
    // under way. ChooseRoom releases the leader's before it picks anew, and leaving the order
    // releases the minion's own.
    minion->ReserveQuadAt(point);
    minion->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    minion->QueueAction(new TCEntityActionTurnToFace(roomPosition), 0);
    QueueAnim(minion, look);
}

TGridArea* AreaUnder(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile ? tile->mArea : nullptr;
}

} // namespace

TError TPatrolInfo::Save(TAsciiOutFilter& out) const {
    out.SPrintf("StartPatrolInfo\n");
    for (TEntMinion* member : mMembers) member->WriteIDKey(out, "PatrolInfoAssigned");
    for (uint32_t room : mExplored) out.SPrintf("PatrolInfoExplored=%u\n", room);
    out.SPrintf("PatrolInfoState=%d\n", mState);
    return TError();
}

// Reads the keys in whatever order they come and stops at the first line that is none of them,
// which is how one group's record ends. Members are kept as IDs here, since their entities are
// looked up in PostLoad.
TError TPatrolInfo::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 3, "PatrolInfoAssigned", "PatrolInfoExplored", "PatrolInfoState");
        if (key < 0) break;
        if (key == 0) mMemberIDs.push_back(ReadRecordUnsigned());
        if (key == 1) mExplored.insert(ReadRecordUnsigned());
        if (key == 2) ReadKeywordInteger(mState);
    }
    return TError();
}

void TPatrolInfo::PostLoad() {
    // An ID that finds no minion is dropped, which can leave the group shorter or empty;
    // KeepOwnListsToAssigned deletes the empty ones.
    for (uint32_t id : mMemberIDs)
        if (auto* member = dynamic_cast<TEntMinion*>(FindEntity(id))) mMembers.push_back(member);
    mMemberIDs.clear();
}

TPatrolOrder::~TPatrolOrder() {
    // The order owns its groups, but not the minions they point to.
    for (TPatrolInfo* group : mGroups) delete group;
}

TString TPatrolOrder::GetStatusText(TEntMinion* minion) const {
    return LookupStatusText(PickShownIndex(2, minion ? minion->GetEntityID() : 0) == 0 ? "STATUS_PATROLORDER1"
                                                                                       : "STATUS_PATROLORDER2");
}

int32_t TPatrolOrder::GetMinionShare() {
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    int32_t military = 0;
    if (player)
        for (uint32_t description : kMilitaryDescriptions)
            military += player->GetTypeCounts().GetCountByDescriptionID(description);
    // Integer arithmetic rounds down before the one is added: 9 Military minions give 27 / 10 + 1
    // = 3, and 10 give 30 / 10 + 1 = 4. With none, or without a local player, the share is 1.
    return 3 * military / 10 + 1;
}

int32_t TPatrolOrder::GetPriority() {
    // Switching the feature off changes this priority alone; GetAssignedPriority keeps returning
    // 75 for minions already on patrol.
    return GetGameSession()->GetGuiFeature(kPatrolFeatureIndex) ? kPriority : kPriorityNone;
}

int32_t TPatrolOrder::GetRequiredMinions() {
    // Henchmen come on top of the share, so there is a place for each of them and they take none
    // from the ordinary minions.
    return GetGlobalTypeCounts().GetCountByType(ET_Henchman) + GetMinionShare();
}

float TPatrolOrder::GetSuitability(TEntMinion* minion) {
    if (!minion->FindStandingTile()) return -1.0f;
    if (minion->IsKindOf(ET_Henchman)) return 0.0f;
    // Henchmen are taken out of the count before it is held against the share. With a share of 4
    // and six assigned, two of them henchmen, 6 - 2 >= 4 turns the next ordinary minion away.
    if (GetAssignedCount() - mAssignedHenchmen >= GetMinionShare()) return -1.0f;
    return minion->GetMinionClass() == kMilitaryScheme ? 0.0f : -1.0f;
}

TPatrolInfo* TPatrolOrder::FindGroupOf(const TEntMinion* minion) const {
    for (TPatrolInfo* group : mGroups)
        if (std::find(group->mMembers.begin(), group->mMembers.end(), minion) != group->mMembers.end()) return group;
    return nullptr;
}

// The newcomer joins the first group that has one member it can reach, and follows that member as
// its leader. Otherwise it starts a group and leads it. Henchmen and ordinary minions may share a
// group.
void TPatrolOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    if (minion->IsKindOf(ET_Henchman)) ++mAssignedHenchmen;
    for (TPatrolInfo* group : mGroups)
        if (group->mMembers.size() < 2 && !group->mMembers.empty() &&
            minion->CanReach(group->mMembers.front()->GetPosition())) {
            group->mMembers.push_back(minion);
            return;
        }
    auto* group = new TPatrolInfo;
    group->mMembers.push_back(minion);
    mGroups.push_back(group);
}

void TPatrolOrder::OnMinionUnassigned(TEntMinion* minion) {
    minion->ReleaseQuadReservation();
    TMinionOrder::OnMinionUnassigned(minion);
    if (minion->IsKindOf(ET_Henchman)) --mAssignedHenchmen;
    TPatrolInfo* group = FindGroupOf(minion);
    if (!group) return;
    // When the leader leaves, the partner moves to the front and leads from the next Process on,
    // with the group's state and explored rooms kept. A group left empty is deleted, so front() in
    // Process has a member to return.
    group->mMembers.erase(std::find(group->mMembers.begin(), group->mMembers.end(), minion));
    if (!group->mMembers.empty()) return;
    mGroups.erase(std::find(mGroups.begin(), mGroups.end(), group));
    delete group;
}

// Returns true where the minion cannot go on patrolling: it has no group, no usable tile, or no
// point to follow to. Waiting and queued work both return false.
bool TPatrolOrder::Process(TEntMinion* minion) {
    TPatrolInfo* group = FindGroupOf(minion);
    if (!group) return true;
    // A minion on a solid tile first steps off it, at the head of its queue.
    TGridTile* tile = WorldToTile(minion->GetPosition());
    if (tile && tile->IsSolid()) tile = minion->StepOffBlockedTile();
    if (!tile) return true;
    TEntMinion* leader = group->mMembers.front();
    TEntMinion* partner = group->mMembers.size() > 1 ? group->mMembers[1] : nullptr;
    // The pair moves on together: while the partner still has actions, the leader neither chooses
    // a room nor ends the walk, and the partner's own queue is left alone.
    if (partner && partner->HasActions()) return false;
    if (minion != leader) return Follow(minion, leader);
    if (group->mState == TPatrolInfo::kChooseRoom) return ChooseRoom(*group, leader, partner);
    if (group->mState == TPatrolInfo::kOnTheWay) return Arrive(*group, leader, partner);
    return false;
}

bool TPatrolOrder::Follow(TEntMinion* follower, TEntMinion* leader) {
    if (TVector3::GetDistSq2d(leader->GetPosition(), follower->GetPosition()) <= kFollowDistanceSq) return false;
    TWorldLayout& grid = GetWorldGrid();
    TVector3 target = leader->GetPosition();
    // For a leader on the move, the partner heads for where the leader is going, not for where it
    // is now, so it need not chase each step. If no exit point is found there, the leader's
    // present position serves instead.
    if (leader->HasPath() || leader->IsMovingDirectly()) {
        target = leader->GetMoveTarget();
        if (grid.FindExitPointFromTile(target, target, true))
            follower->ReserveQuadAt(target);
        else
            target = leader->GetPosition();
    }
    if (follower->IsWithinRadius2D(target, kFollowArrivalRadius)) return false;
    // Old actions are dropped before the new walk is queued; otherwise the partner would finish
    // them first and fall further behind.
    follower->ClearActions(0);
    TVector3 point = target;
    if (!grid.FindExitPointFromTile(target, point, true)) return true;
    follower->ReserveQuadAt(point);
    follower->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    return false;
}

// Picks the nearest unexplored patrollable area among those in the access set of the leader's
// current area, measured between room positions. On equal distances the first one listed stays
// chosen.
bool TPatrolOrder::ChooseRoom(TPatrolInfo& group, TEntMinion* leader, TEntMinion* partner) {
    TGridTile* standing = leader->FindStandingTile();
    TGridArea* current = standing ? AreaUnder(standing->mCentre) : nullptr;
    // Levels above 2 use set 2, which keeps the index into mAccessSets within 0 to 2 for levels
    // from 0 up.
    int level = std::min(leader->GetAccessLevel(), 2);
    TGridArea* chosen = nullptr;
    if (current && current->mRoom && current->mAccessSets[level]) {
        float best = FLT_MAX;
        const TVector3& from = current->mRoom->GetPosition();
        for (TGridArea* area : current->mAccessSets[level]->mAreas) {
            // IsPatrollableArea must be asked first: it rejects areas without a room, and the
            // explored test reads the room's ID.
            if (!IsPatrollableArea(area) || group.mExplored.count(area->mRoom->GetEntityID())) continue;
            float distance = TVector3::GetDistSq2d(area->mRoom->GetPosition(), from);
            if (distance < best) {
                best = distance;
                chosen = area;
            }
        }
    }
    if (!chosen) {
        // Nothing left to visit, or no access set to search from: the visited rooms are forgotten
        // and the state stays kChooseRoom, so the next Process starts a new round.
        group.mExplored.clear();
        return false;
    }
    leader->ReleaseQuadReservation();
    const TVector3& roomPosition = chosen->mRoom->GetPosition();
    if (TGridTile* tile = chosen->PickFreeTile(kRoomSpotClearance)) {
        int quad = tile->PickFreeQuad(8);
        // A negative quad means that none was picked, and the leader goes to the middle of the
        // tile.
        TVector3 spot = quad >= 0 ? tile->GetQuadCentre(quad) : tile->mCentre;
        QueueLookRound(leader, spot, roomPosition);
        if (partner) {
            TVector3 beside = tile->mCentre;
            GetWorldGrid().FindExitPointFromTile(spot, beside, true);
            QueueLookRound(partner, beside, roomPosition);
        }
    }
    // Set even if no tile was picked above; with nothing queued, the next Process goes through
    // Arrive where the leader stands.
    group.mState = TPatrolInfo::kOnTheWay;
    return false;
}

bool TPatrolOrder::Arrive(TPatrolInfo& group, TEntMinion* leader, TEntMinion* partner) {
    TGridTile* tile = WorldToTile(leader->GetPosition());
    // Marks the room the leader really stands in, not the one chosen. A walk that ended short
    // leaves the chosen room unexplored, and it can be picked again.
    if (tile && tile->mRoom) group.mExplored.insert(tile->mRoom->GetEntityID());
    float r = GameRandomFraction();
    // Drawn whether or not they smoke, so each arrival takes the same two draws here; moving this
    // into the branch would change the sequence of game random numbers. The index runs from 0 to
    // 4, which makes 1 to 5 loops.
    int32_t loops = 1 + PickGameRandomIndex(kMaxIdleLoops);
    // The break is taken above the constant: 0.6 smokes, 0.5 does not.
    if (r > kSmokingChance) {
        if (partner) {
            leader->QueueAction(new TCEntityActionTurnToFace(partner->GetPosition()), 0);
            partner->QueueAction(new TCEntityActionTurnToFace(leader->GetPosition()), 0);
        }
        QueueSmokingBreak(leader, loops);
        if (partner) QueueSmokingBreak(partner, loops);
    }
    group.mState = TPatrolInfo::kChooseRoom;
    return false;
}

void TPatrolOrder::QueueSmokingBreak(TEntMinion* minion, int32_t idleLoops) {
    static const uint32_t into = AnimID("into_smoking");
    static const uint32_t idles[2] = {AnimID("smoking_idle_1"), AnimID("smoking_idle_2")};
    static const uint32_t outOf = AnimID("out_of_smoking");
    // Read now, while the queued change to Passive has not run yet, because this is the state to
    // give back at the end. For a minion that was not Passive, 3 loops make 8 actions: Passive,
    // into, three idles, out, wait, restore.
    int32_t state = minion->GetCombatState();
    if (state != kPassive) minion->QueueAction(new TCEntityActionSetCombatState(kPassive), 0);
    QueueAnim(minion, into);
    for (int32_t i = 0; i < idleLoops; ++i) QueueAnim(minion, idles[PickGameRandomIndex(2)]);
    QueueAnim(minion, outOf);
    if (state == kPassive) return;
    minion->QueueAction(new TCEntityActionWait(kCombatRestoreWait), 0);
    minion->QueueAction(new TCEntityActionSetCombatState(state), 0);
}

// Judges an area by its first tile and its room. An indoor room qualifies unless it is of type 0;
// an outdoor one needs an indoor room among its reachable neighbours, so open ground away from the
// base is left out. A room of neither tile set is refused.
bool TPatrolOrder::IsPatrollableArea(const TGridArea* area) {
    if (!area || area->mTiles.empty() || (area->mTiles.front()->mFlags & TileFlagFinishedDoor) || !area->mRoom)
        return false;
    const TEntRoom* room = area->mRoom;
    bool patrollable = false;
    if (room->IsIndoorTileSet()) {
        patrollable = room->GetRoomType() != kCorridor;
    } else if (room->IsOutdoorTileSet()) {
        std::vector<TEntRoom*> neighbours;
        room->FindReachableNeighbourRooms(area->mTiles.front()->mCentre, neighbours, 1);
        for (const TEntRoom* neighbour : neighbours) patrollable = patrollable || neighbour->IsIndoorTileSet();
    }
    // The same clearance that ChooseRoom asks of PickFreeTile, so an area without a spot to stand
    // on is not chosen.
    return patrollable && area->HasFreeTile(kRoomSpotClearance);
}

TError TPatrolOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    for (const TPatrolInfo* group : mGroups) group->Save(out);
    return result;
}

TError TPatrolOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "StartPatrolInfo") == 0) {
        auto* group = new TPatrolInfo;
        // Stored before it is read, so that the order owns the group from the start.
        mGroups.push_back(group);
        group->Load(filter);
    }
    return result;
}

// A group keeps the minions of the order, each in one group, two at most;
// one that is left without a group joins one as a newly assigned minion does.
// A group listing another minion would follow it after it was gone.
void TPatrolOrder::KeepOwnListsToAssigned() {
    std::vector<TEntMinion*> grouped;
    for (TPatrolInfo* group : mGroups) {
        std::vector<TEntMinion*> kept;
        // The first listing wins and member order is kept, so a leader who stays still leads.
        // Groups {A, B} and {B, C}, all assigned, become {A, B} and {C}; with A no longer assigned
        // they become {B} and {C}.
        for (TEntMinion* member : group->mMembers)
            if (kept.size() < 2 && IsAssigned(member) &&
                std::find(grouped.begin(), grouped.end(), member) == grouped.end()) {
                kept.push_back(member);
                grouped.push_back(member);
            }
        group->mMembers.swap(kept);
    }
    for (auto it = mGroups.begin(); it != mGroups.end();) {
        if (!(*it)->mMembers.empty()) {
            ++it;
            continue;
        }
        delete *it;
        // erase returns the next element, so the loop steps forward by itself only past groups
        // that it keeps.
        it = mGroups.erase(it);
    }
    for (TEntMinion* minion : GetAssignedMinions()) {
        if (std::find(grouped.begin(), grouped.end(), minion) != grouped.end()) continue;
        auto* group = new TPatrolInfo;
        group->mMembers.push_back(minion);
        mGroups.push_back(group);
    }
}

TError TPatrolOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    for (TPatrolInfo* group : mGroups) group->PostLoad();
    // The count is not part of the record, so it is rebuilt from the assigned minions; starting at
    // zero keeps earlier counts out. GetSuitability relies on it to fill the share.
    mAssignedHenchmen = 0;
    for (TEntMinion* minion : GetAssignedMinions())
        if (minion && minion->IsKindOf(ET_Henchman)) ++mAssignedHenchmen;
    return result;
}

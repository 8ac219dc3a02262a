/*
 * Works out up to two standing posts beside a door, gives each to a minion and keeps it on sentry
 * there until it spots an agent to capture. The posts live in mEntries, which the order owns; a
 * rebuild replaces the whole list and forgets who held which post, and Process claims one again
 * for a guard left without. GetPriority rebuilds a list that falls short and gives no priority
 * while there is no post. Load only notes entity IDs, so PostLoad must follow before the door and
 * the reservations are set.
 */
#include "DravexGame/AI/Minion/Orders/GuardOrder.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <climits>
#include <cstdio>

namespace {

constexpr int32_t kGuardPriority = 120;
constexpr int32_t kActionCheckBehindDoor = 8;
constexpr int32_t kActionCheckBehindDoorEscape = 37;
constexpr int32_t kMilitaryClass = 2;
constexpr float kPostPullBack = 0.5f;
constexpr float kAtPostRadius = 0.01f;

uint32_t AnimID(const char* name) { return TResource::StrToID(name); }
const uint32_t& IntoSentry() {
    static const uint32_t id = AnimID("into_sentry");
    return id;
}
const uint32_t& OutOfSentry() {
    static const uint32_t id = AnimID("out_of_sentry");
    return id;
}
const uint32_t& SentryIdle() {
    static const uint32_t id = AnimID("sentry_idle");
    return id;
}

TVector3 Facing(const TQuaternion& q) {
    TVector3 facing;
    q.GetUnitYRotVector(facing);
    return facing;
}

// Read in w, x, y, z order, the factor is a half turn about z: cos 90° = 0 goes to w and sin 90° =
// 1 to z. A facing of (0, 1, 0) becomes (0, -1, 0).
TQuaternion HalfTurn(const TQuaternion& q) { return q * TQuaternion(0.0f, 0.0f, 0.0f, 1.0f); }

} // namespace

TGuardOrder::TGuardOrder() = default;

TGuardOrder::TGuardOrder(TEntity* door) : mGuardEntity(door) {
    if (mGuardEntity) mGuardEntity->AddRef();
    BuildGuardEntries();
}

TGuardOrder::~TGuardOrder() {
    ClearEntries();
    if (mGuardEntity) mGuardEntity->Release();
}

void TGuardOrder::ClearEntries() {
    for (TGuardEntry* entry : mEntries) delete entry;
    mEntries.clear();
}

// A null tile counts as taken, so callers may pass a tile lookup unchecked. A minion there blocks
// the post only when it serves another guard order; the test against this keeps the order's own
// guard from making its post look taken.
bool TGuardOrder::IsPostTileFree(TGridTile* tile) {
    if (!tile || tile->IsSolid() || (tile->mFlags & TileFlagFinishedObject)) return false;
    std::vector<TEntity*> minions;
    GetWorldGrid().FindEntitiesInBucketAt(tile->mCentre, ET_Minion, minions);
    for (TEntity* entity : minions) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        TMinionOrder* order = minion ? minion->GetOrder() : nullptr;
        if (order && order != this && order->GetOrderType() == kOrderGuard) return false;
    }
    return true;
}

// Appends up to two posts and does not clear the vector first. From each of the door's two tiles
// it steps one tile ahead, then one sideways, and skips the post if either tile is missing or the
// last is taken.
void TGuardOrder::FindGuardPosts(const TQuaternion& facing, std::vector<TVector3>& posts) {
    if (!mGuardEntity) return;
    std::vector<TGridTile*>& tiles = CoveredTiles(mGuardEntity);
    if (tiles.size() != 2) return;
    int d = QuaternionToOctant(facing);
    // Octants are 45 degrees each, so adding 6 or 2 modulo 8 is a quarter turn one way or the
    // other: d = 1 gives left = 7 and right = 3.
    int left = (d + 6) % 8, right = (d + 2) % 8;
    TVector3 ahead = Facing(facing);
    TGridTile* first = tiles[0];
    TGridTile* second = tiles[1];
    // The swap settles which tile is paired with left and which with right. It exchanges only the
    // local pointers, so the list from CoveredTiles keeps its order.
    if (PointSideOfLine(first->mCentre, second->mCentre, ahead) == 2) std::swap(first, second);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* fronts[2] = {grid.GetNeighbourTile(first, d), grid.GetNeighbourTile(second, d)};
    int sides[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        if (!fronts[i]) continue;
        TGridTile* post = grid.GetNeighbourTile(fronts[i], sides[i]);
        if (!IsPostTileFree(post)) continue;
        // The post is moved from the tile centre back towards the door: with ahead (0, 1, 0), a
        // centre at y = 7.5 gives a post at y = 7.0.
        posts.push_back(TVector3(post->mCentre.x - kPostPullBack * ahead.x, post->mCentre.y - kPostPullBack * ahead.y,
                                 post->mCentre.z - kPostPullBack * ahead.z));
    }
}

// Tries the side behind the door only when the side it faces has fewer than two posts, and takes
// it only if it has strictly more: one against one stays in front, one against two moves behind.
// The posts of both sides are never mixed, and facing turns along with them.
void TGuardOrder::BuildGuardEntries() {
    ClearEntries();
    if (!mGuardEntity) return;
    TQuaternion facing = mGuardEntity->GetOrientation();
    std::vector<TVector3> posts;
    FindGuardPosts(facing, posts);
    if (posts.size() != 2) {
        TQuaternion turned = HalfTurn(facing);
        std::vector<TVector3> back;
        FindGuardPosts(turned, back);
        if (back.size() > posts.size()) {
            posts.swap(back);
            facing = turned;
        }
    }
    for (const TVector3& post : posts) {
        auto* entry = new TGuardEntry;
        entry->mGuardPosition = post;
        entry->mGuardOrientation = facing;
        mEntries.push_back(entry);
    }
}

// Repeats the choice of BuildGuardEntries without touching mEntries, so GetPriority can ask
// whether a rebuild would gain a post before it throws the reservations away.
int32_t TGuardOrder::CountPossiblePosts() {
    if (!mGuardEntity) return 0;
    std::vector<TVector3> posts;
    FindGuardPosts(mGuardEntity->GetOrientation(), posts);
    if (posts.size() == 2) return 2;
    std::vector<TVector3> back;
    FindGuardPosts(HalfTurn(mGuardEntity->GetOrientation()), back);
    return int32_t(std::max(posts.size(), back.size()));
}

int32_t TGuardOrder::GetPriority() {
    // Two entries are the most a build can give, so the count is skipped for them. A single entry
    // is rebuilt only once a second post is possible, which spares its reservation until then.
    if (mEntries.empty() || (mEntries.size() != 2 && int32_t(mEntries.size()) < CountPossiblePosts()))
        BuildGuardEntries();
    return mEntries.empty() ? kPriorityNone : kGuardPriority;
}

float TGuardOrder::GetSuitability(TEntMinion* minion) {
    if (mEntries.empty() || !mGuardEntity) return -1.0f;
    if (!minion->IsKindOf(ET_Henchman) && minion->GetMinionClass() != kMilitaryClass) return -1.0f;
    // The post the minion would stand at (its own, else the first free one)
    // must be within its reach: one it cannot walk to fails its route, and
    // the order would take it again at once.
    TGuardEntry* post = FindEntryOf(minion);
    if (!post) post = FindFreeEntry();
    if (!post) post = mEntries.front();
    if (!GetWorldGrid().ArePositionsConnected(minion->GetPosition(), post->mGuardPosition, minion->GetAccessLevel()))
        return -1.0f;
    // The cost grows with the squared distance to the door, not to the post: 10 away gives 100 / 5
    // = 20.
    return TVector3::GetDistSq2d(minion->GetPosition(), mGuardEntity->GetPosition()) / 5.0f;
}

TGuardEntry* TGuardOrder::FindEntryOf(const TEntCharacter* minion) const {
    for (TGuardEntry* entry : mEntries)
        if (entry->mGuardReservation == minion) return entry;
    return nullptr;
}

TGuardEntry* TGuardOrder::FindFreeEntry() const { return FindEntryOf(nullptr); }

void TGuardOrder::OnMinionAssigned(TEntMinion* minion) {
    if (TGuardEntry* entry = FindFreeEntry()) entry->mGuardReservation = minion;
    TMinionOrder::OnMinionAssigned(minion);
}

void TGuardOrder::OnMinionUnassigned(TEntMinion* minion) {
    if (TGuardEntry* entry = FindEntryOf(minion)) entry->mGuardReservation = nullptr;
    TMinionOrder::OnMinionUnassigned(minion);
    // After the base has emptied the queue, so that nothing comes before it.
    minion->QueueActionFirst(new TCEntityActionAnim(OutOfSentry(), 0), 0);
}

bool TGuardOrder::Process(TEntMinion* minion) {
    // A post may have been built over or taken by another order's guard since the last call. The
    // loop must stop after the rebuild, because BuildGuardEntries has deleted the entries it was
    // walking over.
    for (TGuardEntry* entry : mEntries)
        if (!IsPostTileFree(WorldToTile(entry->mGuardPosition))) {
            BuildGuardEntries();
            break;
        }
    TGuardEntry* post = FindEntryOf(minion);
    // A rebuild drops the reservations, so the guard takes the first unclaimed post here; true
    // ends its duty when none is left.
    if (!post) {
        post = FindFreeEntry();
        if (!post) return true;
        post->mGuardReservation = minion;
    }
    if (!minion->IsWithinRadius2D(post->mGuardPosition, kAtPostRadius)) {
        // The look point lies one unit ahead of the post along the facing, which is a unit vector.
        // The actions rely on their order: walk, turn, go into sentry, then hold the idle pose.
        TVector3 facing = Facing(post->mGuardOrientation);
        TVector3 look(post->mGuardPosition.x + facing.x, post->mGuardPosition.y + facing.y,
                      post->mGuardPosition.z + facing.z);
        minion->QueueAction(new TCEntityActionMoveTo(post->mGuardPosition, 0.0f), 0);
        minion->QueueAction(new TCEntityActionTurnToFace(look), 0);
        minion->QueueAction(new TCEntityActionAnim(IntoSentry(), 0), 0);
        minion->QueueAction(new TCEntityActionAnim(SentryIdle(), TCEntityActionAnim::kHoldLastFrame), 0);
        return false;
    }
    if (!minion->IsAnimationPlaying(SentryIdle()) && minion->HasAnimation(SentryIdle()))
        minion->PlayAnimation(SentryIdle(), 4);
    if (mGuardEntity) {
        std::vector<TEntity*> agents;
        // The search circle is centred on the door, so both guards cover the same area; sight is
        // then tested from each guard's own position.
        GetWorldGrid().FindEntitiesInRadius(mGuardEntity->GetPosition(), kLookRadius, ET_Agent, agents);
        for (TEntity* entity : agents) {
            auto* agent = dynamic_cast<TEntAgent*>(entity);
            if (!agent || agent->GetCharacterTag() != kTagIgnore || agent->IsMovingDirectly()) continue;
            if (!agent->IsRunningAgentAction(kActionCheckBehindDoor) &&
                !agent->IsRunningAgentAction(kActionCheckBehindDoorEscape))
                continue;
            if (!GetWorldGrid().CanSeeEntity(minion->GetPosition(), agent)) continue;
            // The new tag makes the agent fail the kTagIgnore test above, so the other guard does
            // not pick it as well.
            agent->SetTag(kTagCapture);
            minion->QueueAction(new TCEntityActionTurnToFace(agent->GetPosition()), 0);
            return true;
        }
    }
    minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    return false;
}

TError TGuardOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mGuardEntity) mGuardEntity->WriteIDKey(out, "GuardEntity");
    for (const TGuardEntry* entry : mEntries) {
        const TVector3& p = entry->mGuardPosition;
        const TQuaternion& q = entry->mGuardOrientation;
        out.SPrintf("GuardEntry\nGuardPosition=%s, %s, %s\nGuardOrientation=%s,%s,%s,%s\n", ExactFloatText(p.x).text,
                    ExactFloatText(p.y).text, ExactFloatText(p.z).text, ExactFloatText(q.w).text,
                    ExactFloatText(q.x).text, ExactFloatText(q.y).text, ExactFloatText(q.z).text);
        if (entry->mGuardReservation) entry->mGuardReservation->WriteIDKey(out, "GuardReservation");
    }
    return result;
}

TError TGuardOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "GuardEntity", "GuardEntry");
        if (key < 0) break;
        if (key == 0) {
            mGuardEntityID = ReadRecordUnsigned();
            continue;
        }
        auto* entry = new TGuardEntry;
        mEntries.push_back(entry);
        // Reads the fields of one entry until a key that is none of them, such as the next
        // GuardEntry, sends control back to the outer loop.
        for (;;) {
            int field = MatchKeyword(&filter, 3, "GuardPosition", "GuardOrientation", "GuardReservation");
            if (field < 0) break;
            if (field == 0) ReadKeywordVector(&entry->mGuardPosition);
            if (field == 1) ReadRecordQuaternion(entry->mGuardOrientation);
            if (field == 2) entry->mGuardReservationID = ReadRecordUnsigned();
        }
    }
    return result;
}

bool TGuardOrder::Guards(uint32_t entityID) const {
    return entityID && (mGuardEntity ? mGuardEntity->GetEntityID() : mGuardEntityID) == entityID;
}

TError TGuardOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mGuardEntityID) {
        // Only a door can be guarded: any other entity under the ID is dropped.
        TEntity* door = dynamic_cast<TEntDoor*>(FindEntity(mGuardEntityID));
        if (door) {
            door->AddRef();
            mGuardEntity = door;
        }
        mGuardEntityID = 0;
    }
    for (TGuardEntry* entry : mEntries) {
        if (entry->mGuardReservationID)
            entry->mGuardReservation = dynamic_cast<TEntMinion*>(FindEntity(entry->mGuardReservationID));
        entry->mGuardReservationID = 0;
    }
    // The doors are read first. A guard order its door does not hold (the
    // door's record names another, or none) is nobody's: no door would
    // cancel it, and it would keep its door past the level. It goes now, and
    // the door asks for a guard of its own at its next check.
    auto* door = dynamic_cast<TEntDoor*>(mGuardEntity);
    // Only the local result may be read after Cancel, as the members may be gone.
    if (!IsDeleted() && (!door || door->GetGuardOrder() != this)) Cancel(); // may free the order
    return result;
}

/*
 * Plans how a character crawls from one place to another and how a shut-in character panics. A
 * crawl is a chain of CrawlTo actions: each one handles a single state, queues the simpler actions
 * for it and, behind them, a CrawlTo for the next state. The crawler loses its shadow, reflection
 * and place in the game on the way in and gets them back in the last state. The crawl queues
 * directly behind itself, so its code reads backwards, while the panic appends to the queue and
 * reads forwards.
 */
#include "DravexGame/Characters/CrawlActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/General/NameHash.h"

#include <cmath>
#include <vector>

namespace {

// Serves both as the time spent inside the crawl space and as the pause before another try at
// climbing out.
const TTime kCrawlWait = TTime::MakeSecondsFromInt(2);
constexpr float kOutdoorHatchFade = 2.0f;
constexpr uint32_t kWallFlags = TileFlagInternalWalls | TileFlagExternalWalls;
// A squared distance, so it stands for 2 units; the panic compares it without taking a root.
constexpr float kBangDistanceSq = 4.0f;

struct TRoomKind {
    bool mOutdoor = false;
    bool mIndoor = false;
};

TRoomKind RoomKindAt(const TVector3& position) {
    // Both flags stay false without a tile or a room, so a caller must not take "not outdoor" to
    // mean indoor.
    TRoomKind kind;
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->mRoom) {
        kind.mOutdoor = tile->mRoom->IsOutdoorTileSet();
        kind.mIndoor = tile->mRoom->IsIndoorTileSet();
    }
    return kind;
}

// A hatch part at the owner, added to the game for the local player.
TEntity* CreateHatchPart(uint32_t descriptionID, const TEntCharacter* owner) {
    TEntity* part = CreateEntity(descriptionID, owner->GetPosition(), owner->GetOrientation(), NewEntityID());
    if (!part) return nullptr;
    // Without a session the part is still added, for no player.
    TGameSession* session = GetGameSession();
    part->AddToGame(session ? session->GetLocalPlayer() : nullptr);
    return part;
}

struct THatch {
    TEntity* mHatch = nullptr;
    TEntity* mInner = nullptr;
    TRoomKind mKind;
};

THatch CreateHatch(const TEntCharacter* owner, const char* animation) {
    THatch hatch;
    // The owner's position decides both the room kind and where the parts stand, so the owner must
    // already be on the right tile. Either part may come back null.
    hatch.mKind = RoomKindAt(owner->GetPosition());
    hatch.mHatch = CreateHatchPart(hatch.mKind.mOutdoor ? kCrawlHatchOutdoor : kCrawlHatch, owner);
    if (hatch.mHatch) hatch.mHatch->PlayAnimation(StrToID(animation), 2);
    if (hatch.mKind.mIndoor) hatch.mInner = CreateHatchPart(kCrawlHatchInner, owner);
    return hatch;
}

// A uniform pick of a direction among 0, 2, 4 and 6.
int PickStraightDirection() { return PickGameRandomIndex(4) * 2; }

TGridTile* WallNeighbour(TGridTile* tile) {
    // Looks at 0, 2, 4 and 6 in that order and takes the first wall, so asking again for the same
    // tile gives the same wall. The panic relies on this when it filters tiles first and looks up
    // the wall later.
    for (int direction = 0; direction < 8; direction += 2) {
        TGridTile* neighbour = GetWorldGrid().GetNeighbourTile(tile, direction);
        if (neighbour && (neighbour->mFlags & kWallFlags)) return neighbour;
    }
    return nullptr;
}

// Gives 0 to 65535, so that a test against 65536 can express a simple chance.
uint32_t LowBits() { return GetGameRandom().iRand32() & 0xFFFFu; }

} // namespace

// --- CrawlTo ---

TCEntityActionCrawlTo::TCEntityActionCrawlTo(TEntity* crawler, const TVector3& destination, int32_t state)
    : TCEntityActionNamed("CrawlTo"), mCrawlDest(destination), mCrawlState(state),
      mCrawlerID(crawler ? crawler->GetEntityID() : 0) {}

void TCEntityActionCrawlTo::VisitFields(TActionFieldVisitor& v) {
    v.Vector("CrawlDest", mCrawlDest);
    v.Float("CrawlTime", mCrawlTime);
    v.Int("CrawlState", mCrawlState);
    v.EntityID("Crawler", mCrawlerID);
}

TError TCEntityActionCrawlTo::ResolveReferences() {
    auto* crawler = dynamic_cast<TEntCharacter*>(mCrawlerID ? FindEntity(mCrawlerID) : nullptr);
    // Done switches both on again at the end of the crawl.
    if (crawler && mCrawlState != kApproach) {
        // Saved inside the crawl space: hidden again.
        crawler->SetShadowEnabled(false);
        crawler->SetReflectionEnabled(false);
    }
    return TError(kErrOk);
}

void TCEntityActionCrawlTo::QueueNext(TCEntityAction* action) { mOwner->QueueActionNext(action, mEntityActionState); }

TCEntityActionCrawlTo* TCEntityActionCrawlTo::NextState(int32_t state) const {
    // The ID is copied straight over instead of looking the entity up, so it is carried on even if
    // nothing can be found under it.
    auto* next = new TCEntityActionCrawlTo(nullptr, mCrawlDest, state);
    next->mCrawlerID = mCrawlerID;
    return next;
}

bool TCEntityActionCrawlTo::Update() {
    if (!mOwner) return true;
    switch (mCrawlState) {
    case kApproach: Approach(); break;
    case kClimbIn: ClimbIn(); break;
    case kClimbOut: ClimbOut(); break;
    case kDone: Done(); break;
    default: break;
    }
    // Finishes in the same frame whatever the state; the queued actions do the lasting work.
    return true;
}

void TCEntityActionCrawlTo::Approach() {
    // A plain return from this method ends the crawl, because no further CrawlTo has been queued.
    TGridTile* own = WorldToTile(mOwner->GetPosition());
    TGridArea* area = own ? own->mArea : nullptr;
    if (!area) {
        if (mOwner->IsMovingDirectly()) return;
        TGridTile* free = GetWorldGrid().FindNearestFreeTile(mOwner->GetPosition(), mOwner->GetPosition(), 2);
        if (!free || free->IsSolid()) return;
        // Onto a free tile first, then the approach again.
        QueueNext(NextState(kApproach));
        QueueNext(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f));
        return;
    }
    int level = mOwner->GetAccessLevel();
    // Keeps the index within the three access sets: a level of -1 uses set 0 and a level of 5 uses
    // set 2.
    TAccessSet* set = area->mAccessSets[level < 0 ? 0 : (level > 2 ? 2 : level)];
    TGridArea* target = set ? set->FindNearestAreaWithFreeTile(mCrawlDest) : nullptr;
    TGridTile* tile = target ? target->PickFreeTile(1) : nullptr;
    if (!tile) return;
    // The direction is random, and at the edge of the grid there may be no neighbour, in which
    // case the turn is left out.
    TGridTile* facing = GetWorldGrid().GetNeighbourTile(tile, PickStraightDirection());
    // Runs as: walk to the tile, turn, climb in.
    QueueNext(NextState(kClimbIn));
    if (facing) QueueNext(new TCEntityActionTurnToFace(facing->mCentre));
    QueueNext(new TCEntityActionMoveTo(tile->mCentre, 0.0f));
}

void TCEntityActionCrawlTo::ClimbIn() {
    mOwner->SetShadowEnabled(false);
    mOwner->SetReflectionEnabled(false);
    mOwner->MarkRemovedFromGame();
    THatch hatch = CreateHatch(mOwner, "getin");
    bool outdoor = hatch.mKind.mOutdoor;
    // Runs from the bottom up: the climbing animation, out of the 3D world, two seconds inside,
    // the hatch parts destroyed, then ClimbOut. Leaving the world any earlier would cut the
    // animation from view.
    QueueNext(NextState(kClimbOut));
    QueueNext(new TCEntityActionDestroyEntity(hatch.mHatch, outdoor ? kOutdoorHatchFade : 0.0f, outdoor));
    if (hatch.mInner) QueueNext(new TCEntityActionDestroyEntity(hatch.mInner, 0.0f, false));
    QueueNext(new TCEntityActionWait(kCrawlWait));
    QueueNext(new TCEntityActionChangeMetaStatus(false, false));
    QueueNext(new TCEntityActionAnim(StrToID(outdoor ? "crawlspace_climb_in_outdoors" : "crawlspace_climb_in"), 0,
                                     outdoor ? kCrawlOutdoorAttachment : 0));
}

void TCEntityActionCrawlTo::ClimbOut() {
    TGridTile* destination = WorldToTile(mCrawlDest);
    TGridArea* area = destination ? destination->mArea : nullptr;
    // A destination outside any area is replaced by a random area of a random set from list 2; an
    // empty list or set leaves no area and leads to the wait below.
    if (!area) {
        const std::vector<TAccessSet*>& sets = GetWorldGrid().GetAccessSetTable().GetSetList(2);
        if (!sets.empty()) {
            TAccessSet* set = sets[size_t(PickGameRandomIndex(int(sets.size())))];
            if (!set->mAreas.empty()) {
                auto it = set->mAreas.begin();
                std::advance(it, PickGameRandomIndex(int(set->mAreas.size())));
                area = *it;
            }
        }
    }
    TGridTile* tile = area ? area->PickFreeTile(1) : nullptr;
    if (!tile) {
        // With no free tile to come out on, the crawler stays inside and tries again after each
        // wait. A random area is drawn afresh on each try.
        QueueNext(NextState(kClimbOut));
        QueueNext(new TCEntityActionWait(kCrawlWait));
        return;
    }
    // Must come before CreateHatch, which reads the owner's position for the hatch's place and
    // kind.
    mOwner->SetPosOrient(tile->mCentre, mOwner->GetOrientation());
    THatch hatch = CreateHatch(mOwner, "getout");
    bool outdoor = hatch.mKind.mOutdoor;
    if (hatch.mHatch && hatch.mHatch->GetClump()) hatch.mHatch->GetClump()->SetOverrideValue(-1.0f);
    // Runs from the bottom up: outdoors a wait for the hatch, then into the 3D world, the climbing
    // animation, the hatch parts destroyed and Done.
    QueueNext(NextState(kDone));
    QueueNext(new TCEntityActionDestroyEntity(hatch.mHatch, outdoor ? kOutdoorHatchFade : 0.0f, outdoor));
    if (hatch.mInner) QueueNext(new TCEntityActionDestroyEntity(hatch.mInner, 0.0f, false));
    QueueNext(new TCEntityActionAnim(StrToID(outdoor ? "crawlspace_climb_out_outdoors" : "crawlspace_climb_out"), 0,
                                     outdoor ? kCrawlOutdoorAttachment : 0));
    QueueNext(new TCEntityActionChangeMetaStatus(false, true));
    // Queued last and so run first: outdoors the crawler stays unseen for as long as the hatch's
    // own "getout" animation lasts.
    if (outdoor && hatch.mHatch && hatch.mHatch->GetClump()) {
        TAnimationModel* model = hatch.mHatch->GetClump()->GetAnimationModel();
        const TStoredAnimation* getout = model ? model->FindAnimation(StrToID("getout")) : nullptr;
        if (getout && getout->GetDuration() != 0.0f)
            QueueNext(new TCEntityActionWait(TTime::MakeSecondsFromFloat(getout->GetDuration())));
    }
}

void TCEntityActionCrawlTo::Done() {
    // Reverses the three calls made at the start of ClimbIn. The earlier ChangeMetaStatus brought
    // back only the world part, so the return to the game happens here.
    mOwner->SetShadowEnabled(true);
    mOwner->SetReflectionEnabled(true);
    mOwner->MarkAddedToGame();
}

// --- PanicTrapped ---

void TCEntityActionPanicTrapped::Start() {
    if (!mOwner) return;
    TGridTile* own = WorldToTile(mOwner->GetPosition());
    TGridArea* area = own ? own->mArea : nullptr;
    if (!area) return;
    std::vector<TGridTile*> candidates;
    // Candidates are tiles of the character's own area with room to stand and a wall on a straight
    // side.
    for (TGridTile* tile : area->mTiles)
        if (tile->HasFreeQuad() && WallNeighbour(tile)) candidates.push_back(tile);
    const TVector3 here = mOwner->GetPosition();
    if (candidates.empty()) {
        mOwner->QueueMoveWithFlag(here, kPanicMoveFlag, 10.0f);
        return;
    }
    uint32_t r = LowBits();
    // True from 21846 up (3 * 21845 is 65535), so about two times in three the character runs
    // about and then plays one of two idles, and one time in three it goes to a wall.
    if (3u * r >= 65536u) {
        mOwner->QueueMoveWithFlag(here, kPanicMoveFlag, 10.0f);
        const TActionAnimIDs& ids = GetActionAnimIDs();
        uint32_t idle = 2u * LowBits() >= 65536u ? ids.PanicIdle2 : ids.PanicIdle1;
        mOwner->QueueAction(new TCEntityActionAnim(idle, 0), mEntityActionState);
        return;
    }
    TGridTile* tile = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    TGridTile* wall = WallNeighbour(tile);
    TVector3 towards = wall->mCentre - tile->mCentre;
    float length = std::sqrt(towards.x * towards.x + towards.y * towards.y + towards.z * towards.z);
    // Half a unit towards the wall: an offset of (2, 0, 0) gives (0.5, 0, 0). The length test
    // avoids a division by zero.
    TVector3 w = length > 0.0f ? towards * (0.5f / length) : TVector3(0.0f, 0.0f, 0.0f);
    // Passes the octant pointing away from the wall: a wall in octant 2 gives 6.
    int quad = tile->PickFreeQuad((DirectionToOctant(w) + 4) % 8);
    if (quad < 0) return;
    TVector3 q = tile->GetQuadCentre(quad);
    mOwner->ReserveQuadAt(q);
    int32_t state = mEntityActionState;
    mOwner->QueueAction(new TCEntityActionSetMoveFlag(int32_t(kPanicMoveFlag), true), state);
    // With q at (1, 0) and w of (0.5, 0), the character stands at (1.5, 0) and faces (2, 0), so it
    // looks at the wall.
    mOwner->QueueAction(new TCEntityActionMoveTo(q + w, 0.0f), state);
    mOwner->QueueAction(new TCEntityActionTurnToFace(q + w * 2.0f), state);
    float dx = q.x - wall->mCentre.x, dy = q.y - wall->mCentre.y;
    // Bangs only if the quad centre is at least 2 units from the wall tile's centre: offsets of 2
    // and 1 give 5 and pass, 1 and 1 give 2 and do not.
    if (dx * dx + dy * dy >= kBangDistanceSq)
        mOwner->QueueAction(new TCEntityActionAnim(GetActionAnimIDs().PanicBangOnWalls, 0), state);
    // State 2: cleared even after a Clear below level 2.
    mOwner->QueueAction(new TCEntityActionSetMoveFlag(int32_t(kPanicMoveFlag), false), 2);
}

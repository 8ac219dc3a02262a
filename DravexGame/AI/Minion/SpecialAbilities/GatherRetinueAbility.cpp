/*
 * Runs an order in which a henchman collects minions for a short while and they then trail him.
 * The constructor fixes two end times against the frame clock: until the first, GetRequiredMinions
 * asks for followers and GetSuitability grades the candidates by distance. OnMinionAssigned queues
 * the greeting, and Process then handles one minion per call, sending stragglers back through
 * FollowOwner until the second end time. Both ends are saved relative to the frame time, so a
 * loaded order goes on with the time it had left.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

TCVar<int> RetinueSize("RetinueSize", "The maximum number of members in a henchman's retinue", 10);
TCVar<float> RetinueGatherRadius("RetinueGatherRadius", "The radius the retinue is gathered from", 10.0f);
TCVar<float> RetinueFollowRadius("RetinueFollowRadius", "The radius the retinue attempts to stay within in", 5.0f);

namespace {

const uint32_t kGatherRetinue = TResource::StrToID("Gather_Retinue");
const uint32_t kSalute = TResource::StrToID("salute");

TTime FrameTime() { return GetGameTimer().GetFrameTime(); }

} // namespace

// Both ends count from construction, so the follow time includes the gathering: with 1 s and 90 s,
// a minion recruited after 0.8 s follows for about 89.2 s.
TGatherRetinueAbility::TGatherRetinueAbility()
    : mGatherEnd(FrameTime() + TTime::MakeSecondsFromFloat(GetGatherTime())),
      mTimeToFinishOrder(FrameTime() + TTime::MakeSecondsFromFloat(kFollowSeconds)) {}

TString TGatherRetinueAbility::GetStatusText(TEntMinion* minion) const {
    return LookupStatusText(minion && minion == GetOwner() ? "STATUS_GATHERRETINUEABILITY"
                                                           : "STATUS_FOLLOWHENCHMANORDER");
}

// Gives the squared distance for a minion that may join and -1 for one that may not. At the
// default radius of 10, a minion 3 and 4 units off along the two axes gives 25, while one 6 and 8
// off gives 100, which is not below 100 and is refused.
float TGatherRetinueAbility::GetSuitability(TEntMinion* minion) {
    auto* owner = dynamic_cast<TEntHenchman*>(GetOwner());
    const TEntHenchmanDescription* description = owner ? owner->GetHenchmanDescription() : nullptr;
    if (!description || !minion->GetDescription() ||
        !description->IsPotentialFollower(minion->GetDescription()->GetDescriptionID()))
        return -1.0f;
    float distanceSq = TVector3::GetDistSq(owner->GetPosition(), minion->GetPosition());
    float radius = RetinueGatherRadius;
    return distanceSq < radius * radius ? distanceSq : -1.0f;
}

// The extra place is the henchman's own, so a RetinueSize of 10 asks for 11 while the gathering
// lasts.
int32_t TGatherRetinueAbility::GetRequiredMinions() { return FrameTime() < mGatherEnd ? RetinueSize + 1 : 0; }

void TGatherRetinueAbility::OnMinionAssigned(TEntMinion* minion) {
    TSpecialAbilityOrder::OnMinionAssigned(minion);
    TEntMinion* owner = GetOwner();
    // A minion in the middle of an interaction or with something visible in its hands joins
    // without the greeting.
    if (!minion->GetInteractionObject() && minion->HasNoVisibleHeldItem()) {
        if (minion == owner) {
            SettleOnFreeQuad(minion);
            PlayAbilityAnim(minion, kGatherRetinue);
        } else if (owner) {
            minion->QueueAction(new TCEntityActionTurnToFace(owner->GetPosition()), 0);
            PlayAbilityAnim(minion, kSalute);
        }
    }
    // Stands outside the greeting test, so a follower that skipped its salute still earns the
    // reward. It is assigned, not added, so ten followers pay the same as one.
    if (minion != owner) mRewardEP = GetAbilityReward(kAbility);
}

void TGatherRetinueAbility::FollowOwner(TEntMinion* follower, const TEntMinion* owner) {
    float radius = RetinueFollowRadius;
    // A bounded search: with no free spot near the owner the follower
    // stays where it is this tick and tries again at the next.
    for (int tries = 0; tries < kMaxPointTries; ++tries) {
        TMTRand& random = GetGameRandom();
        // A draw of 2^31 gives an angle of pi and, at the default radius of 5, a distance of 1 + 4
        // / 2 = 3. The distance starts at 1 to keep followers off the owner's own spot.
        float angle = float(double(random.iRand32()) * 3.14159265358979 * 0x1p-31);
        float distance = 1.0f + float(double(random.iRand32()) * (radius - 1.0f) * 0x1p-32);
        const TVector3& at = owner->GetPosition();
        TVector3 point(at.x + distance * std::cos(angle), at.y + distance * std::sin(angle), at.z);
        // Tiles are 2 units wide and centred on even coordinates: x = 7.3 gives 3.65, which rounds
        // to tile 4.
        TGridTile* tile = GetWorldGrid().GetTile(int(std::lround(point.x * 0.5f)), int(std::lround(point.y * 0.5f)));
        if (!tile || tile->IsSolid() || !tile->HasFreeQuad()) continue;
        TVector3 centre = point;
        // The move is queued only once the quad is reserved, so that two followers are not sent to
        // the same place. A refusal uses up one try.
        if (!follower->ReserveQuadInTile(tile, centre)) continue;
        follower->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
        return;
    }
}

bool TGatherRetinueAbility::Process(TEntMinion* minion) {
    TEntMinion* owner = GetOwner();
    if (minion == owner) {
        // The henchman's own part is over at each call; the followers go on for as long as
        // GetOwner() still gives him.
        if (auto* henchman = dynamic_cast<TEntHenchman*>(minion)) henchman->SetDirectControlOrderIssued();
        return true;
    }
    // With the henchman gone the retinue has nobody to follow: it breaks up.
    if (!owner) return true;
    float radius = RetinueFollowRadius;
    if (TVector3::GetDistSq(minion->GetPosition(), owner->GetPosition()) > radius * radius) FollowOwner(minion, owner);
    return FrameTime() >= mTimeToFinishOrder;
}

TError TGatherRetinueAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    int32_t milliseconds = 0;
    // Without a "GatherEnd" (an older record) the gathering starts afresh;
    // without a "FollowEnd" the whole milliseconds give the end.
    bool exactEnd = false;
    for (int key; (key = MatchKeyword(&filter, 3, "TimeToFinishOrder", "GatherEnd", "FollowEnd")) >= 0;) {
        // The read comes first in the test so that the value is taken from the record even when
        // "FollowEnd" has already set the end.
        if (key == 0 && ReadKeywordInteger(milliseconds) && !exactEnd)
            mTimeToFinishOrder = FrameTime() + TTime::MakeMilliSecondsFromInt(milliseconds);
        if (key == 1) mGatherEnd = ReadExactGameTimeAge();
        if (key == 2) {
            mTimeToFinishOrder = ReadExactGameTimeAge();
            exactEnd = true;
        }
    }
    return result;
}

TError TGatherRetinueAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    // With 1234567 microseconds left this writes 1234, and the remainder of 567 makes "FollowEnd"
    // follow below.
    out.SPrintf("TimeToFinishOrder=%d\n", int((mTimeToFinishOrder - FrameTime()).GetIntMilliSeconds()));
    // To the microsecond: the end lies a second of frames on, a hair from a
    // frame's time, and an age to the millisecond ended it a frame apart.
    WriteExactGameTimeAge(&out, "GatherEnd", mGatherEnd);
    // The end of the following, when the milliseconds drop a fraction of one.
    if ((mTimeToFinishOrder - FrameTime()).GetValue() % 1000 != 0)
        WriteExactGameTimeAge(&out, "FollowEnd", mTimeToFinishOrder);
    return result;
}

void RegisterGatherRetinueAbility() {
    RegisterHenchmanAbilityCreator(TGatherRetinueAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TGatherRetinueAbility; });
}

/*
 * Drives a strike on one target as a state machine that Process moves on by at most one step per
 * call. The weaken record ties the steps together: it is drawn when a minion is assigned, or taken
 * up from a save, and then supplies the item, the animations, the damage and the scales it hits.
 * Two things must be undone at the end, the hold on the target's behaviour and the item in the
 * minion's hand, so both are also released by the destructor. The item is remembered by entity ID
 * and the record is saved by list position, since a pointer would mean nothing after a load.
 */
#include "DravexGame/AI/Minion/Orders/ShowBriefcaseOrder.h"

#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <strings.h>

namespace {

constexpr int32_t kShowBriefcasePriority = 1250;
// The chase is asked to stop at 3.5, a unit inside this limit, so a target that drifts a little
// after the chase is still near enough to be stopped.
constexpr float kMeetDistance = 4.5f;
constexpr float kChaseDistance = 3.5f;
constexpr int kStepAsideRadius = 5;
constexpr float kLowestEndurance = 0.5f;
constexpr float kEnduranceAfterStrike = 0.25f;

// An ID of 0 queues nothing, so callers can pass a record's animation without testing whether it
// has one.
void PlayAnim(TEntCharacter* character, uint32_t animID) {
    if (animID) character->QueueAction(new TCEntityActionAnim(animID, 0, 0, -FLT_MAX, false), 0);
}

void WriteVector(TAsciiOutFilter& out, const char* key, const TVector3& v) {
    // The ExactFloatText temporaries live until the end of the full expression, so their text
    // stays valid throughout this call. Fetching the pointers in an earlier statement would not
    // keep them alive.
    out.SPrintf("%s=%s,%s,%s\n", key, ExactFloatText(v.x).text, ExactFloatText(v.y).text, ExactFloatText(v.z).text);
}

} // namespace

TShowBriefcaseOrder::TShowBriefcaseOrder(TEntCharacter* target) : TTargetCharacterOrder(target) {}

// Covers a strike that is dropped halfway. The body runs before the base destructor, so the target
// can still be asked for here.
TShowBriefcaseOrder::~TShowBriefcaseOrder() {
    UnlockTarget();
    DestroyBriefcase();
}

// Looks the item up afresh at each call; callers must expect null, both before Arm and once the
// entity is gone.
TEntity* TShowBriefcaseOrder::GetBriefcase() const { return mBriefcaseID ? FindEntity(mBriefcaseID) : nullptr; }

// Follows the target, not the step reached. The record is passed as null because it depends on the
// minion, and none need be assigned yet.
int32_t TShowBriefcaseOrder::GetPriority() {
    return CanBeWeakened(GetTargetCharacter(), nullptr) ? kShowBriefcasePriority : kPriorityNone;
}

void TShowBriefcaseOrder::UnlockTarget() {
    if (!mTargetLocked) return;
    // Cleared before the call out, so that one DisableBehaviour is matched by one EnableBehaviour
    // even though Strike and the destructor both come through here.
    mTargetLocked = false;
    if (TEntCharacter* target = GetTargetCharacter()) target->EnableBehaviour();
}

void TShowBriefcaseOrder::DestroyBriefcase() {
    TEntity* item = GetBriefcase();
    // Forgotten before the item is examined, so a second call finds nothing to do.
    mBriefcaseID = 0;
    if (!item || item->IsDestroyed()) return;
    if (auto* held = dynamic_cast<TEntItem*>(item))
        if (auto* carrier = dynamic_cast<TEntCharacter*>(held->GetCarrier())) carrier->DropInventoryItem(held);
    item->Destroy();
}

// Leaves a null record when there is no target. The later steps accept that and go on without
// item, animations or damage. A minion without a description is looked up as type -1.
void TShowBriefcaseOrder::ChooseWeakenData(TEntMinion* minion) {
    TEntCharacter* target = GetTargetCharacter();
    const TEntMinionDescription* description = minion->GetMinionDescription();
    mWeakenData =
        target ? SelectWeakenData(description ? description->GetMinionTypeIndex() : -1, IsFemaleCharacter(target))
               : nullptr;
}

// A record for women only needs a female target; one without that mark suits either. A null
// record, as from a saved index beyond the list, does not fit and makes Process draw another.
bool TShowBriefcaseOrder::WeakenDataFits(const TWeakenData* data, TEntMinion* minion) const {
    TEntCharacter* target = GetTargetCharacter();
    const TEntMinionDescription* description = minion->GetMinionDescription();
    if (!data || !target || !description) return false;
    return data->mMinionClass == description->GetMinionTypeIndex() && (!data->mWomenOnly || IsFemaleCharacter(target));
}

void TShowBriefcaseOrder::OnMinionAssigned(TEntMinion* minion) {
    TTargetCharacterOrder::OnMinionAssigned(minion);
    // Approach reads this same flag on a target that is itself a minion, so another strike sees
    // this minion as busy and waits.
    minion->SetOrderLocked(true);
    // A loaded strike's minion joins it again with the record it drew.
    if (mLoadedWeakenIndex < 0) ChooseWeakenData(minion);
}

// However the minion leaves, its lock is lifted and the item goes before the base class lets go of
// it.
void TShowBriefcaseOrder::OnMinionUnassigned(TEntMinion* minion) {
    minion->SetOrderLocked(false);
    DestroyBriefcase();
    TTargetCharacterOrder::OnMinionUnassigned(minion);
}

// Returns true when the minion's part is over. The target and the minion's Endurance are tested
// again before each step, so a strike under way is given up when either no longer qualifies.
bool TShowBriefcaseOrder::Process(TEntMinion* minion) {
    if (mLoadedWeakenIndex >= 0) {
        mWeakenData = LoadedWeakenData();
        // Reset so that the saved record is taken up once; from here on mWeakenData alone counts.
        mLoadedWeakenIndex = -1;
        if (!WeakenDataFits(mWeakenData, minion)) ChooseWeakenData(minion);
    }
    TEntCharacter* target = GetTargetCharacter();
    // The steps below use the target without a null test, so this check has to stay ahead of them.
    if (!CanBeWeakened(target, mWeakenData)) return true;
    if (GetEnduranceRatio(minion) < kLowestEndurance) return true;
    switch (mShowBriefcaseState) {
    case kApproaching: Approach(minion); return false;
    case kArming: Arm(minion); return false;
    case kMeeting: return Meet(minion);
    case kAttacking:
        // Queued actions on the target mean that the meeting, and in the next state its response
        // animation, is still playing.
        if (!target->HasActions()) Attack(minion);
        return false;
    case kStriking:
        if (!target->HasActions()) Strike(minion);
        return false;
    case kPuttingAway:
        DestroyBriefcase();
        mShowBriefcaseState = kDone;
        return false;
    case kDone: return true;
    default: return false;
    }
}

void TShowBriefcaseOrder::Approach(TEntMinion* minion) {
    TEntCharacter* target = GetTargetCharacter();
    auto* targetMinion = dynamic_cast<TEntMinion*>(target);
    // Tested before the distance, so that a target held by another strike is not locked a second
    // time.
    if (!target->IsBehaviourEnabled() || (targetMinion && targetMinion->IsOrderLocked())) {
        // Busy with someone else: step aside and wait.
        TGridTile* tile =
            GetWorldGrid().FindNearestFreeTile(minion->GetPosition(), minion->GetPosition(), kStepAsideRadius);
        TVector3 centre;
        if (tile && minion->ReserveQuadInTile(tile, centre))
            minion->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
        // Queued behind the move, so that the target is looked at again after a pause and not at
        // once.
        minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
        return;
    }
    if (Distance3D(minion->GetPosition(), target->GetPosition()) <= kMeetDistance) {
        if (!mTargetLocked) {
            mTargetLocked = true;
            target->DisableBehaviour();
        }
        mShowBriefcaseState = kArming;
        return;
    }
    minion->QueueAction(new TCEntityActionChase(target, kChaseDistance, false), 0);
}

// A record without an item, or an item that cannot be created, skips only the showing; the strike
// itself goes on.
void TShowBriefcaseOrder::Arm(TEntMinion* minion) {
    if (mWeakenData && mWeakenData->mRequiredItem) {
        auto* item = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(mWeakenData->mRequiredItem, NewEntityID()));
        if (item) {
            item->AddToGame(minion->GetPlayer());
            minion->AddInventoryItem(item, 0, TEntItem::CarriedInHand);
            mBriefcaseID = item->GetEntityID();
            PlayAnim(minion, mWeakenData->mIntoAni);
        }
    }
    GetTargetCharacter()->PutAwayHeldItems(false, false, 23);
    mShowBriefcaseState = kMeeting;
}

// Waits until the target has finished putting its things away. True gives the minion up when the
// two cannot meet from where they stand.
bool TShowBriefcaseOrder::Meet(TEntMinion* minion) {
    TEntCharacter* target = GetTargetCharacter();
    if (target->HasActions() || target->IsInteracting()) return false;
    if (!minion->CanMeetCharacter(target, 1.0f)) return true;
    minion->QueueMeetCharacter(target, 1.0f);
    mShowBriefcaseState = kAttacking;
    return false;
}

void TShowBriefcaseOrder::Attack(TEntMinion* minion) {
    // Both numbers are drawn whatever the record needs, so each attack takes the same count from
    // the shared generator.
    uint32_t first = GetGameRandom().iRand32(), second = GetGameRandom().iRand32();
    if (mWeakenData && !mWeakenData->mAttackAnims.empty()) {
        // Scales 16 random bits to an index. With 3 animations, 32768 * 3 >> 16 gives 1 and the
        // largest value, 65535, gives 2, so the index stays below the size.
        size_t attack = size_t(((first & 0xFFFFu) * mWeakenData->mAttackAnims.size()) >> 16);
        size_t response = mWeakenData->mAttacksMustMatch
                              ? attack
                              : size_t(((second & 0xFFFFu) * mWeakenData->mResponseAnims.size()) >> 16);
        PlayAnim(minion, mWeakenData->mAttackAnims[attack]);
        // Guards a matched index when there are fewer responses than attacks, and an empty
        // response list, where the index comes out as 0.
        if (response < mWeakenData->mResponseAnims.size())
            PlayAnim(GetTargetCharacter(), mWeakenData->mResponseAnims[response]);
    }
    mShowBriefcaseState = kStriking;
}

void TShowBriefcaseOrder::Strike(TEntMinion* minion) {
    TEntCharacter* target = GetTargetCharacter();
    UnlockTarget();
    // The cost only ever lowers Endurance. With a maximum of 80 and 60 left, the change is 0.25 *
    // 80 - 60 = -40, leaving 20; a minion at a quarter or less pays nothing.
    if (GetEnduranceRatio(minion) > kEnduranceAfterStrike) {
        float max = minion->GetMaxScale(kScaleEndurance);
        minion->AdjustAttribute(kScaleEndurance, kEnduranceAfterStrike * max - minion->GetScale(kScaleEndurance));
    }
    if (mWeakenData) {
        // Bit i of the mask selects scale i, and each selected scale takes the full damage: a mask
        // of 5 hits scales 0 and 2.
        for (int i = 0; i < kScaleCount; ++i)
            if (mWeakenData->mAttackScale & (1u << i)) target->TakeDamage(mWeakenData->mAttackDamage, i, minion, false);
        if (GetBriefcase()) PlayAnim(minion, mWeakenData->mOutofAni);
    }
    mShowBriefcaseState = kPuttingAway;
}

TError TShowBriefcaseOrder::Save(TAsciiOutFilter& out) {
    TError result = TTargetCharacterOrder::Save(out);
    if (mBriefcaseID) out.SPrintf("BriefcaseToShow=%u\n", mBriefcaseID);
    out.SPrintf("ShowBriefcaseState=%d\n", mShowBriefcaseState);
    WriteVector(out, "MyPosition", mMyPosition);
    WriteVector(out, "HisPosition", mHisPosition);
    out.SPrintf("TargetLocked=%s\n", mTargetLocked ? "true" : "false");
    // The record drawn for this strike, by its place in the weaken list.
    const std::vector<TWeakenData*>& list = GetWeakenDataList();
    // An index not yet taken up is written back as read, and the loop below is then skipped. With
    // no record drawn, no line is written and the load draws one.
    if (mLoadedWeakenIndex >= 0) out.SPrintf("WeakenData=%d\n", int(mLoadedWeakenIndex));
    for (size_t i = 0; i < list.size() && mLoadedWeakenIndex < 0; ++i)
        if (list[i] == mWeakenData) out.SPrintf("WeakenData=%d\n", int(i));
    return result;
}

TError TShowBriefcaseOrder::Load(TAsciiInFilter& filter) {
    TError result = TTargetCharacterOrder::Load(filter);
    for (;;) {
        // The case numbers are positions in this list, so a new keyword needs the count, the list
        // and the switch changed together.
        int key = MatchKeyword(&filter, 6, "BriefcaseToShow", "ShowBriefcaseState", "MyPosition", "HisPosition",
                               "TargetLocked", "WeakenData");
        if (key < 0) break;
        switch (key) {
        case 0: mBriefcaseID = ReadRecordUnsigned(); break;
        case 1: ReadKeywordInteger(mShowBriefcaseState); break;
        case 2: ReadKeywordVector(&mMyPosition); break;
        case 3: ReadKeywordVector(&mHisPosition); break;
        case 4: mTargetLocked = strcasecmp(RecordValueText(), "true") == 0; break;
        case 5: ReadWeakenIndex(); break;
        default: break;
        }
    }
    return result;
}

// An index outside the list (a save from other data) is as no record: the
// strike draws one at its first step.
void TShowBriefcaseOrder::ReadWeakenIndex() {
    // Starts at -1 so that an unreadable or negative value leaves the member unset, and PostLoad
    // draws a record instead.
    int32_t index = -1;
    if (ReadKeywordInteger(index) && index >= 0) mLoadedWeakenIndex = index;
}

const TWeakenData* TShowBriefcaseOrder::LoadedWeakenData() const {
    const std::vector<TWeakenData*>& list = GetWeakenDataList();
    // The cast turns a negative index into a huge one, so this single comparison rejects both
    // ends.
    return size_t(mLoadedWeakenIndex) < list.size() ? list[size_t(mLoadedWeakenIndex)] : nullptr;
}

TError TShowBriefcaseOrder::PostLoad() {
    TError result = TTargetCharacterOrder::PostLoad();
    // Needed only for a save without a record. With an index read, Process settles it; with no
    // minion yet, OnMinionAssigned does the drawing.
    if (mLoadedWeakenIndex < 0 && !mAssignedMinions.empty()) ChooseWeakenData(mAssignedMinions.front());
    return result;
}

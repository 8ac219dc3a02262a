/*
 * Runs two support orders for henchmen and the game task behind the first of them. The Terror
 * Tactics order handles the pose and its deadline, while the task it starts on assignment or after
 * a load keeps the protected minions and the disc up to date and ends with the order. The Motherly
 * Love order builds on the targeted base and moves a saved step number from the meeting through
 * the paired clips to the recharge boost. In both, Process returns true once the order is done.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>
#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TTerrorTacticsAreaEffect)
IMPLEMENT_CLASS_DERIVATION_1(TTerrorTacticsAreaEffect, TGameTask, "AI/Minion/SpecialAbilities/SupportAbilities")

namespace {

// The into clip opens the pose, the middle one is requested again on each later Process call, and
// the out-of clip closes it at the deadline or before a move.
const uint32_t kTerrorInto = TResource::StrToID("terror_tactics_into");
const uint32_t kTerror = TResource::StrToID("terror_tactics");
const uint32_t kTerrorOutOf = TResource::StrToID("terror_tactics_out_of");
const uint32_t kReceiveMothering = TResource::StrToID("receive_mothering");

float GameSeconds() { return GetGameTimer().GetFrameTimeSeconds(); }

void PlayPose(TEntMinion* minion, uint32_t anim) {
    PlayAbilityAnim(minion, anim, 0, TTerrorTacticsAbility::kHeldObjectDescription);
}

// The henchman's mothering animation for the comforted one's body type; 0
// for a body type that has none.
uint32_t MotheringAnim(int bodyType) {
    // Body type 3, for example, falls to the default; the caller then skips the henchman's clip
    // while the target still plays its own.
    switch (bodyType) {
    case 0: return TResource::StrToID("mother_MS");
    case 1: return TResource::StrToID("mother_MM");
    case 2: return TResource::StrToID("mother_ML");
    case 4: return TResource::StrToID("mother_FM");
    default: return 0;
    }
}

} // namespace

// --- Disc ---

TTerrorTacticsDisc::TTerrorTacticsDisc() {
    // Grey at half alpha, one full circle of the covered radius.
    mTextureFactor = 0x7F7F7F7Fu;
    mFacing = TVector3(1.0f, 0.0f, 0.0f);
    mHalfAngle = 3.1415927f;
    mRange = TTerrorTacticsAreaEffect::kRadius;
}

// --- Area effect ---

TTerrorTacticsAreaEffect::TTerrorTacticsAreaEffect(TEntMinion* centre) : mCentre(centre) {}

TTerrorTacticsAreaEffect::~TTerrorTacticsAreaEffect() { End(); }

void TTerrorTacticsAreaEffect::Uncover() {
    for (TEntMinion* minion : mCovered) {
        // The flag goes first: Release may drop the last reference, after which the minion must
        // not be touched.
        minion->SetTerrorTacticsProtection(false);
        minion->Release();
    }
    mCovered.clear();
}

void TTerrorTacticsAreaEffect::End() {
    mDisc.Show(false);
    Uncover();
    // With the centre null, Process returns early, so a further call on an ended task covers
    // nobody again.
    mCentre = nullptr;
    SetFinished();
}

void TTerrorTacticsAreaEffect::Process() {
    // All are uncovered and those in range covered anew, so a minion that walked out of the circle
    // loses its protection without a check of the old list.
    Uncover();
    if (!mCentre) return;
    TSelectionManager* selection = GetSelectionManager();
    if (selection && selection->IsSelected(mCentre)) {
        // Into the world first: showing the disc resets the translation
        // that building the fan sets.
        mDisc.Show(true);
        TVector3 origin = mCentre->GetPosition();
        origin.z += 0.1f;
        mDisc.SetOrigin(origin);
        mDisc.BuildFan();
        mDisc.Update(0.0f);
    } else {
        mDisc.Show(false);
    }
    std::vector<TEntity*> near;
    GetWorldGrid().FindEntitiesInRadius(mCentre->GetPosition(), kRadius, ET_Minion, near);
    for (TEntity* entity : near) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        if (!minion || std::find(mCovered.begin(), mCovered.end(), minion) != mCovered.end()) continue;
        minion->SetTerrorTacticsProtection(true);
        // The reference keeps the pointer valid until the next Uncover, even if the minion is
        // removed from the game in between.
        minion->AddRef();
        mCovered.push_back(minion);
    }
}

// --- Terror Tactics ---

TTerrorTacticsAbility::TTerrorTacticsAbility() : mEndTime(GameSeconds() + kDurationSeconds) {}

TTerrorTacticsAbility::~TTerrorTacticsAbility() { EndAreaEffect(); }

void TTerrorTacticsAbility::StartAreaEffect(TEntMinion* centre) {
    // An order has at most one task, so a second start replaces the first. Without a centre or a
    // task manager the order runs on but protects nobody.
    EndAreaEffect();
    if (!centre || !GetGameTaskManager()) return;
    mAreaEffect = new TTerrorTacticsAreaEffect(centre);
    mAreaEffect->AddRef();
}

void TTerrorTacticsAbility::EndAreaEffect() {
    if (!mAreaEffect) return;
    // Releasing alone would not be enough: while others hold a reference, the task would go on
    // using a centre it does not count.
    mAreaEffect->End();
    mAreaEffect->Release();
    mAreaEffect = nullptr;
}

void TTerrorTacticsAbility::OnMinionAssigned(TEntMinion* minion) {
    TSpecialAbilityOrder::OnMinionAssigned(minion);
    StartAreaEffect(minion);
    mRewardEP = GetAbilityReward(kAbility);
}

// The deadline is fixed at construction and moves do not extend it: an order made at clock 100
// ends at 340, however often the pose was broken. The out-of clip is played only if the henchman
// is in the pose at that time.
bool TTerrorTacticsAbility::Process(TEntMinion* minion) {
    if (GameSeconds() >= mEndTime) {
        if (mInTerrorStance) PlayPose(minion, kTerrorOutOf);
        return true;
    }
    if (mInTerrorStance) {
        PlayPose(minion, kTerror);
        return false;
    }
    // Reached on the first call and again after each move that broke the pose, so the henchman
    // settles at the new place before posing.
    SettleOnFreeQuad(minion);
    PlayPose(minion, kTerrorInto);
    mInTerrorStance = true;
    return false;
}

bool TTerrorTacticsAbility::MoveOwnerTo(const TVector3& position) {
    if (mInTerrorStance && !mAssignedMinions.empty()) {
        PlayPose(mAssignedMinions.front(), kTerrorOutOf);
        // Clearing the flag makes the next Process call before the deadline enter the pose afresh.
        mInTerrorStance = false;
    }
    return TSpecialAbilityOrder::MoveOwnerTo(position);
}

TError TTerrorTacticsAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    // Without an "EndTime" (an older record) the pose lasts its full time
    // from the load.
    for (int key; (key = MatchKeyword(&filter, 2, "InTerrorStance", "EndTime")) >= 0;) {
        if (key == 0) mInTerrorStance = true;
        if (key == 1) mEndTime = ReadGameTimeAge();
    }
    return result;
}

TError TTerrorTacticsAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    if (mInTerrorStance) out.SPrintf("InTerrorStance\n");
    // An age is relative to the clock, so 60 s left when saving are 60 s left after loading,
    // whatever the clock then reads.
    WriteGameTimeAge(&out, "EndTime", mEndTime);
    return result;
}

TError TTerrorTacticsAbility::PostLoad() {
    TError result = TSpecialAbilityOrder::PostLoad();
    // The task has no record of its own and is rebuilt here, around the owner if no minion is on
    // the order's list.
    StartAreaEffect(mAssignedMinions.empty() ? GetOwner() : mAssignedMinions.front());
    return result;
}

// --- Motherly Love ---

bool TMotherlyLoveAbility::CanTargetCharacter(TEntCharacter* character) {
    TEntMinion* henchman = mAssignedMinions.empty() ? nullptr : mAssignedMinions.front();
    return character && character->IsKindOf(ET_Henchman) && character != henchman;
}

bool TMotherlyLoveAbility::Process(TEntMinion* minion) {
    if (TTargetedAbility::Process(minion)) return true;
    if (mAttackOver) return false;
    auto* target = dynamic_cast<TEntCharacter*>(mTargetedShotTarget);
    if (!target) return false;
    switch (mState) {
    case 0:
        // Adding the target as a victim switches its behaviour off, so that it does not wander
        // away from the meeting.
        AddVictim(target);
        minion->QueueMeetCharacter(target, 0.0f);
        mState = 1;
        return false;
    case 1: {
        // The clips wait until the target's action list is empty; until then each call just tries
        // again.
        if (target->HasActions()) return false;
        PlayAbilityAnim(target, kReceiveMothering);
        if (uint32_t anim = MotheringAnim(GetCharacterBodyType(target))) PlayAbilityAnim(minion, anim);
        mRewardEP = GetAbilityReward(kAbility);
        mState = 2;
        return false;
    }
    case 2:
        if (auto* henchman = dynamic_cast<TEntHenchman*>(target))
            henchman->StartRechargeBoost(kBoostSeconds, kBoostFactor);
        return true;
    default: return false;
    }
}

void TMotherlyLoveAbility::OnMinionUnassigned(TEntMinion* minion) {
    // The base's cancel may let the last outside reference go: this one
    // keeps the order alive for the timer after it.
    AddRef();
    TTargetedAbility::OnMinionUnassigned(minion);
    // A timer of zero seconds sets the finish time to now, so the next Process call returns true
    // through the base's check.
    StartAttackTimer(0.0f);
    Release();
}

TError TMotherlyLoveAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    while (MatchKeyword(&filter, 1, "State") == 0) ReadKeywordInteger(mState);
    return result;
}

TError TMotherlyLoveAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    // With State=1 a loaded order goes on waiting for the target instead of queueing a second
    // meeting.
    out.SPrintf("State=%d\n", mState);
    return result;
}

void RegisterSupportAbilities() {
    RegisterHenchmanAbilityCreator(TTerrorTacticsAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TTerrorTacticsAbility; });
    RegisterHenchmanAbilityCreator(TMotherlyLoveAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TMotherlyLoveAbility; });
}

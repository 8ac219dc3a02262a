/*
 * Carries an ability from the player's pick to the end of its attack. StartTargeting hands a
 * dispatch target to the cursor mode, which asks the order whether the thing under the cursor fits
 * and stores the clicked choice in it. Derived orders add victims and start the timer; the base
 * Process reports the end when the target is lost or the time is up. Target and victims are held
 * by counted references until removal or destruction. Loading takes two steps: Load collects IDs
 * and PostLoad turns them into entities. The group form also forces a behaviour on agents and
 * cancels it when destroyed.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kFeedbackTargetPicked = 6;
const char* const kEffectPrefix = "HenchmanAbility_";

TTime FrameTime() { return GetGameTimer().GetFrameTime(); }

// Whether the block keeps an effect under the identifier (also one whose
// visual could not be made).
bool HasEffectRecord(const TEntBuildingBlock* block, uint32_t id) {
    for (const TEntBuildingBlock::TSpecialEffectRecord& record : block->GetSpecialEffects())
        if (record.mID == id) return true;
    return false;
}

} // namespace

// 1 << 30 seconds is about 34 years, so the time check in Process cannot pass by accident.
const TTime TTargetedAbility::kNever = TTime::MakeSecondsFromInt(1 << 30);

TTargetedAbility::TTargetedAbility(int32_t targetKind, bool disableVictims)
    : mTargetKind(targetKind), mDisableVictims(disableVictims), mTimeWhenAttackFinishes(kNever) {}

TTargetedAbility::~TTargetedAbility() {
    // Clearing through the setter also takes the marker off the target before its reference is
    // released.
    SetTargetedShotTarget(nullptr);
    while (!mVictims.empty()) {
        TEntCharacter* victim = mVictims.back();
        mVictims.pop_back();
        // Balances the one DisableBehaviour call made in AddVictim; without it the character would
        // stay switched off after the order is gone.
        if (mDisableVictims) victim->EnableBehaviour();
        victim->Release();
    }
}

// For the name "Motherly Love" this gives "HenchmanAbility_Motherly Love". A name too long for the
// buffer is cut, but the identifier is made from the same cut text, so the two still agree.
TString TTargetedAbility::OwnTargetingEffectName() const {
    char name[128];
    std::snprintf(name, sizeof name, "%s%s", kEffectPrefix, GetName().GetData());
    return TString(name);
}

uint32_t TTargetedAbility::OwnTargetingEffectID() const {
    return TResource::StrToID(OwnTargetingEffectName().GetData());
}

void TTargetedAbility::StartTargeting() {
    // With nobody assigned the henchman is null, and the dispatch target then reports itself
    // invalid.
    TEntMinion* henchman = mAssignedMinions.empty() ? nullptr : mAssignedMinions.front();
    StartEntityDispatch(new TAbilityDispatchTarget(mTargetKind, henchman, this));
}

void TTargetedAbility::RemoveTargetingEffect() {
    auto* block = dynamic_cast<TEntBuildingBlock*>(mTargetedShotTarget);
    // The identifier is zero until a target has been marked or loaded, and the record check avoids
    // removing an effect the block does not carry.
    if (block && mTargetEffectID && HasEffectRecord(block, mTargetEffectID))
        block->RemoveSpecialEffect(mTargetEffectID);
}

void TTargetedAbility::SetTargetedShotTarget(TEntity* target) {
    // A replaced target loses its marker too, so that only the current
    // target of the ability carries one.
    if (mTargetedShotTarget && mTargetedShotTarget != target) RemoveTargetingEffect();
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(target)) {
        mTargetEffectID = OwnTargetingEffectID();
        char parameters[160];
        std::snprintf(parameters, sizeof parameters, "TSFXAttractor:,Attach=1,sName=%s,fKillDist=0.25",
                      OwnTargetingEffectName().GetData());
        // Picking the same block again must not attach a second effect under the same identifier.
        if (!HasEffectRecord(block, mTargetEffectID)) block->AttachSpecialEffect(mTargetEffectID, parameters);
    }
    TEntMinion* owner = GetOwner();
    // Clearing the target, as the destructor does, makes no sound.
    if (owner && target) owner->PlayFeedbackSound(kFeedbackTargetPicked);
    // The new target is counted before the old one is released. If both are the same entity, the
    // other order could free it in between.
    if (target) target->AddRef();
    if (mTargetedShotTarget) mTargetedShotTarget->Release();
    mTargetedShotTarget = target;
}

void TTargetedAbility::SetTargetPos(const TVector3& position) {
    mTargetPos = position;
    if (TEntMinion* owner = GetOwner()) owner->PlayFeedbackSound(kFeedbackTargetPicked);
}

// True ends the order. A target that left the game or was incapacitated ends it at once, even
// while the timer runs, unless the ability accepts incapacitated targets. An ability aimed at a
// position has no target entity, so only the timer counts.
bool TTargetedAbility::Process(TEntMinion*) {
    if (mTargetedShotTarget) {
        auto* character = dynamic_cast<TEntCharacter*>(mTargetedShotTarget);
        if (!mTargetedShotTarget->IsActive() || !mTargetedShotTarget->IsInGame() ||
            (character && character->IsIncapacitated() && !CanTargetIncapacitated()))
            return true;
    }
    return mAttackOver && FrameTime() >= mTimeWhenAttackFinishes;
}

// The flag says that the timer is running, not that it has run out: started with 2.5 s at clock
// 100, the order still lasts until 102.5.
void TTargetedAbility::StartAttackTimer(float seconds) {
    mAttackOver = true;
    mTimeWhenAttackFinishes = FrameTime() + TTime::MakeSecondsFromFloat(seconds);
}

// A later contact point ends nothing itself: it fires inside the model's
// event pass, and leaving the order there would stop the very attack being
// played. Once the attack's time is up the next Process ends the order.
void TTargetedAbility::OnContactPoint() {}

void TTargetedAbility::AddVictim(TEntCharacter* character) {
    // A character may be listed only once. A second entry would disable its behaviour twice, while
    // one RemoveVictim call enables it once.
    if (!character || std::find(mVictims.begin(), mVictims.end(), character) != mVictims.end()) return;
    mVictims.push_back(character);
    character->AddRef();
    if (mDisableVictims) character->DisableBehaviour();
}

void TTargetedAbility::RemoveVictim(TEntCharacter* character) {
    auto it = std::find(mVictims.begin(), mVictims.end(), character);
    // A character that is not on the list is left alone, so this order does not enable a behaviour
    // it never disabled.
    if (it == mVictims.end()) return;
    if (mDisableVictims) character->EnableBehaviour();
    mVictims.erase(it);
    // Released last, since this may be the final reference and the steps above still use the
    // character.
    character->Release();
}

TError TTargetedAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 5, "TargetedShotTarget", "TimeWhenAttackFinishes", "AttackOver", "TargetPos",
                               "Victim");
        if (key < 0) break;
        switch (key) {
        // Only the ID is kept here, because the entity may not have been loaded yet; PostLoad
        // looks it up.
        case 0: mLoadedTargetID = ReadRecordUnsigned(); break;
        case 1: mTimeWhenAttackFinishes = ReadExactGameTimeAge(); break;
        case 2: mAttackOver = KeywordValueIsTrue(); break;
        case 3: ReadKeywordVector(&mTargetPos); break;
        case 4: mLoadedVictimIDs.push_back(ReadRecordUnsigned()); break;
        default: break;
        }
    }
    // Before the attack the order has no finish time of its own.
    if (!mAttackOver) mTimeWhenAttackFinishes = kNever;
    return result;
}

TError TTargetedAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    // Without a target no line is written, the loaded ID stays zero and PostLoad leaves the target
    // alone.
    if (mTargetedShotTarget) mTargetedShotTarget->WriteIDKey(out, "TargetedShotTarget");
    // To the microsecond: the finish lies whole seconds of frames on, a hair
    // from a frame's time, and an age to the millisecond (of a float of the
    // clock) finished it a frame apart.
    WriteExactGameTimeAge(&out, "TimeWhenAttackFinishes", mTimeWhenAttackFinishes);
    out.SPrintf("AttackOver=%s\n", mAttackOver ? "true" : "false");
    out.SPrintf("TargetPos=%s, %s, %s\n", ExactFloatText(mTargetPos.x).text, ExactFloatText(mTargetPos.y).text,
                ExactFloatText(mTargetPos.z).text);
    for (TEntCharacter* victim : mVictims) victim->WriteIDKey(out, "Victim");
    return result;
}

TError TTargetedAbility::PostLoad() {
    if (mLoadedTargetID) {
        TEntity* target = FindEntity(mLoadedTargetID);
        if (target) target->AddRef();
        if (mTargetedShotTarget) mTargetedShotTarget->Release();
        // Set directly and not through SetTargetedShotTarget, so that loading plays no feedback
        // sound and attaches no marker. The identifier is still worked out below, since removing
        // the marker later depends on it.
        mTargetedShotTarget = target;
        mLoadedTargetID = 0;
        mTargetEffectID = OwnTargetingEffectID();
    }
    for (TEntCharacter* victim : mVictims) victim->Release();
    mVictims.clear();
    for (uint32_t id : mLoadedVictimIDs) {
        // Only characters can be victims; other IDs are dropped.
        auto* victim = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!victim) continue;
        // AddVictim raises the disable count once more and the next line takes that back: a victim
        // loaded with a count of 1 goes to 2 and returns to 1, which the destructor later undoes.
        AddVictim(victim);
        if (mDisableVictims) victim->EnableBehaviour(); // the saved disable count holds already
    }
    mLoadedVictimIDs.clear();
    return TSpecialAbilityOrder::PostLoad();
}

// --- Group-targeted ---

TGroupTargetedAbility::TGroupTargetedAbility(const char* overrideBehaviour, bool affectWholeGroup)
    : TTargetedAbility(kTargetCharacter, false), mOverrideBehaviour(overrideBehaviour),
      mAffectWholeGroup(affectWholeGroup) {}

TGroupTargetedAbility::~TGroupTargetedAbility() {
    // The target is still held at this point, because the base destructor that releases it runs
    // after this one.
    auto* agent = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
    TGameConfig* config = GetGameConfig();
    // A behaviour another order forced (a refused or failed attempt) is not
    // this order's to end.
    if (!agent || !mOverrideApplied || (config && config->QuitRequested)) return;
    if (mAffectWholeGroup) {
        if (TEntAgentGroup* group = agent->GetGroup()) group->CancelOverrideForAll();
    } else {
        agent->CancelOverrideBehaviour();
    }
}

bool TGroupTargetedAbility::ApplyOverride(TEntAgent* target) {
    TEntAgentGroup* group = target ? target->GetGroup() : nullptr;
    // A refusal changes nothing, neither on the agent nor in the order, so the destructor will not
    // cancel a behaviour forced by someone else.
    if (!group || !target->IsInAgentTypeGroup() || target->IsOverrideForced()) return false;
    if (mAffectWholeGroup) {
        // When the whole group is affected the target leads it; when only the target is, the lead
        // passes to another member, so that the group does not follow the overridden agent.
        group->SetLeader(target);
        group->SetOverrideForAll(mOverrideBehaviour.GetData(), false);
    } else {
        group->ChooseLeaderExcept(target);
        target->SetOverrideBehaviour(mOverrideBehaviour.GetData(), false);
    }
    // Set only after the behaviour was really forced; the destructor cancels nothing without it.
    mOverrideApplied = true;
    return true;
}

void TGroupTargetedAbility::RestoreOverride(TEntAgent* target) {
    TEntAgentGroup* group = target ? target->GetGroup() : nullptr;
    if (!target || !target->IsOverrideForced()) {
        // The forced flag did not come back, so the override is applied from scratch with all its
        // checks. Clearing the flag first leaves it false if that is refused or the target is
        // gone.
        mOverrideApplied = false;
        ApplyOverride(target);
        return;
    }
    // ApplyOverride would refuse an agent that is already overridden, so the behaviour is set
    // directly. If the agent has no group, it alone gets the behaviour even when the whole group
    // was meant.
    if (mAffectWholeGroup && group)
        group->SetOverrideForAll(mOverrideBehaviour.GetData(), false);
    else
        target->SetOverrideBehaviour(mOverrideBehaviour.GetData(), false);
}

TError TGroupTargetedAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "OverrideBehaviour", "AffectWholeGroup", "OverrideApplied");
        if (key < 0) break;
        if (key == 0) mOverrideBehaviour = KeywordValue().GetData();
        if (key == 1) mAffectWholeGroup = KeywordValueIsTrue();
        if (key == 2) {
            mOverrideApplied = KeywordValueIsTrue();
            // Notes that the line was present, whatever its value, so that PostLoad can tell a
            // saved "false" from a record without the line.
            mOverrideAppliedLoaded = true;
        }
    }
    return result;
}

TError TGroupTargetedAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("OverrideBehaviour=%s\n", mOverrideBehaviour.GetData());
    out.SPrintf("AffectWholeGroup=%s\n", mAffectWholeGroup ? "true" : "false");
    out.SPrintf("OverrideApplied=%s\n", mOverrideApplied ? "true" : "false");
    return result;
}

TError TGroupTargetedAbility::PostLoad() {
    // The base has to run first, since it turns the loaded ID into the target that is restored
    // below.
    TError result = TTargetedAbility::PostLoad();
    // An older record without the flag: the running attack had applied it.
    if (!mOverrideAppliedLoaded) mOverrideApplied = mAttackOver;
    mOverrideAppliedLoaded = false;
    if (mAttackOver && mOverrideApplied) RestoreOverride(dynamic_cast<TEntAgent*>(mTargetedShotTarget));
    return result;
}

// --- Dispatch target ---

TAbilityDispatchTarget::TAbilityDispatchTarget(int32_t targetKind, TEntMinion* henchman, TTargetedAbility* order)
    : mTargetKind(targetKind), mHenchman(henchman), mOrder(order) {
    if (mHenchman) mHenchman->AddRef();
    if (mOrder) mOrder->AddRef();
}

TAbilityDispatchTarget::~TAbilityDispatchTarget() {
    // Leaving without a click still has the henchman set here and takes it off the order. The
    // order's own reference is released only afterwards, so the order outlives LeaveOrder.
    if (mHenchman && mHenchman->GetOrder() == mOrder) mHenchman->LeaveOrder();
    if (mOrder) mOrder->Release();
    if (mHenchman) mHenchman->Release();
}

// Turns false as soon as the henchman gets another order, and also after a click, which clears the
// henchman.
bool TAbilityDispatchTarget::IsValid() { return mHenchman && mOrder && mHenchman->GetOrder() == mOrder; }

int TAbilityDispatchTarget::GetCursor(int state, TImageSet* images) {
    static const char* const kNames[3] = {"Cursor_SpecialAbility_Default_01", "Cursor_SpecialAbility_Pressed_01",
                                          "Cursor_SpecialAbility_NoGo_01"};
    static int indices[3] = {TImageSet::NotFound, TImageSet::NotFound, TImageSet::NotFound};
    static bool looked = false;
    // The labels are looked up once and shared by all dispatch targets. Without an image set the
    // lookup stays open for a later call, and NotFound is returned until then.
    if (!looked && images) {
        for (int i = 0; i < 3; ++i) indices[i] = images->GetLabelID(kNames[i]);
        looked = true;
    }
    return state >= 0 && state < 3 ? indices[state] : TImageSet::NotFound;
}

bool TAbilityDispatchTarget::CanTarget() {
    TWorldGuiController* gui = GetGameGuiController();
    if (!gui || !mOrder) return false;
    if (mTargetKind == TTargetedAbility::kTargetCharacter) {
        auto* character = dynamic_cast<TEntCharacter*>(gui->GetEntityUnderCursor());
        // Incapacitated characters are turned away before the order's own test, unless the order
        // accepts them.
        if (!character || (character->IsIncapacitated() && !mOrder->CanTargetIncapacitated())) return false;
        return mOrder->CanTargetCharacter(character);
    }
    if (mTargetKind == TTargetedAbility::kTargetPosition) {
        const TVector3* point = gui->UpdateCursorPick();
        // No picked ground point counts as no target; otherwise the order decides.
        return point && mOrder->CanTargetPosition(*point);
    }
    return false;
}

void TAbilityDispatchTarget::OnClick() {
    TWorldGuiController* gui = GetGameGuiController();
    if (gui && mTargetKind == TTargetedAbility::kTargetCharacter) {
        mOrder->SetTargetedShotTarget(dynamic_cast<TEntCharacter*>(gui->GetEntityUnderCursor()));
    } else if (gui && mTargetKind == TTargetedAbility::kTargetPosition) {
        if (const TVector3* point = gui->UpdateCursorPick()) mOrder->SetTargetPos(*point);
    }
    // The target is stored before the ability use is finished, so the order already knows its aim
    // by then.
    if (auto* henchman = dynamic_cast<TEntHenchman*>(mHenchman)) henchman->FinishAbilityUse();
    if (mHenchman) mHenchman->Release();
    // With the henchman cleared, the destructor skips LeaveOrder and the henchman keeps the order
    // to carry it out.
    mHenchman = nullptr;
}

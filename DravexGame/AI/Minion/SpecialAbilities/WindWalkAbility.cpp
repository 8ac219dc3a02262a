/*
 * Moves a henchman to a picked tile in steps counted by mWindWalkState. State 0 waits for
 * SetTargetPos, 1 starts the fade out, 2 moves him and starts the fade in, and 3 reports the order
 * as done. Process performs at most one step per call. Load and Save carry the step, so a loaded
 * walk resumes where it stood.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

namespace {

constexpr int32_t kFeedbackTargetPicked = 6;

const uint32_t kBegin = TResource::StrToID("windwalk_begin");
const uint32_t kEnd = TResource::StrToID("windwalk_end");

TGridTile* TileAt(const TVector3& position) {
    // Tiles are 2 units wide with centres on even coordinates: x = 4.8 gives 2.4 and tile 2, while
    // x = 5.2 gives 2.6 and tile 3.
    return GetWorldGrid().GetTile(int(std::lround(position.x * 0.5f)), int(std::lround(position.y * 0.5f)));
}

// The length also times the fade, so a character without the animation still gets a fade of
// kMissingAnimSeconds.
float AnimSeconds(TEntCharacter* character, uint32_t anim) {
    const TStoredAnimation* stored = character->FindAnimation(anim);
    return stored ? stored->GetDuration() : TWindWalkAbility::kMissingAnimSeconds;
}

} // namespace

TWindWalkAbility::~TWindWalkAbility() { EndFade(); }

// Safe to call with no fade running. It ends only the effect held in mFadeEffect, which is the
// fade out.
void TWindWalkAbility::EndFade() {
    if (!mFadeEffect) return;
    mFadeEffect->SetFinished();
    mFadeEffect->Release();
    mFadeEffect = nullptr;
}

void TWindWalkAbility::SetTargetPos(const TVector3& position) {
    mWindWalkState = 1;
    mTargetPos = position;
    if (TEntMinion* owner = GetOwner()) owner->PlayFeedbackSound(kFeedbackTargetPicked);
}

bool TWindWalkAbility::CanTargetPosition(const TVector3& position) {
    // A position off the grid has no tile and is refused like a solid one.
    TGridTile* tile = TileAt(position);
    return tile && !tile->IsSolid();
}

bool TWindWalkAbility::Process(TEntMinion* minion) {
    switch (mWindWalkState) {
    case 1: {
        float seconds = AnimSeconds(minion, kBegin);
        PlayAbilityAnim(minion, kBegin);
        EndFade();
        mFadeEffect = CreateEntityFadeEffect(minion, 0.33f, seconds, false, false);
        if (mFadeEffect) {
            mFadeEffect->SetAlphaRange(255.0f, 1.0f);
            // The order's own reference, released by EndFade. It keeps the pointer valid even if
            // the effect finishes first.
            mFadeEffect->AddRef();
        }
        mWindWalkState = 2;
        return false;
    }
    case 2: {
        EndFade();
        TGridTile* tile = TileAt(mTargetPos);
        // The tile is tested again because it may have changed since the pick. If it is blocked
        // now, the henchman stays put and fades in where he stands, otherwise he lands on the
        // tile's centre rather than on the exact point picked.
        if (tile && !tile->IsSolid()) minion->SetPosOrient(tile->mCentre, minion->GetOrientation());
        float seconds = AnimSeconds(minion, kEnd);
        PlayAbilityAnim(minion, kEnd, 1);
        // The fade in is not stored, so the EndFade in OnMinionUnassigned cannot cut it short.
        CreateEntityFadeEffect(minion, 0.0f, seconds, true, false);
        mRewardEP = GetAbilityReward(kAbility);
        mWindWalkState = 3;
        return false;
    }
    case 3: return true;
    default: return false;
    }
}

TError TWindWalkAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    // A record without the step comes from a save made after the position
    // was picked (the targeting allows no saving): it starts at the jump.
    mWindWalkState = 1;
    while (MatchKeyword(&filter, 1, "WindWalkState") == 0)
        if (ReadKeywordInteger(mWindWalkState) && (mWindWalkState < 0 || mWindWalkState > 3)) {
            // Step 3 makes the next Process call return true, so a bad record ends the order
            // instead of leaving it waiting in the default branch.
            ReportKeywordError("\"WindWalkState\" %d is no step of the walk (0 to 3); the walk ends", mWindWalkState);
            mWindWalkState = 3;
        }
    return result;
}

TError TWindWalkAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("WindWalkState=%d\n", mWindWalkState);
    return result;
}

void TWindWalkAbility::OnMinionUnassigned(TEntMinion* minion) {
    // The order can be taken away in the middle of the fade out, so that effect is ended here too.
    EndFade();
    minion->AddToWorld();
    TTargetedAbility::OnMinionUnassigned(minion);
}

void RegisterWindWalkAbility() {
    RegisterHenchmanAbilityCreator(TWindWalkAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TWindWalkAbility; });
}

/*
 * Drives three kinds of trap: a button that its victim walks up to and presses, a cannon whose
 * charge jumps from character to character, and a trap that releases a swarm of insects. The
 * trap's phases steer them: OnPhaseChanged picks animations and sounds, Attack starts the effect,
 * and for the button and the swarm IsPhaseTimerRunning holds the phase until the effect is over.
 * Victims are grabbed through the shared base class and then follow queued actions, which run in
 * the order they were added. Sounds, lightning and the swarm outlast a single call, so each
 * behaviour lets go of its own in the destructor. Saved games carry just the progress values, and
 * PostLoad rebuilds the bolt and finds the swarm again.
 */
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kMisdirectionButtonID = 17217;
constexpr uint32_t kMoneyButtonID = 17221;
constexpr uint32_t kMoneyButtonXLID = 17222;

bool IsMoneyButton(uint32_t id) { return id == kMoneyButtonID || id == kMoneyButtonXLID; }

// The body type that stands at the money buttons' second stand point.
constexpr int32_t kBodyTypeExtraLarge = 6;

// A missing character or one without an item description counts as not extra large.
bool IsExtraLarge(const TEntCharacter* character) {
    const TEntItemDescription* d = character ? character->GetItemDescription() : nullptr;
    return d && d->mAnimationType == kBodyTypeExtraLarge;
}

// A point with no tile under it counts as closed, just like a solid one.
bool IsOpenAt(const TVector3& point) {
    TGridTile* tile = WorldToTile(point);
    return tile && !tile->IsSolid();
}

} // namespace

// --- Do-not-press button ---

TDoNotPressBehaviour::TDoNotPressBehaviour(TEntTrap* trap)
    : TTrapBehaviour(trap), mVictimAnimation(GetDescription() ? GetDescription()->mDamageAnimation : 0) {}

// The loop would otherwise play on after the trap is gone, with nobody left holding its handle.
TDoNotPressBehaviour::~TDoNotPressBehaviour() {
    if (mLoopSound) GetGameAudioSound().Stop(mLoopSound);
}

// Finds where the victim stands and the point it looks at. Without a hotspot it returns null and
// leaves both vectors untouched, which OnItemReceived relies on for its defaults. Null can also
// come back with the vectors already set, when no usable tile is found.
TGridTile* TDoNotPressBehaviour::GetStandPosition(TEntCharacter* character, TVector3& stand, TVector3& face) const {
    const bool second = IsMoneyButton(GetDescription()->GetDescriptionID()) && IsExtraLarge(character);
    static const uint32_t kStandHere = TResource::StrToID("pos_dummy_stand_here");
    static const uint32_t kStandHere01 = TResource::StrToID("pos_dummy_stand_here01");
    TEntityDescription* description = mTrap->GetDescription();
    THotspot* hotspot = description ? description->FindHotspot(second ? kStandHere01 : kStandHere) : nullptr;
    if (!hotspot) return nullptr;
    stand = EntityLocalToWorld(*hotspot, *mTrap);
    // This is a point in the world, not a direction: the stand point moved along the hotspot's
    // direction.
    face = stand + EntityLocalDirectionToWorld(*hotspot, *mTrap);
    TGridTile* tile = WorldToTile(stand);
    // Only the tile changes here. The stand point stays on the hotspot, so the victim walks to the
    // free tile first and covers the rest separately.
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(stand, stand, 2);
    return tile;
}

bool TDoNotPressBehaviour::IsDangerous() {
    if (GetDescription()->GetDescriptionID() == kMoneyButtonID) return false;
    int32_t phase = mTrap->GetTrapPhase();
    // The drop already counts as dangerous, before anyone can be grabbed, and the danger lasts
    // until the wind-down is over.
    return phase == TrapPhaseDrop || phase == TrapPhaseAttack || phase == TrapPhaseWindDown;
}

void TDoNotPressBehaviour::GetAttackTiles(TTileList& tiles) {
    // Half the range, cut to a whole number: a range of 5 gives 2.
    GetSquareTiles(tiles, int32_t(0.5f * GetDescription()->mTrapRange));
}

float TDoNotPressBehaviour::GetDropDuration() { return ModelAnimationDuration(mTrap, TrapAnimID("drop"), 0.5f); }

// Any phase change first ends the sound loop of the attack phase, whichever phase follows, so
// leaving the attack early can't leave it playing.
void TDoNotPressBehaviour::OnPhaseChanged(int32_t phase) {
    if (mLoopSound) {
        if (mLoopSound) GetGameAudioSound().Stop(mLoopSound);
        mLoopSound = 0;
    }
    uint32_t id = GetDescription()->GetDescriptionID();
    if (phase == TrapPhaseIdle) mTrap->StopAllAnimations();
    if (phase == TrapPhaseDrop) {
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("drop"), 2);
    }
    // Money buttons start no animation or loop here; theirs begins in OnItemReceived, once the
    // victim presses.
    if (phase == TrapPhaseAttack && !IsMoneyButton(id)) {
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("attack"), 4);
        mLoopSound =
            GetGameAudioSound().Play("traps&torture", "traps", "DontPressLoop1", mTrap->GetPosition(), 1.0f, 0.0f);
    }
    if (phase == TrapPhaseWindDown) {
        // Allows one new grab in the next attack phase.
        mHasGrabbedThisAttackPhase = false;
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("wind_down"), 2);
    }
}

// Grabs at most one victim per attack phase, chosen at random from those that can be attacked and
// seen from the trap.
void TDoNotPressBehaviour::Attack() {
    if (mHasGrabbedThisAttackPhase) return;
    TTileList tiles;
    GetAttackTiles(tiles);
    std::vector<TEntCharacter*> found, candidates;
    FindCharactersOnTiles(tiles, found);
    for (TEntCharacter* character : found)
        if (!character->IsIncapacitated() && CanAttack(character) &&
            GetWorldGrid().HasLineOfSight(mTrap->GetPosition(), character->GetPosition()))
            candidates.push_back(character);
    // The flag stays clear when nobody is in reach, so a later call in the same phase tries again.
    if (candidates.empty()) return;
    TEntCharacter* victim = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    Grab(victim, true);
    mHasGrabbedThisAttackPhase = true;
    // The victim walks up to the button and presses it: it hands itself to
    // the trap as the item used.
    TVector3 stand, face;
    if (TGridTile* tile = GetStandPosition(victim, stand, face)) {
        // The order matters: walk to the centre of a free tile, step from there to the exact stand
        // point, and turn once standing on it.
        victim->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
        victim->QueueAction(new TCEntityActionMoveNoChecks(stand, 0.0f), 0);
        victim->QueueAction(new TCEntityActionTurnToFace(face), 0);
    }
    // Queued even without a stand point, so the victim still presses the button from where it is.
    victim->QueueAction(new TCEntityActionAnim(TrapAnimID("check_equipment"), 0), 0);
    victim->QueueAction(new TCEntityActionUseItem(victim, mTrap), 0);
}

// Carries out the press. Items that aren't characters are ignored, and so is a victim that arrives
// after the attack phase has ended.
void TDoNotPressBehaviour::OnItemReceived(TEntItem* item) {
    auto* character = dynamic_cast<TEntCharacter*>(item);
    if (!character || mTrap->GetTrapPhase() != TrapPhaseAttack) return;
    const TEntTrapDescription* d = GetDescription();
    uint32_t id = d->GetDescriptionID();
    // Without a stand point the victim pressed the button where it stands.
    TVector3 stand = character->GetPosition(), face = stand;
    TGridTile* standTile = GetStandPosition(character, stand, face);
    if (id == kMisdirectionButtonID) {
        // The victim is thrown on past its stand point, away from the button.
        TVector3 away(stand.x - mTrap->GetPosition().x, stand.y - mTrap->GetPosition().y, 0.0f);
        const float length = std::sqrt(away.x * away.x + away.y * away.y);
        // A stand point right at the trap's centre gives no direction to normalise, so the victim
        // goes backwards from the trap's facing.
        away = length > 0.0f ? away * (1.0f / length) : mTrap->GetFacing() * -1.0f;
        // Checks the landing path 4 and 6 units from the trap; one closed point is enough to
        // choose the other animation.
        bool blocked = !IsOpenAt(mTrap->GetPosition() + away * 4.0f) || !IsOpenAt(mTrap->GetPosition() + away * 6.0f);
        // Kept in a member because IsPhaseTimerRunning later asks the trap about this same
        // animation. For the other buttons it keeps the description's damage animation from the
        // constructor.
        mVictimAnimation = blocked ? TrapAnimID("Trap_Misdirection_2") : d->mDamageAnimation;
    }
    character->QueueAction(new TCEntityActionAnim(mVictimAnimation, 0x60), 0);
    character->QueueAction(new TCEntityActionDamageEntity(character, d->mAttackType, mTrap->GetVictimDamage(character)),
                           2);
    // A misdirected victim gets up where it was thrown. The others step back to the centre of
    // their tile, since the stand point may lie on a solid one.
    if (id == kMisdirectionButtonID)
        character->QueueAction(new TCEntityActionAnim(TrapAnimID("collapse_to_stand"), 0x20), 0);
    else if (standTile)
        character->QueueAction(new TCEntityActionMoveNoChecks(standTile->mCentre, 0.0f), 2);
    mTrap->StopAllAnimations();
    const uint32_t money = TrapAnimID(IsExtraLarge(character) ? "money_madness_mxl" : "money_madness_normal");
    // Money buttons play an animation chosen by the victim's body type. On the others the trap
    // plays the same animation ID as the victim, which keeps the pair together.
    mTrap->PlayAnimation(IsMoneyButton(id) ? money : mVictimAnimation, 2);
}

// Stops the clock of the attack phase while the press is being played. Before a press the clock
// runs, so the phase also ends when nobody comes.
bool TDoNotPressBehaviour::IsPhaseTimerRunning() {
    if (mTrap->GetTrapPhase() != TrapPhaseAttack) return true;
    uint32_t id = GetDescription()->GetDescriptionID();
    if (!IsMoneyButton(id))
        return !mTrap->IsAnimationPlaying(mVictimAnimation) || mTrap->IsAnimationFinished(mVictimAnimation);
    // Either animation may be the one playing, depending on who pressed, so both are tried.
    for (const char* name : {"money_madness_normal", "money_madness_mxl"})
        if (mTrap->IsAnimationPlaying(TrapAnimID(name))) return mTrap->IsAnimationFinished(TrapAnimID(name));
    return true;
}

void TDoNotPressBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    // A key without a value, written just when the flag is set. Load clears the flag first, so a
    // missing key means false.
    if (mHasGrabbedThisAttackPhase) filter << "HasGrabbedThisAttackPhase\n";
}

void TDoNotPressBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    mHasGrabbedThisAttackPhase = false;
    if (MatchKeyword(&filter, 1, "HasGrabbedThisAttackPhase") == 0) mHasGrabbedThisAttackPhase = true;
}

// --- Charge cannon ---

TChargeCannonBehaviour::~TChargeCannonBehaviour() { EndLightning(mLightning); }

void TChargeCannonBehaviour::GetAttackTiles(TTileList& tiles) {
    GetSquareTiles(tiles, int32_t(0.5f * GetDescription()->mTrapRange));
}

void TChargeCannonBehaviour::OnPhaseChanged(int32_t phase) {
    // The drop leaves the present animation alone; other phases stop it, even those that start
    // none of their own.
    if (phase == TrapPhaseDrop) return;
    mTrap->StopAllAnimations();
    if (phase == TrapPhaseWindUp) mTrap->PlayAnimation(TrapAnimID("wind_up"), 2);
    if (phase == TrapPhaseAttack) mTrap->PlayAnimation(TrapAnimID("attack"), 4);
    if (phase == TrapPhaseWindDown) mTrap->PlayAnimation(TrapAnimID("wind_down"), 0);
}

// The bolt plays between the trap's spark dummies, the trap itself being
// its first target, so it lasts until the charge ends.
void TChargeCannonBehaviour::NewLightning() {
    // Ends an earlier bolt first, so the behaviour holds one at a time. Creation can fail, which
    // is why the other methods test the pointer.
    EndLightning(mLightning);
    mLightning = CreateLightning(SFX_CHARGECANNON);
    if (!mLightning) return;
    TEntityElementClump* model = mTrap->GetClump();
    auto dummy = [model](const char* name) { return model ? model->GetDummyIndex(name) : -1; };
    mLightning->m_sAttachDummy = "Pos_Dummy_SparkLarge";
    mLightning->m_vPosition = mTrap->GetPosition();
    mLightning->SetEntity(mTrap);
    for (const char* spark : {"Pos_Dummy_SparkLarge", "Pos_Dummy_SparkSmall01", "Pos_Dummy_SparkSmall02"})
        mLightning->AddTarget(mTrap, dummy(spark), true);
    // Started last, when the position, the entity and the three spark targets are in place.
    mLightning->Start();
}

void TChargeCannonBehaviour::Attack() {
    // Phase 0 is idle, 1 means the charge is jumping and 2 that it has struck and waits for its
    // victims to be let go. A new charge starts from 0 alone.
    if (mChargePhase != 0) return;
    mChargePosition = mTrap->GetPosition();
    mChargeRange = GetDescription()->mTrapRange;
    mChargePhase = 1;
    mTimeUntilNextJump = 1.0f;
    // Comes before the jump, because Jump adds its victim to the bolt.
    NewLightning();
    // The result isn't needed. If nobody is in reach, Update tries once more when the second is up
    // and then ends the charge.
    Jump();
}

// Moves the charge to the nearest character it can attack and see, measured from the last victim
// and not from the trap.
bool TChargeCannonBehaviour::Jump() {
    std::vector<TEntCharacter*> found;
    FindCharactersInRadius(mChargePosition, mChargeRange, found);
    TEntCharacter* target = nullptr;
    float best = 0.0f;
    for (TEntCharacter* character : found) {
        if (!CanAttack(character)) continue;
        float distance = TVector3::GetDistSq2d(character->GetPosition(), mChargePosition);
        // Squared distances are enough to find the nearest one. The cheap comparison comes first,
        // so no sight line is checked for a character farther off than the best so far.
        if ((target && distance >= best) || !GetWorldGrid().HasLineOfSight(mChargePosition, character->GetPosition()))
            continue;
        target = character;
        best = distance;
    }
    if (!target) return false;
    if (mLightning) mLightning->AddTarget(target, -1, true);
    Grab(target, false);
    target->PutAwayHeldItems(true, false, 23);
    target->QueueAction(new TCEntityActionAnim(TrapAnimID("electrocuted"), 4), 0);
    mChargePosition = target->GetPosition();
    // Each jump reaches less far than the one before: a range of 10 becomes 8, then 6.4.
    mChargeRange *= 0.8f;
    return true;
}

void TChargeCannonBehaviour::Update() {
    TTrapBehaviour::Update();
    if (mChargePhase == 1) {
        mTimeUntilNextJump -= GetGameTimer().GetFrameStepSeconds();
        if (mTimeUntilNextJump > 0.0f) return;
        mTimeUntilNextJump = 1.0f;
        // A successful jump keeps the charge going for another second. With the trap full or
        // nobody in reach, control falls through and all victims are struck at once.
        if (mGrabbed.size() < GetDescription()->mMaxCharactersToTrap && Jump()) return;
        mChargePhase = 2;
        const TEntTrapDescription* d = GetDescription();
        // Loops over a copy, so the loop stays valid if damage or knock-back lets a character go
        // and changes mGrabbed.
        for (TEntCharacter* character : std::vector<TEntCharacter*>(mGrabbed)) {
            character->StopAllAnimations();
            character->TakeDamage(mTrap->GetVictimDamage(character), d->mAttackType, nullptr, false);
            // A character that still has actions after the damage is left to them and not knocked
            // back.
            if (!character->HasActions()) KnockBackCharacter(character, character->GetPosition(), 4.0f, false);
        }
        EndLightning(mLightning);
    } else if (mChargePhase == 2 && mGrabbed.empty()) {
        // The cannon can fire again once the last victim has been let go.
        mChargePhase = 0;
    }
}

void TChargeCannonBehaviour::Release(TEntCharacter* character, bool removeFromGrabbed) {
    // The bolt no longer strikes a victim let go early.
    if (mLightning) mLightning->RemoveTarget(character);
    TTrapBehaviour::Release(character, removeFromGrabbed);
    if (mLightning) mLightning->RemoveTarget(character);
}

void TChargeCannonBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    filter << "CurrentChargePosition=" << mChargePosition.x << "," << mChargePosition.y << "," << mChargePosition.z
           << "\n";
    filter << "CurrentChargeRange=" << mChargeRange << "\n";
    filter << "TimeUntilNextJump=" << mTimeUntilNextJump << "\n";
    filter << "ChargePhase=" << mChargePhase << "\n";
}

// Takes the four keys in any order and stops at the first line that is none of them.
void TChargeCannonBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    for (;;) {
        int key =
            MatchKeyword(&filter, 4, "CurrentChargePosition", "CurrentChargeRange", "TimeUntilNextJump", "ChargePhase");
        if (key < 0) return;
        if (key == 0) ReadKeywordVector(&mChargePosition);
        if (key == 1) ReadKeywordFloat(mChargeRange);
        if (key == 2) ReadKeywordFloat(mTimeUntilNextJump);
        if (key == 3) {
            ReadKeywordInteger(mChargePhase);
            // A phase of 7, for example, would block the trap for good: Attack returns unless the
            // phase is 0, and Update acts on 1 and 2 alone.
            if (mChargePhase < 0 || mChargePhase > 2) mChargePhase = 0;
        }
    }
}

// The bolt isn't saved, so a charge loaded in mid-jump gets a new one with the grabbed victims as
// targets. The base class goes first, since mGrabbed must be filled by then.
void TChargeCannonBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    if (mChargePhase != 1) return;
    NewLightning();
    if (mLightning)
        for (TEntCharacter* character : mGrabbed) mLightning->AddTarget(character, -1, true);
}

// --- Insect release ---

TReleaseInsectBehaviour::~TReleaseInsectBehaviour() { SetInsects(nullptr); }

void TReleaseInsectBehaviour::SetInsects(TEntity* insects) {
    // The new reference is taken before the old one is dropped, so setting the same swarm again
    // can't destroy it in between.
    if (insects) insects->AddRef();
    if (mInsects) mInsects->Release();
    mInsects = insects;
}

void TReleaseInsectBehaviour::OnPhaseChanged(int32_t phase) { PlayPhaseAnimation(phase); }

void TReleaseInsectBehaviour::Attack() {
    // A description without an insect releases nothing.
    uint32_t insectID = GetDescription()->mReleaseInsectID;
    if (!insectID) return;
    // A released swarm starts level, at the trap's spawn point in the world.
    static const uint32_t kSpawnDummy = TResource::StrToID("pos_dummy_spawn");
    // Used as it is when the trap has no description or no spawn hotspot.
    TVector3 start = mTrap->GetPosition();
    TEntityDescription* description = mTrap->GetDescription();
    if (THotspot* spawn = description ? description->FindHotspot(kSpawnDummy) : nullptr)
        start = EntityLocalToWorld(*spawn, *mTrap);
    auto* insect = dynamic_cast<TEntInsect*>(CreateEntity(insectID, start, kIdentityOrientation, NewEntityID()));
    if (!insect) return;
    insect->AddToGame(mTrap->GetPlayer());
    insect->SetOriginTrap(mTrap);
    // The reference keeps the swarm object alive, so IsPhaseTimerRunning can still ask whether it
    // is active.
    SetInsects(insect);
}

// The attack phase lasts as long as the swarm is active. If none was released, the timer runs as
// usual.
bool TReleaseInsectBehaviour::IsPhaseTimerRunning() {
    return !(mTrap->GetTrapPhase() == TrapPhaseAttack && mInsects && mInsects->IsActive());
}

void TReleaseInsectBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    if (mInsects) mInsects->WriteIDKey(filter, "Insects");
}

void TReleaseInsectBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    // Just the ID is kept here, because the swarm may not have been loaded yet; PostLoad looks it
    // up.
    if (MatchKeyword(&filter, 1, "Insects") == 0) mLoadedInsects = KeywordValue().GetUnsignedInteger();
}

void TReleaseInsectBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    if (mLoadedInsects) SetInsects(FindEntity(mLoadedInsects));
    // Cleared so that another PostLoad doesn't look the ID up again.
    mLoadedInsects = 0;
}

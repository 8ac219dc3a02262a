/*
 * Runs a henchman order that arms him with a special weapon and lets ordinary combat deliver one
 * blow to a picked agent. Process hands over the weapon, locks it and keeps the combat state and
 * target set until OnContactPoint handles the hit. That call records the reward and starts the
 * closing timer, going through ChainAttack for the electro shock. The parts share mAttackWeapon,
 * which comes from the constructor, from PostLoad's lookup or, failing both, from Process. The
 * blade trail depends on that weapon and ends before it does.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

constexpr float kShockDamage = 50.0f;
constexpr int32_t kSmarts = 2;
const uint32_t kAttack1 = TResource::StrToID("attack1");
const uint32_t kAttack2 = TResource::StrToID("attack2");
const uint32_t kElectrocuted = TResource::StrToID("electrocuted");
// Has to equal the description WeaponDescriptionFor gives for ability 12, because StartBladeTrail
// compares the weapon in hand with this number and makes no trail for another one.
constexpr uint32_t kBladeDescription = 15505;
const char* const kBladeTrailParameters =
    "TBladeTrail:sDummyName[0]=pos_dummy_trace0,sDummyName[1]=pos_dummy_trace 1,m_nQuads=30,"
    "m_leadColour=(255|192|0|127),m_trailColour=(255|192|0|0)";

} // namespace

// The 0 for an unlisted ability makes SetAttackWeapon create nothing, so Process then returns
// early without touching the minion's weapon or target.
uint32_t TTargetedShotAbility::WeaponDescriptionFor(int32_t ability) {
    switch (ability) {
    case 0: return 15008;
    case kElectroShock: return 15028;
    case 12: return 15505;
    case 25: return 15091;
    default: return 0;
    }
}

TTargetedShotAbility::TTargetedShotAbility(int32_t ability, bool loading)
    : TTargetedAbility(kTargetCharacter, true), mAbility(ability) {
    // While loading, mAbility still holds the argument's value and the saved weapon may already
    // exist as an entity, so creation is left to PostLoad or Process.
    if (!loading) SetAttackWeapon(WeaponDescriptionFor(ability));
}

// Passing 0 drops the weapon together with its trail. The victims are then taken off from the back
// until the list is empty.
TTargetedShotAbility::~TTargetedShotAbility() {
    SetAttackWeapon(0);
    EndLightning(mShock);
    while (!mVictims.empty()) TTargetedAbility::RemoveVictim(mVictims.back());
}

// Safe to call repeatedly: an active weapon that already has this description stays, while an
// inactive or different one is replaced. With 0 the old weapon goes and no new one is made.
void TTargetedShotAbility::SetAttackWeapon(uint32_t descriptionID) {
    if (mAttackWeapon &&
        (!mAttackWeapon->IsActive() || mAttackWeapon->GetDescription()->GetDescriptionID() != descriptionID)) {
        // The trail was built on the weapon pointer, so it has to finish while the weapon still
        // exists.
        EndBladeTrail();
        mAttackWeapon->Destroy();
        mAttackWeapon->Release();
        mAttackWeapon = nullptr;
    }
    if (descriptionID == 0 || mAttackWeapon) return;
    auto* weapon = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(descriptionID, NewEntityID()));
    // On failure mAttackWeapon stays null, and Process tries again on its next call.
    if (!weapon) return;
    weapon->AddToGame(GetGameSession()->GetLocalPlayer());
    // This reference belongs to the order and is paid back by the Release above when the weapon is
    // dropped.
    weapon->AddRef();
    mAttackWeapon = weapon;
    StartBladeTrail();
}

void TTargetedShotAbility::StartBladeTrail() {
    // Without a task manager nobody would hold the creation reference, so no trail is made. The
    // first test keeps a second call from replacing a running trail.
    if (mBladeTrail || !mAttackWeapon || !GetGameTaskManager()) return;
    if (mAttackWeapon->GetDescription()->GetDescriptionID() != kBladeDescription) return;
    mBladeTrail = new TBladeTrail(mAttackWeapon, kBladeTrailParameters);
    mBladeTrail->AddRef(); // the task manager holds the creation reference
}

// The trail may have finished by itself, so SetFinished is skipped in that case, but the order's
// own reference is still released.
void TTargetedShotAbility::EndBladeTrail() {
    if (!mBladeTrail) return;
    if (!mBladeTrail->IsFinished()) mBladeTrail->SetFinished();
    mBladeTrail->Release();
    mBladeTrail = nullptr;
}

// Uses the regular priority query to watch for changes of the attack phase. The trail is touched
// only when the phase differs from mWasInAttackPhase, not on each call, and the returned priority
// is the base class's own.
int32_t TTargetedShotAbility::GetPriority() {
    TEntMinion* owner = GetOwner();
    if (owner && mBladeTrail) {
        bool attacking = owner->IsInAttackPhase();
        if (attacking && !mWasInAttackPhase) {
            mBladeTrail->SetColours(0xC000007Fu, 0xC0000000u);
            mBladeTrail->SetNumQuads(40);
        } else if (!attacking && mWasInAttackPhase) {
            // Restores the look of kBladeTrailParameters: 0xFFC0007F holds the bytes 255, 192, 0
            // and 127 of m_leadColour, and 30 is its m_nQuads. A change to one place needs the
            // same change in the other.
            mBladeTrail->SetColours(0xFFC0007Fu, 0xFFC00000u);
            mBladeTrail->SetNumQuads(30);
        }
        mWasInAttackPhase = attacking;
    }
    return TTargetedAbility::GetPriority();
}

// Returns true only when the base class says so. The steps below compare before they set, so
// calling this repeatedly does not restart combat or add the weapon twice.
bool TTargetedShotAbility::Process(TEntMinion* minion) {
    if (TTargetedAbility::Process(minion)) return true;
    if (mAttackOver) return false;
    // Covers a weapon that was lost during the order as well as a loaded order whose saved weapon
    // was not found.
    if (!mAttackWeapon || !mAttackWeapon->IsActive()) SetAttackWeapon(WeaponDescriptionFor(mAbility));
    if (!mAttackWeapon) return false;
    if (minion->GetCurrentWeapon() != mAttackWeapon) {
        if (!mAttackWeapon->IsCarried()) minion->AddInventoryItem(mAttackWeapon, 0, 3);
        minion->SetCurrentWeapon(mAttackWeapon);
        minion->SetWeaponLocked(true);
    }
    if (minion->GetCombatState() != kCombatAttacking) minion->SetCombatState(kCombatAttacking);
    // A target that is gone or is no character becomes null here, which also clears the minion's
    // combat target.
    auto* target = dynamic_cast<TEntCharacter*>(mTargetedShotTarget);
    if (minion->GetTarget() != target) minion->SetTarget(target);
    return false;
}

void TTargetedShotAbility::OnMinionAssigned(TEntMinion* minion) {
    TTargetedAbility::OnMinionAssigned(minion);
    minion->SetMovementFlags(kMoveHighPriorityCommand);
}

// Undoes what the order did to the minion: the movement flag from OnMinionAssigned, the weapon
// lock from Process and both attack animations. The base class comes last, mirroring the
// assignment, where it comes first.
void TTargetedShotAbility::OnMinionUnassigned(TEntMinion* minion) {
    minion->ClearMovementFlags(kMoveHighPriorityCommand);
    minion->SetWeaponLocked(false);
    minion->StopAnimation(kAttack1);
    minion->StopAnimation(kAttack2);
    TTargetedAbility::OnMinionUnassigned(minion);
}

bool TTargetedShotAbility::CanTargetCharacter(TEntCharacter* character) {
    return character && character->IsKindOf(ET_Agent) && !character->IsKindOf(ET_Freak);
}

void TTargetedShotAbility::OnContactPoint() {
    // The shot lands once: a later contact point of the same attack only
    // ends the order when its time is up.
    if (mAttackOver) {
        TTargetedAbility::OnContactPoint();
        return;
    }
    mRewardEP = GetAbilityReward(mAbility);
    TEntMinion* owner = mAssignedMinions.empty() ? nullptr : mAssignedMinions.front();
    // The shock reads its first victim from the owner's combat target, so this has to run before
    // SetTarget(nullptr) below clears it.
    if (mAbility == kElectroShock)
        ChainAttack(owner ? owner->GetTarget() : nullptr);
    else
        StartAttackTimer(0.0f);
    if (mAttackWeapon && owner) owner->SetTarget(nullptr);
}

// Hits firstVictim, then repeatedly moves on to a character near the latest victim, up to
// kChainLength in all. A null firstVictim leaves the loop unentered, but the timer and the
// lightning still start.
void TTargetedShotAbility::ChainAttack(TEntCharacter* firstVictim) {
    StartAttackTimer(3.0f);
    TEntMinion* henchman = mAssignedMinions.empty() ? nullptr : mAssignedMinions.front();
    TWorldLayout& grid = GetWorldGrid();
    // The shock leaps from the henchman's left hand from victim to victim.
    EndLightning(mShock);
    mShock = CreateLightning(SFX_CHARGECANNON);
    if (henchman && mShock) {
        int32_t hand = henchman->GetClump() ? henchman->GetClump()->GetDummyIndex("Bip01 L Hand") : -1;
        mShock->m_iAttachDummy = hand;
        mShock->m_vPosition = henchman->GetPosition();
        mShock->SetEntity(henchman);
        mShock->AddTarget(henchman, hand, false);
    }
    TEntCharacter* victim = firstVictim;
    for (int32_t n = 0; n < kChainLength && victim; ++n) {
        // The victim joins mVictims before the search, so the search below can neither pick it
        // again nor jump back to an earlier one.
        AddVictim(victim);
        victim->TakeDamage(kShockDamage, kSmarts, henchman, false);
        victim->PutAwayHeldItems(true, false, ItemWeapon);
        victim->QueueAction(new TCEntityActionAnim(kElectrocuted, 4, 0, -FLT_MAX), 1);
        if (mShock) mShock->AddTarget(victim, -1, true);
        std::vector<TEntity*> near;
        // The radius is measured from the latest victim, not from the henchman. Four victims mean
        // three jumps of 2.0, so the last one can stand about 6.0 from the first.
        grid.FindEntitiesInRadius(victim->GetPosition(), kChainRadius, ET_Character, near);
        TEntCharacter* next = nullptr;
        for (TEntity* entity : near) {
            auto* candidate = dynamic_cast<TEntCharacter*>(entity);
            if (!candidate || !candidate->IsActive() || !candidate->IsInGame() || candidate == henchman ||
                std::find(mVictims.begin(), mVictims.end(), candidate) != mVictims.end() ||
                candidate->GetTrapComboCount() != 0 || candidate->GetInteractionObject() ||
                !grid.CanSeeEntity(victim->GetPosition(), candidate))
                continue;
            // The first candidate that passes is taken, not the nearest, so the order of the
            // search result decides the path. If none passes, next stays null and the chain ends
            // early.
            next = candidate;
            break;
        }
        victim = next;
    }
    if (mShock) mShock->Start();
}

TError TTargetedShotAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    for (;;) {
        // The weapon ID is only noted here and is turned into an entity by PostLoad. The third
        // keyword has no branch, but listing it keeps such a line from ending the loop.
        int key = MatchKeyword(&filter, 3, "AttackWeapon", "Ability", "WeaponDescriptionID");
        if (key < 0) break;
        if (key == 0) mLoadedWeaponID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mAbility);
    }
    return result;
}

TError TTargetedShotAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    if (mAttackWeapon) mAttackWeapon->WriteIDKey(out, "AttackWeapon");
    out.SPrintf("Ability=%d\n", mAbility);
    return result;
}

// Takes a reference of its own on the saved weapon, as SetAttackWeapon does for a new one. The ID
// is cleared even when the lookup fails, leaving the weapon to Process.
TError TTargetedShotAbility::PostLoad() {
    if (mLoadedWeaponID) {
        if (auto* weapon = dynamic_cast<TEntItem*>(FindEntity(mLoadedWeaponID))) {
            weapon->AddRef();
            mAttackWeapon = weapon;
            StartBladeTrail();
        }
        mLoadedWeaponID = 0;
    }
    return TTargetedAbility::PostLoad();
}

void RegisterTargetedShotAbilities() {
    // The lambda copies the ability number because the loop variable is gone when the creator
    // runs. Passing false for loading gives a new order its weapon at once.
    for (int32_t ability : {0, TTargetedShotAbility::kElectroShock, 12, 25})
        RegisterHenchmanAbilityCreator(ability, [ability](TEntHenchman*) -> TSpecialAbilityOrder* {
            return new TTargetedShotAbility(ability, false);
        });
}

/*
 * Executes a prisoner held in a holding cell, in two phases split by mPulledTrigger. Before the
 * shot, each Process call checks where things stand and queues just the next missing step: fetch a
 * weapon, ready it, walk to the guard spot, take aim, fire. After the shot it waits for the
 * prisoner's reaction to run out and then ends the order. GetSuitability applies the same weapon
 * rule as the work itself, so a minion it accepts carries a usable weapon or could fetch one at
 * that moment.
 */
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"

#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/WeaponRackActions.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>

namespace {

const uint32_t kDodge = TResource::StrToID("immortal_execution_dodge");

bool IsUsableWeapon(const TEntItem* item) {
    auto* weapon = dynamic_cast<const TEntWeapon*>(item);
    return weapon && weapon->IsLongRange() && weapon->GetWeaponDescription() &&
           weapon->GetWeaponDescription()->mAmmo == 0;
}

// A weapon description the minion could shoot the prisoner with once it
// is taken from a rack: long range and needing no ammunition.
bool IsUsableWeaponDescription(uint32_t descriptionID) {
    auto* description = dynamic_cast<const TEntWeaponDescription*>(FindEntityDescription(descriptionID));
    return description && description->mLongRange && description->mAmmo == 0;
}

} // namespace

TEntItem* TKillPrisonerOrder::FindUsableWeapon(const TEntCharacter* character) {
    for (TEntItem* item : character->GetInventory())
        if (IsUsableWeapon(item)) return item;
    return nullptr;
}

// The cell is found through the tile the prisoner stands on, so a prisoner moved elsewhere has
// none. Whether the cell holds this very prisoner is checked only in ProcessBeforeShot.
TEntHoldingCell* TKillPrisonerOrder::FindCellOfPrisoner() const {
    TEntCharacter* prisoner = GetIncapacitated();
    TGridTile* tile = prisoner ? WorldToTile(prisoner->GetPosition()) : nullptr;
    return tile ? dynamic_cast<TEntHoldingCell*>(tile->GetOccupantOfType(ET_HoldingCell)) : nullptr;
}

float TKillPrisonerOrder::GetSuitability(TEntMinion* minion) {
    TEntCharacter* prisoner = GetIncapacitated();
    if (!prisoner || !minion) return -1.0f;
    float cost = GroundDistanceSquared(minion->GetPosition(), prisoner->GetPosition());
    if (!FindUsableWeapon(minion)) {
        int32_t scheme = minion->GetMinionClass();
        const TEntCharacterDescription* d = minion->GetCharacterDescription();
        // The class and description limits apply only to a minion that must first fetch a weapon;
        // one that already carries a usable weapon may be of any class.
        if ((scheme != 0 && scheme != 2) || !d || d->mWeaponIDs.empty()) return -1.0f;
        bool available = false;
        for (uint32_t weapon : d->mWeaponIDs)
            available = available || (IsUsableWeaponDescription(weapon) && IsEquipmentAvailable(weapon, minion));
        if (!available) return -1.0f;
        // Doubling the squared distance favours an armed minion over a somewhat nearer unarmed
        // one: armed at 10 costs 100, unarmed at 8 costs 64 * 2 = 128.
        cost *= 2.0f;
    }
    TEntHoldingCell* cell = FindCellOfPrisoner();
    if (!cell) return -1.0f;
    TGridTile* standing = FindStandingTile(minion);
    if (!standing || !GetWorldGrid().ArePositionsConnected(standing->mCentre, cell->GetGuardStopPosition(),
                                                           minion->GetAccessLevel()))
        return -1.0f;
    return cost;
}

bool TKillPrisonerOrder::ProcessBeforeShot(TEntMinion* minion) {
    TEntCharacter* prisoner = GetIncapacitated();
    TEntHoldingCell* cell = FindCellOfPrisoner();
    if (!cell || cell->GetPrisoner() != prisoner) {
        prisoner->RequestIncapacitatedOrderReset();
        return false;
    }
    // Only a weapon that needs no ammunition will do: a minion that carries
    // none (a long-range weapon that needs ammunition counts for nothing)
    // fetches one from a rack, or gives the order up when no rack offers one.
    TEntItem* usable = FindUsableWeapon(minion);
    if (!usable) {
        const TEntCharacterDescription* d = minion->GetCharacterDescription();
        if (d)
            for (uint32_t weapon : d->mWeaponIDs)
                if (TEntity* storage =
                        IsUsableWeaponDescription(weapon) ? FindEquipmentStorage(weapon, minion) : nullptr) {
                    minion->QueueAction(new TCEntityActionGetWeaponFromRack(storage), 0);
                    return false;
                }
        return true;
    }
    // The minion goes passive before the weapon changes; the attacking state is set only once it
    // stands at the guard spot.
    if (!IsUsableWeapon(minion->GetCurrentWeapon())) {
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
        minion->QueueAction(new TCEntityActionSetWeapon(usable), 0);
        return false;
    }
    TVector3 guard = cell->GetGuardStopPosition();
    if (!IsWithinArrivalRadius(minion->GetPosition(), guard)) {
        minion->QueueAction(new TCEntityActionMoveTo(guard, 0.0f), 0);
        return false;
    }
    minion->QueueAction(new TCEntityActionTurnToFace(prisoner->GetPosition()), 0);
    if (minion->GetCombatState() != kCombatAttacking) {
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        return false;
    }
    minion->QueueAction(new TCEntityActionAnim(minion->PickAttackAnimation(), 0), 0);
    // The flag is set when the shot is queued, not when it plays, so the next Process call waits
    // instead of queueing a second shot.
    mPulledTrigger = true;
    if (prisoner->IsMortal()) {
        minion->QueueAction(new TCEntityActionDamageEntity(prisoner, minion->GetCurrentWeaponAttackType(), FLT_MAX), 0);
        return false;
    }
    // An immortal prisoner takes no damage; its own queue gets the dodge instead, and Process
    // waits while an animation is found there.
    prisoner->QueueActionFirst(new TCEntityActionTurnToFace(minion->GetPosition()), 0);
    prisoner->QueueActionNext(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    prisoner->QueueActionNext(new TCEntityActionAnim(kDodge, 0), 0);
    return false;
}

bool TKillPrisonerOrder::Process(TEntMinion* minion) {
    TEntCharacter* prisoner = GetIncapacitated();
    if (!prisoner) return true;
    if (!mPulledTrigger) return ProcessBeforeShot(minion);
    // Waiting ends as soon as the prisoner is inactive, its scale has reached zero, or neither an
    // animation nor a damage action is left on it.
    if (prisoner->IsActive() && prisoner->GetScale(0) > 0.0f &&
        (prisoner->FindActionOfType(kActionAnim) || prisoner->FindActionOfType(kActionDamageEntity)))
        return false;
    if (!prisoner->IsMortal())
        // An immortal agent that dodged its execution breaks out: its escape
        // counts as succeeded, as when the avatar fails to kill it.
        if (auto* agent = dynamic_cast<TEntAgent*>(prisoner)) agent->SetAgentFlags(kAgentEscapeSucceeded);
    return true;
}

void TKillPrisonerOrder::OnMinionUnassigned(TEntMinion* minion) {
    TIncapacitatedCharacterOrder::OnMinionUnassigned(minion);
    // Another minion given the order later starts with the preparation again instead of waiting
    // for a shot it never fired.
    mPulledTrigger = false;
}

TError TKillPrisonerOrder::Load(TAsciiInFilter& filter) {
    // The base reads its part first, matching Save. Keeping the flag in the record makes an order
    // loaded after the shot go on waiting and not fire again.
    TError result = TIncapacitatedCharacterOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "PulledTrigger") == 0) mPulledTrigger = KeywordValueIsTrue();
    return result;
}

TError TKillPrisonerOrder::Save(TAsciiOutFilter& out) {
    TError result = TIncapacitatedCharacterOrder::Save(out);
    out.SPrintf("PulledTrigger=%s\n", mPulledTrigger ? "true" : "false");
    return result;
}

/*
 * Turns the local player's alert status into two opposite standing orders, one that sends minions
 * to a rack for a weapon and one that sends them to hand it back. The priorities switch each order
 * on and off, the suitability tests pick the minions, and Process queues the actions. Neither
 * order stores progress: each Process call looks at what the minion carries now, returns false
 * after queuing work and true when there is nothing more to do.
 */
#include "DravexGame/AI/Minion/Orders/ArmOrders.h"

#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"

int32_t GetLocalAlertStatus() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetAlertStatus() : -1;
}

// --- Arm ---

int32_t TArmOrder::GetPriority() {
    int32_t status = GetLocalAlertStatus();
    return status == TPlayer::AlertAmber || status == TPlayer::AlertRed ? 1100 : kPriorityNone;
}

// A minion is refused with -1 when it already has a long range weapon, is of another class, or has
// no listed weapon available. Those accepted all rate 0, so this order prefers none of them.
float TArmOrder::GetSuitability(TEntMinion* minion) {
    if (minion->FindLongRangeWeapon()) return -1.0f;
    int32_t minionClass = minion->GetMinionClass();
    if (minionClass != MinionClassBasic && minionClass != MinionClassHenchman && minionClass != MinionClassMilitary)
        return -1.0f;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    for (uint32_t weapon : description->mDefaultArmamentIDs)
        if (IsEquipmentAvailable(weapon, minion)) return 0.0f;
    return -1.0f;
}

bool TArmOrder::Process(TEntMinion* minion) {
    if (minion->FindLongRangeWeapon()) return true;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    if (!description) return true;
    // The list order is the order of preference: if the first weapon has no rack to offer and the
    // second has, the second is fetched. When no rack is found the order ends with the minion
    // unarmed.
    for (uint32_t weapon : description->mDefaultArmamentIDs) {
        if (TEntity* rack = FindEquipmentStorage(weapon, minion)) {
            minion->QueueAction(new TCEntityActionGetWeaponFromRack(rack), 0);
            return false;
        }
    }
    return true;
}

// --- Disarm ---

int32_t TDisarmOrder::GetPriority() { return GetLocalAlertStatus() == TPlayer::AlertGreen ? 500 : kPriorityNone; }

// Higher than the 500 for taking a minion on, so a minion already disarming is harder to draw
// away. A large scenery order at 560, for example, lies between the two values.
int32_t TDisarmOrder::GetAssignedPriority() {
    return GetLocalAlertStatus() == TPlayer::AlertGreen ? 800 : kPriorityNone;
}

float TDisarmOrder::GetSuitability(TEntMinion* minion) { return FindListedWeapon(minion) ? 0.0f : -1.0f; }

bool TDisarmOrder::Process(TEntMinion* minion) {
    TEntItem* weapon = FindListedWeapon(minion);
    if (!weapon) return true;
    TEntity* rack = FindAnyEquipmentStorage(weapon->GetDescription()->GetDescriptionID(), minion);
    if (!rack) {
        // Dropping the weapon may give up the last reference to it, so one is held until Destroy
        // has run.
        weapon->AddRef();
        minion->DropInventoryItem(weapon);
        weapon->Destroy();
        weapon->Release();
        return true;
    }
    // A weapon that is carried but not in hand is drawn first, in the passive combat state, before
    // the return to the rack is queued.
    if (weapon != minion->GetCurrentWeapon()) {
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
        minion->QueueAction(new TCEntityActionSetWeapon(weapon), 0);
    }
    minion->QueueAction(new TCEntityActionReturnWeaponToRack(weapon, rack), 0);
    return false;
}

// The random player's moves aimed at what runs on over many frames once the
// player has started it: a henchman's poison cloud (an area effect that
// outlives the henchman's part in it) and his abilities aimed at an agent,
// a prisoner sent from his holding cell to a torture device (the torture
// takes him out of the cell first), and an assault group landing beside an
// armed character. With them come the scenes of those under way and of an
// armed character changing its combat state.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/GUI/SelectionManager.h"

#include <algorithm>

namespace playcheck {

namespace {

// The abilities whose use lasts beyond the key press: the poison cloud and
// those aimed at one agent.
bool IsLastingAbility(int32_t ability) {
    static const int32_t kLasting[] = {TAreaEffectAbility::kPoisonPourHomme, 11, 14, 15, 16, 17, 18};
    for (int32_t lasting : kLasting)
        if (ability == lasting) return true;
    return false;
}

// A ready slot of a lasting ability, -1 for none.
int32_t ReadyLastingSlot(TEntHenchman* henchman, int32_t pick) {
    std::vector<int32_t> ready;
    for (int32_t slot = 0; slot < kHenchmanSlotCount; ++slot) {
        const THenchmanAbilitySlot& held = henchman->GetSlot(slot);
        if (held.mTrainingComplete && held.mTimeUntilNextUse <= 0.0f && IsLastingAbility(held.GetAbilityIndex()))
            ready.push_back(slot);
    }
    return ready.empty() ? -1 : ready[size_t(pick) % ready.size()];
}

// The player's holding cells that hold a prisoner no order has claimed yet.
std::vector<TEntity*> CellsWithPrisoner() {
    std::vector<TEntity*> cells;
    for (TEntity* entity : EntitiesOfType(ET_Object))
        if (auto* cell = dynamic_cast<TEntHoldingCell*>(entity); cell && cell->GetPlayer() == LocalPlayer())
            if (TEntCharacter* prisoner = cell->GetPrisoner(); prisoner && !prisoner->IsDestroyed())
                cells.push_back(entity);
    return cells;
}

// The player's torture devices with a torture slot free, which the
// dispatch takes a prisoner to.
std::vector<TEntity*> TortureDevices() {
    std::vector<TEntity*> devices;
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        auto* object = static_cast<TEntObject*>(entity);
        if (object->GetPlayer() != LocalPlayer() || dynamic_cast<TEntHoldingCell*>(object) ||
            !object->CanBeUsedForTorture())
            continue;
        for (int32_t index = 0; index < object->GetSlotCount(); ++index)
            if (TInteractionSlot* slot = object->GetInteractionSlot(index);
                slot && slot->GetReason() == Torturing && !slot->IsInUse()) {
                devices.push_back(entity);
                break;
            }
    }
    return devices;
}

// The agents' actions of a fight: killing, defending, fleeing a danger;
// an assault's (freeing a prisoner, rescuing a comrade, shooting what blocks
// the way or is worth it, the leader's target, an assassination); and the
// super agents' abilities.
bool IsFightingAction(int32_t type) {
    static const int32_t kFighting[] = {9, 10, 17, 18, 20, 34, 39, 41, 43, 44, 45, 46, 47, 48, 49, 50};
    return std::find(std::begin(kFighting), std::end(kFighting), type) != std::end(kFighting);
}

// The Tab presses that select the henchman: Tab selects the next of the
// player's henchmen in the game's cycle (the entity table's order), from the
// one selected or, with none, from the first.
int TabsToSelect(const TEntity* henchman) {
    std::vector<TEntity*> cycle;
    TPlayer* local = LocalPlayer();
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(ET_Henchman) && entity->IsActive() && entity->IsInGame() && entity->GetPlayer() == local)
            cycle.push_back(entity);
    });
    const auto wanted = std::find(cycle.begin(), cycle.end(), henchman);
    if (wanted == cycle.end()) return -1;
    TEntity* current = HasSelectionManager() ? GetFirstSelectedEntity() : nullptr;
    const auto at = std::find(cycle.begin(), cycle.end(), current);
    const int from = at == cycle.end() ? -1 : int(at - cycle.begin());
    const int n = int(cycle.size());
    return ((int(wanted - cycle.begin()) - from) % n + n) % n;
}

} // namespace

// A henchman of the player with a lasting ability ready selected (Tab),
// the ability's key pressed (Z, X and C are the slots in turn) and,
// for one aimed at an agent, the agent right-clicked: the targeting state
// takes its target from the right button.
bool TRandomPlayer::UseLastingAbility(int first, std::vector<TMoveLine>& out) {
    std::vector<std::pair<TEntHenchman*, int32_t>> ready;
    const int32_t pick = Below(3);
    for (TEntity* entity : EntitiesOfType(ET_Character))
        if (auto* henchman = dynamic_cast<TEntHenchman*>(entity); henchman && henchman->GetPlayer() == LocalPlayer())
            if (const int32_t slot = ReadyLastingSlot(henchman, pick); slot >= 0) ready.push_back({henchman, slot});
    std::vector<TEntity*> agents;
    for (TEntity* entity : EntitiesOfType(ET_Agent))
        if (!static_cast<TEntCharacter*>(entity)->IsIncapacitated()) agents.push_back(entity);
    if (ready.empty()) return false;
    auto [henchman, slot] = ready[size_t(Below(int(ready.size())))];
    const bool aimed = henchman->GetSlot(slot).GetAbilityIndex() != TAreaEffectAbility::kPoisonPourHomme;
    if (aimed && agents.empty()) return false;
    static const char* const kSlotKeys[] = {"Z", "X", "C"};
    // A click on him selects him only where his model takes it; Tab, which
    // the player cycles his henchmen with, always does (and shows him).
    const int tabs = TabsToSelect(henchman);
    if (tabs < 0 || tabs > 3) return false;
    for (int i = 0; i < tabs; ++i) {
        out.push_back({first + 2 * i, "key Tab down"});
        out.push_back({first + 2 * i + 1, "key Tab up"});
    }
    const std::string key = std::string("key ") + kSlotKeys[slot];
    if (!aimed) {
        out.push_back({first + 6, key + " down"});
        out.push_back({first + 7, key + " up"});
        return true;
    }
    // The view is taken to the agent and left to come to rest before the key
    // starts the targeting, whose right click then finds him under the
    // mouse.
    TEntity* agent = agents[size_t(Below(int(agents.size())))];
    const TVector3& to = agent->GetPosition();
    const int pressed = first + 8 + kViewSettles;
    out.push_back({first + 8, LookAt(to.x, to.y)});
    out.push_back({pressed, key + " down"});
    out.push_back({pressed + 1, key + " up"});
    out.push_back({pressed + 2, "point " + std::to_string(agent->GetEntityID())});
    out.push_back({pressed + 3, "button 1 down"});
    out.push_back({pressed + 4, "button 1 up"});
    return true;
}

// A prisoner in one of the player's holding cells sent to a torture device:
// the cell's menu (the cell clicked at its near corner, as the prisoner in
// its middle takes a click there), its dispatch, and the device
// right-clicked, which the dispatch takes as the prisoner's destination.
bool TRandomPlayer::SendToTorture(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> cells = CellsWithPrisoner(), devices = TortureDevices();
    if (cells.empty() || devices.empty()) return false;
    TEntity* cell = cells[size_t(Below(int(cells.size())))];
    TEntity* device = devices[size_t(Below(int(devices.size())))];
    PrisonerMenu(first, cell, out);
    out.push_back({first + 9, "click m_prisonerSend"});
    out.push_back({first + 11, "point " + std::to_string(device->GetEntityID())});
    out.push_back({first + 12, "button 1 down"});
    out.push_back({first + 13, "button 1 up"});
    return true;
}

// An assault group landing beside one of the player's armed characters (a
// guard armed at a weapon rack): armed agents, whose fighting behaviour
// kills and defends, or a super agent alone, whose ability that behaviour
// ranks beside its kills. The console's Add, as the agents' other calls,
// with its developer switch that lands them on the tile given rather than
// at a spawn point on the beach, set for the call alone.
bool TRandomPlayer::AssaultArmed(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> armed;
    for (TEntity* entity : EntitiesOfType(ET_Character))
        if (static_cast<TEntCharacter*>(entity)->GetCurrentWeapon() && entity->GetPlayer() == LocalPlayer())
            armed.push_back(entity);
    if (armed.empty()) return false;
    const TVector3& at = armed[size_t(Below(int(armed.size())))]->GetPosition();
    const std::string agents =
        Below(3) == 0 ? "1 " + std::to_string(710 + Below(5)) : std::to_string(2 + Below(2)) + " 701";
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 2, "type DF_AddInstant 1"});
    out.push_back({first + 3, "type Add " + agents + " 14401 a " + std::to_string(int(at.x / 2.0f) + Below(5) - 2) +
                                  " " + std::to_string(int(at.y / 2.0f) + Below(5) - 2)});
    out.push_back({first + 4, "type DF_AddInstant 0"});
    return true;
}

// Agents of a search group landed on the square of a sensor linked to a
// trap (the console's Add with its developer switch, as above): their first
// steps off it set it off, and the traps linked from it attack them.
bool TRandomPlayer::AgentsOntoSensor(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> linked;
    for (TEntity* entity : EntitiesOfType(ET_Sensor))
        if (TTrapNetworkNode* node = static_cast<TEntObject*>(entity)->GetTrapNetworkNode();
            node && !node->GetOutgoingLinks().empty())
            linked.push_back(entity);
    if (linked.empty()) return false;
    const TVector3& at = linked[size_t(Below(int(linked.size())))]->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 2, "type DF_AddInstant 1"});
    out.push_back({first + 3, "type Add " + std::to_string(1 + Below(2)) + " 700 14400 i " +
                                  std::to_string(int(at.x / 2.0f)) + " " + std::to_string(int(at.y / 2.0f))});
    out.push_back({first + 4, "type DF_AddInstant 0"});
    return true;
}

// A torture in each of its phases, a poison cloud left by a henchman's
// ability (the order keeps it going after he has gone), an ability aimed at
// an agent while it works on him, and an armed character with a change of
// combat state queued.
void TRandomPlayer::AbilityScenes(std::vector<std::string>& scenes) {
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders()) {
            if (auto* torture = dynamic_cast<TTortureOrder*>(order); torture && !order->IsDeleted())
                scenes.push_back("torture-phase:" + std::to_string(torture->GetPhase()));
            if (auto* cloud = dynamic_cast<TAreaEffectAbility*>(order); cloud && cloud->GetAreaEffect())
                scenes.push_back("area-effect-ability");
            if (auto* aimed = dynamic_cast<TTargetedAbility*>(order); aimed && !aimed->GetVictims().empty())
                scenes.push_back("targeted-ability");
        }
    for (TEntity* entity : EntitiesOfType(ET_Character)) {
        auto* character = static_cast<TEntCharacter*>(entity);
        if (character->GetCurrentWeapon() && character->FindActionOfType(kActionSetCombatState))
            scenes.push_back("armed-combat-change");
    }
    for (TEntity* entity : EntitiesOfType(ET_Agent)) {
        auto* agent = static_cast<TEntAgent*>(entity);
        TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
        if (TAgentAction* action = behaviour ? behaviour->GetCurrentAction() : nullptr;
            action && IsFightingAction(action->GetType()))
            scenes.push_back(std::string("agent-action:") + action->GetName());
        if (auto* super = dynamic_cast<TEntSuperAgent*>(agent); super && super->GetAbilityEffect())
            scenes.push_back(std::string("super-agent-ability:") + super->GetAbilityEffect()->GetName());
    }
}

} // namespace playcheck

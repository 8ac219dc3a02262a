// The random player's moves aimed at what runs on over many frames once the
// player has started it: a henchman's poison cloud (an area effect that
// outlives the henchman's part in it) and his abilities aimed at an agent,
// a prisoner sent from his holding cell to a torture device (the torture
// takes him out of the cell first), an assault group landing beside an
// armed character, a super agent landed where his ability fits and agents
// brought ashore by each kind of transport. With them come the scenes of
// those under way, of an armed character changing its combat state and of
// the transports letting passengers off and taking them on.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityAction.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/EntityDispatchState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnGUI/Controls/Dialog.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace playcheck {

namespace {

// What the targeting click of an ability aims at: nothing (the key alone
// starts it), an agent that is no freak, any agent, another henchman of
// the player, or an open square of the ground.
enum class TAim { kNone, kAgent, kAnyAgent, kHenchman, kGround };

TAim AimOf(int32_t ability) {
    if (TTargetedShotAbility::WeaponDescriptionFor(ability) != 0) return TAim::kAgent;
    switch (ability) {
    case TWillPowerDrainAbility::kAbility:
    case TSmoothOperatorAbility::kAbility:
    case TVoodooMindFogAbility::kAbility:
    case TPsychicTerrorAbility::kAbility:
    case TVoodooPuppetryAbility::kAbility: return TAim::kAgent;
    case TMindControlAbility::kAbility: return TAim::kAnyAgent;
    case TMotherlyLoveAbility::kAbility: return TAim::kHenchman;
    case TWindWalkAbility::kAbility:
    case TMineFieldAbility::kMineFieldAbility:
    case TMineFieldAbility::kManTrapsAbility: return TAim::kGround;
    default: return TAim::kNone;
    }
}

bool IsAble(const TEntity* entity) {
    auto* character = dynamic_cast<const TEntCharacter*>(entity);
    return character && character->IsActive() && character->IsInGame() && !character->IsIncapacitated();
}

// A trained, recharged ability of one of the player's henchmen who is not
// using one already (a second use would call off the first).
struct TReadyAbility {
    TEntHenchman* mHenchman;
    int32_t mSlot;
    int32_t mAbility;
};

std::vector<TReadyAbility> ReadyAbilities() {
    std::vector<TReadyAbility> ready;
    for (TEntity* entity : EntitiesOfType(ET_Henchman)) {
        auto* henchman = dynamic_cast<TEntHenchman*>(entity);
        if (!henchman || henchman->GetPlayer() != LocalPlayer() || !IsAble(henchman) ||
            (henchman->GetOrder() && henchman->GetOrder()->IsSpecialAbility()))
            continue;
        for (int32_t slot = 0; slot < kHenchmanSlotCount; ++slot) {
            const THenchmanAbilitySlot& held = henchman->GetSlot(slot);
            const int32_t ability = held.GetAbilityIndex();
            if (held.mTrainingComplete && held.mTimeUntilNextUse <= 0.0f && ability >= 0 &&
                ability < kHenchmanAbilityCount)
                ready.push_back({henchman, slot, ability});
        }
    }
    return ready;
}

// The characters an ability of the aim accepts; with `misfit`, those of a
// kind it refuses (a minion, an object: the click is turned down and the
// charge left unspent); with `captive`, the agents held in a holding cell
// alone (none when no cell holds one).
std::vector<TEntity*> CharacterTargets(TAim aim, bool misfit, const TEntity* user, bool captive = false) {
    std::vector<TEntity*> targets;
    if (misfit) {
        for (TEntity* entity : EntitiesOfType(ET_Minion))
            if (!entity->IsKindOf(ET_Henchman) && IsAble(entity)) targets.push_back(entity);
        if (targets.empty()) targets = EntitiesOfType(ET_Object);
        return targets;
    }
    for (TEntity* entity : EntitiesOfType(aim == TAim::kHenchman ? ET_Henchman : ET_Agent)) {
        if (!IsAble(entity) || entity == user) continue;
        if (aim == TAim::kAgent && entity->IsKindOf(ET_Freak)) continue;
        // A captive in a holding cell is an agent the targeting takes, but
        // no henchman reaches him there: the shot's order chases him on
        // while the cell holds him. He is aimed at apart.
        if (static_cast<TEntCharacter*>(entity)->IsImprisonedCaptive() != captive) continue;
        if (aim == TAim::kHenchman && entity->GetPlayer() != LocalPlayer()) continue;
        targets.push_back(entity);
    }
    return targets;
}

// The open squares (walkable, nothing standing on them) within three of a
// place; with `misfit`, the squares there that hold something.
std::vector<TVector3> SquaresNear(const TVector3& at, bool misfit) {
    std::vector<TVector3> squares;
    TWorldLayout& grid = GetWorldGrid();
    const int column = int(std::lround(at.x * 0.5f)), row = int(std::lround(at.y * 0.5f));
    for (int y = row - 3; y <= row + 3; ++y)
        for (int x = column - 3; x <= column + 3; ++x)
            if (TGridTile* tile = grid.GetTile(x, y); tile && !tile->IsSolid())
                if (misfit == (tile->mOccupant != nullptr) && (misfit || tile->IsWalkable()))
                    squares.push_back(tile->mCentre);
    return squares;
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

// The order's target is picked (or it asks for none): the targeting click
// has been taken.
bool IsTargetPicked(TMinionOrder* order) {
    auto* aimed = dynamic_cast<TTargetedAbility*>(order);
    if (!aimed) return true;
    if (aimed->GetTargetKind() == TTargetedAbility::kTargetCharacter) return aimed->GetTargetedShotTarget() != nullptr;
    const TVector3& at = aimed->GetTargetPos();
    return at.x != 0.0f || at.y != 0.0f || at.z != 0.0f;
}

// Where a long ability stands: its henchman's head action and combat state,
// and his target and its distance.
std::string AbilityState(TMinionOrder* order) {
    const TEntMinion* owner = static_cast<TSpecialAbilityOrder*>(order)->GetOwner();
    if (!owner) return "no henchman";
    const TCEntityAction* head = owner->GetCurrentAction();
    char text[160];
    std::snprintf(text, sizeof text, "henchman %u action %d combat %d phase %d", owner->GetEntityID(),
                  head ? int(head->GetType()) : -1, int(owner->GetCombatState()), int(owner->GetCombatPhase()));
    std::string state = text;
    // He may have left it for another order (a move the player gave him).
    if (owner->GetOrder() != order) state += ", on another order";
    if (const TEntCharacter* target = owner->GetTarget()) {
        const TVector3 &from = owner->GetPosition(), &to = target->GetPosition();
        std::snprintf(text, sizeof text, ", target %u at %.1f m", target->GetEntityID(),
                      double(std::hypot(to.x - from.x, to.y - from.y)));
        state += text;
    }
    return state;
}

std::string Underscored(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

} // namespace

// A ready ability of one of the player's henchmen, those used least by this
// player first: the henchman selected by Tab (or Shift+Tab, whichever
// takes fewer presses), the ability's key pressed (Z, X and C are the slots
// in turn) and, for one that asks for a target, the view taken to one that
// fits it (an agent, another henchman, an open square), left to come to
// rest, and the target right-clicked: the targeting state takes it from
// the right button. Now and then the click is on a kind the ability
// refuses (a minion or an object for one aimed at a character, a square
// something stands on for one aimed at the ground). With `unusedOnly`, only
// an ability this player has not drawn yet.
bool TRandomPlayer::UseTrainedAbility(int first, std::vector<TMoveLine>& out, bool unusedOnly) {
    std::vector<TReadyAbility> ready = ReadyAbilities();
    if (ready.empty()) return false;
    int least = -1;
    for (const TReadyAbility& each : ready)
        if (least < 0 || mAbilityUses[each.mAbility] < least) least = mAbilityUses[each.mAbility];
    if (unusedOnly && least > 0) return false;
    std::erase_if(ready, [&](const TReadyAbility& each) { return mAbilityUses[each.mAbility] != least; });
    const TReadyAbility chosen = ready[size_t(Below(int(ready.size())))];
    const TAim aim = AimOf(chosen.mAbility);
    const bool misfit = aim != TAim::kNone && Below(6) == 0;
    std::string pointAt;
    TVector3 lookAt(0.0f, 0.0f, 0.0f);
    if (aim == TAim::kGround) {
        // Where the agents are, else beside the henchman.
        std::vector<TEntity*> near = CharacterTargets(TAim::kAnyAgent, false, nullptr);
        const TVector3& around =
            near.empty() ? chosen.mHenchman->GetPosition() : near[size_t(Below(int(near.size())))]->GetPosition();
        const std::vector<TVector3> squares = SquaresNear(around, misfit);
        if (squares.empty()) return false;
        lookAt = squares[size_t(Below(int(squares.size())))];
        pointAt = Point(lookAt.x, lookAt.y, lookAt.z);
    } else if (aim != TAim::kNone) {
        // A targeted shot is aimed one time in four at a captive in a
        // holding cell, while one holds him: the henchman runs at the cell
        // while the captive is tortured, sent on, freed or killed.
        // Else, half the time, at a thief carrying his swag bag while there
        // is one: overpowered, he spills what he stole back into its places.
        std::vector<TEntity*> targets;
        if (!misfit && TTargetedShotAbility::WeaponDescriptionFor(chosen.mAbility) != 0 && Below(4) == 0)
            targets = CharacterTargets(aim, false, chosen.mHenchman, true);
        if (targets.empty() && !misfit && aim != TAim::kHenchman) {
            std::vector<TEntity*> thieves = CharacterTargets(aim, false, chosen.mHenchman);
            std::erase_if(thieves, [](TEntity* entity) {
                return !static_cast<TEntCharacter*>(entity)->FindInventoryItem(ItemSwagBag);
            });
            if (!thieves.empty() && Below(2)) targets = thieves;
        }
        if (targets.empty()) targets = CharacterTargets(aim, misfit, chosen.mHenchman);
        if (targets.empty()) return false;
        TEntity* target = targets[size_t(Below(int(targets.size())))];
        lookAt = target->GetPosition();
        pointAt = "point " + std::to_string(target->GetEntityID());
    }
    const auto [presses, shifted] = PressesToSelect(chosen.mHenchman);
    if (presses < 0) return false;
    ++mAbilityUses[chosen.mAbility];
    mDrawnHenchman = chosen.mHenchman->GetEntityID();
    mDrawnSlot = chosen.mSlot;
    mDrawnAbility = chosen.mAbility;
    int at = first;
    if (shifted) out.push_back({at++, "key Shift down"});
    for (int i = 0; i < presses; ++i, at += 2) {
        out.push_back({at, "key Tab down"});
        out.push_back({at + 1, "key Tab up"});
    }
    if (shifted) out.push_back({at++, "key Shift up"});
    static const char* const kSlotKeys[] = {"Z", "X", "C"};
    const std::string key = std::string("key ") + kSlotKeys[chosen.mSlot];
    out.push_back({at, key + " down"});
    out.push_back({at + 1, key + " up"});
    if (aim == TAim::kNone) return true;
    const int aimed = at + 2 + kViewSettles;
    out.push_back({at + 2, LookAt(lookAt.x, lookAt.y)});
    out.push_back({aimed, pointAt});
    out.push_back({aimed + 1, "button 1 down"});
    out.push_back({aimed + 2, "button 1 up"});
    return true;
}

std::pair<int, bool> PressesToSelect(const TEntity* henchman) {
    std::vector<TEntity*> cycle;
    TPlayer* local = LocalPlayer();
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(ET_Henchman) && entity->IsActive() && entity->IsInGame() && entity->GetPlayer() == local)
            cycle.push_back(entity);
    });
    const auto wanted = std::find(cycle.begin(), cycle.end(), henchman);
    if (wanted == cycle.end()) return {-1, false};
    TEntity* current = HasSelectionManager() ? GetFirstSelectedEntity() : nullptr;
    const auto at = std::find(cycle.begin(), cycle.end(), current);
    const int n = int(cycle.size()), to = int(wanted - cycle.begin());
    const bool none = at == cycle.end();
    const int from = int(at - cycle.begin());
    const int back = none ? n - to : (from - to + n) % n;
    const int ahead = none ? to + 1 : (to - from + n) % n;
    return back <= ahead ? std::pair{back, false} : std::pair{ahead, true};
}

bool TRandomPlayer::IsWorldTargeted() {
    // Not while the main menu is up or going (its Return clicked, the game
    // still held): the keys go to the menu, and the selection may change.
    TFrontEndDialogs& frontEnd = GetFrontEndDialogs();
    if ((frontEnd.MainMenu && !frontEnd.MainMenu->IsHidden()) || GetGameTimer().IsGamePaused()) return false;
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || controller->GetModalFocus()) return false;
    return IsWorldShown() || controller->GetUIState(-1) == &GetEntityDispatchState();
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

namespace {

// The super agents' abilities that answer the attackers around them.
bool AnswersAttackers(const std::string& ability) {
    return ability == "AA_SA_PRETERNATURALSPEED" || ability == "AA_SA_SUPPRESIONFIRE";
}

} // namespace

// A super agent whose ability no scene has shown at work yet, landed alone
// in a group of the agency (the console's Add with its developer switch,
// as above) where the ability fits: the base mayhem's on a free square of
// an indoor room, the others' beside one of the player's plain minions,
// whom the charm takes and whose fellows, once a kill tag from his menu
// sets them on him (the next such draw gives it), are the attackers that
// his speed and his suppression fire answer. Each at most
// kSuperAgentLandings times a run.
bool TRandomPlayer::SuperAgentWhereAbilityFits(int first, std::vector<TMoveLine>& out) {
    std::vector<std::pair<uint32_t, std::string>> unseen;
    for (uint32_t id = 710; id <= 714; ++id) {
        auto* description = dynamic_cast<TEntSuperAgentDescription*>(FindEntityDescription(id));
        if (!description || description->mAbilityName.IsEmpty() || mSuperAgentLandings[id] >= kSuperAgentLandings)
            continue;
        const std::string name = description->mAbilityName.GetData();
        if (std::find(mScenesSeen.begin(), mScenesSeen.end(), "agent-action:" + name) == mScenesSeen.end())
            unseen.push_back({id, name});
    }
    if (unseen.empty()) return false;
    // One landed before whose ability answers attackers is tagged to be
    // killed first (from his menu, as the tag move does, with the world
    // shown): the tag sets the player's minions on him.
    for (TEntity* entity : IsWorldShown() ? EntitiesOfType(ET_SuperAgent) : std::vector<TEntity*>()) {
        auto* super = static_cast<TEntSuperAgent*>(entity);
        const TEntSuperAgentDescription* description = super->GetSuperAgentDescription();
        if (!description || !AnswersAttackers(description->mAbilityName.GetData()) ||
            std::none_of(unseen.begin(), unseen.end(),
                         [&](const auto& drawn) { return drawn.first == description->GetDescriptionID(); }) ||
            super->GetCharacterTag() != kTagIgnore || !super->CanBeTagged() || super->IsCaptured() ||
            super->IsIncapacitated() || !super->IsInGame())
            continue;
        const TVector3& at = super->GetPosition();
        out.push_back({first, LookAt(at.x, at.y)});
        RightClickEntity(first + kViewSettles - 4, super->GetEntityID(), out);
        out.push_back({first + kViewSettles + 5, "click m_tag[" + std::to_string(kTagKill) + "]"});
        return true;
    }
    const auto& [id, ability] = unseen[size_t(Below(int(unseen.size())))];
    std::vector<TGridTile*> squares;
    if (ability == "AA_SA_BASEMAYHEM") {
        for (TEntRoom* room : FloorRooms())
            if (room->IsIndoorTileSet())
                for (TGridTile* tile : FreeTiles(room))
                    if (!tile->IsSolid()) squares.push_back(tile);
    } else {
        for (TEntity* entity : EntitiesOfType(ET_Minion)) {
            auto* minion = static_cast<TEntCharacter*>(entity);
            const TEntityDescription* description = minion->GetDescription();
            if (minion->GetPlayer() == LocalPlayer() && description && description->GetType() == ET_Minion &&
                minion->IsInGame() && !minion->IsIncapacitated() && minion->IsBehaviourEnabled())
                if (TGridTile* tile = WorldToTile(minion->GetPosition())) squares.push_back(tile);
        }
    }
    if (squares.empty()) return false;
    const TVector3& at = squares[size_t(Below(int(squares.size())))]->mCentre;
    ++mSuperAgentLandings[id];
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 2, "type DF_AddInstant 1"});
    out.push_back({first + 3, "type Add 1 " + std::to_string(id) + " 1500 i " + std::to_string(int(at.x / 2.0f)) + " " +
                                  std::to_string(int(at.y / 2.0f))});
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

// A henchman's ability order, for the scenes and the notes.
void TRandomPlayer::NoteAbilities(int frame) {
    if (mDrawnAbility >= 0) {
        auto* henchman = dynamic_cast<TEntHenchman*>(FindEntity(mDrawnHenchman));
        // Spent and recharging, or still at work.
        const bool spent = henchman && (henchman->GetSlot(mDrawnSlot).mTimeUntilNextUse > 0.0f ||
                                        (henchman->GetOrder() && henchman->GetOrder()->IsSpecialAbility()));
        std::printf("ability %d %s %d henchman %u\n", frame, spent ? "used" : "unused", int(mDrawnAbility),
                    mDrawnHenchman);
        mDrawnAbility = -1;
    }
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    for (auto it = mAbilityOrders.begin(); it != mAbilityOrders.end();) {
        if (manager->FindOrder(it->first)) {
            ++it;
            continue;
        }
        std::printf("ability %d ended %d after %d frames\n", frame, int(it->first), frame - it->second.mFrame);
        it = mAbilityOrders.erase(it);
    }
    for (TMinionOrder* order : manager->GetOrders()) {
        if (!order->IsSpecialAbility() || order->IsDeleted()) continue;
        const std::string name = order->GetName().GetData();
        auto known = mAbilityOrders.find(order->GetOrderID());
        const double now = GetGameTimer().GetFrameTimeSeconds();
        if (known == mAbilityOrders.end()) {
            mAbilityOrders[order->GetOrderID()] = {frame, now, false};
            const TEntMinion* owner = static_cast<TSpecialAbilityOrder*>(order)->GetOwner();
            std::printf("ability %d started %d henchman %u: %s\n", frame, int(order->GetOrderID()),
                        owner ? owner->GetEntityID() : 0u, name.c_str());
        } else if (!known->second.mReported && now - known->second.mSeconds >= kAbilityLongUnderWay) {
            std::printf("ability %d under way %d after %d frames, %.0f s: %s; %s\n", frame, int(known->first),
                        frame - known->second.mFrame, now - known->second.mSeconds, name.c_str(),
                        AbilityState(order).c_str());
            known->second.mReported = true;
        }
    }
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
            if (order->IsSpecialAbility() && !order->IsDeleted() && IsTargetPicked(order))
                scenes.push_back("ability:" + Underscored(order->GetName().GetData()));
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

// Agents of a search or a wandering group come ashore as the agencies'
// groups do, by a spawn point's transport, of a kind that no scene has
// shown letting passengers off yet and that a spawn point in play has
// (the harbour's boat, the grappling point, the helipad and the port of the
// level, the parachute, jetpack, kite, hang glider and chariot points of
// the game's pool): the console's developer switch picks the kind for the
// call alone, and the Add without its other switch sends them through it.
// Each kind at most kSpawnKindCalls times a run.
bool TRandomPlayer::ComeAshore(int first, std::vector<TMoveLine>& out) {
    std::vector<int32_t> kinds;
    TEntSpawn::GetInstances().ForEach([&](TEntSpawn* spawn) {
        const int32_t kind = spawn->GetSpawnType();
        if (spawn->IsActive() && mSpawnKindCalls[kind] < kSpawnKindCalls &&
            std::find(kinds.begin(), kinds.end(), kind) == kinds.end() &&
            std::find(mScenesSeen.begin(), mScenesSeen.end(), "arrival:" + std::to_string(kind)) == mScenesSeen.end())
            kinds.push_back(kind);
    });
    // The Add names a square of open ground, which the transport does not
    // use: one a minion of the player's stands on.
    const TGridTile* tile = nullptr;
    for (TEntity* minion : EntitiesOfType(ET_Minion))
        if (TGridTile* under = WorldToTile(minion->GetPosition());
            !tile && minion->GetPlayer() == LocalPlayer() && under && !under->IsSolid())
            tile = under;
    if (kinds.empty() || !tile) return false;
    std::sort(kinds.begin(), kinds.end());
    const int32_t kind = kinds[size_t(Below(int(kinds.size())))];
    ++mSpawnKindCalls[kind];
    static const char kPurposes[] = "irsa";
    out.push_back({first, "type SetSpawn " + std::to_string(kind)});
    out.push_back({first + 1, "type Add " + std::to_string(1 + Below(3)) + " 700 " + (Below(2) ? "1500 " : "14400 ") +
                                  kPurposes[Below(4)] + " " + std::to_string(int(tile->mCentre.x / 2.0f)) + " " +
                                  std::to_string(int(tile->mCentre.y / 2.0f))});
    out.push_back({first + 2, "type SetSpawn -1"});
    return true;
}

void TRandomPlayer::ArrivalScenes(std::vector<std::string>& scenes) {
    TEntSpawn::GetInstances().ForEach([&](TEntSpawn* spawn) {
        const TArrivalTransport* transport = spawn->IsActive() ? spawn->GetTransport() : nullptr;
        if (!transport) return;
        const std::string kind = std::to_string(spawn->GetSpawnType());
        if (!transport->GetPassengers().empty() || !transport->GetDisembarkers().empty())
            scenes.push_back("arrival:" + kind);
        if (!transport->GetWaitingCharacters().empty()) scenes.push_back("departure:" + kind);
    });
}

} // namespace playcheck

// Direct control of a henchman: a click on a character orders the attack, a
// click on the ground walks it to the tile under the cursor.
#include "DravexGame/Characters/ContextCursors.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

// Events posted by the two commands below, so that the rest of the game can react to a player's
// direct order. The move event is posted only when a new move order is assigned, not when a
// running ability does the moving.
const TEventID kAttackOrdered("EVENT_HENCHMAN_ATTACK_ORDERED");
const TEventID kMoveCommandIssued("EVENT_MOVE_COMMAND_ISSUED");

// The tile under the mouse cursor, or null while it is off the grid.
TGridTile* TileUnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    const TVector3* point = controller ? controller->UpdateCursorPick() : nullptr;
    return point ? WorldToTile(*point) : nullptr;
}

// Attackable by the player's command: another character that belongs to
// another player than the local one, or that carries a tag.
bool IsAttackable(const TEntHenchman* henchman, TEntity* target) {
    auto* character = dynamic_cast<TEntCharacter*>(target);
    if (!character || character == henchman || !character->IsActive()) return false;
    TPlayer* local = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    // A character of the local player passes only while its tag differs from kTagIgnore; one of
    // another player passes with whatever tag it has. Without a session the local player is null,
    // so the first test then compares with null.
    return character->GetPlayer() != local || character->GetCharacterTag() != kTagIgnore;
}

// Repeats the type and self checks but not the player and tag test, which GetContextAction makes
// through IsAttackable. Unlike a move, the attack leaves the order lock as it is.
void AttackCommand(TEntCharacter* character, TEntity* target) {
    auto* henchman = dynamic_cast<TEntHenchman*>(character);
    auto* victim = dynamic_cast<TEntCharacter*>(target);
    if (!henchman || !victim || victim == henchman) return;
    PostGameEvent(TGameEvent(kAttackOrdered, henchman, victim));
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        manager->AssignMinion(henchman, new TAttackOrder(victim));
    henchman->SetDirectControlOrderIssued();
    henchman->PlayFeedbackSound(victim->GetCharacterTag() == kTagCapture ? kFeedbackCapture : kFeedbackAttack);
}

void MoveCommand(TEntCharacter* character, TEntity*) {
    auto* henchman = dynamic_cast<TEntHenchman*>(character);
    if (!henchman) return;
    henchman->PlayFeedbackSound(kFeedbackMoveTo);
    TVector3 point;
    TGridTile* tile = TileUnderCursor();
    // Reserving the quad also fills in the destination, so this must come before either way of
    // moving. When it fails, the henchman keeps his current order and only the sound has been
    // played.
    if (!tile || !henchman->ReserveQuadInTile(tile, point)) return;
    auto* ability = dynamic_cast<TSpecialAbilityOrder*>(henchman->GetOrder());
    // An ability order that accepts move commands stays in place and moves its owner itself;
    // assigning a move order here would replace it.
    if (ability && ability->AcceptsMoveCommand()) {
        if (!ability->MoveOwnerTo(point)) return;
    } else {
        TMinionOrderManager* manager = GetMinionOrderManager();
        if (!manager) return;
        manager->AssignMinion(henchman, new TMoveToLocationOrder(point));
        PostGameEvent(TGameEvent(kMoveCommandIssued, henchman, nullptr));
    }
    // Reached only once a move has been accepted, so a refused click neither marks the henchman as
    // directly controlled nor locks his order.
    henchman->SetDirectControlOrderIssued();
    henchman->SetOrderLocked(true);
}

const TContextCursorRows kCursorRows{{AttackCommand, "Attack"}, {MoveCommand, "MoveHenchman"}};

} // namespace

TContextAction TEntHenchman::GetContextAction(TEntity* target) {
    if (IsIncapacitated() || !IsInGame() || !IsBehaviourEnabled() || IsInteracting()) return {};
    // A character target gives the attack command even when it cannot be attacked; the second
    // value then says false. That differs from the empty action, which offers no command.
    if (IsEntityOfType(target, ET_Character)) return {AttackCommand, IsAttackable(this, target)};
    if (IsEntityOfType(target, ET_Scenery) && !IsEntityOfType(target, ET_Tarpaulin))
        return {MoveCommand, TileUnderCursor() != nullptr};
    return {};
}

// A player-controlled agent takes the player's clicks: a click on a
// character makes it the agent's combat target, a click on the ground walks
// the agent to the tile under the cursor.
#include "DravexGame/Characters/ContextCursors.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/GridTile.h"

namespace {

constexpr float kAnyRange = 9999.9f;

// The pick is refreshed on each call, so this is the tile under the cursor now; null without a
// controller, a picked point or a tile there.
TGridTile* TileUnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    const TVector3* point = controller ? controller->UpdateCursorPick() : nullptr;
    return point ? PickedTile(*point) : nullptr;
}

void TargetCommand(TEntCharacter* character, TEntity* target) {
    auto* victim = dynamic_cast<TEntCharacter*>(target);
    if (!character || !victim || victim == character) return;
    character->SetTarget(victim);
}

// The cursor may have moved since GetContextAction tested the tile, so it is looked up and tested
// again here.
void WalkCommand(TEntCharacter* character, TEntity*) {
    TGridTile* tile = TileUnderCursor();
    if (!character || !tile) return;
    // Target and queue are cleared before the reservation, so when no quad can be reserved the
    // agent has dropped its old task and gets no move.
    character->SetTarget(nullptr);
    character->ClearActions(0);
    TVector3 spot;
    if (!character->ReserveQuadInTile(tile, spot)) return;
    character->QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
}

const TContextCursorRows kCursorRows{{WalkCommand, "MoveHenchman"}, {TargetCommand, "Attack"}};

} // namespace

TContextAction TEntAgent::GetContextAction(TEntity* target) {
    if (!(mAgentFlags & kAgentPlayerControlled) || IsIncapacitated() || !IsInGame())
        return {DoNothingContextAction, true};
    // A character settles the answer here: without a weapon or a valid tag target the second value
    // is false, and the click does not fall through to walking.
    if (IsEntityOfType(target, ET_Character)) {
        auto* victim = dynamic_cast<TEntCharacter*>(target);
        return {TargetCommand, ChooseWeaponForRange(kAnyRange, victim) != nullptr && IsTagTarget(this, target)};
    }
    if (IsEntityOfType(target, ET_Scenery) && !IsEntityOfType(target, ET_Tarpaulin))
        return {WalkCommand, TileUnderCursor() != nullptr};
    return {DoNothingContextAction, true};
}

/*
 * Carries out entity orders against shared game singletons: the entity table, the selection
 * manager, the GUI controller and the world grid. Stepping and re-placing bring the UI back to its
 * Default state before they change the selection or open the placing mode. Deletion works through
 * the scenery's status, where 3 is the mark for deletion. The two gestures start from the local
 * avatar, reserve time slots on the grid, and then give the playthings queued actions or clear
 * their follow target. A missing controller, grid or avatar makes a function return early or skip
 * the step that needs it.
 */
#include "DravexGame/GUI/EntityActions.h"

#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Whether the first description whose type is a kind of the type is a
// character's.
bool IsCharacterTypeByDescriptions(int32_t type) {
    TEntityDescriptionSet* descriptions = GetEntityDescriptions();
    // Without a description set, or when no description matches, the answer is false and the type
    // is handled as a non-character.
    TEntityDescription* first =
        descriptions ? descriptions->FindFirst([type](TEntityDescription* d) { return d->IsOfType(type); }) : nullptr;
    return first && first->IsOfType(ET_Character);
}

constexpr float kGestureReservation = 20.0f;
constexpr float kSummonedWait = 180.0f;
constexpr float kStraightDistance = 1.25f;
constexpr float kDiagonalDistance = 2.05f;

// The avatar's finger snap: one of its two animations, picked at random.
void SnapFingers(TEntDravex* avatar) {
    static const uint32_t snaps[2] = {TResource::StrToID("fingersnap1"), TResource::StrToID("fingersnap2")};
    avatar->QueueAction(new TCEntityActionAnim(snaps[PickGameRandomIndex(2)], 0), 0);
}

TEntDravex* ActiveAvatar() {
    TEntDravex* avatar = GetLocalDravex();
    return avatar && avatar->IsActive() ? avatar : nullptr;
}

// The plaything walks to the spot, faces the point, waits, then steps
// straight towards the point until it is the given distance from the spot.
void CallToSpot(TEntPlaything* plaything, const TVector3& spot, const TVector3& point, float distance) {
    // The old queue goes first, so the walk starts at once instead of after whatever the plaything
    // was doing. The actions queued below depend on their order: the last move is computed from
    // the spot, so the plaything must have reached it.
    plaything->ClearActions(0);
    plaything->QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
    plaything->QueueAction(new TCEntityActionTurnToFace(point), 0);
    plaything->SetWaitingTimer(kSummonedWait);
    TVector3 step(point.x - spot.x, point.y - spot.y, 0.0f);
    // The offset is scaled to unit length and then to the distance. With spot (10, 10), point (13,
    // 14) and distance 1.25 the length is 5, so the plaything ends at (10.75, 11).
    const float length = std::sqrt(step.x * step.x + step.y * step.y);
    TVector3 closer = spot;
    // When spot and point coincide there is no direction to step in; the guard avoids dividing by
    // zero and leaves the target at the spot.
    if (length > 0.0f) {
        closer.x += step.x / length * distance;
        closer.y += step.y / length * distance;
    }
    plaything->QueueAction(new TCEntityActionMoveNoChecks(closer, 0.0f), 0);
    plaything->QueueAction(new TCEntityActionTurnToFace(point), 0);
}

} // namespace

TEntity* SelectNextEntityOfType(int32_t type, bool forward, TPlayer* player, bool focusCamera) {
    const bool characters = IsCharacterTypeByDescriptions(type);
    TSelectionManager* selection = HasSelectionManager() ? GetSelectionManager() : nullptr;
    TEntity* current = selection ? selection->GetFirstSelectedEntity() : nullptr;
    // A selected entity of another type counts as no selection, so stepping starts from an end of
    // the list.
    if (current && !current->IsKindOf(type)) current = nullptr;
    std::vector<TEntity*> candidates;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(type) && entity->IsActive() && entity->IsInGame() &&
            (!player || entity->GetPlayer() == player))
            candidates.push_back(entity);
    });
    if (candidates.empty()) return nullptr;
    // A null current is not among the candidates, so find gives end: forward then picks the first
    // and backward the last. With candidates A, B, C and C selected, forward wraps to A and
    // backward gives B.
    auto at = std::find(candidates.begin(), candidates.end(), current);
    TEntity* chosen = nullptr;
    if (forward)
        chosen = at == candidates.end() || at + 1 == candidates.end() ? candidates.front() : *(at + 1);
    else
        chosen = at == candidates.end() || at == candidates.begin() ? candidates.back() : *(at - 1);
    // Reached only with a candidate in hand, so a search that finds nothing leaves the UI state
    // and the selection as they were.
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopToUIState(&GetDefaultUIState());
    if (characters && selection) {
        selection->DeselectAll();
        selection->Select(chosen, false);
    }
    if (focusCamera && GetGameGuiController()) GetGameCamera().FocusOnPoint(chosen->GetPosition());
    return chosen;
}

void ReplaceBlueprintObject(TEntScenery* object) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!object || !controller) return;
    // The tile, its pattern sets, the kind and the description ID are all read before Destroy
    // below, because the placing mode needs them once the object is gone. If there are no tile
    // bounds, both pattern sets stay null.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    TGridTile* tile = object->GetTileBounds(x0, x1, y0, y1) ? GetWorldGrid().GetTile(x0, y0) : nullptr;
    TPatternSet* patternSet = tile ? tile->GetPatternSet() : nullptr;
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    auto* order = dynamic_cast<TEntBuildOrder*>(tile ? FindBuildOrderForTile(tile) : nullptr);
    // A finished room decides the resource set; the build order is asked only when the tile has no
    // room yet.
    TPatternSet* resource = room ? room->GetPatternSet() : order ? order->GetRoomPatternSet() : nullptr;
    const bool trapKind = object->IsKindOf(ET_Sensor) || object->IsKindOf(ET_Trap);
    const uint32_t descriptionID = object->GetDescription() ? object->GetDescription()->GetDescriptionID() : 0;
    object->Destroy();
    SetPlacingFilter(trapKind ? TEntityDescriptionList::CategoryTraps : TEntityDescriptionList::CategoryFurniture,
                     patternSet, resource);
    TPlacingObjectState& placing = GetPlacingObjectState();
    controller->PushUIStateAbove(&placing, &GetDefaultUIState());
    if (TDescriptionListPane* fixtures = placing.GetFixtureTypesDialog()) fixtures->SelectDescription(descriptionID);
}

// An object's deletion test (the scenery's own test with the object's
// further conditions: its partner on the move, the last of a kind that may
// not go); other scenery's own test.
bool MayBeDeletedNow(TEntScenery* scenery) {
    auto* object = dynamic_cast<TEntObject*>(scenery);
    return object ? object->CanBeDeleted() : scenery->CanPlayerDestroy();
}

// The status an object or other piece would have were it not marked.
int32_t StatusWithoutDeletion(TEntScenery* scenery) {
    if (auto* object = dynamic_cast<TEntObject*>(scenery)) return object->ComputeStatus();
    return scenery->GetPlacementStatus();
}

bool DeleteObject(TEntity* entity) {
    auto* scenery = entity && entity->IsKindOf(ET_Scenery) ? dynamic_cast<TEntScenery*>(entity) : nullptr;
    if (!scenery || scenery->IsDestroyed() || !MayBeDeletedNow(scenery)) return false;
    const TEntSceneryDescription* description = scenery->GetSceneryDescription();
    // This test comes before the one for status 3, so a piece that builds instantly is destroyed
    // by the first order and does not pass through the marked state.
    if ((description && description->IsBuiltInstantly()) || IsBlueprintStatus(scenery->GetStatus())) {
        scenery->Destroy();
    } else if (scenery->GetStatus() == 3) {
        scenery->SetStatus(StatusWithoutDeletion(scenery));
    } else {
        if (auto* object = dynamic_cast<TEntObject*>(scenery)) object->ReleaseMovePartner();
        scenery->SetStatus(3);
    }
    // Posted for a destroyed, a restored and a newly marked piece alike; a refused order returned
    // earlier and posts nothing.
    PostGameEvent(TGameEvent(EVENT_UI_ORDER_OBJECTDELETE));
    return true;
}

void SummonPlaythings() {
    TEntDravex* avatar = ActiveAvatar();
    if (!avatar || !HasWorldGrid()) return;
    // The squares are chosen around the place the avatar is heading for, not where it stands now;
    // DismissPlaythings uses the current position instead.
    const TVector3 point = avatar->GetMoveTarget();
    TGridTile* tile = WorldToTile(point);
    if (!tile) return;
    SnapFingers(avatar);
    GetWorldGrid().ReserveTimeSlots(tile->mCentre, kGestureReservation);
    std::vector<int> spots; // directions of the existing neighbours
    for (int direction = 0; direction < kNumDirections; ++direction)
        if (tile->GetNeighbour(direction)) spots.push_back(direction);
    TEntPlaything::GetInstances().ForEach([&](TEntPlaything* plaything) {
        if (plaything->IsBusy() || spots.empty()) return;
        const size_t index = size_t(PickGameRandomIndex(int(spots.size())));
        const int direction = spots[index];
        // Taking the direction out of the list keeps two playthings from getting the same square.
        // With spots {0, 2, 5} and index 1, direction 2 is used and {0, 5} remain; once the list
        // is empty, later playthings are skipped.
        spots.erase(spots.begin() + std::ptrdiff_t(index));
        // A direction is diagonal when both offsets are non-zero; its neighbour's centre lies
        // further from the middle, so the closing step is longer.
        const bool diagonal = kDirectionDX[direction] != 0 && kDirectionDY[direction] != 0;
        CallToSpot(plaything, tile->GetNeighbour(direction)->mCentre, point,
                   diagonal ? kDiagonalDistance : kStraightDistance);
    });
}

void DismissPlaythings() {
    TEntDravex* avatar = ActiveAvatar();
    if (!avatar || !HasWorldGrid()) return;
    TGridTile* tile = WorldToTile(avatar->GetPosition());
    if (!tile || !tile->GetRoom()) return;
    SnapFingers(avatar);
    GetWorldGrid().ReserveTimeSlots(avatar->GetPosition(), kGestureReservation);
    TEntPlaything::GetInstances().ForEach([](TEntPlaything* plaything) {
        if (!plaything->IsStaying()) plaything->SetFollowTargetID(0);
    });
}

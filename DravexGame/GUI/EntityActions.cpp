#include "DravexGame/GUI/EntityActions.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <vector>

namespace {

// Whether the first description whose type is a kind of the type is a
// character's.
bool IsCharacterTypeByDescriptions(int32_t type) {
    TEntityDescriptionSet* descriptions = GetEntityDescriptions();
    TEntityDescription* first =
        descriptions ? descriptions->FindFirst([type](TEntityDescription* d) { return d->IsOfType(type); }) : nullptr;
    return first && first->IsOfType(ET_Character);
}

} // namespace

TEntity* SelectNextEntityOfType(int32_t type, bool forward, TPlayer* player, bool focusCamera) {
    const bool characters = IsCharacterTypeByDescriptions(type);
    TSelectionManager* selection = HasSelectionManager() ? GetSelectionManager() : nullptr;
    TEntity* current = selection ? selection->GetFirstSelectedEntity() : nullptr;
    if (current && !current->IsKindOf(type)) current = nullptr;
    std::vector<TEntity*> candidates;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(type) && entity->IsActive() && entity->IsInGame() &&
            (!player || entity->GetPlayer() == player))
            candidates.push_back(entity);
    });
    if (candidates.empty()) return nullptr;
    auto at = std::find(candidates.begin(), candidates.end(), current);
    TEntity* chosen = nullptr;
    if (forward)
        chosen = at == candidates.end() || at + 1 == candidates.end() ? candidates.front() : *(at + 1);
    else
        chosen = at == candidates.end() || at == candidates.begin() ? candidates.back() : *(at - 1);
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
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    TGridTile* tile = object->GetTileBounds(x0, x1, y0, y1) ? GetWorldGrid().GetTile(x0, y0) : nullptr;
    TPatternSet* patternSet = tile ? tile->GetPatternSet() : nullptr;
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    auto* order = dynamic_cast<TEntBuildOrder*>(tile ? FindBuildOrderForTile(tile) : nullptr);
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

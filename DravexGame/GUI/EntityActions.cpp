#include "DravexGame/GUI/EntityActions.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"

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

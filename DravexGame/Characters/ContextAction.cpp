#include "DravexGame/Characters/ContextAction.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"

void DoNothingContextAction(TEntCharacter*, TEntity*) {}

bool IsEntityOfType(const TEntity* entity, int32_t type) {
    return entity && entity->GetDescription() && entity->GetDescription()->IsOfType(type);
}

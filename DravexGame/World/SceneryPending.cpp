#include "DravexGame/World/SceneryPending.h"

#include "DravexGame/World/PatternSet.h"

#include <map>

namespace {

std::map<const TEntity*, TPatternPlacement>& Placements() {
    static std::map<const TEntity*, TPatternPlacement> placements;
    return placements;
}

} // namespace

const TPatternPlacement* GetPatternPlacement(const TEntity* entity) {
    auto found = Placements().find(entity);
    return found == Placements().end() ? nullptr : &found->second;
}

void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row) {
    TPatternPlacement& placement = Placements()[entity];
    if (set) set->AcquireRef();
    if (placement.mSet) placement.mSet->ReleaseRef();
    placement = TPatternPlacement{set, pattern, column, row};
}

void ForgetPatternPlacement(const TEntity* entity) {
    auto found = Placements().find(entity);
    if (found == Placements().end()) return;
    if (found->second.mSet) found->second.mSet->ReleaseRef();
    Placements().erase(found);
}

bool IsObjectInBlueprintState(const TEntity*) { return false; }

void ChooseSceneryStateFromTiles(TEntity*) {}

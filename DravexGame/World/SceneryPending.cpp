#include "DravexGame/World/SceneryPending.h"

#include "DravexGame/World/PatternSet.h"

#include <map>

namespace {

std::map<const TEntity*, std::vector<TGridTile*>>& CoveredTileLists() {
    static std::map<const TEntity*, std::vector<TGridTile*>> lists;
    return lists;
}

std::map<const TEntity*, TPatternMatchData>& Placements() {
    static std::map<const TEntity*, TPatternMatchData> placements;
    return placements;
}

} // namespace

const TPatternMatchData* GetPatternPlacement(const TEntity* entity) {
    auto found = Placements().find(entity);
    return found == Placements().end() ? nullptr : &found->second;
}

void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row) {
    Placements()[entity].Set(set, pattern, column, row);
}

void ForgetPatternPlacement(const TEntity* entity) {
    CoveredTileLists().erase(entity);
    auto found = Placements().find(entity);
    if (found == Placements().end()) return;
    Placements().erase(found);
}

bool IsObjectInBlueprintState(const TEntity*) { return false; }

void ChooseSceneryStateFromTiles(TEntity*) {}

bool DescriptionBlocksTiles(const TEntity*) { return false; }

std::vector<TGridTile*>& CoveredTiles(const TEntity* entity) { return CoveredTileLists()[entity]; }


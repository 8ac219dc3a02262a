/*
 * Keeps what scenery pieces need beside the entity itself: the pattern placement and the covered
 * tiles, in two maps keyed by the entity's address. Records are made on demand and dropped by the
 * TEntScenery destructor, so a new entity at the same address does not inherit them.
 */
#include "DravexGame/World/SceneryPending.h"

#include "DravexGame/Entities/EntityClassesPending.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/GridTile.h"

#include <map>

namespace {

bool IsScenery(const TEntity* entity) { return dynamic_cast<const TEntScenery*>(entity) != nullptr; }

std::map<const TEntity*, std::vector<TGridTile*>>& CoveredTileLists() {
    static std::map<const TEntity*, std::vector<TGridTile*>> lists;
    return lists;
}

std::map<const TEntity*, TPatternMatchData>& Placements() {
    static std::map<const TEntity*, TPatternMatchData> placements;
    return placements;
}

} // namespace

TEntScenery::~TEntScenery() { ForgetPatternPlacement(this); }

// Special pieces, and those without a description, are saved whatever placed them. Otherwise
// overlay pieces are left out, and so are pieces whose description is constructed from another.
bool TEntScenery::ShouldSave() {
    auto* d = dynamic_cast<TEntSceneryDescription*>(GetDescription());
    if (!d || d->mIsSpecial) return true;
    const TPatternMatchData* placement = GetPatternPlacement(this);
    if (placement && placement->GetPattern() && placement->GetPattern()->IsOverlay()) return false;
    return d->GetConstructedFrom() == nullptr;
}

// The pointer leads into the map: it stays good while other records come and go, but not after
// this entity's own record is forgotten.
const TPatternMatchData* GetPatternPlacement(const TEntity* entity) {
    auto found = Placements().find(entity);
    return found == Placements().end() ? nullptr : &found->second;
}

void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row) {
    // Other entities have no destructor here that would forget the record, so they get none.
    if (!IsScenery(entity)) return;
    Placements()[entity].Set(set, pattern, column, row);
}

void ForgetPatternPlacement(const TEntity* entity) {
    CoveredTileLists().erase(entity);
    auto found = Placements().find(entity);
    if (found == Placements().end()) return;
    Placements().erase(found);
}

void ChooseSceneryStateFromTiles(TEntity*) {}

bool DescriptionBlocksTiles(const TEntity*) { return false; }

std::vector<TGridTile*>& CoveredTiles(const TEntity* entity) {
    // Only scenery pieces forget their records when they go; anything else
    // gets a list of the moment.
    static std::vector<TGridTile*> untracked;
    if (!IsScenery(entity)) {
        // One list serves all such entities, so each call empties what an earlier caller still
        // refers to.
        untracked.clear();
        return untracked;
    }
    // The first request makes an empty list, which the caller can fill through the reference.
    return CoveredTileLists()[entity];
}

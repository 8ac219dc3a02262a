#include "DravexGame/World/RouteServicesPending.h"

#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/SceneryPending.h"

#include <algorithm>
#include <map>

namespace {

std::vector<TEntCharacter*>& Characters() {
    static std::vector<TEntCharacter*> characters;
    return characters;
}

std::map<const TPlayer*, int64_t>& Money() {
    static std::map<const TPlayer*, int64_t> money;
    return money;
}

} // namespace

TEntCharacter::TEntCharacter(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t id)
    : TEntItem(position, orientation, description, id), mRoute(new TRouteStep) {
    Characters().push_back(this);
}

TEntCharacter::~TEntCharacter() {
    delete mRoute;
    auto& all = Characters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TEntCharacter::MoveTo(const TVector3& target, float stayDuration) {
    StopMoving();
    mRoute->AddStep(new TGoToStep(target, stayDuration));
}

void TEntCharacter::StopMoving() {
    CancelDirectMove();
    mRoute->Clear();
}

void TEntCharacter::ProcessRoute() {
    if (mRoute->Update(*this) == RouteFailed) ResetToIdle();
}

const std::vector<TEntCharacter*>& GetAllCharacters() { return Characters(); }

std::vector<TDepotPoint>& GetDepotPoints() {
    static std::vector<TDepotPoint> depots;
    return depots;
}

std::map<const TEntity*, int>& DoorLevels() {
    static std::map<const TEntity*, int> levels;
    return levels;
}

int GetDoorEffectiveAccessLevel(TEntity* door) {
    auto found = DoorLevels().find(door);
    return found == DoorLevels().end() ? 0 : found->second;
}

void SetDoorEffectiveAccessLevel(TEntity* door, int level) { DoorLevels()[door] = level; }

bool PatternStillFits(TEntity* entity) {
    const TPatternMatchData* placement = GetPatternPlacement(entity);
    if (!placement || !placement->GetPattern()) return true;
    return const_cast<TTilePattern*>(placement->GetPattern())->FitsAt(placement->GetColumn(), placement->GetRow());
}

bool IsNotPlayerBuildable(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return description && description->IsOfType(2) &&
           !static_cast<TEntBuildingBlockDescription*>(description)->mPlayerBuildable;
}

bool EntityCanBeSeen(TEntity*) { return true; }

bool CanPlayerDestroy(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return !description || !description->IsOfType(4) || static_cast<TEntSceneryDescription*>(description)->mPlayerDestructible;
}

void AddPlayerMoney(TPlayer* player, int, int32_t amount) { Money()[player] += amount; }

int64_t GetPlayerMoney(const TPlayer* player) {
    auto found = Money().find(player);
    return found == Money().end() ? 0 : found->second;
}

void ResetPlayerMoney() { Money().clear(); }

void HandEntityToSite(TEntity*, TEntity*) {}

void HandToSitesRemoving(TEntity*, TEntity*) {}

void NotifyObjectsGridChanged() {}

bool ObjectBlocksPathsFrom(TEntity*, const TGridTile*) { return false; }

bool ConstructionSiteAcceptsFloorPlan(const std::vector<TGridTile*>&) { return true; }

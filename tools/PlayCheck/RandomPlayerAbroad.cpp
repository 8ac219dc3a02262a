// The random player's moves aimed at what the game carries on by itself once
// the player has set it going: a prisoner in a lock-up cell shot by the guard
// the order finds armed, and minions sent abroad to a region an agency hunts
// in, where the hunt's rolls lose them (each lost minion falls off its
// pedestal on the world map's table), with the world map opened while the
// losses wait to be replayed. With them come the scenes of an execution, of
// a hunt with the player's minions in its region, of a lost minion's
// figure, and of the entity creators making their entities.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityCreators.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"

#include <map>

namespace playcheck {

namespace {

// The holding cell whose prisoners the cell itself kills: the player's word
// in the others has a guard shoot them.
constexpr uint32_t kSelfKillingCell = 13091;
// The minion the world's rolls may lose (the others never perish).
constexpr int kPerishingMinion = 100;

// The active entities of the type, by ID: those without a model (a hunt on
// the world map) too.
std::vector<TEntity*> ActiveOfType(int32_t type) {
    std::map<uint32_t, TEntity*> byID;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->GetEntityType() == type && entity->IsActive() && !entity->IsDestroyed())
            byID[entity->GetEntityID()] = entity;
    });
    std::vector<TEntity*> out;
    for (const auto& [id, entity] : byID) out.push_back(entity);
    return out;
}

// The regions an agency's hunt works in, by ID.
std::vector<TEntWorldRegion*> HuntedRegions() {
    std::map<uint32_t, TEntWorldRegion*> byID;
    for (TEntity* piece : ActiveOfType(ET_WorldAttrition))
        if (TEntWorldRegion* region = static_cast<TEntWorldAttrition*>(piece)->GetRegion())
            byID[region->GetEntityID()] = region;
    std::vector<TEntWorldRegion*> out;
    for (const auto& [id, region] : byID) out.push_back(region);
    return out;
}

// The player's lock-up cells holding a prisoner whose execution is not
// under way yet.
std::vector<TEntity*> LockUpsWithPrisoner() {
    std::vector<TEntity*> cells;
    for (TEntity* entity : EntitiesOfType(ET_HoldingCell)) {
        auto* cell = static_cast<TEntHoldingCell*>(entity);
        TEntCharacter* prisoner = cell->GetPrisoner();
        if (cell->GetPlayer() == LocalPlayer() && entity->GetDescription()->GetDescriptionID() != kSelfKillingCell &&
            prisoner && !prisoner->IsDestroyed() && prisoner->GetCharacterTag() != kTagKillCaptive)
            cells.push_back(entity);
    }
    return cells;
}

} // namespace

bool TRandomPlayer::IsLockUpKillWanted() { return !LockUpsWithPrisoner().empty(); }

// A lock-up cell's prisoner killed through the cell's menu.
bool TRandomPlayer::KillInLockUp(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> cells = LockUpsWithPrisoner();
    if (cells.empty()) return false;
    PrisonerMenu(first, cells[size_t(Below(int(cells.size())))], out);
    out.push_back({first + 9, "click m_prisonerKill"});
    return true;
}

// A minion of the kind the world's rolls may lose sent to a region an
// agency hunts in (the console's request, as the other sendings abroad).
bool TRandomPlayer::SendToHunt(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntWorldRegion*> regions = HuntedRegions();
    if (regions.empty()) return false;
    TEntWorldRegion* region = regions[size_t(Below(int(regions.size())))];
    out.push_back({first, "type WorldDomRequestMinion " + std::to_string(kPerishingMinion) + " " +
                              std::to_string(region->GetEntityID())});
    return true;
}

// While losses abroad wait in the world's event log, the world map opened:
// its overview replays them.
bool TRandomPlayer::AreLossesWaiting() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    return manager && !manager->IsDestroyed() && !manager->GetEventLog().IsEmpty();
}

// An execution under way (the guard on his way, the shot fired), a hunt
// with the player's minions in its region, a lost minion's figure falling
// off the table, losses waiting in the world's event log, and each entity creator making an entity and fading away
// after its last.
void TRandomPlayer::AbroadScenes(std::vector<std::string>& scenes) {
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders())
            if (auto* kill = dynamic_cast<TKillPrisonerOrder*>(order); kill && order->GetAssignedCount() > 0)
                scenes.push_back(kill->HasPulledTrigger() ? "execution-shot" : "execution-armed");
    for (TEntWorldRegion* region : HuntedRegions())
        if (!region->GetMinions().empty()) scenes.push_back("hunt-with-minions");
    if (!ActiveOfType(ET_RollingFigure).empty()) scenes.push_back("rolling-figure");
    if (AreLossesWaiting()) scenes.push_back("losses-waiting");
    for (TEntity* entity : ActiveOfType(ET_EntityCreator)) {
        auto* creator = static_cast<TEntEntityCreator*>(entity);
        const std::string kind = std::to_string(entity->GetDescription()->GetDescriptionID());
        const float next = creator->GetTimeUntilNextEntity();
        auto last = mCreatorTimers.find(entity->GetEntityID());
        // The timer starts again from the interval as an entity is made.
        if (last != mCreatorTimers.end() && next > last->second) scenes.push_back("creator-made:" + kind);
        mCreatorTimers[entity->GetEntityID()] = next;
        auto* description = dynamic_cast<const TEntEntityCreatorDescription*>(entity->GetDescription());
        if (description && description->mCreationCount > 0 && creator->GetEntitiesLeft() == 0)
            scenes.push_back("creator-spent:" + kind);
    }
}

} // namespace playcheck

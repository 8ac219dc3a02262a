// The object an agent goes for: among what its group remembers near it, the
// best rated one that the purpose can use and that the agent can get to.
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

// Replaces an entry's own rating when the group finds its description interesting. It is a value
// to compare, not a cap: a rating above 999.9 would still win, and of two interesting entries the
// one met first is kept.
constexpr float kInterestingScore = 999.9f;

// A gold stack in a strong room that holds no money has nothing to take.
bool IsEmptyGoldStack(const TEntity* object) {
    if (!object->IsKindOf(ET_GoldStack)) return false;
    TGridTile* tile = WorldToTile(object->GetPosition());
    auto* room = tile ? dynamic_cast<TEntStrongRoom*>(tile->GetRoom()) : nullptr;
    // No tile, or a room that is not a strong room, leaves room null, and the stack then counts as
    // empty too.
    return !room || room->GetMoney() == 0;
}

// Whether an object (as opposed to a loose item) is of no use to the mode.
bool ObjectUnfitFor(TEntAgent* agent, TEntObject* object, int32_t mode) {
    if (IsObjectInBlueprintState(object)) return true;
    const TEntObjectDescription* description = object->GetObjectDescription();
    // Stealing needs an object that nobody is using and whose description allows it; a missing
    // description counts as a refusal.
    if (mode == TEntAgent::kChooseSteal && (object->IsInUse() || !description || !description->mCanSteal)) return true;
    bool sabotage = mode == TEntAgent::kChooseSabotage || mode == TEntAgent::kChooseSabotageSeen;
    if (sabotage && !object->GetBlockDescription()->mDestructible) return true;
    // Doors are ruled out only in this mode; plain sabotage may still choose them.
    if (mode == TEntAgent::kChooseSabotageSeen && (object->IsKindOf(ET_Door) || !agent->CanSee(object))) return true;
    auto* cell = dynamic_cast<TEntHoldingCell*>(object);
    if (sabotage && cell && cell->GetPrisoner()) return true;
    return IsEmptyGoldStack(object);
}

// The tile the agent would stand on: it must be walkable with a free quad.
bool CanApproach(TEntAgent* agent, TEntity* object) {
    // The tile depends on where the agent stands now and on its access level, so the same object
    // can be in reach for one agent and not for another.
    TGridTile* tile = GetAccessTileNear(object, agent->GetPosition(), agent->GetAccessLevel());
    return tile && tile->IsWalkable() && !tile->IsSolid() && tile->HasFreeQuad();
}

} // namespace

bool TEntAgent::IsSwagBagFull() const {
    const TEntAgentDescription* description = GetAgentDescription();
    // Without a bag the cast gives null and the answer is false. A bag exactly at the limit is
    // full: with a limit of 500, 500 is full and 499 is not.
    auto* bag = dynamic_cast<TEntSwagBag*>(FindInventoryItem(ItemSwagBag));
    return bag && description && bag->GetCash() >= description->mMaxCashToSteal;
}

AgentObjectEntry* TEntAgent::ChooseBestObject(float range, float* score, const float* weights, int32_t entityType,
                                              int32_t mode) {
    *score = 0.0f;
    TAgentMemory* memory = GetGroupMemory();
    if (!memory) return nullptr;
    std::vector<AgentObjectEntry*> entries;
    // Callers pass 64 to accept every type; it is turned into ET_Entity for the search.
    constexpr int32_t kAnyType = 64;
    memory->FindObjectsInRadius(GetPosition(), entries, entityType == kAnyType ? ET_Entity : entityType, nullptr,
                                range);
    const bool full = IsSwagBagFull();
    AgentObjectEntry* best = nullptr;
    for (AgentObjectEntry* entry : entries) {
        auto* block = dynamic_cast<TEntBuildingBlock*>(entry->mObject);
        if (!block || entry->mInvestigated || !block->IsActive()) continue;
        // Burning blocks are passed over in every mode but kChooseSabotageSeen.
        if (mode != kChooseSabotageSeen && block->IsBurning()) continue;
        auto* item = dynamic_cast<TEntItem*>(block);
        if (auto* object = dynamic_cast<TEntObject*>(block)) {
            if (ObjectUnfitFor(this, object, mode)) continue;
        } else if (item && item->IsCarried()) {
            continue;
        }
        if (!CanApproach(this, block)) continue;
        float value = block->WeightedRating(weights);
        if (item && item->GetItemType() == ItemPackedCrate) {
            // A packed crate is rated as the entity it is earmarked for. If that entity is not
            // found the value is 0, which can win only if the group's interest raises it below.
            auto* packed = dynamic_cast<TEntBuildingBlock*>(FindEntity(item->GetEarmarkedForEntityID()));
            value = packed ? packed->WeightedRating(weights) : 0.0f;
        } else if (item && item->GetItemType() == ItemBriefcase && full) {
            // This comes before the interest test, so a full bag rules out a briefcase even when
            // the group is interested in it.
            continue;
        }
        TEntityDescription* description = block->GetDescription();
        if (description && mGroup && mGroup->FindInterestingItem(description->GetDescriptionID()))
            value = kInterestingScore;
        // The score starts at 0, so a rating of 0 or less is not chosen, and a tie keeps the
        // earlier entry: ratings 3, 5, 5 return the second.
        if (value <= *score) continue;
        *score = value;
        best = entry;
    }
    return best;
}

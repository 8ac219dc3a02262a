/*
 * Answers which minion description trains into which, how far a minion has got along such a step,
 * and whether a player can train it. The constructor reads the loaded advancement routes into
 * three tables indexed by slot; the queries then turn the stored IDs back into descriptions, or
 * compare them with a minion, a player's counts or a player's training objects. One shared tree is
 * built on first request and kept until it is reset.
 */
#include "DravexGame/Characters/MinionAdvancement.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"

#include <algorithm>
#include <memory>

namespace {

// Null both for an ID with no loaded description and for one whose description is not a minion's.
TEntMinionDescription* MinionDescription(uint32_t id) {
    return dynamic_cast<TEntMinionDescription*>(FindEntityDescription(id));
}

} // namespace

TMinionAdvancementTree::TMinionAdvancementTree()
    : mParent(kAdvancementSlotCount, 0), mPosition(kAdvancementSlotCount, 0), mReachable(kAdvancementSlotCount) {
    // Slot 0 is skipped, so it keeps parent 0, position 0 and an empty reachable list.
    for (int32_t slot = 1; slot < kAdvancementSlotCount; ++slot) {
        uint32_t id = kFirstMinionDescription + uint32_t(slot);
        // Depth first: the last route entry is visited next. A route that
        // leads back to a visited description is not followed again.
        std::vector<uint32_t> stack{id};
        std::vector<uint32_t> visited;
        while (!stack.empty()) {
            uint32_t next = stack.back();
            stack.pop_back();
            // Besides ending loops, this keeps a description that two routes lead to from being
            // listed twice.
            if (std::find(visited.begin(), visited.end(), next) != visited.end()) continue;
            visited.push_back(next);
            TEntMinionDescription* description = MinionDescription(next);
            // An ID without a minion description is left out of the list, and nothing is followed
            // beyond it.
            if (!description) continue;
            mReachable[size_t(slot)].push_back(next);
            for (uint32_t routeID : description->mAdvancementRoute) stack.push_back(routeID);
        }
        // -1 means that no route leads here; it stays unless a parent is found below.
        mPosition[size_t(slot)] = -1;
        // Parents are tried in type index order and the first route holding the ID wins. If
        // description 104 had the route {108, 111}, slot 8 would get parent 104 and position 0,
        // and slot 11 parent 104 and position 1.
        for (int32_t type = 0; type < kMinionTypeCount; ++type) {
            TEntMinionDescription* description = MinionDescription(GetMinionTypeDescriptionID(type));
            if (!description) continue;
            const auto& route = description->mAdvancementRoute;
            auto found = std::find(route.begin(), route.end(), id);
            if (found == route.end()) continue;
            mParent[size_t(slot)] = description->GetDescriptionID();
            mPosition[size_t(slot)] = int32_t(found - route.begin());
            break;
        }
    }
}

TEntMinionDescription* TMinionAdvancementTree::GetParent(int32_t slot) const {
    return IsSlot(slot) && mParent[size_t(slot)] ? MinionDescription(mParent[size_t(slot)]) : nullptr;
}

int32_t TMinionAdvancementTree::GetPosition(int32_t slot) const { return IsSlot(slot) ? mPosition[size_t(slot)] : -1; }

std::vector<TEntMinionDescription*> TMinionAdvancementTree::GetReachable(int32_t slot) const {
    std::vector<TEntMinionDescription*> out;
    if (!IsSlot(slot)) return out;
    // IDs that no longer resolve are dropped, so the result holds no null pointers.
    for (uint32_t id : mReachable[size_t(slot)])
        if (TEntMinionDescription* description = MinionDescription(id)) out.push_back(description);
    return out;
}

// The scheme is only a position in the minion's own route, so the same number means different
// targets for different descriptions. That is why the parent ID must match as well.
bool TMinionAdvancementTree::IsAdvancingTo(const TEntMinion* minion, int32_t slot) const {
    return IsSlot(slot) && mParent[size_t(slot)] && minion->GetDescription() &&
           minion->GetDescription()->GetDescriptionID() == mParent[size_t(slot)] &&
           minion->GetAdvancementScheme() == mPosition[size_t(slot)];
}

// Progress is stored by route position. The minion's description is not compared here, so the
// value belongs to this slot only for a minion of the parent's description.
float TMinionAdvancementTree::GetProgressTowards(const TEntMinion* minion, int32_t slot) const {
    int32_t position = GetPosition(slot);
    const auto& progress = minion->GetAdvancementProgress();
    return position >= 0 && size_t(position) < progress.size() ? progress[size_t(position)].mProgress : 0.0f;
}

void TMinionAdvancementTree::StartAdvancingTo(TEntMinion* minion, int32_t slot) const {
    // The position becomes the minion's scheme, the value IsAdvancingTo compares later. A slot
    // without a parent passes -1.
    minion->SetAdvancementScheme(GetPosition(slot));
}

// Checks the slot's own description along with those beyond it. With 3 away, a count of 3 is not
// over but 4 is; without a manager, a single counted minion is enough.
bool TMinionAdvancementTree::IsLineOverCount(TPlayer* player, int32_t slot) const {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (TEntMinionDescription* description : GetReachable(slot)) {
        uint32_t id = description->GetDescriptionID();
        int32_t away = manager ? manager->GetAwayCount(id) : 0;
        if (player->GetTypeCounts().GetCountByDescriptionID(id) > away) return true;
    }
    return false;
}

bool TMinionAdvancementTree::CanTrain(TPlayer* player, int32_t slot) const {
    if (!player || !IsSlot(slot) || !mParent[size_t(slot)]) return false;
    // Training is listed as (from, to) description IDs, so slot 8 looks for its parent's ID paired
    // with 108.
    const std::pair<uint32_t, int32_t> wanted(mParent[size_t(slot)], int32_t(kFirstMinionDescription) + slot);
    for (TEntity* entity : GetInstancesOfType(ET_Object)) {
        if (entity->GetPlayer() != player || !entity->IsActive() || !entity->IsCounted()) continue;
        const auto* description = dynamic_cast<const TEntObjectDescription*>(entity->GetDescription());
        for (int32_t i = 0; description && i < description->GetSlotCount(); ++i) {
            const TInteractionDescription* interaction = description->GetInteraction(i);
            if (interaction && interaction->mInteractionReason == Training &&
                std::find(interaction->mTrainingGiven.begin(), interaction->mTrainingGiven.end(), wanted) !=
                    interaction->mTrainingGiven.end())
                return true;
        }
    }
    return false;
}

namespace {
std::unique_ptr<TMinionAdvancementTree>& TheTree() {
    static std::unique_ptr<TMinionAdvancementTree> tree;
    return tree;
}
} // namespace

// The reference is good only until the next ResetMinionAdvancementTree, which destroys the tree,
// so don't keep it across a reset.
const TMinionAdvancementTree& GetMinionAdvancementTree() {
    if (!TheTree()) TheTree() = std::make_unique<TMinionAdvancementTree>();
    return *TheTree();
}

void ResetMinionAdvancementTree() { TheTree().reset(); }

// The player's minion management: recruitment of basic minions at the
// depots, the population cap, the over-order warning and the balancing of
// minion training toward the desired counts of each type.
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"

namespace {

// The terms ResetRecruitment goes back to: one free minion every 60 seconds. Since they cost
// nothing, a player without cash still gets basic minions.
constexpr int32_t kDefaultBatch = 1;
constexpr int32_t kDefaultCost = 0;
constexpr int32_t kDefaultInterval = 60;

// The desired counts are kept by minion type index, as the minion table
// and every other per-type table are; the description IDs are not in that
// order.
int32_t MinionTypeIndexOf(const TEntityDescription* description) {
    return description ? GetMinionTypeIndexOfDescriptionID(description->GetDescriptionID()) : -1;
}

// The type index the minion trains toward: its route's entry at its
// scheme, less the first minion description; -1 while it trains toward
// nothing, kMinionTypeCount for an entry outside the types.
int32_t AdvancingType(const TEntMinion* minion) {
    // A route entry of 103 gives type 3. Entry 99 would wrap around to -1 in the subtraction and
    // look like a minion training toward nothing, so the ID is compared with the first description
    // as well.
    int32_t scheme = minion->GetAdvancementScheme();
    if (scheme < 0) return -1;
    auto* description = dynamic_cast<const TEntMinionDescription*>(minion->GetDescription());
    if (!description || size_t(scheme) >= description->mAdvancementRoute.size()) return TPlayer::kMinionTypeCount;
    uint32_t id = description->mAdvancementRoute[size_t(scheme)];
    int32_t type = int32_t(id - TPlayer::kBasicMinionDescription);
    return id >= TPlayer::kBasicMinionDescription && type < TPlayer::kMinionTypeCount ? type
                                                                                      : TPlayer::kMinionTypeCount;
}

} // namespace

// The event goes out only when the interval changes, and only for a full player; a new batch or
// cost alone posts nothing. The timer restarts at one second, so a spawn that is already due waits
// a little after the change. The time since the last spawn is kept.
void TPlayer::SetRecruitment(int32_t batch, int32_t cost, int32_t interval) {
    if (interval != mRecruitmentInterval && mFull) PostGameEvent(TGameEvent(EVENT_RECRUITMENT_RATE_CHANGED));
    mRecruitmentBatch = batch;
    mRecruitmentCost = cost;
    mRecruitmentInterval = interval;
    mRecruitmentTimer = 1.0f;
}

void TPlayer::ResetRecruitment() { SetRecruitment(kDefaultBatch, kDefaultCost, kDefaultInterval); }

int32_t TPlayer::GetDesiredMinionCount(const TEntityDescription* minionDescription) const {
    return GetDesiredMinionCountByIndex(MinionTypeIndexOf(minionDescription));
}

// An index outside the types reads as 0, so the -1 for a null description is harmless here.
int32_t TPlayer::GetDesiredMinionCountByIndex(int32_t index) const {
    return index >= 0 && index < kMinionTypeCount ? mDesiredMinionCounts[index] : 0;
}

void TPlayer::SetDesiredMinionCount(const TEntityDescription* minionDescription, int32_t count) {
    int32_t index = MinionTypeIndexOf(minionDescription);
    if (index < 0) return;
    mDesiredMinionCounts[index] = count;
    // The order check comes after the store because it sums the stored counts. Balancing then
    // cancels or starts training to match them.
    CheckMinionOrders();
    BalanceMinionTypes();
}

int32_t TPlayer::GetPopulationCap() const {
    // A set limit wins over everything else and is not held to the table's maximum. Otherwise a
    // table value of 40 with a bonus of 10 and a maximum of 45 gives 45.
    if (mPopulationLimit != -1) return mPopulationLimit;
    const TPopulationTable& table = GetPopulationLimits();
    int32_t cap = table.GetValueFor(GetTotalNotoriety() / 5) + mPopulationBonus;
    return cap > table.mMaxPopulation ? table.mMaxPopulation : cap;
}

int32_t TPlayer::GetMinionCount() {
    // Henchmen are taken off the minion count, so they use up no room under the population cap.
    return mTypeCounts->GetCountByType(ET_Minion) - mTypeCounts->GetCountByType(ET_Henchman);
}

void TPlayer::CheckMinionOrders() {
    int32_t sum = 0;
    for (int32_t count : mDesiredMinionCounts) sum += count;
    if (GetPopulationCap() >= sum) {
        mOverOrdered = false;
        return;
    }
    // The warning is posted once per crossing. With a cap of 30, ordering 31 and then 35 warns
    // once; going back to 30 clears the flag and arms it again. While loading, the flag is set
    // without an event.
    if (mOverOrdered) return;
    mOverOrdered = true;
    if (!GetWorldGrid().IsLoading()) PostGameEvent(TGameEvent(EVENT_MINIONS_OVER_ORDERED));
}

void TPlayer::AutoRecruit() {
    float dt = GetGameTimer().GetFrameStepSeconds();
    mSecondsSinceLastAutoSpawn += dt;
    mRecruitmentTimer -= dt;
    // Both clocks must agree: the timer has to be below zero and the interval must have passed
    // since the last round.
    if (!(mRecruitmentTimer < 0.0f) || float(mRecruitmentInterval) > mSecondsSinceLastAutoSpawn) return;

    // Only the shortfall of basic minions is recruited, up to the batch size. With 10 desired, 8
    // present and a batch of 5, two are recruited; with 12 present, none.
    int32_t want = mDesiredMinionCounts[0] - mTypeCounts->GetCountByDescriptionID(kBasicMinionDescription);
    int32_t batch = mRecruitmentBatch;
    if (want <= batch) batch = want < 1 ? 0 : want;
    if (GetPopulationCap() <= GetMinionCount()) batch = 0;

    TLibVector<TEntity*> depots;
    for (TEntity* depot : GetInstancesOfType(ET_Depot))
        if (depot->IsActive()) depots.push_back(depot);

    while (!depots.empty() && batch > 0) {
        --batch;
        // Cash is tested before each minion. When it falls short, recruitment drops to the free
        // default terms and this round ends.
        if (mCash < mRecruitmentCost) {
            PostGameEvent(TGameEvent(EVENT_OUT_OF_MONEY_RECRUITMENT));
            ResetRecruitment();
            break;
        }
        RemoveMoney(0, mRecruitmentCost);
        // Depots take turns, tracked by entity ID because the list is rebuilt each round. If the
        // last one used was at index 2 of three, the next is index 0. If it is no longer listed,
        // index 1 is used, or 0 when there is just one.
        size_t next = depots.size() > 1 ? 1 : 0;
        for (size_t i = 0; i < depots.size(); ++i)
            if (depots[i]->GetEntityID() == mLastSpawnDepotID) {
                next = (i + 1) % depots.size();
                break;
            }
        TEntity* depot = depots[next];
        mLastSpawnDepotID = depot->GetEntityID();
        TEntity* minion = CreateEntity(kBasicMinionDescription, static_cast<TEntDepot*>(depot)->GetInsidePoint(),
                                       depot->GetOrientation(), NewEntityID());
        if (minion) minion->AddToGame(this);
    }
    // A due round restarts the interval even when it recruited nobody.
    mSecondsSinceLastAutoSpawn = 0.0f;
}

// Works in two passes: the first cancels surplus training and notes what each type still needs,
// the second hands free minions to those needs one at a time. Type 0 is never trained toward, so
// its need stays 0.
void TPlayer::BalanceMinionTypes() {
    if (GetWorldGrid().IsLoading() || (GetGameConfig() && GetGameConfig()->GameTeardown)) return;
    const TMinionAdvancementTree& tree = GetMinionAdvancementTree();
    bool canTrain[kMinionTypeCount] = {true};
    int32_t have[kMinionTypeCount] = {};
    int32_t needed[kMinionTypeCount] = {};
    std::vector<TEntMinion*> minions;
    for (TEntity* entity : GetInstancesOfType(ET_Minion))
        if (auto* minion = dynamic_cast<TEntMinion*>(entity)) minions.push_back(minion);

    for (int32_t i = 1; i < kMinionTypeCount; ++i) {
        canTrain[i] = tree.CanTrain(this, i);
        std::vector<TEntMinion*> advancing;
        for (TEntMinion* minion : minions)
            if (minion->IsActive() && minion->IsInGame() && tree.IsAdvancingTo(minion, i)) advancing.push_back(minion);
        int32_t current =
            mTypeCounts->GetCountByDescriptionID(kBasicMinionDescription + uint32_t(i)) + int32_t(advancing.size());
        int32_t desired =
            GetDesiredMinionCountByIndex(GetMinionTypeIndexOfDescriptionID(kBasicMinionDescription + uint32_t(i)));
        // Trainees count toward the desired number. With 5 trained, 3 in training and 6 desired,
        // the two with the least progress are stopped. Finished minions are left alone, and a
        // stopped one is free for the second pass.
        while (desired < current && !advancing.empty()) {
            size_t lowest = 0;
            for (size_t k = 0; k < advancing.size(); ++k) {
                float progress = tree.GetProgressTowards(advancing[k], i);
                if (progress < tree.GetProgressTowards(advancing[lowest], i)) lowest = k;
                if (progress < 1e-15f) {
                    lowest = k;
                    break;
                }
            }
            advancing[lowest]->SetAdvancementScheme(-1);
            advancing.erase(advancing.begin() + ptrdiff_t(lowest));
            --current;
        }
        have[i] = int32_t(advancing.size());
        needed[i] = canTrain[i] && desired - current >= 0 ? desired - current : 0;
    }

    // Each turn either fills one need or drops it, so the loop ends.
    for (;;) {
        int32_t pick = -1;
        // The type with the fewest trainees goes first, and a tie goes to the higher index. Types
        // 4 and 6 with no trainees therefore come before type 1 with two, and 6 before 4.
        for (int32_t b = 0; b < kMinionTypeCount; ++b)
            if (needed[b] > 0 && (pick < 0 || have[b] <= have[pick])) pick = b;
        if (pick < 0) return;
        const TEntityDescription* source = tree.GetParent(pick);
        TEntMinion* best = nullptr;
        float bestProgress = -1.0f;
        for (TEntMinion* minion : minions) {
            if (!source || !minion->IsActive() || minion->GetDescription() != source) continue;
            int32_t target = AdvancingType(minion);
            // A minion is also free when its current target can't be trained now. The range test
            // guards the array and keeps a target outside the types from counting as free.
            bool free = target == -1 || (target >= 0 && target < kMinionTypeCount && !canTrain[target]);
            float progress = tree.GetProgressTowards(minion, pick);
            // Starting from -1 lets a minion with no progress qualify. The most advanced candidate
            // wins, so earlier training isn't wasted.
            if (free && progress > bestProgress) {
                best = minion;
                bestProgress = progress;
            }
        }
        if (best) {
            tree.StartAdvancingTo(best, pick);
            ++have[pick];
            --needed[pick];
        } else {
            // No candidate is left for this type, so its need is dropped for this call; the next
            // call works it out afresh.
            needed[pick] = 0;
        }
    }
}

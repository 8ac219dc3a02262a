#include "DravexGame/World/AccessSets.h"

#include "DravexGame/World/GridArea.h"

#include <algorithm>

namespace {

int gActiveAccessLevel = 0;

void DeleteSet(TAccessSet* set, std::vector<TAccessSet*>& list) {
    list.erase(std::find(list.begin(), list.end(), set));
    delete set;
}

} // namespace

int GetActiveAccessLevel() { return gActiveAccessLevel; }
void SetActiveAccessLevel(int level) { gActiveAccessLevel = level; }

TGridArea* TAccessSet::FindNearestAreaWithFreeTile(const TVector3& position) const {
    TGridArea* best = nullptr;
    float bestDistance = 0.0f;
    for (TGridArea* area : mAreas) {
        if (!area->PickFreeTile(1)) continue;
        float dx = area->mCentre.x - position.x, dy = area->mCentre.y - position.y;
        float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = area;
            bestDistance = distance;
        }
    }
    return best;
}

TAccessSetTable::~TAccessSetTable() {
    for (auto& list : mSets) {
        for (TAccessSet* set : list) {
            for (TGridArea* area : set->mAreas)
                for (TAccessSet*& pointer : area->mAccessSets)
                    if (pointer == set) pointer = nullptr;
            delete set;
        }
        list.clear();
    }
}

void TAccessSetTable::AddAreas(const std::vector<TGridArea*>& areas) {
    for (int level = 0; level < kLevels; ++level) {
        for (TGridArea* area : areas) {
            if (area->mAccessSets[level]) continue;
            TAccessSet* set = nullptr;
            for (int i = 0; i < area->GetNeighbourCount() && !set; ++i) {
                TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, level);
                if (neighbour) set = neighbour->mAccessSets[level];
            }
            if (!set) {
                set = new TAccessSet(&mSets[level]);
                mSets[level].push_back(set);
            }
            set->mAreas.insert(area);
            area->mAccessSets[level] = set;
        }
        MergeSets(areas, level);
    }
}

void TAccessSetTable::MergeSets(const std::vector<TGridArea*>& areas, int level) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (TGridArea* area : areas) {
            TAccessSet* set = area->mAccessSets[level];
            for (int i = 0; i < area->GetNeighbourCount() && !merged; ++i) {
                TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, level);
                if (!neighbour || !neighbour->mAccessSets[level] || neighbour->mAccessSets[level] == set) continue;
                TAccessSet* other = neighbour->mAccessSets[level];
                for (TGridArea* moved : other->mAreas) {
                    moved->mAccessSets[level] = set;
                    set->mAreas.insert(moved);
                }
                DeleteSet(other, mSets[level]);
                merged = true;
            }
            if (merged) break;
        }
    }
}

void TAccessSetTable::RemoveAreas(const std::vector<TGridArea*>& areas) {
    for (int level = 0; level < kLevels; ++level)
        for (TGridArea* area : areas) {
            TAccessSet* set = area->mAccessSets[level];
            if (!set) continue;
            for (TGridArea* member : set->mAreas) member->mAccessSets[level] = nullptr;
            DeleteSet(set, mSets[level]);
        }
}

#pragma once
// Access sets: for each access level 0 to 2, the partition of every grid
// area into groups connected through neighbour links usable at that level,
// so that reachability is one set lookup rather than a search.
#include "DravexGame/World/GridArea.h"
#include "TarnBase/Maths/Vector.h"

#include <set>
#include <vector>

class TAccessSet {
public:
    explicit TAccessSet(std::vector<TAccessSet*>* owner) : mOwnerList(owner) {}
    virtual ~TAccessSet() = default;

    // The area with a free tile whose centre is nearest to position; null
    // when none has one.
    TGridArea* FindNearestAreaWithFreeTile(const TVector3& position) const;

    std::set<TGridArea*, TGridAreaOrder> mAreas;
    std::vector<TAccessSet*>* mOwnerList;
};

class TAccessSetTable {
public:
    static constexpr int kLevels = 3;

    TAccessSetTable() = default;
    ~TAccessSetTable();
    TAccessSetTable(const TAccessSetTable&) = delete;
    TAccessSetTable& operator=(const TAccessSetTable&) = delete;

    void AddAreas(const std::vector<TGridArea*>& areas);
    // Dissolves, at every level, each whole set holding one of the areas.
    void RemoveAreas(const std::vector<TGridArea*>& areas);
    const std::vector<TAccessSet*>& GetSetList(int level) const { return mSets[level]; }

private:
    void MergeSets(const std::vector<TGridArea*>& areas, int level);

    std::vector<TAccessSet*> mSets[kLevels];
};

// The debug access level (0 to 2) of the room displays and the console.
int GetActiveAccessLevel();
void SetActiveAccessLevel(int level);

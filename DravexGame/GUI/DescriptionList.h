#pragma once
// TEntityDescriptionList: the descriptions the local player may buy and
// place, filtered by category and by the tile sets they must suit, sorted
// for the item list. It rebuilds itself lazily; every change is stamped with
// the screen frame so that panes showing it can tell when to lay out again.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TEntityDescription;
class TPatternSet;

class TEntityDescriptionList {
public:
    // 0 everything, 1 all but sensors, traps and entity creators, 2 only
    // those.
    enum : int32_t { CategoryAll = 0, CategoryFurniture = 1, CategoryTraps = 2 };

    TEntityDescriptionList() = default;
    virtual ~TEntityDescriptionList();
    TEntityDescriptionList(const TEntityDescriptionList&) = delete;
    TEntityDescriptionList& operator=(const TEntityDescriptionList&) = delete;

    // Filter A: the tile set a description must accept; filter B: the room
    // resource a scenery description must have been made for. Both counted.
    void SetFilter(int32_t category, TPatternSet* filterA, TPatternSet* filterB);
    // Out of range is -1 (none).
    void Select(int32_t index);
    void MarkDirty();
    void SetPlacementActive(bool active);
    // The descriptions, rebuilt first when a change made them stale.
    const TLibVector<TEntityDescription*>& Refresh();
    // Chosen by other means than the list; preferred to the selection.
    void SetPreset(TEntityDescription* description) { mPreset = description; }

    TEntityDescription* GetPreset() const { return mPreset; }
    int32_t GetSelectedIndex() const { return mSelected; }
    bool IsPlacementActive() const { return mPlacementActive; }
    bool IsValid() const { return mValid; }
    uint64_t GetStamp() const { return (uint64_t(mStamp[0]) << 32) | mStamp[1]; }
    int32_t GetCategory() const { return mCategory; }
    TPatternSet* GetFilterA() const { return mFilterA; }
    TPatternSet* GetFilterB() const { return mFilterB; }

private:
    void Stamp();
    void Rebuild();
    bool Passes(TEntityDescription* description) const;

    uint32_t mStamp[2] = {0, 0};
    int32_t mCategory = CategoryAll;
    TPatternSet* mFilterA = nullptr;
    TPatternSet* mFilterB = nullptr;
    int32_t mSelected = -1;
    TLibVector<TEntityDescription*> mDescriptions;
    bool mValid = false;
    TEntityDescription* mPreset = nullptr;
    bool mPlacementActive = false;
};

// The sort key of the lists: a scenery description's list order, else the
// largest integer; ties by description ID.
bool CompareDescriptionListOrder(const TEntityDescription* a, const TEntityDescription* b);

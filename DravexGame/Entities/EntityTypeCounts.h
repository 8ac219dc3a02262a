#pragma once
// TEntityTypeCounts: running counters of counted entities, per entity type
// (a type's counter includes every type below it) and per description ID.
// Each player keeps one whose parent is the global record; counting an
// entity adds to its player's record and to every parent record.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TEntity;
class TEntityDescription;

class TEntityTypeCounts {
public:
    static constexpr int kTypeCount = 64;

    TEntityTypeCounts() = default;

    int32_t GetCountByType(int32_t type) const;
    int32_t GetCountByDescriptionID(uint32_t descriptionID) const;
    int32_t GetDescriptionCount(const TEntityDescription* description) const;
    // The entry is made when missing and erased when its count becomes 0.
    void AdjustDescriptionCount(const TEntity* entity, int32_t delta);
    void AdjustDescriptionCount(uint32_t descriptionID, int32_t delta);
    void AdjustTypeCount(int32_t type, int32_t delta);

    TEntityTypeCounts* GetParent() const { return mParent; }
    void SetParent(TEntityTypeCounts* parent) { mParent = parent; }
    bool HasDescriptionEntry(uint32_t descriptionID) const { return mDescriptionCounts.count(descriptionID) != 0; }

private:
    int32_t mCounts[kTypeCount] = {};
    TLibMap<uint32_t, int32_t> mDescriptionCounts;
    TEntityTypeCounts* mParent = nullptr;
};

// The global record: all players together.
TEntityTypeCounts& GetGlobalTypeCounts();

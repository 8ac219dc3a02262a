#include "DravexGame/Entities/EntityTypeCounts.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"

int32_t TEntityTypeCounts::GetCountByType(int32_t type) const {
    return type >= 0 && type < kTypeCount ? mCounts[type] : 0;
}

int32_t TEntityTypeCounts::GetCountByDescriptionID(uint32_t descriptionID) const {
    auto found = mDescriptionCounts.find(descriptionID);
    return found == mDescriptionCounts.end() ? 0 : found->second;
}

int32_t TEntityTypeCounts::GetDescriptionCount(const TEntityDescription* description) const {
    return description ? GetCountByDescriptionID(description->GetDescriptionID()) : 0;
}

void TEntityTypeCounts::AdjustDescriptionCount(const TEntity* entity, int32_t delta) {
    if (entity && entity->GetDescription()) AdjustDescriptionCount(entity->GetDescription()->GetDescriptionID(), delta);
}

void TEntityTypeCounts::AdjustDescriptionCount(uint32_t descriptionID, int32_t delta) {
    int32_t& count = mDescriptionCounts[descriptionID];
    count += delta;
    if (count == 0) mDescriptionCounts.erase(descriptionID);
}

void TEntityTypeCounts::AdjustTypeCount(int32_t type, int32_t delta) {
    if (type >= 0 && type < kTypeCount) mCounts[type] += delta;
}

TEntityTypeCounts& GetGlobalTypeCounts() {
    static TEntityTypeCounts counts;
    return counts;
}

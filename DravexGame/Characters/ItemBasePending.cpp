#include "DravexGame/Characters/ItemBasePending.h"

#include "DravexGame/System/KeywordReader.h"

#include <algorithm>

TError TEntItemDescription::ReadAscii(TAsciiInFilter& filter) {
    for (;;) {
        int keyword = MatchKeyword(&filter, 9, "---", "Health", "Loyalty", "Smarts", "Attention", "Endurance", "ItemType",
                                   "ItemVisiblyCarried", "ItemFitsInPocket");
        if (keyword < 0) return TError(kErrOk);
        if (keyword >= 1 && keyword <= 5) ReadKeywordFloat(mMaxScale[keyword - 1]);
        if (keyword == 6) ReadKeywordInteger(mItemType);
        if (keyword == 7) mItemVisiblyCarried = true;
        if (keyword == 8) mItemFitsInPocket = true;
    }
}

TEntItem::TEntItem(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id)
    : TEntity(position, orientation, description, id) {
    if (const TEntItemDescription* item = GetItemDescription())
        for (int scale = 0; scale < kScaleCount; ++scale) mScales[scale] = item->mMaxScale[scale];
}

void TEntItem::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    mInGame = true;
}

const TEntItemDescription* TEntItem::GetItemDescription() const {
    return mDescription && mDescription->IsOfType(8) ? static_cast<const TEntItemDescription*>(mDescription) : nullptr;
}

float TEntItem::GetAttributeMax(int32_t scale) const {
    const TEntItemDescription* item = GetItemDescription();
    return item ? item->mMaxScale[scale] : 1.0f;
}

void TEntItem::AdjustAttribute(int32_t scale, float delta) {
    mScales[scale] = std::min(std::max(mScales[scale] + delta, 0.0f), GetAttributeMax(scale));
}

float TEntItem::GetAttributeFraction(int32_t scale) const {
    float maximum = GetAttributeMax(scale);
    return maximum > 0.0f ? std::min(mScales[scale] / maximum, 1.0f) : 1.0f;
}

int32_t TEntItem::GetItemType() const {
    const TEntItemDescription* item = GetItemDescription();
    return item ? item->mItemType : 23;
}

bool TEntItem::FitsInPocket() const {
    const TEntItemDescription* item = GetItemDescription();
    return item && item->mItemFitsInPocket;
}

/*
 * Reads the keywords an item description adds to a building block's, and answers questions about
 * an item from that description. The item's queries go through GetItemDescription, so an item
 * without a fitting description gives a default answer instead of failing.
 */
#include "DravexGame/Characters/ItemBasePending.h"

#include "DravexGame/System/KeywordReader.h"

TError TEntItemDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    for (;;) {
        int keyword = MatchKeyword(&filter, 5, "---", "ItemType", "ItemVisiblyCarried", "ItemFitsInPocket", "ForcesWalkMode");
        if (keyword < 0) return result;
        if (keyword == 1) ReadKeywordInteger(mItemType);
        // The keyword's presence alone sets a flag; no value is read after it, and a later read
        // cannot clear it.
        if (keyword == 2) mItemVisiblyCarried = true;
        if (keyword == 3) mItemFitsInPocket = true;
        if (keyword == 4) mForcesWalkMode = true;
    }
}

const TEntItemDescription* TEntItem::GetItemDescription() const {
    // The type is tested first because static_cast checks nothing itself.
    return mDescription && mDescription->IsOfType(ET_Item) ? static_cast<const TEntItemDescription*>(mDescription)
                                                           : nullptr;
}

int32_t TEntItem::GetItemType() const {
    const TEntItemDescription* item = GetItemDescription();
    // 23 is also the field's initial value.
    return item ? item->mItemType : 23;
}

bool TEntItem::FitsInPocket() const {
    const TEntItemDescription* item = GetItemDescription();
    return item && item->mItemFitsInPocket;
}

bool TEntItem::IsVisiblyCarried() const {
    const TEntItemDescription* item = GetItemDescription();
    return item && item->mItemVisiblyCarried;
}

bool TEntItem::ForcesWalkMode() const {
    const TEntItemDescription* item = GetItemDescription();
    return item && item->mForcesWalkMode;
}

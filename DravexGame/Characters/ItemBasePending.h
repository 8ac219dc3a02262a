#pragma once
// The least of the item and its description that the characters stand on
// until the objects and items are built: the item's holder and carry state,
// and the description's "ItemType", "ItemVisiblyCarried", "ItemFitsInPocket"
// and "ForcesWalkMode". Replaced by the items' own classes.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

class TEntCharacter;

class TEntItemDescription : public TEntBuildingBlockDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Item; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Item, type); }

    int32_t mItemType = 23;
    bool mForcesWalkMode = false;
    bool mItemVisiblyCarried = false;
    bool mItemFitsInPocket = false;
};

// Carry states of an item.
enum ItemCarryState : int32_t { kCarriedPocket = 1, kCarriedVisible = 2, kCarriedHand = 3 };

class TEntItem : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;

    TEntCharacter* GetHolder() const { return mHolder; }
    int32_t GetCarryState() const { return mCarryState; }
    void SetHolder(TEntCharacter* holder, int32_t state) {
        mHolder = holder;
        mCarryState = holder ? state : 0;
    }
    bool IsCarried() const { return mHolder != nullptr; }
    const TEntItemDescription* GetItemDescription() const;
    int32_t GetItemType() const;
    bool FitsInPocket() const;
    bool IsVisiblyCarried() const;
    bool ForcesWalkMode() const;

protected:
    TEntCharacter* mHolder = nullptr;
    int32_t mCarryState = 0;
};

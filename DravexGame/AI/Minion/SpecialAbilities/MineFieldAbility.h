#pragma once
// The mine layer (order type 47) of Mine Field (ability 9: mine 17102,
// planting item 10068) and ManTraps (24: mine 17105, item 10144). The
// player picks a tile; the mines of the same description already laid are
// removed and the henchman plants one on the tile and on each of its eight
// walkable neighbours, the picked tile last.
//
// Record lines after the targeted-ability keys: "MineDescriptionID=", one
// "TileToBeMined=<column>,<row>" per tile left, "MineTargetSet=",
// "ItemDesc=". A tile off the grid fails the load.
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"

#include <vector>

class TGridTile;

class TMineFieldAbility : public TTargetedAbility {
public:
    static constexpr int32_t kMineFieldAbility = 9;
    static constexpr int32_t kManTrapsAbility = 24;

    TMineFieldAbility(uint32_t mineDescriptionID = 0, uint32_t itemDescriptionID = 0)
        : TTargetedAbility(kTargetPosition, true), mMineDescriptionID(mineDescriptionID), mItemDesc(itemDescriptionID) {
    }
    int32_t GetOrderType() const override { return 47; }
    TString GetName() const override { return "MineField"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MINEFIELDABILITY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void SetTargetPos(const TVector3& position) override;
    bool CanTargetPosition(const TVector3& position) override;

    uint32_t GetMineDescriptionID() const { return mMineDescriptionID; }
    uint32_t GetItemDesc() const { return mItemDesc; }
    bool IsMineTargetSet() const { return mMineTargetSet; }
    const std::vector<TGridTile*>& GetTilesToBeMined() const { return mTileToBeMined; }

private:
    void RemoveOldMines();
    uint32_t mMineDescriptionID;
    uint32_t mItemDesc;
    std::vector<TGridTile*> mTileToBeMined;
    bool mMineTargetSet = false;
};

void RegisterMineFieldAbilities();

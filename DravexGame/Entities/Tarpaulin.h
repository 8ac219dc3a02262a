#pragma once
// TEntTarpaulin (entity type 19): the cover the retiling lays over a tile
// while something is built on it. It only chooses its look: over a room
// construction site it takes the site's ghost render state; over a room
// being filled in it shows its second cloth texture; over large scenery
// being built it takes that structure's fading tarpaulin render state;
// elsewhere it keeps its model's own. Tarpaulins are never saved: the
// retiling makes them again.
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"

class TEntTarpaulinDescription : public TEntSceneryDescription {
public:
    TEntTarpaulinDescription() { mCanBeGhost = false; }
    int32_t GetType() const override { return ET_Tarpaulin; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Tarpaulin, type); }
};

class TEntTarpaulin : public TEntScenery {
public:
    using TEntScenery::TEntScenery;
    bool ShouldSave() override { return false; }
    void AddToGame(TPlayer* player) override;
};

#pragma once
// The least scenery entity class, until the scenery system is built: the
// base of objects and the other scenery pieces.
#include "DravexGame/Entities/BuildingBlock.h"

class TEntScenery : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
    // Forgets the piece's placement record and tiles (World/SceneryPending.cpp).
    ~TEntScenery() override;
    // Special pieces are saved; pieces that retiling makes again are not.
    bool ShouldSave() override;
};

#pragma once
// TEntSetPiece (entity type 41): a fixed piece of a large structure that
// stands at a named dummy of a large scenery's model. Its description names
// the dummy and what must be delivered before a rocket cave builds it.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <string>
#include <vector>

class TEntSetPieceDescription : public TEntBuildingBlockDescription {
public:
    TEntSetPieceDescription() { mPlayerBuildable = true; }
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SetPiece; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SetPiece, type); }

    std::string mPlacedAtPosDummyName;
    std::vector<uint32_t> mFriendTileSets;
    std::vector<uint32_t> mAutoBuiltObjects;
    int32_t mResourceRequiredType = -1;
    int32_t mResourceRequiredQuantity = 0;
};

class TEntSetPiece : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
};

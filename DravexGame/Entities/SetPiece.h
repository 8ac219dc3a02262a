#pragma once
// TEntSetPiece (entity type 41): a fixed piece of a large structure that
// stands at a named dummy of a large scenery's model. Its description names
// the dummy and what must be delivered before a rocket cave builds it.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <string>
#include <vector>

class TEntLargeScenery;
class TEntSetPiece;

class TEntSetPieceDescription : public TEntBuildingBlockDescription {
public:
    TEntSetPieceDescription() { mPlayerBuildable = true; }
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SetPiece; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SetPiece, type); }

    // The first large scenery, in instance order, that is active, has the
    // dummy and carries no set piece of this description: its dummy's world
    // position and rotation, and the structure. False when none, or when that
    // one is a blueprint.
    bool FindPlacement(TVector3& position, TQuaternion& orientation, TEntLargeScenery*& structure) const;
    // A set piece of this description at its placement, added to the game
    // and attached; null without a placement.
    TEntSetPiece* CreateAtPlacement();
    // Offered on a friend tile set while the rocket cave has none built or
    // ordered and the local player owns enough of the required resource
    // beyond what the cave's ordered structures still need. A level without
    // a rocket cave asks only the first and the last.
    bool AcceptsTileSet(TPatternSet* set) override;

    std::string mPlacedAtPosDummyName;
    std::vector<uint32_t> mFriendTileSets;
    std::vector<uint32_t> mAutoBuiltObjects;
    int32_t mResourceRequiredType = -1;
    int32_t mResourceRequiredQuantity = 0;
};

// The world position and rotation of a named dummy of the structure's model
// (the dummy's normal is its forward direction); false without it.
bool FindDummyPlacement(const TEntity& structure, const char* name, TVector3& position, TQuaternion& orientation);

class TEntSetPiece : public TEntBuildingBlock {
public:
    // The render clump's flag while the piece animates.
    static constexpr uint32_t kAnimatingClumpFlag = 0x02;

    using TEntBuildingBlock::TEntBuildingBlock;
    ~TEntSetPiece() override;
    void Destroy() override;
    // An animation first stops the others and marks the render clump as
    // animating; stopping clears the mark.
    TAnimationControl* PlayAnimation(TStoredAnimation* animation, uint32_t flags) override;
    TAnimationControl* PlayAnimation(uint32_t animationID, uint32_t flags) override;
    void StopAnimation(uint32_t animationID) override;
    void StopAllAnimations() override;
    // A change of the counted flag also tells the scripts whether the piece
    // became valid.
    void SetCounted(bool counted) override;
    // Takes the structure (or none) and has it build this piece's own
    // automatic set pieces.
    void SetAttachedScenery(TEntLargeScenery* structure);
    // Takes the structure (or none) and nothing more: the link a loaded
    // structure makes again to its loaded pieces.
    void LinkScenery(TEntLargeScenery* structure);
    TEntLargeScenery* GetAttachedScenery() const { return mAttached; }

private:
    TEntLargeScenery* mAttached = nullptr; // counted
};

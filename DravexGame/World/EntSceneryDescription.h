#pragma once
// TEntSceneryDescription: the description of scenery (entity type 4) and of
// every class derived from it, objects and doors among them. The keys that
// decide how a piece stands on the grid (walkability, walls, sight, tile-set
// rules, placement options, footsteps), plus the links the tile pattern sets
// write into it when they are read: its own pattern set, the description it
// is constructed from and the wall-overlay flag.
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/FootstepSounds.h"
#include "DravexGame/World/LayoutCommands.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TPatternSet;

class TEntSceneryDescription : public TEntBuildingBlockDescription {
public:
    TEntSceneryDescription() { mPlayerBuildable = true; }
    ~TEntSceneryDescription() override;
    TEntSceneryDescription(const TEntSceneryDescription&) = delete;
    TEntSceneryDescription& operator=(const TEntSceneryDescription&) = delete;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Scenery; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Scenery, type); }
    bool AcceptsTileSet(TPatternSet* set) override;
    virtual bool IsDoorDescription() const { return false; }
    virtual bool IsObjectDescription() const { return false; }
    // Whether the piece may stand on the tile when placed turned by the
    // rotation (0 to 3, quarter turns).
    virtual bool CanBePlacedOnTile(int column, int row, int rotation = 0) const;

    bool AcceptsOriginalTileSet(const TPatternSet* set) const;
    bool IsTileSetIndifferent() const;
    // The own pattern set's resource ID, -1 without one.
    int64_t GetPatternSetID() const;
    bool IsBuiltInstantly() const;

    // The pattern set that lists this description among its results (a
    // counted reference; a later set replaces an earlier one).
    void SetPatternSet(TPatternSet* set);
    TPatternSet* GetPatternSet() const { return mPatternSet; }
    void SetConstructedFrom(TEntSceneryDescription* description) { mConstructedFrom = description; }
    TEntSceneryDescription* GetConstructedFrom() const { return mConstructedFrom; }

    // The description's tile bits: 0x100 an object, 0x140 a door, plus 0x400
    // when special.
    uint32_t GetDescriptionTileBits() const;

    int32_t mListOrder = 0;
    bool mIsWalkable = false;
    bool mIsGhostWalkable = false;
    bool mIsSpecial = false;
    bool mIsReflective = false;
    bool mCanBeMined = false;
    bool mCanBeGhost = true;
    bool mCanSupportObjects = false;
    bool mBlocksVision = false;
    bool mHasInternalWalls = false;
    bool mHasExternalWalls = false;
    bool mUnique = false;
    bool mPlayerDestructible = true;
    bool mUseAutomaticPlacement = false;
    bool mUseAutomaticRotation = false;
    bool mBuiltInstantly = false;
    bool mUseRoomTileSetForBaseTiles = false;
    bool mIsCutAwayPortal = false;
    bool mIsWallOverlay = false;
    // Placing: the object is put down the moment the player clicks a valid
    // square and the mode closes; the choice is never kept for another.
    bool mPlaceImmediately = false;
    bool mNoRepeatPlacement = false;
    TFootstepSounds mFootsteps;
    TPatternSet* mPatternSet = nullptr;
    TEntSceneryDescription* mConstructedFrom = nullptr;
    float mReflectionHeightOffset = 0.0f;
    TLibVector<uint32_t> mRequireOriginalTileSet;
};

// The scenery description of an ID, or null (none, or not scenery).
TEntSceneryDescription* FindSceneryDescription(uint32_t id);

// Development switches read by the description (console variables).
extern TCVar<bool> DF_BuildInstantObjects;

#pragma once
// TGridTile: one tile of the island grid, owned by the world layout's tile
// array. Plain data: the tile's building block and its description, the
// scenery that covers it, its occupant, its flags, centre, room and path
// area, its eight walking links and the reservations of its four quads.
//
// Quads are the quarters of a tile by position relative to the centre:
// 0 = x >= cx, y >= cy; 1 = x < cx, y >= cy; 2 = x < cx, y < cy;
// 3 = x >= cx, y < cy. Sides: +y holds quads 0, 1; +x 0, 3; -y 3, 2;
// -x 1, 2.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntSceneryDescription;
class TEntRoom;
class TGridArea;
class TPatternSet;

// Tile flags.
enum TGridTileFlags : uint32_t {
    TileFlagRetileMark = 0x1,  // a tile pattern placed a result here in this run
    TileFlagOverlayMark = 0x2, // an overlay pattern placed a result here
    TileFlagOutdoor = 0x10,    // the description's pattern set is an outdoor tile set
    TileFlagSolid = 0x20,      // cannot be walked on, holds no links
    TileFlagDoor = 0x40,
    TileFlagFinishedDoor = 0x80,
    TileFlagObject = 0x100,
    TileFlagFinishedObject = 0x200,
    TileFlagSpecial = 0x400,
    TileFlagBlocksVision = 0x800,
    TileFlagPlannedSite = 0x1000, // planned construction, not dug yet
    TileFlagUnderConstruction = 0x2000,
    TileFlagSitePastPlanning = 0x4000,
    TileFlagClaimed = 0x8000, // claimed by a planned move route
    TileFlagInternalWalls = 0x10000,
    TileFlagExternalWalls = 0x20000,
    TileFlagBindTileSetA = 0x40000,
    TileFlagBindTileSetB = 0x80000,
    TileFlagBindRoomA = 0x100000,
    TileFlagBindRoomB = 0x200000,
    TileFlagBlocked = 0x400000,              // an object blocks the tile
    TileFlagWallOverlayRotation0 = 0x800000, // shifted left by the rotation
};
constexpr uint32_t kTileBindingBits = 0x3C0000;
constexpr uint32_t kTileWallBits = 0x30000;
// The bits UpdateFlags keeps; it rebuilds the others.
constexpr uint32_t kTileFlagsKeptByUpdate = 0xF87CF02Fu;

class TGridTile {
public:
    TGridTile();
    ~TGridTile() = default;
    TGridTile(const TGridTile&) = delete;
    TGridTile& operator=(const TGridTile&) = delete;

    // --- Coordinates and links ---
    // Column and row from the centre, clamped into the grid.
    void GetCoords(int& column, int& row) const;
    // The linked neighbour; direction 8 or more yields this tile.
    TGridTile* GetNeighbour(int direction) const;
    // The direction under which tile is linked, or 8. Inline: the tile path
    // search asks it for every move it weighs.
    int GetNeighbourDirection(const TGridTile* tile) const {
        if (!tile) return 8;
        for (int d = 0; d < 8; ++d)
            if (mNeighbours[d] == tile) return d;
        return 8;
    }
    bool IsNeighbour(const TGridTile* tile) const { return GetNeighbourDirection(tile) < 8; }
    int CountNeighbours() const;
    // 1.0 to itself, 3.0 to a diagonal link, 2.0 otherwise (a tile that is
    // not linked costs a straight step).
    float GetStepCost(const TGridTile* to) const {
        if (to == this) return 1.0f;
        const int direction = GetNeighbourDirection(to);
        return direction < 8 && (direction & 1) ? 3.0f : 2.0f;
    }
    // |dx| + |dy| of the two centres.
    float GetDistanceEstimate(const TGridTile* to) const;

    // --- Flags ---
    bool IsBlocked() const { return (mFlags & TileFlagBlocked) != 0; }
    void SetBlocked() { mFlags |= TileFlagBlocked; }
    void ClearBlocked() { mFlags &= ~uint32_t(TileFlagBlocked); }
    void SetClaimed(bool claimed);
    bool IsSolid() const { return (mFlags & TileFlagSolid) != 0; }

    TEntRoom* GetRoom() const { return mRoom; }
    // A tile of the world grid that changes room has its links made again
    // (TWorldLayout::NoteRoomChanged).
    void SetRoom(TEntRoom* room);
    void SetArea(TGridArea* area) { mArea = area; }

    // --- Quads ---
    int GetQuadAt(const TVector3& position) const;
    TVector3 GetQuadCentre(int quad) const;
    bool IsQuadReserved(int quad) const { return (mQuads & (1u << quad)) != 0; }
    void ReserveQuad(int quad) { mQuads |= 1u << quad; }
    void ReserveQuadAt(const TVector3& position) { ReserveQuad(GetQuadAt(position)); }
    void ReleaseQuadAt(const TVector3& position) { mQuads &= ~(1u << GetQuadAt(position)); }
    bool HasFreeQuad() const { return (mQuads & 0xF) != 0xF; }
    bool IsQuadFree() const { return mQuads == 0; }
    int CountFreeQuads() const;
    // A free quad, those of the side direction points to first; -1 when all
    // four are reserved.
    int PickFreeQuad(int direction) const;
    void ReserveSide(int direction);
    void ReleaseSide(int direction);
    bool IsSideReserved(int direction) const;
    // The quad of the next tile entered when leaving quad in direction; -1
    // for a direction above 7.
    static int GetEntryQuad(int quad, int direction);

    // --- Occupants (GridTileBlocks.cpp) ---
    // False on a solid tile that no construction site holds, and under an
    // object whose description blocks tiles.
    bool IsTraversable() const;
    bool IsBlockedByObject() const;
    // The occupant when it is a kind of the entity type, else null.
    TEntity* GetOccupantOfType(int type) const;

    // --- Building blocks (GridTileBlocks.cpp) ---
    // The walkability of the description in the building block's state.
    bool IsWalkable() const;
    // Gives the tile a building block of a description, or of the tile's
    // default when none is given.
    void SetBuildingBlock(TEntSceneryDescription* description);
    // Makes the building block of the current description with an
    // orientation, without touching the occupant.
    TEntity* CreateBuildingBlock(const TQuaternion& orientation);
    void LinkBuildingBlock(TEntity* entity);
    void UpdateFlags();
    void DestroyContents();
    // Gives every piece of scenery on the tile but the occupant the status
    // that the tile's building block calls for: a blueprint floor (8 or 9)
    // makes its walls blueprints too, anything else puts them in service.
    void RefreshSceneryStates();
    int32_t GetSceneryStateForPieces() const;
    TPatternSet* GetPatternSet() const;
    // The tile set that applies to the tile: its room's or construction
    // site's when its description builds on the room tile set, else its own
    // description's; 0xFFFFFFFF without one (PatternMatch.cpp).
    uint32_t GetTileSetID() const;
    // The tile set of the tile's own description, 0xFFFFFFFF without one.
    uint32_t GetOwnTileSetID() const;

    // --- Retiling (Retile.cpp) ---
    // Destroys each piece of scenery (not the occupant) whose pattern no
    // longer fits.
    void DestroyUnfittingScenery();
    // Keeps, holds or destroys an occupant that may have lost its footing.
    void HandleOccupantOnRetile();
    // Gives the tile the default floor of a pattern set.
    void SetBuildingBlockFromPattern(TPatternSet* set);

    // --- Queries (GridQueries.cpp) ---
    // The neighbour one column or row towards a position (strict, then not).
    TGridTile* FindAdjacentTileTowards(const TVector3& position, int mode);
    TGridTile* FindAdjacentTileTowardsEx(const TVector3& position, int mode, bool strict);

    // --- Time slots (relative to the layout's current slot) ---
    void SetSlotReserved(int relativeSlot, bool reserved);
    bool IsSlotReserved(int relativeSlot) const;

    // --- Fields, in record order ---
    int32_t mSlotIndex;                   // first word in the time-slot bitmap
    TEntity* mBuildingBlock;              // the floor, rock or wall that is the tile
    TEntSceneryDescription* mDescription; // the building block's description
    TLibVector<TEntity*> mScenery;        // wall and overlay pieces over the tile
    TEntity* mOccupant;                   // object or large scenery standing here
    uint32_t mFlags;
    TVector3 mCentre;
    TEntRoom* mRoom;
    TGridArea* mArea;
    TGridTile* mNeighbours[8];
    uint32_t mQuads; // bit q: quad q reserved

    // --- Cover slots: one a direction, taken by a character in cover ---
    bool IsCoverSlotUsed(int direction) const { return (mCoverSlots >> (direction & 7)) & 1u; }
    void SetCoverSlotUsed(int direction, bool used) {
        uint8_t bit = uint8_t(1u << (direction & 7));
        mCoverSlots = used ? uint8_t(mCoverSlots | bit) : uint8_t(mCoverSlots & ~bit);
    }
    uint8_t mCoverSlots = 0;
};

#pragma once
// TEntScenery (entity type 4): everything that stands on the grid as part of
// the base's fabric: the floor, rock and wall pieces tiles are made of,
// overlays, and (through TEntObject) the objects the player places. A piece
// covers tiles, keeps the pattern that placed it and has a build status:
//
//   -1 not yet placed, 0 normal, 1 switched off, 2 being moved, 3 marked
//   for deletion, 4 held blueprint, 7 greenprint, 8 blueprint waiting for
//   construction, 9 blueprint on a blocked site, 10 removed from the world.
//
// Statuses 4 and 7 to 10 are blueprint states: blueprints are not counted,
// show the blueprint look and leave their tiles' finished bits clear.
//
// Record block (after the building block's): "PatternMatchData" and the
// pattern lines when placed by a pattern, "Status=", "---".
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/World/PatternMatchData.h"

#include <cstdint>
#include <vector>

class TEntCharacter;
class TEntSceneryDescription;
class TEntityRenderClump;
class TTagIcon;

// Whether the entity is scenery in a blueprint state (4, 7 to 10).
bool IsObjectInBlueprintState(const TEntity* entity);
bool IsBlueprintStatus(int32_t status);
// Whether the pattern that placed a piece still fits where it stands (true
// for a piece no pattern placed).
bool PatternStillFits(TEntity* entity);
// Whether the description of a piece is one the player may not build.
bool IsNotPlayerBuildable(TEntity* entity);
// Whether the player may destroy a piece standing in a room.
bool CanPlayerDestroy(TEntity* entity);

class TEntScenery : public TEntBuildingBlock {
public:
    TEntScenery(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                uint32_t entityID);
    ~TEntScenery() override;

    // TEntity and building-block operations.
    bool ShouldSave() override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void SetPlayer(TPlayer* player) override;
    // Scenery of a cut-away portal description is listed as a portal while
    // it is in the game.
    void AddToGame(TPlayer* player) override;
    void Destroy() override;
    void RestoreRenderState() override;

    // Operations added here, in slot order.
    virtual bool CanPlayerDestroy();
    virtual bool CanPlayerMove();
    virtual void SetStatus(int32_t status);
    virtual void PlaceOnTiles();
    virtual void RemoveFromTiles();
    virtual int32_t GetPlacementStatus();
    // The status a piece takes when it is put on its tiles: the placement
    // status here; objects and large scenery refine it.
    virtual int32_t ComputeStatus() { return GetPlacementStatus(); }
    virtual std::vector<TGridTile*>& GetCoveredTiles() { return mCoveredTiles; }
    virtual bool BlocksVision();
    virtual bool IsUnpowered() { return false; }
    // The tile beside the piece from which a character at the position can
    // work on it: on the ring just outside the piece (corners left out), not
    // solid, with a free quad, the most linked neighbours (the first met of
    // equals, by column then row) and connected to the character's tile.
    virtual TGridTile* FindApproachTile(const TVector3& position, int accessLevel);
    // The free tile on the ring around the footprint nearest to the position
    // and reachable from it, or null.
    TGridTile* FindWorkTile(const TVector3& position, int accessLevel);
    virtual void UpdateLook();

    int32_t GetStatus() const { return mStatus; }
    bool IsInWorld() const { return mStatus != 10; }
    TEntSceneryDescription* GetSceneryDescription() const;
    TPatternMatchData& GetPatternMatchData() { return mPatternMatchData; }
    const TPatternMatchData& GetPatternMatchData() const { return mPatternMatchData; }
    bool HasPatternMatchData() const { return mPatternMatchData.GetPattern() != nullptr; }

    void StartConstruction();
    // The rectangle of the covered tiles; false without any.
    bool GetTileBounds(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const;
    void DestroyAndRetile();
    void SetTileFlags(uint32_t mask, bool on);
    void UpdateTileFlags();
    // Whether the covered tiles are clear for building: a loose item not
    // earmarked for the piece fails at once; a held item, or a character in
    // the way (who is sent off to the approach tile), fails unless only
    // items count.
    bool ClearBuildArea(bool itemsOnly);
    void ReserveBuildArea();
    // The texture of the tag over the piece (0: no tag).
    uint32_t GetTagTexture() const { return mTagTexture; }
    // The icon showing that texture over the piece, or null.
    TTagIcon* GetTag() const { return mTag; }
    // Writes a first pattern file for the piece's model under the resource
    // path's "World/LevelDesignPatterns/"; nothing when it cannot be opened.
    void WritePatternFile();
    // The same, into a file of the given path.
    bool WritePatternFileTo(const char* path);

protected:
    void ReplaceBuildingBlock(TGridTile* tile);
    void UpdateTag();
    void DropTag();
    void ShowBlueprintLook(TEntityRenderClump* clump);
    // Moves a character off the covered tiles, when it may be moved.
    void SendOffBuildArea(TEntCharacter* character);

    int32_t mStatus = -1;
    std::vector<TGridTile*> mCoveredTiles;
    TPatternMatchData mPatternMatchData;
    uint32_t mTagTexture = 0;
    TTagIcon* mTag = nullptr; // a reference
};

// A pattern's placement record of an entity: the scenery piece's own, null
// for anything else and for pieces no pattern placed.
const TPatternMatchData* GetPatternPlacement(const TEntity* entity);
void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row);
// A new building block or pattern-placed piece takes the status its tiles
// call for (its ComputeStatus); anything that is not scenery is left alone.
void ChooseSceneryStateFromTiles(TEntity* entity);
// The tiles a piece of scenery covers; any other entity gets a list of the
// moment.
std::vector<TGridTile*>& CoveredTiles(const TEntity* entity);
// Whether an object's description blocks the tiles it stands on.
bool DescriptionBlocksTiles(const TEntity* object);
// A player's count of a unique description placed; 0 when absent.
int32_t GetUniqueObjectCount(TLibMap<uint32_t, int32_t>& placed, uint32_t descriptionID);

// How long builders book the tiles of a piece they build.
template <class T>
class TCVar;
extern TCVar<float> ReserveBuildAreaDuration;

#pragma once
// TEntLargeScenery (entity type 36): scenery over many tiles that minions
// build on the spot from delivered crates. Placed, it waits in status 8 and
// asks for its build order; while crates come (status 4) its footprint hides
// under tarpaulins that fade in, and once the last crate is used (status 0)
// they fade out again. Until it is finished it keeps what its placement
// overwrote, so that removing it brings those tiles back.
//
// Record block (after the scenery's): "OverwrittenSceneryData=" lines (each
// followed by its pattern lines when it says "true"), "LargeSceneryTileUsed="
// lines, "AttachedSetPiece" lines, "NumCratesDelivered=", "TarpaulinCreated=
// true" when set, the bare "CreatedAutoBuiltObjects", "AssociatedCutaway",
// "BuildLargeSceneryOrderID=", "---".
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "Middleware/TarnGraphics/RenderState.h"

#include <cstdint>
#include <vector>

class TEntItem;
class TEntMinion;
class TEntSetPiece;
class TMinionOrder;
class TTilePattern;
struct TObjectOrderHandle;

// One tile the placement of a large scenery replaced: rebuilt from its
// pattern application when it had one, else from its description.
class TOverwrittenSceneryRecord {
public:
    virtual ~TOverwrittenSceneryRecord() = default;
    int32_t mColumn = 0;
    int32_t mRow = 0;
    bool mHasPatternMatch = false;
    TPatternMatchData mPatternMatch;
    TEntSceneryDescription* mDescription = nullptr;
};
typedef std::vector<TOverwrittenSceneryRecord*> TOverwrittenSceneryList;

class TEntLargeSceneryDescription : public TEntSceneryDescription {
public:
    struct TAutoBuiltObject {
        uint32_t mDescriptionID = 0;
        int32_t mValueA = 0;
        int32_t mValueB = 0;
        float mValueC = 0.0f;
    };

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_LargeScenery; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_LargeScenery, type); }
    bool CanBePlacedOnTile(int column, int row, int rotation = 0) const override;
    // Whether the tile description is this one or one of its extra tile sets.
    bool OwnsTileDescription(const TEntSceneryDescription* description) const;

    int32_t mNumCratesRequired = 1;
    std::vector<uint32_t> mAdditionalTileSets;
    uint32_t mAssociatedCutawayID = 0;
    std::vector<TAutoBuiltObject> mAutoBuiltObjects;
};

class TEntLargeScenery : public TEntScenery {
public:
    TEntLargeScenery(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                     uint32_t entityID);
    ~TEntLargeScenery() override;

    bool ShouldSave() override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void ReceiveEntity(TEntity* other) override;
    void SetPosition(const TVector3& position) override;
    void SetCounted(bool counted) override;
    void SetStatus(int32_t status) override;
    std::vector<TGridTile*>& GetCoveredTiles() override;
    TGridTile* FindApproachTile(const TVector3& position, int accessLevel) override;
    bool CanPlayerDestroy() override;
    bool CanPlayerMove() override { return false; }
    // A structure put on its tiles is a blueprint waiting for its crates
    // (8), or built (0) when its description is built instantly.
    int32_t ComputeStatus() override;

    // Placement: the records of what the footprint pattern at (column, row)
    // will overwrite (none for a description built at once); then, once the
    // pattern made the structure, its records and its re-tiled footprint.
    static void RecordOverwrittenScenery(TEntLargeSceneryDescription* description, const TTilePattern* pattern,
                                         int column, int row, TOverwrittenSceneryList& records);
    void TakeOverwrittenScenery(TOverwrittenSceneryList& records);
    void ApplyFootprint();

    // The rectangle over the used tiles; false without any.
    bool GetUsedTileBounds(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const;
    // Set pieces standing at the structure's dummies, held counted until
    // they are detached (the structure's Destroy detaches them all).
    void AttachSetPiece(TEntSetPiece* piece);
    void DetachSetPiece(TEntSetPiece* piece);
    TEntSetPiece* FindAttachedSetPiece(uint32_t descriptionID) const;
    TEntSetPiece* CreateAutoBuiltSetPiece(uint32_t descriptionID);

    // The minions of the build order, appended to the list.
    void CollectAssignedMinions(std::vector<TEntMinion*>& minions) const;
    // A crate of large scenery: counts the delivery; other items change nothing.
    void ReceiveItem(TEntItem* item);

    TEntLargeSceneryDescription* GetLargeSceneryDescription() const;
    int32_t GetNumCratesDelivered() const { return mNumCratesDelivered; }
    int32_t GetNumCratesRequired() const;
    // Waiting to be built (status 8) or being built (4) with crates still to come.
    bool AwaitsCrates() const {
        return !IsDestroyed() && (mStatus == 8 || mStatus == 4) && mNumCratesDelivered < GetNumCratesRequired();
    }
    const std::vector<TGridTile*>& GetUsedTiles() const { return mUsedTiles; }
    const TOverwrittenSceneryList& GetOverwrittenScenery() const { return mOverwritten; }
    TMinionOrder* GetBuildOrder() const;
    TEntity* GetAssociatedCutaway() const { return mCutaway; }
    bool IsTarpaulinCreated() const { return mTarpaulinCreated; }
    // The tarpaulins' colour: white, alpha in the top byte.
    uint32_t GetTarpaulinColour() const { return mTarpaulinColour; }
    bool IsTarpaulinAlphaBlended() const { return mTarpaulinAlphaBlend; }
    // A created tarpaulin's fade from alpha 0 again, as a loaded structure
    // sets its tarpaulin up: neither the alpha nor the fade's time is saved.
    void RestartTarpaulinFade();
    TRenderState* GetTarpaulinRenderState() { return mTarpaulinRenderState; }

private:
    bool BelongsToStructure(const TGridTile* tile) const;
    void BuildAccessTiles();
    void CreateTarpaulin();
    void FadeTarpaulin();
    void UpdateCutaway();
    void RestoreOverwrittenScenery();
    void DeleteOverwrittenScenery();
    // The description's automatic set pieces, once the structure is no
    // longer a blueprint; only the first call makes them.
    void CreateAutoBuiltObjects();
    // The covered tiles lose their covers and are re-tiled.
    void RemoveTarpaulin();
    void HoldSetPiece(TEntSetPiece* piece);
    void CancelBuildOrder();
    void RetileUsedArea();
    void SetTarpaulinFlag(const std::vector<TGridTile*>& tiles, bool on);

    TOverwrittenSceneryList mOverwritten;
    std::vector<TGridTile*> mUsedTiles;
    std::vector<TGridTile*> mStructureTiles;       // the covered tiles, built on demand
    TEntity* mCutaway = nullptr;                   // counted
    uint32_t mCutawayID = 0;                       // between Load and PostLoad
    std::vector<TEntSetPiece*> mAttachedSetPieces; // counted
    std::vector<uint32_t> mSetPieceIDs;            // between Load and PostLoad
    bool mCreatedAutoBuiltObjects = false;
    TObjectOrderHandle* mBuildOrder = nullptr;
    int32_t mNumCratesDelivered = 0;
    std::vector<TGridTile*> mAccessTiles;
    bool mAccessTilesValid = false;
    TRenderState* mTarpaulinRenderState = nullptr; // owned
    uint32_t mTarpaulinColour = 0x00FFFFFFu;
    bool mTarpaulinAlphaBlend = true;
    bool mTarpaulinCreated = false;
    float mFadeAccumulator = 0.0f;
};

// The neighbour of a tile in direction 0 to 3: +y, +x, -y, -x; null off the grid.
TGridTile* GetSideNeighbour(const TGridTile* tile, int side);

// The live large scenery, in the order of their instance table (bucket ID
// AND 63 from 0 upwards, the newest first within a bucket).
std::vector<TEntLargeScenery*> GetLargeSceneryInstances();

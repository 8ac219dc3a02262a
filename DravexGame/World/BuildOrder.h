#pragma once
// TEntBuildOrder (entity type 7): the construction site of a room the
// player ordered. It holds the floor plan (each planned tile and the
// description it shows meanwhile), the entrance workers reach it through,
// the dynamite crates still to come and the work left, and drives the
// stages: deliveries (phase 0), detonation (1), excavation waves (2),
// construction (3), workers leaving (4), finishing (5), removal (6) and a
// requested completion (7). Every site is listed, in creation order, in the
// construction-site list that the grid asks which site holds a tile.
//
// Record block (after the base entity's): "RoomDescriptionID=", "Paused",
// "FloorPlanTile=<column>,<row>,<description ID>" lines,
// "InvalidatedEntity=", "GhostFixture=" lines, "InsideRoomTile=",
// "OutsideRoomTile=", "HasValidEntryPoint=", "BuildRoomPhase=",
// "GraphicalStatus=", "DynamiteNeeded=", "ManHoursRequired=",
// "DynamiteFirstCrateCost=", "BuildRoomOrderID=", "---". A site that is
// excavating also writes "NextExcavationTile=<column>,<row>" lines for the
// tiles of its next wave, after the ghost fixtures. The time left to the
// next periodic step ("StepTimer=") and to the next delayed-by-object
// message ("DelayMessageTimer=") come before the closing line when they
// differ from a new site's (no time and a whole message interval), so
// that a loaded site steps and reports in the frames the saved one would;
// then, while the ghost fixtures fade or the site is finishing,
// "GhostFadeState=" and "GhostFadeTime=".
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <cstdint>
#include <vector>

class TBuildRoomOrder;
class TEntItem;
class TEntRoomDescription;
class TEntSceneryDescription;
class TPatternSet;
class TTagIcon;
class TTileIndicatorSet;
class TRenderState;

class TEntBuildOrderDescription : public TEntBaseEntityDescription {
public:
    int32_t GetType() const override { return ET_BuildOrder; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_BuildOrder, type); }
};

class TEntBuildOrder : public TEntBaseEntity {
public:
    struct TFloorPlanEntry {
        TGridTile* mTile;
        TEntSceneryDescription* mDescription;
    };
    typedef std::vector<TFloorPlanEntry> TFloorPlan;

    static const std::vector<TEntBuildOrder*>& GetSites();

    TEntBuildOrder(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID);
    ~TEntBuildOrder() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // An item handed over by a worker, by its entity ID.
    void ItemNotify(uint32_t itemID) override;
    // An item a worker uses on the site (the dynamite it plants).
    void ReceiveEntity(TEntity* other) override;
    // Hurries the site's build room order along.
    void BoostOrder() override;

    void SetFloorPlan(const TFloorPlan& entries, TEntRoomDescription* room);
    const TFloorPlan& GetFloorPlan() const { return mFloorPlan; }
    bool Revalidate();
    void ApplyValidity(bool valid, bool force);
    void SetGraphicalStatus(int32_t status, bool force);
    bool HasGraphicalStatus() const { return mGraphicalStatus != 0; }
    void SetPaused(bool paused);
    void OnItemDelivered(TEntItem* item);
    // Lets go of the crates and money earmarked for the site beyond what
    // it still needs: their carriers put them down.
    void ReconcileDeliveries();
    // Where a worker waits for the detonation: a random walk of 8 steps
    // from the outside tile, drawn again a few times while it ends within
    // the blast's reach (the last draw when every one does); null without
    // an outside tile.
    TGridTile* PickTileNearEntrance();
    // Whether the detonation hurts a character standing there: nearer than
    // 5 units to the inside tile and in its line of sight.
    bool IsInBlastReach(const TVector3& position) const;
    void StartExcavation();
    void Complete();
    int32_t GetPersonnelWanted() const;
    void AddInvalidatedEntity(TEntity* entity);
    bool IsInvalidatedEntity(const TEntity* entity) const;
    bool HasInvalidatedEntities() const { return !mInvalidated.empty(); }
    void HideFixturesInFloorPlan();
    bool FloorPlanHolds(const TGridTile* tile) const;
    bool FloorPlanHoldsPosition(const TVector3& position) const;
    TPatternSet* GetRoomPatternSet() const;
    TPatternSet* GetRoomDescriptionPatternSet() const;
    void HoldOrder();
    // Crates planted on the site before the blast.
    int32_t PlantedDynamite() const;
    void ReleaseOrderHold();

    int32_t GetBuildPhase() const { return mBuildPhase; }
    void SetBuildPhase(int32_t phase) { mBuildPhase = phase; }
    int32_t GetGraphicalStatus() const { return mGraphicalStatus; }
    int32_t GetDynamiteNeeded() const { return mDynamiteNeeded; }
    int32_t GetFirstCrateCost() const { return mFirstCrateCost; }
    float GetManHoursRequired() const { return mManHoursRequired; }
    void SetManHoursRequired(float value) { mManHoursRequired = value; }
    // The time to the next periodic step and to the next delayed-by-object
    // message.
    float GetStepTimer() const { return mStepTimer; }
    float GetDelayMessageTimer() const { return mDelayMessageTimer; }
    bool IsPaused() const { return mPaused; }
    bool HasValidEntryPoint() const { return mHasValidEntryPoint; }
    TGridTile* GetInsideTile() const { return mInsideTile; }
    TGridTile* GetOutsideTile() const { return mOutsideTile; }
    TEntRoomDescription* GetRoomDescription() const { return mRoomDescription; }
    TBuildRoomOrder* GetBuildRoomOrder() const { return mOrder; }
    const std::vector<uint32_t>& GetGhostFixtures() const { return mGhostFixtures; }
    // 0 hidden, 1 fading in, 2 shown, 3 fading out.
    int32_t GetGhostFadeState() const { return mGhostFadeState; }
    // The look of the site's ghost fixtures (and the tarpaulins over it),
    // made by AddToGame.
    TRenderState* GetGhostRenderState() const { return mGhostRenderState; }
    // The excavation indicators over the floor plan, drawn by the selection
    // manager while the site is in the game.
    TTileIndicatorSet* GetIndicatorSet() const { return mIndicatorSet; }
    // The icon over the site: a still pause picture while paused, the
    // turning build pictures while it works.
    TTagIcon* GetTag() const { return mTag; }

private:
    void StartBlasting();
    int32_t FloorPlanPrice() const;
    // Puts the marks and looks of a graphical status on the floor plan; a
    // site read from a level keeps the tiles the level file gave it.
    void ApplyGraphicalStatus(int32_t status, bool rebuildTiles);
    // After a load: the graphical status again over the tiles as read, and
    // a finishing site's tarpaulins and ghost fixtures.
    void RestoreLoadedLook();
    void UpdateTag();
    void DropTag();
    void ReleaseIndicatorSet();
    bool OrderHeld() const;
    // Cancels the order and lets it go.
    void DropOrder();
    void ReleaseOrderMinions();
    void FloorPlanBounds(int& x0, int& x1, int& y0, int& y1) const;
    void RetileFloorPlan();
    void ExcavationWave();
    bool QueueExcavationTile(int column, int row);
    void FinishSite();
    void PostRoomEvent(const TEventID& event);
    // An entity in the floor plan holds the work up: now and then the
    // player hears of it.
    void ReportBlockingEntity(TEntity* entity);
    void ReleaseDelivery(TEntItem* item);
    // The looping construction sounds of phase 3, the sounds of the
    // finished room, and the fade that ends the looping ones.
    void StartConstructionSounds();
    void PlayCompletionSounds();
    void FadeOutSounds();
    // Characters near the entrance flinch at the detonation; the nearest,
    // in sight of it, are hurt.
    void WarnOfTheBlast();

    TFloorPlan mFloorPlan;
    std::vector<TGridTile*> mNextBatch;
    std::vector<TGridTile*> mCurrentBatch;
    std::vector<TEntity*> mInvalidated;    // a reference each
    std::vector<uint32_t> mInvalidatedIDs; // read, resolved by PostLoad
    std::vector<uint32_t> mGhostFixtures;
    TEntRoomDescription* mRoomDescription = nullptr;
    TGridTile* mInsideTile = nullptr;
    TGridTile* mOutsideTile = nullptr;
    bool mHasValidEntryPoint = true;
    float mStepTimer = 0.0f;
    float mDelayMessageTimer;
    int32_t mBuildPhase = 0;
    int32_t mGraphicalStatus = 0;
    int32_t mDynamiteNeeded = 0;
    int32_t mFirstCrateCost = 0;
    float mManHoursRequired = 0.0f;
    TPatternSet* mDirtTileSet = nullptr; // a reference
    bool mNonExplosive = false;
    bool mPaused = true;
    TBuildRoomOrder* mOrder = nullptr;
    int32_t mLoadedOrderID = 0;
    TRenderState* mGhostRenderState = nullptr;  // owned
    TTileIndicatorSet* mIndicatorSet = nullptr; // owned
    TTagIcon* mTag = nullptr;                   // a reference
    float mGhostAlpha = 0.0f;
    float mGhostFadeTime = 0.0f;
    int32_t mGhostFadeState = 0;
    int32_t mLoadedGhostFadeState = -1; // read, put back by PostLoad
    bool mIndicatorFadingIn = false;
    bool mIndicatorFadingOut = false;
    float mIndicatorAlpha = 0.0f;
    std::vector<uint32_t> mSoundHandles;
};

// The first active site whose floor plan holds the tile, or null.
TEntity* FindBuildOrderForTile(const TGridTile* tile);
// The entrance of a floor plan: the last floor-plan tile, in plan order,
// with a neighbour (left, right, below, above) outside the plan, without
// walls, not blocked by an object, in a room and from which a depot is
// reachable; false when there is none.
bool FindFloorPlanEntryPoint(const TEntBuildOrder::TFloorPlan& plan, TGridTile*& inside, TGridTile*& outside);
// Dynamite crates (5000 each) for a price, and the value of the first.
void PriceInCrates(int32_t price, int32_t& crates, int32_t& firstCrateCost);

template <class T>
class TCVar;
extern TCVar<float> MessageFrequencyInvalidRoom;

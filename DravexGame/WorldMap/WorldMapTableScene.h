#pragma once
// The world map's 3D table: the table model with the world printed on it, a
// latitude-and-longitude overlay, one overlay model per world region (its
// look brightens while the region is lit), the regions' clickable markers
// (their insets), and models of acts and attrition pieces. The scene owns
// the camera that flies over the table and the display switches (0 show
// minions, 1 show quick info, 2 show acts, 3 show region models).
//
// One scene exists while the in-game interface does (GetWorldMapTableScene);
// without it the functions at the end answer from the table model's file.
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/GUI/Gui3DScene.h"
#include "Middleware/TarnGraphics/RenderState.h"

#include <cstdint>
#include <map>
#include <vector>

class TEntity;
class TGuiFigureStack;
class TEntWorldRegion;
class TControl;
class TGuiCamera;
class TMissionMiniGameFadeLighting;
class TWorldGuiController;

// A model of a world-map entity: a region's overlay or marker, an act, an
// attrition piece. A left click asks the world-map states to show the
// entity; a right click returns to the overview.
class TWorldMapEntityModel : public TGui3DModel {
public:
    TWorldMapEntityModel(TGui3DScene* scene, TElementClump* clump, const char* name, TEntity* entity,
                         TEntity* hoverEntity, bool ownsClump);
    void OnMouseEnter() override;
    void OnMouseButtonDown(int button) override;
    TEntity* GetEntity() const { return mEntity.Get(); }
    // The ID of the entity shown, kept while the entity is being destroyed.
    uint32_t GetEntityID() const { return mEntity.GetID(); }
    TEntity* GetHoverEntity() const { return mHoverEntity.Get(); }

private:
    // By ID: a model may outlive what it shows.
    TEntityByID<TEntity> mEntity;
    TEntityByID<TEntity> mHoverEntity;
};

// A region's overlay: lit fades the region-on texture in over a quarter of
// a second of real time; dimmed (another region has the scripted focus)
// ignores clicks and highlights; focused is the scripted focus itself.
class TRegionOverlayModel : public TWorldMapEntityModel {
public:
    // Brightness units a second.
    static constexpr float kFadeSpeed = 255.0f / 0.25f;

    TRegionOverlayModel(TGui3DScene* scene, TEntWorldRegion* region);
    void Update() override;
    // One fade step of the seconds.
    void Fade(float seconds);

    bool mLit = false;
    bool mDimmed = false;
    bool mFocused = false;
    float GetBrightness() const { return mBrightness; }
    const TRenderState& GetRenderState() const { return mRenderState; }

private:
    float mBrightness = 0.0f;
    TRenderState mRenderState{"WorldMapRegion", 2};
};

class TWorldMapTableScene : public TGui3DScene {
    DECLARE_CLASS_ID(TWorldMapTableScene)

public:
    static constexpr int kRegions = 20;
    static constexpr uint32_t kFirstRegionID = 50000;
    static constexpr float kRegionCameraDistance = 30.6657f; // 21.684 x sqrt 2
    static constexpr float kEntityCameraDistance = 10.0f;
    static constexpr float kQuickInfoDistance = 5.0f;
    enum : int32_t { ShowMinions = 0, ShowQuickInfo = 1, ShowActs = 2, ShowRegions = 3 };

    TWorldMapTableScene();

    void Process() override;

    // (Re)makes the region's overlay and marker; the region's index or -1.
    int32_t AddRegion(TEntWorldRegion* region);
    // Takes the region's overlay and marker off the table.
    void RemoveRegion(TEntWorldRegion* region);
    // The marker model made on the clump, or null.
    TWorldMapEntityModel* GetRegionMarkerOn(const TElementClump* clump) const;
    // A pickable model of an act or attrition piece on the clump (the scene
    // deletes the clump with the model when it owns it).
    TWorldMapEntityModel* AddEntityModel(TEntity* entity, TElementClump* clump, bool ownsClump = false);
    void RemoveEntityModels(TEntity* entity);
    // The entity's models stay in the scene but are picked no more.
    void StopPickingEntityModels(const TEntity* entity);
    // The scripted focus: only the region stays open; null opens all.
    void SetFocusEntity(TEntity* entity);
    // Lights the region unless dimmed; null takes the light off every
    // region that is neither dimmed nor focused.
    void HighlightEntity(TEntity* entity);
    TRegionOverlayModel* GetRegionOverlay(int32_t index) const;
    TWorldMapEntityModel* GetRegionMarker(int32_t index) const;

    // --- Minion figures (WorldMapTableFigures.cpp) ---
    // Rebuilds the region's figures: one stack a present minion kind, slot k
    // on the region's minion dummy k + 1.
    void RefreshRegion(TEntWorldRegion* region);
    // A falling figure of the minion description on the region's slot for
    // it.
    void SpawnDeathFigure(uint32_t descriptionID, TEntWorldRegion* region);
    // The region's figure slots (null for a free one).
    const std::vector<TGuiFigureStack*>& GetFigureSlots(const TEntWorldRegion* region) const;

    bool GetDisplayFlag(int32_t index) const;
    void ToggleDisplay(int32_t index);
    void ResetRegionLight(TEntWorldRegion* region);
    TMissionMiniGameFadeLighting* GetRegionLight(int32_t index) const;

    TVector3 GetPlaneSpawnWest() const;
    TVector3 GetPlaneSpawnEast() const;
    TVector3 GetPlanePosition(const TEntWorldRegion* region) const;

    // --- The camera ---
    TGuiCamera& GetGuiCamera() const;
    void FocusOnWorld();
    // A region from the region distance; an act or attrition piece 2.5 east
    // of it from 10; a transition island 18.75 east from 75.
    void FocusOnEntity(TEntity* entity);
    // The replay's aim: an act from 15 at a point 1.875 north of it, an
    // attrition piece from 10 at itself, a region at its clump's camera
    // dummy; anything else as FocusOnEntity.
    void FocusOnEventTarget(TEntity* entity);
    // A point 2.5 east of the position from 10.
    void FocusOnFigure(const TVector3& position);
    // Lets the region under the view centre take the region view: the model
    // on the target's view ray gets a button -1.
    void PickAtViewCentre();
    // Moves the target so that its view centre lands on the point.
    void PanToPoint(const TVector3& point);
    // Moves the target by the offset unless the view centre would leave the
    // table.
    void PanBy(const TVector3& offset);
    float GetCameraDistanceToTarget() const;
    // Where the mouse ray meets the table plane; false above the horizon.
    bool GetMouseTablePoint(TVector3& out) const;

    // Whether the quick-info dialogs may show now (show is the caller's
    // wish): quick info on, no tutorial level, camera within 5.0 of its
    // target.
    bool IsQuickInfoVisible(bool show) const;
    // Shows the quick-info dialogs when IsQuickInfoVisible allows it.
    void SetQuickInfoVisible(bool show);
    // The region's quick-info dialog (kept, not owned).
    void AddQuickInfo(TControl* dialog) { mQuickInfos.push_back(dialog); }
    const std::vector<TControl*>& GetQuickInfos() const { return mQuickInfos; }
    bool AreQuickInfosShown() const { return mQuickInfoShown; }

    TElementClump* GetTableClump() const { return mTable ? mTable->GetClump() : nullptr; }

protected:
    ~TWorldMapTableScene() override;

private:
    void PlaceAtDummy(const char* dummy);
    // The camera's input of the frame: the mouse and the pending requests.
    void FeedCamera(TWorldGuiController* controller);
    void PlaceListener();
    // The slot for a figure of the description: its own, else the last free
    // one, else a new one at the end.
    int32_t ChooseFigureSlot(std::vector<TGuiFigureStack*>& slots, uint32_t descriptionID) const;
    // Every figure, or those of the region.
    void DeleteFigures(const TEntWorldRegion* region = nullptr);
    bool FindTableDummy(const char* name, TVector3& position) const;

    TGui3DModel* mTable = nullptr;
    TGui3DModel* mLongLat = nullptr;
    TRegionOverlayModel* mOverlays[kRegions] = {};
    TWorldMapEntityModel* mMarkers[kRegions] = {};
    std::vector<TWorldMapEntityModel*> mEntityModels;
    TMissionMiniGameFadeLighting* mRegionLights[kRegions] = {};
    bool mDisplayFlags[4] = {true, true, true, true};
    bool mQuickInfoShown = false;
    std::vector<TControl*> mQuickInfos;
    std::map<const TEntWorldRegion*, std::vector<TGuiFigureStack*>> mFigureSlots;
};

// The scene of the in-game interface, or null.
TWorldMapTableScene* GetWorldMapTableScene();

// --- Through the scene when it exists ---
// The table model's plane spawns (far out west and east without it).
TVector3 GetPlaneSpawnWest();
TVector3 GetPlaneSpawnEast();
// Where a helicopter visits the region: the table's dummy
// "Pos_Dummy_Plane_<ObjName>", else the region's own place.
TVector3 GetPlanePosition(const TEntWorldRegion* region);
// Display flags of the table (all on without a scene).
bool GetTableDisplayFlag(int32_t flag);
// While the world map shows, attrition makes no new world event records.
bool TableBlocksEventRecords();
void ResetRegionLight(TEntWorldRegion* region);
// The table's figures of the region: rebuilt, or one falling (nothing
// without a scene).
void RefreshRegion(TEntWorldRegion* region);
void SpawnDeathFigure(TEntWorldRegion* region, uint32_t descriptionID);

// The scripts' region highlight and selection limit, by region description
// ID: a region's overlay is lit unless another region has the focus, or
// becomes the only open one; 0 clears the highlights (but the focused one)
// or opens every region. False for an ID that names no region.
bool HighlightWorldRegion(uint32_t regionID);
bool LimitWorldMapSelection(uint32_t regionID);

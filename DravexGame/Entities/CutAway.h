#pragma once
// TEntCutAway (entity type 38): a structure drawn over part of the base (the
// rock above an underground complex) that fades out while the player looks
// into the base and back while the player looks at the outdoors. Large
// scenery makes its own; levels may place them too. It saves only the
// building block's record.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "TarnBase/General/ConsoleVar.h"

class TCamera;
class TRenderState;
struct TVector2;

class TEntCutAwayDescription : public TEntBuildingBlockDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_CutAway; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_CutAway, type); }

    bool mCanFade = true;
};

// What the camera sees this frame, as the fade needs it.
struct TCutAwayView {
    bool mHasGroundTiles = false;  // the cursor's and the camera's ground tiles exist
    bool mLooksAtOutdoors = false; // camera tile, both ground tiles and their neighbours are outdoor
    float mCameraHeight = 0.0f;
    float mTiltAngle = 0.0f; // absolute camera tilt
};

// The view through the camera with the cursor at a device position
// (fractions of the screen): the ground tiles under the cursor and ahead of
// the camera (rays cut with the plane z = 0), the tile under the camera, and
// whether all of them and the ground tiles' orthogonal neighbours are
// outdoor tiles. No ground tiles when either ray misses the grid or the
// camera's tile index is not above 0.
TCutAwayView MakeCutAwayView(const TCamera& camera, const TVector2& cursor);

class TEntCutAway : public TEntBuildingBlock {
public:
    TEntCutAway(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                uint32_t entityID);
    ~TEntCutAway() override;

    // A cut-away that can fade draws with a copy of its first mesh's render
    // state, alpha-blended by the state's constant colour.
    void AddToGame(TPlayer* player) override;
    void Process() override;
    // One frame of the fade for the view, dt seconds long.
    void UpdateFade(float dt, const TCutAwayView& view);
    float GetFade() const { return mFade; }
    bool CanFade() const;
    TRenderState* GetFadeRenderState() const { return mFadeRenderState; }
    // The fade render state's constant colour: white, alpha fade x 255.
    uint32_t GetFadeColour() const { return mFadeColour; }

private:
    void ShowOrHideIndoorScenery(float cameraHeight) const;

    TRenderState* mFadeRenderState = nullptr; // owned
    uint32_t mFadeColour = 0xFFFFFFFFu;
    float mFade = 1.0f;
};

// Forces cut-aways to stay solid.
extern TCVar<bool> DF_SolidTop;
// The lowest fade of the cut-aways processed since the layout was reset.
float GetLowestCutAwayFade();
void ResetLowestCutAwayFade();

// Indoor scenery (scenery of an indoor tile set that is neither outdoor nor
// indifferent) leaves the 3D world while every cut-away is solid and the
// camera is high, unless it stands by a cut-away portal, and comes back
// when the player looks into the base.
bool AreCutawaysOff();
void ShowIndoorScenery();
void HideIndoorScenery();
// Scenery whose description is a cut-away portal: listed while in the game.
void RegisterCutAwayPortal(TEntity* entity);
void UnregisterCutAwayPortal(TEntity* entity);
// Back to the start: indoor scenery shown, no portals.
void ResetCutAwaySystem();

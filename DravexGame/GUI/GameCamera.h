#pragma once
// The game camera's world position, reached through the in-game GUI
// controller. Headless there is no camera to move: the position is the one
// last set (the island's start view by default), so tests can place it.
// Likewise the camera's right and up directions, along which world-placed
// sprites are laid out.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <map>

class TEntity;

TVector3 GetGameCameraPosition();
void SetGameCameraPosition(const TVector3& position);
TVector3 GetGameCameraRight();
TVector3 GetGameCameraUp();
void SetGameCameraAxes(const TVector3& right, const TVector3& up);

// The moves that scripts ask of the camera, over the view the level placed
// (eye and look-at point, within the level's camera bounds). Moves that take
// the camera over several frames are kept as the camera's state; headless
// nothing plays them out.
class TGameCamera {
public:
    enum TState : int32_t { StateFree = 0, StateFollowHotspot = 3, StateStoredView = 4 };

    // Looks at the point from the current pitch and heading: eye and look-at
    // point move together, the eye kept within the camera bounds.
    void FocusOnPoint(const TVector3& point);
    // Holds a reference to the entity (releasing the one held before) and
    // forgets the hotspot followed.
    void SetTargetEntity(TEntity* entity);
    TEntity* GetTargetEntity() const { return mTargetEntity; }
    // Follows the hotspot of the target entity's description; with cut and a
    // hotspot the camera stands at it at once, looking along its forward.
    void FollowHotspot(uint32_t hotspotID, bool cut);
    uint32_t GetHotspotID() const { return mHotspotID; }
    // Moves to the stored view of the ID (nothing for an unknown one) and
    // releases a followed entity.
    void ApplyStoredView(uint32_t viewID);
    void AddStoredView(uint32_t viewID, const TVector3& eye, const TVector3& target);
    TState GetState() const { return mState; }
    // The camera as built: no target, no stored views, free.
    void Reset();

private:
    struct TView {
        TVector3 mEye;
        TVector3 mTarget;
    };
    void MoveTo(const TVector3& eye, const TVector3& target);

    TEntity* mTargetEntity = nullptr;
    uint32_t mHotspotID = 0;
    TState mState = StateFree;
    std::map<uint32_t, TView> mStoredViews;
};

TGameCamera& GetGameCamera();

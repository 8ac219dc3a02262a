#include "DravexGame/GUI/GameCamera.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/LayoutSectionsPending.h"

#include <algorithm>

namespace {

struct TCameraState {
    TVector3 mPosition{0.0f, -20.0f, 20.0f};
    // Looking down at 45 degrees towards +y from the start position.
    TVector3 mRight{1.0f, 0.0f, 0.0f};
    TVector3 mUp{0.0f, 0.70710678f, 0.70710678f};
};

TCameraState& Camera() {
    static TCameraState state;
    return state;
}

// The shift that brings the eye within the bounds (none while the level
// gave no bounds with an area).
TVector3 ShiftIntoBounds(const TVector3& eye) {
    TVector3 minimum, maximum;
    GetGameCameraBounds(minimum, maximum);
    if (!(maximum.x > minimum.x && maximum.y > minimum.y)) return TVector3(0.0f, 0.0f, 0.0f);
    return TVector3(std::clamp(eye.x, minimum.x, maximum.x) - eye.x, std::clamp(eye.y, minimum.y, maximum.y) - eye.y,
                    0.0f);
}

} // namespace

TVector3 GetGameCameraPosition() { return Camera().mPosition; }

void SetGameCameraPosition(const TVector3& position) { Camera().mPosition = position; }

TVector3 GetGameCameraRight() { return Camera().mRight; }

TVector3 GetGameCameraUp() { return Camera().mUp; }

void SetGameCameraAxes(const TVector3& right, const TVector3& up) {
    Camera().mRight = right;
    Camera().mUp = up;
}

// --- TGameCamera ---

void TGameCamera::MoveTo(const TVector3& eye, const TVector3& target) {
    SetGameCameraView(eye, target);
    SetGameCameraPosition(eye);
}

void TGameCamera::FocusOnPoint(const TVector3& point) {
    TVector3 eye, target;
    GetGameCameraView(eye, target);
    TVector3 newEye = point + (eye - target);
    TVector3 shift = ShiftIntoBounds(newEye);
    MoveTo(newEye + shift, point + shift);
}

void TGameCamera::SetTargetEntity(TEntity* entity) {
    if (entity) entity->AddRef();
    if (mTargetEntity) mTargetEntity->Release();
    mTargetEntity = entity;
    mHotspotID = 0;
}

void TGameCamera::FollowHotspot(uint32_t hotspotID, bool cut) {
    mHotspotID = hotspotID;
    mState = StateFollowHotspot;
    if (!cut || !mTargetEntity || !mTargetEntity->GetDescription()) return;
    THotspot* hotspot = mTargetEntity->GetDescription()->FindHotspot(hotspotID);
    if (!hotspot) return;
    TVector3 eye = EntityLocalToWorld(*hotspot, *mTargetEntity);
    TVector3 forward = EntityLocalRotationToWorld(*hotspot, *mTargetEntity) * TVector3(0.0f, 1.0f, 0.0f);
    MoveTo(eye, eye + forward);
}

void TGameCamera::ApplyStoredView(uint32_t viewID) {
    auto found = mStoredViews.find(viewID);
    if (found == mStoredViews.end()) return;
    if (mState == StateFollowHotspot) SetTargetEntity(nullptr);
    MoveTo(found->second.mEye, found->second.mTarget);
    mState = StateStoredView;
}

void TGameCamera::AddStoredView(uint32_t viewID, const TVector3& eye, const TVector3& target) {
    mStoredViews[viewID] = TView{eye, target};
}

void TGameCamera::Reset() {
    SetTargetEntity(nullptr);
    mState = StateFree;
    mStoredViews.clear();
}

TGameCamera& GetGameCamera() {
    static TGameCamera camera;
    return camera;
}

/*
 * Moves the view towards a stored target or flies it by hand. Setting a target changes two fields
 * and leaves the view alone; the view moves when JumpToTarget snaps it there or when Update runs
 * Glide. Glide reads the current view back from the base camera, so it may start from wherever a
 * jump or manual flight left it.
 */
#include "DravexGame/GUI/GuiCamera.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/General/ConsoleVar.h"

#include <cmath>

extern TCVar<bool> DF_CameraConstraints;

const TVector3 TGuiCamera::kForward(0.0f, 1.0f, 0.0f);

namespace {
const TVector3 kUp(0.0f, 0.0f, 1.0f);
}

void TGuiCamera::SetTarget(const TVector3& position, const TQuaternion& orientation) {
    mTargetPosition = position;
    mTargetOrientation = orientation;
}

void TGuiCamera::SetTargetOnPoint(const TVector3& point, float distance) {
    // The offset is the forward axis turned down: for distance 10 the camera stands about 5.4 back
    // along y and 8.4 above the point.
    mTargetOrientation = TQuaternion(TVector3(1.0f, 0.0f, 0.0f), -1.0f);
    mTargetPosition = point - mTargetOrientation * TVector3(0.0f, distance, 0.0f);
}

void TGuiCamera::JumpToTarget() { SetView(mTargetPosition, mTargetPosition + mTargetOrientation * kForward, kUp, 0); }

float TGuiCamera::GetDistanceToTarget() const { return (GetFrom() - mTargetPosition).GetLen(); }

TLine TGuiCamera::GetTargetRay() const {
    TLine ray;
    ray.mStart = mTargetPosition;
    ray.mEnd = mTargetPosition + mTargetOrientation * kForward;
    return ray;
}

void TGuiCamera::Update(const TVector2& mousePosition, const TVector2& mouseMovement, uint32_t flags,
                        bool inputAllowed) {
    if (!DF_CameraConstraints) {
        TGameCamera::Update(mousePosition, mouseMovement, flags, inputAllowed);
        return;
    }
    Glide(GetRealTimeTimer().GetFrameStepSeconds());
}

void TGuiCamera::Glide(float dt) {
    // For dt 0.5, 0.01^0.5 is 0.1, so k is 0.9; a dt of 0 gives k 0 and no movement.
    const float k = 1.0f - std::pow(0.01f, dt);
    const TVector3 from = GetFrom() + (mTargetPosition - GetFrom()) * k;
    TQuaternion current;
    current.MakeRotationBetweenUnitVectors(GetDir(), kForward);
    // Component by component and not normalised, so the glide needs no state.
    const TQuaternion turned = current + (mTargetOrientation - current) * k;
    SetView(from, from + turned * kForward, kUp, 0);
}

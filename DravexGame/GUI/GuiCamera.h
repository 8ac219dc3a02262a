#pragma once
// TGuiCamera: the camera of a 3D screen of the interface (the world-map
// table, the minion-management table). The screen sets a target position and
// orientation and the camera glides there, frame-rate independent: each
// frame covers the share 1 - 0.01^dt of the way left, so 99 % of it in one
// second. A view direction belongs to an orientation through the forward
// axis (0, 1, 0); the up vector is always (0, 0, 1).
//
// With "DF_CameraConstraints" off the camera is flown by hand like the game
// camera; its target stays and takes effect again once the variable is on.
#include "DravexGame/GUI/GameCamera.h"
#include "TarnBase/Maths/Quaternion.h"

class TGuiCamera : public TGameCamera {
public:
    static const TVector3 kForward;

    // The target is not set: users set it and jump to it at once.
    explicit TGuiCamera(const TCameraConfig& settings) : TGameCamera(settings) {}

    void SetTarget(const TVector3& position, const TQuaternion& orientation);
    // Looks at the point from the distance, tilted down by one radian.
    void SetTargetOnPoint(const TVector3& point, float distance);
    void JumpToTarget();
    float GetDistanceToTarget() const;
    // From the target position along the target direction.
    TLine GetTargetRay() const;
    const TVector3& GetTargetPosition() const { return mTargetPosition; }
    const TQuaternion& GetTargetOrientation() const { return mTargetOrientation; }

    void Update(const TVector2& mousePosition, const TVector2& mouseMovement, uint32_t flags,
                bool inputAllowed) override;
    // One glide step of dt seconds.
    void Glide(float dt);

private:
    TVector3 mTargetPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mTargetOrientation = TQuaternion::IDENTITY;
};

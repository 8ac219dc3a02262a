#include "DravexGame/GUI/GameCamera.h"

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

} // namespace

TVector3 GetGameCameraPosition() { return Camera().mPosition; }

void SetGameCameraPosition(const TVector3& position) { Camera().mPosition = position; }

TVector3 GetGameCameraRight() { return Camera().mRight; }

TVector3 GetGameCameraUp() { return Camera().mUp; }

void SetGameCameraAxes(const TVector3& right, const TVector3& up) {
    Camera().mRight = right;
    Camera().mUp = up;
}

#include "DravexGame/GUI/GameCamera.h"

namespace {

TVector3& CameraPosition() {
    static TVector3 position(0.0f, -20.0f, 20.0f);
    return position;
}

} // namespace

TVector3 GetGameCameraPosition() { return CameraPosition(); }

void SetGameCameraPosition(const TVector3& position) { CameraPosition() = position; }

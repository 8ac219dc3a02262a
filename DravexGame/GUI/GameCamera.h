#pragma once
// The game camera's world position, reached through the in-game GUI
// controller. Headless there is no camera to move: the position is the one
// last set (the island's start view by default), so tests can place it.
// Likewise the camera's right and up directions, along which world-placed
// sprites are laid out.
#include "TarnBase/Maths/Vector.h"

TVector3 GetGameCameraPosition();
void SetGameCameraPosition(const TVector3& position);
TVector3 GetGameCameraRight();
TVector3 GetGameCameraUp();
void SetGameCameraAxes(const TVector3& right, const TVector3& up);

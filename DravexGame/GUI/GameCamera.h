#pragma once
// The game camera's world position, reached through the in-game GUI
// controller. Headless there is no camera to move: the position is the one
// last set (the island's start view by default), so tests can place it.
#include "TarnBase/Maths/Vector.h"

TVector3 GetGameCameraPosition();
void SetGameCameraPosition(const TVector3& position);

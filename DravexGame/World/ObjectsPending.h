#pragma once
// The least of the object classes and the lighting that the security
// networks and the power supply call until those are built: a tannoy's
// announcement and the base lighting's alert tint.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;

// The tannoy's announcement of a spotted target.
void AnnounceTarget(TEntity* tannoy, TEntity* target);

// The base lighting's alert tint (red, green, blue, alpha) and its phase.
void SetBaseLightingAlertTint(const TVector4& tint, float phase);
void ClearBaseLightingAlertTint();
bool HasBaseLightingAlertTint();
TVector4 GetBaseLightingAlertTint();

#pragma once
// The least of the object classes that the security networks call until
// those are built: a tannoy's announcement.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;

// The tannoy's announcement of a spotted target.
void AnnounceTarget(TEntity* tannoy, TEntity* target);

#pragma once
// The game's tooltip texts for what lies under the pointer in the world,
// and where the tooltip stands beside the pointer.
#include "TarnBase/Maths/Vector.h"

#include <string>

class TEntity;

// A depot lists what it holds ("DEPOT_CONTENTS", then "%s\n" for one item
// of a kind and "%d * %s\n" for more) or says "DEPOT_IS_EMPTY"; an item or
// an object gives its short name; other scenery the name of the room on its
// first square. Anything else, or nothing, has no text.
std::string GetEntityToolTipText(TEntity* entity);

// The tooltip's top left corner for a pointer at mouse (both in GUI
// units): 40 units right of the pointer when it fits in the parent, else
// its right edge 8 units left of it; at the pointer's height, moved up so
// that it ends inside the parent.
TVector2 PlaceToolTip(const TVector2& mouse, const TVector2& size, const TVector2& parentSize);

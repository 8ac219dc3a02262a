#pragma once
// The least of the scripted rules that the entity model calls until those
// systems are built. (The ATN manager is DravexGame/Scripts/ATNManager.h, model hotspots
// DravexGame/Scripts/HotspotTransforms.h.)
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;

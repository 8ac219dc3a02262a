#pragma once
// The least of the scripted rules and the glossary that the entity model
// calls until those systems are built: the glossary manager's two queries.
// (The ATN manager is DravexGame/Scripts/ATNManager.h, model hotspots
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

// The glossary manager of the GUI controller; null while there is none (the
// front end, tests). Tests install one of their own.
class TGlossaryManager {
public:
    virtual ~TGlossaryManager() = default;
    // 0 linked to an entry not seen yet, 1 not linked, 2 linked and seen.
    virtual int GetEntryState(uint32_t eventID) = 0;
    // 0 something newly known, 1 nothing linked, 2 everything already known.
    virtual int NoteEvent(uint32_t eventID, int force) = 0;
};

TGlossaryManager* GetGlossaryManager();
void SetGlossaryManager(TGlossaryManager* manager);

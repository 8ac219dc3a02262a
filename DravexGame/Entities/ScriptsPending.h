#pragma once
// The least of the scripted rules and the glossary that the entity model
// calls until those systems are built: model hotspots, the glossary
// manager's two queries and the local player's objective status. (The ATN
// manager is DravexGame/Scripts/ATNManager.h.)
#include "DravexGame/Scripts/ATNManager.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;

// A named point of a model.
class THotspot : public TBaseAllocator {
public:
    THotspot() = default;
    THotspot(const char* name, const TVector3& position, const TQuaternion& orientation);

    // Reads "HotspotPosition", "HotspotOrientation" and "HotspotName" lines
    // until a line it does not know (which stays for the next reader).
    void ReadAscii(TAsciiInFilter& filter);
    void SetName(const char* name);

    TString mName;
    uint32_t mNameID = 0; // 0 for an empty name
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mOrientation{1.0f, 0.0f, 0.0f, 0.0f};
};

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

// The status of one of the local player's objectives (0 while there is no
// local player or objective list).
int32_t GetLocalObjectiveStatus(uint32_t objectiveID);

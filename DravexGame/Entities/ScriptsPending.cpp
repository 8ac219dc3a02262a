#include "DravexGame/Entities/ScriptsPending.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/PlayerServicesPending.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

THotspot::THotspot(const char* name, const TVector3& position, const TQuaternion& orientation)
    : mPosition(position), mOrientation(orientation) {
    SetName(name);
}

void THotspot::SetName(const char* name) {
    mName = name ? name : "";
    mNameID = mName.IsEmpty() ? 0 : TResource::StrToID(mName.GetData());
}

void THotspot::ReadAscii(TAsciiInFilter& filter) {
    for (;;) {
        switch (MatchKeyword(&filter, 3, "HotspotPosition", "HotspotOrientation", "HotspotName")) {
        case 0: ReadKeywordVector(&mPosition); break;
        case 1: {
            const TKeywordString& line = GetKeywordLine();
            float values[4] = {1.0f, 0.0f, 0.0f, 0.0f};
            int next = line.FindSubstring("=");
            int found = 0;
            for (; found < 4; ++found)
                if (!line.ReadNextNumber(&values[found], &next, next < 0 ? 0 : next)) break;
            if (found < 4) ReportKeywordError("four numbers were expected, %d found", found);
            mOrientation = TQuaternion(values[0], values[1], values[2], values[3]);
            break;
        }
        case 2: SetName(GetKeywordLine().ReadValue().GetData()); break;
        default: return;
        }
    }
}

namespace {
TGlossaryManager* g_glossary = nullptr;
}

TGlossaryManager* GetGlossaryManager() { return g_glossary; }

void SetGlossaryManager(TGlossaryManager* manager) { g_glossary = manager; }

int32_t GetLocalObjectiveStatus(uint32_t objectiveID) {
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    TObjectiveList* objectives = player ? player->GetObjectives() : nullptr;
    return objectives ? objectives->GetStatus(objectiveID) : 0;
}

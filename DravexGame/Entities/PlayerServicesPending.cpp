#include "DravexGame/Entities/PlayerServicesPending.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"

bool GuiFeatureInputOption = false;
bool HudGlobals[6] = {false, true, true, true, true, true};

bool HasTilePatternSet(const TEntityDescription*) { return true; }

void ResetPlayerServicesPending() {
    SetGameGuiController(nullptr);
    GuiFeatureInputOption = false;
    ResetIslandTransfer();
}

namespace {
TLibVector<uint32_t>& MinionDescriptionsByClass(int32_t minionClass) {
    static TLibVector<uint32_t> table[5];
    return table[minionClass >= 0 && minionClass < 5 ? minionClass : 0];
}
} // namespace

void AddMinionDescriptionByClass(int32_t minionClass, uint32_t descriptionID) {
    TLibVector<uint32_t>& list = MinionDescriptionsByClass(minionClass);
    for (uint32_t id : list)
        if (id == descriptionID) return;
    if (list.size() < 16) list.push_back(descriptionID);
}

const TLibVector<uint32_t>& GetMinionDescriptionsByClass(int32_t minionClass) {
    return MinionDescriptionsByClass(minionClass);
}

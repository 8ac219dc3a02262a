#include "DravexGame/Entities/PlayerServicesPending.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

int32_t g_effectTasksDestroyed = 0;
TLibVector<uint32_t> g_openedEntries;

} // namespace

TCutSceneUIState& GetCutSceneUIState() {
    static TCutSceneUIState state;
    return state;
}

bool GuiFeatureInputOption = false;
bool HudGlobals[6] = {false, true, true, true, true, true};
bool GuiGlobalFeatureSwitch = true;

void TLightingManager::Release() {
    if (--mRefCount == 0) delete this;
}

TLightingBase* TLightingManager::FindSpecialLightControl(uint32_t key) const {
    auto found = mSpecialLightControls.find(key);
    return found == mSpecialLightControls.end() ? nullptr : found->second;
}

void DestroySpecialEffectTasks() {
    if (TSpecialEffectsGlobals* globals = GetSpecialEffectsGlobals()) globals->DestroyAll();
    ++g_effectTasksDestroyed;
}
int32_t GetSpecialEffectTasksDestroyed() { return g_effectTasksDestroyed; }

TIslandTransferPending& GetIslandTransfer() {
    static TIslandTransferPending transfer;
    return transfer;
}

bool LawAgenciesEnabled = false;
int32_t TotalNotorietyPending = 0;
int32_t GetTotalNotoriety() { return TotalNotorietyPending; }

void OpenGlossaryEntry(uint32_t id) { g_openedEntries.push_back(id); }
const TLibVector<uint32_t>& GetOpenedGlossaryEntries() { return g_openedEntries; }
void ClearOpenedGlossaryEntries() { g_openedEntries.clear(); }

bool HasTilePatternSet(const TEntityDescription*) { return true; }

bool MinionTrainable[13] = {true, true, true, true, true, true, true, true, true, true, true, true, true};

bool CanTrainMinionType(TPlayer*, int32_t typeIndex) {
    return typeIndex >= 0 && typeIndex < 13 && MinionTrainable[typeIndex];
}

void ResetPlayerServicesPending() {
    SetGameGuiController(nullptr);
    g_effectTasksDestroyed = 0;
    g_openedEntries.clear();
    GuiFeatureInputOption = false;
    GetIslandTransfer() = TIslandTransferPending();
    LawAgenciesEnabled = false;
    TotalNotorietyPending = 0;
    for (int i = 0; i < 13; ++i) {
        MinionTrainable[i] = true;
    }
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

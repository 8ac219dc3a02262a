#include "DravexGame/Entities/PlayerServicesPending.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

namespace {} // namespace

TCutSceneUIState& GetCutSceneUIState() {
    static TCutSceneUIState state;
    return state;
}

bool GuiFeatureInputOption = false;
bool HudGlobals[6] = {false, true, true, true, true, true};

namespace {

// A list's count: written as it is, read back only when it is plausible.
bool StreamCount(TIOAdapter& adapter, int32_t& count, int32_t written, const char* name) {
    count = written;
    adapter.StreamInt(count, name);
    if (adapter.GetWriting()) return true;
    constexpr int32_t kMostEntries = 1 << 16;
    if (adapter.IsBad() || count < 0 || count > kMostEntries) {
        adapter.SetBad();
        return false;
    }
    return true;
}

} // namespace

bool TEmpireStats::Stream(TIOAdapter& adapter) {
    for (int64_t& account : mAccounts) adapter.StreamInt64(account, "Account");
    int32_t count = 0;
    if (!StreamCount(adapter, count, int32_t(mStats.size()), "m_stats")) return false;
    if (adapter.GetWriting()) {
        for (auto& [stat, value] : mStats) {
            int32_t key = stat;
            adapter.StreamInt(key, "Stat");
            adapter.StreamInt(value, "Value");
        }
    } else {
        mStats.clear();
        for (int32_t i = 0; i < count && !adapter.IsBad(); ++i) {
            int32_t stat = 0, value = 0;
            adapter.StreamInt(stat, "Stat");
            adapter.StreamInt(value, "Value");
            mStats[stat] = value;
        }
    }
    return !adapter.IsBad();
}

TIslandTransferPending& GetIslandTransfer() {
    static TIslandTransferPending transfer;
    return transfer;
}

bool HasTilePatternSet(const TEntityDescription*) { return true; }

void ResetPlayerServicesPending() {
    SetGameGuiController(nullptr);
    GuiFeatureInputOption = false;
    GetIslandTransfer() = TIslandTransferPending();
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

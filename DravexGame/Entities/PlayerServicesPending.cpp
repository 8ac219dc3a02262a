#include "DravexGame/Entities/PlayerServicesPending.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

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

bool TAlertHistory::Stream(TIOAdapter& adapter, int32_t version) {
    bool writing = adapter.GetWriting();
    if (!writing) mLoadedVersion = version;
    int32_t count = 0;
    if (!StreamCount(adapter, count, int32_t(mEvents.size()), "m_history")) return false;
    if (!writing) mEvents.assign(size_t(count), TGameEvent());
    for (TGameEvent& event : mEvents) {
        if (adapter.IsBad()) break;
        bool visited = false;
        event.Stream(adapter);
        adapter.StreamBool(visited, "Visited");
    }
    // Nothing waits to be shown here: the pending lists are written empty and
    // read past.
    int32_t pending = 0;
    if (!StreamCount(adapter, pending, 0, "m_pending")) return false;
    for (int32_t i = 0; i < pending && !adapter.IsBad(); ++i) {
        TGameEvent event;
        bool visited = false;
        event.Stream(adapter);
        adapter.StreamBool(visited, "Visited");
    }
    if (version >= 2) {
        TLibVector<uint32_t> hintVideos;
        adapter.StreamLongVector(hintVideos, "m_pendingHintVids");
    }
    if (version >= 1) {
        if (!StreamCount(adapter, count, int32_t(mNewAlerts.size()), "m_newAlerts")) return false;
        if (!writing) mNewAlerts.assign(size_t(count), TNewAlert{0, 0});
        for (TNewAlert& alert : mNewAlerts) {
            if (adapter.IsBad()) break;
            adapter.StreamInt(alert.mKind, "Kind");
            adapter.StreamUnsignedInt(alert.mDescriptionID, "DescID");
        }
    }
    return !adapter.IsBad();
}

void TAlertHistory::PostLoad() {
    for (TGameEvent& event : mEvents) event.PostLoad();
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
bool WorldDominationFeature = false;
int32_t GetTotalNotoriety() { return TotalNotorietyPending; }

void OpenGlossaryEntry(uint32_t id) { g_openedEntries.push_back(id); }
const TLibVector<uint32_t>& GetOpenedGlossaryEntries() { return g_openedEntries; }
void ClearOpenedGlossaryEntries() { g_openedEntries.clear(); }

bool HasTilePatternSet(const TEntityDescription*) { return true; }

bool MinionTrainable[13] = {true, true, true, true, true, true, true, true, true, true, true, true, true};

bool CanTrainMinionType(TPlayer*, int32_t typeIndex) {
    return typeIndex >= 0 && typeIndex < 13 && MinionTrainable[typeIndex];
}

namespace {
TLibMap<uint32_t, int32_t>& WorldDominationCounts() {
    static TLibMap<uint32_t, int32_t> counts;
    return counts;
}
} // namespace

int32_t GetWorldDominationCount(uint32_t descriptionID) {
    auto found = WorldDominationCounts().find(descriptionID);
    return found != WorldDominationCounts().end() ? found->second : 0;
}

void SetWorldDominationCount(uint32_t descriptionID, int32_t count) { WorldDominationCounts()[descriptionID] = count; }

void ResetPlayerServicesPending() {
    SetGameGuiController(nullptr);
    g_effectTasksDestroyed = 0;
    g_openedEntries.clear();
    GuiFeatureInputOption = false;
    GetIslandTransfer() = TIslandTransferPending();
    LawAgenciesEnabled = false;
    TotalNotorietyPending = 0;
    WorldDominationFeature = false;
    WorldDominationCounts().clear();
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

#include "DravexGame/GUI/DialogsPending.h"

#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TMovieWindowDialog)
IMPLEMENT_CLASS_DERIVATION_1(TMovieWindowDialog, TDynamicTask, "DravexGame/GUI/DialogsPending.h")

std::vector<TMiniMapBlip>& GetMiniMapBlips() {
    static std::vector<TMiniMapBlip> blips;
    return blips;
}

void MiniMapAddBlip(int32_t kind, const TVector3& position) {
    GetMiniMapBlips().push_back(
        {kind, int32_t(std::lround(position.x * 0.5f)), int32_t(std::lround(position.y * 0.5f))});
}

int32_t GetMiniMapBlipCount(int32_t kind) {
    int32_t count = 0;
    for (const TMiniMapBlip& blip : GetMiniMapBlips()) count += blip.mKind == kind;
    return count;
}

void ResetMiniMapBlips() { GetMiniMapBlips().clear(); }

std::vector<bool>& GetObjectiveFeedbackCalls() {
    static std::vector<bool> calls;
    return calls;
}

void SetObjectiveFeedbackVisible(bool subObjective) { GetObjectiveFeedbackCalls().push_back(subObjective); }

namespace {
std::string& SuggestedSaveName() {
    static std::string name;
    return name;
}
} // namespace

void SetSuggestedSaveName(const char* name) { SuggestedSaveName() = name ? name : ""; }
const std::string& GetSuggestedSaveName() { return SuggestedSaveName(); }

std::vector<TGameEndingState>& GetPushedGameEndingStates() {
    static std::vector<TGameEndingState> states;
    return states;
}

void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float countdown) {
    GetPushedGameEndingStates().push_back({controller, mode, countdown});
}

void ResetObjectiveDialogsPending() {
    GetObjectiveFeedbackCalls().clear();
    SuggestedSaveName().clear();
    GetPushedGameEndingStates().clear();
}

/*
 * Keeps one running total of losses and passes it to a single replaceable listener after each
 * addition; clearing sets the total to 0 without calling the listener.
 */
#include "DravexGame/WorldMap/WorldMapAlertCounts.h"

#include <utility>

namespace {

int32_t g_Losses = 0;

std::function<void(int32_t)>& Listener() {
    static std::function<void(int32_t)> listener;
    return listener;
}

} // namespace

void AddWorldAttritionLosses(int32_t losses) {
    g_Losses += losses;
    if (Listener()) Listener()(g_Losses);
}

int32_t GetWorldAttritionLosses() { return g_Losses; }

void ClearWorldAttritionLosses() { g_Losses = 0; }

void SetWorldAttritionLossListener(std::function<void(int32_t total)> listener) { Listener() = std::move(listener); }

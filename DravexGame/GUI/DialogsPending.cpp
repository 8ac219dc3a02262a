#include "DravexGame/GUI/DialogsPending.h"

#include <cmath>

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

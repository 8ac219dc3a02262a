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

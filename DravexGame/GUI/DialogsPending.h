#pragma once
// The least of the game dialogs that the characters call until the dialogs
// are built: the minimap's blips for the current frame (kept so that tests
// see them) and the HUD's minion-count refresh flag.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

enum MiniMapBlipKind : int32_t {
    kBlipAgentWithTarget = 0,
    kBlipMinionLeft = 5,
    kBlipMinionIncapacitated = 6,
    kBlipAgentIncapacitated = 7,
    kBlipAgentRemoved = 8,
    kBlipGroupStealing = 9,
    kBlipObjectDestroyed = 10
};

// The game GUI controller's refresh bit for the HUD's minion count.
constexpr uint32_t kRefreshMinionCount = 0x100;

struct TMiniMapBlip {
    int32_t mKind;
    int32_t mColumn;
    int32_t mRow;
};
// A blip of the kind at the grid square of the position.
void MiniMapAddBlip(int32_t kind, const TVector3& position);
std::vector<TMiniMapBlip>& GetMiniMapBlips();
// How many blips of the kind were added since the last reset.
int32_t GetMiniMapBlipCount(int32_t kind);
void ResetMiniMapBlips();

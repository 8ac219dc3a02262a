/*
 * Keeps the minimap's blips and does the arithmetic for its zoom and icon placement. World code
 * adds blips by kind and position; they are stored as tiles with a remaining time, and
 * AgeMiniMapBlips counts them down and removes the expired ones. TMiniMapView::Make fixes centre,
 * zoom and rotation once, and PlaceAtTile then maps tiles to screen positions with them. A
 * separate flag tells whether the rooms need painting again.
 */
#include "DravexGame/GUI/Dialogs/MiniMap.h"

#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

TCVar<float> Minimap_ZoomRange_Min("Minimap_ZoomRange_Min",
                                   "Greatest camera height at which minimap is fully zoomed in, expressed as a "
                                   "proportion of the distance from min camera height to max camera height.",
                                   0.2f);
TCVar<float> Minimap_ZoomRange_Max("Minimap_ZoomRange_Max",
                                   "Smallest camera height at which minimap is fully zoomed out, expressed as a "
                                   "proportion of the distance from min camera height to max camera height.",
                                   0.6f);
TCVar<float> Minimap_Zoom_Max("Minimap_Zoom_Max", "Maximum zoom factor of the minimap (grid squares per pixel).",
                              0.95f);
TCVar<float> Minimap_Zoom_Min("Minimap_Zoom_Min", "Minimum zoom factor of the minimap (grid squares per pixel).", 0.3f);

namespace {

// Indexed directly by the blip kind, so the order must match the kind numbers. The number is the
// lifetime in seconds: kinds 5 and 6 share an icon, but the first stays for 5 seconds and the
// second goes at the next ageing.
const TMiniMapBlipKind kKinds[kMiniMapBlipKindCount] = {
    {"Icon_Combat", 0.0f, true},           {"Icon_Intruder", 0.0f, true},        {"Icon_Escape", 5.0f, true},
    {"Icon_RtnFromMission", 0.0f, true},   {"Icon_MinionDeserting", 0.0f, true}, {"Icon_MinionKilled", 5.0f, false},
    {"Icon_MinionKilled", 0.0f, false},    {"Icon_AgentKilled", 0.0f, false},    {"Icon_AgentKilled", 5.0f, false},
    {"Icon_ObjectStolen", 5.0f, true},     {"Icon_ObjectSabotage", 5.0f, true},  {"Icon_Fire", 0.0f, true},
    {"Icon_ObjectDestroyed", 5.0f, false}, {"Icon_SecurityLink_X", 0.0f, true},  {"Icon_SecurityLink_01", 0.0f, true},
    {"Icon_SecurityLink_02", 0.0f, true},  {"Icon_SecurityLink_03", 0.0f, true}, {"Icon_SecurityLink_04", 0.0f, true},
    {"Icon_SecurityLink_05", 0.0f, true},  {"Icon_SecurityLink_06", 0.0f, true}, {"Icon_SecurityLink_07", 0.0f, true},
    {"Icon_SecurityLink_08", 0.0f, true},
};

// Set at the start, so that the first drawing paints the rooms.
bool g_RoomsChanged = true;

} // namespace

void MarkMiniMapRoomsChanged() { g_RoomsChanged = true; }
bool AreMiniMapRoomsChanged() { return g_RoomsChanged; }
void ClearMiniMapRoomsChanged() { g_RoomsChanged = false; }

// Out-of-range kinds are clamped to the nearest entry here, whereas MiniMapAddBlip ignores them.
const TMiniMapBlipKind& GetMiniMapBlipKind(int32_t kind) {
    return kKinds[std::clamp(kind, 0, int32_t(kMiniMapBlipKindCount) - 1)];
}

// A tile is two world units wide and centred on an even coordinate. 3.0 gives 1.5 and so tile 2;
// 5.0 gives 2.5 and also tile 2.
int32_t GetMiniMapTile(float coordinate) {
    // The default rounding mode rounds halves to even.
    return int32_t(std::nearbyint(coordinate * 0.5f));
}

TLibVector<MiniMapBlip>& GetMiniMapBlips() {
    static TLibVector<MiniMapBlip> blips;
    return blips;
}

void MiniMapAddBlip(int32_t kind, const TVector3& position) {
    if (kind < 0 || kind >= kMiniMapBlipKindCount) return;
    // Comes before the other uses of the world grid, which need it to exist.
    if (!HasWorldGrid() || GetWorldGrid().IsLoading()) return;
    // Nothing draws a blip while the application shuts down or the level's
    // scene is hidden, and only a drawn blip ages away.
    const TGameConfig* config = GetGameConfig();
    if ((config && config->GameTeardown) || !IsRenderWorldVisible(&GetWorldGrid().GetScene())) return;
    const int32_t x = GetMiniMapTile(position.x);
    const int32_t y = GetMiniMapTile(position.y);
    TWorldLayout& grid = GetWorldGrid();
    if (x < 0 || y < 0 || x >= grid.GetWidth() || y >= grid.GetHeight()) return;
    GetMiniMapBlips().push_back({kind, x, y, kKinds[kind].mSeconds});
}

// Subtracts first and removes at zero or below, so a blip with a lifetime of 0 has to be added
// again after each ageing to stay visible.
void AgeMiniMapBlips(float seconds) {
    auto& blips = GetMiniMapBlips();
    for (MiniMapBlip& blip : blips) blip.mSecondsLeft -= seconds;
    blips.erase(std::remove_if(blips.begin(), blips.end(), [](const MiniMapBlip& b) { return b.mSecondsLeft <= 0.0f; }),
                blips.end());
}

// maxHeight must differ from minHeight, and the range's lower bound must not exceed its upper one,
// as std::clamp requires. With the default settings a camera halfway up gives 0.3 + 0.5 * 0.65 =
// 0.625 tiles per pixel.
float GetMiniMapZoom(float cameraHeight, float minHeight, float maxHeight) {
    float t = (cameraHeight - minHeight) / (maxHeight - minHeight);
    t = std::clamp(t, float(Minimap_ZoomRange_Min), float(Minimap_ZoomRange_Max));
    return Minimap_Zoom_Min + t * (Minimap_Zoom_Max - Minimap_Zoom_Min);
}

TMiniMapView TMiniMapView::Make(int32_t centreX, int32_t centreY, float zoom, float heading, float pixelWidth,
                                float pixelHeight, float screenHeight) {
    TMiniMapView view;
    view.mCentreX = float(centreX);
    view.mCentreY = float(centreY);
    view.mZoom = zoom;
    // Left and top are in tiles: at zoom 0.5 a map 200 pixels wide covers 100 tiles and begins 50
    // before the centre.
    view.mLeft = view.mCentreX - zoom * pixelWidth * 0.5f;
    view.mTop = view.mCentreY - zoom * pixelHeight * 0.5f;
    view.mSin = std::sin(-heading);
    view.mCos = std::cos(-heading);
    view.mScreenHeight = screenHeight;
    // Both sizes are expressed in screen heights, so 200 pixels on a screen 1000 high are 0.2.
    // PlaceAtTile returns positions in the same unit.
    view.mWidth = pixelWidth / screenHeight;
    view.mHeight = pixelHeight / screenHeight;
    return view;
}

// Rotates the tile's offset about the map centre, then converts it. When it returns false,
// position is left unchanged.
bool TMiniMapView::PlaceAtTile(float tileX, float tileY, float widthTiles, float heightTiles, bool keepAtEdge,
                               TVector2& position) const {
    const float dx = tileX - mCentreX, dy = tileY - mCentreY;
    const float rx = dx * mCos - dy * mSin;
    const float ry = dx * mSin + dy * mCos;
    // Tiles per screen height, the divisor that turns tile distances into screen units: 1000
    // pixels at zoom 0.5 make 500.
    const float scale = mScreenHeight * mZoom;
    // The x axis is mirrored. With the numbers above, an unrotated tile 10 to the positive side of
    // the centre lands at 0.2 - 60 / 500 = 0.08, left of the middle at 0.1.
    float px = mWidth - (mCentreX + rx - mLeft) / scale;
    float py = (mCentreY + ry - mTop) / scale;
    const float hx = widthTiles / (2.0f * scale), hy = heightTiles / (2.0f * scale);
    // Tests the whole icon, not just its centre, by keeping half its size from the borders.
    const bool inside = hx <= px && px <= mWidth - hx && hy <= py && py <= mHeight - hy;
    if (!inside) {
        if (!keepAtEdge) return false;
        // This form is defined even for an icon wider than the map, where the lower limit exceeds
        // the upper and std::clamp would not be allowed.
        px = std::min(std::max(px, hx), mWidth - hx);
        py = std::min(std::max(py, hy), mHeight - hy);
    }
    position = TVector2(px, py);
    return true;
}

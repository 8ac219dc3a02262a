#pragma once
// The minimap's model: the blips other parts of the game post (a static
// list, aged by the minimap as it draws them), the zoom that follows the
// camera height and the placing of a picture at a tile inside the turned,
// x-mirrored map (pictures of some blip kinds stay on the rim when their
// tile lies outside).
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

enum MiniMapBlipKinds : int32_t {
    kMiniMapBlipCombat = 0,
    kMiniMapBlipIntruder = 1,
    kMiniMapBlipEscape = 2,
    kMiniMapBlipReturnFromMission = 3,
    kMiniMapBlipMinionDeserting = 4,
    kMiniMapBlipMinionKilled = 5,
    kMiniMapBlipMinionIncapacitated = 6,
    kMiniMapBlipAgentIncapacitated = 7,
    kMiniMapBlipAgentKilled = 8,
    kMiniMapBlipObjectStolen = 9,
    kMiniMapBlipObjectSabotage = 10,
    kMiniMapBlipFire = 11,
    kMiniMapBlipObjectDestroyed = 12,
    kMiniMapBlipSecurityLink = 13, // + the security ID 0 to 8
    kMiniMapBlipKindCount = 22,
};

struct MiniMapBlip {
    int32_t mKind;
    int32_t mTileX;
    int32_t mTileY;
    float mSecondsLeft;
};

// The kind's picture name in "MiniMapIcons.is", the life a new blip gets
// (0: one drawing) and whether it stays on the rim outside the map.
struct TMiniMapBlipKind {
    const char* mPicture;
    float mSeconds;
    bool mKeepAtEdge;
};
const TMiniMapBlipKind& GetMiniMapBlipKind(int32_t kind);

// The tile of a world coordinate: half of it, to the nearest integer with
// halves to even.
int32_t GetMiniMapTile(float coordinate);

// A blip of the kind (0 to 21) at the position's tile; dropped while a
// level loads and when the tile lies outside the grid.
void MiniMapAddBlip(int32_t kind, const TVector3& position);
TLibVector<MiniMapBlip>& GetMiniMapBlips();
// After the blips were drawn: each loses the seconds; those at or below 0
// go.
void AgeMiniMapBlips(float seconds);

// Set when a room is made or goes: the minimap repaints its room picture on
// its next drawing.
void MarkMiniMapRoomsChanged();
bool AreMiniMapRoomsChanged();
void ClearMiniMapRoomsChanged();

// Grid squares a pixel at the camera height, between the configured
// lowest and highest camera heights.
float GetMiniMapZoom(float cameraHeight, float minHeight, float maxHeight);

// Where the map stands this frame (tiles, sprite units).
struct TMiniMapView {
    float mCentreX = 0.0f, mCentreY = 0.0f;
    float mLeft = 0.0f, mTop = 0.0f;
    float mZoom = 1.0f;
    float mSin = 0.0f, mCos = 1.0f; // of minus the heading
    float mWidth = 0.0f, mHeight = 0.0f;
    float mScreenHeight = 768.0f;

    // The view of a camera at the centre tile, height's zoom and heading
    // (the camera's goal heading plus a quarter turn), for a control of the
    // pixel size.
    static TMiniMapView Make(int32_t centreX, int32_t centreY, float zoom, float heading, float pixelWidth,
                             float pixelHeight, float screenHeight);
    // The centre of a picture of the size in tiles at the tile, inside the
    // control (sprite units from its minimum corner); false when it lies
    // outside and is not kept on the rim.
    bool PlaceAtTile(float tileX, float tileY, float widthTiles, float heightTiles, bool keepAtEdge,
                     TVector2& position) const;
};

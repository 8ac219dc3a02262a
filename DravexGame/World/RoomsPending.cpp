#include "DravexGame/World/RoomsPending.h"

#include "DravexGame/World/WorldLayout.h"

TPatternSet* GetRoomPatternSet(const TEntRoom*) { return nullptr; }

uint32_t GetRoomTileSetID(const TEntity*) { return 0; }

TEntity* FindBuildOrderForTile(const TGridTile*) { return nullptr; }

bool IsLineSensorTriggeredAround(const TVector3&) { return false; }

void RemoveTileFromRoom(TEntRoom*, TGridTile* tile) {
    if (tile) tile->SetRoom(nullptr);
}

void AssignFreeTilesToDefaultRooms() {}

void RetileArea(int, int, int, int, bool) {}

void NotifyRoomObjectPlaced(TEntRoom*, TEntity*) {}

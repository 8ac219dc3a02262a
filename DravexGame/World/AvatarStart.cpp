// The avatar at the start of a level: the one the level names, or a new one
// of the configured kind on a free tile of the player's strong room.
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"

#include <limits>
#include <vector>

namespace {

constexpr int kAnyRoomType = 30;
// How far, in tiles, a full room looks for a free tile nearby.
constexpr int kRoomSearchRadius = 5;

} // namespace

TGridTile* FindAvatarStartTile(int roomType) {
    TWorldLayout& grid = GetWorldGrid();
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    TEntRoom* lastSeen = nullptr;
    TGridTile* found = nullptr;
    for (TEntRoom* room : GetAllRooms()) {
        if (!room->IsActive() || room->GetPlayer() != player) continue;
        if (roomType != kAnyRoomType && room->GetRoomType() != roomType) continue;
        lastSeen = room;
        // A later room's empty tile replaces an earlier room's.
        for (TGridTile* tile : room->GetTiles()) {
            if (tile->mOccupant) continue;
            std::vector<TEntity*> lying;
            grid.FindEntitiesInBucketAt(tile->mCentre, ET_Item, lying); // characters are items too
            if (lying.empty()) {
                found = tile;
                break;
            }
        }
    }
    if (!found && lastSeen)
        found = grid.FindNearestFreeTile(lastSeen->GetPosition(), lastSeen->GetPosition(), kRoomSearchRadius);
    if (!found) {
        const TVector3 origin(0.0f, 0.0f, 0.0f);
        found = grid.FindNearestFreeTile(origin, origin, std::numeric_limits<int32_t>::max());
    }
    return found;
}

void PlaceAvatar() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    TGameConfig* config = GetGameConfig();
    if (!player) return;
    if (player->GetDravexEntityID() != 0) {
        TEntity* avatar = FindEntity(player->GetDravexEntityID());
        if (config && avatar && avatar->GetDescription())
            config->AvatarChoice = int(avatar->GetDescription()->GetDescriptionID());
        return;
    }
    if (!config) return;
    TGridTile* tile = FindAvatarStartTile(RoomStrongRoom);
    if (!tile) return;
    TEntity* avatar =
        CreateEntity(uint32_t(config->AvatarChoice), tile->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    if (!avatar) return;
    avatar->AddToGame(player);
    player->SetDravexEntityID(avatar->GetEntityID());
}

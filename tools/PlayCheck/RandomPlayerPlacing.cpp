// The random player's moves aimed at what a base's things go through when
// they change place: agents landed beside a crawl-space hatch (the crawl
// through to the far end no walk reaches), a placed object or one awaiting
// its crate moved through the object's menu, a room deleted round the
// characters and crates in it, and the island transfer that carries the
// objects to a depot, late in a run.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <map>

namespace playcheck {

namespace {

bool IsHatch(const TEntity* entity) {
    const TEntityDescription* description = entity->GetDescription();
    const uint32_t id = description ? description->GetDescriptionID() : 0u;
    return id == kCrawlHatch || id == kCrawlHatchOutdoor;
}

// An object of the player's he may move: placed (status 0) or awaiting its
// crate (status 7).
bool IsMovable(TEntity* entity) {
    auto* object = static_cast<TEntObject*>(entity);
    const int32_t status = object->GetStatus();
    return entity->GetPlayer() == LocalPlayer() && (status == 0 || status == 7) && object->CanPlayerMove();
}

std::string TileText(float at) { return std::to_string(int(at / 2.0f)); }

} // namespace

// A search group of one to three agents landed on the square beside a
// crawl-space hatch (the console's Add, DF_AddInstant set for the call):
// standing in the hatch's area, they crawl to the far end of the crawl
// space when no walk reaches it.
bool TRandomPlayer::CrawlAtHatch(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> hatches;
    for (TEntity* entity : EntitiesOfType(ET_Object))
        if (IsHatch(entity)) hatches.push_back(entity);
    if (hatches.size() < 2) return false;
    const TVector3& at = hatches[size_t(Below(int(hatches.size())))]->GetPosition();
    const std::string x = std::to_string(int(at.x / 2.0f) + 1), y = TileText(at.y);
    out.push_back({first, LookAt(at.x, at.y)});
    out.push_back({first + 2, "type DF_AddInstant 1"});
    out.push_back({first + 3, "type Add " + std::to_string(1 + Below(3)) + " 700 14400 i " + x + " " + y});
    out.push_back({first + 4, "type DF_AddInstant 0"});
    return true;
}

// One of the player's objects right-clicked, moved (the menu's move button)
// and put down by the left button on a free square: two of its own room's,
// then one of any room (the first that fits ends the move). An object in
// use and one awaiting its crate are taken as often as not while there are
// any: the first moves from under its user, the second is placed anew while
// its crate is on the way.
bool TRandomPlayer::MovePlacedObject(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> objects, busy;
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        if (!IsMovable(entity) || IsHatch(entity)) continue;
        objects.push_back(entity);
        auto* object = static_cast<TEntObject*>(entity);
        if (object->IsInUse() || object->GetStatus() == 7) busy.push_back(entity);
    }
    if (!busy.empty() && Below(2)) objects.swap(busy);
    std::vector<TEntRoom*> rooms = FloorRooms();
    if (objects.empty() || rooms.empty()) return false;
    TEntity* object = objects[size_t(Below(int(objects.size())))];
    const TVector3& at = object->GetPosition();
    TGridTile* tile = WorldToTile(at);
    TEntRoom* own = tile ? tile->GetRoom() : nullptr;
    std::vector<TGridTile*> near = own ? FreeTiles(own) : std::vector<TGridTile*>{};
    std::vector<TGridTile*> far = FreeTiles(rooms[size_t(Below(int(rooms.size())))]);
    if (near.empty()) near = far;
    if (near.empty()) return false;
    out.push_back({first, LookAt(at.x, at.y)});
    // Clicked once the view has come to it (the clicks begin four frames
    // after the frame given).
    const int shown = first + kViewSettles;
    RightClickEntity(shown - 4, object->GetEntityID(), out);
    out.push_back({shown + 5, "click m_objMove"});
    int frame = shown + 7;
    for (int i = 0; i < 3; ++i, frame += 3) {
        const std::vector<TGridTile*>& from = i < 2 || far.empty() ? near : far;
        const TVector3& to = from[size_t(Below(int(from.size())))]->mCentre;
        Press(frame, Point(to.x, to.y, 0.0f), 0, out);
    }
    return true;
}

// A room holding a character or a crate deleted from its menu: one holding
// both when there is one. The room is filled in round them.
bool TRandomPlayer::DeleteRoomWithOccupants(int first, std::vector<TMoveLine>& out) {
    // Per room: 1 for a character in it, 2 for an item that is not one.
    std::map<TEntRoom*, int> held;
    for (TEntity* entity : EntitiesOfType(ET_Item))
        if (TEntRoom* room = DeletableRoomAt(entity->GetPosition()))
            held[room] |= dynamic_cast<TEntCharacter*>(entity) ? 1 : 2;
    std::vector<TEntRoom*> any, both;
    for (TEntRoom* room : FloorRooms()) {
        auto found = held.find(room);
        if (found == held.end()) continue;
        any.push_back(room);
        if (found->second == 3) both.push_back(room);
    }
    if (!both.empty()) any.swap(both);
    return !any.empty() && DeleteRoom(first, any[size_t(Below(int(any.size())))], out);
}

// A character on his way through a crawl space (the queued crawl holds him
// from the walk to the hatch to his climbing out, out of the game between),
// an object being moved or carried to a depot by a minion, a room being
// deleted round a character or an item.
void TRandomPlayer::PlacingScenes(std::vector<std::string>& scenes) {
    bool crawling = false;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (character && !character->IsDestroyed() && character->FindActionOfType(kActionCrawlTo)) crawling = true;
    });
    if (crawling) scenes.push_back("crawling");
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders()) {
            if (order->GetAssignedCount() == 0) continue;
            if (order->GetOrderType() == 10) scenes.push_back("object-moving");
            if (order->GetOrderType() == 43) scenes.push_back("object-to-depot");
        }
    for (TEntity* entity : EntitiesOfType(ET_Item)) {
        TGridTile* tile = WorldToTile(entity->GetPosition());
        TEntRoom* room = tile ? tile->GetRoom() : nullptr;
        if (room && room->IsDeletionPending())
            scenes.push_back(dynamic_cast<TEntCharacter*>(entity) ? "room-deleted-round-character"
                                                                  : "room-deleted-round-item");
    }
}

} // namespace playcheck

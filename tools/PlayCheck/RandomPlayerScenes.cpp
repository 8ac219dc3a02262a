// The random player's moves aimed at the moments a base's holders change
// under what they hold: a depot sold while money waits in a purchase or a
// mission gathers at its spawn point, a crowded room deleted, a freezer
// rack filled and emptied, objects placed from the furnishing menu, an
// object destroyed while it is being built.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace playcheck {

namespace {

// The frame, counted from a move's first, by which a room's menu opened by
// OpenRoomMenu is shown.
constexpr int kRoomMenuShown = kViewSettles + 5;

// The depot a waiting world-map mission gathers its minions at: its order's
// spawn point's, or that of the spawn point whose transport it waits for.
TEntity* MissionDepot() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager || manager->IsDestroyed()) return nullptr;
    TEntSpawn* spawn = manager->GetWaitingForSpawn();
    if (!spawn && manager->GetMissionOrder()) spawn = manager->GetMissionOrder()->GetSpawnPoint();
    return spawn ? spawn->GetLinkedDepotEntity() : nullptr;
}

// The spawn point a world-map mission holds minions at (the one whose
// transport its gathered minions wait for, or its order's while the order
// lists minions), standing or gone; 0 for none.
uint32_t MissionSpawnID() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager || manager->IsDestroyed()) return 0;
    if (const uint32_t waiting = manager->GetWaitingForSpawnID()) return waiting;
    TMissionOrder* mission = manager->GetMissionOrder();
    return mission && !mission->GetAssignedMinions().empty() ? mission->GetSpawnPointID() : 0;
}

// A depot marked to be sold: the Delete key again would take the mark off.
bool IsMarkedForSale(TEntity* depot) { return static_cast<TEntObject*>(depot)->GetStatus() == 3; }

// What an order works on: its target, the character it looks after, the
// object it ships or the rack it takes a bag from.
uint32_t OrderSubject(TMinionOrder* order) {
    const TEntity* target = order->GetTargetEntity();
    if (auto* held = dynamic_cast<TIncapacitatedCharacterOrder*>(order); held && !target)
        target = held->GetIncapacitated();
    if (auto* shipping = dynamic_cast<TMoveObjectToDepotOrder*>(order); shipping && !target)
        target = shipping->GetObject();
    if (auto* retrieval = dynamic_cast<TRetrieveFromRackOrder*>(order); retrieval && !target)
        target = retrieval->GetRack();
    return target ? target->GetEntityID() : 0u;
}

// How an order's subject came out of it: a character dead or alive, an
// object's status, where an item lies or who carries it, or gone.
std::string SubjectState(uint32_t id) {
    TEntity* subject = id ? FindEntity(id) : nullptr;
    char text[64] = "gone";
    if (auto* character = dynamic_cast<TEntCharacter*>(subject); character && !character->IsDestroyed())
        std::snprintf(text, sizeof text, "%s", character->GetHealth() <= 0.0f ? "dead" : "alive");
    else if (auto* object = dynamic_cast<TEntObject*>(subject); object && !object->IsDestroyed())
        std::snprintf(text, sizeof text, "status %d", int(object->GetStatus()));
    else if (auto* item = dynamic_cast<TEntItem*>(subject); item && !item->IsDestroyed() && item->IsCarried())
        std::snprintf(text, sizeof text, "carried by %u", item->GetCarrier()->GetEntityID());
    else if (subject && !subject->IsDestroyed())
        std::snprintf(text, sizeof text, "at %.0f %.0f", double(subject->GetPosition().x),
                      double(subject->GetPosition().y));
    return text;
}

} // namespace

std::vector<TEntRoom*> FloorRooms() {
    std::vector<TEntRoom*> out;
    for (TEntRoom* room : GetAllRooms())
        if (room && !room->IsDestroyed() && room->GetRoomType() < 21 && !room->IsDeletionPending()) out.push_back(room);
    return out;
}

std::vector<TGridTile*> FreeTiles(const TEntRoom* room) {
    std::vector<TGridTile*> free;
    for (TGridTile* tile : room->GetTiles())
        if (!tile->GetOccupantOfType(ET_Object)) free.push_back(tile);
    return free;
}

bool TRandomPlayer::IsWorldShown() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller && controller->GetUIState(-1) == &GetDefaultUIState();
}

// The floor of a room right-clicked on a free square of it (a character's
// own square would open his menu), after a left click there lets go of what
// was selected, once the view has come to the square (a room across the
// island was still off the screen five frames after the Goto); the room's
// menu is shown by kRoomMenuShown.
bool TRandomPlayer::OpenRoomMenu(int first, const TEntRoom* room, std::vector<TMoveLine>& out) {
    std::vector<TGridTile*> free = FreeTiles(room);
    if (free.empty()) return false;
    const TVector3 at = free[size_t(Below(int(free.size())))]->mCentre;
    out.push_back({first, LookAt(at.x, at.y)});
    Press(first + kViewSettles, Point(at.x, at.y, 0.0f), 0, out);
    Press(first + kViewSettles + 2, Point(at.x, at.y, 0.0f), 1, out);
    return true;
}

// A press and release of the button with the pointer on the point in the
// frame of each: the camera may still be gliding to it.
void TRandomPlayer::Press(int frame, const std::string& at, int button, std::vector<TMoveLine>& out) {
    const std::string pressed = "button " + std::to_string(button);
    out.push_back({frame, at});
    out.push_back({frame, pressed + " down"});
    out.push_back({frame + 1, at});
    out.push_back({frame + 1, pressed + " up"});
}

// A room's deletion started from its menu and confirmed.
bool TRandomPlayer::DeleteRoom(int first, const TEntRoom* room, std::vector<TMoveLine>& out) {
    if (!OpenRoomMenu(first, room, out)) return false;
    out.push_back({first + kRoomMenuShown, "click m_startDeletion"});
    out.push_back({first + kRoomMenuShown + 2, "click YesButton"});
    return true;
}

// A depot selected and sold (the Delete key; the console's level design
// mode, as no menu offers it) while a purchase's money waits
// in the depots' list or a world-map mission gathers at its spawn point:
// the mission's depot when there is one, else any of the player's.
bool TRandomPlayer::SellDepot(int first, std::vector<TMoveLine>& out) {
    TEntity* depot = MissionDepot();
    if (!depot || depot->GetPlayer() != LocalPlayer() || depot->IsDestroyed() || IsMarkedForSale(depot)) {
        if (TEntDepot::GetPurchases().empty()) return false;
        std::vector<TEntity*> depots;
        for (TEntity* entity : EntitiesOfType(ET_Depot))
            if (entity->GetPlayer() == LocalPlayer()) depots.push_back(entity);
        if (depots.empty()) return false;
        depot = depots[size_t(Below(int(depots.size())))];
    }
    // The player may not select a depot: the level designer's mode, on for
    // the move alone, lets him (a branch is taken between moves).
    out.push_back({first, "type DF_LevelDesign 1"});
    SelectAndDelete(first, depot, out);
    out.push_back({first + 8, "type DF_LevelDesign 0"});
    return true;
}

namespace {

// Whether the player has a depot to spare: the last one may not be sold.
bool HasDepotToSpare() {
    int depots = 0;
    for (TEntity* entity : EntitiesOfType(ET_Depot)) depots += entity->GetPlayer() == LocalPlayer();
    return depots >= 2;
}

} // namespace

// While a world-map mission holds minions at the spawn point of one of the
// player's depots that may be sold and is not being sold yet, the moment
// to sell it.
bool TRandomPlayer::IsMissionDepotForSale() {
    TEntity* depot = MissionDepot();
    return depot && depot->GetPlayer() == LocalPlayer() && !depot->IsDestroyed() && !IsMarkedForSale(depot) &&
           MissionSpawnID() != 0 && HasDepotToSpare();
}

// Whether no world-map mission holds minions yet while the player has a
// depot to spare: a mission asked for now may gather at a depot that can be
// sold under it.
bool TRandomPlayer::IsMissionWanted() { return MissionSpawnID() == 0 && HasDepotToSpare(); }

// The room holding the most characters deleted: each is sent out of it,
// several of them to the same tiles.
bool TRandomPlayer::DeleteCrowdedRoom(int first, std::vector<TMoveLine>& out) {
    std::map<TEntRoom*, int> counts;
    for (TEntity* character : EntitiesOfType(ET_Character)) {
        if (TEntRoom* room = DeletableRoomAt(character->GetPosition())) ++counts[room];
    }
    TEntRoom* crowded = nullptr;
    int most = 1;
    for (TEntRoom* room : FloorRooms()) {
        auto found = counts.find(room);
        if (found != counts.end() && found->second > most) crowded = room, most = found->second;
    }
    return crowded && DeleteRoom(first, crowded, out);
}

// A freezer rack's body bag taken off it; with none on a rack, a prisoner
// killed so that his body bag is carried to one.
bool TRandomPlayer::EmptyOrFillRack(int first, std::vector<TMoveLine>& out) {
    return SendBodyBag(first, out) || DealWithPrisoner(first, out, true);
}

// A room's furnishing menu (its objects or its traps) opened; the next move
// chooses one of the items of its list, once the list has slid in, and
// places it on a free square of the room.
bool TRandomPlayer::PlaceFromMenu(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntRoom*> rooms = FloorRooms();
    if (rooms.empty()) return false;
    TEntRoom* room = rooms[size_t(Below(int(rooms.size())))];
    std::vector<TGridTile*> free = FreeTiles(room);
    if (free.empty()) return false;
    // The research gives the player what he may build, later than a run
    // plays; the console gives it sooner, once a run.
    if (!mGaveAll) out.push_back({first, "type GiveAll"});
    mGaveAll = true;
    if (!OpenRoomMenu(first, room, out)) return false;
    out.push_back({first + kRoomMenuShown, Below(2) ? "click m_objects" : "click m_traps"});
    // Three squares: the item may not fit the first.
    mPlaceAt.clear();
    for (int i = 0; i < 3; ++i) {
        const TVector3 at = free[size_t(Below(int(free.size())))]->mCentre;
        mPlaceAt.push_back({at.x, at.y});
    }
    mPlaceWaits = 0;
    return true;
}

// The list slides in for a second or two: the player waits for its items
// (no move), a few seconds at most.
void TRandomPlayer::PlaceChosenItem(int first, std::vector<TMoveLine>& out) {
    std::vector<std::string> items;
    for (const std::string& name : ShownButtonNames())
        if (name.rfind("Item[", 0) == 0) items.push_back(name);
    if (items.empty()) {
        if (++mPlaceWaits > 30) mPlaceAt.clear();
        return;
    }
    out.push_back({first, "click " + items[size_t(Below(int(items.size())))]});
    int frame = first + 2;
    for (const auto& [x, y] : mPlaceAt) {
        Press(frame, Point(x, y, 0.0f), 0, out);
        frame += 3;
    }
    mPlaceAt.clear();
}

// An object being built while its minion brings or unpacks the crate: one
// still to be bought or moved sold (the Delete key), one being unpacked
// (which the player may not sell) with its room deleted around it.
bool TRandomPlayer::DestroyWhileBuilt(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> waiting, unpacking;
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        if (entity->GetPlayer() != LocalPlayer()) continue;
        const int32_t status = static_cast<TEntObject*>(entity)->GetStatus();
        if (status == 4) unpacking.push_back(entity);
        if (status == 7 || status == 8) waiting.push_back(entity);
    }
    if (!unpacking.empty() && (waiting.empty() || Below(2))) {
        TEntRoom* room = DeletableRoomAt(unpacking[size_t(Below(int(unpacking.size())))]->GetPosition());
        return room && DeleteRoom(first, room, out);
    }
    if (waiting.empty()) return false;
    SelectAndDelete(first, waiting[size_t(Below(int(waiting.size())))], out);
    return true;
}

// The orders the aimed moves start, whose taking up and end a run shows
// (the first few of each kind): arm, delete object, move object, move
// item, torture, kill prisoner, delete room, remove body bag, retrieve from
// rack, move object to depot.
void TRandomPlayer::NoteOrders(int frame) {
    static const int32_t kWatched[] = {0, 5, 10, 17, 18, 28, 38, 41, 42, 43};
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    for (auto it = mWatchedOrders.begin(); it != mWatchedOrders.end();) {
        if (manager->FindOrder(it->first)) {
            ++it;
            continue;
        }
        std::printf("order %d ended %d %d, subject %u %s\n", frame, int(it->second.first), int(it->first),
                    it->second.second, SubjectState(it->second.second).c_str());
        it = mWatchedOrders.erase(it);
    }
    for (TMinionOrder* order : manager->GetOrders()) {
        const int32_t kind = order->GetOrderType();
        if (order->GetAssignedCount() == 0 || mWatchedOrders.count(order->GetOrderID()) ||
            mOrderKindsTaken[kind] >= kOrdersNotedOfAKind ||
            std::find(std::begin(kWatched), std::end(kWatched), kind) == std::end(kWatched))
            continue;
        ++mOrderKindsTaken[kind];
        const uint32_t subject = OrderSubject(order);
        mWatchedOrders[order->GetOrderID()] = {kind, subject};
        std::printf("order %d started %d %s %d, subject %u\n", frame, int(kind), order->GetName().GetData(),
                    int(order->GetOrderID()), subject);
    }
}

namespace {

// The centre of the square a device stands on.
TVector3 DeviceSquare(TEntity* device) {
    std::vector<TGridTile*>& tiles = static_cast<TEntObject*>(device)->GetCoveredTiles();
    return tiles.empty() ? device->GetPosition() : tiles.front()->mCentre;
}

// The player's devices of a link network that stand on their squares
// (link mode finds a device by its square).
std::vector<TEntity*> LinkableDevices() {
    std::vector<TEntity*> devices;
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        auto* object = static_cast<TEntObject*>(entity);
        if (object->GetPlayer() == LocalPlayer() && object->GetTrapNetworkNode() && !object->GetCoveredTiles().empty())
            devices.push_back(entity);
    }
    return devices;
}

} // namespace

// Two of the player's devices linked in link mode: the source selected
// (which opens the mode), its square clicked on the links' plane (it
// becomes the source) and the other's square (the link is made, or
// taken away again when they are linked already).
bool TRandomPlayer::LinkDevices(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> devices = LinkableDevices();
    if (devices.size() < 2) return false;
    auto* source = static_cast<TEntObject*>(devices[size_t(Below(int(devices.size())))]);
    std::vector<TEntity*> targets;
    for (TEntity* device : devices) {
        auto* other = static_cast<TEntObject*>(device);
        if (other != source && (source->CanLinkTo(other) || other->CanLinkTo(source))) targets.push_back(device);
    }
    if (targets.empty()) return false;
    TEntity* target = targets[size_t(Below(int(targets.size())))];
    const TVector3 from = DeviceSquare(source), to = DeviceSquare(target);
    const float plane = TLinkIconOverlay::kPlaneHeight;
    out.push_back({first, LookAt(from.x, from.y)});
    Press(first + 4, "point " + std::to_string(source->GetEntityID()), 0, out);
    Press(first + 7, Point(from.x, from.y, plane), 0, out);
    Press(first + 10, Point(to.x, to.y, plane), 0, out);
    return true;
}

// A depot being sold while it holds what a purchase or a mission waits on,
// purchases with no depot left, a rack's bag being taken off it, an object
// being unpacked.
void TRandomPlayer::HolderScenes(std::vector<std::string>& scenes) {
    const bool purchases = !TEntDepot::GetPurchases().empty();
    TEntity* missionDepot = MissionDepot();
    bool depots = false;
    for (TEntity* depot : EntitiesOfType(ET_Depot)) {
        depots = true;
        if (static_cast<TEntObject*>(depot)->GetStatus() == 3 && (purchases || depot == missionDepot))
            scenes.push_back("depot-sold");
    }
    if (purchases && !depots) scenes.push_back("purchases-without-depot");
    for (TEntity* entity : EntitiesOfType(ET_FreezerRack))
        if (!static_cast<TEntFreezerRack*>(entity)->GetRetrieveOrders().empty()) scenes.push_back("rack-retrieve");
    for (TEntity* entity : EntitiesOfType(ET_Object))
        if (static_cast<TEntObject*>(entity)->GetStatus() == 4) scenes.push_back("unpacking");
    // A minion on his way to take a weapon from a rack.
    for (const TEquipmentRecord& record : TEquipmentSupply::GetRecords())
        if (record.mReserved > 0) scenes.push_back("rack-taking:" + std::to_string(record.mEquipmentID));
    for (TEntity* device : LinkableDevices())
        if (!static_cast<TEntObject*>(device)->GetTrapNetworkNode()->GetOutgoingLinks().empty())
            scenes.push_back("linked:" + std::to_string(device->GetDescription()->GetDescriptionID()));
}

// The rocket cave at work: a crate of mined resource carried to its
// entrance for a structure ordered, a structure's last crate taken in (the
// cave builds it), slaves working down in the cave, each kind of set piece
// standing.
void TRandomPlayer::CaveScenes(std::vector<std::string>& scenes) {
    TEntRocketCave* cave = GetCurrentRocketCave();
    if (!cave || cave->IsDestroyed()) return;
    for (const TOrderedCaveStructure& structure : cave->GetOrderedStructures())
        for (const TOrderedCaveStructure::TEnRoute& entry : structure.mEnRoute)
            if (entry.mItem && entry.mItem->IsCarried()) scenes.push_back("cave-crate-carried");
    const size_t ordered = cave->GetOrderedStructures().size();
    if (ordered < mCaveOrdered) scenes.push_back("cave-structure-built");
    mCaveOrdered = ordered;
    if (cave->GetSlaveCount() > 0) scenes.push_back("cave-slaves");
    // A set piece of a kind standing: a structure the cave built, and those
    // it builds with it.
    for (TEntity* piece : EntitiesOfType(ET_SetPiece))
        scenes.push_back("set-piece:" + std::to_string(piece->GetDescription()->GetDescriptionID()));
}

// The spawn point a mission held minions at when the last move was drawn
// has gone (its depot sold or burnt down) while they were held there.
void TRandomPlayer::MissionScenes(std::vector<std::string>& scenes) {
    if (mMissionSpawn) {
        TEntity* spawn = FindEntity(mMissionSpawn);
        if (!spawn || spawn->IsDestroyed()) scenes.push_back("mission-spawn-gone");
    }
    mMissionSpawn = MissionSpawnID();
}

} // namespace playcheck

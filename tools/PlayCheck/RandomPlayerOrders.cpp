// The random player's orders through the context menus: a right click on a
// thing opens its menu, a button of the menu gives the order, and where the
// order needs a place (a move, a dispatch) the mover takes the next click.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "Middleware/TarnGraphics/Camera.h"

namespace playcheck {

// The room a thing stands in, when the player may delete it.
TEntRoom* DeletableRoomAt(const TVector3& at) {
    TGridTile* tile = WorldToTile(at);
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    if (!room || room->IsDeletionPending() || room->GetRoomType() >= 21 || !room->IsSafeToDelete()) return nullptr;
    return room;
}

// A left click first: it selects the thing, so that a minion selected
// before takes no command from the right click, which opens the menu. The
// camera is still gliding to the thing the view was sent to, and a pointer
// left where the thing showed a frame before finds the ground beside a
// small thing (a crate): the pointer goes back onto the thing in the frame
// of each press and release.
void TRandomPlayer::RightClickEntity(int first, uint32_t id, std::vector<TMoveLine>& out) {
    const std::string point = "point " + std::to_string(id);
    static const char* const kPresses[] = {"button 0 down", "button 0 up", "button 1 down", "button 1 up"};
    for (int i = 0; i < 4; ++i) {
        out.push_back({first + 4 + i, point});
        out.push_back({first + 4 + i, kPresses[i]});
    }
}

// The ground a few tiles from the point clicked with the button: where a
// mover puts what it moves.
void TRandomPlayer::ClickNear(int first, const TVector3& at, int button, std::vector<TMoveLine>& out) {
    auto tile = [&](float around) { return float(2 * (int(around / 2.0f) + Below(7) - 3)); };
    const std::string pressed = "button " + std::to_string(button);
    out.push_back({first, Point(tile(at.x), tile(at.y), 0.0f)});
    out.push_back({first + 1, pressed + " down"});
    out.push_back({first + 2, pressed + " up"});
}

// One of the orders the context menus give, on a thing that takes it; with
// none in play, nothing.
void TRandomPlayer::ContextOrder(int first, std::vector<TMoveLine>& out) {
    switch (Below(5)) {
    case 0:
        if (DealWithPrisoner(first, out)) return;
        break;
    case 1:
        if (SendBodyBag(first, out)) return;
        break;
    case 2:
        if (MoveThing(first, ET_Item, out)) return;
        break;
    case 3:
        if (MoveThing(first, ET_Object, out)) return;
        break;
    default: break;
    }
    DeleteOccupiedRoom(first, out);
}

// A room with a character or a crate in it deleted: the room is filled in
// around them.
void TRandomPlayer::DeleteOccupiedRoom(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntRoom*> rooms;
    for (TEntity* entity : EntitiesOfType(ET_Item))
        if (TEntRoom* room = DeletableRoomAt(entity->GetPosition())) rooms.push_back(room);
    if (rooms.empty()) return;
    DeleteRoom(first, rooms[size_t(Below(int(rooms.size())))], out);
}

// A cell or device holding a prisoner right-clicked: the prisoner killed
// (always when asked to kill), set free, or sent on to another cell or
// device.
bool TRandomPlayer::DealWithPrisoner(int first, std::vector<TMoveLine>& out, bool kill) {
    std::vector<TEntity*> holders, objects = EntitiesOfType(ET_Object);
    // A prisoner whose execution is under way is left to it: a second kill
    // would only start it again.
    for (TEntity* object : objects)
        if (TEntCharacter* prisoner = GetPrisoner(object);
            prisoner && prisoner->GetCharacterTag() != kTagKillCaptive && object->GetPlayer() == LocalPlayer())
            holders.push_back(object);
    if (holders.empty()) return false;
    TEntity* holder = holders[size_t(Below(int(holders.size())))];
    PrisonerMenu(first, holder, out);
    const int choice = kill ? 0 : Below(4);
    if (choice < 2) {
        out.push_back({first + 9, "click m_prisonerKill"});
        return true;
    }
    if (choice == 2) {
        out.push_back({first + 9, "click m_prisonerFree"});
        return true;
    }
    // The dispatch takes the cell or device under the next right click.
    TEntity* target = objects[size_t(Below(int(objects.size())))];
    out.push_back({first + 9, "click m_prisonerSend"});
    out.push_back({first + 11, "point " + std::to_string(target->GetEntityID())});
    out.push_back({first + 12, "button 1 down"});
    out.push_back({first + 13, "button 1 up"});
    return true;
}

void TRandomPlayer::PrisonerMenu(int first, const TEntity* holder, std::vector<TMoveLine>& out) {
    const TVector3& at = holder->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    // The prisoner stands in the middle of his cell or device and takes a
    // click there: the player clicks the holder's near corner.
    const std::string corner = NearCorner(holder);
    Press(first + 4, corner, 0, out);
    Press(first + 6, corner, 1, out);
}

namespace {

// The player's freezer racks holding a body bag no retrieval has claimed.
std::vector<TEntity*> RacksWithBag() {
    std::vector<TEntity*> racks;
    for (TEntity* entity : EntitiesOfType(ET_FreezerRack))
        if (static_cast<TEntFreezerRack*>(entity)->HasUnreservedBodyBag() && entity->GetPlayer() == LocalPlayer())
            racks.push_back(entity);
    return racks;
}

// The player's objects, other than the rack, that would take a body bag in
// now (another rack with a free hook, a bio tank).
std::vector<TEntity*> BodyBagReceivers(const TEntity* rack) {
    constexpr int32_t kBodyBag = 14;
    std::vector<TEntity*> receivers;
    for (TEntity* entity : EntitiesOfType(ET_Object))
        if (entity != rack && entity->GetPlayer() == LocalPlayer() &&
            static_cast<TEntObject*>(entity)->CanAcceptItem(kBodyBag, false))
            receivers.push_back(entity);
    return receivers;
}

} // namespace

bool TRandomPlayer::IsBodyBagStored() { return !RacksWithBag().empty(); }

// A freezer rack with a body bag right-clicked, the bag sent to the ground
// beside it or, half the time while there is one, into an object that takes
// it (the dispatch takes the right button).
bool TRandomPlayer::SendBodyBag(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> racks = RacksWithBag();
    if (racks.empty()) return false;
    TEntity* rack = racks[size_t(Below(int(racks.size())))];
    const TVector3& at = rack->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    RightClickEntity(first, rack->GetEntityID(), out);
    out.push_back({first + 9, "click m_removeBodyBag"});
    std::vector<TEntity*> receivers = BodyBagReceivers(rack);
    if (receivers.empty() || Below(2)) {
        ClickNear(first + 11, at, 1, out);
        return true;
    }
    // The receiver may stand across the island: the view goes there, and
    // the click waits for it.
    TEntity* receiver = receivers[size_t(Below(int(receivers.size())))];
    const TVector3& to = receiver->GetPosition();
    out.push_back({first + 11, LookAt(to.x, to.y)});
    Press(first + 11 + kViewSettles, "point " + std::to_string(receiver->GetEntityID()), 1, out);
    return true;
}

// A point on the entity's model near the corner that faces the camera,
// half-way up: what stands in the middle (a prisoner) is not in the way.
std::string TRandomPlayer::NearCorner(const TEntity* entity) {
    TVector3 at = entity->GetPosition(), half(0.5f, 0.5f, 0.0f);
    if (const TElementClump* clump = entity->GetClump()) {
        const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
        half = TVector3((high.x - low.x) * 0.4f, (high.y - low.y) * 0.4f, 0.0f);
        at.z += (low.z + high.z) * 0.5f;
    }
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    const TVector3 towards = camera ? camera->GetToDir() : TVector3(0.0f, 1.0f, -1.0f);
    at.x -= towards.x < 0.0f ? -half.x : half.x;
    at.y -= towards.y < 0.0f ? -half.y : half.y;
    return Point(at.x, at.y, at.z);
}

// The thing to move: one in delivery (an object bought and waiting for its
// crate) as often as not while there is one, else any the player may move.
TEntity* TRandomPlayer::ThingToMove(int32_t type) {
    std::vector<TEntity*> things, delivered;
    TPlayer* local = LocalPlayer();
    for (TEntity* entity : EntitiesOfType(type)) {
        if (type == ET_Item) {
            // What the player may pick up: his own items and any body bag,
            // while nobody carries or wants them.
            auto* item = entity->GetEntityType() == ET_Item ? dynamic_cast<TEntItem*>(entity) : nullptr;
            if (item && local && local->OwnsEntity(item) && item->IsAvailable()) things.push_back(entity);
        } else if (entity->GetPlayer() == local) {
            things.push_back(entity);
            if (static_cast<TEntObject*>(entity)->GetStatus() == 7) delivered.push_back(entity);
        }
    }
    if (!delivered.empty() && Below(2)) things.swap(delivered);
    return things.empty() ? nullptr : things[size_t(Below(int(things.size())))];
}

// An item (a crate, a body bag) or a placed object right-clicked and moved a
// few tiles: an item goes where the right button puts it, an object where
// the left one does.
bool TRandomPlayer::MoveThing(int first, int32_t type, std::vector<TMoveLine>& out) {
    TEntity* thing = ThingToMove(type);
    if (!thing) return false;
    const TVector3& at = thing->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    // Clicked once the view has come to it: a thing across the island was
    // still off the screen four frames after the Goto (the clicks begin four
    // frames after the frame given).
    const int shown = first + kViewSettles;
    RightClickEntity(shown - 4, thing->GetEntityID(), out);
    out.push_back({shown + 5, "click m_objMove"});
    ClickNear(shown + 7, at, type == ET_Item ? 1 : 0, out);
    return true;
}

// The island transfer from the world map's screen (the bar's button opens
// it), confirmed: the base is
// evacuated and its objects are carried to the depot. The game offers it
// once the story opens it; the console opens it sooner.
bool TRandomPlayer::TransferIsland(int first, std::vector<TMoveLine>& out) {
    // One transfer a run: a second would begin the evacuation anew.
    if (HasTransferBegun() || !IsWorldShown()) return false;
    const TIslandTransfer& transfer = GetIslandTransfer();
    if (!transfer.IsAvailable()) out.push_back({first, "type TransferIslandAvailable"});
    out.push_back({first + 2, "click World"});
    out.push_back({first + 5, "click m_IslandTransfer"});
    out.push_back({first + 7, "click YesButton"});
    return true;
}

// Whether the island transfer began in this run (its evacuation under way
// or the move to the new island pending): noted at each aimed move's draw,
// as the evacuation lasts many of them.
bool TRandomPlayer::HasTransferBegun() {
    const TIslandTransfer& transfer = GetIslandTransfer();
    if (transfer.GetEvacuationOrder() || transfer.IsPending() || transfer.IsTransferring()) mTransferBegun = true;
    return mTransferBegun;
}

namespace {

// Another side's agents on the island the player may tag.
std::vector<TEntity*> TaggableAgents() {
    std::vector<TEntity*> agents;
    for (TEntity* entity : EntitiesOfType(ET_Agent)) {
        auto* agent = static_cast<TEntAgent*>(entity);
        if (entity->GetPlayer() != LocalPlayer() && agent->CanBeTagged() && !agent->IsCaptured() &&
            !agent->IsIncapacitated())
            agents.push_back(entity);
    }
    return agents;
}

} // namespace

// Whether an agent the player may tag has no tag yet.
bool TRandomPlayer::IsTagWanted() {
    for (TEntity* entity : TaggableAgents())
        if (static_cast<TEntAgent*>(entity)->GetCharacterTag() == kTagIgnore) return true;
    return false;
}

// An agent on the island carrying his swag bag (a theft done), one tagged
// to be killed, captured or weakened, and a thief carrying his bag while
// tagged.
void TRandomPlayer::TagScenes(std::vector<std::string>& scenes) {
    for (TEntity* entity : TaggableAgents()) {
        auto* agent = static_cast<TEntAgent*>(entity);
        const int32_t tag = agent->GetCharacterTag();
        const bool thief = agent->FindInventoryItem(ItemSwagBag) != nullptr;
        if (thief) scenes.push_back("thief-carrying");
        if (tag == kTagIgnore) continue;
        scenes.push_back("agent-tagged:" + std::to_string(tag));
        if (thief) scenes.push_back("thief-tagged");
    }
}

// One of another side's agents on the island right-clicked and tagged from
// his menu: to be captured (half the time), killed or weakened; one time in
// four with Ctrl held, which tags his whole group. A thief carrying his
// swag bag as often as not while there is one, else a super agent as often
// as not while there is one: an overpowered thief's bag spills what he
// stole back into its places (his group leaves with it otherwise), and the
// minions' fight sets off the super agent's abilities. A captive is brought
// to a holding cell, a dead agent's body bag to a freezer rack. With no
// agent on the island, a group is called in (CallAgents).
bool TRandomPlayer::TagAgent(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> agents, thieves, supers;
    for (TEntity* entity : TaggableAgents()) {
        auto* agent = static_cast<TEntAgent*>(entity);
        agents.push_back(entity);
        if (agent->FindInventoryItem(ItemSwagBag))
            thieves.push_back(entity);
        else if (entity->IsKindOf(ET_SuperAgent))
            supers.push_back(entity);
    }
    if (!thieves.empty() && Below(2))
        agents.swap(thieves);
    else if (!supers.empty() && Below(2))
        agents.swap(supers);
    // With none on the island, a group is called in for a later tag.
    if (agents.empty()) {
        CallAgents(first, out);
        return !out.empty();
    }
    TEntity* agent = agents[size_t(Below(int(agents.size())))];
    const TVector3& at = agent->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    // Clicked once the view has come to him (the clicks begin four frames
    // after the frame given).
    const int shown = first + kViewSettles;
    RightClickEntity(shown - 4, agent->GetEntityID(), out);
    const int roll = Below(8), tag = roll < 4 ? kTagCapture : roll < 7 ? kTagKill : kTagWeaken;
    const std::string button = "click m_tag[" + std::to_string(tag) + "]";
    if (Below(4) != 0) {
        out.push_back({shown + 5, button});
        return true;
    }
    out.push_back({shown + 4, "key Ctrl down"});
    out.push_back({shown + 5, button});
    out.push_back({shown + 6, "key Ctrl up"});
    return true;
}

} // namespace playcheck

#pragma once
// What the random player's move families share: the entities in play, and
// the scripted-input lines that look at and point to a place.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TEntity;
class TEntRoom;
class TGridTile;
class TPlayer;
class TVector3;

namespace playcheck {

// The entities in play (in the game, not destroyed, with a model), by ID.
std::vector<TEntity*> EntitiesInPlay();
// Those of them that are of the type.
std::vector<TEntity*> EntitiesOfType(int32_t type);
// "point x y z": the cursor on a world point.
std::string Point(float x, float y, float z);
// "type Goto x y": the view scrolled to the point first, as a player does.
std::string LookAt(float x, float y);
// The frames a Goto's view takes to come to rest: it flies there, closing a
// fifth of the way left each frame of play. A point at a thing far from
// the view before then finds it still off the screen, or a click finds it
// moved on from under the mouse.
constexpr int kViewSettles = 30;
TPlayer* LocalPlayer();
// The room at the point, when the player may delete it.
TEntRoom* DeletableRoomAt(const TVector3& at);
// The rooms with a floor (not the outdoors) in the order they were made,
// less those being deleted.
std::vector<TEntRoom*> FloorRooms();
// The squares of the room no object stands on.
std::vector<TGridTile*> FreeTiles(const TEntRoom* room);
// The presses that select one of the player's henchmen: Tab selects the
// one before the selected one in the game's cycle of his henchmen (the
// entity table's order), Shift+Tab the one after; with none selected, Tab
// takes the last and Shift+Tab the first. The fewer of the two, as
// (presses, whether with Shift); -1 presses for one outside the cycle.
std::pair<int, bool> PressesToSelect(const TEntity* henchman);

} // namespace playcheck

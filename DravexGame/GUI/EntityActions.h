#pragma once
// Entity actions of the world controller for the shortcuts and the
// interface bar: stepping through the player's entities of a type,
// re-placing a blueprint, and the avatar's gestures that call and send off
// the playthings.
#include <cstdint>

class TEntity;
class TEntScenery;
class TPlayer;

// Selects (for a character type) the next or previous active, in-game
// entity of the type after the first selected one, wrapping at both ends,
// and flies the camera to it when asked; back to the Default state first.
// The chosen entity, or null when there is none.
TEntity* SelectNextEntityOfType(int32_t type, bool forward, TPlayer* player, bool focusCamera);

// Starts placing the blueprint's kind of object again where it lay: the
// blueprint is destroyed and the object-placing mode opens with the
// filters of its first square's room (or build order) and the fixture list
// on its description. Sensors and traps are placed from the trap list.
void ReplaceBlueprintObject(TEntScenery* object);

// The player's order to delete a piece of scenery (the Delete key, the
// object context menu and the object panel): nothing when the entity is
// not scenery or may not be deleted now. A piece that builds instantly or
// is still a blueprint goes at once; one already marked for deletion gets
// its own status back (the order is withdrawn); any other is marked for
// deletion, an object releasing its move partner first. Each of these posts
// EVENT_UI_ORDER_OBJECTDELETE. True when the order was taken.
bool DeleteObject(TEntity* entity);

// The avatar snaps its fingers and every plaything that is not busy comes to
// a free square around it (one square each; the rest stay where they are),
// turns to it and waits. Nothing without an active avatar on the grid.
void SummonPlaythings();
// The avatar, standing in a room, snaps its fingers and the playthings not
// told to stay lose their follow target.
void DismissPlaythings();

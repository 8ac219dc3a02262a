#pragma once
// The least of the sounds, player-interaction indicators
// and character reactions that the traps, sensors and insects call until
// their own systems are built. While recording is on, each request is recorded in
// TrapServiceLog, in order, so tests can see what was asked.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntCharacter;
class TEntity;
class TEntTrap;
class TGridTile;
class T2DWorld;

// The unit y vector turned by the entity's orientation about the vertical.
TVector3 EntityFacing(const TEntity* entity);

// The game's 2D world of effect sprites.
T2DWorld* GetTrapSpriteWorld();

// Every request, as "<service> <details>".
std::vector<std::string>& TrapServiceLog();
// The trap requests and the security blips are kept
// only while recording is on (tests turn it on); in play they would grow
// for the whole game.
void SetEffectRequestRecording(bool on);
bool IsEffectRequestRecording();

// A positioned sound by group, bank and name; its tag (never 0).
uint32_t PlayTrapSound(const char* group, const char* bank, const char* name, const TVector3& position);
uint32_t PlayTrapSoundID(uint32_t nameID, const TVector3& position);
void UpdateTrapSoundPos(uint32_t tag, const TVector3& position);
void StopTrapSound(uint32_t tag);
// Whether the object is selected or the link mode is the topmost UI state.
bool IsSelectedOrLinking(TEntity* object);
// The characters standing on a tile, and those within a ground radius of a
// point, in creation order: the grid's entity buckets are not kept up to
// date with moving characters yet.
void FindCharactersOnTile(const TGridTile* tile, std::vector<TEntCharacter*>& out);
void FindCharactersInRadius(const TVector3& position, float radius, std::vector<TEntCharacter*>& out);

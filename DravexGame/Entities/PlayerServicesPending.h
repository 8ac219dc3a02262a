#pragma once
// The least of the systems the session and the players call until those
// systems are built: the in-game GUI controller and the HUD switches, the
// special-effects tasks, the
// law agencies and the world domination manager, the population table, the
// player's empire statistics, the game clock's
// time of day and the minion advancement tree. Each keeps what it is told
// so that tests can see it; each is replaced by its own system when that
// lands.
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TControl;
class TEntity;
class TGuiElement;
class TIOAdapter;
class TGuiMessage;
class TEntityDescription;
class TGridTile;
class TMinionOrder;
class TPatternSet;
class TPlayer;

// --- In-game GUI controller and HUD ---

// The configuration option that lets the 0x0001 feature also set the
// controller's second input flag.
extern bool GuiFeatureInputOption;
// The HUD's six globals.
extern bool HudGlobals[6];

// --- Special effects ---

// --- World map ---

// The minion descriptions by minion class (16 a class, class -1 counted as
// Basic, each ID once).
void AddMinionDescriptionByClass(int32_t minionClass, uint32_t descriptionID);
const TLibVector<uint32_t>& GetMinionDescriptionsByClass(int32_t minionClass);

// --- Clock ---

// Whether a scenery description has a tile pattern set (every one, here).
bool HasTilePatternSet(const TEntityDescription* description);

// Every stand-in above back to its start.
void ResetPlayerServicesPending();

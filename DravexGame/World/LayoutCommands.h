#pragma once
// The world layout's debug switches: level-design mode (every buildable room
// and object for a loaded player, retiling of occupants that players may not
// build) and the stronger grid-validity check around retiling. The layout's
// console commands (TestPath, TestSight, GameRules, AddGameRule,
// MurderGameRule) are registered beside them.
#include "TarnBase/General/Console.h"

extern TCVar<bool> DF_LevelDesign;
extern TCVar<bool> DF_CheckValidGrid;

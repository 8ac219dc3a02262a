/*
 * Defines the program's version text, shared by everything that reads it.
 */
#include "DravexGame/Game/GameVersion.h"

const char* const g_DravexGameVersion = "0.1";

/*
 * Keeps one process-wide flag, false until set; the last call wins.
 */
#include "DravexGame/Characters/SavedGamePending.h"

namespace {
bool gLoadingSavedGame = false;
}

bool IsLoadingSavedGame() { return gLoadingSavedGame; }

void SetLoadingSavedGame(bool loading) { gLoadingSavedGame = loading; }

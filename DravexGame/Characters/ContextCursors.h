#pragma once
// The cursor family ("Attack", "Interact", "BoostOrder", "Gloat",
// "MoveHenchman", "CaptureCharacter") that the player's pointer shows over a
// target for a click command. The files that define the commands name their
// rows once, with a static TContextCursorRows.
#include "DravexGame/Characters/ContextAction.h"

#include <initializer_list>

struct TContextCursorRow {
    TContextCallback mOrder;
    const char* mFamily;
};

struct TContextCursorRows {
    TContextCursorRows(std::initializer_list<TContextCursorRow> rows);
};

// The family named for the command, or null when none is.
const char* GetContextCursorFamily(TContextCallback order);

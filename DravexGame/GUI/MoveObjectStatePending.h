#pragma once
// The least of the player's object-moving interaction state ("MoveObject"):
// while it is the top UI state it holds the object the player drags, and
// that object's build order waits. Until the UI states are built the state
// is on top only when a caller puts an object into it.

class TEntity;

// The object of the "MoveObject" state when that state is on top, else null.
TEntity* GetTopMoveObjectStateObject();
void SetTopMoveObjectStateObject(TEntity* object);

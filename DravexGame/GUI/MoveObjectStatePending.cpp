/*
 * Keeps one settable entity pointer, null at first; setting it takes no reference.
 */
#include "DravexGame/GUI/MoveObjectStatePending.h"

namespace {

TEntity*& Held() {
    static TEntity* held = nullptr;
    return held;
}

} // namespace

TEntity* GetTopMoveObjectStateObject() { return Held(); }

void SetTopMoveObjectStateObject(TEntity* object) { Held() = object; }

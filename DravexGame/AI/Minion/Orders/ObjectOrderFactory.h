#pragma once
// The orders objects and items ask for by kind: build, move, delete,
// maintenance and the slot orders; an item's refund, its move towards a
// room type (the slot index is the room type) and its body-bag removal.
//
// An object holds its order through a handle: the real order while an order
// manager runs (the handle then carries the order's ID), otherwise a
// counted-only handle. Tools and tests read levels without an order manager;
// such a level keeps the order IDs its objects were saved with, so that it
// saves again as it was read.
#include <cstdint>

class TEntity;
class TMinionOrder;

enum TObjectOrderKind {
    OrderBuildObject,
    OrderMoveObject,
    OrderDeleteObject,
    OrderObjectMaintenance,
    OrderObjectInteraction,
    OrderTraining,
    OrderBuildLargeScenery,
    ObjectOrderKindCount
};

struct TObjectOrderHandle {
    TObjectOrderKind mKind;
    TEntity* mTarget;
    int32_t mSlot;
    uint32_t mOrderID;
    TMinionOrder* mOrder; // counted, null for a counted-only handle
};

// A new order of a kind for a target: a handle, never null, that
// CancelObjectOrder forgets.
TObjectOrderHandle* RequestObjectOrder(TObjectOrderKind kind, TEntity* target, int32_t slot = -1);
// Holds an order the caller made itself (null: a counted-only handle).
void CancelObjectOrder(TObjectOrderHandle* order);
// The order of an ID a loaded record names, for that record to hold (it is
// found among the level's loaded orders); null when there is none, or when
// another record holds it already (reported at the line being read).
TObjectOrderHandle* FindObjectOrder(uint32_t orderID);
// Whether a record holds the order through a handle (every object order the
// game makes is held so; a loaded one no record names is nobody's).
bool IsObjectOrderHeld(const TMinionOrder* order);

// The order a kind stands for, made through the order manager; null without
// one, or for a kind that has no order class.
TMinionOrder* CreateObjectOrder(int32_t kind, TEntity* target, int32_t slotIndex);
// The kind of an order made by CreateObjectOrder, -1 for others.
int32_t ObjectOrderKindOf(const TMinionOrder* order);

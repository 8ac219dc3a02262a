#pragma once
// The orders objects and items ask for by kind: build, move, delete,
// maintenance and the slot orders; an item's refund, its move towards a
// room type (the slot index is the room type) and its body-bag removal. Null without an order manager or for a kind
// that has no order class yet.
#include <cstdint>

class TEntity;
class TMinionOrder;

TMinionOrder* CreateObjectOrder(int32_t kind, TEntity* target, int32_t slotIndex);
// The kind of an order made by CreateObjectOrder, -1 for others.
int32_t ObjectOrderKindOf(const TMinionOrder* order);

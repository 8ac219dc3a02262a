#pragma once
// What the character, object and interaction percepts share with the
// effects that make characters interact with objects.
#include <cstdint>

class TEntObject;
class TEntity;

// The first interaction slot of the object that the character may take now:
// free, not blocked, not excluded by an occupied slot, accepting the
// character and reachable from it; -1 when there is none.
int32_t FindSlotAvailableTo(TEntObject* object, TEntity* character);

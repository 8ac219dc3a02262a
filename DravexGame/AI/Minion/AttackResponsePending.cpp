// The Attack order's response priority, until the Attack order is built:
// no minion answers a sighting with an attack yet.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/WeakenData.h"

int32_t GetAttackResponsePriority(TEntMinion*, TEntCharacter*) { return kPriorityNone; }

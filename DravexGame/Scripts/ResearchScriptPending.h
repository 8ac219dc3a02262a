#pragma once
// The research script's steps until the scripts are built: the research
// effect of the machine's and the furniture's slot networks, reduced to
// what their interactions mean for the card that the researcher's research
// order carries. At the player's research machine, ending slot 1 begins
// the research (event 0), slot 0 completes it and drops the card (6, 5)
// and slot 2 drops a cancelled card (4); at a Researching slot the start
// and end of the work are events 2 and 3, and the work lasts the time the
// furniture still needs. Replaced by the scripts' own research effect.
#include <cstdint>

class TEntObject;
class TEntity;

void RunResearchSlotScript(TEntObject* object, int32_t slotIndex, TEntity* character, bool begins);

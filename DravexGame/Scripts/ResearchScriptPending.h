#pragma once
// The research networks of the research machine's and the furniture's
// slots until a level's data holds them: which research step (the research
// effect's, RunResearchStep) each interaction means for the card that the
// researcher's research order carries. At the player's research machine,
// ending slot 1 begins the research (event 0), slot 0 completes it and
// drops the card (6, 5) and slot 2 drops a cancelled card (4); at a
// Researching slot the start and end of the work are events 2 and 3, and
// the work lasts the time the furniture still needs. A slot whose own
// network runs is left to it: that network takes the steps itself.
#include <cstdint>

class TEntObject;
class TEntity;

void RunResearchSlotScript(TEntObject* object, int32_t slotIndex, TEntity* character, bool begins);

#pragma once
// What the player, objectives and research effects share with the code that
// stands in for research networks.
#include <cstdint>

class TEntCharacter;
class TEntObject;
class TEntResearchCard;

// The research step that a Research Event (0 to 6, the card's
// TResearchEvent) means for the card, at the furniture with the researcher:
// 2 done (event 1 does nothing), 1 for an event outside 0 to 6 or no card.
int32_t RunResearchStep(TEntResearchCard* card, int32_t event, TEntObject* furniture, TEntCharacter* researcher);

#pragma once
// The sample island's research at its start of play: the program orders
// one research card, as the research card dialog would, so that the
// scientist carries it through the research.

// On the level "Island": a card (description 14251) for the workbench
// (13000) at the research machine 13045, added for the local player. Null
// when the level is another or the player has no research.
class TEntResearchCard;
TEntResearchCard* OrderSampleIslandResearch();

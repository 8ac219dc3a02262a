#include "DravexGame/AI/Agent/AgentWorldMapPending.h"

float GetLawAgencyTotalHeat(TEntity*) { return 0.0f; }

uint32_t GetLawAgencySwagBagID(TEntity*) { return 0; }

#pragma once
// The least of the world map that the agent actions call until it is built:
// a law agency's heat and the swag bag its agents steal into. No agency
// keeps heat or names a swag bag yet.
#include <cstdint>

class TEntity;

// The agency's two heat values summed and capped at 100.
float GetLawAgencyTotalHeat(TEntity* agency);
// The description ID of the agency's swag bag, 0 for none.
uint32_t GetLawAgencySwagBagID(TEntity* agency);

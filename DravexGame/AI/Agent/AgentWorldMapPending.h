#pragma once
// The least of the world map that the agent actions call until it is built:
// a law agency's heat, the swag bag its agents steal into and the body bag
// its dead agents are carried off in. No agency sends groups yet, so an
// agency answers zero for each until a test gives it values.
#include <cstdint>

class TEntity;

// What the world map keeps of one agency for the agents.
struct TLawAgencyValuesPending {
    float mTotalHeat = 0.0f;
    uint32_t mSwagBagID = 0;
    uint32_t mBodyBagID = 0;
};

// The agency's two heat values summed and capped at 100.
float GetLawAgencyTotalHeat(TEntity* agency);
// The description ID of the agency's swag bag, 0 for none.
uint32_t GetLawAgencySwagBagID(TEntity* agency);
// The description ID of the agency's body bag, 0 for none.
uint32_t GetLawAgencyBodyBagID(TEntity* agency);

// Test seams: the values an agency answers with, and back to none.
void SetLawAgencyValuesPending(TEntity* agency, const TLawAgencyValuesPending& values);
void ResetLawAgencyValuesPending();

/*
 * Keeps heat and bag IDs per agency in one table keyed by the agency's address; the getters read
 * copies, the setter replaces an agency's values and the reset empties the table.
 */
#include "DravexGame/AI/Agent/AgentWorldMapPending.h"

#include <algorithm>
#include <map>

namespace {

std::map<const TEntity*, TLawAgencyValuesPending>& Values() {
    static std::map<const TEntity*, TLawAgencyValuesPending> values;
    return values;
}

// A null agency or one without an entry gets default values, all zero.
TLawAgencyValuesPending ValuesOf(const TEntity* agency) {
    auto found = agency ? Values().find(agency) : Values().end();
    return found == Values().end() ? TLawAgencyValuesPending() : found->second;
}

} // namespace

float GetLawAgencyTotalHeat(TEntity* agency) { return std::min(ValuesOf(agency).mTotalHeat, 100.0f); }

uint32_t GetLawAgencySwagBagID(TEntity* agency) { return ValuesOf(agency).mSwagBagID; }

uint32_t GetLawAgencyBodyBagID(TEntity* agency) { return ValuesOf(agency).mBodyBagID; }

void SetLawAgencyValuesPending(TEntity* agency, const TLawAgencyValuesPending& values) { Values()[agency] = values; }

void ResetLawAgencyValuesPending() { Values().clear(); }

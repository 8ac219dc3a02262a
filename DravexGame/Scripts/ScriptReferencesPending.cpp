/*
 * Counts the holds on entities in a static map keyed by address, where an entity without an entry
 * counts as zero.
 */
#include "DravexGame/Scripts/ScriptReferencesPending.h"

#include <map>

namespace {

std::map<const TEntity*, int32_t>& Counts() {
    static std::map<const TEntity*, int32_t> counts;
    return counts;
}

} // namespace

int32_t GetScriptReferenceCount(const TEntity* entity) {
    auto found = Counts().find(entity);
    return found == Counts().end() ? 0 : found->second;
}

void AddScriptReference(const TEntity* entity, int32_t delta) {
    int32_t& count = Counts()[entity];
    count += delta;
    // A count that returns to zero is dropped from the map.
    if (count == 0) Counts().erase(entity);
}

void ClearScriptReferences() { Counts().clear(); }

#pragma once
// What the invariants' files share: how an entity is named in a report and
// how a breach is added.
#include "tools/PlayCheck/Invariants.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntity;

namespace playcheck {

// "<debug name> (class <type>, description <id>)".
std::string Describe(TEntity* entity);
void Add(std::vector<TInvariantBreach>& out, const char* name, uint32_t entity, std::string detail);

} // namespace playcheck

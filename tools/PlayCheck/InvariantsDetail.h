#pragma once
// What the invariants' files share: how an entity is named in a report and
// how a breach is added.
#include "tools/PlayCheck/Invariants.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class TEntity;

namespace playcheck {

// "<debug name> (class <type>, description <id>)".
std::string Describe(TEntity* entity);
void Add(std::vector<TInvariantBreach>& out, const char* name, uint32_t entity, std::string detail);

// dynamic_cast<T*>(object), its answer kept per dynamic type. The checks
// ask the same few questions of every entity every frame, and a
// dynamic_cast across the game's shared libraries compares type names;
// the answer for one dynamic type is the same for all its objects. (The
// hierarchies are not virtual, so the static_cast finds the same address.)
template <class T, class U>
T* As(U* object) {
    if (!object) return nullptr;
    static std::unordered_map<const std::type_info*, bool> isA;
    const std::type_info* type = &typeid(*object);
    auto it = isA.find(type);
    if (it == isA.end()) it = isA.emplace(type, dynamic_cast<T*>(object) != nullptr).first;
    return it->second ? static_cast<T*>(object) : nullptr;
}

} // namespace playcheck

#pragma once
// A downcast whose answer is remembered per class. dynamic_cast walks the
// class tree comparing class names, and the tile and block tests that use
// it run hundreds of thousands of times a frame on a large base; whether an
// object of one class is a `TTo` depends on its class alone, so after the
// first ask for a class the object is cast statically.
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

template <class TTo, class TFrom>
TTo* ClassCast(TFrom* object) {
    if (!object) return nullptr;
    // A handful of classes reach each cast: a short list beats a hash.
    constexpr size_t kKeptClasses = 32;
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    // Runs of one class are common (a room's floor tiles): the last class
    // asked is tried first.
    thread_local std::pair<const std::type_info*, bool> last{nullptr, false};
    const std::type_info* type = &typeid(*object);
    if (last.first == type) return last.second ? static_cast<TTo*>(object) : nullptr;
    for (const auto& each : known)
        if (each.first == type) {
            last = each;
            return each.second ? static_cast<TTo*>(object) : nullptr;
        }
    TTo* cast = dynamic_cast<TTo*>(object);
    if (known.size() < kKeptClasses) known.emplace_back(type, cast != nullptr);
    return cast;
}

/*
 * Routes the storage of vectors, maps, sets and lists through the one allocator object, by way of
 * a stateless adapter that the aliases plug into the standard templates.
 */
#pragma once
// The standard containers over the library heap. A block allocated here may
// be freed by any deliverable.
#include "TarnBase/General/LibAllocator.h"

#include <list>
#include <map>
#include <set>
#include <vector>

template <class T>
class TLibSTLAllocator {
public:
    using value_type = T;

    TLibSTLAllocator() noexcept = default;
    // Maps, sets and lists allocate nodes, not bare elements, so they convert the adapter to their
    // node type through this constructor.
    template <class U>
    TLibSTLAllocator(const TLibSTLAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        // No null check follows Alloc, which stops the program when memory runs out; null here
        // only ever means zero elements.
        if (n == 0) return nullptr;
        return reinterpret_cast<T*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(n * sizeof(T))));
    }
    void deallocate(T* block, std::size_t) noexcept {
        if (block) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(block));
    }

    // Equality lets a container take over another's blocks on move instead of copying the
    // elements.
    template <class U>
    bool operator==(const TLibSTLAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using TLibVector = std::vector<T, TLibSTLAllocator<T>>;
template <class K, class V, class Less = std::less<K>>
using TLibMap = std::map<K, V, Less, TLibSTLAllocator<std::pair<const K, V>>>;
template <class K, class Less = std::less<K>>
using TLibSet = std::set<K, Less, TLibSTLAllocator<K>>;
template <class T>
using TLibList = std::list<T, TLibSTLAllocator<T>>;

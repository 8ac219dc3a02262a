#pragma once
// An entity kept past the current call by its entity ID. Every read looks
// the ID up in the entity table again, so an entity that was destroyed in
// the meantime (or freed, and its address handed to a new one) reads as
// none; the holder takes no reference and has none to give back.
//
// IsSet tells a holder that once had an entity (now perhaps gone) from one
// that never had one.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"

#include <cstdint>

template <class T>
class TEntityByID {
public:
    TEntityByID() = default;
    explicit TEntityByID(const TEntity* entity) : mID(IDOf(entity)) {}
    TEntityByID& operator=(const TEntity* entity) {
        mID = IDOf(entity);
        return *this;
    }

    // The entity while it exists, is not destroyed and is a T; else null.
    T* Get() const {
        TEntity* entity = mID ? FindEntity(mID) : nullptr;
        return entity && !entity->IsDestroyed() ? dynamic_cast<T*>(entity) : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsSet() const { return mID != 0; }
    uint32_t GetID() const { return mID; }
    // A saved ID; a load keeps it as it is read.
    void SetID(uint32_t id) { mID = id; }
    void Clear() { mID = 0; }
    // After a load: an ID that names no such entity is dropped.
    void DropIfGone() {
        if (!Get()) mID = 0;
    }

private:
    static uint32_t IDOf(const TEntity* entity) { return entity ? entity->GetEntityID() : 0; }

    uint32_t mID = 0;
};

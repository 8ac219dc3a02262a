#pragma once
// Whether a pointer is an entity that exists now. An untyped owner, such as
// a clump's user pointer, is checked here before it is read as an entity:
// one lookup, where a walk through the entity table costs a pass over every
// entity for each clump shown.
class TEntity;

bool IsLiveEntity(const void* pointer);

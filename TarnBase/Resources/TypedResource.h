#pragma once
// A resource of a known type by name: the manager's answer cast to the
// type. One of another type is let go at once, so the caller holds a
// reference exactly when the answer is not null, and releases it when done.
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"

template <class T>
T* GetResourceAs(const char* name, int flags = 0) {
    TResource* resource = GetResourceManager().GetResource(name, flags);
    T* typed = dynamic_cast<T*>(resource);
    if (!typed && resource) resource->ReleaseRef();
    return typed;
}

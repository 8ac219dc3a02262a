#pragma once
// Fetching a renderer resource (a texture, an image set) by name from the
// resource manager for a control: with one reference for the caller, or
// null when there is none or the resource of that name is of another kind.
#include "TarnBase/Resources/ResourceManager_I.h"

template <class T, class TName>
T* FetchResource(const TName& name) {
    if (name.IsEmpty()) return nullptr;
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
    if (!resource) return nullptr;
    if (resource->GetFactory() != T::mFactory) {
        resource->ReleaseRef(nullptr);
        return nullptr;
    }
    return static_cast<T*>(resource);
}

/*
 * Fetches the entity groups that effects work on and writes their results back to slots. Reads go
 * through the call's typed lookups and are cast to the group type; results go out in two steps,
 * ClearOutput to empty the slot and StoreEntity to fill it.
 */
#include "DravexGame/Scripts/EntityElementSupport.h"

#include "DravexGame/Entities/Entity.h"
#include "Middleware/TarnAI/ATNObject.h"

TCEntityGroupATNResource* GetGroupResource(const TATNCall& call, int index, const char* name,
                                           TRuntimeClass* resourceClass) {
    // The cast is unchecked, so resourceClass must be the entity group class or one derived from
    // it.
    return static_cast<TCEntityGroupATNResource*>(call.GetTypedResource(index, name, resourceClass));
}

TCEntityGroupATNResource* GetRequiredGroupResource(const TATNCall& call, int index, const char* name,
                                                   TRuntimeClass* resourceClass) {
    return static_cast<TCEntityGroupATNResource*>(call.GetRequiredResource(index, name, resourceClass));
}

TEntity* GetNeededEntity(const TATNCall& call, int index, const char* name, TRuntimeClass* resourceClass) {
    return GetRequiredGroupResource(call, index, name, resourceClass)->GetMember(0);
}

TATNResource* ClearOutput(const TATNCall& call, int index, const char* name) {
    TATNResource* slot = call.ReadResource(index, name);
    slot->SetDataWithNoTypeCheck(nullptr);
    return slot;
}

// The entity is dereferenced at once, so callers must rule out null first.
void StoreEntity(TATNResource* slot, TEntity* entity) { slot->SetDataWithNoTypeCheck(entity->CreateATNResource()); }

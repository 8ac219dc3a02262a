#pragma once
// Reads and writes that the entity lookup and entity and group effects share:
// the group or entity a resource holds, the output slot an effect fills
// with an entity's data object, and a hold that keeps a data object alive
// while an effect empties the slot it came from.
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

class TEntity;

// Keeps one reference on a data object for its lifetime: an effect whose
// input and output are one slot must not have the input deleted under it
// when it empties the output.
class TATNObjectHold {
public:
    explicit TATNObjectHold(TATNObject* object) : mObject(object) {
        if (mObject) mObject->AddRef();
    }
    ~TATNObjectHold() {
        if (mObject) mObject->Release();
    }
    TATNObjectHold(const TATNObjectHold&) = delete;
    TATNObjectHold& operator=(const TATNObjectHold&) = delete;

private:
    TATNObject* mObject;
};

// The group the slot holds as the class (null for an empty slot); throws as
// the typed read does.
TCEntityGroupATNResource* GetGroupResource(const TATNCall& call, int index, const char* name,
                                           TRuntimeClass* resourceClass);
// The same, but an empty slot throws "resource %s not found".
TCEntityGroupATNResource* GetRequiredGroupResource(const TATNCall& call, int index, const char* name,
                                                   TRuntimeClass* resourceClass);
// The entity of a resource the network always fills: member 0 of the group
// the slot holds. An empty slot throws "resource %s not found"; a member
// that no longer exists gives null.
TEntity* GetNeededEntity(const TATNCall& call, int index, const char* name, TRuntimeClass* resourceClass);

// The output slot, emptied.
TATNResource* ClearOutput(const TATNCall& call, int index, const char* name);
// Stores the entity's own data object (a new one every time) in the slot.
void StoreEntity(TATNResource* slot, TEntity* entity);

// The class records the entity effects name.
inline TRuntimeClass* EntityGroupClass() { return TCEntityGroupATNResource::GetRuntimeClassStatic(); }
inline TRuntimeClass* EntityClass() { return TCEntityATNResource::GetRuntimeClassStatic(); }
inline TRuntimeClass* CharacterGroupClass() { return TCCharacterGroupATNResource::GetRuntimeClassStatic(); }
inline TRuntimeClass* CharacterClass() { return TCCharacterATNResource::GetRuntimeClassStatic(); }
inline TRuntimeClass* ObjectClass() { return TCObjectATNResource::GetRuntimeClassStatic(); }

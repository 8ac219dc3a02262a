#pragma once
// The least of the scripted game rules' hold on entities: the rules' agents
// count the entities they keep, and an entity they keep must not be deleted
// by a minion. Until the rules are built nothing holds anything unless a
// caller says so.
#include <cstdint>

class TEntity;

int32_t GetScriptReferenceCount(const TEntity* entity);
void AddScriptReference(const TEntity* entity, int32_t delta);
void ClearScriptReferences();

#include "DravexGame/Entities/ScriptsPending.h"

namespace {
TGlossaryManager* g_glossary = nullptr;
}

TGlossaryManager* GetGlossaryManager() { return g_glossary; }

void SetGlossaryManager(TGlossaryManager* manager) { g_glossary = manager; }

int32_t GetLocalObjectiveStatus(uint32_t) { return 0; }

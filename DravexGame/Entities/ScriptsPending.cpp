#include "DravexGame/Entities/ScriptsPending.h"

namespace {
TGlossaryManager* g_glossary = nullptr;
}

TGlossaryManager* GetGlossaryManager() { return g_glossary; }

void SetGlossaryManager(TGlossaryManager* manager) { g_glossary = manager; }

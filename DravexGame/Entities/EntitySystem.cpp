/*
 * Loads and releases the shared entity descriptions, choosing bank files for models before the set
 * is asked for.
 */
#include "DravexGame/Entities/EntitySystem.h"

#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "Platform/Tracewell/Tracewell.h"

int LoadEntityDescriptionSet() {
    UseBankFilesForModels();
    int count = int(GetEntityDescriptions()->GetCount());
    TracewellDebugPrintf("Entity description set: %d descriptions loaded\n", count);
    // An empty set is not treated as an error here; the caller simply gets 0.
    return count;
}

void ReleaseEntityDescriptionSet() { ReleaseEntityDescriptions(); }

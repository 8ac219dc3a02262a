/*
 * Keeps the table that links click commands to cursor families, which other files fill through
 * static TContextCursorRows objects, and finds a family by comparing callback addresses.
 */
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/Characters/ContextCursors.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"

#include <vector>

void DoNothingContextAction(TEntCharacter*, TEntity*) {}

bool IsEntityOfType(const TEntity* entity, int32_t type) {
    return entity && entity->GetDescription() && entity->GetDescription()->IsOfType(type);
}

namespace {

std::vector<TContextCursorRow>& CursorRows() {
    // Built on first use, since static objects in other files may add rows before this file's own
    // statics exist.
    static std::vector<TContextCursorRow> rows;
    return rows;
}

} // namespace

TContextCursorRows::TContextCursorRows(std::initializer_list<TContextCursorRow> rows) {
    CursorRows().insert(CursorRows().end(), rows.begin(), rows.end());
}

const char* GetContextCursorFamily(TContextCallback order) {
    for (const TContextCursorRow& row : CursorRows())
        if (row.mOrder == order) return row.mFamily;
    return nullptr;
}

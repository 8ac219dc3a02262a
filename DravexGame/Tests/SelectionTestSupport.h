#pragma once
// The selection manager of a test: made on a game task manager of its own
// when the test has none, and both gone again when the test ends.
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"

namespace selectiontest {

inline bool& MadeTaskManager() {
    static bool made = false;
    return made;
}

inline TSelectionManager& UseSelectionManager() {
    if (!GetGameTaskManager()) {
        CreateGameTaskManager();
        MadeTaskManager() = true;
    }
    if (!HasSelectionManager()) CreateSelectionManager();
    return *GetSelectionManager();
}

inline void EndSelectionManager() {
    DestroySelectionManager();
    if (!MadeTaskManager()) return;
    DestroyGameTaskManager();
    MadeTaskManager() = false;
}

// The player's selection is the entity alone.
inline void SelectOnly(TEntity* entity) {
    TSelectionManager& selection = UseSelectionManager();
    selection.DeselectAll();
    selection.Select(entity, false);
}

// How many events of that ID wait for the scripts.
inline int CountPendingEvents(const TEventID& id) {
    int count = 0;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents()) count += event.GetEvent() == id;
    return count;
}

} // namespace selectiontest

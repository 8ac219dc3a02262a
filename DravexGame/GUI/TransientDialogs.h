#pragma once
// Dialogs that open for a moment in play (message boxes and the like): the
// game GUI controller keeps them so that the ones still open when the
// in-game interface is torn down are deleted with it.
#include <vector>

class TControl;

void RegisterTransientDialog(TControl* dialog);
void UnregisterTransientDialog(TControl* dialog);
const std::vector<TControl*>& GetTransientDialogs();
// Takes each registered dialog out of its parent and deletes it.
void DeleteTransientDialogs();

#include "DravexGame/GUI/TransientDialogs.h"

#include "TarnGUI/Framework/Control.h"

#include <algorithm>

namespace {

std::vector<TControl*>& Dialogs() {
    static std::vector<TControl*> dialogs;
    return dialogs;
}

} // namespace

void RegisterTransientDialog(TControl* dialog) {
    if (dialog && std::find(Dialogs().begin(), Dialogs().end(), dialog) == Dialogs().end()) Dialogs().push_back(dialog);
}

void UnregisterTransientDialog(TControl* dialog) {
    Dialogs().erase(std::remove(Dialogs().begin(), Dialogs().end(), dialog), Dialogs().end());
}

const std::vector<TControl*>& GetTransientDialogs() { return Dialogs(); }

void DeleteTransientDialogs() {
    // Newest first; a dialog's Delete or destructor may unregister it (and
    // others), so the list is read afresh each time. A dialog already marked
    // for deletion still leaves its parent, which would otherwise delete it
    // again at its next update.
    while (!Dialogs().empty()) {
        TControl* dialog = Dialogs().back();
        if (TGuiElement* parent = dialog->GetParent()) parent->RemoveControl(dialog);
        if (!dialog->IsMarkedForDeletion()) dialog->Delete();
        UnregisterTransientDialog(dialog);
        delete dialog;
    }
}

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
    auto found = std::find(Dialogs().begin(), Dialogs().end(), dialog);
    if (found != Dialogs().end()) Dialogs().erase(found);
}

const std::vector<TControl*>& GetTransientDialogs() { return Dialogs(); }

void DeleteTransientDialogs() {
    // Each destructor may unregister its dialog, so the list is taken first.
    std::vector<TControl*> dialogs;
    dialogs.swap(Dialogs());
    for (TControl* dialog : dialogs) {
        if (TGuiElement* parent = dialog->GetParent()) parent->RemoveControl(dialog);
        delete dialog;
    }
}

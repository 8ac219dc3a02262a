#include "TarnGUI/Framework/Control.h"

TStringInt<TDynamicStringAllocationStrategy> TControl::DefaultFileName("Defaults.dlg");

TControl::TControl() { mFlags = FlagVisible | FlagClipped | FlagEnabled | FlagTangible; }

void TControl::ShowControl(bool show) {
    SetVisible(show && !IsHidden());
    TChildren children = mChildren;
    for (TControl* child : children) child->ShowControl(IsVisible());
}

void TControl::SetHidden(bool hidden) {
    SetFlag(FlagHidden, hidden);
    if (hidden) {
        if (IsVisible()) ShowControl(false);
        return;
    }
    bool ancestorHidden = false;
    for (TGuiElement* e = mParent; e && !e->IsRoot(); e = e->GetParent())
        if (e->IsFlag(FlagHidden)) ancestorHidden = true;
    if (ancestorHidden) {
        if (IsVisible()) ShowControl(false);
    } else if (!IsVisible()) {
        ShowControl(true);
    }
}

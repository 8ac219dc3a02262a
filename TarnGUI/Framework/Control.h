#pragma once
// TControl: the base of every control of a GUI screen. This holds what the
// element tree relies on (the hidden wish and visibility that follows the
// parents); the rest of the control base builds on it.
#include "TarnBase/General/StringInt.h"
#include "TarnGUI/Framework/GuiElement.h"

class TControl : public TGuiElement {
public:
    TControl();

    TElementType GetElementType() override { return eControl; }

    // Visible = show and not hidden, then passed down to every child.
    virtual void ShowControl(bool show);
    // Stores the control's own wish; visibility follows it and the parents.
    virtual void SetHidden(bool hidden);

    bool IsHidden() const { return IsFlag(FlagHidden); }

    // The name of the library's default dialog bank; the library itself
    // does not read it.
    static TStringInt<TDynamicStringAllocationStrategy> DefaultFileName;
};

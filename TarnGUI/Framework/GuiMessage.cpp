/*
 * Traces a message's source up the element tree and maps a click's screen point into a control's
 * units.
 */
#include "TarnGUI/Framework/GuiMessage.h"

#include "TarnGUI/Framework/Control.h"

bool TGuiPropagatingMessage::IsVia(const TGuiElement* element) const {
    for (const TGuiElement* e = GetFrom(); e; e = e->GetParent()) {
        if (e == element) return true;
        if (e->IsRoot()) break;
    }
    return false;
}

TVector2 TGuiMouseClickMessage::GetMouseCoord(TControl* control) const {
    const TMatrix4& world = *control->GetWorldTrans();
    // With x 130, translation 100 and scale 2, the result is 15.
    return TVector2((mPoint.x - world.m[12]) / world.m[0], (mPoint.y - world.m[13]) / world.m[5]);
}

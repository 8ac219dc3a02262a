/*
 * Answers questions about a message that need the full control, keyboard and mouse state types,
 * which the header only forward-declares.
 */
#include "TarnGUI/tngui/Messages.h"

#include "Middleware/TarnInput/Keyboard.h"
#include "TarnGUI/tngui/Control.h"
#include "TarnGUI/tngui/MouseState.h"

namespace tngui::old {

bool TGuiPropagatingMessage::IsVia(const TControl* control) const {
    const TControl* source = GetFrom();
    return source && (source == control || source->IsDescendantOf(control));
}

TVector2 TGuiMouseClickMessage::GetMouseCoord(const TControl* control) const {
    const TMatrix4& w = control->WorldTrans();
    const TVector2& p = mState->GetPosition();
    // Takes off the translation, then divides by the scale: p.x 150 with m[12] 100 and m[0] 2
    // gives 25.
    return TVector2((p.x - w.m[12]) / w.m[0], (p.y - w.m[13]) / w.m[5]);
}

char TGuiKeyMessage::GetAscii() const { return TKeyboardBuffer::ToAscii(mKey, false); }

bool TGuiKeyMessage::CheckModifier(int modifier, bool exact) const {
    // Without a buffer no modifier counts as held.
    return mBuffer && mBuffer->CheckModifier(static_cast<TModifier>(modifier), exact);
}

} // namespace tngui::old

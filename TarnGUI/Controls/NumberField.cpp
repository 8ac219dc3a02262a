/*
 * Holds a number that can be typed, stepped with the arrow keys or dragged with the mouse. Keys
 * and drags alter mValue directly and then call Changed, which clamps it, refreshes the text and
 * tells the parent. SetValue does the same without telling the parent, so code can set the number
 * without causing a message.
 */
#include "TarnGUI/Controls/NumberField.h"

#include <cmath>

#include "Middleware/TarnInput/Mouse.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

void TNumberField::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mNumber.Initialize(this, controller, "Number", true);
    mDragBox.Initialize(this, controller, "DragBox", true);
}

void TNumberField::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    auto* field = dynamic_cast<TCSNumberField*>(settings);
    if (!field) return;
    mSigDigits = field->mSigDigits;
    mUseInts = field->mUseInts;
    // The range goes first, so that the value is clamped to the new limits and not the old ones.
    SetRange(field->mMin, field->mMax);
    SetValue(field->mValue);
    SetStepSizes(field->mStepSizes);
}

void TNumberField::DisplayValue() {
    char text[64];
    // Whole numbers are rounded down, so -2.5 shows as -3, in line with GetIntValue; mValue itself
    // keeps its fraction.
    if (mUseInts)
        _itoa(static_cast<int>(std::floor(mValue)), text, 10);
    else
        _gcvt(mValue, mSigDigits, text);
    mNumber.SetString(TText(text), false);
}

void TNumberField::SetValue(float value) {
    mValue = Clamped(value);
    DisplayValue();
}

void TNumberField::SetRange(float minimum, float maximum) {
    mMin = minimum;
    mMax = maximum;
    // Brings the current value into the new range and redraws it.
    SetValue(mValue);
}

void TNumberField::SetStepSizes(const float* steps) {
    for (int i = 0; i < kNumStepSizes; ++i) mStepSizes[i] = steps[i];
}

int TNumberField::GetIntValue() const { return static_cast<int>(std::floor(mValue)); }

// Returns true if the value had to be changed; the text is not refreshed here.
bool TNumberField::ValidateNumber() {
    const float clamped = Clamped(mValue);
    const bool changed = clamped != mValue;
    mValue = clamped;
    return changed;
}

void TNumberField::Changed() {
    SetValue(mValue);
    TGuiNumberFieldMessage changed(this);
    if (mParent) mParent->EventHandler(&changed);
}

bool TNumberField::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
        if (!mouse || !mouse->LeftButtonClick()) return true;
        // Only a press on the drag box starts a drag; the field then becomes the virtual mouse's
        // control.
        if (!static_cast<TGuiMouseClickMessage*>(message)->IsVia(&mDragBox)) return true;
        mouse->mVirtualMouseControl = this;
        mouse->mVirtualMouseButton = 0;
        return false;
    }
    case TGuiKeyMessage::Type: {
        const int key = static_cast<TGuiKeyMessage*>(message)->GetKeyPressed();
        // Typed text takes effect only on Return. The arrow keys step by 1, whatever the step
        // sizes are.
        if (key == KeyReturn) {
            TText text;
            mNumber.GetString(text);
            mValue = text.GetFloat();
        } else if (key == KeyUp) {
            mValue += 1.0f;
        } else if (key == KeyDown) {
            mValue -= 1.0f;
        } else {
            return true;
        }
        Changed();
        return false;
    }
    default: return true;
    }
}

// The faster the mouse moves, the larger the step; a jump of 26 or more in
// one frame is taken for a glitch and changes nothing.
void TNumberField::VirtualMouseDown(int) {
    TMouseState* mouse = GetMouseState();
    if (!mouse) return;
    mouse->mHoldCursor = true;
    const TMouse* device = mParentGC ? mParentGC->GetMouse() : nullptr;
    const int d = device ? device->GetDeltaY() : 0;
    const float b = static_cast<float>(d) * 0.02f;
    const float sign = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
    const float bands[kNumStepSizes] = {0.02f, 0.04f, 0.1f, 0.2f, 0.5f};
    // The first band above the speed picks the step, and moving with a positive delta lowers the
    // value. A delta of 3 gives 0.06, which is below 0.1, so the value drops by mStepSizes[2]; a
    // delta of -3 raises it by as much.
    for (int band = 0; band < kNumStepSizes; ++band)
        if (std::fabs(b) < bands[band]) {
            mValue -= sign * mStepSizes[band];
            break;
        }
    Changed();
}

void TNumberField::VirtualMouseUp(int) { mDragBox.SetPressed(false); }

#pragma once
// TNumberField: a number between a minimum and a maximum, shown and typed
// in a text field, stepped by one with Up and Down, and dragged with a small
// button in steps that grow with the speed of the mouse. Every change is
// reported with a TGuiNumberFieldMessage.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/TextEdit.h"

class TNumberField : public TControl {
public:
    static constexpr int kNumStepSizes = 5;
    // Input-library key codes the field acts on.
    enum : int { KeyReturn = 28, KeyUp = 200, KeyDown = 208 };

    TNumberField() = default;
    TNumberField(const TNumberField&) = delete;
    TNumberField& operator=(const TNumberField&) = delete;
    ~TNumberField() override = default;

    TElementType GetElementType() override { return eNumberField; }
    TCSType GetSettingsType() override { return eCSNumberField; }
    void VirtualMouseDown(int button) override;
    void VirtualMouseUp(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    void DisplayValue();
    void SetValue(float value);
    void SetRange(float minimum, float maximum);
    void SetStepSizes(const float* steps);
    void SetUseInts(bool useInts) { mUseInts = useInts; }
    void SetSigDigits(int digits) { mSigDigits = digits; }
    float GetValue() const { return mValue; }
    int GetIntValue() const;
    // Clamps without displaying; true when it had to.
    bool ValidateNumber();
    TTextEdit& GetNumber() { return mNumber; }
    TButton& GetDragBox() { return mDragBox; }

private:
    float Clamped(float value) const { return value < mMin ? mMin : (value > mMax ? mMax : value); }
    void Changed();

    TTextEdit mNumber;
    TButton mDragBox;
    bool mUseInts = false;
    float mMin = 0.0f;
    float mMax = 255.0f;
    float mValue = 0.0f;
    float mStepSizes[kNumStepSizes] = {1.0f, 2.0f, 5.0f, 10.0f, 100.0f};
    int mSigDigits = 5;
};

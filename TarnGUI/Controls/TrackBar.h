#pragma once
// TTrackBar: a slider. An integer value between a minimum and a maximum is
// shown by a needle button moving along a background picture, horizontally
// or vertically, and changed by dragging with the left button. TUVTrackBar
// stretches the needle into a bar whose length follows the value and
// slides a window across its texture; TRevealTrackBar reveals a part of the
// needle that grows with the value, like a gauge.
//
// Copies: the background and the needle, held by value, are copied into the
// copy's own parts (the needle with its own image set reference), which take
// the copy as their parent and replace the source's in its children; the
// parent and controller links are copied as they are.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"

class TTrackBar : public TControl {
public:
    TTrackBar() = default;
    TTrackBar(const TTrackBar& other);
    TTrackBar& operator=(const TTrackBar& other);
    ~TTrackBar() override = default;

    TElementType GetElementType() override { return eTrackBar; }
    TCSType GetSettingsType() override { return eCSTrackBar; }
    void VirtualMouseDown(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    // The bar itself, strictly inside its rectangle: never its parts.
    TControl* GetPointOver(TVector2& point) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;
    void GenerateSettingsHierarchy(TSettingsList& records) override { GenerateSettings(records); }

    // Clamped to the range; sends nothing.
    void SetValue(int value);
    // The value is not clamped again.
    void SetMinMax(int minimum, int maximum);
    void SetMaxPos(float position);
    void SetEditable(bool editable) { mEditable = editable; }
    bool IsEditable() const { return mEditable; }
    int GetValue() const { return mValue; }
    int GetMin() const { return mMin; }
    int GetMax() const { return mMax; }
    float GetMaxPos() const { return mMaxPos; }
    void SetMinPos(float position) { mMinPos = position; }
    void SetNeedleOffset(const TVector2& offset) { mNeedleOffset = offset; }
    void SetVertical(bool vertical) { mVertical = vertical ? 1 : 0; }
    TSimpleButton& GetNeedle() { return mNeedle; }
    TSimpleIcon& GetBackground() { return mBackground; }

protected:
    // Shows the current value.
    virtual void UpdateValue();
    int Clamp(int value) const { return value < mMin ? mMin : (value > mMax ? mMax : value); }
    // (value - min) / (max - min); fallback when the range is empty.
    float Ratio(float fallback) const;
    int Axis() const { return mVertical ? 1 : 0; }

    TSimpleIcon mBackground;
    TSimpleButton mNeedle;
    TVector2 mNeedleOffset{8.0f, 8.0f};
    int mValue = 0;
    int mMin = 0;
    int mMax = 100;
    float mMinPos = 0.0f;
    float mMaxPos = 256.0f;
    bool mEditable = true;
    int mVertical = 0;
};

class TUVTrackBar : public TTrackBar {
protected:
    void UpdateValue() override;
};

class TRevealTrackBar : public TTrackBar {
protected:
    void UpdateValue() override;
};

#pragma once
// Settings of the two button controls: TCSSimpleButton (an image button
// whose state images are named from a stem) and TCSButton (a captioned
// button with its own state images, font, text colour and shadow).
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSSimpleButton : public TControlSettings {
public:
    TCSSimpleButton() = default;
    TCSSimpleButton(const TCSSimpleButton&) = default;
    TCSSimpleButton& operator=(const TCSSimpleButton&) = default;

    ~TCSSimpleButton() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSSimpleButton; }
    bool CheckType(TCSType type) const override { return type == eCSSimpleButton || type == eCSControl; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TVector2 mSize{0.0f, 0.0f};
    TText mImageSetName;
    TText mImageNameStem;
    bool mToggleButton = true;
};

class TCSButton : public TCSSimpleButton {
public:
    enum TTextStyle { ePlain = 0, eShadowed = 1 };

    TCSButton() = default;
    TCSButton(const TCSButton&) = default;
    TCSButton& operator=(const TCSButton&) = default;

    ~TCSButton() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSButton; }
    bool CheckType(TCSType type) const override { return type == eCSButton || TCSSimpleButton::CheckType(type); }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TText mCaption;
    // Kept with its ".fnt" ending, which the text leaves out.
    TText mFontName;
    TColour mTextColour{0.0f, 0.0f, 0.0f};
    TText mNormalImage;
    TText mPressedImage;
    TText mNormalFocusImage;
    TText mPressedFocusImage;
    TRectangle mNormalRect{0.0f, 0.0f, 0.0f, 0.0f};
    TRectangle mPressedRect{0.0f, 0.0f, 0.0f, 0.0f};
    TRectangle mNormalFocusRect{0.0f, 0.0f, 0.0f, 0.0f};
    TRectangle mPressedFocusRect{0.0f, 0.0f, 0.0f, 0.0f};
    float mBorderWidth = 0.0f;
    int mTextStyle = ePlain;
    TVector2 mShadowOffset{-3.0f, -3.0f};
    TPackColour mShadowColour{0xFF000000u};
};

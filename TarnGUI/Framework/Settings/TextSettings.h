#pragma once
// Settings of the two text controls: TCSStatic (a caption with font,
// placement, backplate and shadow) and TCSTextEdit (an editable text field
// with its frame, pane and limits).
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

// The configured "Default font colour" (section "Gui"); (0.25, 0.125, 0)
// without a configuration.
TColour GetDefaultFontColour();

class TCSStatic : public TControlSettings {
public:
    enum TTextStyle { ePlain = 0, eShadowed = 1 };

    TCSStatic() = default;
    TCSStatic(const TCSStatic&) = default;
    TCSStatic& operator=(const TCSStatic&) = default;

    ~TCSStatic() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSStatic; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    static constexpr int kDefaultBackplateAlpha = 128;

    // Kept with its ".fnt" ending, which the text leaves out.
    TText mFontName;
    TText mCaption;
    TVector2 mTextPosition{0.0f, 0.0f};
    float mBackplatePosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int mBackplateAlpha = kDefaultBackplateAlpha;
    TColour mTextColour{1.0f, 1.0f, 1.0f};
    int mJustification = 0;
    int mVerticalJustification = 0;
    bool mSizeGiven = false;
    TVector2 mSize{16.0f, 16.0f};
    int mTextStyle = ePlain;
    TVector2 mShadowOffset{-3.0f, -3.0f};
    TPackColour mShadowColour{0xFF000000u};

private:
    void WriteShadow(TAsciiOutFilter& out) const;
};

class TCSTextEdit : public TControlSettings {
public:
    TCSTextEdit() = default;
    TCSTextEdit(const TCSTextEdit&) = default;
    TCSTextEdit& operator=(const TCSTextEdit&) = default;

    ~TCSTextEdit() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSTextEdit; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    static constexpr const char* kCursorTexture = "black.tga";
    static constexpr int kMaxCharacters = 4095;

    TVector2 mSize{0.0f, 0.0f};
    // Kept with its ".fnt" ending, which the text leaves out.
    TText mFontName;
    TColour mTextColour{1.0f, 1.0f, 1.0f};
    bool mHasBorder = true;
    TText mBackImage;
    TText mBackBorderImage;
    float mBorderWidth = 0.0f;
    TText mCursorTexture;
    float mTextPaneDimensions[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mPaneDimensionsGiven = false;
    TRectangle mBorderRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool mSingleLineOnly = false;
    bool mReadOnly = false;
    int mMaxCharacters = kMaxCharacters;
    int mMaxLines = 0;
    bool mMaxLinesGiven = false;
    TText mInitialString;

private:
    // Without pane dimensions of its own the pane keeps twice the border
    // width on each side.
    void FitPaneToBorder();
    void WriteFrame(TAsciiOutFilter& out) const;
};

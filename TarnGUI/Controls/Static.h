#pragma once
// TStatic: a control showing one caption in one font, laid out inside the
// control's rectangle with a horizontal and a vertical justification, an
// optional drop shadow and a colour that follows the tree's blend colours.
// A justification of 4 (clamped) makes the control's size follow its text in
// that direction. Captions pass through a localisation hook the game sets.
//
// TStaticText is the static's text sprite: it lays the caption out again
// and writes the glyph quads whenever it is flagged for rebuilding.
#include "Middleware/TarnGraphics/Text.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Controls/TextJustification.h"
#include "TarnGUI/Controls/TextLayout.h"
#include "TarnGUI/Framework/Control.h"

#include <cstdint>

class TFont;
class TStatic;

class TStaticText : public TBaseText {
public:
    explicit TStaticText(TStatic* owner);
    TStaticText(const TStaticText&) = delete;
    TStaticText& operator=(const TStaticText&) = delete;

    void AddRef() { ++mRefs; }
    // Deletes the object when the last reference goes.
    void Release();

    void RebuildVB() override;

    TStatic* mOwner;
    TPackColour mTextColour{0xFFFFFFFFu};
    TPackColour mShadowColour{0xDD000000u};
    int32_t mShadowed = 0;
    TVector2 mShadowDisplacement{-3.0f, -3.0f};

private:
    ~TStaticText() override = default;

    int mRefs = 1;
};

class TStatic : public TControl {
public:
    typedef const TText& (*TLocaliseCallback)(const TText& text);
    // Null unless the game sets it; when set, every caption stored is its
    // result for the text given.
    static TLocaliseCallback s_pfnLocaliseTextCallback;

    TStatic();
    // A copy gets a text object of its own (same font and shadow), so that
    // each static releases only what it holds.
    TStatic(const TStatic& other);
    TStatic& operator=(const TStatic& other);
    ~TStatic() override;

    TElementType GetElementType() override { return eStatic; }
    TControl* GetPointOver(TVector2& point) override;
    bool PerformClip() override;
    TCSType GetSettingsType() override { return eCSStatic; }
    void Render(const TLightingBase* lighting) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;

    void Create(const TText& caption, TFont* font, THorizJustification justification, const TColour& colour,
                const TVector2& size);
    void Create(const TText& caption, const TText& fontName, THorizJustification justification, const TColour& colour,
                const TVector2& size);
    void SetCaption(const TText& caption);
    const TText& GetString() const { return mCaption; }
    void SetFont(TFont* font);
    void SetFont(const TText& fontName);
    TFont* GetFont() const { return mText->GetFont(); }
    void SetColour(TPackColour colour) { SetBlendColour(colour); }
    TPackColour GetColour() const { return GetBlendColour(); }
    void SetJustification(THorizJustification justification);
    void SetVerticalJustification(TVertJustification justification);
    THorizJustification GetJustification() const { return mHorizJustification; }
    TVertJustification GetVerticalJustification() const { return mVertJustification; }
    void SetLineSpacing(float spacing);
    float GetLineSpacing() const { return mLineSpacing; }
    void SetShadowed(const TVector2& offset, TPackColour colour);
    TPackColour GetShadowColour() const { return mShadowColour; }
    // Height of the caption's lines at that width (0: the current width).
    float GetMinHeight(float width);

    TStaticText* GetTextObject() const { return mText; }

    // Each channel x 255.499, rounded, alpha 255.
    static TPackColour OpaqueColour(const TColour& colour);

private:
    friend class TStaticText;

    void StoreCaption(const TText& caption);
    void RecalcSize();
    void ApplyClamping();
    int LinesUsed(float width);
    TRectangle GetLocalSpaceClipRegion() const;
    bool IsClamped() const { return mHorizJustification == HJ_Clamped || mVertJustification == VJ_Clamped; }
    TTextLayout::TLayoutFlags GetLayoutFlags() const;
    TRectangle GetLayoutBounds() const;

    TText mCaption;
    THorizJustification mHorizJustification = HJ_Left;
    TVertJustification mVertJustification = VJ_Top;
    float mLineSpacing = 0.0f;
    TStaticText* mText;
    TPackColour mShadowColour{0xDD000000u};
};

/*
 * Splits a text control in two: TStatic holds the caption, justification and size, while
 * TStaticTextSprite holds the colour and turns the owner's state into vertices. Data flows one
 * way, with the sprite reading its owner back through a pointer during RebuildVB. Code that
 * changes what the vertices depend on must mark the sprite for rebuilding.
 */
#pragma once
// tngui::TStatic: the tngui family's text control: a caption in one font
// inside its rectangle, laid out by the tngui text layout and drawn through
// a text sprite that is rebuilt only when something changed. With a
// justification of 4 the rectangle follows the text on that axis.
#include "Middleware/TarnGraphics/Text.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/TextJustification.h"
#include "TarnGUI/tngui/Control.h"

class TFont;

namespace tngui {

class TStatic;

class TStaticTextSprite : public TBaseText {
public:
    explicit TStaticTextSprite(TStatic* owner);
    ~TStaticTextSprite() override;

    void RebuildVB() override;
    TPackColour GetColour() const { return mColour; }
    // Stores the colour without marking the sprite stale; the caller must follow with SetRebuild.
    void SetColour(TPackColour colour) { mColour = colour; }

private:
    // Not owned. The owner creates this sprite and deletes it, so the pointer holds for the
    // sprite's life.
    TStatic* mOwner;
    TPackColour mColour{0xFFFFFFFFu};
};

class TStatic : public TControl {
public:
    TStatic();
    TStatic(const TStatic&) = delete;
    TStatic& operator=(const TStatic&) = delete;
    ~TStatic() override;

    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    bool PerformClip() override;
    bool EventHandler(TGuiMessage* message) override;

    void Create(const TText& caption, TFont* font, THorizJustification justification, const TColour& colour,
                const TVector2& size);
    void Create(const TText& caption, const TText& fontName, THorizJustification justification, const TColour& colour,
                const TVector2& size);
    void SetCaption(const TUnicodeString& caption);
    const TUnicodeString& GetString() const { return mCaption; }
    void SetFont(const TText& name);
    void SetFont(TFont* font);
    TFont* Font() const;
    void SetJustification(THorizJustification justification);
    void SetVerticalJustification(TVertJustification justification);
    void SetLineSpacing(float spacing);
    THorizJustification Justification() const { return mHoriz; }
    TVertJustification VerticalJustification() const { return mVert; }
    // A width of 0 means the current clip width; without a font the result is 0.
    float GetMinHeight(float width);
    TStaticTextSprite* Sprite() const { return mSprite; }

private:
    // RebuildVB reads the private caption, justifications and layout helpers.
    friend class TStaticTextSprite;

    void RecalcSize();
    int LinesUsed(float width);
    bool IsClamped() const { return mHoriz == HJ_Clamped || mVert == VJ_Clamped; }
    uint32_t GetLayoutFlags() const;
    TRectangle GetLayoutBounds() const;
    TRectangle GetLocalSpaceClipRegion() const;

    TUnicodeString mCaption;
    THorizJustification mHoriz = HJ_Left;
    TVertJustification mVert = VJ_Top;
    float mLineSpacing = 0.0f;
    // Owned: made in the constructor and deleted in the destructor. Copying is disabled, so two
    // controls cannot delete the same sprite.
    TStaticTextSprite* mSprite;
};

} // namespace tngui

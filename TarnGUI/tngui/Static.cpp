/*
 * Keeps a caption's layout, size and drawn quads in step. A new caption, justification or line
 * spacing ends in RecalcSize, which refits the control on a clamped axis and marks the sprite
 * stale. RenderControl then finds the mark, refreshes the clip region through PerformClip and
 * renders the sprite, whose RebuildVB lays the caption out again. Clip region and blend colour are
 * baked into the vertices, so a change in either needs a rebuild too. No layout is stored between
 * calls: RebuildVB, RecalcSize and LinesUsed build their own.
 */
#include "TarnGUI/tngui/Static.h"

#include <cmath>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Settings.h"
#include "TarnGUI/tngui/TextLayout.h"

namespace tngui {

namespace {
TControlCreator<TStatic> sCreator("Static");

// Adds the extension, so callers pass a bare font name. They must release the reference once the
// font has been handed on.
TFont* ImportFontFile(const TText& name) { return TFont::ImportFont(name.Plus(".fnt").GetData()); }
} // namespace

// Text sprite -----------------------------------------------------------------

TStaticTextSprite::TStaticTextSprite(TStatic* owner) : TBaseText(Sprite2DRenderStateP), mOwner(owner) {}

TStaticTextSprite::~TStaticTextSprite() = default;

void TStaticTextSprite::RebuildVB() {
    TFont* font = GetFont();
    const TUnicodeString& caption = mOwner->mCaption;
    TRectangle bounds = mOwner->GetLayoutBounds();
    int quads = 0;
    if (font) {
        TTextLayout layout(bounds, font, mOwner->GetLayoutFlags());
        layout.AddText(caption.GetData(), caption.GetData() + caption.GetLength(), 0);
        // The capacity has to be set before the lock. Characters used is an upper bound on the
        // quads, since tabs, carriage returns and glyphs outside the clip region emit nothing.
        SetRequiredVBCapacity(layout.GetTotalCharsUsed());
        TLitVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (GetVertexBuffer().Lock(&vertices, &indices)) {
            TTextDrawContext context(mOwner->mHoriz, mOwner->mVert, mOwner->GetLocalSpaceClipRegion(), mColour,
                                     vertices);
            quads = layout.Draw(context);
            for (int k = 0; k < quads; ++k) {
                // Two triangles share the edge between corners 1 and 2, matching the corner order
                // EmitGlyph writes. Glyph 1 gets indices 4, 5, 6, 6, 5, 7.
                uint16_t base = static_cast<uint16_t>(4 * k);
                const uint16_t quad[6] = {base,
                                          uint16_t(base + 1),
                                          uint16_t(base + 2),
                                          uint16_t(base + 2),
                                          uint16_t(base + 1),
                                          uint16_t(base + 3)};
                for (int i = 0; i < 6; ++i) indices[6 * k + i] = quad[i];
            }
        }
    }
    // Stays 0 without a font or when the lock fails, so no old quads are counted.
    SetQuadCount(quads);
    SetActualSize(mOwner->Size());
    TVector3 at = mOwner->WorldTrans().GetTranslate();
    at.RoundOff(1.0f);
    // Pixels become a fraction of the screen: x = 320 on a screen 1280 wide gives 0.25.
    SetScreenPositionTopLeft(TVector2(at.x / TScreen::m_vScreenSize.x, at.y / TScreen::m_vScreenSize.y));
    TBaseText::RebuildVB();
}

// Static ----------------------------------------------------------------------

TStatic::TStatic() : mSprite(new TStaticTextSprite(this)) {}

TStatic::~TStatic() { delete mSprite; }

void TStatic::Create(const TText& caption, TFont* font, THorizJustification justification, const TColour& colour,
                     const TVector2& size) {
    mSprite->SetFont(font);
    mCaption = TUnicodeString(caption);
    mHoriz = justification;
    // White counts as unset, so a blend colour chosen earlier outlasts the one passed in.
    if (BlendColour() == 0xFFFFFFFFu) SetBlendColour(PackColour(colour.r, colour.g, colour.b));
    // A non-zero width is kept. Otherwise the given size applies, or, if its x is 0 and there is a
    // font, the measured caption width by one font height.
    if (Size().x == 0.0f) {
        if (size.x != 0.0f || !font)
            SetSize(size, false);
        else
            SetSize(static_cast<float>(font->TextWidth(mCaption.GetData())), static_cast<float>(font->GetFontHeight()),
                    false);
    }
    mSprite->SetRebuild();
}

void TStatic::Create(const TText& caption, const TText& fontName, THorizJustification justification,
                     const TColour& colour, const TVector2& size) {
    TFont* font = ImportFontFile(fontName);
    if (!font) return;
    Create(caption, font, justification, colour, size);
    font->ReleaseRef();
}

void TStatic::SetCaption(const TUnicodeString& caption) {
    mCaption = caption;
    RecalcSize();
}

void TStatic::SetFont(const TText& name) {
    // The name is used as given and must carry its extension. A failed import leaves the sprite
    // with a null font.
    TFont* font = TFont::ImportFont(name.GetData());
    mSprite->SetFont(font);
    if (font) font->ReleaseRef();
}

void TStatic::SetFont(TFont* font) { mSprite->SetFont(font); }

TFont* TStatic::Font() const { return mSprite->GetFont(); }

void TStatic::SetJustification(THorizJustification justification) {
    if (justification == mHoriz) return;
    mHoriz = justification;
    RecalcSize();
}

void TStatic::SetVerticalJustification(TVertJustification justification) {
    if (justification == mVert) return;
    mVert = justification;
    RecalcSize();
}

void TStatic::SetLineSpacing(float spacing) {
    if (spacing == mLineSpacing) return;
    mLineSpacing = spacing;
    RecalcSize();
}

int TStatic::LinesUsed(float width) {
    if (!Font()) return 0;
    // Zero stands for the current clip width. The layout gets no flags, so text wraps here even
    // when the control is clamped.
    if (width == 0.0f) width = ClipRegion().Width();
    TTextLayout layout(TRectangle(0.0f, width, 0.0f, 0.0f), Font(), TTextLayout::LF_None);
    layout.AddText(mCaption.GetData(), mCaption.GetData() + mCaption.GetLength(), 0);
    return layout.GetLinesUsed();
}

float TStatic::GetMinHeight(float width) {
    if (!Font()) return 0.0f;
    float lines = static_cast<float>(LinesUsed(width));
    // n lines have n - 1 gaps: 3 lines of height 20 with spacing 2 need 3 * 22 - 2 = 64.
    return lines * (static_cast<float>(Font()->GetFontHeight()) + mLineSpacing) - mLineSpacing;
}

uint32_t TStatic::GetLayoutFlags() const {
    return (mHoriz == HJ_Clamped ? TTextLayout::LF_UnlimitedWidth : 0u) |
           (mVert == VJ_Clamped ? TTextLayout::LF_GrowHeight : 0u);
}

// Collapses a clamped axis to zero because the layout can grow its bounds but not shrink them;
// otherwise a shorter caption would keep the old extent.
TRectangle TStatic::GetLayoutBounds() const {
    TRectangle bounds = ClipRegion().Rect();
    if (mHoriz == HJ_Clamped) bounds.XMax = bounds.XMin;
    if (mVert == VJ_Clamped) bounds.YMax = bounds.YMin;
    return bounds;
}

TRectangle TStatic::GetLocalSpaceClipRegion() const {
    const TRectangle& w = WorldClipRegion().Rect();
    const TVector3& t = WorldTrans().GetTranslate();
    float left = w.XMin - t.x, top = w.YMin - t.y;
    // A zero scale counts as 1 to avoid dividing by zero. At scale 2, a world clip 200 wide
    // becomes 100 local units.
    float sx = Scale().x != 0.0f ? Scale().x : 1.0f, sy = Scale().y != 0.0f ? Scale().y : 1.0f;
    return TRectangle(left, left + (w.XMax - w.XMin) / sx, top, top + (w.YMax - w.YMin) / sy);
}

void TStatic::RecalcSize() {
    if (IsClamped() && Font()) {
        TTextLayout layout(GetLayoutBounds(), Font(), GetLayoutFlags());
        layout.AddText(mCaption.GetData(), mCaption.GetData() + mCaption.GetLength(), 0);
        SetSize(layout.GetBounds().GetWidth(), layout.GetBounds().GetHeight(), true);
    }
    mSprite->SetRebuild();
}

void TStatic::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    TText caption, font;
    if (settings.Value("Caption", caption)) {
        if (settings.Value("Font", font)) {
            TFont* imported = ImportFontFile(font);
            if (imported) {
                Create(caption, imported, HJ_Left, TColour(1.0f, 1.0f, 1.0f), TVector2(0.0f, 0.0f));
                imported->ReleaseRef();
            }
        } else if (Font()) {
            mCaption = TUnicodeString(caption);
            RecalcSize();
        }
    }
    TText value;
    // Must follow Create, which resets the horizontal justification to HJ_Left.
    if (settings.Value("Justification", value)) SetJustification(static_cast<THorizJustification>(value.GetInteger()));
    if (settings.Value("VerticalJustification", value))
        SetVerticalJustification(static_cast<TVertJustification>(value.GetInteger()));
}

bool TStatic::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiMessage::SizeChanged && message->GetFrom() == this) RecalcSize();
    return TControl::EventHandler(message);
}

bool TStatic::PerformClip() {
    bool result = TControl::PerformClip();
    // Glyphs are cut to the clip region when built, so a new region makes them stale. An empty one
    // needs no work, as RenderControl stops there.
    if (!WorldClipRegion().IsEmpty()) mSprite->SetRebuild();
    return result;
}

void TStatic::RenderControl(const TLightingBase*, const T2DWorld*, TSpriteFactory* factory) {
    if (!CheckFlag(CF_Visible)) return;
    // Clips first, so that the emptiness test below and the rebuild see the current region.
    if (mSprite->NeedsRebuild()) PerformClip();
    if (WorldClipRegion().IsEmpty()) return;
    // The blend colour is shared by the controls being drawn, so it is put back after the text is
    // rendered.
    TPackColour saved = ms_CurrentBlendColour;
    if (BlendColour() != 0xFFFFFFFFu) ms_CurrentBlendColour = MulColour(BlendColour(), ms_CurrentBlendColour);
    if (factory) factory->Render();
    // The colour is stored in the vertices, so a new tint means rebuilding them.
    if (mSprite->GetColour() != ms_CurrentBlendColour) {
        mSprite->SetColour(ms_CurrentBlendColour);
        mSprite->SetRebuild();
    }
    mSprite->Render();
    ms_CurrentBlendColour = saved;
}

} // namespace tngui

/*
 * Shows a caption as glyph quads inside a control's rectangle, with an optional shadow. TStatic
 * keeps the caption, justification and rectangle; its TStaticText keeps the vertices and reads the
 * rest back through its owner pointer. A change of caption, size or justification refits the
 * rectangle if it is clamped to the text and marks the text for rebuilding, leaving the vertices
 * to RebuildVB. Render brings the clip region and colours up to date before it draws. Clipping and
 * colours are built into the vertices, so a change in either also has to mark a rebuild.
 */
#include "TarnGUI/Controls/Static.h"

#include <cmath>
#include <cstring>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

// Shared by all statics and applied once, when a caption is stored; setting another callback
// leaves captions already stored as they are.
TStatic::TLocaliseCallback TStatic::s_pfnLocaliseTextCallback = nullptr;

namespace {

bool IsEmptyRegion(TGuiClipRegion* region) {
    const TVector2 min = region->GetBL();
    const TVector2 max = region->GetTR();
    return max.x <= min.x || max.y <= min.y;
}

// A scale of 0 would spread the clip rectangle to infinity; treat it as 1.
float SafeScale(float scale) { return scale != 0.0f ? scale : 1.0f; }

} // namespace

// TStaticText -----------------------------------------------------------------

TStaticText::TStaticText(TStatic* owner) : TBaseText(Sprite2DRenderStateP), mOwner(owner) {}

void TStaticText::Release() {
    if (--mRefs == 0) delete this;
}

void TStaticText::RebuildVB() {
    TStatic* owner = mOwner;
    TFont* font = GetFont();
    // The owner is null once its TStatic has been destroyed while another reference keeps the text
    // alive. Such a text, like one without a font, is left with no quads.
    if (!owner || !font) {
        SetQuadCount(0);
        TBaseText::RebuildVB();
        return;
    }
    TTextLayout layout(owner->GetLayoutBounds(), font, owner->GetLayoutFlags());
    layout.AddText(owner->mCaption.begin(), owner->mCaption.end(), 0);
    const int chars = layout.GetTotalCharsUsed();
    // Room for one quad per character, or two with a shadow, has to be asked for before the buffer
    // is locked.
    SetRequiredVBCapacity(mShadowed ? 2 * chars : chars);

    TLitVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!GetVertexBuffer().Lock(&vertices, &indices)) return;

    const TRectangle clip = owner->GetLocalSpaceClipRegion();
    const TMatrix4& world = *owner->GetWorldTrans();
    TTextDrawContext context(owner->mHorizJustification, owner->mVertJustification, clip,
                             mShadowed ? mShadowColour : mTextColour, vertices);
    context.SetTextScale(TVector2(world.m[0], world.m[5]));
    int drawn = layout.Draw(context);

    // Three glyphs with a shadow fill vertices 0 to 11 with the shadow and 12 to 23 with the text,
    // six quads in all.
    if (mShadowed) {
        // The copies are the text proper: drawn after the shadow, on top.
        for (int i = 0; i < drawn * 4; ++i) {
            TLitVertex copy = vertices[i];
            copy.colour = mTextColour.GetWord();
            copy.x += mShadowDisplacement.x;
            copy.y += mShadowDisplacement.y;
            vertices[drawn * 4 + i] = copy;
        }
        drawn *= 2;
    }
    for (int n = 0; n < drawn; ++n) {
        // Two triangles share the edge between corners 1 and 2: the second quad gets indices 4, 5,
        // 6 and 6, 5, 7. Sixteen-bit indices number at most 16384 quads, or 8192 shadowed glyphs.
        const uint16_t base = static_cast<uint16_t>(4 * n);
        uint16_t* quad = indices + 6 * n;
        quad[0] = base;
        quad[1] = base + 1;
        quad[2] = base + 2;
        quad[3] = base + 2;
        quad[4] = base + 1;
        quad[5] = base + 3;
    }
    SetQuadCount(drawn);
    SetActualSize(TVector2(clip.XMax - clip.XMin, clip.YMax - clip.YMin));
    const TVector2& screen = TScreen::m_vScreenSize;
    SetScreenPositionTopLeft(TVector2(world.m[12] / SafeScale(screen.x), world.m[13] / SafeScale(screen.y)));
    TBaseText::RebuildVB();
}

// TStatic: construction --------------------------------------------------------

TStatic::TStatic() : mText(new TStaticText(this)) {
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), TVector2(100.0f, 100.0f));
}

// The copy makes its own TStaticText, because that object points back at one owner. The text
// colour is not carried over, as Render sets it from the blend colours before drawing.
TStatic::TStatic(const TStatic& other)
    : TControl(other), mCaption(other.mCaption), mHorizJustification(other.mHorizJustification),
      mVertJustification(other.mVertJustification), mLineSpacing(other.mLineSpacing), mText(new TStaticText(this)),
      mShadowColour(other.mShadowColour) {
    mText->SetFont(other.mText->GetFont());
    mText->mShadowColour = other.mText->mShadowColour;
    mText->mShadowed = other.mText->mShadowed;
    mText->mShadowDisplacement = other.mText->mShadowDisplacement;
}

TStatic& TStatic::operator=(const TStatic& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mCaption = other.mCaption;
    mHorizJustification = other.mHorizJustification;
    mVertJustification = other.mVertJustification;
    mLineSpacing = other.mLineSpacing;
    mShadowColour = other.mShadowColour;
    mText->SetFont(other.mText->GetFont());
    mText->mShadowColour = other.mText->mShadowColour;
    mText->mShadowed = other.mText->mShadowed;
    mText->mShadowDisplacement = other.mText->mShadowDisplacement;
    mText->SetRebuild();
    return *this;
}

TStatic::~TStatic() {
    ShowControl(false);
    // Cleared before the release, since the text may outlive this control and must not reach back
    // into it.
    mText->mOwner = nullptr;
    mText->Release();
}

// The factor lies just under 255.5 so that 1.0 rounds to 255 and not to 256, which the mask would
// turn into 0; 0.5 gives 128. Channels are expected between 0 and 1, as larger values wrap instead
// of saturating. The alpha of the colour is ignored.
TPackColour TStatic::OpaqueColour(const TColour& colour) {
    auto channel = [](float v) { return static_cast<int>(std::lround(v * 255.499f)) & 0xFF; };
    return TPackColour(channel(colour.r), channel(colour.g), channel(colour.b), 255);
}

// Caption, font and justification ----------------------------------------------

void TStatic::StoreCaption(const TText& caption) {
    mCaption = s_pfnLocaliseTextCallback ? s_pfnLocaliseTextCallback(caption) : caption;
}

// A width of 0 asks for the size to be measured, and the given height is then ignored: the
// rectangle becomes the caption's width on one line by the font height, or empty without a font.
// The caption must be stored first, because the localised text is what gets measured.
void TStatic::Create(const TText& caption, TFont* font, THorizJustification justification, const TColour& colour,
                     const TVector2& size) {
    mText->SetFont(font);
    StoreCaption(caption);
    mHorizJustification = justification;
    SetBlendColour(OpaqueColour(colour));
    TVector2 extent = size;
    if (size.x == 0.0f) {
        extent = TVector2(0.0f, 0.0f);
        if (font) {
            TUnicodeString wide(mCaption);
            extent = TVector2(static_cast<float>(font->TextWidth(wide.GetData())),
                              static_cast<float>(font->GetFontHeight()));
        }
    }
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), extent);
    if (IsClamped()) ApplyClamping();
    mText->SetRebuild();
}

void TStatic::Create(const TText& caption, const TText& fontName, THorizJustification justification,
                     const TColour& colour, const TVector2& size) {
    // The import hands over a reference, dropped below once the text has been given the font, so
    // the text has to hold its own. A null font is passed on as well and leaves a caption that
    // draws nothing.
    TFont* font = TFont::ImportFont(fontName);
    Create(caption, font, justification, colour, size);
    if (font) font->ReleaseRef();
}

void TStatic::SetCaption(const TText& caption) {
    StoreCaption(caption);
    if (IsClamped()) ApplyClamping();
    mText->SetRebuild();
}

void TStatic::SetFont(TFont* font) { mText->SetFont(font); }

void TStatic::SetFont(const TText& fontName) {
    TFont* font = TFont::ImportFont(fontName);
    mText->SetFont(font);
    if (font) font->ReleaseRef();
}

void TStatic::SetJustification(THorizJustification justification) {
    if (justification == mHorizJustification) return;
    mHorizJustification = justification;
    RecalcSize();
}

void TStatic::SetVerticalJustification(TVertJustification justification) {
    if (justification == mVertJustification) return;
    mVertJustification = justification;
    RecalcSize();
}

void TStatic::SetLineSpacing(float spacing) {
    if (spacing == mLineSpacing) return;
    mLineSpacing = spacing;
    RecalcSize();
}

// What gets moved is the text, not the shadow, hence the turned x: an offset of (2, 2) is stored
// as (-2, 2) and added to the text's vertices. The colour is kept twice, because Render overwrites
// the one in mText with a tinted version of mShadowColour.
void TStatic::SetShadowed(const TVector2& offset, TPackColour colour) {
    mText->mShadowed = 1;
    mText->mShadowColour = colour;
    mText->mShadowDisplacement = TVector2(-offset.x, offset.y);
    mText->SetRebuild();
    mShadowColour = colour;
}

// Size and layout ----------------------------------------------------------------

void TStatic::SetSize(const TVector2& size) {
    const bool clampX = mHorizJustification == HJ_Clamped;
    const bool clampY = mVertJustification == VJ_Clamped;
    // A clamped axis takes its size from the text, so the request is dropped for that axis, and
    // altogether when both are clamped.
    if (clampX && clampY) return;
    const TVector2 min = mClipRegion.GetBL();
    TVector2 max = mClipRegion.GetTR();
    if (!clampX) max.x = min.x + size.x;
    if (!clampY) max.y = min.y + size.y;
    mClipRegion.SetCorners(min, max);
    if (IsClamped()) ApplyClamping();
    mText->SetRebuild();
}

void TStatic::RecalcSize() {
    if (IsClamped()) ApplyClamping();
    mText->SetRebuild();
}

// Keeps the lower corner and moves the upper one to fit the laid-out caption. This has to run
// again whenever the caption or the free axis changes, since a new width can change the number of
// lines.
void TStatic::ApplyClamping() {
    TTextLayout layout(GetLayoutBounds(), mText->GetFont(), GetLayoutFlags());
    if (mText->GetFont()) layout.AddText(mCaption.begin(), mCaption.end(), 0);
    const TRectangle& bounds = layout.GetBounds();
    const TVector2 min = mClipRegion.GetBL();
    mClipRegion.SetCorners(min, TVector2(min.x + (bounds.XMax - bounds.XMin), min.y + (bounds.YMax - bounds.YMin)));
}

TTextLayout::TLayoutFlags TStatic::GetLayoutFlags() const {
    uint32_t flags = TTextLayout::LF_None;
    if (mHorizJustification == HJ_Clamped) flags |= TTextLayout::LF_UnlimitedWidth;
    if (mVertJustification == VJ_Clamped) flags |= TTextLayout::LF_GrowHeight;
    return static_cast<TTextLayout::TLayoutFlags>(flags);
}

// A clamped axis starts with no extent, and the matching flag from GetLayoutFlags lets the layout
// grow beyond it, so the two methods must agree. The rectangle takes both x values before the y
// values.
TRectangle TStatic::GetLayoutBounds() const {
    const TVector2 min = mClipRegion.GetBL();
    const TVector2 max = mClipRegion.GetTR();
    return TRectangle(min.x, mHorizJustification == HJ_Clamped ? min.x : max.x, min.y,
                      mVertJustification == VJ_Clamped ? min.y : max.y);
}

int TStatic::LinesUsed(float width) {
    TFont* font = mText->GetFont();
    if (!font) return 0;
    // A width of 0 stands for the control's present width.
    if (width == 0.0f) width = mClipRegion.GetSize().x;
    TTextLayout layout(TRectangle(0.0f, width, 0.0f, 0.0f), font, TTextLayout::LF_None);
    layout.AddText(mCaption.begin(), mCaption.end(), 0);
    return layout.GetLinesUsed();
}

float TStatic::GetMinHeight(float width) {
    TFont* font = mText->GetFont();
    if (!font) return 0.0f;
    const float leading = static_cast<float>(font->GetLeading());
    // Leading lies only between lines: three lines of height 10 with leading 2 need 12 * 3 - 2 =
    // 34.
    return (leading + static_cast<float>(font->GetFontHeight())) * static_cast<float>(LinesUsed(width)) - leading;
}

TRectangle TStatic::GetLocalSpaceClipRegion() const {
    const TMatrix4& world = mWorldTrans;
    const TVector2 worldMin = mWorldClipRegion.GetBL();
    const TVector2 worldMax = mWorldClipRegion.GetTR();
    const TVector2 min(worldMin.x - world.m[12], worldMin.y - world.m[13]);
    // The extent is divided by the world scale to get back to layout units: at scale 2, a world
    // clip 200 wide becomes 100.
    const TVector2 max(min.x + (worldMax.x - world.m[12] - min.x) / SafeScale(world.m[0]),
                       min.y + (worldMax.y - world.m[13] - min.y) / SafeScale(world.m[5]));
    return TRectangle(min.x, max.x, min.y, max.y);
}

// Clipping, hit test and drawing -------------------------------------------------

bool TStatic::PerformClip() {
    // The base goes first, because it works out the world region tested below. A visible caption
    // is rebuilt after each clip, as its glyphs are cut to that region.
    const bool changed = TControl::PerformClip();
    if (!IsEmptyRegion(&mWorldClipRegion)) {
        // An empty caption neither draws nor is hit.
        if (mCaption.GetLength() == 0)
            mWorldClipRegion.SetCorners(TVector2(0.0f, 0.0f), TVector2(0.0f, 0.0f));
        else
            mText->SetRebuild();
    }
    return changed;
}

TControl* TStatic::GetPointOver(TVector2& point) {
    if (IsMarkedForDeletion() || !IsVisible() || !GetTangible()) return nullptr;
    // The whole clipped rectangle counts as a hit, gaps between glyphs included.
    return mWorldClipRegion.IntersectI(point) ? this : nullptr;
}

void TStatic::Render(const TLightingBase*) {
    if (!IsVisible()) return;
    // Has to come before the test for an empty region: an empty caption zeroes that region, and a
    // caption set later shows only once the region has been worked out again.
    if (mText->NeedsRebuild()) PerformClip();
    if (IsEmptyRegion(&mWorldClipRegion)) return;

    // The blend colour is global, so it is put back at the end for whatever is drawn next; the
    // early returns all lie above this point.
    const TPackColour saved = CurrentBlendColour;
    TPackColour shadow = CurrentBlendColour;
    // Taken before the control's own blend colour is multiplied in, so the shadow follows the tint
    // handed down to this control but not the text's colour.
    shadow.Mul(mShadowColour);
    if (mBlendColour.GetWord() != 0xFFFFFFFFu) CurrentBlendColour.Mul(mBlendColour);

    // What was batched before lies under the text.
    if (mParentGC && mParentGC->GetSpriteFactory()) mParentGC->GetSpriteFactory()->Render();

    if (shadow.GetWord() != mText->mShadowColour.GetWord()) {
        mText->mShadowColour = shadow;
        mText->SetRebuild();
    }
    if (CurrentBlendColour.GetWord() != mText->mTextColour.GetWord()) {
        mText->mTextColour = CurrentBlendColour;
        mText->SetRebuild();
    }
    mText->Render();
    CurrentBlendColour = saved;
}

// Settings -------------------------------------------------------------------------

void TStatic::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* cs = dynamic_cast<TCSStatic*>(settings);
    if (!cs) return;
    TFont* font = TFont::ImportFont(cs->mFontName);
    // Create sets the size, horizontal justification and blend colour to defaults, so it has to
    // run before the settings for these are applied. The size is given while the justification is
    // still left, so its width is accepted even when a clamped one follows.
    Create(cs->mCaption, font, HJ_Left, TColour(1.0f, 1.0f, 1.0f), TVector2(0.0f, 0.0f));
    if (font) font->ReleaseRef();
    if (cs->mSizeGiven) SetSize(cs->mSize);
    if (cs->mJustification != mHorizJustification) {
        mHorizJustification = static_cast<THorizJustification>(cs->mJustification);
        RecalcSize();
    }
    if (cs->mVerticalJustification != mVertJustification) {
        mVertJustification = static_cast<TVertJustification>(cs->mVerticalJustification);
        RecalcSize();
    }
    if (cs->mTextStyle == TCSStatic::eShadowed) SetShadowed(cs->mShadowOffset, cs->mShadowColour);
    SetBlendColour(OpaqueColour(cs->mTextColour));
}

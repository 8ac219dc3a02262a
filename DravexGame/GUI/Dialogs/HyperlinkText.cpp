/*
 * Turns a marked-up XML document into a column of paragraphs and icons, and turns clicks on its
 * links into messages. SetPage walks the tag tree with a TContext that carries the font, the
 * colours, the open paragraph and the box still free; text joins the open paragraph, and h1 and
 * font close it before they change the look. Link rectangles come into being only when RebuildVB
 * draws a paragraph's text, so hit tests, underlines and the highlight all depend on it. Link
 * targets are pointers into the document, so the page keeps a reference to it while its paragraphs
 * live.
 */
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Files/XMLNode.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

TCVar<TPackColour> HyperlinkHighlight("HyperlinkHighlight",
                                      "Sets the colour of rectangles surrounding a highlit hyperlink.",
                                      TPackColour(255, 127, 127, 127));

namespace {

// One past the values AlignmentOf returns, so markup can't ask for it through "align"; h1 sets it
// to keep a heading on an unlimited line.
constexpr int32_t kNoWrap = 4;
constexpr float kParagraphGap = 8.0f;
// Stands for no limit at the right and bottom of the clip rectangle that RebuildVB draws with.
constexpr float kFar = 1.0e6f;
// AddText casts a link of -1 to unsigned, which gives this value, so plain text reaches
// SpanCallback with this tag.
const uint32_t kNoLink = uint32_t(-1);

bool Named(TXMLTag* tag, const char* name) {
    const TString* tagName = tag->GetName();
    return tagName && tagName->Compare(name, false) == 0;
}

// The numbers are used both as a THorizJustification and by ReadPicture, which tests for 1 and 2.
// A missing or unknown value counts as left, 0.
int32_t AlignmentOf(const TString* value) {
    if (!value) return 0;
    if (value->Compare("centre", false) == 0) return 1;
    if (value->Compare("right", false) == 0) return 2;
    if (value->Compare("full", false) == 0) return 3;
    return 0;
}

// The height may always grow; only kNoWrap lifts the limit on the width, so other paragraphs wrap
// at their rectangle.
TTextLayout::TLayoutFlags LayoutFlags(int32_t justification) {
    uint32_t flags = TTextLayout::LF_GrowHeight;
    if (justification == kNoWrap) flags |= TTextLayout::LF_UnlimitedWidth;
    return TTextLayout::TLayoutFlags(flags);
}

} // namespace

// --- The text element ---

THyperlinkTextRenderer::THyperlinkTextRenderer(THyperlinkText* owner, const TRectangle& rect, TFont* font,
                                               int32_t justification, int32_t vertJustification, TPackColour textColour,
                                               TPackColour linkColour)
    : TBaseText(nullptr), mOwner(owner), mJustification(justification), mVertJustification(vertJustification),
      mLayout(new TTextLayout(rect, font, LayoutFlags(justification))), mTextColour(textColour),
      mLinkColour(linkColour) {
    SetFont(font);
}

THyperlinkTextRenderer::~THyperlinkTextRenderer() = default;

// Called back by the layout's Draw during RebuildVB. The begin of a link's span stores the top
// left corner of the pen and switches to the link colour; the end makes a rectangle from that
// corner and switches back.
void THyperlinkTextRenderer::SpanCallback(void* data, TTextDrawContext& context, uint32_t tag) {
    auto* self = static_cast<THyperlinkTextRenderer*>(data);
    if (tag == kNoLink) return;
    const TRectangle& pen = context.GetGlyphRect();
    if (context.GetFlags() & TTextDrawContext::F_SpanBegin) {
        self->mLinkStart = TVector2(pen.XMin, pen.YMin);
        context.SetTextColour(self->mLinkColour);
        return;
    }
    if (!(context.GetFlags() & TTextDrawContext::F_SpanEnd)) return;
    // The pen moves in scaled coordinates, while hit tests and FillRect work in the control's own,
    // so the scale is divided out: at scale 2 a span drawn from 40 to 100 is kept as 20 to 50.
    const TVector2& s = self->mScale;
    self->mLinkRects.push_back(
        TRectangle(self->mLinkStart.x / s.x, pen.XMax / s.x, self->mLinkStart.y / s.y, pen.YMax / s.y));
    // Only the first rectangle of a link is noted. A link that wraps adds more behind it, and
    // OwnerOf finds their link from this index.
    if (tag < self->mLinks.size() && self->mLinks[tag].second == -1)
        self->mLinks[tag].second = int32_t(self->mLinkRects.size()) - 1;
    context.SetTextColour(self->mTextColour);
}

// Draws the layout into the vertex buffer and collects the link rectangles on the way. Old
// rectangles and first indices are dropped beforehand, because SpanCallback only appends and only
// fills in an index that is still -1.
void THyperlinkTextRenderer::RebuildVB() {
    mLinkRects.clear();
    for (TLink& link : mLinks) link.second = -1;
    const int chars = mLayout->GetTotalCharsUsed();
    SetRequiredVBCapacity(chars);
    TLitVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    mDirty = false;
    // Without a font or a locked buffer there is nothing to write to: the quad count goes to zero
    // and the links have no rectangles, so HitTest finds none.
    if (!mLayout->GetFont() || !GetVertexBuffer().Lock(&vertices, &indices)) {
        SetQuadCount(0);
        TBaseText::RebuildVB();
        return;
    }
    const TMatrix4& world = *mOwner->GetWorldTrans();
    // The diagonal of the world matrix is taken as the scale. A zero becomes 1 because
    // SpanCallback divides by it.
    mScale = TVector2(world.m[0] != 0.0f ? world.m[0] : 1.0f, world.m[5] != 0.0f ? world.m[5] : 1.0f);
    const TRectangle& rect = mOwner->GetRect();
    const TRectangle clip(rect.XMin * mScale.x, kFar, rect.YMin * mScale.y, kFar);
    // The justifications are capped at 3, so kNoWrap (4) is handed on as 3; its effect on the
    // width comes from LayoutFlags instead.
    TTextDrawContext context(THorizJustification(std::min(mJustification, 3)),
                             TVertJustification(std::min(mVertJustification, 3)), clip, TPackColour(0xFF000000u),
                             vertices);
    context.SetTextScale(mScale);
    context.SetTextColour(mTextColour);
    context.SetSpanCallback(this, &SpanCallback);
    const int drawn = mLayout->Draw(context);
    // Each character quad has four vertices and two triangles that share the edge 1-2. Quad 1
    // starts at vertex 4 and gets the indices 4, 5, 6, 6, 5, 7.
    for (int n = 0; n < drawn; ++n) {
        const uint16_t base = static_cast<uint16_t>(4 * n);
        uint16_t* quad = indices + 6 * n;
        const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i) quad[i] = uint16_t(base + order[i]);
    }
    SetQuadCount(drawn);
    const TVector3& at = mOwner->GetControlTrans();
    const TVector2 screen = TScreen::m_vScreenSize;
    // Passes the control's position as a fraction of the screen: (200, 150) on an 800 by 600
    // screen gives (0.25, 0.25). The test above keeps a screen without a size from being divided
    // by.
    if (screen.x > 0.0f && screen.y > 0.0f) SetActualSize(TVector2(at.x / screen.x, at.y / screen.y));
    TBaseText::RebuildVB();
}

int32_t THyperlinkTextRenderer::HitTest(const TVector2& point) {
    // Text added or clipped since the last draw has outdated rectangles, so they are rebuilt
    // before the point is compared with them.
    if (mDirty) RebuildVB();
    for (size_t r = 0; r < mLinkRects.size(); ++r) {
        const TRectangle& rect = mLinkRects[r];
        // Points on an edge count as inside; where rectangles touch, the earlier one wins.
        if (point.x < rect.XMin || point.x > rect.XMax || point.y < rect.YMin || point.y > rect.YMax) continue;
        return OwnerOf(r);
    }
    return -1;
}

// The owner is the last link whose first rectangle is not after this one, which relies on
// rectangles being added in link order. With first rectangles 0, 2 and -1, rectangle 1 belongs to
// link 0 and rectangle 3 to link 1; the -1 is a link that drew nothing and is passed over.
int32_t THyperlinkTextRenderer::OwnerOf(size_t rect) const {
    int32_t owner = -1;
    for (size_t l = 0; l < mLinks.size(); ++l)
        if (mLinks[l].second != -1 && mLinks[l].second <= int32_t(rect)) owner = int32_t(l);
    return owner;
}

// --- A paragraph ---

THyperlinkText::~THyperlinkText() { delete mRenderer; }

// Replaces the text element, so text and links added earlier are gone and must be added again.
// AddText does nothing until this has been called.
void THyperlinkText::CreateRenderer(const TRectangle& rect, TFont* font, int32_t justification,
                                    int32_t vertJustification, TPackColour textColour, TPackColour linkColour) {
    delete mRenderer;
    mRect = rect;
    mRenderer = new THyperlinkTextRenderer(this, rect, font, justification, vertJustification, textColour, linkColour);
}

void THyperlinkText::AddText(const char* first, const char* end, int32_t link) {
    if (!mRenderer) return;
    mRenderer->GetLayout().AddText(first, end, uint32_t(link));
    mRenderer->SetDirty();
    // The rectangle given at creation doesn't fit unwrapped text (the page gives it a width of 0),
    // so it follows the layout's bounds, which GetPointOver and GetSize then use.
    if (mRenderer->GetJustification() == kNoWrap || mRenderer->GetVertJustification() == kNoWrap)
        mRect = mRenderer->GetLayout().GetBounds();
}

// Counts whole lines: 3 lines in a font 16 high give 48. Without a renderer or a font the height
// is 0.
float THyperlinkText::GetTextHeight() {
    if (!mRenderer || !mRenderer->GetLayout().GetFont()) return 0.0f;
    return float(mRenderer->GetLayout().GetLinesUsed() * mRenderer->GetLayout().GetFont()->GetFontHeight());
}

// A left click on a link only records it in mPressedLink, which makes Render highlight it;
// VirtualMouseUp follows it on release. The message goes on to the base class whether or not a
// link was hit.
bool THyperlinkText::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiMouseClickMessage::Type && GetEnabled() && mRenderer) {
        TMouseState* mouse = GetMouseState();
        if (mouse && mouse->LeftButtonClick()) {
            auto* click = static_cast<TGuiMouseClickMessage*>(message);
            const int32_t link = mRenderer->HitTest(click->GetMouseCoord(this));
            if (link != -1) {
                // The control takes the press, as a button does: the
                // controller gives it the release and then lets it go.
                mPressedLink = link;
                mouse->mVirtualMouseControl = this;
                mouse->mVirtualMouseButton = 0;
            }
        }
    }
    return TControl::EventHandler(message);
}

// The rectangle of the paragraph's lines, in the control's coordinates: its
// layout rectangle reaches down to the bottom of the page, over the
// paragraphs below it.
TControl* THyperlinkText::GetPointOver(TVector2& point) {
    if (mMarkedForDeletion || !GetTangible() || !IsVisible() || !mWorldClipRegion.IntersectI(point)) return nullptr;
    const TMatrix4& world = mWorldTrans;
    if (world.m[0] == 0.0f || world.m[5] == 0.0f) return nullptr;
    // Undoes the world transform, position first and then scale: with a position of 100 and a
    // scale of 2, a point at 140 is 20 in the control. That is why a zero scale is turned away
    // above.
    const TVector2 local((point.x - world.m[12]) / world.m[0], (point.y - world.m[13]) / world.m[5]);
    const float height = std::min(mRect.YMax - mRect.YMin, GetTextHeight());
    const bool inside =
        local.x >= mRect.XMin && local.x <= mRect.XMax && local.y >= mRect.YMin && local.y <= mRect.YMin + height;
    return inside ? this : nullptr;
}

// The second half of a click: takes the link that EventHandler recorded and sends its target
// through this control's own EventHandler, which hands it to TControl as it isn't a mouse click.
void THyperlinkText::VirtualMouseUp(int) {
    if (mPressedLink == -1 || !mRenderer) return;
    const int32_t link = mPressedLink;
    // Cleared before the message is sent, since the paragraph may no longer exist afterwards.
    mPressedLink = -1;
    // Following the link may replace the page, which deletes this paragraph
    // and lets go of the document the target points into: the message
    // carries a copy, and nothing of the control is touched once it is sent.
    TString target(*mRenderer->GetLinks()[size_t(link)].first);
    TGuiHyperlinkMessage message(this, &target);
    EventHandler(&message);
}

// The string lives no longer than the message's handling, because VirtualMouseUp builds it as a
// local; a receiver that needs it later must copy it.
const TString* HyperlinkTarget(TGuiMessage* message) {
    if (!message || message->GetMessageID() != TGuiHyperlinkMessage::Type) return nullptr;
    return static_cast<const TString*>(static_cast<TGuiHyperlinkMessage*>(message)->GetData());
}

bool THyperlinkText::PerformClip() {
    const bool result = TGuiElement::PerformClip();
    // The vertices and link rectangles were built for the former clip and scale, so a new clip
    // pass makes them outdated. An empty clip region has nothing to draw and leaves the flag as it
    // was.
    if (mRenderer && mClipRegion.GetSize().x > 0.0f && mClipRegion.GetSize().y > 0.0f) mRenderer->SetDirty();
    return result;
}

// A filled, untextured rectangle of the control's coordinates, through its
// world transform and cut to the control's clip rectangle, as its text is.
void THyperlinkText::FillRect(TSpriteFactory& factory, const TRectangle& rect, TPackColour colour) {
    TVector3 low(rect.XMin, rect.YMin, 0.0f), high(rect.XMax, rect.YMax, 0.0f);
    low.Mul(mWorldTrans);
    high.Mul(mWorldTrans);
    const TRectangle& clip = mWorldClipRegion.mRect;
    // The corners are put in order first, since a negative scale swaps them, and then cut to the
    // clip: a rectangle from 10 to 50 in a clip from 20 to 40 is drawn from 20 to 40. If nothing
    // remains, no quad is issued.
    const float left = std::max(std::min(low.x, high.x), std::min(clip.XMin, clip.XMax));
    const float right = std::min(std::max(low.x, high.x), std::max(clip.XMin, clip.XMax));
    const float top = std::max(std::min(low.y, high.y), std::min(clip.YMin, clip.YMax));
    const float bottom = std::min(std::max(low.y, high.y), std::max(clip.YMin, clip.YMax));
    if (right <= left || bottom <= top) return;
    const TVector2 corners[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    TSpriteVertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {corners[i].x, corners[i].y, 0.0f, mParentGC->GetSpriteW(), colour.GetWord(), 0u, 0.0f, 0.0f};
    factory.IssueQuad(nullptr, vertices);
}

// The text, its underlines and its highlight are drawn where the control's
// turn comes, over what was drawn before it and under what follows (a
// dialog lying over the page); an empty clip rectangle draws nothing.
void THyperlinkText::Render(const TLightingBase* lighting) {
    if (!IsVisible() || !mRenderer) return;
    // Brings the clip rectangle up to date before it is tested below. PerformClip may set the
    // dirty flag again, so the rebuild comes after it.
    if (mRenderer->IsDirty()) PerformClip();
    const TRectangle& clip = mWorldClipRegion.mRect;
    if (clip.XMax <= clip.XMin || clip.YMax <= clip.YMin) return;
    TSpriteFactory* factory = mParentGC ? mParentGC->GetSpriteFactory() : nullptr;
    // Draws the sprites issued so far, so that they end up under this text and not over it.
    if (factory) factory->Render();
    if (mRenderer->IsDirty()) mRenderer->RebuildVB();
    mRenderer->Render();
    if (factory) {
        const auto& rects = mRenderer->GetLinkRects();
        // The underlines, one unit high along each rectangle's bottom.
        for (const TRectangle& rect : rects)
            FillRect(*factory, TRectangle(rect.XMin, rect.XMax, rect.YMax - 1.0f, rect.YMax),
                     mRenderer->GetLinkColour());
        // Every rectangle of the pressed link is filled, so a link that wraps over two lines
        // lights up on both.
        if (mPressedLink != -1)
            for (size_t r = 0; r < rects.size(); ++r)
                if (mRenderer->OwnerOf(r) == mPressedLink) FillRect(*factory, rects[r], HyperlinkHighlight);
        // Draws the underlines and highlight now, before later controls put anything over them.
        factory->Render();
    }
    TControl::Render(lighting);
}

// Builds the renderer from static text settings; settings of another type only reach the base
// class. The reference that ImportFont returned is given back once the renderer has been made.
void THyperlinkText::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* text = dynamic_cast<TCSStatic*>(settings);
    if (!text) return;
    TFont* font = TFont::ImportFont(text->mFontName.GetData());
    CreateRenderer(TRectangle(0.0f, text->mSize.x, 0.0f, text->mSize.y), font, text->mJustification,
                   text->mVerticalJustification, TPackColour(0xFF000000u), TPackColour(0xFFFF0000u));
    if (font) font->ReleaseRef();
}

// --- Pages ---

// The area a table or row lays out in, kept to go back to after each cell
// or row.
namespace {
struct TLayoutBox {
    float mLeft, mTop, mRight, mBottom;
};
} // namespace

// The state of one SetPage call, passed through the whole tag walk. The box is the space still
// free: mTop moves down as content is placed and is kept from passing mBottom. It owns one
// reference to mFont, while the page owns the paragraph.
struct THyperlinkPage::TContext {
    TFont* mFont = nullptr;
    // The paragraph that text is added to; null means the next text or link opens a new one.
    THyperlinkText* mParagraph = nullptr;
    // An index into the open paragraph's links, or -1 for plain text.
    int32_t mLink = -1;
    float mLeft = 0.0f, mTop = 0.0f, mRight = 0.0f, mBottom = 0.0f;
    TPackColour mTextColour{0xFF000000u};
    TPackColour mLinkColour{0xFFFF0000u};
    int32_t mAlignment = 0;

    ~TContext() {
        if (mFont) mFont->ReleaseRef();
    }
    // Takes the named font's reference in place of the current one; a
    // missing font keeps the current one.
    void UseFont(const char* name) {
        if (TFont* font = TFont::ImportFont(name)) {
            if (mFont) mFont->ReleaseRef();
            mFont = font;
        }
    }
    float FontHeight() const { return mFont ? float(mFont->GetFontHeight()) : 0.0f; }
    TLayoutBox GetBox() const { return {mLeft, mTop, mRight, mBottom}; }
    void SetBox(const TLayoutBox& box) {
        mLeft = box.mLeft;
        mTop = box.mTop;
        mRight = box.mRight;
        mBottom = box.mBottom;
    }
};

// A page spreads over its parent until its layout or its owner gives it a
// size.
THyperlinkPage::THyperlinkPage() { mClipRegion.SetHuge(); }

TControl* THyperlinkPage::GetPointOver(TVector2& point) { return TControl::GetPointOver(point); }

// The paragraphs go first, because their links point at strings inside the document.
THyperlinkPage::~THyperlinkPage() {
    TControlGroup::DeleteChildren();
    if (mDocument) mDocument->ReleaseRef();
}

// Replaces the whole content. The old paragraphs are deleted while their document is still held,
// and the new document is acquired before the old one is released, so that setting the same
// document again can't free it in between.
void THyperlinkPage::SetPage(TXMLFile* document, TXMLTag* root) {
    TControlGroup::DeleteChildren();
    if (document) document->AcquireRef();
    if (mDocument) mDocument->ReleaseRef();
    mDocument = document;
    TContext context;
    context.UseFont("sansserif_small.fnt");
    const TRectangle area = mAreaSet ? mArea : TRectangle(0.0f, GetSize().x, 0.0f, GetSize().y);
    context.mLeft = area.XMin;
    context.mRight = area.XMax;
    context.mBottom = area.YMax;
    // Leaves 20 units free at the top, but never starts below the bottom: an area from 0 to 400
    // starts at 20, one from 0 to 10 at 10.
    context.mTop = std::min(area.YMin + 20.0f, context.mBottom);
    if (root) ReadTag(context, root);
    // Text at the end of the page has no tag to close it; without this its lines would be missing
    // from mHeight.
    if (context.mParagraph) EndParagraph(context);
    mHeight = context.mTop;
}

// Moves mTop below the paragraph: from 100, three lines of 16 and the gap of 8 lead to 156. The
// line height comes from the context's font, so this must run before that font is changed. With no
// paragraph open it adds no space, so a second br in a row has no effect.
void THyperlinkPage::EndParagraph(TContext& context) {
    if (!context.mParagraph) return;
    const float lines = float(context.mParagraph->GetRenderer()->GetLayout().GetLinesUsed());
    context.mTop = std::min(context.mBottom, context.mTop + lines * context.FontHeight() + kParagraphGap);
    context.mParagraph = nullptr;
}

// Font, colours and alignment are fixed here for the whole paragraph, which is why a tag that
// changes them has to end the open paragraph first. The paragraph becomes a child of the page and
// may reach down to the bottom of the box.
void THyperlinkPage::NewParagraph(TContext& context) {
    auto* paragraph = new THyperlinkText;
    paragraph->Initialize(this, mParentGC, TText("paragraph"), true);
    paragraph->SetControlTrans(TVector2(context.mLeft, context.mTop), true);
    const float width = context.mAlignment == kNoWrap ? 0.0f : context.mRight - context.mLeft;
    paragraph->CreateRenderer(TRectangle(0.0f, width, 0.0f, context.mBottom - context.mTop), context.mFont,
                              context.mAlignment, 0, context.mTextColour, context.mLinkColour);
    context.mParagraph = paragraph;
    // A link index has no meaning in another paragraph's list, so it doesn't carry over.
    context.mLink = -1;
}

// Tags recurse, text is added, and nodes of other types are ignored. White space is skipped only
// where a paragraph starts; within one it separates words from a neighbouring link.
void THyperlinkPage::ReadNode(TContext& context, TXMLNode* node) {
    if (node->GetType() == XMLNodeTag) {
        ReadTag(context, static_cast<TXMLTag*>(node));
        return;
    }
    if (node->GetType() != XMLNodeText) return;
    const TString& text = static_cast<TXMLText*>(node)->GetText();
    const char* first = text.GetData();
    const char* end = first + text.GetLength();
    if (!context.mParagraph) {
        NewParagraph(context);
        while (first < end && std::strchr("\t\n\r ", *first)) ++first;
    }
    if (first < end) context.mParagraph->AddText(first, end, context.mLink);
}

void THyperlinkPage::ReadChildren(TContext& context, TXMLTag* tag) {
    for (int i = 0; i < tag->GetNumChildren(); ++i) ReadNode(context, tag->GetChild(i));
}

// Handles one tag and its content. Tags without a case of their own only pass their children on,
// so wrappers around the content do no harm.
void THyperlinkPage::ReadTag(TContext& context, TXMLTag* tag) {
    if (Named(tag, "a")) {
        const TString* target = tag->GetAttrVal("href");
        if (!target) return ReadChildren(context, tag);
        // The link list belongs to the paragraph's renderer, so a paragraph must be open before
        // the link is added.
        if (!context.mParagraph) NewParagraph(context);
        auto& links = context.mParagraph->GetRenderer()->GetLinks();
        // The target is stored as a pointer into the document. The -1 says that no rectangle has
        // been drawn for it yet.
        links.push_back({target, -1});
        context.mLink = int32_t(links.size()) - 1;
        ReadChildren(context, tag);
        context.mLink = -1;
    } else if (Named(tag, "img")) {
        EndParagraph(context);
        ReadPicture(context, tag);
    } else if (Named(tag, "br")) {
        EndParagraph(context);
    } else if (Named(tag, "h1")) {
        EndParagraph(context);
        TFont* font = context.mFont;
        // UseFont releases the context's reference, so another is taken to keep the old font for
        // later: one reference becomes two, UseFont leaves one, and that one goes back to the
        // context below. If the heading font is missing, the context keeps the old font and the
        // release below drops the extra reference.
        if (font) font->AcquireRef();
        const int32_t alignment = context.mAlignment;
        context.UseFont("sansserif_largest.fnt");
        context.mAlignment = kNoWrap;
        ReadChildren(context, tag);
        // Ends the heading while its own font is still set, so that its lines are measured with
        // the right height.
        EndParagraph(context);
        if (context.mFont) context.mFont->ReleaseRef();
        context.mFont = font;
        context.mAlignment = alignment;
    } else if (Named(tag, "font")) {
        // A font tag always starts a new paragraph, even in the middle of a sentence, since a
        // paragraph has a single font and text colour. Font, colour and alignment are put back at
        // the end, so nested font tags work.
        EndParagraph(context);
        TFont* font = context.mFont;
        if (font) font->AcquireRef();
        const TPackColour colour = context.mTextColour;
        const int32_t alignment = context.mAlignment;
        if (const TString* face = tag->GetAttrVal("face"))
            context.UseFont((std::string(face->GetData()) + ".fnt").c_str());
        if (const TString* value = tag->GetAttrVal("colour")) {
            uint32_t word = 0;
            int next = 0;
            // A value that can't be read as hexadecimal leaves the colour as it was.
            if (value->ReadNextHexNumber(&word, &next, 0)) context.mTextColour = TPackColour(word);
        }
        if (const TString* align = tag->GetAttrVal("align")) context.mAlignment = AlignmentOf(align);
        ReadChildren(context, tag);
        EndParagraph(context);
        if (context.mFont) context.mFont->ReleaseRef();
        context.mFont = font;
        context.mTextColour = colour;
        context.mAlignment = alignment;
    } else if (Named(tag, "table")) {
        EndParagraph(context);
        ReadTable(context, tag);
    } else if (Named(tag, "tr")) {
        EndParagraph(context);
        ReadRow(context, tag);
    } else if (Named(tag, "td")) {
        // Reached for a cell outside a row; ReadRow reads the cells of its row itself.
        ReadChildren(context, tag);
        EndParagraph(context);
    } else {
        ReadChildren(context, tag);
    }
}

// Stacks the rows from the top of the box. A percentage refers to the height free when the table
// began, not to what earlier rows left: in a box from 100 to 500, a height of 25 gives 100 units,
// so the first row ends at 200 and the next starts there.
void THyperlinkPage::ReadTable(TContext& context, TXMLTag* table) {
    const TLayoutBox box = context.GetBox();
    const float tableHeight = box.mBottom - box.mTop;
    float rowBottom = box.mTop;
    for (int i = 0; i < table->GetNumChildren(); ++i) {
        TXMLNode* node = table->GetChild(i);
        if (node->GetType() != XMLNodeTag || !Named(static_cast<TXMLTag*>(node), "tr")) continue;
        auto* row = static_cast<TXMLTag*>(node);
        float height = 0.0f;
        if (const TString* value = row->GetAttrVal("height"))
            height = float(value->GetInteger()) * tableHeight * 0.01f;
        else if (const TString* absolute = row->GetAttrVal("absheight"))
            height = float(absolute->GetInteger());
        else {
            // A row with no height is not read, and the top moves to the bottom, which leaves rows
            // after it no space.
            context.mTop = context.mBottom;
            continue;
        }
        // Narrows the box to this row, cut off at the table's bottom, so that the cells'
        // paragraphs and pictures can't move mTop beyond it.
        context.mBottom = std::min(context.mTop + height, box.mBottom);
        rowBottom = context.mBottom;
        ReadRow(context, row);
        // The next row starts where this one's set height ends, however little its cells filled,
        // and gets the table's full bottom back.
        context.SetBox({box.mLeft, rowBottom, box.mRight, box.mBottom});
    }
    context.SetBox({box.mLeft, std::min(rowBottom + kParagraphGap, box.mBottom), box.mRight, box.mBottom});
}

// Places the cells side by side, each from the row's top. In a row from 10 to 410, a width of 30
// percent is 120 units: the cell runs from 10 to 130 and the next starts at 130. Only td children
// count.
void THyperlinkPage::ReadRow(TContext& context, TXMLTag* row) {
    const TLayoutBox box = context.GetBox();
    for (int i = 0; i < row->GetNumChildren(); ++i) {
        TXMLNode* node = row->GetChild(i);
        if (node->GetType() != XMLNodeTag || !Named(static_cast<TXMLTag*>(node), "td")) continue;
        auto* cell = static_cast<TXMLTag*>(node);
        float width = -1.0f;
        if (const TString* value = cell->GetAttrVal("width"))
            width = float(value->GetInteger()) * (box.mRight - box.mLeft) * 0.01f;
        else if (const TString* absolute = cell->GetAttrVal("abswidth"))
            width = float(absolute->GetInteger());
        // A cell without a width isn't read; mRight still stands at the row's right edge then, so
        // the step below leaves later cells no width.
        if (width >= 0.0f) {
            context.mRight = std::min(context.mLeft + width, box.mRight);
            ReadChildren(context, cell);
            EndParagraph(context);
        }
        context.SetBox({std::min(context.mRight, box.mRight), box.mTop, box.mRight, box.mBottom});
    }
    // Gives the box back unchanged, top included; moving down past the row is left to ReadTable.
    context.SetBox(box);
}

// Adds an icon named after the file alone, without folders and extension: "art/icons/sword.png"
// looks for "sword" in the image set. With no source or no set, only the gap is added.
void THyperlinkPage::ReadPicture(TContext& context, TXMLTag* tag) {
    if (const TString* source = tag->GetAttrVal("src")) {
        std::string name = source->GetData();
        const size_t slash = name.find_last_of("\\/");
        // The folders go first, so that a dot in a folder's name can't be taken for the
        // extension's.
        if (slash != std::string::npos) name.erase(0, slash + 1);
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) name.erase(dot);
        const TString* setName = tag->GetAttrVal("set");
        if (TImageSet* set = GetResourceAs<TImageSet>(setName ? setName->GetData() : "shared.is")) {
            auto* icon = new TSimpleIcon;
            icon->Initialize(this, mParentGC, *source, true);
            icon->Create(TText(name.c_str()), set);
            const TVector2 size = icon->GetFullSize();
            float x = context.mLeft;
            // In a box from 100 to 500, a picture 80 wide is centred at 260 and right-aligned at
            // 420; other alignments start at the left.
            if (context.mAlignment == 1) x = (context.mLeft + context.mRight - size.x) / 2.0f;
            if (context.mAlignment == 2) x = context.mRight - size.x;
            icon->SetControlTrans(TVector2(x, context.mTop), true);
            context.mTop = std::min(context.mBottom, context.mTop + size.y);
            set->ReleaseRef();
        }
    }
    context.mTop = std::min(context.mBottom, context.mTop + kParagraphGap);
}

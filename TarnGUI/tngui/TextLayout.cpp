/*
 * Breaks text into lines that fit a rectangle, then places them as glyph quads. AddText repeatedly
 * asks FitRun how much fits on the last line, records that piece as a span and opens a new line
 * for the rest; Draw later walks the lines and passes the visible ones to DrawLine, which emits
 * glyphs through the context. Spans point into the text instead of copying it, so UTF-16 input
 * must outlive the layout, while narrow input is converted and kept in mOwnedText. Text has to be
 * added before drawing, because justification depends on the final line widths and bounds.
 */
#include "TarnGUI/tngui/TextLayout.h"

#include <cmath>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Strings/UnicodeString.h"

namespace tngui {

namespace {
constexpr char16_t kLineFeed = 10, kSpace = 32, kCapitalM = 77;
// Tabs and carriage returns take no width and draw nothing, though they still count in
// mTotalCharsUsed.
bool IsPassedOver(char16_t c) { return c == 9 || c == 13; }

// Moves a screen span inside [lo, hi] and its texture span with it.
void ClipSpan(float& a, float& b, float& ta, float& tb, float lo, float hi) {
    if (a >= lo && b <= hi) return;
    float extent = b - a;
    // Texture distance per screen unit; an empty span gets 0 to avoid dividing by zero. Cutting a
    // span 0..10 with texture 0..1 at lo = 4 moves the texture start to 0.4.
    float d = extent != 0.0f ? (tb - ta) / extent : 0.0f;
    if (a < lo) {
        ta += (lo - a) * d;
        a = lo;
    }
    if (b > hi) {
        tb -= (b - hi) * d;
        b = hi;
    }
}
} // namespace

TTextDrawContext::TTextDrawContext(THorizJustification horiz, TVertJustification vert, const TRectangle& clip,
                                   TPackColour colour, TLitVertex* vertices)
    : mVertexStart(vertices), mVertexCursor(vertices), mHorizJustification(horiz), mVertJustification(vert),
      mClip(clip), mTextColour(colour) {}

void TTextDrawContext::DoCallback(TFlags flag, uint32_t tag) {
    // Set before the call so that the callback can tell a span's beginning from its end.
    mFlags = flag;
    if (mCallbackData && mCallback) mCallback(mCallbackData, *this, tag);
}

void TTextDrawContext::EmitGlyph(const TRectangle& tex) {
    float l = mGlyphRect.XMin, r = mGlyphRect.XMax, t = mGlyphRect.YMin, b = mGlyphRect.YMax;
    float tl = tex.XMin, tr = tex.XMax, tt = tex.YMin, tb = tex.YMax;
    ClipSpan(l, r, tl, tr, mClip.XMin, mClip.XMax);
    ClipSpan(t, b, tt, tb, mClip.YMin, mClip.YMax);
    uint32_t c = mTextColour.GetWord();
    TLitVertex* v = mVertexCursor;
    // Corner order is bottom left, bottom right, top left, top right; the index pattern in
    // TStaticTextSprite::RebuildVB depends on it. The buffer must have room for four more
    // vertices.
    v[0] = {l, b, 0.0f, c, tl, tb};
    v[1] = {r, b, 0.0f, c, tr, tb};
    v[2] = {l, t, 0.0f, c, tl, tt};
    v[3] = {r, t, 0.0f, c, tr, tt};
    mVertexCursor += 4;
}

TTextLayout::TTextLayout(const TRectangle& bounds, TFont* font, uint32_t flags)
    : mBounds(bounds), mFont(font), mFlags(flags) {}

TTextLayout::~TTextLayout() = default;

void TTextLayout::AddText(const char* first, const char* end, uint32_t tag) {
    if (!first || end <= first) return;
    TUnicodeString wide(TString(first, static_cast<unsigned int>(end - first)));
    // The copy is kept because the spans made below point into it.
    mOwnedText.emplace_back(wide.GetData(), wide.GetData() + wide.GetLength());
    const TLibVector<char16_t>& text = mOwnedText.back();
    AddText(text.data(), text.data() + text.size(), tag);
}

// Finds the longest piece from pos that fits, preferring to break at a space. With room for 50 and
// letters 10 wide, "abc defg" stops at the e and falls back to the space, giving "abc" with width
// 30.
TTextLayout::TRun TTextLayout::FitRun(const char16_t* pos, const char16_t* end) const {
    const TLine& line = mLines.back();
    bool unlimited = (mFlags & LF_UnlimitedWidth) != 0;
    float room = mBounds.XMax - mBounds.XMin - line.mWidth;
    // True while the current line has no spans, when moving to a new line would gain no room.
    bool force = line.mFirstSpan == static_cast<int32_t>(mSpans.size());
    float width = 0.0f, candidateWidth = 0.0f;
    bool previousWasSpace = false;
    const char16_t* candidate = nullptr;
    const char16_t* p = pos;
    for (; p < end; ++p) {
        char16_t c = *p;
        if (IsPassedOver(c)) continue;
        if (c == kLineFeed) {
            // The line feed belongs to the run it ends, so the next run starts after it.
            candidate = p + 1;
            candidateWidth = width;
            break;
        }
        // Just the first of several spaces is a break point, which keeps trailing spaces out of
        // the line's width.
        if (c == kSpace && !previousWasSpace) {
            candidate = p;
            candidateWidth = width;
        }
        float letter = static_cast<float>(mFont->GetLetterWidth(c));
        if (!unlimited && width + letter > room) break;
        width += letter;
        previousWasSpace = c == kSpace;
    }
    if (p == end) return {end, width};
    if (candidate) return {candidate, candidateWidth};
    // Takes one character even if it is too wide. Without this, AddText would keep opening empty
    // lines and not advance.
    if (force && p == pos) return {pos + 1, static_cast<float>(mFont->GetLetterWidth(*pos))};
    // What fitted; the rest of the word goes on the next line.
    return {p, width};
}

void TTextLayout::AddText(const char16_t* first, const char16_t* end, uint32_t tag) {
    if (!first || end <= first || !mFont) return;
    // Later calls carry on along the last line, so text with different tags can share a line.
    if (mLines.empty()) mLines.push_back({0, 0.0f});
    const char16_t* pos = first;
    for (;;) {
        TRun run = FitRun(pos, end);
        // An empty run means nothing fitted after earlier spans; the rest is tried on a new line.
        if (run.mEnd != pos) {
            mSpans.push_back({pos, run.mEnd, run.mWidth, tag});
            TLine& line = mLines.back();
            line.mWidth += run.mWidth;
            mTotalCharsUsed += static_cast<int32_t>(run.mEnd - pos);
            // The bounds widen to the longest line, which RecalcSize reads back as the control's
            // width.
            if ((mFlags & LF_UnlimitedWidth) && mBounds.XMax < mBounds.XMin + line.mWidth)
                mBounds.XMax = mBounds.XMin + line.mWidth;
        }
        pos = run.mEnd;
        if (pos == end) break;
        // The new line's first span is the next one to be added. Spaces at its start are then
        // skipped.
        mLines.push_back({static_cast<int32_t>(mSpans.size()), 0.0f});
        while (pos < end && *pos == kSpace) ++pos;
        if (pos == end) break;
    }
    if ((mFlags & LF_GrowHeight) && mBounds.YMax < mBounds.YMin + TextHeight())
        mBounds.YMax = mBounds.YMin + TextHeight();
}

float TTextLayout::TextHeight() const { return static_cast<float>(mFont->GetFontHeight() * GetLinesUsed()); }

int32_t TTextLayout::LineSpanEnd(size_t line) const {
    // A line's spans end where the next line's begin; the last line runs to the end of the list.
    return line + 1 < mLines.size() ? mLines[line + 1].mFirstSpan : static_cast<int32_t>(mSpans.size());
}

int32_t TTextLayout::Draw(TTextDrawContext& context) const {
    if (!mFont || mLines.empty()) return 0;
    int before = context.GetCharsDrawn();
    float h = mBounds.YMax - mBounds.YMin, text = TextHeight(), font = static_cast<float>(mFont->GetFontHeight());
    float offset = 0.0f;
    // With a height of 100 and two lines of 20, VJ_Centre gives 30, VJ_CentreLow 36 and VJ_Bottom
    // 60.
    switch (context.mVertJustification) {
    case VJ_CentreLow: offset = (h - text) * 0.5f + font * 0.3f; break;
    case VJ_Centre: offset = (h - text) * 0.5f; break;
    case VJ_Bottom: offset = h - text; break;
    default: break;
    }
    float top = std::floor(offset + mBounds.YMin);
    for (size_t line = 0; line < mLines.size(); ++line, top += font) {
        // Lines run downwards, so the first one below the clip region ends the loop; one above it
        // is skipped while top still advances.
        if (top > context.mClip.YMax) break;
        if (top + font < context.mClip.YMin) continue;
        context.mGlyphRect.YMin = top;
        context.mGlyphRect.YMax = top + font;
        DrawLine(context, line);
    }
    return context.GetCharsDrawn() - before;
}

void TTextLayout::DrawLine(TTextDrawContext& context, size_t line) const {
    float width = mBounds.XMax - mBounds.XMin, slackWidth = width - mLines[line].mWidth;
    float charExtra = 0.0f, spaceExtra = 0.0f, offset = 0.0f;
    if (context.mHorizJustification == HJ_Centre) offset = slackWidth * 0.5f;
    if (context.mHorizJustification == HJ_Right) offset = slackWidth;
    if (context.mHorizJustification == HJ_Full) {
        int characters = 0, spaces = 0;
        for (int32_t s = mLines[line].mFirstSpan; s < LineSpanEnd(line); ++s)
            for (const char16_t* p = mSpans[s].mFirst; p < mSpans[s].mEnd; ++p)
                if (!IsPassedOver(*p)) (*p == kSpace ? spaces : characters)++;
        // A space stretches three times as much as another character, and the gap after the last
        // character is not counted. Eight letters and one space give 10, so a slack of 20 adds 2
        // per letter and 6 per space.
        int divisor = characters + 3 * spaces - 1;
        float stretch = divisor > 0 ? slackWidth / static_cast<float>(divisor) : 0.0f;
        // Lines needing more than 0.4 of an M's width per gap stay unstretched at the left, as a
        // short last line often would.
        if (divisor > 0 && stretch <= 0.4f * static_cast<float>(mFont->GetLetterWidth(kCapitalM))) {
            charExtra = stretch;
            spaceExtra = 3.0f * stretch;
        }
    }
    // Refers to the context's own rectangle, which EmitGlyph reads; Draw has already set its top
    // and bottom.
    TRectangle& pen = context.mGlyphRect;
    pen.XMin = pen.XMax = std::floor(mBounds.XMin + offset);
    for (int32_t s = mLines[line].mFirstSpan; s < LineSpanEnd(line); ++s) {
        const TSpan& span = mSpans[s];
        context.DoCallback(TTextDrawContext::F_SpanBegin, span.mTag);
        for (const char16_t* p = span.mFirst; p < span.mEnd; ++p) {
            if (IsPassedOver(*p)) continue;
            pen.XMax = pen.XMin + static_cast<float>(mFont->GetLetterWidth(*p));
            if (pen.XMin > context.mClip.XMax) {
                // Closes the span before leaving early, so begin and end callbacks stay paired.
                context.DoCallback(TTextDrawContext::F_SpanEnd, span.mTag);
                return;
            }
            // Glyphs left of the clip region are not emitted, but the pen still moves past them.
            if (pen.XMax > context.mClip.XMin) context.EmitGlyph(mFont->GetLetterRect(*p));
            pen.XMin = pen.XMax + (*p == kSpace ? spaceExtra : charExtra);
        }
        context.DoCallback(TTextDrawContext::F_SpanEnd, span.mTag);
    }
}

} // namespace tngui

/*
 * Breaks text into lines inside a rectangle and later draws them as glyph quads. AddText
 * repeatedly asks FitRun how much of the remaining text fits on the last line, records that run as
 * a span and opens further lines as needed, so measuring is finished before Draw begins. Draw
 * places the block vertically, skips lines outside the clip rectangle and hands the others to
 * DrawLine, which moves a pen through the spans. Lines store the index of their first span, so
 * both lists must grow in text order.
 */
#include "TarnGUI/Controls/TextLayout.h"

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Strings/UnicodeString.h"

#include <cmath>
#include <cstring>

namespace {
constexpr char16_t Tab = 9;
constexpr char16_t LineFeed = 10;
constexpr char16_t CarriageReturn = 13;
constexpr char16_t Space = 32;
constexpr char16_t CapitalM = 77;

bool IsPassedOver(char16_t c) { return c == Tab || c == CarriageReturn; }
} // namespace

TTextLayout::TTextLayout(const TRectangle& bounds, TFont* font, TLayoutFlags flags)
    : mTotalCharsUsed(0), mBounds(bounds), mFont(font), mFlags(flags) {}

TTextLayout::~TTextLayout() {
    for (char16_t* text : mOwnedText) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text));
}

void TTextLayout::AddText(const char* first, const char* end, uint32_t tag) {
    if (!first || end <= first) return;
    TString narrow(first, static_cast<unsigned int>(end - first));
    TUnicodeString wide(narrow);
    int length = wide.GetLength();
    // The converted string is gone when this call returns while the spans keep pointers, so the
    // text needs a buffer that lives as long as the layout. The extra unit holds the terminating
    // zero.
    size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    auto* copy = reinterpret_cast<char16_t*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(bytes)));
    std::memcpy(copy, wide.GetData(), bytes);
    mOwnedText.push_back(copy);
    AddText(copy, copy + length, tag);
}

// The new line claims the next span to be pushed. If none comes before another StartLine, its span
// range is empty, yet it still counts towards the text height.
void TTextLayout::StartLine() { mLines.push_back({static_cast<int32_t>(mSpans.size()), 0.0f}); }

// Walks from pos for as much as fits in the room left on the last line and
// returns where the run ends and its width (see AddText for the rules).
TTextLayout::TRun TTextLayout::FitRun(const char16_t* pos, const char16_t* end) const {
    const TLine& line = mLines.back();
    bool unlimited = (mFlags & LF_UnlimitedWidth) != 0;
    float room = mBounds.XMax - mBounds.XMin - line.mWidth;
    // True while the last line has no span yet. A new line would offer no more room, so something
    // has to be taken here.
    bool force = line.mFirstSpan == static_cast<int32_t>(mSpans.size());
    int tracking = mFont->GetTracking();

    float width = 0.0f;
    bool previousWasSpace = false;
    const char16_t* candidate = nullptr;
    float candidateWidth = 0.0f;
    const char16_t* p = pos;
    for (; p < end; ++p) {
        char16_t c = *p;
        if (IsPassedOver(c)) continue;
        if (c == LineFeed) {
            candidate = p + 1;
            candidateWidth = width;
            break;
        }
        // In a row of spaces only the first is a break point, so the run ends before the whole
        // gap, which AddText then skips on the new line.
        if (c == Space && !previousWasSpace) {
            candidate = p;
            candidateWidth = width;
        }
        int letter = mFont->GetLetterWidth(c);
        // Tracking is left out of the test, so a last letter may fit without its spacing. With
        // letters 10 wide, tracking 1 and room 32, the third is tested as 22 + 10 and stays; with
        // room 31 it breaks.
        if (!unlimited && width + static_cast<float>(letter) > room) break;
        width += static_cast<float>(tracking + letter);
        previousWasSpace = c == Space;
    }
    if (p == end) return {end, width};
    if (candidate) return {candidate, candidateWidth};
    if (force) {
        // Even a letter wider than the whole line is taken, as AddText would otherwise open lines
        // for ever at the same position.
        if (p == pos) return {pos + 1, static_cast<float>(mFont->GetLetterWidth(*pos) + tracking)};
        return {p, width};
    }
    return {pos, 0.0f};
}

void TTextLayout::AddText(const char16_t* first, const char16_t* end, uint32_t tag) {
    if (!first || end <= first || !mFont) return;
    if (mLines.empty()) StartLine();
    const char16_t* pos = first;
    for (;;) {
        TRun run = FitRun(pos, end);
        if (run.mEnd != pos) {
            mSpans.push_back({pos, run.mEnd, run.mWidth, tag});
            TLine& line = mLines.back();
            line.mWidth += run.mWidth;
            mTotalCharsUsed += static_cast<int32_t>(run.mEnd - pos);
            if ((mFlags & LF_UnlimitedWidth) && mBounds.XMax < mBounds.XMin + line.mWidth)
                mBounds.XMax = mBounds.XMin + line.mWidth;
        }
        pos = run.mEnd;
        // A line feed that ends the text leaves the loop here, so it opens no new line.
        if (pos == end) break;
        StartLine();
        while (pos < end && *pos == Space) ++pos;
        if (pos == end) break;
    }
    if ((mFlags & LF_GrowHeight) && mBounds.YMax < mBounds.YMin + static_cast<float>(TextHeight()))
        mBounds.YMax = mBounds.YMin + static_cast<float>(TextHeight());
}

int32_t TTextLayout::TextHeight() const {
    int32_t lines = GetLinesUsed();
    // Leading lies between lines only: 3 lines of height 12 with leading 2 give 36 + 4 = 40.
    // Callers make sure that at least one line exists.
    return mFont->GetFontHeight() * lines + mFont->GetLeading() * (lines - 1);
}

// Values without a defined offset (above 4) are treated as left.
float TTextLayout::HorizOffset(THorizJustification justification, float lineWidth) const {
    float w = mBounds.XMax - mBounds.XMin;
    switch (justification) {
    case HJ_Centre: return (w - lineWidth) * 0.5f;
    case HJ_Right: return w - lineWidth;
    default: return 0.0f;
    }
}

// Values without a defined offset (above 4) are treated as top.
float TTextLayout::VertOffset(TVertJustification justification) const {
    float h = mBounds.YMax - mBounds.YMin;
    float textHeight = static_cast<float>(TextHeight());
    switch (justification) {
    // Bounds 100 high, text 40 and font height 10 give 30 + 3 = 33.
    case VJ_CentreLow: return (h - textHeight) * 0.5f + static_cast<float>(mFont->GetFontHeight()) * 0.3f;
    case VJ_Centre: return (h - textHeight) * 0.5f;
    case VJ_Bottom: return h - textHeight;
    default: return 0.0f;
    }
}

int32_t TTextLayout::LineSpanEnd(size_t line) const {
    return line + 1 < mLines.size() ? mLines[line + 1].mFirstSpan : static_cast<int32_t>(mSpans.size());
}

int32_t TTextLayout::Draw(TTextDrawContext& context) const {
    TLitVertex* before = context.mVertexCursor;
    if (!mFont || mLines.empty()) return 0;
    const TVector2& scale = context.mTextScale;
    float fontHeight = static_cast<float>(mFont->GetFontHeight());
    float leading = static_cast<float>(mFont->GetLeading());
    float penTop = std::floor(VertOffset(context.mVertJustification) * scale.y + mBounds.YMin);
    for (size_t line = 0; line < mLines.size(); ++line) {
        float penBottom = penTop + fontHeight * scale.y;
        if (penTop > context.mClip.YMax) break;
        // Lines above the clip rectangle are skipped but still move penTop down. The first one
        // below it ends the loop, which relies on each line lying lower than the one before.
        if (penBottom >= context.mClip.YMin) {
            context.mGlyphRect.YMin = penTop;
            context.mGlyphRect.YMax = penBottom;
            DrawLine(context, line);
        }
        penTop = penBottom + leading * scale.y;
    }
    return static_cast<int32_t>((context.mVertexCursor - before) / 4);
}

// Spacing after each character: the font's tracking, or for a full-justified
// line the stretch that spreads its slack, three times as much after a space
// as after any other character.
void TTextLayout::LineExtras(const TTextDrawContext& context, size_t line, float& charExtra, float& spaceExtra) const {
    charExtra = spaceExtra = static_cast<float>(mFont->GetTracking());
    if (context.mHorizJustification != HJ_Full) return;
    int characters = 0, spaces = 0;
    for (int32_t s = mLines[line].mFirstSpan; s < LineSpanEnd(line); ++s) {
        for (const char16_t* p = mSpans[s].mFirst; p < mSpans[s].mEnd; ++p) {
            if (IsPassedOver(*p)) continue;
            if (*p == Space)
                ++spaces;
            else
                ++characters;
        }
    }
    // A space counts as three shares, and the last character needs none after it. For "ab cd" that
    // is 4 + 3 - 1 = 6, so a slack of 12 gives 2 after a letter and 6 after the space.
    int divisor = characters + 3 * spaces - 1;
    float slack = mBounds.XMax - mBounds.XMin - mLines[line].mWidth;
    // A line of one character has nothing to spread its slack between.
    float stretch = divisor > 0 ? slack / static_cast<float>(divisor) : 0.0f;
    // A line much shorter than the bounds stays packed instead of being pulled apart: with an M 20
    // wide, a stretch above 8 is replaced by no spacing at all, tracking included.
    if (divisor <= 0 || stretch > 0.4f * static_cast<float>(mFont->GetLetterWidth(CapitalM))) {
        charExtra = spaceExtra = 0.0f;
        return;
    }
    charExtra = stretch;
    spaceExtra = 3.0f * stretch;
}

void TTextLayout::DrawLine(TTextDrawContext& context, size_t line) const {
    float charExtra, spaceExtra;
    LineExtras(context, line, charExtra, spaceExtra);
    const TVector2& scale = context.mTextScale;
    TRectangle& pen = context.mGlyphRect;
    pen.XMin = std::floor(mBounds.XMin + HorizOffset(context.mHorizJustification, mLines[line].mWidth) * scale.x);
    pen.XMax = pen.XMin;
    for (int32_t s = mLines[line].mFirstSpan; s < LineSpanEnd(line); ++s) {
        const TSpan& span = mSpans[s];
        context.DoCallback(TTextDrawContext::F_SpanBegin, span.mTag);
        for (const char16_t* p = span.mFirst; p < span.mEnd; ++p) {
            char16_t c = *p;
            if (IsPassedOver(c)) continue;
            pen.XMax = pen.XMin + static_cast<float>(mFont->GetLetterWidth(c)) * scale.x;
            if (pen.XMin > context.mClip.XMax) {
                // The pen has passed the right edge of the clip rectangle, so the rest of the line
                // is dropped. The open span is still closed to keep the callbacks paired; later
                // spans of this line get neither.
                pen.XMax = context.mClip.XMax;
                context.DoCallback(TTextDrawContext::F_SpanEnd, span.mTag);
                return;
            }
            if (pen.XMax > context.mClip.XMin) context.EmitGlyph(mFont->GetLetterRect(c));
            pen.XMin = pen.XMax + (c == Space ? spaceExtra : charExtra) * scale.x;
        }
        context.DoCallback(TTextDrawContext::F_SpanEnd, span.mTag);
    }
}

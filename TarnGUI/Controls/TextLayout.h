#pragma once
// TTextLayout: breaks 16-bit text into lines that fit a rectangle in a font
// and draws them as glyph quads through a TTextDrawContext. Text is kept as
// spans (runs of characters sharing the caller's tag) grouped into lines. A
// layout only grows; to lay out new text, build a new one.
//
// Tab (9) and carriage return (13) are neither measured nor drawn, line feed
// (10) ends a line and space (32) is where lines break.
#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnGUI/Controls/TextDrawContext.h"

#include <cstdint>

class TTextLayout {
public:
    enum TLayoutFlags : uint32_t {
        LF_None = 0,
        // Lines break only at line feeds; the right of the bounds grows to
        // the widest line.
        LF_UnlimitedWidth = 1,
        // The bottom of the bounds grows to the height of the text.
        LF_GrowHeight = 2,
    };

    // The font is not owned and must outlive the layout.
    TTextLayout(const TRectangle& bounds, TFont* font, TLayoutFlags flags);
    ~TTextLayout();
    // Spans point into the owned buffers, so a copy would free them twice.
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    // 8-bit text, converted with the current encoding into a buffer the
    // layout owns.
    void AddText(const char* first, const char* end, uint32_t tag);
    // 16-bit text; it must stay alive as long as the layout.
    void AddText(const char16_t* first, const char16_t* end, uint32_t tag);

    // Draws the lines within the context's clip rectangle, advancing its
    // vertex cursor; returns the characters drawn. The vertex array must hold
    // four vertices for each of GetTotalCharsUsed characters.
    int32_t Draw(TTextDrawContext& context) const;

    int32_t GetLinesUsed() const { return static_cast<int32_t>(mLines.size()); }
    int32_t GetTotalCharsUsed() const { return mTotalCharsUsed; }
    const TRectangle& GetBounds() const { return mBounds; }
    TFont* GetFont() const { return mFont; }

private:
    struct TSpan {
        const char16_t* mFirst;
        const char16_t* mEnd;
        float mWidth;
        uint32_t mTag;
    };
    struct TLine {
        int32_t mFirstSpan;
        float mWidth;
    };
    struct TRun {
        const char16_t* mEnd;
        float mWidth;
    };

    void StartLine();
    TRun FitRun(const char16_t* pos, const char16_t* end) const;
    int32_t TextHeight() const;
    float HorizOffset(THorizJustification justification, float lineWidth) const;
    float VertOffset(TVertJustification justification) const;
    // Span range of a line: [first, end).
    int32_t LineSpanEnd(size_t line) const;
    void LineExtras(const TTextDrawContext& context, size_t line, float& charExtra, float& spaceExtra) const;
    void DrawLine(TTextDrawContext& context, size_t line) const;

    TLibVector<TSpan> mSpans;
    TLibVector<TLine> mLines;
    int32_t mTotalCharsUsed;
    TRectangle mBounds;
    TFont* mFont;
    TLayoutFlags mFlags;
    TLibVector<char16_t*> mOwnedText;
};

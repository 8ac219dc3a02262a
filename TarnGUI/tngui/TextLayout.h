#pragma once
// tngui::TTextLayout and tngui::TTextDrawContext: the tngui family's text
// engine. Text is broken into lines that fit a rectangle and drawn as glyph
// quads. Unlike the classic engine it uses neither the font's tracking nor
// its leading and has no text scale: a character advances by its letter
// width and lines sit directly under each other; and a word that does not
// fit on a line that already holds text is split at the line's end.
//
// Tab (9) and carriage return (13) are neither measured nor drawn, line feed
// (10) ends a line and space (32) is where lines break.
#include <cstdint>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnGUI/Controls/TextJustification.h"

namespace tngui {

class TTextDrawContext {
public:
    enum TFlags : uint32_t { F_SpanBegin = 1, F_SpanEnd = 2 };
    using TSpanCallback = void (*)(void* data, TTextDrawContext& context, uint32_t tag);

    TTextDrawContext(THorizJustification horiz, TVertJustification vert, const TRectangle& clip, TPackColour colour,
                     TLitVertex* vertices);

    void SetSpanCallback(void* data, TSpanCallback callback) {
        mCallbackData = data;
        mCallback = callback;
    }
    void SetTextColour(TPackColour colour) { mTextColour = colour; }
    TPackColour GetTextColour() const { return mTextColour; }
    const TRectangle& GetGlyphRect() const { return mGlyphRect; }
    TFlags GetFlags() const { return mFlags; }

private:
    friend class TTextLayout;

    int GetCharsDrawn() const { return static_cast<int>((mVertexCursor - mVertexStart) / 4); }
    void DoCallback(TFlags flag, uint32_t tag);
    void EmitGlyph(const TRectangle& textureRect);

    TLitVertex* mVertexStart;
    TLitVertex* mVertexCursor;
    THorizJustification mHorizJustification;
    TVertJustification mVertJustification;
    TRectangle mClip;
    TRectangle mGlyphRect{0, 0, 0, 0};
    TPackColour mTextColour;
    TFlags mFlags = TFlags(0);
    void* mCallbackData = nullptr;
    TSpanCallback mCallback = nullptr;
};

class TTextLayout {
public:
    enum TLayoutFlags : uint32_t { LF_None = 0, LF_UnlimitedWidth = 1, LF_GrowHeight = 2 };

    // The font is not owned and must outlive the layout.
    TTextLayout(const TRectangle& bounds, TFont* font, uint32_t flags);
    ~TTextLayout();
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    // 8-bit text is converted with the current encoding into a buffer the
    // layout owns; 16-bit text must outlive the layout.
    void AddText(const char* first, const char* end, uint32_t tag);
    void AddText(const char16_t* first, const char16_t* end, uint32_t tag);

    // Returns the characters drawn; the vertex array must hold four vertices
    // for each of GetTotalCharsUsed characters.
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

    TRun FitRun(const char16_t* pos, const char16_t* end) const;
    float TextHeight() const;
    int32_t LineSpanEnd(size_t line) const;
    void DrawLine(TTextDrawContext& context, size_t line) const;

    TLibVector<TSpan> mSpans;
    TLibVector<TLine> mLines;
    int32_t mTotalCharsUsed = 0;
    TRectangle mBounds;
    TFont* mFont;
    uint32_t mFlags;
    TLibVector<TLibVector<char16_t>> mOwnedText;
};

} // namespace tngui

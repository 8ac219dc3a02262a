#pragma once
// TTextDrawContext: where and how a TTextLayout draws: the caller's vertex
// array and write cursor, justification, clip rectangle, scale, colour, the
// pen rectangle of the character being drawn and a per-span callback. A plain
// value: copies are member by member.
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Controls/TextJustification.h"

#include <cstdint>

class TTextDrawContext {
public:
    enum TFlags : uint32_t {
        F_SpanBegin = 1,
        F_SpanEnd = 2,
    };
    // Called as each span begins and ends; GetFlags tells which.
    using TSpanCallback = void (*)(void* data, TTextDrawContext& context, uint32_t tag);

    TTextDrawContext(THorizJustification horiz, TVertJustification vert, const TRectangle& clip, TPackColour colour,
                     TLitVertex* vertices);

    // The callback runs only while data is not null.
    void SetSpanCallback(void* data, TSpanCallback callback) {
        mCallbackData = data;
        mCallback = callback;
    }
    void SetTextScale(const TVector2& scale) { mTextScale = scale; }
    void SetTextColour(TPackColour colour) { mTextColour = colour; }
    TPackColour GetTextColour() const { return mTextColour; }
    const TRectangle& GetGlyphRect() const { return mGlyphRect; }
    TFlags GetFlags() const { return mFlags; }

private:
    friend class TTextLayout;

    void DoCallback(TFlags flag, uint32_t tag);
    // Writes the quad of the glyph rectangle, clipped, with the texture
    // rectangle cut in proportion.
    void EmitGlyph(const TRectangle& textureRect);

    TLitVertex* mVertexStart;
    TLitVertex* mVertexCursor;
    THorizJustification mHorizJustification;
    TVertJustification mVertJustification;
    TRectangle mClip;
    TVector2 mTextScale;
    TRectangle mGlyphRect;
    TPackColour mTextColour;
    TFlags mFlags;
    void* mCallbackData;
    TSpanCallback mCallback;
};

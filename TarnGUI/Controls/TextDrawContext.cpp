#include "TarnGUI/Controls/TextDrawContext.h"

TTextDrawContext::TTextDrawContext(THorizJustification horiz, TVertJustification vert, const TRectangle& clip,
                                   TPackColour colour, TLitVertex* vertices)
    : mVertexStart(vertices), mVertexCursor(vertices), mHorizJustification(horiz), mVertJustification(vert),
      mClip(clip), mTextScale(1.0f, 1.0f), mGlyphRect(0, 0, 0, 0), mTextColour(colour), mFlags(TFlags(0)),
      mCallbackData(nullptr), mCallback(nullptr) {}

void TTextDrawContext::DoCallback(TFlags flag, uint32_t tag) {
    mFlags = flag;
    if (mCallbackData && mCallback) mCallback(mCallbackData, *this, tag);
}

namespace {
// Moves one edge pair of a screen span inside [lo, hi] and its texture span
// with it, at the ratio of the unclipped spans. A zero-extent span keeps its
// texture span (no ratio to take).
void ClipSpan(float& a, float& b, float& ta, float& tb, float lo, float hi) {
    if (a >= lo && b <= hi) return;
    float extent = b - a;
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

void TTextDrawContext::EmitGlyph(const TRectangle& textureRect) {
    float left = mGlyphRect.XMin, right = mGlyphRect.XMax, top = mGlyphRect.YMin, bottom = mGlyphRect.YMax;
    float tl = textureRect.XMin, tr = textureRect.XMax, tt = textureRect.YMin, tb = textureRect.YMax;
    ClipSpan(left, right, tl, tr, mClip.XMin, mClip.XMax);
    ClipSpan(top, bottom, tt, tb, mClip.YMin, mClip.YMax);
    uint32_t colour = mTextColour.GetWord();
    TLitVertex* v = mVertexCursor;
    v[0] = {left, bottom, 0.0f, colour, tl, tb};
    v[1] = {right, bottom, 0.0f, colour, tr, tb};
    v[2] = {left, top, 0.0f, colour, tl, tt};
    v[3] = {right, top, 0.0f, colour, tr, tt};
    mVertexCursor += 4;
}

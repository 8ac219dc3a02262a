/*
 * Keeps a text sprite's font reference, rebuild flag and buffer size in step with its content.
 */
#include "Middleware/TarnGraphics/Text.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"

TBaseText::~TBaseText() { SetFont(nullptr); }

void TBaseText::SetFont(TFont* font) {
    if (font == mFont) return;
    // The new font is acquired before the old one is released, so a font that lives only through
    // the old one survives the swap.
    if (font) font->AcquireRef();
    if (mFont) mFont->ReleaseRef();
    mFont = font;
    mRebuild = true;
}

void TBaseText::Render() {
    if (mRebuild) RebuildVB();
    const TVector2& at = GetScreenPositionTopLeft();
    TGraphicsLog::Get().Record("TBaseText::Render", {at.x, at.y, static_cast<float>(mQuads)}, 0, this);
    mBuffer.Render(mQuads);
}

// An override calls this last, because the buffer draws nothing while it is locked.
void TBaseText::RebuildVB() {
    mBuffer.Unlock();
    mRebuild = false;
}

void TBaseText::SetRequiredVBCapacity(int glyphs) {
    if (glyphs < 0) glyphs = 0;
    // Only grows, and belongs before Lock: Resize can move the storage that locked pointers refer
    // to.
    if (glyphs * 4 > mBuffer.GetNumVertices()) mBuffer.Resize(glyphs * 4, glyphs * 6);
}

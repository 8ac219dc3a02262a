/*
 * Holds one reference of the font from construction to destruction; a null font is allowed and
 * skipped.
 */
#include "Middleware/TarnGraphics/ScreenText.h"

#include "Middleware/TarnGraphics/Font.h"

TText::TText(TFont* font, const char* text, const TVector2& position)
    : mFont(font), mText(text ? text : ""), mPosition(position) {
    if (mFont) mFont->AcquireRef();
}

TText::~TText() {
    if (mFont) mFont->ReleaseRef();
}

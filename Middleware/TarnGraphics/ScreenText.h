#pragma once
// TText: a line of text in a font at a screen position (fractions of the
// screen, top-left corner) with a colour (0xAARRGGBB), shown while it is in
// a 2D world. Headless nothing is drawn; the text and colour are kept for
// whoever looks.
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>

class TFont;

class TText : public T2DClump {
public:
    // Takes a reference of the font.
    TText(TFont* font, const char* text, const TVector2& position);
    ~TText() override;
    TText(const TText&) = delete;
    TText& operator=(const TText&) = delete;

    void SetText(const char* text) { mText = text ? text : ""; }
    const std::string& GetText() const { return mText; }
    void SetColour(uint32_t colour) { mColour = colour; }
    uint32_t GetColour() const { return mColour; }
    const TVector2& GetPosition() const { return mPosition; }
    TFont* GetFont() const { return mFont; }

private:
    TFont* mFont;
    std::string mText;
    TVector2 mPosition;
    uint32_t mColour = 0xFFFFFFFFu;
};

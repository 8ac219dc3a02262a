#pragma once
// TFont: a bitmap font: for each letter its advance width and its
// rectangle on the font texture, plus the line height, leading and the
// tracking added between letters. Sizes are in pixels; text is 16-bit.
#include "Middleware/TarnGraphics/GraphicsResource.h"
#include "TarnBase/Maths/Rectangle.h"

#include <cstdint>
#include <map>

class TTexture;

class TFont : public TGraphicsResource {
public:
    static TResourceFactory* mFactory;

    TResourceFactory* GetFactory() override { return mFactory; }
    // The text form (GraphicsTextForms.cpp): "metrics <height> <leading>
    // <tracking>", then "letter <code> <width> <x0> <x1> <y0> <y1>" lines.
    TError LoadAscii(TFileObj* file) override;
    ~TFont() override;
    bool IsValidVersion(uint32_t, bool ascii) override { return ascii; }

    // The font of that name (case ignored) with one reference taken for the
    // caller, or null when there is none.
    static TFont* ImportFont(const char* name);
    // Makes a font importable under a name; the table keeps one reference
    // until UnregisterAll. A second font of the same name replaces the first.
    static void RegisterFont(const char* name, TFont* font);
    static void UnregisterAll();

    int GetFontHeight() const { return mHeight; }
    int GetLeading() const { return mLeading; }
    int GetTracking() const { return mTracking; }
    bool HasLetter(char16_t letter) const { return mLetters.count(letter) != 0; }
    // 0 for a letter the font lacks.
    int GetLetterWidth(char16_t letter) const;
    // The letter's texture rectangle; Null for a letter the font lacks.
    TRectangle GetLetterRect(char16_t letter) const;
    // Width of the text up to its terminating zero, or of its first count
    // letters when count >= 0: the letters' widths with the tracking between
    // each two of them. A null text is 0 wide.
    int TextWidth(const char16_t* text, int count = -1) const;
    float TextWidthFloat(const char16_t* text, int count = -1) const;

    // The texture the letters are cut from (null for none); the font holds
    // one reference to it.
    TTexture* GetTexture() const { return mTexture; }
    void SetTexture(TTexture* texture);

    // Builds the font in code.
    void SetMetrics(int height, int leading, int tracking);
    void SetLetter(char16_t letter, int width, const TRectangle& textureRect);

private:
    struct TLetter {
        int mWidth;
        TRectangle mRect;
    };

    static std::map<uint32_t, TFont*>& Table();

    TTexture* mTexture = nullptr;
    int mHeight = 0;
    int mLeading = 0;
    int mTracking = 0;
    std::map<char16_t, TLetter> mLetters;
};

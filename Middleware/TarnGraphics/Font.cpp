/*
 * Keeps a shared table of fonts keyed by name ID, and measures text from per-letter widths. The
 * table owns one reference to each registered font, and importing adds another that the caller
 * must release. Each font in turn owns a reference to its texture, given up in its destructor.
 */
#include "Middleware/TarnGraphics/Font.h"

#include "Middleware/TarnGraphics/TextResource.h"
#include "Middleware/TarnGraphics/Texture.h"

namespace {
constexpr char FontName[] = "TFont";
class TFontFactory : public TResourceFactoryOf<TTextGraphicsResourceTraits<TFont, FontName>> {};
TFontFactory FontFactory;
} // namespace

TResourceFactory* TFont::mFactory = &FontFactory;

std::map<uint32_t, TFont*>& TFont::Table() {
    // Built on first use, so fonts can be registered even while other static objects are still
    // being constructed.
    static std::map<uint32_t, TFont*> table;
    return table;
}

TFont* TFont::ImportFont(const char* name) {
    if (!name) return nullptr;
    auto it = Table().find(TResource::StrToID(name));
    if (it == Table().end()) return nullptr;
    it->second->AcquireRef();
    return it->second;
}

void TFont::RegisterFont(const char* name, TFont* font) {
    if (!name || !font) return;
    // Taken before the slot's old font is released, so registering the same font again under its
    // name never drops the last reference.
    font->AcquireRef();
    TFont*& slot = Table()[TResource::StrToID(name)];
    if (slot) slot->ReleaseRef();
    slot = font;
}

void TFont::UnregisterAll() {
    // Only the table's references go; a font that was imported and is still held lives on.
    for (auto& [id, font] : Table()) font->ReleaseRef();
    Table().clear();
}

TFont::~TFont() { SetTexture(nullptr); }

void TFont::SetTexture(TTexture* texture) {
    // Setting the present texture again changes no reference count.
    if (texture == mTexture) return;
    if (texture) texture->AcquireRef();
    if (mTexture) mTexture->ReleaseRef();
    mTexture = texture;
}

int TFont::GetLetterWidth(char16_t letter) const {
    auto it = mLetters.find(letter);
    return it == mLetters.end() ? 0 : it->second.mWidth;
}

TRectangle TFont::GetLetterRect(char16_t letter) const {
    auto it = mLetters.find(letter);
    return it == mLetters.end() ? TRectangle::Null : it->second.mRect;
}

int TFont::TextWidth(const char16_t* text, int count) const {
    if (!text) return 0;
    int width = 0;
    int letters = 0;
    for (; (count < 0 || letters < count) && text[letters]; ++letters) width += GetLetterWidth(text[letters]);
    // Tracking lies between letters, not after the last: widths 5, 6 and 7 with tracking 1 give 18
    // + 2 = 20. A letter the font lacks adds no width but still counts here.
    if (letters > 1) width += mTracking * (letters - 1);
    return width;
}

float TFont::TextWidthFloat(const char16_t* text, int count) const {
    return static_cast<float>(TextWidth(text, count));
}

void TFont::SetMetrics(int height, int leading, int tracking) {
    mHeight = height;
    mLeading = leading;
    mTracking = tracking;
}

void TFont::SetLetter(char16_t letter, int width, const TRectangle& textureRect) {
    mLetters[letter] = {width, textureRect};
}

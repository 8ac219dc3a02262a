/*
 * Keeps the characters, glyph mesh and width of each token, and the list of tokens that makes up a
 * line. Changing a word's characters leaves its mesh and width as they were, so UpdateMesh has to
 * follow each change before the width is used. A line destroys the tokens it holds, while removing
 * one from the list passes it back to the caller.
 */
#include "TarnGUI/Controls/TextEditToken.h"

#include <algorithm>
#include <string>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnGUI/Framework/GuiMesh.h"

TTextEditToken::TTextEditToken(TKind kind, int32_t count) : mKind(kind), mCount(kind == Spaces ? count : 0) {
    // A word starts with an empty string, since InsertCharacters does nothing without one.
    if (kind == Word) mText = new TUnicodeString;
}

TTextEditToken::TTextEditToken(const char16_t* characters, int count) : mKind(Word) {
    // The characters need not end after count, so a terminated copy is made first. A negative
    // count gives an empty word.
    mText = new TUnicodeString(std::u16string(characters, static_cast<size_t>(std::max(count, 0))).c_str());
}

TTextEditToken::TTextEditToken(const TTextEditToken& other)
    : mKind(other.mKind), mCount(other.mCount), mWidth(other.mWidth) {
    if (other.mText) mText = new TUnicodeString(other.mText->GetData());
    if (other.mMesh) mMesh = new TGuiMeshDynamic(*other.mMesh);
}

TTextEditToken::~TTextEditToken() {
    delete mText;
    delete mMesh;
}

int TTextEditToken::Length() const {
    if (mKind == Word) return mText ? mText->GetLength() : 0;
    return mKind == Spaces ? mCount : 0;
}

void TTextEditToken::InsertCharacters(int at, const char16_t* characters, int count) {
    if (mText) mText->Insert(at, characters, count);
}

void TTextEditToken::DeleteCharacters(int at, int count) {
    if (mText) mText->DeleteSubstring(at, count);
}

void TTextEditToken::UpdateMesh(TFont* font, TPackColour colour) {
    if (mKind != Word) return;
    // A fresh mesh each time: a copied token shares its source's vertices.
    delete mMesh;
    mMesh = new TGuiMeshDynamic;
    mMesh->SetColour(colour);
    const int count = Length();
    // Reset first, so a word without a font or letters has width 0.
    mWidth = 0.0f;
    if (!font || count == 0) return;
    // The glyph quads carry the font's UVs: they are drawn from its page.
    mMesh->SetTexture(font->GetTexture());
    const float height = static_cast<float>(font->GetFontHeight());
    const float tracking = static_cast<float>(font->GetTracking());
    // Two triangles and four vertices for each letter, which is why quad moves on by 4.
    TVertUV* quad = mMesh->AddTris(2 * count);
    float x = 0.0f;
    for (int i = 0; i < count; ++i, quad += 4) {
        const char16_t letter = mText->GetCharacter(i);
        const float w = static_cast<float>(font->GetLetterWidth(letter));
        const TRectangle uv = font->GetLetterRect(letter);
        quad[0] = {x, height, 0.0f, uv.XMin, uv.YMin};
        quad[1] = {x + w, height, 0.0f, uv.XMax, uv.YMin};
        quad[2] = {x, 0.0f, 0.0f, uv.XMin, uv.YMax};
        quad[3] = {x + w, 0.0f, 0.0f, uv.XMax, uv.YMax};
        x += w + tracking;
    }
    // No tracking after the last letter: widths 10 and 12 with tracking 1 bring x to 24 and the
    // width to 23.
    mWidth = x - tracking;
}

// --- Lines ---

TTextEditLine::TTextEditLine(const TTextEditLine& other) {
    for (const TTextEditToken* token : other.mTokens) mTokens.push_back(new TTextEditToken(*token));
}

TTextEditLine::~TTextEditLine() {
    for (TTextEditToken* token : mTokens) delete token;
}

int TTextEditLine::IndexOf(const TTextEditToken* token) const {
    auto found = std::find(mTokens.begin(), mTokens.end(), token);
    return found == mTokens.end() ? -1 : static_cast<int>(found - mTokens.begin());
}

void TTextEditLine::Remove(TTextEditToken* token) {
    mTokens.erase(std::remove(mTokens.begin(), mTokens.end(), token), mTokens.end());
}

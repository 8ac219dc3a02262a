/*
 * Splits an integer into decimal digits and shows them on a row of icons or models. Redraw decides
 * which glyph goes to which position and which positions are hidden; the derived classes turn a
 * glyph into an image or a texture. Position 0 is the lowest digit. The icons or models must be
 * set before a value can appear, and a new texture stem shows only with later draws.
 */
#include "DravexGame/GUI/Common/NumberDisplay.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/Icon.h"

#include <cstdio>

// --- Layout ---

void TNumberDisplay::SetValue(int64_t value) {
    mValue = value;
    Redraw();
}

void TNumberDisplay::SetBlank(bool blank) {
    mBlank = blank;
    Redraw();
}

// Example: -42 on five signed positions puts 2 and 4 at positions 0 and 1, the minus at 4, and
// zeros or hidden digits at 2 and 3. A value that is too long loses its highest digits: 1234 on
// three unsigned positions reads 234.
void TNumberDisplay::Redraw() {
    const int count = mDigitCount;
    if (mBlank) {
        for (int i = 0; i < count; ++i) SetDigitHidden(i, true);
        return;
    }
    int n = count;
    // The magnitude as unsigned, so that the lowest value has one too; a
    // display without a sign shows a negative value's magnitude.
    uint64_t value = mValue < 0 ? 0 - uint64_t(mValue) : uint64_t(mValue);
    if (mSigned) {
        n = count - 1;
        if (count > 0) {
            SetSign(count - 1, mValue < 0);
            SetDigitHidden(count - 1, false);
        }
    }
    if (n <= 0) return;
    int i = 0;
    for (; i < n; ++i) {
        SetDigit(i, int(value % 10));
        SetDigitHidden(i, false);
        value /= 10;
        // Tested after the digit is drawn, so that 0 still shows one zero.
        if (value == 0) {
            ++i;
            break;
        }
    }
    for (; i < n; ++i) {
        if (mLeadingZeros) {
            SetDigit(i, 0);
            SetDigitHidden(i, false);
        } else {
            SetDigitHidden(i, true);
        }
    }
}

// --- Icons ---

TIconNumberDisplay::TIconNumberDisplay(TSimpleIcon** icons, int32_t count) : mIcons(icons) { mDigitCount = count; }

TIconNumberDisplay::~TIconNumberDisplay() {
    if (mImageSet) mImageSet->ReleaseRef();
}

void TIconNumberDisplay::SetIcons(TSimpleIcon** icons, int32_t count) {
    mIcons = icons;
    mDigitCount = count;
}

void TIconNumberDisplay::SetImageSet(TImageSet* set) {
    // Acquired before the old one is released, so that setting the same set again cannot free it
    // in between.
    if (set) set->AcquireRef();
    if (mImageSet) mImageSet->ReleaseRef();
    mImageSet = set;
    Redraw();
}

void TIconNumberDisplay::SetStyle(int32_t style) {
    if (style == mStyle) return;
    mStyle = style;
    Redraw();
}

void TIconNumberDisplay::ShowPlaceholder() {
    for (int i = 0; i < mDigitCount; ++i) {
        SetDigit(i, 10);
        SetDigitHidden(i, false);
    }
}

void TIconNumberDisplay::SetDigit(int position, int glyph) {
    if (!mImageSet || !mIcons || position < 0 || position >= mDigitCount || !mIcons[position]) return;
    // The set holds 11 glyphs in order, each with one image per style. With 33 images there are 3
    // styles, and glyph 4 in style 1 is image 4 * 3 + 1 = 13. A style the set lacks falls back to
    // 0.
    mStylesPerSet = mImageSet->GetNumImages() / 11;
    if (mStyle < 0 || mStyle >= mStylesPerSet) mStyle = 0;
    const int index = glyph * mStylesPerSet + mStyle;
    if (index < 0 || index >= mImageSet->GetNumImages()) return;
    mIcons[position]->Create(mImageSet->GetImageRecord(index));
    // A blank marks a position not drawn yet, which GetDrawnText skips.
    if (int(mDrawn.size()) < mDigitCount) mDrawn.resize(size_t(mDigitCount), ' ');
    mDrawn[size_t(position)] = glyph >= 0 && glyph <= 9 ? char('0' + glyph) : '-';
}

std::string TIconNumberDisplay::GetDrawnText() const {
    std::string text;
    // Runs from the highest position down to give reading order: 2 at position 0 and 4 at position
    // 1 give "42".
    for (int i = int(mDrawn.size()) - 1; i >= 0; --i) {
        if (mDrawn[size_t(i)] == ' ' || !mIcons || !mIcons[i] || mIcons[i]->IsHidden()) continue;
        text += mDrawn[size_t(i)];
    }
    return text;
}

void TIconNumberDisplay::SetDigitHidden(int position, bool hidden) {
    if (!mIcons || position < 0 || position >= mDigitCount || !mIcons[position]) return;
    mIcons[position]->SetHidden(hidden);
}

// --- Models ---

void TModelNumberDisplay::SetModels(const TLibVector<TDigitModel*>& models, const char* stem) {
    mModels = models;
    mDigitCount = int32_t(mModels.size());
    // Comes before the next line, which takes the ID of digit 0 from the new stem: the models are
    // assumed to start out with that texture.
    SetTextureStem(stem);
    mCurrentTexture.assign(mModels.size(), mTextureIDs[0]);
}

void TModelNumberDisplay::SetTextureStem(const char* stem) {
    const std::string text = stem ? stem : "";
    if (text == mStem) return;
    char name[256];
    for (int glyph = 0; glyph < GlyphCount; ++glyph) {
        if (glyph < 10)
            std::snprintf(name, sizeof name, "%s_%d.tga", text.c_str(), glyph);
        else
            std::snprintf(name, sizeof name, "%s_%s.tga", text.c_str(), glyph == GlyphMinus ? "minus" : "plus");
        mTextureIDs[glyph] = TResource::StrToID(name);
    }
    // mCurrentTexture is left alone: it still names the textures on the models, which the next
    // Swap needs in order to replace them.
    mStem = text;
    ++mStemChanges;
}

void TModelNumberDisplay::Swap(int position, uint32_t texture) {
    if (position < 0 || position >= int(mModels.size()) || !mModels[position]) return;
    if (mCurrentTexture[position] == texture) return;
    if (TElementClump* clump = mModels[position]->GetDigitClump())
        clump->SwapTextureByID(mCurrentTexture[position], texture);
    mCurrentTexture[position] = texture;
}

void TModelNumberDisplay::SetDigit(int position, int glyph) {
    if (glyph < 0 || glyph >= GlyphCount) return;
    Swap(position, mTextureIDs[glyph]);
}

void TModelNumberDisplay::SetSign(int position, bool negative) {
    Swap(position, mTextureIDs[negative ? GlyphMinus : GlyphPlus]);
}

void TModelNumberDisplay::SetDigitHidden(int position, bool hidden) {
    if (position < 0 || position >= int(mModels.size()) || !mModels[position]) return;
    mModels[position]->SetDigitVisible(!hidden);
}

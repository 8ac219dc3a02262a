#pragma once
// Numbers shown as rows of digit pictures. TNumberDisplay lays a value out
// over a fixed row of positions (position 0 the units); the subclasses say
// what a position is: a 2D icon of a dialog cut from a digit image set, or
// a 3D digit model whose texture is swapped.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>
#include <string>

class TElementClump;
class TImageSet;
class TSimpleIcon;

class TNumberDisplay {
public:
    virtual ~TNumberDisplay() = default;
    // Glyph 0 to 9, or the subclass's extra glyph 10.
    virtual void SetDigit(int position, int glyph) = 0;
    virtual void SetSign(int position, bool negative) = 0;
    virtual void SetDigitHidden(int position, bool hidden) = 0;

    // Both redraw, changed or not.
    void SetValue(int64_t value);
    void SetBlank(bool blank);
    void Redraw();

    int64_t GetValue() const { return mValue; }
    bool IsBlank() const { return mBlank; }
    int32_t GetDigitCount() const { return mDigitCount; }

    // Positions above the highest digit show 0 instead of being hidden.
    bool mLeadingZeros = false;
    // The highest position is the sign.
    bool mSigned = false;

protected:
    int64_t mValue = 1234567890;
    int32_t mDigitCount = 0;
    bool mBlank = false;
};

// Digits as icons of a dialog from an image set of 11 glyphs (0 to 9 and
// the placeholder) in S styles each, stored glyph by glyph.
class TIconNumberDisplay : public TNumberDisplay {
public:
    TIconNumberDisplay(TSimpleIcon** icons, int32_t count);
    ~TIconNumberDisplay() override;
    TIconNumberDisplay(const TIconNumberDisplay&) = delete;
    TIconNumberDisplay& operator=(const TIconNumberDisplay&) = delete;

    void SetDigit(int position, int glyph) override;
    // An icon display keeps whatever its sign icon shows.
    void SetSign(int, bool) override {}
    void SetDigitHidden(int position, bool hidden) override;

    // Without a redraw.
    void SetIcons(TSimpleIcon** icons, int32_t count);
    void SetImageSet(TImageSet* set);
    void SetStyle(int32_t style);
    int32_t GetStyle() const { return mStyle; }
    // Every position shows glyph 10.
    void ShowPlaceholder();
    // The digits the icons show, highest position first: hidden positions
    // and those never drawn are left out, the placeholder is '-'.
    std::string GetDrawnText() const;

private:
    TSimpleIcon** mIcons;
    // The glyph each position was last drawn with (' ' never drawn).
    std::string mDrawn;
    TImageSet* mImageSet = nullptr;
    int32_t mStyle = 0;
    int32_t mStylesPerSet = 0;
};

// What a model number display drives: the digit model of a 3D GUI scene.
class TDigitModel {
public:
    virtual ~TDigitModel() = default;
    virtual TElementClump* GetDigitClump() = 0;
    virtual void SetDigitVisible(bool visible) = 0;
};

// Digits as 3D models showing "<stem>_<digit>.tga", "<stem>_minus.tga" or
// "<stem>_plus.tga".
class TModelNumberDisplay : public TNumberDisplay {
public:
    enum : int { GlyphMinus = 10, GlyphPlus = 11, GlyphCount = 12 };

    void SetDigit(int position, int glyph) override;
    void SetSign(int position, bool negative) override;
    void SetDigitHidden(int position, bool hidden) override;

    // The models (not owned) show their stem's "_0" texture.
    void SetModels(const TLibVector<TDigitModel*>& models, const char* stem);
    void SetTextureStem(const char* stem);
    uint32_t GetTextureID(int glyph) const { return mTextureIDs[glyph]; }
    uint32_t GetCurrentTexture(int position) const { return mCurrentTexture[position]; }
    int32_t GetStemChanges() const { return mStemChanges; }

private:
    void Swap(int position, uint32_t texture);

    TLibVector<TDigitModel*> mModels;
    TLibVector<uint32_t> mCurrentTexture;
    std::string mStem;
    uint32_t mTextureIDs[GlyphCount] = {};
    int32_t mStemChanges = 0;
};

#pragma once
// TGloatComboIndicator: the notoriety a gloat combo would pay, floating
// above the avatar while the combo window runs: an icon and one digit
// sprite for a value below 10, two for any other (its two lowest digits).
// The digits are cut from the image set "TrapCombos.is"; a digit the set
// lacks shows its whole texture. The sprites stand in the effects' 2D world
// while the indicator lives.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TImageSet;
class TTwoStageSprite;

class TGloatComboIndicator : public TBaseAllocator {
public:
    static constexpr float kDigitSize = 0.375f;

    // Takes over one reference on the image set (null: every digit shows
    // its whole texture).
    TGloatComboIndicator(uint32_t iconTextureID, int32_t value, TImageSet* images);
    ~TGloatComboIndicator();
    TGloatComboIndicator(const TGloatComboIndicator&) = delete;
    TGloatComboIndicator& operator=(const TGloatComboIndicator&) = delete;

    // The icon at the point, the digits beside it along the camera's right.
    void SetPosition(const TVector3& point);
    // White, with alpha from 0 to 1, on the icon and every digit.
    void SetAlpha(float alpha);

    const TTwoStageSprite& GetIcon() const { return *mIcon; }
    // Lowest digit first.
    const std::vector<TTwoStageSprite*>& GetDigits() const { return mDigits; }

    // The image set the avatar's indicators use, one reference taken; null
    // when it cannot be loaded.
    static TImageSet* LoadImageSet();

private:
    TTwoStageSprite* mIcon;
    std::vector<TTwoStageSprite*> mDigits; // owned
    TImageSet* mImages;
};

/*
 * Builds, places and fades a small group of camera-aligned sprites: one icon and a row of digits.
 * The constructor makes every sprite and adds it to the effects layer, so the value is fixed for
 * the object's life. SetPosition and SetAlpha then act on the icon and the digits together. The
 * destructor deletes the sprites and gives back the image set reference.
 */
#include "DravexGame/Characters/GloatComboIndicator.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/GUI/GameCamera.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstdio>

namespace {

const TRectangle kWholeTexture(0.0f, 1.0f, 0.0f, 1.0f); // both x bounds first

TTwoStageSprite* NewSprite(float size, uint32_t textureID, const TRectangle& uvRect) {
    auto* sprite = new TTwoStageSprite;
    sprite->SetHalfSize(size * 0.5f, size * 0.5f);
    sprite->SetStageImage(0, textureID, uvRect);
    sprite->AddToWorld(EffectSpriteLayer);
    return sprite;
}

} // namespace

TGloatComboIndicator::TGloatComboIndicator(uint32_t iconTextureID, int32_t value, TImageSet* images)
    : mIcon(NewSprite(1.0f, iconTextureID, kWholeTexture)), mImages(images) {
    // The sign is dropped. Negating in 64 bits keeps the lowest 32-bit value from overflowing.
    uint32_t left = uint32_t(value < 0 ? -int64_t(value) : value);
    // Zero still gets one digit, since the count does not depend on the loop reaching zero.
    int count = left < 10 ? 1 : 2;
    for (int i = 0; i < count; ++i, left /= 10) {
        char name[64];
        std::snprintf(name, sizeof name, "Indicator_TrapCombo_Numbers_A_0%u", left % 10);
        int index = mImages ? mImages->GetLabelID(name) : TImageSet::NotFound;
        if (index == TImageSet::NotFound) {
            mDigits.push_back(NewSprite(kDigitSize, 0, kWholeTexture));
        } else {
            const TImageRecord& record = mImages->GetImageRecord(index);
            mDigits.push_back(NewSprite(kDigitSize, record.mTextureID, record.mUVRect));
        }
    }
}

TGloatComboIndicator::~TGloatComboIndicator() {
    for (TTwoStageSprite* digit : mDigits) delete digit; // each leaves the world
    delete mIcon;
    // This returns the one reference the constructor took over.
    if (mImages) mImages->ReleaseRef();
}

TImageSet* TGloatComboIndicator::LoadImageSet() { return GetResourceAs<TImageSet>("TrapCombos.is"); }

void TGloatComboIndicator::SetPosition(const TVector3& point) {
    mIcon->SetPosition(point);
    TVector3 right = GetGameCameraRight(), up = GetGameCameraUp();
    float count = float(mDigits.size());
    // Half a digit size separates neighbours, so starting a quarter back per extra digit centres
    // the row. Two digits stand at -0.09375 and +0.09375 along the camera's right.
    TVector3 at = point + right * ((count - 1.0f) * kDigitSize * -0.25f) + up * 0.25f;
    for (TTwoStageSprite* digit : mDigits) {
        digit->SetPosition(at);
        at = at + right * (0.5f * kDigitSize);
    }
}

void TGloatComboIndicator::SetAlpha(float alpha) {
    // Clamping first keeps the conversion to unsigned in range. An alpha of 0.5 becomes 127, the
    // top byte of the colour.
    uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    uint32_t colour = (a << 24) | 0x00FFFFFFu;
    mIcon->SetColour(colour);
    for (TTwoStageSprite* digit : mDigits) digit->SetColour(colour);
}

/*
 * Runs two visual cues that end themselves. The combo cue stacks three sprites over a character,
 * places and fades them from one scale and one life counter, and ends when that life runs out. The
 * highlight looks its control up by dialog and control ID, frames it with one sprite and ends once
 * the control can't be found. Highlights enter a shared list in their constructor and leave it in
 * their destructor, and Find searches that list.
 */
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiClipRegion.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

IMPLEMENT_ABSTRACT_CLASS_ID(TTrapComboIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TTrapComboIndicator, TSpecialEffect, "Visuals/SpecialEffects/GuiEffects")
IMPLEMENT_CLASS_ID(TGuiHighlightEffect)
IMPLEMENT_CLASS_DERIVATION_2(TGuiHighlightEffect, TDynamicSerialise, TSpecialEffect,
                             "Visuals/SpecialEffects/GuiEffects")

namespace {

const TRectangle kWholeTexture(0.0f, 1.0f, 0.0f, 1.0f); // both x bounds first

// The picture's texture, part and base size; a picture the set lacks shows
// its whole texture at one unit.
TVector2 UsePicture(TTwoStageSprite& sprite, const TImageSet* images, const char* name) {
    // A null image set takes the same path as a missing label.
    const int index = images ? images->GetLabelID(name) : TImageSet::NotFound;
    if (index == TImageSet::NotFound) {
        sprite.SetStageImage(0, 0, kWholeTexture);
        return TVector2(1.0f, 1.0f);
    }
    const TImageRecord& record = images->GetImageRecord(index);
    sprite.SetStageImage(0, record.mTextureID, record.mUVRect);
    // At 128 pixels to the unit, a picture of 256 by 64 pixels gets a base size of 2 by 0.5.
    const float unit = 1.0f / TTrapComboIndicator::kPixelsPerUnit;
    return TVector2(float(record.mWidth) * unit, float(record.mHeight) * unit);
}

TImageSet* LoadImageSet(const char* name) { return GetResourceAs<TImageSet>(name); }

TVector2 Scaled(const TVector2& size, float scale) { return TVector2(size.x * scale, size.y * scale); }

} // namespace

// --- Trap combo ---

TTrapComboIndicator::TTrapComboIndicator(TEntity* character, int32_t count, const TImageSet* images, int32_t variant)
    : mCharacter(character), mNumber(count > 6 ? 4 : std::max(count - 2, 0)), mVariant(variant ? 1 : 0),
      mLife(mVariant ? 2.0f : 3.0f), mTotalLife(mLife), mScale(mVariant ? 0.5f : 5.0f) {
    if (mCharacter) mCharacter->AddRef();
    // Counts up to 2 give index 0 and the label ending in 01, 3 gives index 1 and 02, and 6 or
    // more stay at index 4 and 05.
    char number[64];
    std::snprintf(number, sizeof number, "Indicator_TrapCombo_Numbers_A_0%d", int(mNumber + 1));
    const char* names[3] = {"Indicator_TrapCombo_Icon_A_01", number, "Indicator_TrapCombo_Titles_A_01"};
    for (int i = 0; i < 3; ++i) {
        mSprites[i] = new TTwoStageSprite;
        mBaseSizes[i] = UsePicture(*mSprites[i], images, names[i]);
    }
    // The title strip stacks five titles; the band of this number is shown.
    TTwoStageSprite& title = *mSprites[2];
    TRectangle band = title.GetStageUVRect(0);
    // The bands run from the highest number down: with a strip from 0 to 1, index 0 takes 0.8 to
    // 1.0 and index 4 takes 0.0 to 0.2.
    const float height = band.YMax - band.YMin, top = band.YMin + float(4 - mNumber) * 0.2f * height;
    band.YMin = top;
    band.YMax = top + 0.2f * height;
    title.SetStageImage(0, title.GetStageTextureID(0), band);
    // The base height shrinks with the band; otherwise one title would be stretched over the
    // height of five.
    mBaseSizes[2].y *= 0.2f;
    // Position, size and colour are set before the sprites enter the world.
    Place();
    for (TTwoStageSprite* sprite : mSprites) sprite->AddToWorld(EffectSpriteLayer);
}

TTrapComboIndicator::~TTrapComboIndicator() {
    for (TTwoStageSprite* sprite : mSprites) delete sprite; // each leaves its world
    if (mCharacter) mCharacter->Release();
}

// Sets all three sprites from the character's present position, so the stack follows it as it
// walks. Without a character the stack stands over the world's origin.
void TTrapComboIndicator::Place() {
    const float iconHeight = mBaseSizes[0].y * mScale;
    TVector3 icon = mCharacter ? mCharacter->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
    icon.z += 2.7f + mRise;
    // The lifts are shares of the icon's current height, so the number and title move apart as the
    // scale grows.
    const float lifts[3] = {0.0f, 0.234375f * iconHeight, 1.1f * iconHeight};
    // Fades in proportion to the life left: 1.5 s of 3 gives an alpha of 127. The clamp keeps the
    // value within the one byte it is shifted into below.
    const uint32_t alpha = uint32_t(std::clamp(255.0f * mLife / mTotalLife, 0.0f, 255.0f));
    for (int i = 0; i < 3; ++i) {
        mSprites[i]->SetPosition(TVector3(icon.x, icon.y, icon.z + lifts[i]));
        mSprites[i]->SetSize(Scaled(mBaseSizes[i], mScale));
        mSprites[i]->SetColour((alpha << 24) | 0x00FFFFFFu);
    }
}

// Variant 1 grows from 0.5 by 5 a second, to about 10.5 after its 2 s; variant 0 keeps its size
// and climbs one unit a second. The life is reduced after placing, so a frame is drawn with the
// life it began with.
bool TTrapComboIndicator::Update(float dt) {
    if (mVariant == 1)
        mScale += 5.0f * dt;
    else
        mRise += dt;
    Place();
    mLife -= dt;
    return mLife >= 0.0f;
}

void ShowTrapComboIndicator(TEntCharacter* character, int32_t count) {
    // Without the effect globals no indicator is made.
    if (!GetSpecialEffectsGlobals()) return;
    TImageSet* images = LoadImageSet("TrapCombos.is");
    new TTrapComboIndicator(character, count, images, GameRandomFraction() < 0.5f ? 0 : 1);
    // The constructor copies what it needs from the set and does not keep it, so the reference
    // taken by the load ends here.
    if (images) images->ReleaseRef();
}

// --- GUI highlight ---

namespace {

// Built on the first call, so it exists before the first highlight adds itself.
TLibList<TGuiHighlightEffect*>& Highlights() {
    static TLibList<TGuiHighlightEffect*> list;
    return list;
}

} // namespace

TGuiHighlightEffect::TGuiHighlightEffect(int32_t dialogID, int32_t controlID, bool waitForControl)
    : mDialogName(dialogID), mControlName(controlID), mWaitForControl(waitForControl) {
    Highlights().push_back(this);
    mSprite = new TSprite;
    if (TImageSet* images = LoadImageSet("GUIIndicators.is")) {
        const int index = images->GetLabelID("Indicator_Selection_Character_A_01");
        // A missing set or label leaves the sprite without a texture; the highlight still runs.
        if (index != TImageSet::NotFound) mSprite->GetTextureStage().SetTexture(images->GetTexture(index));
        images->ReleaseRef();
    }
    mSprite->SetColours(0xFFFFFFFFu, 0xFFFFFFFFu);
    // Comes last because it sizes the sprite and adds it to the world.
    FindTheControl();
}

TGuiHighlightEffect::~TGuiHighlightEffect() {
    delete mSprite; // leaves its world
    Highlights().remove(this);
}

void TGuiHighlightEffect::RegisterParameters() {
    RegisterParameter("m_iDialogName", mDialogName);
    RegisterParameter("m_iControlName", mControlName);
    // Saved after the two names; a save without it reads as a highlight
    // that does not wait, as such saves were made.
    RegisterParameter("m_bWaitForControl", mWaitForControl);
}

// The factory's constructor searched with -1 for both IDs; the search is repeated now that the
// saved ones are in place.
void TGuiHighlightEffect::ParametersUpdated() { FindTheControl(); }

void TGuiHighlightEffect::FindTheControl() {
    TWorldGuiController* controller = GetGameGuiController();
    mControl = controller ? controller->FindControl(uint32_t(mDialogName), uint32_t(mControlName)) : nullptr;
    if (!mControl) return;
    TakeBaseSize();
    // A waiting highlight starts at the control's own size, any other at the doubled size it
    // keeps.
    Frame(Scaled(mBaseSize, mWaitForControl ? 1.0f : 2.0f));
    mSprite->AddToWorld(controller);
}

// The frame's size follows the control's as it was first found; a highlight
// read back before its dialog existed takes it once the control does.
void TGuiHighlightEffect::TakeBaseSize() {
    mBaseSize = mControl->GetWorldClipRegion()->GetSize();
    mHasBaseSize = true;
}

// Reads the control's region on each call, so the frame follows a control that moves, while its
// size comes only from the caller. Needs a found control.
void TGuiHighlightEffect::Frame(const TVector2& size) {
    const TGuiClipRegion& region = *mControl->GetWorldClipRegion();
    const TVector2 low = region.GetBL(), high = region.GetTR();
    mSprite->SetPosition(TVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0.0f));
    mSprite->SetSize(size);
}

bool TGuiHighlightEffect::IsShown() const { return mSprite->IsInWorld(); }

// Returns false, which ends the highlight, only when the control can't be found. A hidden control
// or playing speech merely takes the sprite out of the world until the wait is over.
bool TGuiHighlightEffect::Update(float) {
    // The control is looked up anew each frame: a dialog that closed took
    // it along.
    TWorldGuiController* controller = GetGameGuiController();
    mControl = controller ? controller->FindControl(uint32_t(mDialogName), uint32_t(mControlName)) : nullptr;
    if (!mControl) return false;
    if (!mHasBaseSize) TakeBaseSize();
    const bool show = !mWaitForControl || (mControl->IsVisible() && !GetGameAudio().IsSpeechPlaying());
    if (!show) {
        mSprite->RemoveFromWorld();
        return true;
    }
    if (!mSprite->IsInWorld()) mSprite->AddToWorld(controller);
    float scale = 2.0f;
    if (mWaitForControl) {
        const float t = GetGameTimer().GetFrameTime().GetFloatSeconds();
        // One cycle for each second of t, between 1 and 3 times the base size: t = 0.25 gives 3
        // and t = 0.75 gives 1. Scaling the stored base size keeps the pulse from building on
        // itself.
        scale = std::sin(2.0f * std::numbers::pi_v<float> * t) + 2.0f;
    }
    Frame(Scaled(mBaseSize, scale));
    return true;
}

// Skips finished effects, which stay in the list until they are destroyed. With several matches
// the oldest wins.
TGuiHighlightEffect* TGuiHighlightEffect::Find(int32_t dialogID, int32_t controlID) {
    for (TGuiHighlightEffect* effect : Highlights())
        if (effect->mDialogName == dialogID && effect->mControlName == controlID && !effect->IsFinished())
            return effect;
    return nullptr;
}

const TLibList<TGuiHighlightEffect*>& TGuiHighlightEffect::GetAll() { return Highlights(); }

#pragma once
// Feedback effects of the player interaction that run themselves: the combo
// count that pops up over a character several traps caught in a row, and
// the pulsing frame a script or the tutorial puts over a control. Both are
// effects of the level's effect manager and end themselves.
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TControl;
class TEntCharacter;
class TEntity;
class TImageSet;
class TSprite;
class TTwoStageSprite;

// --- Trap combo ---

class TTrapComboIndicator : public TSpecialEffect {
    DECLARE_CLASS_ID(TTrapComboIndicator)

public:
    // A picture's base size in world units is its pixel size over this.
    static constexpr float kPixelsPerUnit = 128.0f;

    // Holds a reference on the character. The pictures come from the image
    // set (not kept; null: whole textures at one unit); variant 0 rises for
    // 3 s at five times the base size, variant 1 grows from half of it for
    // 2 s.
    TTrapComboIndicator(TEntity* character, int32_t count, const TImageSet* images, int32_t variant);
    bool Update(float dt) override;

    // The number picture shown: 0 for number 1 up to 4 for number 5.
    int32_t GetNumberIndex() const { return mNumber; }
    int32_t GetVariant() const { return mVariant; }
    float GetScale() const { return mScale; }
    float GetLife() const { return mLife; }
    const TTwoStageSprite& GetIcon() const { return *mSprites[0]; }
    const TTwoStageSprite& GetNumber() const { return *mSprites[1]; }
    const TTwoStageSprite& GetTitle() const { return *mSprites[2]; }

protected:
    ~TTrapComboIndicator() override;

private:
    void Place();

    TEntity* mCharacter;
    int32_t mNumber;
    int32_t mVariant;
    float mLife;
    float mTotalLife;
    float mScale;
    float mRise = 0.0f;
    TTwoStageSprite* mSprites[3]; // icon, number, title; owned
    TVector2 mBaseSizes[3];
};

// Made by a trap when a character's combo count goes above 1: the variant
// from the game's random numbers, the pictures from "TrapCombos.is".
void ShowTrapComboIndicator(TEntCharacter* character, int32_t count);

// --- GUI highlight ---

// The frame over one control of one dialog. It is saved with the level
// ("m_iDialogName" and "m_iControlName"); every highlight is in one list.
class TGuiHighlightEffect : public TDynamicSerialise, public TSpecialEffect {
    DECLARE_CLASS_ID(TGuiHighlightEffect)

public:
    // What the class factory makes before the saved names are read.
    TGuiHighlightEffect() : TGuiHighlightEffect(-1, -1, false) {}
    // waitForControl: shown only while the control is and no speech plays,
    // pulsing; without it the frame is twice the control's size.
    TGuiHighlightEffect(int32_t dialogID, int32_t controlID, bool waitForControl);
    bool Update(float dt) override;

    // The effect of the pair that has not ended, or null.
    static TGuiHighlightEffect* Find(int32_t dialogID, int32_t controlID);
    // Every highlight, oldest first.
    static const TLibList<TGuiHighlightEffect*>& GetAll();

    int32_t GetDialogID() const { return mDialogName; }
    int32_t GetControlID() const { return mControlName; }
    bool IsWaitingForControl() const { return mWaitForControl; }
    TControl* GetControl() const { return mControl; }
    const TSprite& GetSprite() const { return *mSprite; }
    bool IsShown() const;

protected:
    ~TGuiHighlightEffect() override;
    void RegisterParameters() override;
    void ParametersUpdated() override;

private:
    void FindTheControl();
    void TakeBaseSize();
    // Centred on the control, sized as given.
    void Frame(const TVector2& size);

    int32_t mDialogName;
    int32_t mControlName;
    bool mWaitForControl;
    TControl* mControl = nullptr;
    TSprite* mSprite = nullptr; // owned
    TVector2 mBaseSize{0.0f, 0.0f};
    bool mHasBaseSize = false;
};

#pragma once
// The least of the building-block and item bases that the characters stand
// on until the objects and items are merged: the five scales with their
// description maxima ("Health" ... "Endurance", 1.0 each), the active,
// in-game and burning flags, the item's holder and carry state, and the
// item description's type. Replaced by the objects' own classes.
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/World/EntityModelPending.h"

class TEntCharacter;

class TEntItemDescription : public TEntityDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int GetType() const override { return 8; }
    bool IsOfType(int type) const override { return type <= 2 || type == 8; }

    float mMaxScale[kScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t mItemType = 23;
    bool mForcesWalkMode = false;
    bool mItemVisiblyCarried = false;
    bool mItemFitsInPocket = false;
};

// Carry states of an item.
enum ItemCarryState : int32_t { kCarriedPocket = 1, kCarriedVisible = 2, kCarriedHand = 3 };

class TEntItem : public TEntity {
public:
    TEntItem(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);

    // Entity flags the characters test.
    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    bool IsInGame() const { return mInGame; }
    void AddToGame(TPlayer* player) override;

    float GetAttribute(int32_t scale) const { return mScales[scale]; }
    void SetAttribute(int32_t scale, float value) { mScales[scale] = value; }
    virtual float GetAttributeMax(int32_t scale) const;
    // value + delta, not below 0 and not above the maximum.
    virtual void AdjustAttribute(int32_t scale, float delta);
    // value / maximum, at most 1.
    float GetAttributeFraction(int32_t scale) const;
    virtual void SetOnFire(bool burning) { mBurning = burning; }
    bool IsBurning() const { return mBurning; }

    TEntCharacter* GetHolder() const { return mHolder; }
    int32_t GetCarryState() const { return mCarryState; }
    void SetHolder(TEntCharacter* holder, int32_t state) {
        mHolder = holder;
        mCarryState = holder ? state : 0;
    }
    bool IsCarried() const { return mHolder != nullptr; }
    int32_t GetItemType() const;
    bool FitsInPocket() const;

protected:
    const TEntItemDescription* GetItemDescription() const;

    float mScales[kScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool mActive = true;
    bool mInGame = false;
    bool mBurning = false;
    TEntCharacter* mHolder = nullptr;
    int32_t mCarryState = 0;
};

#pragma once
// Sights and beams:
//   THeadShotEffect: two pairs of gun-sight halves close onto the head of
//     the character a super head shot aims at and lock there as one sight;
//     two seconds in all.
//   TLaserEffect: the red beams and glare of an object's laser, shown while
//     the object holds the laser lock and kept while it is in use.
//   CreateLaserBeamSprite: one red beam sprite for objects that draw their
//     own beams.
//   TSFXLaser (effect interface): starts the laser effect of its entity.
//   TSFXShrinkRay (effect interface): a pulsing green ray with a scrolling
//     smoke layer and a glare at its source, drawn every frame for its
//     "EffectDuration".
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include <cstdint>

class TEntCharacter;
class TEntity;
class TEffectBillboardSprite;
class TImageSet;
class TSpriteFactory3D2;
class T2DClump;

class THeadShotEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(THeadShotEffect)

public:
    explicit THeadShotEffect(TEntCharacter* target);
    // Closes the sights in the effect sprite batch; false after two seconds
    // or once the target has left the world.
    bool Update(float dt) override;

    bool IsLocked() const { return m_bLocked; }
    // The rectangles of the locked sight (0) and the two halves (1, 2).
    const TSpriteUVRect& GetRect(int index) const { return mRects[index]; }

protected:
    ~THeadShotEffect() override;

private:
    TEntCharacter* m_pTarget; // counted
    TImageSet* m_pImageSet;   // counted; may be null
    TSpriteUVRect mRects[3];
    float m_fTime = 0.0f;
    bool m_bLocked = false;
};

// The lock an object holds while its laser shows.
uint32_t GetLaserLockID();

class TLaserEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TLaserEffect)

public:
    static constexpr float kLength = 2.2f;
    static constexpr float kBeamWidth = 0.05f;

    explicit TLaserEffect(TEntity* object);
    // Shows or hides the sprites by the lock and places them at the laser's
    // dummy; false once the object is no longer in use.
    bool Update(float dt) override;

    bool IsShowing() const { return mShowing; }
    TEffectBillboardSprite* GetBeam(int index) const { return index == 0 ? m_pBeamA : m_pBeamB; }
    TEffectBillboardSprite* GetGlare() const { return m_pGlare; }

protected:
    ~TLaserEffect() override;

private:
    void Show(bool show);
    void ReadDummy();

    TEntity* m_pObject; // counted
    TEffectBillboardSprite* m_pBeamA;
    TEffectBillboardSprite* m_pBeamB;
    TEffectBillboardSprite* m_pGlare;
    T2DClump* mLayerObject; // draws the three while in the layer
    float m_fLength = kLength;
    TVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    TVector3 m_vNormal{0.0f, 0.0f, 1.0f};
    bool mShowing = false;
};

// A red beam from the position along the direction (a unit vector), length
// along it and width across; the caller owns it.
TEffectBillboardSprite* CreateLaserBeamSprite(const TVector3& position, const TVector3& direction, float length,
                                              float width);

class TSFXLaser : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXLaser)

public:
    void Start() override;
    // Done on its first frame: the laser effect runs by itself.
    void Process() override;
    void FinishIfUnattached() override {}

protected:
    ~TSFXLaser() override = default;
};

class TSFXShrinkRay : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXShrinkRay)

public:
    void Start() override {}
    // Step (EffectFrameTime).
    void Process() override;
    // Draws the frame's ray and glare, then counts the time down.
    void Step(float dt);
    void FinishIfUnattached() override {}

    float m_fBeamLength = 3.0f;
    float m_fTimeLeft = 2.0f;

protected:
    ~TSFXShrinkRay() override = default;
    void RegisterParameters() override;
};

// The two-stage sprite batch of the effects' sprite layer, or null.
TSpriteFactory3D2* GetEffectSpriteFactory3D2();

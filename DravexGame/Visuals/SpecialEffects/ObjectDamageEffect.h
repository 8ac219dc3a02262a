#pragma once
// A damaged object shows its damage: the model darkens with it, a burnt
// patch spreads on the floor under it, it smokes ("SMOKE" while its status
// bit 0 is set, "NORMAL" otherwise), an electrical object sparks now and
// then, and a fully damaged one burns ("FIRE"). One TObjectDamageEffect per
// damaged object (ShowObjectDamage makes it); it ends with the object and
// leaves its patch as a TPersistentScorchMark, which stays two minutes,
// fades over its last five seconds and is saved with the level
// ("TPersistentScorchMark:m_fTimeLeft=...").
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Vector.h"

class TDamageLighting;
class TEntObject;
class TGameSFXInterface;
class TGridTile;
class TSprite;

class TObjectDamageEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TObjectDamageEffect)

public:
    // A restored effect shows damage the object already had when its level
    // was read: its first blasts hurt no one, having gone off before.
    explicit TObjectDamageEffect(TEntObject* object, bool restored = false);
    // Shows the damage, 0 to 1.
    void SetDamage(float damage);
    // Follows the object's health and status; false once it is inactive.
    bool Update(float dt) override;

    float GetDamage() const { return m_fDamage; }
    TEntObject* GetObject() const { return m_pObject; }
    TSprite* GetScorchSprite() const { return m_pScorchSprite; }
    const TVector2& GetScorchSize() const { return mScorchSize; }
    TGameSFXInterface* GetSmokeEffect() const { return m_pSmokeEffect; }
    TGameSFXInterface* GetNormalEffect() const { return m_pNormalEffect; }
    TGameSFXInterface* GetFireEffect() const { return m_pFireEffect; }
    TDamageLighting* GetLighting() const { return m_pLighting; }
    float GetSparkTimer() const { return m_fSparkTimer; }

    // The live effect of the object, or null.
    static TObjectDamageEffect* Find(const TEntObject* object);

protected:
    // Hands the patch to a scorch mark (unless the game is being torn down)
    // and gives the object its own lighting back.
    ~TObjectDamageEffect() override;

private:
    bool IsElectrical() const;
    void Spark();
    void StopSmokeAndNormal();

    TEntObject* m_pObject;                        // counted
    TGameSFXInterface* m_pSmokeEffect = nullptr;  // counted
    TGameSFXInterface* m_pNormalEffect = nullptr; // counted
    TGameSFXInterface* m_pFireEffect = nullptr;   // counted
    TSprite* m_pScorchSprite = nullptr;           // owned until a mark takes it
    TDamageLighting* m_pLighting = nullptr;       // counted
    TVector2 mScorchSize{0.0f, 0.0f};
    float m_fDamage = 0.0f;
    float m_fSparkTimer = 0.0f;
    bool m_bFlagState = false;
    bool mHarmlessBlasts = false; // until the look has started once
};

// The object's damage effect, made when it has none and it is damaged;
// nothing without the level's effect manager. A read level's objects show
// the damage they were saved with, restored: the blasts of that look do
// not go off on the characters again.
void ShowObjectDamage(TEntObject* object, bool restored = false);

class TPersistentScorchMark : public TDynamicSerialise, public TSpecialEffect {
    DECLARE_CLASS_ID(TPersistentScorchMark)

public:
    // Empty, for re-creation from saved text (the class factory makes one
    // only while the level's effect manager exists).
    TPersistentScorchMark() = default;
    // Takes the sprite over.
    TPersistentScorchMark(TSprite* sprite, float damage, const TVector3& position, const TVector2& size);
    // Counts down; the last five seconds fade the mark out. Ends when the
    // time is up or its tile is gone or planned over.
    bool Update(float dt) override;

    float GetTimeLeft() const { return m_fTimeLeft; }
    TSprite* GetSprite() const { return mSprite; }
    TGridTile* GetTile() const { return mTile; }
    // The alpha the mark shows now.
    uint32_t GetAlpha() const;

    static constexpr float kLifetime = 120.0f;

protected:
    ~TPersistentScorchMark() override;
    void RegisterParameters() override;
    // Builds the sprite of a mark read from a save.
    void ParametersUpdated() override;

private:
    void ShowAlpha();

    float m_fTimeLeft = kLifetime;
    float m_fDamage = 0.0f;
    TVector3 m_vPos{0.0f, 0.0f, 0.0f};
    TVector2 m_vSize{0.0f, 0.0f};
    TSprite* mSprite = nullptr; // owned
    TGridTile* mTile = nullptr;
};

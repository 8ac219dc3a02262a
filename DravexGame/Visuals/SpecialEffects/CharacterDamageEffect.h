#pragma once
// Effects over characters:
//   TCharacterDamageEffect: a hurt character flashes in the colour of the
//     attribute that was lowered (health red, loyalty blue, smarts yellow,
//     attention purple, endurance green) for half a second, with a sparkle
//     at its head or spine; one at a time per character.
//   TCharacterSkeletonEffect: the character's x-ray skeleton, flickering
//     with the character (or shown steadily) until its creator ends it;
//     StopSkeletonEffects shows every character again before a save.
//   TCharacterStateIndicator: the effects shown over a character while its
//     condition is low ("StateHealth" and the like below 0.2), in a freezer
//     room, under terror tactics, or as other systems ask.
//   TCharacterOrderFeedback: the task icon and, for minions, the five stat
//     bars drawn over the selected character's head each frame.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TElementClump;
class TEntCharacter;
class TMinionOrder;
class TGameSFXInterface;
class TRenderState;
class TSprite;
class TSpecialEffectsGlobals;
class TTintLighting;

class TCharacterDamageEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TCharacterDamageEffect)

public:
    // kind: the attribute the damage lowered, 0 to 4.
    TCharacterDamageEffect(TEntCharacter* character, int32_t kind);
    // Places the sparkle and pulses the flash; false after half a second or
    // once the character has left the world.
    bool Update(float dt) override;

    // 0xRRGGBB of the kind; the bone the sparkle of the kind follows.
    static uint32_t GetKindColour(int32_t kind);
    static const char* GetKindBone(int32_t kind);

    TEntCharacter* GetCharacter() const { return m_pCharacter; }
    int32_t GetKind() const { return mKind; }
    int32_t GetBone() const { return m_iBone; }
    float GetTimeLeft() const { return m_fTimeLeft; }
    // The sparkle's width and height.
    float GetSparkleSize() const { return mSparkleSize; }
    TSprite* GetSparkle() const { return m_pSprite; }
    TTintLighting* GetLighting() const { return m_pLighting; }
    TRenderState* GetRenderState() const { return m_pRenderState; }

    // The flash's look on the character (and its items) again.
    void PutRenderStateBack();

protected:
    ~TCharacterDamageEffect() override;

private:
    TEntCharacter* m_pCharacter;  // counted
    TTintLighting* m_pLighting;   // counted
    TSprite* m_pSprite;           // owned
    TRenderState* m_pRenderState; // owned
    float m_fTimeLeft = 0.5f;
    float mSparkleSize = 0.0f;
    int32_t m_iBone = -1;
    int32_t mKind;
};

// A flash on the character unless one already runs on it; null then, and
// outside a level.
TCharacterDamageEffect* CreateCharacterDamageEffect(TEntCharacter* character, int32_t kind);
bool HasCharacterDamageEffect(const TEntCharacter* character);
// Puts the flash's look on the character again when a flash runs on it
// (another effect that changed the look has ended).
void PutCharacterDamageFlashBack(TEntCharacter* character);

class TAnimationModel;

class TCharacterSkeletonEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TCharacterSkeletonEffect)

public:
    // alwaysShow: steadily, without flickering.
    explicit TCharacterSkeletonEffect(TEntCharacter* character, bool alwaysShow = false);
    // Follows the character and flickers; false once the character or its
    // model is gone, the skeleton has no animations to play, or neither the
    // character nor the skeleton is shown.
    bool Update(float dt) override;
    // Shows the character again first.
    void SetFinished() override;
    // The skeleton leaves the world and the character shows again; the
    // effect goes on (and flickers again afterwards).
    void StopSkeletonEffect();

    bool IsShowing() const { return m_bShowing; }
    TElementClump* GetSkeleton() const { return m_pSkeleton; }
    // The skeleton model of a body type.
    static const char* GetSkeletonModel(int32_t bodyType);

protected:
    ~TCharacterSkeletonEffect() override;

private:
    void Show();
    // The skeleton plays what the character's model plays, and only that.
    void SyncAnimations(TAnimationModel& character, TAnimationModel& skeleton);

    TEntCharacter* m_pCharacter; // counted
    TElementClump* m_pSkeleton;  // owned
    bool m_bShowing = false;
    bool m_bAlwaysShow;
    bool mHidCharacter = false; // the character's model left the world for the skeleton
    float m_fFlickerTime;
    float m_fSyncTime = 0.0f;
};

// Every skeleton of the manager stops showing (run before a save, so no
// character is saved hidden).
void StopSkeletonEffects(TSpecialEffectsGlobals& effects);

class TCharacterStateIndicator : public TSpecialEffect {
    DECLARE_CLASS_ID(TCharacterStateIndicator)

public:
    explicit TCharacterStateIndicator(TEntCharacter* character);
    // Shows and hides the watched conditions' effects (none while the
    // character's model is out of the world); false once the character is
    // gone.
    bool Update(float dt) override;

    // An effect of the type at the dummy (-1: the character's position)
    // unless one of the type runs already; nothing when the type has no
    // prototype.
    void ShowIndicator(uint32_t typeID, int32_t dummy);
    // Every effect of the type goes.
    void HideIndicator(uint32_t typeID);
    bool HasIndicator(uint32_t typeID) const;
    const std::vector<TGameSFXInterface*>& GetIndicators() const { return m_Indicators; }
    // Null once ended.
    TEntCharacter* GetCharacter() const { return m_pCharacter; }
    // Hides its effects and lets go of the character now.
    void End();

protected:
    ~TCharacterStateIndicator() override;

private:
    void HideAll();

    TEntCharacter* m_pCharacter;                  // counted
    std::vector<TGameSFXInterface*> m_Indicators; // counted
};

// The live indicator of the character, or null.
TCharacterStateIndicator* GetCharacterStateIndicator(const TEntCharacter* character);
// Ends the character's indicator, if it has one, at once: a character
// being destroyed has no model left to show conditions on, and must not
// be kept for its indicator's sake until the next effects pass.
void EndCharacterStateIndicator(const TEntCharacter* character);
// The character's indicator, made when it has none (nothing outside a
// level).
TCharacterStateIndicator* EnsureCharacterStateIndicator(TEntCharacter* character);

class TCharacterOrderFeedback : public TSpecialEffect {
    DECLARE_CLASS_ID(TCharacterOrderFeedback)

public:
    explicit TCharacterOrderFeedback(TEntCharacter* character);
    // Issues the icons and bars into the screen sprite batch; false once the
    // character is no longer active in the world.
    bool Update(float dt) override;
    TEntCharacter* GetCharacter() const { return m_pCharacter; }
    // The label of slot 0 for a minion.
    const char* GetMinionSlotLabel() const;

protected:
    ~TCharacterOrderFeedback() override;

private:
    // The screen point the icons hang from and the depth factor e; false
    // when the head is behind the camera.
    bool GetAnchor(TVector2& anchor, float& e) const;
    void IssueIcon(const char* label, const TVector2& centre, const TVector2& size);
    void IssueStats(const TVector2& anchor, const TVector2& size, float e);

    TEntCharacter* m_pCharacter; // counted
};

// The label index in "MinionTaskFeedback.is" of the order's icon (-1 when
// the set is not loaded); the label's name.
int GetMinionTaskIcon(TMinionOrder* order);
const char* GetMinionTaskIconLabel(TMinionOrder* order);

#pragma once
// Fades an entity's model in or out over a window of game time through the
// texture-factor alpha of a render state of its own, and when the fade is
// destroyed removes or destroys the entity or tells it that the fade ended.
// Used for dead bodies, drops, vehicles, set pieces and the abilities.
//
// A fade is saved with the level as parameter text ("TEntityFadeEffect:
// m_uEntID=...") in the dynamic serialisation block and re-bound to its
// entity by ID after loading; a fade whose entity is gone is dropped.
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"

class TEntity;
class TRenderState;

class TEntityFadeEffect : public TDynamicSerialise, public TSpecialEffect {
    DECLARE_CLASS_ID(TEntityFadeEffect)

public:
    // An empty fade, for re-creation from saved text (the class factory
    // makes one only while the level's effect manager exists).
    TEntityFadeEffect();
    // From 255 to 0 (0 to 255 when fading in), starting startAfter seconds
    // from now and ending endAfter seconds from now. Holds a reference on
    // the entity while it runs.
    TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn, bool destroyAtEnd,
                      bool notifyOnFinish = false);
    // Any pair of alphas, 0 to 255.
    TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, int32_t alphaStart, int32_t alphaEnd,
                      bool destroyAtEnd, bool notifyOnFinish);

    // Steps by the game frame time, or by the real frame time for a fade
    // made by CreateRealTimeEntityFadeEffect.
    void Process() override;
    // Counts both times down by dt and puts the alpha on the render state;
    // false in the first frame whose alpha is the end alpha, unless held.
    bool Update(float dt) override;

    float GetAlpha() const { return float(mAlpha); }
    // Fades between these alphas instead.
    void SetAlphaRange(float from, float to);
    // A held fade keeps its end alpha until somebody finishes it.
    void SetHold(bool hold) { m_bHold = hold; }
    void SetRealTime(bool realTime) { mRealTime = realTime; }
    // Ends the fade at once: the entity takes the state the fade's end gives
    // it and is let go of now rather than at the manager's next pass.
    void End();

    TEntity* GetEntity() const { return mEntity; }
    uint32_t GetEntityID() const { return m_uEntID; }
    bool IsDestroyAtEnd() const { return m_bDestroyAtEnd; }
    bool HasSetRenderState() const { return m_bHaveSetRenderState; }
    // Puts the fade's look on its entity again (and the second state on the
    // attachment) when the fade has set it: another effect that changed the
    // look meanwhile has ended.
    void PutRenderStateBack();
    TRenderState* GetRenderState() const { return mRenderState; }
    TRenderState* GetSecondRenderState() const { return mSecondRenderState; }

protected:
    ~TEntityFadeEffect() override;
    void RegisterParameters() override;
    // Re-binds a loaded fade to its entity by ID; a fade whose entity no
    // longer exists ends.
    void ParametersUpdated() override;

private:
    // What the end of the fade does to the entity and its attachment; both
    // are let go of.
    void LetGoOfEntity();
    void SetupRenderStates();
    void PutRenderStateOnEntity();
    void ApplyRenderState();
    // The sphere-mapped character's special attachment fades through the
    // second state.
    void PutSecondStateOnAttachment();
    void SetTextureFactors(int32_t alpha);
    // Its updates have taken it past its end time and it holds no longer:
    // its last update finished it.
    bool HasRunPastItsEnd() const;

    TEntity* mEntity = nullptr;                 // counted
    TEntity* mAttachment = nullptr;             // counted; wears the second state
    TRenderState* mRenderState = nullptr;       // owned
    TRenderState* mSecondRenderState = nullptr; // owned, may be null
    uint32_t m_uEntID = 0;
    float m_fSecsUntilStartFade = 0.0f;
    float m_fSecsUntilEndFade = 0.0f;
    float m_fSecsFadeDuration = 0.0f;
    int32_t m_alphaStart = 255;
    int32_t m_alphaEnd = 0;
    int32_t mAlpha = 255;
    bool m_bHold = false;
    bool m_bDestroyAtEnd = false;
    bool m_bNotifyOnFinish = false;
    bool m_bHaveSetRenderState = false;
    bool mRealTime = false;
};

// A fade that starts after startAfter seconds and ends after endAfter
// seconds, from 255 to 0 (0 to 255 when fading in). Without the level's
// effect manager nothing can fade: an entity to be destroyed goes at once and
// the answer is null.
TEntityFadeEffect* CreateEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                          bool destroyAtEnd);
// The same fade stepping by real time, so it runs while the game is paused.
TEntityFadeEffect* CreateRealTimeEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                                  bool destroyAtEnd, bool notifyOnFinish);
// The first fade of the effect manager (of this class exactly) on the
// entity's ID, or null.
TEntityFadeEffect* FindEntityFadeEffect(const TEntity* entity);

// The fade whose look the entity wears now, or null: found at any time,
// also while the effect manager runs its pass.
TEntityFadeEffect* FindFadeShowingOn(const TEntity* entity);

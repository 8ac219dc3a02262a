#pragma once
// Short-lived indicator models that point a character out for a moment: the
// alert broadcast over a henchman that roars or gathers its retinue, and the
// deactivate-trap indicator over a character that has just switched a trap
// off. Each is an effect of the level's effect manager and ends itself when
// its update answers false; nobody keeps a pointer to one after making it.
//
// The indicator's model stands in the level's scene while it lives; it
// also keeps the world transform it gives the model and its scrolling
// texture transform, so that a test can see them.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Matrix4.h"

class TElementClump;
class TRenderState;
class TEntity;

class TIndicatorEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TIndicatorEffect)

public:
    TEntity* GetEntity() const { return mEntity; }
    uint32_t GetModelID() const { return mModelID; }
    float GetLifetime() const { return mLifetime; }
    float GetScale() const { return mScale; }
    float GetScrollRate() const { return mScrollRate; }
    // The texture's v offset (the texture matrix's third row, second column).
    float GetTextureOffset() const { return mTextureMatrix[2][1]; }
    const TMatrix4& GetTextureMatrix() const { return mTextureMatrix; }
    const TMatrix4& GetWorldTransform() const { return mWorldTransform; }
    TElementClump* GetClump() const { return mClump; }
    // A copy of "AnimatingLights" whose texture scrolls by this indicator's
    // own matrix.
    TRenderState* GetRenderState() const { return mRenderState; }

protected:
    // Holds a reference on the entity; placed at the entity's model.
    TIndicatorEffect(TEntity* entity, const char* model, float lifetime);
    ~TIndicatorEffect() override;
    // Counts the lifetime and scrolls the texture down by dt; false once
    // the lifetime has gone below zero.
    bool Age(float dt);
    // Puts the model at the world transform.
    void Place();

    TEntity* mEntity;
    uint32_t mModelID;
    float mLifetime;
    float mScale = 1.0f;
    float mScrollRate = 1.0f;
    TMatrix4 mTextureMatrix;
    TMatrix4 mWorldTransform;
    TElementClump* mClump = nullptr;      // owned
    TRenderState* mRenderState = nullptr; // owned
};

class TAlertBroadcastIndicator : public TIndicatorEffect {
    DECLARE_CLASS_ID(TAlertBroadcastIndicator)

public:
    // The Feral Roar's: 3 seconds at the model's own size.
    explicit TAlertBroadcastIndicator(TEntity* entity);
    // The Gather Retinue's: for the ability's duration, scaled to its
    // radius (a tenth of it) and scrolling the other way.
    TAlertBroadcastIndicator(TEntity* entity, float lifetime, float radius);
    bool Update(float dt) override;
};

class TDeactivateTrapIndicator : public TIndicatorEffect {
    DECLARE_CLASS_ID(TDeactivateTrapIndicator)

public:
    // Holds a reference on the trap for its one second.
    TDeactivateTrapIndicator(TEntity* character, TEntity* trap);
    bool Update(float dt) override;
    TEntity* GetTrap() const { return mTrap; }

protected:
    ~TDeactivateTrapIndicator() override;

private:
    TEntity* mTrap;
};

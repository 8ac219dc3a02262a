#pragma once
// The particle effects that entities carry while they run: TSFXAttractor, a
// named point that particles of that name are drawn to, and TSFXGas, a gas
// plume. Either can be made from parameter text: the class name, a colon,
// then comma-separated key=value pairs ("TSFXAttractor:,Attach=1,sName=x,
// fKillDist=0.25"); a bare word names a preset of the class
// ("TSFXGas:ColdAssassin"). Headless nothing is drawn: an effect keeps its
// settings and placement and runs until it is finished, an attractor with
// a duration until that has passed.
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;

class TSFXEffect : public TGameTask {
    DECLARE_CLASS_ID(TSFXEffect)

public:
    // The effect follows the entity (a reference is held) at one of its
    // model's dummies.
    void SetEntity(TEntity* entity);
    void SetAttachDummy(int32_t dummy) { mAttachDummy = dummy; }
    void SetPosition(const TVector3& position) { mPosition = position; }
    void SetDirection(const TVector3& direction) { mDirection = direction; }
    void Start() { mStarted = true; }

    TEntity* GetEntity() const { return mEntity; }
    int32_t GetAttachDummy() const { return mAttachDummy; }
    const TVector3& GetPosition() const { return mPosition; }
    const TVector3& GetDirection() const { return mDirection; }
    bool IsStarted() const { return mStarted; }
    // The text after the class name's colon.
    const TString& GetParameters() const { return mParameters; }

protected:
    explicit TSFXEffect(const char* parameters);
    ~TSFXEffect() override;
    // The value of a key of the parameters; false when the key is absent.
    bool FindParameter(const char* key, TString& value) const;

private:
    TString mParameters;
    TEntity* mEntity = nullptr;
    int32_t mAttachDummy = -1;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector3 mDirection{0.0f, 0.0f, 1.0f};
    bool mStarted = false;
};

class TSFXAttractor : public TSFXEffect {
    DECLARE_CLASS_ID(TSFXAttractor)

public:
    // Reads Attach, sName (hashed to its identifier), fKillDist and
    // fDuration from the parameters.
    explicit TSFXAttractor(const char* parameters);
    TSFXAttractor(uint32_t nameID, int32_t attach, float killDistance, float duration);
    // Counts the duration down once started; 0 runs until finished.
    void Process() override;

    uint32_t GetNameID() const { return mNameID; }
    int32_t GetAttach() const { return mAttach; }
    float GetKillDistance() const { return mKillDistance; }
    float GetDuration() const { return mDuration; }

protected:
    ~TSFXAttractor() override = default;

private:
    uint32_t mNameID = 0;
    int32_t mAttach = 0;
    float mKillDistance = 0.0f;
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
};

class TSFXGas : public TSFXEffect {
    DECLARE_CLASS_ID(TSFXGas)

public:
    explicit TSFXGas(const char* parameters) : TSFXEffect(parameters) {}
    void Process() override {}

protected:
    ~TSFXGas() override = default;
};

// A new effect of the class named before the colon, its manager holding the
// creation reference; null for any other class, and outside a game, where no
// effect can run.
TSFXEffect* CreateSFXEffectFromString(const char* text);

#pragma once
// TEntSentryGun (type 57): a security object that opens, turns towards an
// intruder it sees and fires at it, damaging it directly; after firing it
// waits, turns back to straight ahead and closes. It never fires without
// base power and ignores characters tagged Weaken.
//
// Its turn (current heading) runs from 0 to π, π/2 straight ahead, and is
// shown by the frozen "track" animation: heading π its first frame, 0 its
// last. A turn steps 0.1 per call.
//
// Record block (after the security object's): "Target" (with a target),
// "CurrentHeading", "TimeUntilClose"; no closing line of its own.
#include "DravexGame/Entities/EntSecurityObject.h"

class TAnimationControl;

class TEntSentryGunDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SentryGun; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SentryGun, type); }
    TSecurityCameraBeam* CreateAreaEffectVisual() const override;

    int32_t mAttackScale = 0;
    float mAttackDamage = 5.0f;
};

class TEntSentryGun : public TEntSecurityObject {
public:
    static constexpr float kPi = 3.1415927f;
    static constexpr float kTurnStep = 0.1f;
    static constexpr float kCloseDelay = 2.0f;
    static constexpr float kFiringRating = 999.9f;

    using TEntSecurityObject::TEntSecurityObject;
    ~TEntSentryGun() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Process() override;
    void OnIntruderDetected(TEntCharacter* character) override;

    TEntCharacter* GetTarget() const { return mTarget; }
    // Steps the heading towards h; true once there.
    bool TurnTo(float heading, bool force);
    void TurnTowards(const TVector3& point);
    float GetCurrentHeading() const { return mCurrentHeading; }
    float GetCloseTimer() const { return mCloseTimer; }
    const TEntSentryGunDescription* GetSentryGunDescription() const;

private:
    void SetTarget(TEntCharacter* target);
    void Fire(TEntCharacter* character);
    bool HasOpenAnimation() const;

    TAnimationControl* mTrackControl = nullptr;
    float mTrackDuration = 0.0f;
    TEntCharacter* mTarget = nullptr; // counted
    uint32_t mTargetID = 0;           // between Load and PostLoad
    float mCloseTimer = kCloseDelay;
    float mCurrentHeading = kPi / 2.0f;
};

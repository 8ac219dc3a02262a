#pragma once
// Security objects watch a cone in front of them for intruders, twice a
// second: every character with a CharacterTag, active and in the game, that
// the object can see (within its FOVRange and FOVAngle with a clear line of
// sight) is reported to OnIntruderDetected.
//
// TEntSecurityCamera (type 30) alerts its security network (whose tannoys
// call minions while the network's desk is built and manned), shows a blip
// over the intruder and tells an agent's group, once, that it was spotted.
// TEntSentryGun (type 57, in EntSentryGun.h) opens, turns and fires.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"

class TEntCharacter;
template <class T>
class TCVar;

extern TCVar<bool> DF_SecurityCamera;

class TEntSecurityObject : public TEntObject {
public:
    static constexpr float kScanPeriod = 0.5f;

    using TEntObject::TEntObject;

    void Process() override;
    virtual void OnIntruderDetected(TEntCharacter* character) = 0;
    void ScanForIntruders();
    float GetScanTimer() const { return mScanTimer; }

private:
    float mScanTimer = 0.0f;
};

class TEntSecurityCameraDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SecurityCamera; }
    bool IsOfType(int32_t type) const override {
        return type == ET_SecurityObject || IsEntityTypeBelow(ET_SecurityCamera, type);
    }

    float mCameraAlarmRange = 5.0f;
};

class TEntSecurityCamera : public TEntSecurityObject {
public:
    static const TEventID EVENT_SECURITYCAMERATRIGGERED;
    // The AgentFlags bit of a group already told that a camera saw it.
    static constexpr uint32_t kGroupSpottedFlag = 0x100;

    using TEntSecurityObject::TEntSecurityObject;

    void OnIntruderDetected(TEntCharacter* character) override;
};

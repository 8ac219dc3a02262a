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
//
// Record block (after the object block): "ScanTimer=", the time left to the
// next scan, when there is any, so that a loaded object scans in the frame
// the saved one would; no closing line of its own.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"

class TEntCharacter;
class TSecurityCameraSweep;
template <class T>
class TCVar;

extern TCVar<bool> DF_SecurityCamera;

// The security ID the selection shows: that of the first selected object
// with a security ID, else -1.
int32_t GetShownSecurityID();

// The view cone of a security camera or sentry gun: colour 0x61214E00 with
// its scan line, the description's FOVAngle and FOVRange.
TSecurityCameraSweep* MakeSecurityViewCone(const TEntBuildingBlockDescription& description);

class TEntSecurityObject : public TEntObject {
public:
    static constexpr float kScanPeriod = 0.5f;

    using TEntObject::TEntObject;
    ~TEntSecurityObject() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void SetPosition(const TVector3& position) override;
    void AddToWorld() override;
    void RemoveFromWorld() override;
    virtual void OnIntruderDetected(TEntCharacter* character) = 0;
    void ScanForIntruders();
    // Places the view cone and shows it while the object's group, or the
    // object itself when it has no group, is selected and it is built.
    void UpdateViewCone();
    float GetScanTimer() const { return mScanTimer; }
    TSecurityCameraSweep* GetViewCone() const { return mViewCone; }

protected:
    // The scan, then the shown cone's sweep.
    void ScanAndSweep();

private:
    float mScanTimer = 0.0f;
    TSecurityCameraSweep* mViewCone = nullptr; // owned
};

class TEntSecurityCameraDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SecurityCamera; }
    bool IsOfType(int32_t type) const override {
        return type == ET_SecurityObject || IsEntityTypeBelow(ET_SecurityCamera, type);
    }
    TSecurityCameraBeam* CreateAreaEffectVisual() const override;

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

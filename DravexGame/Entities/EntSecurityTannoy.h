#pragma once
// TEntSecurityTannoy (type 60): a loudspeaker of a security network. When a
// camera of its network sees an intruder while the network's desk is
// manned, it calls the minions within its alarm range that can answer: all
// of them share one new check-camera order, and each gets a blip.
//
// TEntSecurityDesk (type 37): the station of a security network; a minion
// mans it through its interaction slots. It has no behaviour of its own.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"

class TEntCharacter;
class TMinionOrder;
class TSecurityTannoyFan;

class TEntSecurityTannoyDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_SecurityTannoy; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SecurityTannoy, type); }
    // The alarm fan: a full circle of AlarmRange, through walls with
    // IgnoresWalls.
    TSecurityCameraBeam* CreateAreaEffectVisual() const override;

    float mAlarmRange = 5.0f;
    bool mIgnoresWalls = false;
};

class TEntSecurityTannoy : public TEntObject {
public:
    TEntSecurityTannoy(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t entityID);
    ~TEntSecurityTannoy() override;

    void Process() override;
    void Destroy() override;

    // Calls the minions in range about the intruder; the order they share,
    // or null when none could answer.
    virtual TMinionOrder* RaiseAlarm(TEntCharacter* intruder);
    // Places the alarm fan and shows it while the tannoy is built, in the
    // scene and of the security group the selection shows.
    virtual void UpdateAlarmFan();
    TSecurityTannoyFan* GetAlarmFan() const { return mAlarmFan; }

    const TEntSecurityTannoyDescription* GetTannoyDescription() const;

private:
    TSecurityTannoyFan* mAlarmFan = nullptr; // owned
};

class TEntSecurityDeskDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_SecurityDesk; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_SecurityDesk, type); }
};

class TEntSecurityDesk : public TEntObject {
public:
    using TEntObject::TEntObject;
};

/*
 * Answers a network's alarm by sending nearby minions after an intruder, and draws the area the
 * alarm covers. The alarm is raised by a call from outside; the frame update just keeps the fan
 * placed, shown or hidden, and animated. The description's range and wall setting feed both the
 * fan and the search for minions, so the two must change together.
 */
#include "DravexGame/Entities/EntSecurityTannoy.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntSecurityObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/System/KeywordReader.h"

#include <numbers>
#include <vector>

TError TEntSecurityTannoyDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 3, "---", "AlarmRange", "IgnoresWalls");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mAlarmRange);
        if (key == 2) mIgnoresWalls = true;
    }
    return result;
}

TSecurityCameraBeam* TEntSecurityTannoyDescription::CreateAreaEffectVisual() const {
    auto* fan = new TSecurityTannoyFan(mIgnoresWalls);
    fan->SetRange(mAlarmRange);
    fan->SetHalfAngle(std::numbers::pi_v<float>);
    return fan;
}

TEntSecurityTannoy::TEntSecurityTannoy(const TVector3& position, const TQuaternion& orientation,
                                       TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    // A description of another kind leaves the fan null, and UpdateAlarmFan then does nothing.
    if (const TEntSecurityTannoyDescription* d = GetTannoyDescription())
        mAlarmFan = static_cast<TSecurityTannoyFan*>(d->CreateAreaEffectVisual());
    // Inside a constructor this virtual call runs this class's own version, not the override of a
    // derived class.
    UpdateAlarmFan();
}

TEntSecurityTannoy::~TEntSecurityTannoy() { delete mAlarmFan; }

void TEntSecurityTannoy::Process() {
    TEntObject::Process();
    if (mAlarmFan) UpdateAlarmFan();
}

void TEntSecurityTannoy::Destroy() {
    // The object's Destroy may drop the last reference and run the
    // destructor: the fan goes first, once.
    delete mAlarmFan;
    mAlarmFan = nullptr;
    TEntObject::Destroy();
}

void TEntSecurityTannoy::UpdateAlarmFan() {
    if (!mAlarmFan) return;
    const TVector3& p = GetPosition();
    mAlarmFan->SetOrigin(TVector3(p.x, p.y, 0.1f));
    TVector3 facing;
    GetOrientation().GetUnitYRotVector(facing);
    mAlarmFan->SetFacing(facing);
    mAlarmFan->Show(GetWorldGrid().IsInScene(GetClump()) && GetStatus() == 0 &&
                    GetShownSecurityID() == GetSecurityID());
    // A hidden fan is neither built nor animated, but its place and facing are already set for the
    // frame in which it appears.
    if (!mAlarmFan->IsShown()) return;
    mAlarmFan->BuildFan();
    mAlarmFan->Update(GetGameTimer().GetFrameStepSeconds());
}

const TEntSecurityTannoyDescription* TEntSecurityTannoy::GetTannoyDescription() const {
    return dynamic_cast<const TEntSecurityTannoyDescription*>(GetDescription());
}

TMinionOrder* TEntSecurityTannoy::RaiseAlarm(TEntCharacter* intruder) {
    const TEntSecurityTannoyDescription* d = GetTannoyDescription();
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!d || !manager || !intruder) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    std::vector<TEntity*> found;
    grid.FindEntitiesInRadius(GetPosition(), d->mAlarmRange, ET_Minion, found);
    TCheckSecurityCamOrder* order = nullptr;
    for (TEntity* entity : found) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        if (!minion || !TCheckSecurityCamOrder::CanRespond(minion, intruder)) continue;
        // The line of sight is traced just for minions that could respond, and not at all when the
        // alarm ignores walls.
        if (!d->mIgnoresWalls && !grid.HasLineOfSight(GetPosition(), minion->GetPosition())) continue;
        // The order is made for the first minion that qualifies and shared by the rest: with three
        // in range of whom two qualify, one order is made and assigned twice. If none qualifies,
        // nothing is allocated and the caller gets null.
        if (!order) order = new TCheckSecurityCamOrder(intruder);
        manager->AssignMinion(minion, order);
        AddSecurityCameraBlip(minion, kBlipMinionCalled);
    }
    return order;
}

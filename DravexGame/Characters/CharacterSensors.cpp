// The character's side of sensors and traps: the look-ahead and under-foot
// sensor checks that run as it walks, and the dodges round a sensor or a trap.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kDodgeAnimFlags = 0x860;
constexpr float kJumpReservationWindow = 3.0f;

TTime Now() { return GetGameTimer().GetFrameTime(); }

// A sensor stands on the tile under it; the grid may also list it as the
// tile's occupant.
bool SensorOccupies(const TEntSensor* sensor, const TGridTile* tile) {
    return tile && (tile->mOccupant == sensor || WorldToTile(sensor->GetPosition()) == tile);
}

// A tile the character could step onto: open, and not behind a door or in
// a room above its access level.
bool MayEnter(const TGridTile* tile, int accessLevel) {
    return !tile->IsSolid() && (!tile->mArea || tile->mArea->mAccessLevel <= accessLevel);
}

// The point distance away from position in the octant's direction.
TVector3 PointInOctant(const TVector3& position, int32_t octant, float distance) {
    float angle = float(octant) * (kPi / 4.0f);
    return TVector3(position.x + distance * std::sin(angle), position.y + distance * std::cos(angle), position.z);
}

// Whether the character is immune to sensors by its description.
bool IsImmuneToSensors(const TEntCharacter* character) {
    const TEntCharacterDescription* description = character->GetCharacterDescription();
    return description && description->mImmuneToSensors;
}

// The marker over a character that saw a sensor coming: a state effect at
// the model's first dummy, shown until the character forgets the sensor.
void ShowNoticedSensorMarker(TEntCharacter* character, bool on) {
    static const uint32_t kMarker = TResource::StrToID("StateSensorNoticed");
    if (!on) {
        if (TCharacterStateIndicator* indicator = GetCharacterStateIndicator(character))
            indicator->HideIndicator(kMarker);
    } else if (TCharacterStateIndicator* indicator = EnsureCharacterStateIndicator(character)) {
        indicator->ShowIndicator(kMarker, 1);
    }
}

} // namespace

void TEntCharacter::CheckSensors() {
    if (mIsCaptured || !IsActive() || !IsInGame()) return;
    bool knewSensor = mLastSensorID != 0;
    ForgetSensorWhenDue();
    if (knewSensor && !mLastSensorID) ShowNoticedSensorMarker(this, false);
    if (mMovingDirectly && !mIsIncapacitated) LookAheadForSensor();
    // Only a step sets off what lies under foot: standing on a pad neither
    // sets it off again once it is forgotten nor keeps it suspended.
    if (!(mLastPosition == mPosition)) CheckSensorUnderFoot(mLastPosition, mPosition);
}

bool TEntCharacter::NoticesSensorNow(TEntity* sensor) {
    return (IsImmuneToSensors(this) || CanNoticeSensor(sensor)) && !DF_AlwaysTripSensors;
}

void TEntCharacter::LookAheadForSensor() {
    TEntSensor* sensor =
        FindSensorCrossed(this, mPosition, TVector3(mPosition.x + mVelocity.x, mPosition.y + mVelocity.y, mPosition.z),
                          GetAvoidingSensor());
    if (!sensor || sensor == GetLastSensor()) return;
    TGridTile* tile = WorldToTile(mPosition);
    bool beside = false;
    for (int direction = 0; tile && direction < 8 && !beside; ++direction) {
        TGridTile* neighbour = GetWorldGrid().GetNeighbourTile(tile, direction);
        beside = neighbour && neighbour != tile && MayEnter(neighbour, GetAccessLevel()) &&
                 SensorOccupies(sensor, neighbour);
    }
    if (!beside) return;
    mLastSensorID = sensor->GetEntityID();
    mSensorForgetTime = Now() + kSensorForgetWait;
    mLastSensorNoticed = NoticesSensorNow(sensor);
    if (!mLastSensorNoticed) return;
    // While a super agent spreads mayhem, everyone else pays no heed to
    // half the sensors they notice and walks on into them.
    if (!IsImmuneToSensors(this) && !IsKindOf(ET_SuperAgent) &&
        IsSuperAgentAbilityActive(TSpecialAbilityEffect::KindBaseMayhem) &&
        float(double(GetGameRandom().iRand32()) / 4294967296.0) <= 0.5f) {
        mLastSensorNoticed = false;
        return;
    }
    if (!IsKindOf(ET_Agent) || IsImmuneToSensors(this)) {
        sensor->Suppress();
        ShowNoticedSensorMarker(this, true);
        return;
    }
    StopMoving();
    AvoidSensor(sensor);
}

void TEntCharacter::CheckSensorUnderFoot(const TVector3& from, const TVector3& to) {
    TEntSensor* sensor = FindSensorCrossed(this, from, to, GetAvoidingSensor());
    if (!sensor || mIsIncapacitated) return;
    if (sensor == GetLastSensor()) {
        // Noticed ahead, or already set off: dealt with until forgotten.
        if (mLastSensorNoticed) return;
        mLastSensorNoticed = true;
    } else {
        if (NoticesSensorNow(sensor)) sensor->Suppress();
        NoticeSensor(sensor);
    }
    if (sensor->CanTrigger()) sensor->Trigger(this);
}

void TEntCharacter::AvoidSensor(TEntity* sensor) {
    auto* asSensor = dynamic_cast<TEntSensor*>(sensor);
    if (!asSensor || mAvoidingTrap || mAvoidingSensor.IsSet() || !mAnimation) return;
    const TEntityDescription* description = asSensor->GetDescription();
    uint32_t sensorDescriptionID = description ? description->GetDescriptionID() : 0;
    int32_t octant = GetFacingOctant();
    for (const auto& entry : mAnimation->GetLocomotion().GetSensorAvoidanceTable()) {
        if (entry.mSensorDescriptionID != sensorDescriptionID || !entry.mAnimation) continue;
        TVector3 landing = PointInOctant(mPosition, octant, entry.mDistance);
        TGridTile* tile = WorldToTile(landing);
        if (!tile || tile->IsSolid() || SensorOccupies(asSensor, tile) ||
            !GetWorldGrid().HasLineOfSight(mPosition, landing))
            continue;
        mAvoidingSensor = sensor;
        ClearActions(0);
        DisableBehaviour();
        SetHeading(float(octant) * (kPi / 4.0f));
        for (int32_t repeat = 0; repeat < entry.mRepeatCount; ++repeat)
            QueueAction(new TCEntityActionAnim(entry.mAnimation->GetID(), kDodgeAnimFlags), 1);
        QueueDodgeEnd();
        return;
    }
}

void TEntCharacter::QueueDodgeEnd() {
    QueueAction(new TCEntityActionResetAvoidTrapAndSensor(), 2);
    QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

void TEntCharacter::AvoidTrap(TEntity* trap) {
    auto* asTrap = dynamic_cast<TEntTrap*>(trap);
    if (!asTrap || mAvoidingTrap || mAvoidingSensor.IsSet()) return;
    if (!((CanDetectTrap(trap) && !DF_TrapDetectFail) || DF_TrapDetectSucceed)) return;
    if (asTrap->IsPsycheTrap()) {
        ClearActions(0);
        DisableBehaviour();
        TVector3 centre;
        if (TGridTile* away = asTrap->FindApproachTile(this); away && ReserveQuadInTile(away, centre))
            QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
        QueueAction(new TCEntityActionTurnToFace(asTrap->GetPosition()), 0);
        static const uint32_t kAvoidPsyche = TResource::StrToID("avoidpsyche");
        QueueAction(new TCEntityActionAnim(kAvoidPsyche, 0), 0);
        QueueDodgeEnd();
    } else {
        if (!mAnimation) return;
        int32_t octant = GetFacingOctant();
        bool jumped = false;
        for (const auto& entry : mAnimation->GetLocomotion().GetAvoidanceTable())
            if ((jumped = TryJumpTrap(octant, entry.mOctantOffset, entry.mDistance, entry.mAnimation))) break;
        if (!jumped) return;
    }
    mAvoidingTrap = true;
}

bool TEntCharacter::TryJumpTrap(int32_t octant, int32_t offset, float distance, const TStoredAnimation* animation) {
    if (!animation) return false;
    int32_t direction = (((octant + offset) % 8) + 8) % 8;
    TVector3 landing = PointInOctant(mPosition, direction, distance);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = WorldToTile(landing);
    if (!tile || tile->IsSolid() || tile->IsBlockedByObject() ||
        grid.IsTimeSlotReserved(landing, kJumpReservationWindow) || !grid.HasLineOfSight(mPosition, landing))
        return false;
    ClearActions(0);
    DisableBehaviour();
    SetHeading(float(octant) * (kPi / 4.0f));
    QueueAction(new TCEntityActionAnim(animation->GetID(), kDodgeAnimFlags), 1);
    QueueDodgeEnd();
    return true;
}

// The scales of a character: damage through armour and difficulty,
// incapacitation and recovery, the scale checks of the minion orders, and
// burning.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/ScaleCheckCurve.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kNoKeptItemType = 23;
// Minion order types the scales care about.
constexpr int32_t kRechargeScalesOrderType = 14;
constexpr int32_t kKnockOutOrderType = 26;
constexpr int32_t kRejuvenateOrderType = 65;

const TEventID* const kIncapacitatedEvents[kScaleCount] = {&EVENT_INCAPACITATED_HEALTH, &EVENT_INCAPACITATED_LOYALTY,
                                                           &EVENT_INCAPACITATED_SMARTS, &EVENT_INCAPACITATED_ATTENTION,
                                                           &EVENT_INCAPACITATED_ENDURANCE};

TTime Now() { return GetGameTimer().GetFrameTime(); }

uint32_t ConfusedAnimID() {
    static const uint32_t id = TResource::StrToID("confused");
    return id;
}

uint32_t BeesAnimID() {
    static const uint32_t id = TResource::StrToID("Attacked_By_Bees");
    return id;
}

} // namespace

float TEntCharacter::GetMaxScale(int32_t scale) const {
    return scale >= 0 && scale < kScaleCount ? ScaledMaximum(scale) + mMaxScaleMod[scale] : 0.0f;
}

float TEntCharacter::GetArmourDifficultyFactor() const {
    const TDifficultySettings& settings = GetGameSession()->GetDifficultySettings();
    if (IsKindOf(ET_Dravex)) return settings.GetDravexArmourScale();
    if (IsKindOf(ET_Agent)) return settings.GetAgentArmourScale();
    if (IsKindOf(ET_Minion)) return settings.GetMinionArmourScale();
    return 1.0f;
}

void TEntCharacter::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    auto* attacker = dynamic_cast<TEntCharacter*>(source);
    if (!IsActive() || scale < 0 || scale >= kScaleCount || mScales[scale] <= 0.0f) return;
    if (attacker) {
        // Out of the attacker's sight behind cover, a blow is softened.
        if (IsInCoverPhase() && HasWorldGrid() && !GetWorldGrid().HasLineOfSight(attacker->GetPosition(), mPosition))
            amount *= GetGameSession()->GetDifficultySettings().GetCoverDamageMod();
        scale = ScaleChosenByLocalAttacker(attacker, scale);
    }
    const TEntCharacterDescription* description = GetCharacterDescription();
    float armour = description ? description->GetArmour(scale) : 0.0f;
    float damage =
        ComputeScaleDamage(amount, GetArmourDifficultyFactor(), armour, GetAttributeFraction(GetSofteningScale(scale)));
    if (IsCarried()) return;
    float healthBefore = mScales[kScaleHealth];
    AdjustAttribute(scale, -damage);
    if (amount > 0.0f) CreateCharacterDamageEffect(this, scale);
    if (ignite && GetBlockDescription()->mDestructible) SetOnFire(true);
    // Only the blow that takes the last Health is the kill.
    if (scale == kScaleHealth && attacker && healthBefore > 0.0f && mScales[kScaleHealth] <= 0.0f)
        PostGameEvent(TGameEvent(EVENT_CHARACTER_KILLED, this, attacker));
}

// The local player's minions damage what its tags ask for: Health of a
// character to kill, Endurance of one to capture (and of anybody a minion
// knocks out on its order of type 26).
int32_t TEntCharacter::ScaleChosenByLocalAttacker(TEntCharacter* attacker, int32_t scale) const {
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    if (!local || attacker->GetPlayer() != local) return scale;
    auto* minion = dynamic_cast<TEntMinion*>(attacker);
    if (minion && minion->GetOrder() && minion->GetOrder()->GetOrderType() == kKnockOutOrderType)
        scale = kScaleEndurance;
    if (mCharacterTag == kTagKill) return kScaleHealth;
    if (mCharacterTag == kTagCapture) return kScaleEndurance;
    return scale;
}

bool TEntCharacter::HasDepletedScale() const {
    return mScales[kScaleHealth] <= 0.0f || mScales[kScaleSmarts] <= 0.0f || mScales[kScaleAttention] <= 0.0f ||
           mScales[kScaleEndurance] <= 0.0f;
}

bool TEntCharacter::IsDefeated() const { return HasDepletedScale() || mInteractionTermReq == 2; }

void TEntCharacter::CheckScales() {
    if (mScales[kScaleHealth] <= 0.0f) {
        Die();
        return;
    }
    if (!IsInGame() || !IsActive()) return;
    if (mScales[kScaleEndurance] <= 0.0f && mConscious) {
        Incapacitate(kScaleEndurance);
    } else if (!mIsIncapacitated && (mScales[kScaleSmarts] <= 0.0f || mScales[kScaleAttention] <= 0.0f)) {
        TGridTile* tile = WorldToTile(mPosition);
        if (tile && !tile->IsSolid() && !tile->IsBlockedByObject())
            Incapacitate(mScales[kScaleSmarts] <= 0.0f ? kScaleSmarts : kScaleAttention);
    }
}

void TEntCharacter::Incapacitate(int32_t reason) {
    StopMoving();
    ReleaseQuadReservation();
    ClearActions(reason == kIncapacitatedForced ? 2 : 0);
    PutAwayHeldItems(true, false, kNoKeptItemType);
    if (reason != kIncapacitatedForced) SpillSwagBag();
    DropTarget();
    ReleaseHeldObjects();
    // Through SetTag, so that its icon shows Capture too.
    if (mCharacterTag == kTagSendTo) SetTag(kTagCapture, true);
    mCombatState = 0;
    mCombatPhase = 0;
    ClearIdleOverride();
    if (reason == kScaleHealth || reason == kIncapacitatedForced || (reason == kScaleEndurance && mConscious)) {
        mConscious = false;
        mIsIncapacitated = false;
    }
    if (mIsIncapacitated) return;
    if (reason >= kScaleHealth && reason < kScaleCount)
        PostGameEvent(TGameEvent(*kIncapacitatedEvents[reason], this, nullptr));
    mIsIncapacitated = true;
    mIncapacitatingScale = reason;
    if (IsInGame()) QueueIncapacitatedMoves(reason);
    mResetIncapacitatedOrder = true;
}

void TEntCharacter::ReleaseHeldObjects() {
    if (mStaticTarget) mStaticTarget->Release();
    mStaticTarget = nullptr;
    if (mTortureObject) {
        mTortureObject->Release();
        mTortureObject = nullptr;
        mResetIncapacitatedOrder = true;
    }
}

void TEntCharacter::QueueIncapacitatedMoves(int32_t reason) {
    TGridTile* tile = WorldToTile(mPosition);
    if (reason == kScaleEndurance) {
        // A collapse never lands in a wall: off a solid tile first, or back
        // to the middle of the tile when the wall is just ahead.
        if (tile && !IsImprisonedCaptive()) {
            float heading = GetHeading();
            TVector3 ahead(mPosition.x + 0.25f * std::sin(heading), mPosition.y + 0.25f * std::cos(heading),
                           mPosition.z);
            TGridTile* aheadTile = WorldToTile(ahead);
            if (tile->IsSolid()) {
                if (TGridTile* free = GetWorldGrid().FindNearestFreeTile(mPosition, tile->mCentre, 2))
                    QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 2);
            } else if (aheadTile && aheadTile->IsSolid()) {
                QueueAction(new TCEntityActionMoveNoChecks(tile->mCentre, 0.0f), 2);
            }
        }
        QueueAction(new TCEntityActionAnim(GetActionAnimIDs().StandToCollapse, 0), 2);
    } else if (reason == kScaleSmarts || reason == kScaleAttention) {
        TVector3 centre;
        if (tile && !tile->IsSolid() && tile->HasFreeQuad() && ReserveQuadInTile(tile, centre))
            QueueAction(new TCEntityActionMoveNoChecks(centre, 0.0f), 2);
    }
}

TString TEntCharacter::GetStatusText() {
    if (mIsIncapacitated) return LookupString("STATUS_INCAPACITATED");
    if (IsInPrisonInteraction() || mHoldingTrap) return LookupString("STATUS_SUFFERING");
    return LookupString("STATUS_DEFAULT");
}

bool TEntCharacter::CanRecover() const {
    if (mIncapacitatingScale < 0 || mIncapacitatingScale >= kScaleCount) return false;
    float value = mScales[mIncapacitatingScale];
    return value >= 10.0f || value >= GetMaxScale(mIncapacitatingScale);
}

void TEntCharacter::StartRecovery() {
    if (!mIsIncapacitated) return;
    ClearActions(0);
    if (!HasActions()) QueueAction(new TCEntityActionRecoverCapacity, 0);
}

TIncapacitatedCharacterOrder* TEntCharacter::FindIncapacitatedOrder() const {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager || !mIncapacitatedOrderID) return nullptr;
    return dynamic_cast<TIncapacitatedCharacterOrder*>(manager->FindOrder(int32_t(mIncapacitatedOrderID)));
}

void TEntCharacter::Recover(float frameSeconds) {
    // Recovery waits on the order that deals with the incapacitated
    // character: while it holds the character (carries it, tortures it)
    // nothing recovers.
    TIncapacitatedCharacterOrder* order = FindIncapacitatedOrder();
    if (!order || !order->CanBeReplaced(this)) return;
    if (!IsInGame() || mIncapacitatingScale == kIncapacitatedCaptured || mCannotRecoverCapacity) return;
    if (mIncapacitatingScale < 0 || mIncapacitatingScale >= kScaleCount) return;
    AdjustAttribute(mIncapacitatingScale, 0.1f * frameSeconds);
    if (CanRecover()) {
        StartRecovery();
    } else if (IsInRecoveryRoom()) {
        StartRecovery();
        if (FindActionOfType(kActionRecoverCapacity)) RecoverInRoom(order);
    } else if (mConscious && IsInGame() && IsBehaviourEnabled()) {
        GetOutOfTheWay();
        bool confusedBy = mIncapacitatingScale == kScaleSmarts || mIncapacitatingScale == kScaleAttention;
        if (confusedBy && !HasActions() && AreAllAnimationsFinished() && HasAnimation(ConfusedAnimID()))
            QueueAction(new TCEntityActionAnim(ConfusedAnimID(), 0), 0);
    }
}

// A minion in a room that recharges its scale gets up there and then and
// goes to recharge.
void TEntCharacter::RecoverInRoom(TMinionOrder* order) {
    order->Cancel();
    mIncapacitatedOrderID = 0;
    WakeUp();
    for (int scale = 0; scale < kScaleCount; ++scale) mScales[scale] = std::max(mScales[scale], 2.0f);
    auto* minion = dynamic_cast<TEntMinion*>(this);
    TMinionOrderManager* manager = GetMinionOrderManager();
    TMinionOrder* recharge = manager ? manager->FindOrderByType(kRechargeScalesOrderType) : nullptr;
    if (!minion || !recharge) return;
    manager->AssignMinion(minion, recharge);
    minion->SetOrderLocked(true);
}

bool TEntCharacter::IsInRecoveryRoom() const {
    if (IsCarried() || !IsKindOf(ET_Minion)) return false;
    if (mCharacterTag == kTagCapture || mCharacterTag == kTagSendTo || mCharacterTag == kTagKillCaptive) return false;
    TGridTile* tile = WorldToTile(mPosition);
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    if (!room) return false;
    bool found = false;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (found || !object->IsActive() || !object->GetClump()) return;
        TGridTile* under = WorldToTile(object->GetPosition());
        if (!under || under->GetRoom() != room) return;
        for (int32_t i = 0; i < object->GetSlotCount() && !found; ++i) {
            TInteractionSlot* slot = object->GetInteractionSlot(i);
            found = slot->GetReason() == ScaleRecharging && !slot->IsInUse() && !slot->mBlocked &&
                    slot->GetDescription()->mScaleAffected == mIncapacitatingScale;
        }
    });
    return found;
}

void TEntCharacter::WakeUp() {
    mResetIncapacitatedOrder = true;
    mConscious = true;
    mIsIncapacitated = false;
    ClearIdleOverride();
    // A held item with a carry set gives back its stance.
    for (TEntItem* item : mInventory)
        if (item->GetCarryState() == kCarriedHand) ApplyCarryIdle(item);
}

void TEntCharacter::SpillSwagBag() {
    auto* bag = dynamic_cast<TEntSwagBag*>(FindInventoryItem(ItemSwagBag));
    if (!bag) return;
    bag->Spill();
    DropInventoryItem(bag);
    bag->Destroy();
}

void TEntCharacter::SetOnFire(bool burning) {
    bool wasBurning = IsBurning();
    TEntItem::SetOnFire(burning);
    if (!burning) {
        if (wasBurning) TracewellDebugPrintf("Character %u: fire out\n", GetEntityID());
        ReleaseFireEffects();
        return;
    }
    if (!IsBurning()) return;
    if (IsLoadingSavedGame() && mFireLoaded)
        ResumeFireEffects();
    else
        StartFireEffects(!IsLoadingSavedGame());
    // A saved game's burning character already reacted when it caught fire:
    // its saved action queue holds that reaction, which a load must not add
    // to a second time.
    if (IsLoadingSavedGame()) return;
    if (IsInteracting() || !IsInGame() || !IsBehaviourEnabled() || mIsIncapacitated) return;
    PutAwayHeldItems(true, false, kNoKeptItemType);
    if (!FindActionOfType(kActionAnim)) QueueAction(new TCEntityActionAnim(BeesAnimID(), 0), 0);
    QueueMoveWithFlag(mPosition, kMoveOnFire, 10.0f);
}

// The flames at and on the character and the burning of its body; a
// burning character of an older saved game (which kept neither) gets the
// burning of its body only, and burns on until that has run its course.
void TEntCharacter::StartFireEffects(bool flames) {
    ReleaseFireEffects();
    int started = 0;
    for (int index = flames ? 0 : 1; index < 2; ++index) started += StartFireEffect(index, Now()) != nullptr;
    TracewellDebugPrintf("Character %u burns: %d fire effects started\n", GetEntityID(), started);
}

TGameSFXInterface* TEntCharacter::StartFireEffect(int index, TTime start) {
    const uint32_t types[2] = {SFX_FIRE, SFX_PERSON};
    index &= 1;
    mFireKept[index] = true;
    mFireStart[index] = start;
    mFireEnd[index] = TTime::Max;
    TGameSFXInterface* effect = CreateSFXByType(types[index]);
    if (!effect) return nullptr;
    effect->AddRef();
    effect->m_vPosition = mPosition;
    effect->SetEntity(this);
    effect->Start();
    mFireEffects[index] = effect;
    // The burn ends with the fire's course, counted from its start to the
    // microsecond: a loaded fire ends in the frame the saved one would.
    const auto* fire = dynamic_cast<const TFire*>(effect->m_pEmitter);
    if (const float seconds = fire ? fire->GetBurnSeconds() : -1.0f; seconds >= 0.0f)
        mFireEnd[index] = start + TTime::MakeSecondsFromFloat(double(seconds));
    return effect;
}

// A saved game's burning character: each effect that still burned when it
// was saved goes on from the time its flames started, so that the
// character burns as long as it would have.
void TEntCharacter::ResumeFireEffects() {
    ReleaseFireEffects();
    int started = 0;
    for (int index = 0; index < 2; ++index) {
        if (!mLoadedFireBurning[index]) continue;
        TGameSFXInterface* effect = StartFireEffect(index, mLoadedFireStart[index]);
        if (!effect) continue;
        ++started;
        if (auto* fire = dynamic_cast<TFire*>(effect->m_pEmitter))
            fire->ResumeFrom(float(mLoadedFireStart[index].GetDoubleSeconds()));
    }
    mFireLoaded = false;
    TracewellDebugPrintf("Character %u burns on: %d fire effects resumed\n", GetEntityID(), started);
}

void TEntCharacter::SaveFireEffects(TAsciiOutFilter& out) const {
    bool any = false;
    for (int index = 0; index < 2; ++index) {
        if (!mFireKept[index] || (mFireEffects[index] && !IsFireEffectBurning(index))) continue;
        WriteExactGameTimeAge(&out, kFireEffectKeys[index], mFireStart[index]);
        any = true;
    }
    // Burning still, with both effects out: the fire goes at the next update.
    if (!any) out.SPrintf("%s\n", kFireOutKey);
}

void TEntCharacter::LoadFireEffect(int index) {
    mFireLoaded = true;
    if (index < 0 || index > 1) return;
    mLoadedFireBurning[index] = true;
    mLoadedFireStart[index] = ReadExactGameTimeAge();
}

bool TEntCharacter::IsFireEffectBurning(int index) const {
    const TGameSFXInterface* effect = mFireEffects[index & 1];
    // Put out (a stop effect, its model gone), or burnt out.
    if (!effect || effect->IsFinished()) return false;
    return Now() < mFireEnd[index & 1];
}

void TEntCharacter::UpdateFire() {
    if (!IsBurning()) return;
    // Taken out of the game (flown out, boarding, onto a ride) a character
    // leaves its flames behind with its model, which could then never end
    // the burning: it is put out, or it would burn on unseen until it died.
    if (!IsInGame()) {
        SetOnFire(false);
        return;
    }
    if (IsFireEffectBurning(0) || IsFireEffectBurning(1)) return;
    SetOnFire(false);
}

void TEntCharacter::ReleaseFireEffects() {
    for (TGameSFXInterface*& effect : mFireEffects) EndEffectHandle(effect);
    mFireKept[0] = mFireKept[1] = false;
}

void TEntCharacter::RestartScaleCheck() {
    mNextScaleCheck = Now();
    mScaleCheckFraction = 1.0f;
}

void TEntCharacter::ScheduleScaleCheck(float fraction, bool immediately) {
    mScaleCheckFraction = fraction;
    if (immediately) {
        mNextScaleCheck = Now() + TTime::MakeSecondsFromInt(60);
    } else {
        float seconds = GetScaleCheckDelay(mScales[kScaleSmarts]);
        mNextScaleCheck = Now() + TTime::MakeSecondsFromFloat(seconds);
    }
}

bool TEntCharacter::IsAnyScaleBelowFraction(float fraction) {
    if (Now() < mNextScaleCheck && fraction <= mScaleCheckFraction) return false;
    // A minion that is already recharging is not sent again.
    auto* minion = dynamic_cast<TEntMinion*>(this);
    int32_t orderType = minion && minion->GetOrder() ? minion->GetOrder()->GetOrderType() : -1;
    if (orderType == kRechargeScalesOrderType || orderType == kRejuvenateOrderType) return false;
    for (int scale = 0; scale < kScaleCount; ++scale)
        if (GetMaxScale(scale) * fraction >= mScales[scale]) return true;
    ScheduleScaleCheck(fraction, false);
    return false;
}

bool TEntCharacter::AreScalesRecovered() const {
    // While interacting, only the scale that the slot recharges counts.
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = object ? object->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    if (IsInteracting()) {
        int32_t scale = slot ? slot->GetDescription()->mScaleAffected : -1;
        return scale < 0 || scale >= kScaleCount || mScales[scale] >= 0.9f * GetMaxScale(scale);
    }
    for (int scale = 0; scale < kScaleCount; ++scale)
        if (mScales[scale] < 0.9f * GetMaxScale(scale)) return false;
    return true;
}

#pragma once
// TEntCharacter (entity type 3): the base of every person or creature that
// walks on the grid. It owns its action queue, move route and steering, the
// five scales with incapacitation and death, and its carried items.
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/Characters/EntityAction.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityByID.h"
#include "TarnBase/General/ConsoleVar.h"

#include <memory>
#include <vector>

class TAnimationModel;
class TCharacterAnimation;
class TCharacterAttachment;
class TEntObject;
class TEntWeapon;
class TGridArea;
class TGridTile;
class TMinionOrder;
class TIncapacitatedCharacterOrder;
class TEntHoldingCell;
class TRouteStep;
class TGameSFXInterface;
class TSpecialEffect;
class TSteeringCombiner;
class TTagIcon;

// CharacterTag values: what minions do with an enemy character.
enum CharacterTag : int32_t {
    kTagIgnore = 0,
    kTagKill,
    kTagCapture,
    kTagWeaken,
    kTagSendTo,
    kTagKillCaptive,
    kCharacterTagCount
};

// CombatState values.
enum CombatState : int32_t { kCombatPassive = 0, kCombatAlert, kCombatAttacking };

// CombatPhase values.
enum CombatPhase : int32_t {
    kPhaseIdle = 0,
    kPhaseMoveIntoRanged,
    kPhaseMoveIntoMelee,
    kPhaseDrawWeapon,
    kPhaseAttackRanged,
    kPhaseAttackMelee,
    kPhaseSeekCover,
    kPhaseInCover,
    kPhaseOutOfCover,
    kPhaseDisarm,
    kCombatPhaseCount
};

// MovementFlags bits.
enum CharacterMovementFlag : uint32_t {
    kMoveItemForcesWalkSpeed = 0x001,
    kMoveRunningAway = 0x002,
    kMoveEscortingCharacter = 0x004,
    kMoveOnRedAlert = 0x008,
    kMoveHighPriorityCommand = 0x010,
    kMoveChasedByInsects = 0x020,
    kMovePanicked = 0x040,
    kMoveOnFire = 0x080,
    kMoveDancing = 0x100,
    kMoveWaiting = 0x200
};

// MoveMode values.
enum CharacterMoveMode : int32_t { kMoveModeWalking = 0, kMoveModeDancing, kMoveModeRunning, kMoveModePanicking };

// IncapacitatingScale values beyond the scale indices.
constexpr int32_t kIncapacitatedCaptured = 5;
constexpr int32_t kIncapacitatedReleased = 6;
constexpr int32_t kIncapacitatedForced = -2;

class TEntCharacter : public TEntItem {
public:
    TEntCharacter(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                  uint32_t id);
    // A character standing at position with the identity orientation.
    TEntCharacter(const TVector3& position, TEntityDescription* description, uint32_t id);
    ~TEntCharacter() override;

    // --- Entity operations ---
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override { return ResolveAfterLoad(); }
    TError ResolveAfterLoad();
    void AddToGame(TPlayer* player) override;
    // Makes the description's weapons in hand, each made current and stowed.
    void GiveStartingWeapons();
    void Process() override;
    void Destroy() override;
    void SetPosition(const TVector3& position) override;
    // The model and what it carries go in and out of the 3D world together;
    // a pocket's content stays out.
    void AddToWorld() override;
    void RemoveFromWorld() override;
    // Lighting and render states reach the carried items as well. A render
    // state set on the character is lent to what it carries until its own
    // returns; an item that leaves the inventory meanwhile takes its own
    // back, so that the lender (a fade) may delete the state.
    void ResetLighting() override;
    void SetLighting(TLightingBase* lighting, bool force) override;
    void SaveRenderState() override;
    void RestoreRenderState() override;
    void SetRenderState(TRenderState* state) override;
    // Entering and leaving the game and being counted are announced.
    void MarkAddedToGame() override;
    void MarkRemovedFromGame() override;
    void SetCounted(bool counted) override;
    // EVENT_CHARACTER_BECOMING_VALID while counted, else _INVALID.
    void PostValidityEvent();
    // A rating above 0 adds the ratings of the items held or visibly carried.
    float WeightedRating(const float* weights) override;
    // The grid's bucket searches find an active character in game that is
    // not carried where it stood at the end of its last update.
    void UpdateGridBuckets();
    float GetAttributeMax(int index) override { return GetMaxScale(index); }
    void ApplyDamage(float amount, int attribute, uint32_t, bool ignite) override {
        TakeDamage(amount, attribute, nullptr, ignite);
    }
    void SetOnFire(bool burning) override;
    // Sets a scale as it is, without the maximum.
    void SetScale(int32_t scale, float value) { mScales[scale] = value; }

    const TEntCharacterDescription* GetCharacterDescription() const;

    // --- Action queue ---
    void QueueAction(TCEntityAction* action, int32_t state) { mActionQueue->Add(action, state); }
    void QueueActionFirst(TCEntityAction* action, int32_t state) { mActionQueue->AddFirst(action, state); }
    void QueueActionNext(TCEntityAction* action, int32_t state) { mActionQueue->AddNext(action, state); }
    virtual void ClearActions(int level) { mActionQueue->Clear(level); }
    // The command a click on the target gives this character: by default
    // the one that does nothing, disabled.
    virtual TContextAction GetContextAction(TEntity*) { return {}; }
    void FinishCurrentAction() { mActionQueue->FinishCurrent(); }
    TCEntityAction* GetCurrentAction() const { return mActionQueue->GetCurrent(); }
    bool HasActions() const { return mActionQueue->HasActions(); }
    TCEntityAction* FindActionOfType(int32_t type) const { return mActionQueue->FindActionOfType(type); }
    TCEntityActionQueue& GetActionQueue() { return *mActionQueue; }

    // --- Scales, damage and incapacitation ---
    float GetMaxScale(int32_t scale) const;
    void AddMaxScaleMod(int32_t scale, float delta) { mMaxScaleMod[scale] += delta; }
    // Damage from a source of any kind (a character, a trap, a gun): the
    // most derived class's rules see every hit, whatever its path.
    virtual void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite);
    void TakeDamage(float amount, int32_t scale, TEntCharacter* attacker, bool ignite) {
        TakeDamageFrom(amount, scale, attacker, ignite);
    }
    // The difficulty's armour factor for this kind of character.
    float GetArmourDifficultyFactor() const;
    bool HasDepletedScale() const;
    bool IsDefeated() const;
    virtual bool IsMortal() const { return mImmortalityType == kMortal; }
    virtual void Die();
    // The description of what the body leaves behind; 0 for nothing.
    virtual uint32_t GetDeathDropDescriptionID() const { return 0; }
    virtual void Incapacitate(int32_t reason);
    virtual void WakeUp();
    virtual bool CanRecover() const;
    virtual void StartRecovery();
    // The status line: incapacitated, suffering (held in a prisoner's slot
    // or by a trap) or the default, from the game's text table.
    virtual TString GetStatusText();
    // A minion in a room with a free recovery slot for its scale.
    bool IsInRecoveryRoom() const;
    // With nothing queued: moves off a tile that another route reserves
    // within the next 5 seconds.
    void GetOutOfTheWay();
    bool IsAbleToWork() const { return IsActive() && IsInGame() && !IsInteracting() && !mIsIncapacitated; }
    void SetActive(bool active) { mFlags = active ? uint8_t(mFlags | FlagActive) : uint8_t(mFlags & ~FlagActive); }
    virtual bool CanAct() const { return IsActive() && !mIsIncapacitated && mBehaviourDisabledCount <= 0; }
    virtual bool IsFree() const { return !mIsIncapacitated && !mIsCaptured; }
    bool IsInteracting() const { return mInteractionObject != nullptr; }
    bool IsConscious() const { return mConscious; }
    bool IsIncapacitated() const { return mIsIncapacitated; }
    int32_t GetIncapacitatingScale() const { return mIncapacitatingScale; }
    bool IsCaptured() const { return mIsCaptured; }
    int32_t GetImmortalityType() const { return mImmortalityType; }
    void SetImmortalityType(int32_t type) { mImmortalityType = type; }
    // The minion orders' scale checks.
    void ScheduleScaleCheck(float fraction, bool immediately);
    // The scale check free to run now, as a character entering the game
    // starts it (a loaded one keeps the check it was saved with).
    void RestartScaleCheck();
    float GetScaleCheckFraction() const { return mScaleCheckFraction; }
    bool IsAnyScaleBelowFraction(float fraction);
    bool AreScalesRecovered() const;
    TTime GetNextScaleCheck() const { return mNextScaleCheck; }

    // --- Movement ---
    void SetMovementFlags(uint32_t bits);
    void ClearMovementFlags(uint32_t bits);
    uint32_t GetMovementFlags() const { return mMovementFlags; }
    void UpdateMoveMode();
    virtual int GetMoveMode() const { return mMoveMode; }
    float GetMoveSpeed() const { return mMoveSpeed; }
    virtual void SetRunSpeedBias(int bias);
    virtual void MoveDirectlyTo(const TVector3& point);
    virtual void TurnToFace(const TVector3& point);
    virtual void CancelDirectMove();
    // A path step to the point through the move route.
    virtual void MoveTo(const TVector3& point, float stayDuration);
    virtual void StopMoving();
    bool IsMovingDirectly() const { return mMovingDirectly; }
    bool IsTurningOnly() const { return mTurnOnly; }
    bool IsDirectMoveTravelling() const { return mDirectMoveMoving; }
    const TVector3& GetDirectTarget() const { return mDirectTarget; }
    // The point the character is heading for: the straight move's target,
    // else the path's; its own position when it is not moving.
    TVector3 GetMoveTarget() const;
    bool HasPath() const;
    // Whether a step of the move route passes through the area.
    bool RoutePassesArea(const TGridArea* area);
    // The route's estimate of the time to its destination; 0 without one.
    float GetRouteTimeLeft() const;
    TRouteStep& GetMoveRoute() { return *mRoute; }
    // Runs the route once; a failed route calls OnRouteFailed.
    void ProcessRoute();
    virtual void OnRouteFailed();
    virtual void ResetToIdle() {}
    // One frame of the straight-line move or turn.
    void StepDirectMove(float dt);
    // Heading: 0 faces +y, pi/2 faces +x.
    float GetHeading() const;
    void SetHeading(float heading);
    virtual int GetFacingOctant() const;
    float GetTurnRadiusSq() const { return mTurnRadiusSq; }
    virtual void DisableBehaviour();
    virtual void EnableBehaviour() { --mBehaviourDisabledCount; }
    bool IsBehaviourEnabled() const { return mBehaviourDisabledCount <= 0; }
    // A solid tile under the character: queues a straight move to the
    // nearest free tile at the head; that tile, or null.
    TGridTile* StepOffBlockedTile();
    // Sensors: one noticed is not noticed again until it is forgotten.
    virtual bool CanNoticeSensor(TEntity*) { return true; }
    virtual bool CanDetectTrap(TEntity*) { return false; }
    // The owning player's base alert status (0 green, 1 amber, 2 red): told
    // when the character joins the game and, before the player stores a new
    // status, on every change.
    virtual void OnAlertStatusChanged(int32_t) {}
    // True when the sensor is noticed now (not the last one noticed).
    bool NoticeSensor(TEntity* sensor);
    void ForgetSensorWhenDue();
    // The sensor last noticed or set off, until forgotten (null once gone).
    TEntity* GetLastSensor() const;
    // The sensor being dodged while it exists; one destroyed mid-dodge is
    // none, though the dodge runs on to its end.
    TEntity* GetAvoidingSensor() const { return mAvoidingSensor.Get(); }
    // After each step: forgets the last sensor when due, looks a second
    // ahead for a sensor beside the path and deals with the one under foot
    // (CharacterSensors.cpp, with the dodges below).
    void CheckSensors();
    // The sensor crossed by the movement from one point to the other is
    // suspended when the character notices it, and tripped unless it was.
    void CheckSensorUnderFoot(const TVector3& from, const TVector3& to);
    uint32_t GetLastSensorID() const { return mLastSensorID; }
    TTime GetSensorForgetTime() const { return mSensorForgetTime; }
    // Steps round the sensor with a sensor-dodge animation of the
    // locomotion layer that lands beside it; nothing when none fits.
    void AvoidSensor(TEntity* sensor);
    // The reaction to a trap whose attack is coming: a psyche trap is
    // walked away from, any other jumped with the first dodge that fits.
    void AvoidTrap(TEntity* trap);
    // The dodge distance away in the octant turned by the offset, when its
    // landing is open, unreserved for 3 s and in a straight line.
    bool TryJumpTrap(int32_t octant, int32_t offset, float distance, const TStoredAnimation* animation);
    // Ends the dodge of a trap or sensor.
    void ClearAvoidance() {
        mAvoidingTrap = false;
        mAvoidingSensor.Clear();
    }
    // Traps: the trap holding the character (counted), the run of traps that
    // caught it one after another, and the dodge of a trap.
    TEntity* GetHoldingTrap() const { return mHoldingTrap; }
    void SetHoldingTrap(TEntity* trap);
    int32_t GetTrapComboCount() const { return mTrapComboCount; }
    void SetTrapComboCount(int32_t count) { mTrapComboCount = count; }
    bool IsAvoidingTrap() const { return mAvoidingTrap; }
    void SetAvoidingTrap(bool on) { mAvoidingTrap = on; }
    // A character with "blown_back_1", "blown_back_2"... plays the one for
    // the tiles a blast throws it, then gets up with "collapse_to_stand".
    bool HasDistanceBlownBackAnims() const { return mDistanceBlownBackAnims; }
    void SetDistanceBlownBackAnims(bool on) { mDistanceBlownBackAnims = on; }
    // Whether the model is reflected and casts a shadow (traps switch both off).
    void SetReflectionOn(bool on) { mReflectionOn = on; }
    void SetShadowOn(bool on) { mShadowOn = on; }
    bool IsReflectionOn() const { return mReflectionOn; }
    bool IsShadowOn() const { return mShadowOn; }
    // Whether the areas under the character and the point are connected for
    // its access level.
    bool CanReach(const TVector3& point) const;
    // Whether an active depot can be reached from where the character stands
    // (or the nearest free tile when that is solid); true off the grid.
    bool CanReachDepot(int accessLevel) const;
    // Quad reservations on the grid.
    void ReserveQuadAt(const TVector3& point);
    void ReleaseQuadReservation();
    virtual bool HasQuadReservation() const { return mHasQuadReservation; }
    virtual TVector3 GetQuadReservationPosition() const { return mQuadReservation; }
    // Reserves a free quad of the tile and gives its centre; false when all
    // four are taken (CharacterMeeting.cpp, with the three below).
    bool ReserveQuadInTile(TGridTile* tile, TVector3& centre);
    // The tile the character stands on, or the nearest free one within 2
    // tiles when that is solid.
    TGridTile* FindStandingTile() const;
    // Runs with the movement flag set to a free spot about distance away
    // from the threat point; the flag clears on arrival when it was set here.
    TCEntityAction* QueueMoveWithFlag(const TVector3& threat, uint32_t flag, float distance);
    // Face-to-face spots with another character: whether both exist, and
    // the walks of both there.
    bool CanMeetCharacter(TEntCharacter* other, float distance);
    bool QueueMeetCharacter(TEntCharacter* other, float distance);
    // The walk of this character alone to its meeting spot beside the other,
    // turning to face it; false when there is no spot (CanMeetCharacter).
    bool QueueMoveBeside(TEntCharacter* other);
    // Hides or shows the shadow and the reflection of the character and of
    // the items it visibly carries.
    void SetShadowEnabled(bool on);
    void SetReflectionEnabled(bool on);
    // A short idle animation that fits into a wait of timeLeft seconds (a
    // queue variant up to 0.1 s longer), played at once; its animation ID,
    // or 0 when none plays (an item in the hand, in combat, an agent).
    uint32_t PlayRandomVariant(float timeLeft);

    // --- Carried items ---
    void AddInventoryItem(TEntItem* item, uint32_t animationID, int32_t state);
    void TakeItemInHand(TEntItem* item);
    void SetCannotRecoverCapacity(bool on) { mCannotRecoverCapacity = on; }
    void StowHeldItem(TEntItem* item);
    void DropInventoryItem(TEntItem* item);
    // Kept type 23 keeps none.
    void PutAwayHeldItems(bool immediately, bool drop, int32_t keptItemType);
    bool IsCarrying(const TEntItem* item) const;
    TEntItem* FindInventoryItem(int32_t itemType) const;
    const std::vector<TEntItem*>& GetInventory() const { return mInventory; }
    void SetCurrentWeapon(TEntItem* weapon);
    TEntItem* GetCurrentWeapon() const { return mCurrentWeapon; }
    bool IsWeaponLocked() const { return mWeaponLocked; }
    void SetWeaponLocked(bool locked) { mWeaponLocked = locked; }
    // True when no carried item is in the hand.
    bool HasNoVisibleHeldItem() const;
    // Creates an item of the description in the character's hand; null when
    // the description makes no item.
    TEntItem* CreateItemInHand(uint32_t descriptionID);
    // Whether the animator knows the animation.
    bool HasAnimation(uint32_t animID) const { return FindAnimation(animID) != nullptr; }

    // --- Object interaction (CharacterInteraction.cpp) ---
    bool QueueApproachInteractionSlot(TEntObject* object, int32_t slotIndex);
    bool QueueInteract(TEntObject* object, int32_t slotIndex);
    bool BeginInteraction(TEntObject* object, int32_t slotIndex);
    void RaiseInteractionTermReq(uint32_t value) {
        if (value > mInteractionTermReq) mInteractionTermReq = value;
    }
    virtual bool ShouldEndInteraction();
    bool IsInPrisonInteraction() const;
    TEntity* GetInteractionObject() const { return mInteractionObject; }
    int32_t GetInteractionSlotIndex() const { return mInteractionSlotIndex; }
    uint32_t GetInteractionTermReq() const { return mInteractionTermReq; }
    // When the object reports the slot ended for this character, the slot is
    // released and the interaction fields cleared.
    void EndFinishedInteraction();
    // The object in use is being destroyed and has ended its slots: the
    // character lets go of it.
    void ForgetInteraction(const TEntity* object);
    // The character is being destroyed: its slot is released at once.
    void EndInteractionNow();

    // --- Tags and captives (CharacterInteraction.cpp) ---
    void SetTag(int32_t tag, bool quiet = false);
    void RemoveTagIndicator();
    TTagIcon* GetTagIndicator() const { return mTagIndicator; }
    bool CanBeTagged() const;
    virtual void SetCaptured(bool captured);
    // A prisoner that can break out runs its attempts while this is on;
    // characters in general cannot.
    virtual void SetEscapeActive(bool) {}
    virtual bool HasEscaped() const { return false; }
    bool IsImprisonedCaptive() const;
    void SetTortureObject(TEntity* object);
    TEntity* GetTortureObject() const { return mTortureObject; }
    bool GetResetIncapacitatedOrder() const { return mResetIncapacitatedOrder; }
    void SetResetIncapacitatedOrder(bool reset) { mResetIncapacitatedOrder = reset; }
    void RequestIncapacitatedOrderReset() { mResetIncapacitatedOrder = true; }
    // Makes the order that the character's tag and state call for (collect,
    // torture or kill) in place of the old one, handing its minions over;
    // nothing without an order manager.
    void UpdateIncapacitatedOrder();
    uint32_t GetIncapacitatedOrderID() const { return mIncapacitatedOrderID; }
    void SetIncapacitatedOrderID(uint32_t id) { mIncapacitatedOrderID = id; }
    bool IsPrisonerForLife() const { return mIsPrisonerForLife; }
    // A random attack animation of the animator, 0 for none.
    uint32_t PickAttackAnimation() const { return ChooseAttackAnimation(); }

    // --- Combat (CharacterCombat.cpp) ---
    void SetTarget(TEntCharacter* target);
    TEntCharacter* GetTarget() const { return mTarget; }
    void SetStaticTarget(TEntity* target);
    TEntity* GetStaticTarget() const { return mStaticTarget; }
    int32_t GetCombatState() const { return mCombatState; }
    void SetCombatState(int32_t state);
    int32_t GetCombatPhase() const { return mCombatPhase; }
    void SetCombatPhase(int32_t phase) {
        mCombatPhase = phase;
        mChaseSubPhase = 0;
    }
    int32_t GetChaseSubPhase() const { return mChaseSubPhase; }
    // The chase machine from its first step, as a loaded character (whose
    // chase step is not saved) starts it.
    void RestartChase() { mChaseSubPhase = 0; }
    int32_t CountAttackers(bool attackPhasesOnly) const;
    const std::vector<TEntCharacter*>& GetAttackers() const { return mAttackers; }
    void CollectAttackersWithin(float distance, bool longRangeOnly, std::vector<TEntCharacter*>& out) const;
    bool IsInAttackPhase() const {
        return mTarget && mCombatPhase >= kPhaseAttackRanged && mCombatPhase <= kPhaseInCover;
    }
    bool IsInCoverPhase() const { return mCombatPhase >= kPhaseSeekCover && mCombatPhase <= kPhaseOutOfCover; }
    bool IsInCover() const { return mCombatPhase == kPhaseInCover; }
    bool IsCombatIdle() const { return mCombatPhase == kPhaseIdle; }
    virtual float GetCurrentWeaponDamage() const;
    int32_t GetCurrentWeaponAttackType() const;
    // 1 for a long-range current weapon, 0 otherwise.
    int32_t IsCurrentWeaponLongRange() const;
    // The current weapon's range, 0 without one.
    virtual float GetWeaponRange() const;
    // The first carried weapon that is long range, or null.
    TEntWeapon* FindLongRangeWeapon() const;
    // Agents answer for their group; a plain character has none.
    virtual bool HasTargets() const { return false; }
    TEntItem* ChooseWeaponForRange(float distance, const TEntCharacter* target) const;
    void SelectWeapon();
    // One step of the combat machine.
    void UpdateCombat();
    // Orders and agent actions attack an object with this: approach it,
    // draw the weapon for its distance and attack.
    void AttackStaticTarget();
    // Cover: the tile the character came from, the tile beside it that it
    // took cover on, and on which side of the heading that tile lies.
    TGridTile* FindCover();
    bool EnterCover(TGridTile* tile);
    void LeaveCover();
    TGridTile* GetCoverTile() const { return mCoverTile; }
    TGridTile* GetCoverData() const { return mCoverData; }
    bool IsCoverOnRight() const { return mCoverOnRight; }

    // --- Animation (CharacterAnimOps.cpp) ---
    // The animation set; null for a character without a model.
    TCharacterAnimation* GetAnimation() const { return mAnimation; }
    const std::vector<TCharacterAttachment*>& GetItemAttachments() const { return mItemAnimations; }
    TAnimationControl* PlayAnimation(TStoredAnimation* animation, uint32_t flags) override;
    TAnimationControl* PlayAnimation(uint32_t animationID, uint32_t flags) override;
    void StopAnimation(uint32_t animationID) override;
    void StopAllAnimations() override;
    const TStoredAnimation* FindAnimation(uint32_t animationID) const;
    void SetIdleOverride(uint32_t animationID);
    void ClearIdleOverride();

    // --- Debug overlay and feedback (CharacterDebug.cpp) ---
    // The overlay text of the DF_ switches, appended; true when anything was.
    bool GetDebugText(TString& out) override;
    // Plays the description's sound of the feedback event at the character,
    // stopping the one it played before.
    void PlayFeedbackSound(int32_t event);
    uint32_t GetFeedbackSoundTag() const { return mFeedbackSoundTag; }
    // The burning effect of the index (0 the flames, 1 the body), or null.
    TGameSFXInterface* GetFireEffect(int index) const { return mFireEffects[index & 1]; }
    // The record's keys of a burning character's effects (the age of each
    // one's start), and the key of a fire whose effects are both out.
    static constexpr const char* kFireEffectKeys[2] = {"FlamesStarted", "BodyFireStarted"};
    static constexpr const char* kFireOutKey = "FireBurntOut";
    // The feedback sound goes where the character goes while it plays.
    void FollowFeedbackSound();
    // The salute to the player who selected the character; false when it
    // cannot salute now.
    bool TrySaluteCamera();

    // --- Other state ---
    const TString& GetName() const { return mName; }
    void SetName(const char* name) { mName = name; }
    virtual int GetAccessLevel() const { return mAccessLevel; }
    void SetAccessLevel(int32_t level) { mAccessLevel = level; }
    int32_t GetCharacterTag() const { return mCharacterTag; }
    float GetModifier(int index) const { return mModifiers[index]; }
    void AddModifier(int index, float amount) { mModifiers[index] += amount; }
    void SetModifier(int index, float value) { mModifiers[index] = value; }
    TSteeringCombiner* GetSteering() const { return mSteering.get(); }
    const TVector3& GetVelocity() const { return mVelocity; }

    // Public under the names the route searches and path steps use: 0 basic,
    // 1 minion, 2 avatar; the lateness of the path step being walked.
    int32_t mAccessLevel = 0;
    int mLateness = 0;
    // Updates every item attachment; removes those that are done. Public for
    // whatever carries the character while its own update does not run.
    void UpdateItemAttachments();

protected:
    // The animation set of a character with a model (at AddToGame).
    void CreateAnimation();
    void DestroyAnimation();
    // The locomotion speed and move mode from this frame's movement, then
    // the animation layers.
    void UpdateAnimation(float frameSeconds);
    void AttachItem(TEntItem* item, uint32_t animationID);
    void DetachItem(TEntItem* item);
    // The override bank and idle of an item's motion set, by its state.
    void ApplyCarryIdle(TEntItem* item);
    void SaveItemAttachment(const TEntItem* item, TAsciiOutFilter& out);
    // Called when the character fires its weapon; characters do nothing.
    virtual void OnWeaponFired() {}
    // Combat steps (CharacterCombat.cpp).
    void DropTarget();
    bool IsTargetInCone() const;
    // Same tile in another quad, or nearer than the distance.
    bool IsCloseTo(const TEntCharacter* other, float distance) const;
    // The current weapon's range (0 without one), less 6 while the target moves.
    float RangedReach() const;
    void MoveIntoRanged();
    void AttackRanged();
    // Rolls two tiles aside out of the line of fire; false when it does not.
    bool RollAside();
    void AttackMelee();
    // The chase machine of MoveIntoMelee, by chase sub-phase
    // (CharacterChase.cpp).
    void UpdateChase();
    void StartChase();
    void StartChaseLead();
    void ChaseLead();
    void StartChaseMoveIn();
    void ChaseMoveIn();
    void StartAdvance();
    // The point the moving target heads for, when it lies on an open tile
    // this character can reach and the target is no farther from it.
    bool FindTargetLead(TVector3& point) const;
    // The quad under the character is free or its own.
    bool IsOwnQuadFree() const;
    bool IsOnQuadReservation() const;
    // Reserves the quad under the character and attacks in melee.
    void HoldGroundAndAttack();
    void WaitNearTarget();
    void CoverAttack();
    void FreeCoverSlots();
    void MeleeAttack();
    // A random attack animation of the animator, 0 for none.
    uint32_t ChooseAttackAnimation() const;
    void ChooseName();
    void CheckScales();
    void Recover(float frameSeconds);
    // The death's fall: backwards when the way ahead is blocked and the
    // animator has "die_backwards".
    bool ChoosesBackwardsFall(bool inPrison) const;
    // The entity of GetDeathDropDescriptionID beside the body, fading in
    // after fallSeconds.
    void LeaveDeathDrop(bool backwards, float fallSeconds);
    // The turn or walk of StepDirectMove, without the sensor checks.
    void StepDirectMoveOnce(float dt);
    // The sensor steps of CheckSensors.
    void LookAheadForSensor();
    bool NoticesSensorNow(TEntity* sensor);
    // The end of every dodge: the avoid flags cleared, behaviour back on.
    void QueueDodgeEnd();
    // Puts the fire out once neither fire effect burns on.
    void UpdateFire();
    // Whether the fire effect of the index (0 the flames, 1 the body) still
    // burns: it was made, has not been ended (a stop effect, its model
    // gone) and, for a fire that burns out of itself, has not reached its
    // end. The burn is the game's: it lasts the fire's burning time from its
    // start, not as long as the particles the drawing budget let its
    // emitter make.
    bool IsFireEffectBurning(int index) const;
    // The burning of the body, and the flames too when asked.
    void StartFireEffects(bool flames);
    // One of them (0 the flames, 1 the body), started as if at the time;
    // null when the effect has no prototype.
    TGameSFXInterface* StartFireEffect(int index, TTime start);
    // A loaded burning character's effects, from the record.
    void ResumeFireEffects();
    // The record's lines of a burning character's effects: for each one
    // still burning the age of its start (keys kFireEffectKeys), else
    // kFireOutKey.
    void SaveFireEffects(TAsciiOutFilter& out) const;
    // The record's line of effect index (-1: kFireOutKey).
    void LoadFireEffect(int index);

    void ReleaseFireEffects();
    // Gives up the static target and the torture object (an order must then
    // be made anew for the character).
    void ReleaseHeldObjects();
    // The moves and collapse of a character that has just become
    // incapacitated in the game.
    void QueueIncapacitatedMoves(int32_t reason);
    // The scale a blow of the local player's attacker goes to.
    int32_t ScaleChosenByLocalAttacker(TEntCharacter* attacker, int32_t scale) const;
    // The first carried swag bag gives up its contents and goes.
    void SpillSwagBag();
    // Up in a recovery room: the order goes, and the minion recharges.
    void RecoverInRoom(TMinionOrder* order);
    void SetItemForcesWalk(TEntItem* item, bool set);

    TVector3 mLastPosition;
    TVector3 mVelocity{0.0f, 0.0f, 0.0f};
    TVector3 mDirectTarget{0.0f, 0.0f, 0.0f};
    bool mMovingDirectly = false;
    float mReferenceSpeed = 2.0f;
    bool mDirectMoveMoving = false;
    float mMoveSpeed = 2.0f;
    float mMovingTurnRate = 2.2f;
    float mStandingTurnRate = 9.0f;
    bool mTurnOnly = false;
    float mTurnRadiusSq = 0.0f;
    std::unique_ptr<TCEntityActionQueue> mActionQueue;
    TRouteStep* mRoute;
    std::vector<TEntItem*> mInventory;
    bool mItemsWearLentState = false;
    struct TPendingItem {
        uint32_t mItemID = 0;
        uint32_t mAnimationID = 0;
        uint32_t mState = 0;
        bool mIsCurrentWeapon = false;
    };
    std::vector<TPendingItem> mPendingInventory;
    TEntity* mInteractionObject = nullptr;
    uint32_t mInteractionObjectID = 0;
    int32_t mInteractionSlotIndex = -1;
    uint32_t mInteractionTermReq = 0;
    TTime mNextScaleCheck{0};
    float mScaleCheckFraction = 1.0f;
    // A record's scale check holds as the loaded character enters the game.
    bool mScaleCheckLoaded = false;
    std::unique_ptr<TSteeringCombiner> mSteering;
    TString mName;
    TEntItem* mCurrentWeapon = nullptr;
    bool mWeaponLocked = false;
    TEntCharacter* mTarget = nullptr;
    std::vector<TEntCharacter*> mAttackers;
    int32_t mChaseSubPhase = 0;
    TGridTile* mCoverTile = nullptr;
    TGridTile* mCoverData = nullptr;
    bool mCoverOnRight = false;
    // The direction whose cover slots EnterCover marked, -1 for none.
    int32_t mCoverDirection = -1;
    TTagIcon* mTagIndicator = nullptr;
    uint32_t mTargetID = 0;
    TEntity* mStaticTarget = nullptr;
    uint32_t mStaticTargetID = 0;
    int32_t mCombatState = 0;
    int32_t mCombatPhase = 0;
    TVector3 mQuadReservation{0.0f, 0.0f, 0.0f};
    bool mHasQuadReservation = false;
    // The waiting bit came with the saved flags, no wait step with it: the
    // first frame clears it.
    bool mWaitingBitLoaded = false;
    TMinionOrder* NewIncapacitatedOrder();
    // The incapacitated order that deals with this character, or null.
    TIncapacitatedCharacterOrder* FindIncapacitatedOrder() const;
    // A killed captive of the cell that kills by itself walks to its door
    // and dies there; an immortal agent breaks out instead.
    void EnterManglingCell(TEntHoldingCell* cell);
    void UpdateIncapacitatedOrderIfNeeded();
    // Keeps the room the character stands in at its day light.
    void StampRoomLighting();
    int32_t mCharacterTag = 0;
    int32_t mBehaviourDisabledCount = 0;
    bool mConscious = true;
    bool mIsIncapacitated = false;
    int32_t mIncapacitatingScale = 0;
    uint32_t mIncapacitatedOrderID = 0;
    TEntity* mTortureObject = nullptr;
    uint32_t mTortureObjectID = 0;
    bool mResetIncapacitatedOrder = false;
    bool mIsCaptured = false;
    bool mCannotRecoverCapacity = false;
    int32_t mImmortalityType = kMortal;
    TTime mSensorForgetTime{0};
    // By ID: a sensor may be destroyed while remembered.
    uint32_t mLastSensorID = 0;
    // Whether the last sensor was noticed ahead: one that was not is still
    // set off when walked over.
    bool mLastSensorNoticed = false;
    TEntityByID<TEntity> mAvoidingSensor; // set from the dodge's start to its end
    bool mAvoidingTrap = false;
    int32_t mTrapComboCount = 0;
    bool mDistanceBlownBackAnims = false;
    TEntity* mHoldingTrap = nullptr;
    bool mReflectionOn = true;
    bool mShadowOn = true;
    float mModifiers[3] = {0.0f, 0.0f, 0.0f};
    // Set when a record gave the modifiers: joining the game then keeps them
    // (a saved agent's raised threat) instead of taking the description's.
    bool mModifiersLoaded = false;
    bool mIsPrisonerForLife = false;
    int32_t mMoveMode = kMoveModeWalking;
    uint32_t mMovementFlags = 0;
    TCharacterAnimation* mAnimation = nullptr;
    std::vector<TCharacterAttachment*> mItemAnimations;
    float mMaxScaleMod[kScaleCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mFeedbackSoundTag = 0;
    // The burning effects (counted); the fire lasts while one burns.
    TGameSFXInterface* mFireEffects[2] = {nullptr, nullptr};
    // A record's fire: whether it gave the effects at all (an older record
    // did not), which of them still burned and when each started.
    bool mFireLoaded = false;
    bool mLoadedFireBurning[2] = {false, false};
    TTime mLoadedFireStart[2] = {TTime(0), TTime(0)};
    // When each effect started, kept while it burns: also where its effect
    // could not be made, whose fire the next update puts out, so that a save
    // before then writes what the fire was. With it, when its fire has
    // burnt out (TTime::Max: a fire with no end of its own).
    bool mFireKept[2] = {false, false};
    TTime mFireStart[2] = {TTime(0), TTime(0)};
    TTime mFireEnd[2] = {TTime::Max, TTime::Max};
};

// The character switches of the developer overlay and the trap and sensor
// checks.
extern TCVar<bool> DF_OnlySelected, DF_ShowCombatState, DF_AlwaysTripSensors, DF_TrapDetectSucceed, DF_TrapDetectFail,
    DF_ShowMoveFlags, DF_ShowNames, DF_ShowAction, DF_ShowOrder, DF_ShowPosition, DF_ShowDropItem, DF_ShowTarget,
    DF_ShowFinalTime, DF_ShowATN, DF_ShowAccessLevel;

// The index of a bone of the named-bone table (case ignored), -1 for none.
int32_t FindCharacterBoneIndex(const char* name);
// The model's own index of the named-bone table's bone of that name (case
// ignored), -1 when the name is not in the table or the model lacks the bone.
int32_t FindCharacterBone(const TAnimationModel* model, const char* name);

// Every alive character whose target is the entity drops it.
void ForgetTargetInAllCharacters(TEntity* entity);
const char* GetCombatPhaseName(int32_t phase);
const char* GetChaseSubPhaseName(int32_t subPhase);

// While it lives, characters added to the game take their starting weapons
// only at Give (the level loader's, once its entity list is read); a level
// refused before then gives none.
class TStartingWeaponsDeferral {
public:
    TStartingWeaponsDeferral();
    ~TStartingWeaponsDeferral();
    TStartingWeaponsDeferral(const TStartingWeaponsDeferral&) = delete;
    TStartingWeaponsDeferral& operator=(const TStartingWeaponsDeferral&) = delete;
    void Give();
};

// Every character, in creation order (a loaded game's: the order its load
// made them in).
const std::vector<TEntCharacter*>& GetAllCharacters();
// The same characters listed in another order; false (and the list left as
// it is) when the order names other characters than the list's.
bool ReorderAllCharacters(const std::vector<TEntCharacter*>& order);
// The characters of a bucket of the class-wide instance table (ID AND 63).
const std::vector<TEntCharacter*>& GetCharacterBucket(uint32_t bucket);

// The wait before a noticed sensor is forgotten.
extern const TTime kSensorForgetWait;

/*
 * Runs a character from creation to destruction: it keeps the character in the game-wide lists,
 * moves it and looks after what it carries. Process drives a frame in a fixed order: direct
 * movement, route, animation, actions, combat, sensors and grid buckets. Movement is either
 * direct, towards one point, or follows the steps under mRoute; MoveTo cancels the direct kind and
 * replaces the route. mInventory holds a reference for each entry, and an item's carry state
 * decides whether it is attached to the body or hidden in a pocket. AddToGame has to come before
 * the frames, as it sets up animation, steering and the process list.
 */
#include "DravexGame/Characters/Character.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/Characters/AnimationOwnerScope.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CharacterNameLists.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/ScaleCheckCurve.h"
#include "DravexGame/Characters/SteeringCombiner.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

// How long a noticed sensor is remembered: within these 4.5 seconds NoticeSensor does not report
// the same one again.
const TTime kSensorForgetWait = TTime::MakeMilliSecondsFromInt(4500);

namespace {

constexpr float kPi = 3.14159265358979f;
// Passed to PutAwayHeldItems when no item type is to stay in hand; an immediate call with it also
// ends the combat state.
constexpr int32_t kNoKeptItemType = 23;

// Built on first use, so it is ready whenever the first character is made. The pointers hold no
// reference: the constructor adds a character and the destructor takes it out.
std::vector<TEntCharacter*>& Characters() {
    static std::vector<TEntCharacter*> characters;
    return characters;
}

// A level read from its file gives its characters their starting weapons
// once every record is in: a weapon made as its character is read would
// take the next free ID, which a later record of the file may hold.
bool gStartingWeaponsDeferred = false;

// Holds IDs and not pointers, because a character may be gone by the time Give works through the
// list.
std::vector<uint32_t>& DeferredArmed() {
    static std::vector<uint32_t> armed;
    return armed;
}

// Characters by the low six bits of their entity ID: ID 130 lies in bucket 2, since 130 & 63 is 2.
std::array<std::vector<TEntCharacter*>, 64>& Buckets() {
    static std::array<std::vector<TEntCharacter*>, 64> buckets;
    return buckets;
}

TTime Now() { return GetGameTimer().GetFrameTime(); }

// The scalar part w comes first in the constructor, as SetHeading also relies on.
const TQuaternion kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// Brings an angle into the range above -pi up to and including pi, so that a turn goes the short
// way round: 3.5 becomes about -2.78.
float WrapAngle(float angle) {
    while (angle > kPi) angle -= 2.0f * kPi;
    while (angle <= -kPi) angle += 2.0f * kPi;
    return angle;
}

// Keeps the order of the rest and does nothing when the character is not listed.
void Remove(std::vector<TEntCharacter*>& list, TEntCharacter* character) {
    list.erase(std::remove(list.begin(), list.end(), character), list.end());
}

} // namespace

const std::vector<TEntCharacter*>& GetAllCharacters() { return Characters(); }

// Accepts nothing but a rearrangement of the present list, so no character can be lost, doubled or
// invented. Sorted copies of both lists are compared: for A, B, C the order C, A, B is taken,
// while A, B or A, A, B is refused and the list stays as it was.
bool ReorderAllCharacters(const std::vector<TEntCharacter*>& order) {
    std::vector<TEntCharacter*> sorted = order, listed = Characters();
    std::sort(sorted.begin(), sorted.end(), std::less<TEntCharacter*>());
    std::sort(listed.begin(), listed.end(), std::less<TEntCharacter*>());
    if (sorted != listed) return false;
    Characters() = order;
    return true;
}

// The mask makes any number a valid index.
const std::vector<TEntCharacter*>& GetCharacterBucket(uint32_t bucket) { return Buckets()[bucket & 63]; }

// --- Life ---

TEntCharacter::TEntCharacter(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t id)
    : TEntItem(position, orientation, description, id), mLastPosition(position),
      mActionQueue(new TCEntityActionQueue(this)), mRoute(new TRouteStep), mNextScaleCheck(Now()) {
    // Without a character description the type keeps its default.
    if (const TEntCharacterDescription* character = GetCharacterDescription())
        mImmortalityType = character->mImmortalityType;
    Characters().push_back(this);
    auto& bucket = Buckets()[id & 63];
    // New characters go to the front, so a walk through the bucket meets the latest one first.
    bucket.insert(bucket.begin(), this);
}

TEntCharacter::TEntCharacter(const TVector3& position, TEntityDescription* description, uint32_t id)
    : TEntCharacter(position, kIdentity, description, id) {}

TEntCharacter::~TEntCharacter() {
    // The actions are cleared while the animation and the queue object still exist, so whatever an
    // action does as it ends finds both in place.
    mActionQueue->Clear(2);
    DestroyAnimation();
    mActionQueue.reset();
    delete mRoute;
    for (TEntItem* item : mInventory) {
        // An item may outlive its carrier through other references, so it gets its own render
        // state back before this reference goes.
        if (mItemsWearLentState) item->RestoreRenderState();
        item->Release();
    }
    mInventory.clear();
    DropTarget();
    // Attackers keep a reference on their target, so none is left here.
    if (mStaticTarget) mStaticTarget->Release();
    if (mHoldingTrap) mHoldingTrap->Release();
    if (mTortureObject) mTortureObject->Release();
    RemoveTagIndicator();
    ReleaseFireEffects();
    Remove(Characters(), this);
    Remove(Buckets()[GetEntityID() & 63], this);
}

// The type check is what makes the static cast valid. Callers have to expect null, both for no
// description and for one of another type.
const TEntCharacterDescription* TEntCharacter::GetCharacterDescription() const {
    return mDescription && mDescription->IsOfType(3) ? static_cast<const TEntCharacterDescription*>(mDescription)
                                                     : nullptr;
}

void TEntCharacter::AddToGame(TPlayer* player) {
    TEntItem::AddToGame(player);
    CreateAnimation();
    // Characters live frame by frame, with a model or without one.
    LinkProcessList(this);
    mLastPosition = mPosition;
    // The radius of the circle walked at reference speed is speed divided by turn rate: speed 2
    // and rate 4 give 0.5, stored squared as 0.25. A rate of about zero gives 0, which
    // StepDirectMoveOnce takes as no limit.
    mTurnRadiusSq =
        mMovingTurnRate > 1e-15f ? (mReferenceSpeed / mMovingTurnRate) * (mReferenceSpeed / mMovingTurnRate) : 0.0f;
    mSteering.reset(new TSteeringCombiner);
    mSteering->AddBehaviour(new TSeekBehaviour, 1.0f);
    // A loaded character's check goes on as it was saved.
    if (mScaleCheckLoaded)
        mScaleCheckLoaded = false;
    else
        RestartScaleCheck();
    if (mName.IsEmpty()) ChooseName();
    const TEntCharacterDescription* description = GetCharacterDescription();
    // Characters of a saved game are not armed here. While a level is being read, only the ID is
    // noted, and Give does the arming later.
    if (description && !IsLoadingSavedGame()) {
        if (gStartingWeaponsDeferred)
            DeferredArmed().push_back(GetEntityID());
        else
            GiveStartingWeapons();
    }
    // A record's own modifiers hold once; a later return to the game starts
    // from the description's again.
    if (description && !mModifiersLoaded)
        for (int index = 0; index < 3; ++index) mModifiers[index] = description->GetModifier(index);
    mModifiersLoaded = false;
    // A character that joins during an alert takes on the present status at once; without a player
    // it starts from 0.
    OnAlertStatusChanged(GetPlayer() ? GetPlayer()->GetAlertStatus() : 0);
}

// Each weapon is made in the hand, made current and then stowed, so the next one finds the hand
// free. The last weapon made stays the current one, unless stowing it puts it on the ground, which
// clears the current weapon.
void TEntCharacter::GiveStartingWeapons() {
    const TEntCharacterDescription* description = GetCharacterDescription();
    if (!description) return;
    for (uint32_t weaponID : description->mWeaponIDs) {
        TEntItem* weapon = CreateItemInHand(weaponID);
        if (!weapon) continue;
        SetCurrentWeapon(weapon);
        StowHeldItem(weapon);
    }
}

// While this object lives, or until Give is called, AddToGame notes characters instead of arming
// them. IDs left over from before are thrown away.
TStartingWeaponsDeferral::TStartingWeaponsDeferral() {
    gStartingWeaponsDeferred = true;
    DeferredArmed().clear();
}

// Characters still waiting here get no weapons, so Give has to be called before the object goes
// out of scope, as when loading succeeded.
TStartingWeaponsDeferral::~TStartingWeaponsDeferral() {
    gStartingWeaponsDeferred = false;
    DeferredArmed().clear();
}

void TStartingWeaponsDeferral::Give() {
    // The flag goes down first, so a character added while the weapons are given out is armed at
    // once and not put on a list that nobody reads again.
    gStartingWeaponsDeferred = false;
    std::vector<uint32_t> armed;
    // The list is taken out of the shared variable, so nothing called from the loop can change it
    // under the iteration.
    armed.swap(DeferredArmed());
    for (uint32_t id : armed)
        if (auto* character = dynamic_cast<TEntCharacter*>(FindEntity(id)); character && !character->IsDestroyed())
            character->GiveStartingWeapons();
}

// An empty desired name gets a generated one, chosen with 0 for female and 1 otherwise, also
// without a description. A name containing ".nam" is taken as a name list to draw from, and
// anything else is used as it stands.
void TEntCharacter::ChooseName() {
    const TEntCharacterDescription* description = GetCharacterDescription();
    const char* desired = description ? description->mDesiredName.GetData() : "";
    if (!desired[0])
        mName = GetCharacterNameLists().GenerateCharacterName(description && description->mIsFemale ? 0 : 1);
    else if (std::strstr(desired, ".nam"))
        mName = GetCharacterNameLists().GetNameFromList(desired);
    else
        mName = desired;
}

void TEntCharacter::Process() {
    if (mWaitingBitLoaded) {
        // The marker is cleared with the flag, so a waiting flag set later in play is left alone.
        mWaitingBitLoaded = false;
        ClearMovementFlags(kMoveWaiting);
    }
    // This is zero or nearly so when game time stands still; the checks on dt below then skip the
    // direct step and the division for the velocity.
    float dt = GetGameTimer().GetFrameStepSeconds();
    // A direct step checks the sensors itself; any other movement is checked
    // at the end of the frame.
    bool stepped = IsActive() && mMovingDirectly && dt >= 1e-15f;
    if (stepped) StepDirectMove(dt);
    {
        TAnimationOwnerScope animating(this);
        TEntItem::Process();
    }
    ProcessRoute();
    if (dt > 1e-15f && !IsCarried()) {
        // Speed comes from the distance really covered, so it includes routes and actions of the
        // frame before: 0.1 units in 0.05 seconds is 2 units per second. A carried character keeps
        // its old value, as its position is not its own doing.
        mVelocity = (mPosition - mLastPosition) * (1.0f / dt);
        if (!IsActive()) mVelocity = TVector3(0.0f, 0.0f, 0.0f);
    }
    UpdateAnimation(dt);
    // The state is asked again before the later steps because an earlier one, such as recovering
    // or an action, may end it.
    if (IsActive()) {
        UpdateIncapacitatedOrderIfNeeded();
        if (!IsInteracting()) CheckScales();
        if (IsActive() && mIsIncapacitated) Recover(dt);
        if (IsActive()) mActionQueue->Process();
        if (IsActive()) UpdateFire();
    }
    if (IsInteracting()) EndFinishedInteraction();
    UpdateTransform();
    StampRoomLighting();
    if (!IsDestroyed() && !mIsIncapacitated && !mIsCaptured) UpdateCombat();
    UpdateItemAttachments();
    if (!stepped) CheckSensors();
    FollowFeedbackSound();
    // Taken after everything that moves the character this frame, since the next frame measures
    // its velocity from here.
    mLastPosition = mPosition;
    UpdateGridBuckets();
}

void TEntCharacter::StampRoomLighting() {
    if (!IsActive()) return;
    TGridTile* tile = WorldToTile(mPosition);
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    if (TRoomLighting* lighting = room ? room->GetLighting() : nullptr) lighting->StampFrame();
}

// Keeps the order for an incapacitated character in being. A new one is made on request, or when
// the stored ID no longer finds an order.
void TEntCharacter::UpdateIncapacitatedOrderIfNeeded() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    TMinionOrder* order = mIncapacitatedOrderID ? manager->FindOrder(int32_t(mIncapacitatedOrderID)) : nullptr;
    auto* held = FindIncapacitatedOrder();
    // A captive gives up its captured state only if its order can be replaced, it is in the game,
    // it uses no object and it has no imprisonment action; the request below then makes a new
    // order.
    if (mIsCaptured && held && IsInGame() && !IsInteracting() && held->CanBeReplaced(this) &&
        !FindActionOfType(kActionImprisoned)) {
        SetCaptured(false);
        mResetIncapacitatedOrder = true;
    }
    if (mResetIncapacitatedOrder || (mIsIncapacitated && !order)) UpdateIncapacitatedOrder();
}

void TEntCharacter::UpdateGridBuckets() {
    bool wanted = IsActive() && IsInGame() && !IsDestroyed() && !IsCarried();
    // The old buckets are left before joining again, both when the character no longer belongs
    // there and when it has moved from the position they hold.
    if (IsInGridBuckets() && (!wanted || !(GetGridBucketPosition() == mPosition))) LeaveGridBuckets();
    if (wanted) JoinGridBuckets();
}

void TEntCharacter::Destroy() {
    if (IsDestroyed()) return;
    if (IsBurning()) SetOnFire(false);
    ReleaseFireEffects();
    EndCharacterStateIndicator(this);
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        if (TMinionOrder* order = mIncapacitatedOrderID ? manager->FindOrder(int32_t(mIncapacitatedOrderID)) : nullptr)
            order->Cancel();
    mIncapacitatedOrderID = 0;
    // The object in use lets go of its slot now: it must not keep a
    // character that is freed.
    EndInteractionNow();
    LeaveGridBuckets();
    mCharacterTag = 0;
    Incapacitate(kIncapacitatedForced);
    // The actions go before the items. The loop below ends because each drop takes its item off
    // the list, and it works from the back as the list shrinks.
    ClearActions(2);
    while (!mInventory.empty()) DropInventoryItem(mInventory.back());
    DropTarget();
    RemoveTagIndicator();
    ReleaseHeldObjects();
    ReleaseQuadReservation();
    FreeCoverSlots();
    SetHoldingTrap(nullptr);
    DestroyAnimation();
    // The base class comes last, so the steps above still work on a character that is not yet
    // destroyed.
    TEntItem::Destroy();
}

void TEntCharacter::SetPosition(const TVector3& position) {
    TEntItem::SetPosition(position);
    // Moving the last position along keeps a jump from being read as a huge velocity in the next
    // frame.
    mLastPosition = position;
}

void TEntCharacter::AddToWorld() {
    TEntItem::AddToWorld();
    // Pocketed items stay out of the world even when their carrier enters it.
    for (TEntItem* item : mInventory)
        if (item->GetCarryState() != kCarriedPocket && item->IsVisiblyCarried()) item->AddToWorld();
}

void TEntCharacter::RemoveFromWorld() {
    TEntItem::RemoveFromWorld();
    for (TEntItem* item : mInventory) item->RemoveFromWorld();
}

void TEntCharacter::ResetLighting() {
    TEntItem::ResetLighting();
    for (TEntItem* item : mInventory) item->ResetLighting();
}

void TEntCharacter::SetLighting(TLightingBase* lighting, bool force) {
    TEntItem::SetLighting(lighting, force);
    for (TEntItem* item : mInventory) item->SetLighting(lighting, force);
}

void TEntCharacter::SaveRenderState() {
    TEntItem::SaveRenderState();
    for (TEntItem* item : mInventory) item->SaveRenderState();
}

void TEntCharacter::RestoreRenderState() {
    TEntItem::RestoreRenderState();
    for (TEntItem* item : mInventory) item->RestoreRenderState();
    mItemsWearLentState = false;
}

void TEntCharacter::SetRenderState(TRenderState* state) {
    TEntItem::SetRenderState(state);
    for (TEntItem* item : mInventory) item->SetRenderState(state);
    // Remembered so that an item leaving the inventory, by a drop or with the character's end,
    // gets its own state back.
    mItemsWearLentState = true;
}

// A character announces every call, not only a change of the flag.
void TEntCharacter::MarkAddedToGame() {
    TEntItem::MarkAddedToGame();
    PostGameEvent(TGameEvent(EVENT_CHARACTER_INGAME, this, nullptr));
}

void TEntCharacter::MarkRemovedFromGame() {
    TEntItem::MarkRemovedFromGame();
    PostGameEvent(TGameEvent(EVENT_CHARACTER_OUTOFGAME, this, nullptr));
    ReleaseQuadReservation();
}

void TEntCharacter::SetCounted(bool counted) {
    if (counted == IsCounted()) return;
    // The base class takes the new value first, because PostValidityEvent reads it to choose which
    // event to post.
    TEntItem::SetCounted(counted);
    PostValidityEvent();
}

void TEntCharacter::PostValidityEvent() {
    PostGameEvent(
        TGameEvent(IsCounted() ? EVENT_CHARACTER_BECOMING_VALID : EVENT_CHARACTER_BECOMING_INVALID, this, nullptr));
}

float TEntCharacter::WeightedRating(const float* weights) {
    float rating = TEntItem::WeightedRating(weights);
    // A character rated zero or less is not lifted by its gear. Otherwise items in hand or in
    // sight add to it: a body of 10, a weapon of 3 in hand and a pocketed item of 5 make 13.
    if (rating <= 0.0f) return rating;
    for (TEntItem* item : mInventory) {
        int32_t state = item->GetCarryState();
        if (state == kCarriedHand || state == kCarriedVisible) rating += item->WeightedRating(weights);
    }
    return rating;
}

// --- Movement ---

void TEntCharacter::SetMovementFlags(uint32_t bits) {
    mMovementFlags |= bits;
    UpdateMoveMode();
}

void TEntCharacter::ClearMovementFlags(uint32_t bits) {
    mMovementFlags &= ~bits;
    UpdateMoveMode();
}

// The first match wins. With 0x01 and 0x20 both set the character walks, though 0x20 alone would
// make it panic; a bit that none of the masks names means running.
void TEntCharacter::UpdateMoveMode() {
    if (mMovementFlags & 0x205)
        mMoveMode = kMoveModeWalking;
    else if (mMovementFlags & 0xE0)
        mMoveMode = kMoveModePanicking;
    else if (mMovementFlags & kMoveDancing)
        mMoveMode = kMoveModeDancing;
    else if (mMovementFlags)
        mMoveMode = kMoveModeRunning;
    else
        mMoveMode = kMoveModeWalking;
    // The plain speed is set here, so a bias from SetRunSpeedBias lasts until the movement flags
    // are next set or cleared.
    mMoveSpeed = mMoveMode >= kMoveModeRunning ? 4.0f : 2.0f;
}

void TEntCharacter::SetRunSpeedBias(int bias) {
    mLateness = bias;
    // Starting from the plain speed keeps repeated calls from adding up. Only the sign of the bias
    // counts: running gives 4.5, 4 or 3.5, and walking 2.5, 2 or 1.5.
    mMoveSpeed = mMoveMode >= kMoveModeRunning ? 4.0f : 2.0f;
    if (bias > 0) mMoveSpeed += 0.5f;
    if (bias < 0) mMoveSpeed -= 0.5f;
}

void TEntCharacter::MoveDirectlyTo(const TVector3& point) {
    mTurnOnly = false;
    mDirectTarget = point;
    // Read before the flag is set below: a character already in direct movement carries on in a
    // curve towards the new point, while one at rest first turns on the spot.
    mDirectMoveMoving = mMovingDirectly;
    mMovingDirectly = true;
}

// Turns without leaving the spot; StepDirectMoveOnce ends it once the heading fits.
void TEntCharacter::TurnToFace(const TVector3& point) {
    mTurnOnly = true;
    mDirectTarget = point;
    mDirectMoveMoving = false;
    mMovingDirectly = true;
}

void TEntCharacter::CancelDirectMove() {
    mMovingDirectly = false;
    mTurnOnly = false;
}

void TEntCharacter::MoveTo(const TVector3& point, float stayDuration) {
    CancelDirectMove();
    mRoute->Clear();
    mRoute->AddStep(new TGoToStep(point, stayDuration));
}

void TEntCharacter::StopMoving() {
    CancelDirectMove();
    mRoute->Clear();
}

TVector3 TEntCharacter::GetMoveTarget() const {
    if (mMovingDirectly) return mDirectTarget;
    // The character's own position is the answer when the route does not supply a target.
    TVector3 target = mPosition;
    mRoute->GetMoveTarget(target);
    return target;
}

bool TEntCharacter::HasPath() const { return mRoute->GetFirstChild() != nullptr; }

bool TEntCharacter::RoutePassesArea(const TGridArea* area) { return mRoute->UsesArea(*this, area); }

float TEntCharacter::GetRouteTimeLeft() const { return mRoute->GetTimeToChunkEnd(); }

void TEntCharacter::ProcessRoute() {
    // A failed route first clears the actions and plays the stuck animation, unless an object is
    // in use, and then the character goes back to idle.
    if (mRoute->Update(*this) == RouteFailed) {
        OnRouteFailed();
        ResetToIdle();
    }
}

void TEntCharacter::OnRouteFailed() {
    ClearActions(0);
    if (!IsInteracting()) QueueAction(new TCEntityActionAnim(GetActionAnimIDs().Stuck, 0), 0);
}

// Undoes SetHeading and holds for a pure turn about the vertical axis. The result can lie outside
// -pi to pi, so differences have to go through WrapAngle.
float TEntCharacter::GetHeading() const { return 2.0f * std::atan2(mOrientation.z, mOrientation.w); }

void TEntCharacter::SetHeading(float heading) {
    mOrientation = TQuaternion(std::cos(heading * 0.5f), 0.0f, 0.0f, std::sin(heading * 0.5f));
}

int TEntCharacter::GetFacingOctant() const {
    // Rounds to the nearest eighth of a turn. A heading of -pi/2 gives -2, which the double modulo
    // below turns into 6, as % keeps the sign in C++.
    int octant = static_cast<int>(std::lround(GetHeading() / (kPi / 4.0f)));
    return ((octant % 8) + 8) % 8;
}

void TEntCharacter::StepDirectMove(float dt) {
    if (dt < 1e-15f) return;
    StepDirectMoveOnce(dt);
    CheckSensors();
}

// Works in two phases. At rest the character turns on the spot until it faces the target; after
// that each step bends along an arc for as long as it has to turn and goes straight for the rest.
void TEntCharacter::StepDirectMoveOnce(float dt) {
    TVector3 velocity(0.0f, 0.0f, 0.0f);
    if (mSteering) {
        mSteering->Combine(velocity, *this);
    } else {
        // Before AddToGame there is no combiner, so a plain seek stands in.
        TSeekBehaviour seek;
        std::vector<TSteeringVector> out;
        if (seek.ComputeVectors(*this, out)) velocity = out.front().mVector;
    }
    TVector3 d = velocity * dt;
    // The step is the whole length of the seek's vector, its height part
    // included: the seek points at the target in 3D, so over ground alone a
    // target on another floor height would be closed in on ever more slowly
    // and never reached.
    float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With x before y, heading 0 points along +y and pi/2 along +x, matching the sine and cosine
    // used for the step below.
    float desired = std::atan2(d.x, d.y);
    float current = GetHeading();
    float error = WrapAngle(desired - current);
    if (!mDirectMoveMoving) {
        // Turning on the spot is twice as fast with a combat target. At 3 radians per second and
        // 0.05 seconds the limit is 0.15: an error of 0.1 is closed at once, one of 1 is cut by
        // 0.15.
        float rate = mStandingTurnRate * dt * (mTarget ? 2.0f : 1.0f);
        if (std::fabs(error) <= rate) {
            SetHeading(desired);
            if (mTurnOnly)
                CancelDirectMove();
            else
                mDirectMoveMoving = true;
        } else {
            SetHeading(current + (error > 0.0f ? rate : -rate));
        }
        // No ground is covered in the frame that ends the turn; walking starts with the next step.
        return;
    }
    float turnStep = dt * mMovingTurnRate * (mMoveMode >= kMoveModeRunning ? 2.0f : 1.0f);
    float excess = 0.0f;
    // A turn radius of 0 allows any turn: no limit from the circle.
    float c = mTurnRadiusSq > 0.0f ? 1.0f - (d.x * d.x + d.y * d.y) / (2.0f * mTurnRadiusSq) : -1.0f;
    // By the law of cosines, c is the cosine of the angle a step spans on the turning circle. Half
    // that angle is the heading error the circle can absorb: a step of 0.1 with a squared radius
    // of 0.25 gives c = 0.98 and about 0.1 radians. At -1 or below the step is at least as long as
    // the diameter, so there is no limit.
    if (c > -1.0f) {
        float half = std::acos(std::min(c, 1.0f)) * 0.5f;
        if (std::fabs(error) > half) {
            TCEntityAction* action = GetCurrentAction();
            bool arrivesBy = action && (action->GetType() == kActionMoveNoChecks ||
                                        (action->GetType() == kActionMoveTo &&
                                         TVector3::GetDistSq2d(static_cast<TCEntityActionMoveTo*>(action)->GetTarget(),
                                                               mDirectTarget) < 1.0f));
            // The part of the error beyond what the circle absorbs has to be turned first, and
            // that costs distance.
            excess = std::fabs(error) - half;
            if (excess > turnStep) {
                // The excess takes the whole turn for this frame. Nearer than 2 units, or from 6
                // units on, the character turns without walking. In between, a move that ends at
                // this point slows with the squared distance, a quarter of the step at 3 units,
                // and others keep their full step.
                excess = turnStep;
                float t2 = TVector3::GetDistSq2d(mPosition, mDirectTarget);
                if (t2 < 4.0f || t2 >= 36.0f)
                    dist = 0.0f;
                else if (arrivesBy)
                    dist = dist * t2 / 36.0f;
            } else {
                // Distance shrinks by the share of the turn spent on the excess: 0.05 out of 0.2
                // leaves three quarters. The divisor cannot be zero here, because a positive
                // excess would then have taken the other branch.
                dist = dist * (turnStep - excess) / turnStep;
            }
        }
    }
    float signedExcess = error < 0.0f ? -excess : excess;
    // While the character moves, the excess is paid out of the frame's turn, and only the
    // remainder bends the path.
    if (dist > 0.0f) turnStep -= excess;
    float theta = std::clamp(error, -turnStep, turnStep);
    // The arc is the part of the distance covered while turning. With 0.2 to go, an error of 0.05
    // and a turn limit of 0.2, the arc is 0.05 and the other 0.15 is walked straight.
    float arc = turnStep <= 1e-15f ? 0.0f : dist * std::min(std::fabs(error), turnStep) / turnStep;
    float mid = current + signedExcess + theta * 0.5f;
    // The straight line between the ends of an arc with radius arc / theta. For a tiny theta the
    // arc itself is used, which avoids dividing by zero.
    float chord = arc < 1e-15f ? 0.0f : (std::fabs(theta) < 1e-15f ? arc : 2.0f * std::sin(theta * 0.5f) * arc / theta);
    TVector3 p(mPosition.x + chord * std::sin(mid), mPosition.y + chord * std::cos(mid), mPosition.z);
    float heading = current + signedExcess + theta;
    SetHeading(heading);
    float rest = dist - arc;
    // Squares are compared to save a root. A straight part that would reach or pass the target
    // puts the character exactly on it and ends the move, so it cannot swing back and forth around
    // the point. The height is left as it was.
    if (rest * rest < TVector3::GetDistSq2d(p, mDirectTarget)) {
        mPosition = TVector3(p.x + rest * std::sin(heading), p.y + rest * std::cos(heading), p.z);
    } else {
        CancelDirectMove();
        mPosition = TVector3(mDirectTarget.x, mDirectTarget.y, mPosition.z);
    }
}

void TEntCharacter::SetHoldingTrap(TEntity* trap) {
    if (trap == mHoldingTrap) return;
    // The new trap gets its reference before the old one is let go. Setting the same trap again
    // returns above, so the count stays even; null just gives the reference back.
    if (trap) trap->AddRef();
    if (mHoldingTrap) mHoldingTrap->Release();
    mHoldingTrap = trap;
}

void TEntCharacter::DisableBehaviour() {
    // A count and not a flag, so that several causes can overlap; only the first of them stops the
    // character.
    if (mBehaviourDisabledCount == 0) {
        StopMoving();
        ClearActions(0);
        // A character that cannot be commanded is not left selected.
        if (TSelectionManager* selection = GetSelectionManager()) selection->Deselect(this);
    }
    ++mBehaviourDisabledCount;
}

// Gets a character out of a solid tile by putting a move to a nearby free tile ahead of its other
// actions. Null means nothing was queued: it does not stand in a solid tile, or no free one was
// found.
TGridTile* TEntCharacter::StepOffBlockedTile() {
    TGridTile* tile = WorldToTile(mPosition);
    if (!tile || !tile->IsSolid()) return nullptr;
    TGridTile* free = GetWorldGrid().FindNearestFreeTile(mPosition, tile->mCentre, 2);
    if (!free) return nullptr;
    QueueActionFirst(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 1);
    return free;
}

void TEntCharacter::ForgetSensorWhenDue() {
    // A captive does not forget by time.
    if (mIsCaptured) return;
    if (Now() >= mSensorForgetTime) {
        mSensorForgetTime = Now() + kSensorForgetWait;
        mLastSensorID = 0;
    }
}

TEntity* TEntCharacter::GetLastSensor() const {
    // Looking the sensor up by ID means that one already gone simply yields null.
    TEntity* sensor = mLastSensorID ? FindEntity(mLastSensorID) : nullptr;
    return sensor && !sensor->IsDestroyed() ? sensor : nullptr;
}

// True only for a sensor that is news. Noticed at 0 seconds, the same one gives false at 3
// seconds, without extending the wait, and true again at 5 seconds because it has been forgotten
// by then. A captive stays with false.
bool TEntCharacter::NoticeSensor(TEntity* sensor) {
    ForgetSensorWhenDue();
    if (!sensor || sensor->GetEntityID() == mLastSensorID || sensor == GetAvoidingSensor()) return false;
    mLastSensorID = sensor->GetEntityID();
    mLastSensorNoticed = true;
    mSensorForgetTime = Now() + kSensorForgetWait;
    return true;
}

bool TEntCharacter::CanReach(const TVector3& point) const {
    return GetWorldGrid().ArePositionsConnected(mPosition, point, GetAccessLevel());
}

bool TEntCharacter::CanReachDepot(int accessLevel) const {
    TGridTile* tile = HasWorldGrid() ? WorldToTile(mPosition) : nullptr;
    // With nothing to judge by, neither grid, tile nor free tile nearby, the answer is yes.
    if (!tile) return true;
    // A solid tile has no useful connections of its own, so the question is asked from the nearest
    // free one.
    if (tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(mPosition, mPosition, kFreeTileAroundRadius);
    return !tile || GetWorldGrid().IsAnyDepotReachable(tile->mCentre, accessLevel);
}

void TEntCharacter::ReserveQuadAt(const TVector3& point) {
    // A character holds one reservation at a time, so the old one is given back first, even if the
    // new point turns out to have no tile.
    ReleaseQuadReservation();
    TGridTile* tile = WorldToTile(point);
    if (!tile) return;
    tile->ReserveQuadAt(point);
    mQuadReservation = point;
    mHasQuadReservation = true;
}

void TEntCharacter::ReleaseQuadReservation() {
    if (!mHasQuadReservation) return;
    // The remembered point finds the same quad again, wherever the character has gone since.
    if (TGridTile* tile = WorldToTile(mQuadReservation)) tile->ReleaseQuadAt(mQuadReservation);
    mHasQuadReservation = false;
}

// --- Carried items ---

void TEntCharacter::SetItemForcesWalk(TEntItem* item, bool set) {
    if (!item->ForcesWalkMode()) return;
    if (set)
        SetMovementFlags(kMoveItemForcesWalkSpeed);
    else
        ClearMovementFlags(kMoveItemForcesWalkSpeed);
}

// A pocket hides a visibly carried item: out of the world and not attached,
// until it is taken in hand or put down.
void TEntCharacter::AddInventoryItem(TEntItem* item, uint32_t animationID, int32_t state) {
    // The reference belongs to the list entry and is given back by DropInventoryItem or the
    // destructor. The item must not be in the list already, as it would get a second entry.
    item->AddRef();
    mInventory.push_back(item);
    item->SetHolder(this, state);
    if (state == kCarriedPocket) {
        if (item->IsVisiblyCarried()) item->RemoveFromWorld();
    } else if (state == kCarriedVisible || state == kCarriedHand) {
        AttachItem(item, animationID);
        if (state == kCarriedHand) SetItemForcesWalk(item, true);
    }
    if (item->IsVisiblyCarried()) item->UpdateTransform();
}

// The item moves from its not-in-use bone (or the pocket) to the hand: its
// attachment is made again for the hand.
void TEntCharacter::TakeItemInHand(TEntItem* item) {
    if (!IsCarrying(item) || item->GetCarryState() == kCarriedHand) return;
    // Detached while the item still counts as carried in sight, before its state changes to the
    // hand.
    if (item->GetCarryState() == kCarriedVisible) DetachItem(item);
    if (item->GetCarryState() == kCarriedPocket && item->IsVisiblyCarried()) item->AddToWorld();
    item->SetHolder(this, kCarriedHand);
    SetItemForcesWalk(item, true);
    AttachItem(item, 0);
}

void TEntCharacter::StowHeldItem(TEntItem* item) {
    // Only an item in the hand can be stowed, so a call for one already put away does nothing.
    if (!IsCarrying(item) || item->GetCarryState() != kCarriedHand) return;
    DetachItem(item);
    SetItemForcesWalk(item, false);
    // Only an item that names a bone to hang on while not in use stays in
    // sight; the rest go into a pocket when they fit, else to the ground.
    const TEntItemDescription* description = item->GetItemDescription();
    if (description && description->mHasNotInUseBone) {
        item->SetHolder(this, kCarriedVisible);
        AttachItem(item, 0);
    } else if (item->FitsInPocket()) {
        item->SetHolder(this, kCarriedPocket);
        if (item->IsVisiblyCarried()) item->RemoveFromWorld();
    } else {
        DropInventoryItem(item);
    }
}

// Takes an item off the character and lays it on the ground, or destroys it when its description
// does not allow dropping. An item that is not carried is ignored.
void TEntCharacter::DropInventoryItem(TEntItem* item) {
    auto found = std::find(mInventory.begin(), mInventory.end(), item);
    if (found == mInventory.end()) return;
    // Keeps the item alive to the end of the method, through the detaching and the release of the
    // inventory's own reference.
    item->AddRef();
    DetachItem(item);
    // The end of an item's animation attachment puts the item down itself.
    if (!IsCarrying(item)) {
        item->Release();
        return;
    }
    // A character or a projectile keeps what it plays (a body lies as it was
    // put down); anything else stops.
    if (!item->IsKindOf(ET_Character) && !item->IsKindOf(ET_Projectile)) item->StopAllAnimations();
    item->DropSpecialEffects();
    if (item->IsVisiblyCarried() && item->GetCarryState() == kCarriedPocket) item->AddToWorld();
    // Both checks on the carry state have to come before SetHolder resets it.
    if (item->GetCarryState() == kCarriedHand) SetItemForcesWalk(item, false);
    item->SetHolder(nullptr, 0);
    TVector3 drop = mPosition;
    TQuaternion turn = mOrientation;
    // An item with a pick-up dummy is put down so that the dummy lies where
    // the character stands.
    THotspot* hotspot =
        item->GetDescription() ? item->GetDescription()->FindHotspot(GetActionAnimIDs().PosDummyPickUpItem) : nullptr;
    if (hotspot) {
        const TQuaternion& rotation = hotspot->mOrientation;
        // Negating x, y and z inverts the dummy's rotation. Placed with this turn, the dummy faces
        // as the character does, and taking off its rotated offset puts it at the character's
        // position: without rotation, a dummy at x = 0.2 shifts the item by -0.2.
        turn = mOrientation * TQuaternion(rotation.w, -rotation.x, -rotation.y, -rotation.z);
        drop = drop - turn * hotspot->mPosition;
    }
    TGridTile* tile = WorldToTile(drop);
    // A captive put down in its cell stays where the cell holds it.
    bool inCell = item->IsKindOf(ET_Character) && tile && tile->GetOccupantOfType(ET_HoldingCell);
    if (tile && tile->IsSolid() && !inCell) {
        // The nearest free tile centre of the 3 x 3 around the wall.
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        // Rows are tried from the lowest and equal distances keep the first tile found. With no
        // free tile around, the drop point stays where it is.
        float best = FLT_MAX;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                TGridTile* other = GetWorldGrid().GetTile(column + dx, row + dy);
                if (!other || other->IsSolid()) continue;
                TVector3 offset = other->mCentre - drop;
                float distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
                if (distance < best) best = distance, drop = other->mCentre;
            }
        }
    }
    if (!item->IsKindOf(ET_Projectile)) item->SetPosOrient(drop, turn);
    // Searched again, because the calls since the first search may have changed the list and made
    // that iterator invalid.
    mInventory.erase(std::find(mInventory.begin(), mInventory.end(), item));
    if (mItemsWearLentState) item->RestoreRenderState();
    // Lighting the character pinned on its items (a damage flash's tint;
    // Die drops the weapons inside the killing blow's flash) is the
    // character's: the item on the floor lights as its place does.
    if (IsLightingPinned()) item->ResetLighting();
    // Done after the item has left the list, so that choosing a new weapon cannot pick this one
    // again.
    if (item == mCurrentWeapon) {
        SetCurrentWeapon(nullptr);
        // Still fighting: another weapon, when there is one.
        if (mTarget) SelectWeapon();
    }
    const TEntItemDescription* description = item->GetItemDescription();
    if (description && !description->mItemCanBeDropped) item->Destroy();
    // Gives back the inventory's reference; the one taken at the start still covers the transform
    // update before the last release.
    item->Release();
    if (item->IsVisiblyCarried()) item->UpdateTransform();
    item->Release();
}

// Empties the hands of all but one item type, either at once or through queued actions. An
// immediate call stows and pays no heed to the drop argument.
void TEntCharacter::PutAwayHeldItems(bool immediately, bool drop, int32_t keptItemType) {
    // Collected first, because stowing can drop an item and so change mInventory during a loop
    // over it.
    std::vector<TEntItem*> held;
    for (TEntItem* item : mInventory)
        if (item->GetCarryState() == kCarriedHand && item->GetItemType() != keptItemType) held.push_back(item);
    for (TEntItem* item : held) {
        if (immediately)
            StowHeldItem(item);
        else if (drop)
            QueueAction(new TCEntityActionDropItem(item), 1);
        else
            QueueAction(new TCEntityActionPutAwayItem(item), 1);
    }
    if (keptItemType == kNoKeptItemType && immediately) mCombatState = 0;
}

bool TEntCharacter::IsCarrying(const TEntItem* item) const {
    return std::find(mInventory.begin(), mInventory.end(), item) != mInventory.end();
}

// With several items of the type, the one taken up first is returned.
TEntItem* TEntCharacter::FindInventoryItem(int32_t itemType) const {
    for (TEntItem* item : mInventory)
        if (item->GetItemType() == itemType) return item;
    return nullptr;
}

bool TEntCharacter::HasNoVisibleHeldItem() const {
    // An item in hand without a clump shows nothing, so it does not count.
    for (TEntItem* item : mInventory)
        if (item->GetCarryState() == kCarriedHand && item->IsVisiblyCarried() && item->GetClump()) return false;
    return true;
}

TEntItem* TEntCharacter::CreateItemInHand(uint32_t descriptionID) {
    TEntity* created = CreateEntity(descriptionID, mPosition, kIdentity, NewEntityID());
    auto* item = dynamic_cast<TEntItem*>(created);
    if (!item) {
        // An entity that is not an item cannot be held, so the reference from its creation is
        // given back here.
        if (created) created->Release();
        return nullptr;
    }
    // The game keeps the creator's reference: Destroy gives it back.
    item->AddToGame(GetPlayer());
    AddInventoryItem(item, 0, kCarriedHand);
    return item;
}

// The pointer takes no reference: the weapon lives through its inventory entry, which is why
// dropping it has to clear it here. Any call restarts the combat phase, and null also lifts the
// weapon lock and ends the combat state.
void TEntCharacter::SetCurrentWeapon(TEntItem* weapon) {
    mCombatPhase = 0;
    mCurrentWeapon = weapon;
    if (!weapon) {
        mWeaponLocked = false;
        mCombatState = 0;
    }
}

/*
 * Runs three henchman abilities that act on an area, each an order whose Process queues moves and
 * animations and returns true once the order may end. The roar does its work in the first Process
 * call; the pound only starts its animation there and strikes from OnAbilityTrigger; the jig
 * dances until a set time while a separate game task throws the grenades. Load sets entity IDs and
 * the grenade countdown aside, and PostLoad turns them into pointers and a running spawner.
 */
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <vector>

IMPLEMENT_ABSTRACT_CLASS_ID(TGrenadeSpawner)
IMPLEMENT_CLASS_DERIVATION_1(TGrenadeSpawner, TGameTask, "AI/Minion/SpecialAbilities/GrenadeJig")

TCVar<float> FeralRoarRadius("FeralRoarRadius", "The radius of the effect", 30.0f);
TCVar<float> FeralRoarStunDuration("FeralRoarStunDuration",
                                   "The duration in seconds that each victim will be stunned for", 5.0f);
TCVar<float> MonkeyPoundRadius("MonkeyPoundRadius", "The radius of the earthquake", 10.0f);
TCVar<float> MonkeyPoundStunDuration("MonkeyPoundStunDuration",
                                     "The duration in seconds that each victim will be stunned for", 10.0f);
TCVar<float> MonkeyPoundHealthDamage("MonkeyPoundHealthDamage", "The damage dealt to each victim", 20.0f);
// Read when a jig is created, so a change leaves the end of a running jig as it was.
TCVar<float> GrenadeJigDuration("GrenadeJigDuration", "The number of seconds a jig will last", 20.0f);
TCVar<float> GrenadeJigMaxDistance("GrenadeJigMaxDistance", "The maximum distance a grenade will be thrown", 30.0f);
TCVar<float> GrenadeJigMinDistance("GrenadeJigMinDistance", "The minimum distance a grenade will be thrown", 10.0f);
TCVar<float> GrenadeJigMaxInterval("GrenadeJigMaxInterval", "The maximum number of seconds between each grenade", 2.0f);
TCVar<float> GrenadeJigMinInterval("GrenadeJigMinInterval", "The minimum number of seconds between each grenade", 1.0f);

namespace {

constexpr int32_t kHealth = 0;

const uint32_t kRoar = TResource::StrToID("roar");
const uint32_t kReactToDynamite = TResource::StrToID("react_to_dynamite");
const uint32_t kPound = TResource::StrToID("pound");
const uint32_t kCossackJig = TResource::StrToID("cossack_jig");

// The centre character may be in the result, so callers compare against it before they hit anyone,
// and take a count above 1 to mean that somebody else was near.
std::vector<TEntCharacter*> CharactersAround(TEntCharacter* centre, float radius) {
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(centre->GetPosition(), radius, ET_Character, found);
    std::vector<TEntCharacter*> characters;
    for (TEntity* entity : found)
        if (auto* character = dynamic_cast<TEntCharacter*>(entity)) characters.push_back(character);
    return characters;
}

// Nulls the caller's pointer, so a second call on the same member does nothing instead of
// destroying the entity twice.
void DestroyEffect(TEntity*& effect) {
    if (!effect) return;
    effect->Destroy();
    effect = nullptr;
}

} // namespace

// --- Feral Roar ---

bool TFeralRoarAbility::Process(TEntMinion* minion) {
    if (mRoared) return true;
    SettleOnFreeQuad(minion);
    PlayAbilityAnim(minion, kRoar);
    mRoared = true;

    std::vector<TEntCharacter*> around = CharactersAround(minion, FeralRoarRadius);
    size_t count = around.size();
    // Runs parallel to around: orders[i] concerns around[i] and is null when that character has no
    // tag. The sharing loop below relies on the common index.
    std::vector<TCheckSecurityCamOrder*> orders(count, nullptr);
    if (count > 1) mRewardEP = GetAbilityReward(kAbility);
    bool anyOrder = false;
    for (size_t i = 0; i < count; ++i) {
        TEntCharacter* character = around[i];
        bool tagged = character->GetCharacterTag() != 0;
        if (tagged) {
            orders[i] = new TCheckSecurityCamOrder(character);
            anyOrder = true;
        }
        if (character != minion && (tagged || character->IsKindOf(ET_Agent))) {
            // Clearing may leave some actions in place; the reaction is queued only when none are
            // left.
            character->ClearActions(0);
            if (!character->HasActions()) PlayAbilityAnim(character, kReactToDynamite);
        }
    }
    if (anyOrder) {
        // The minions near are shared out over the orders in turn.
        size_t cursor = 0;
        for (TEntCharacter* character : around) {
            auto* responder = dynamic_cast<TEntMinion*>(character);
            if (!responder || character->IsKindOf(ET_Henchman)) continue;
            // The cursor carries on from one responder to the next, and each responder tries every
            // slot at most once. With six slots, orders at 1 and 2 and everyone able to respond,
            // the first responder takes 1, the second takes 2, and the third passes 3, 4, 5 and 0
            // and takes 1 again.
            for (size_t tries = 0; tries < count; ++tries) {
                TCheckSecurityCamOrder* order = orders[cursor];
                bool fits = order && TCheckSecurityCamOrder::CanRespond(responder, around[cursor]);
                cursor = (cursor + 1) % count;
                if (fits) {
                    GetMinionOrderManager()->AssignMinion(responder, order);
                    break;
                }
            }
        }
    }
    // An order that no minion took has nobody to carry it out, so it is cancelled here.
    for (TCheckSecurityCamOrder* order : orders)
        if (order && order->GetAssignedMinions().empty()) order->Cancel();
    return false;
}

TError TFeralRoarAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    mRoared = true;
    return result;
}

// --- Monkey Pound ---

TMonkeyPoundAbility::~TMonkeyPoundAbility() {
    DestroyEffect(mFirstEffect);
    DestroyEffect(mSecondEffect);
}

bool TMonkeyPoundAbility::Process(TEntMinion* minion) {
    // Any stage but 0 means that the animation was already queued, in this session or before a
    // save, so the order ends without pounding again.
    if (mAnimationStage != 0) return true;
    SettleOnFreeQuad(minion);
    PlayAbilityAnim(minion, kPound);
    mAnimationStage = 1;
    return false;
}

TEntity* TMonkeyPoundAbility::MakeEffect(TEntMinion* henchman, uint32_t descriptionID) {
    TEntity* effect = CreateEntity(descriptionID, henchman->GetPosition(), henchman->GetOrientation(), NewEntityID());
    if (effect) effect->AddToGame(henchman->GetPlayer());
    return effect;
}

// The first trigger, at stage 1, only makes the dust effect and sets stage 2; the next makes the
// quake and strikes. The stage then stays at 2, so a further trigger strikes again and puts a new
// quake effect in place of the old one.
void TMonkeyPoundAbility::OnAbilityTrigger() {
    if (mAssignedMinions.empty()) return;
    TEntMinion* henchman = mAssignedMinions.front();
    if (mAnimationStage == 1) {
        DestroyEffect(mFirstEffect);
        mFirstEffect = MakeEffect(henchman, kDustDescription);
        mAnimationStage = 2;
        return;
    }
    DestroyEffect(mSecondEffect);
    mSecondEffect = MakeEffect(henchman, kQuakeDescription);
    std::vector<TEntCharacter*> around = CharactersAround(henchman, MonkeyPoundRadius);
    if (around.size() > 1) mRewardEP = GetAbilityReward(kAbility);
    for (TEntCharacter* victim : around) {
        if (victim == henchman) continue;
        // No side or tag is checked, so friendly minions in range are hit as well.
        victim->TakeDamage(MonkeyPoundHealthDamage, kHealth, nullptr, false);
        KnockBackCharacter(victim, victim->GetPosition(), kKnockBack, false);
        victim->QueueActionNext(new TCEntityActionWait(TTime::MakeSecondsFromFloat(MonkeyPoundStunDuration)), 1);
    }
}

TError TMonkeyPoundAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "EffectEntity", "AnimationStage");
        if (key < 0) break;
        if (key == 0) (mLoadedFirstID == 0 ? mLoadedFirstID : mLoadedSecondID) = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mAnimationStage);
    }
    return result;
}

TError TMonkeyPoundAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    if (mSecondEffect) mSecondEffect->WriteIDKey(out, "EffectEntity");
    if (mFirstEffect) mFirstEffect->WriteIDKey(out, "EffectEntity");
    out.SPrintf("AnimationStage=%d\n", mAnimationStage);
    return result;
}

// IDs become pointers only here, after the base class has done its part; a zero ID means that no
// such line was read.
TError TMonkeyPoundAbility::PostLoad() {
    TError result = TSpecialAbilityOrder::PostLoad();
    if (mLoadedFirstID) mFirstEffect = FindEntity(mLoadedFirstID);
    if (mLoadedSecondID) mSecondEffect = FindEntity(mLoadedSecondID);
    mLoadedFirstID = mLoadedSecondID = 0;
    return result;
}

// --- Grenade spawner ---

TGrenadeSpawner::TGrenadeSpawner(TEntMinion* thrower, float secondsUntilNextGrenade)
    : mSecondsUntilNextGrenade(secondsUntilNextGrenade), mThrower(thrower) {
    // Keeps the thrower alive while the task may still read its position; the destructor gives the
    // reference back.
    if (mThrower) mThrower->AddRef();
}

TGrenadeSpawner::~TGrenadeSpawner() {
    if (mThrower) mThrower->Release();
}

TVector3 TGrenadeSpawner::GrenadeTarget(const TVector3& from, uint32_t distanceDraw, uint32_t angleDraw) {
    // The distance is the minimum plus up to the maximum: 10 to 40 with the
    // defaults, as the jig has always thrown.
    float distance = GrenadeJigMinDistance + float(double(distanceDraw) * GrenadeJigMaxDistance * 0x1p-32);
    // The draw spans one full turn, as 2^32 × π / 2^31 is 2π. With the defaults, a distance draw
    // of 0x80000000 and an angle draw of 0x40000000 give 10 + 15 = 25 and π / 2, so the target
    // lies 25 units from the thrower towards negative x.
    float angle = float(double(angleDraw) * 3.14159265358979 * 0x1p-31);
    // (0, d, 0) turned by the angle about the vertical axis.
    return TVector3(from.x - distance * std::sin(angle), from.y + distance * std::cos(angle), from.z);
}

// The countdown is set afresh after a throw, not added to, so one call throws at most one grenade
// however long the frame was.
void TGrenadeSpawner::Process() {
    mSecondsUntilNextGrenade -= GetGameTimer().GetFrameStepSeconds();
    if (mSecondsUntilNextGrenade > 0.0f || !mThrower) return;
    TMTRand& random = GetGameRandom();
    // Locals fix the order of the draws as distance, angle, interval; C++ leaves the evaluation
    // order of call arguments open.
    uint32_t r1 = random.iRand32();
    uint32_t r2 = random.iRand32();
    uint32_t r3 = random.iRand32();
    LaunchProjectile(mThrower, kGrenadeDescription, GrenadeTarget(mThrower->GetPosition(), r1, r2));
    // With the defaults a draw of 0x80000000 gives 1 + 0.5 × (2 - 1) = 1.5 seconds.
    mSecondsUntilNextGrenade =
        GrenadeJigMinInterval + float(double(r3) * (GrenadeJigMaxInterval - GrenadeJigMinInterval) * 0x1p-32);
}

// --- Grenade Jig ---

TGrenadeJigAbility::TGrenadeJigAbility() : mJigEnd(JigEndFromNow()) {}

// Called from the constructor, so the time runs from the creation of the order, not from the
// assignment of a henchman.
TTime TGrenadeJigAbility::JigEndFromNow() {
    return GetGameTimer().GetFrameTime() + TTime::MakeSecondsFromFloat(GrenadeJigDuration);
}

TGrenadeJigAbility::~TGrenadeJigAbility() { EndSpawner(); }

// Any earlier spawner ends first, so the order never keeps two throwing at once. Without a thrower
// or a task manager it is left with none, and the jig goes on without grenades.
void TGrenadeJigAbility::StartSpawner(TEntMinion* thrower, float seconds) {
    EndSpawner();
    if (!thrower || !GetGameTaskManager()) return;
    mSpawner = new TGrenadeSpawner(thrower, seconds);
    mSpawner->AddRef();
}

// Release only gives up this order's reference; SetFinished is what tells the task itself to stop,
// whoever else still holds it.
void TGrenadeJigAbility::EndSpawner() {
    if (!mSpawner) return;
    mSpawner->SetFinished();
    mSpawner->Release();
    mSpawner = nullptr;
}

void TGrenadeJigAbility::OnMinionAssigned(TEntMinion* minion) {
    TSpecialAbilityOrder::OnMinionAssigned(minion);
    StartSpawner(minion, GrenadeJigMaxInterval);
}

bool TGrenadeJigAbility::Process(TEntMinion* minion) {
    // Settled means within 0.01 units of the reserved quad, as 0.0001 is a squared distance.
    // Without this test each call would reserve a quad and queue a walk again.
    bool settled = minion->HasQuadReservation() &&
                   TVector3::GetDistSq2d(minion->GetPosition(), minion->GetQuadReservationPosition()) <= 0.0001f;
    if (!settled) SettleOnFreeQuad(minion);
    // Queued before the time check, so the last call adds a dance too. The reward is set only when
    // the end time is reached.
    PlayAbilityAnim(minion, kCossackJig);
    if (GetGameTimer().GetFrameTime() < mJigEnd) return false;
    mRewardEP = GetAbilityReward(kAbility);
    return true;
}

TError TGrenadeJigAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    // Without a "JigEnd" (an older record) the jig dances its whole time
    // from the load.
    for (int key; (key = MatchKeyword(&filter, 2, "SecondsUntilNextGrenade", "JigEnd")) >= 0;) {
        if (key == 0) ReadKeywordFloat(mLoadedSeconds);
        if (key == 1) mJigEnd = ReadExactGameTimeAge();
    }
    return result;
}

TError TGrenadeJigAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    if (mSpawner)
        out.SPrintf("SecondsUntilNextGrenade=%s\n", ExactFloatText(mSpawner->GetSecondsUntilNextGrenade()).text);
    WriteExactGameTimeAge(&out, "JigEnd", mJigEnd);
    return result;
}

// A zero countdown stands for a record without a spawner, so none is started. A value slightly
// below zero, say -0.01, is kept and the grenade goes in the spawner's first Process; anything
// under -100 is replaced by the longest interval.
TError TGrenadeJigAbility::PostLoad() {
    TError result = TSpecialAbilityOrder::PostLoad();
    if (mLoadedSeconds != 0.0f && !mAssignedMinions.empty())
        StartSpawner(mAssignedMinions.front(),
                     mLoadedSeconds < -100.0f ? float(GrenadeJigMaxInterval) : mLoadedSeconds);
    mLoadedSeconds = 0.0f;
    return result;
}

// The creators ignore the henchman passed to them; an order learns of its minion later, through
// assignment.
void RegisterAreaAttackAbilities() {
    RegisterHenchmanAbilityCreator(TFeralRoarAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TFeralRoarAbility; });
    RegisterHenchmanAbilityCreator(TMonkeyPoundAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TMonkeyPoundAbility; });
    RegisterHenchmanAbilityCreator(TGrenadeJigAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TGrenadeJigAbility; });
}

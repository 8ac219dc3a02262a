/*
 * Runs a trap whose weapon is a live monkey character kept in its box. OnAddedToGame makes the
 * monkey and its items, RefreshAppearance shows it in the seat unless the box is a blueprint, and
 * the phases move it: it climbs out in Drop, hunts in Attack and goes home in WindDown. Update
 * drives the last two, handing the next step to Harass or ReturnToSeat once the monkey's queued
 * actions have run out. The victim is kept as the monkey's static target, and mState holds the
 * step of the harassment, which also stops the phase timer.
 */
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kMonkeyDescriptionID = 201;
// What the monkey holds: two items put in its hand, and one made there.
constexpr uint32_t kMonkeyItems[] = {10080, 10018};
constexpr uint32_t kMonkeyHandItem = 15506;
constexpr int kBodyTypeXL = 6;

// The seat hotspot, looked up in the first monkey box description that has
// it and used for every box.
struct TSeat {
    bool mFound = false;
    THotspot mHotspot;
};

TSeat& Seat() {
    static TSeat seat;
    return seat;
}

// Brings the turn into the range from -pi to pi, so that it goes the short way round. From 3.0 to
// -3.0 the difference is -6.0, and adding a full turn leaves about 0.28.
float SignedAngleBetween(float from, float to) {
    float d = std::fmod(to - from, 6.2831853f);
    if (d > 3.14159265f) d -= 6.2831853f;
    if (d < -3.14159265f) d += 6.2831853f;
    return d;
}

float HeadingTo(const TVector3& from, const TVector3& to) { return std::atan2(to.x - from.x, to.y - from.y); }

float HeadingOf(const TVector3& direction) { return std::atan2(direction.x, direction.y); }

TVector3 InFront(const TEntCharacter* character) {
    float h = character->GetHeading();
    return character->GetPosition() + TVector3(std::sin(h), std::cos(h), 0.0f);
}

bool IsMonkeyInWorld(const TEntCharacter* monkey) { return monkey->GetClump() && monkey->GetClump()->IsInWorld(); }

} // namespace

// The monkey lives as long as its box: a box destroyed or sold takes it and
// what it holds out of the game and the world, so no later save holds it.
TMonkeyInnaBoxBehaviour::~TMonkeyInnaBoxBehaviour() {
    // The inventory is walked in a copy, so the loop holds even if destroying an item changes the
    // list. The last Release gives back the reference taken in OnAddedToGame or PostLoad, so it
    // comes after every other use of the monkey.
    if (!mMonkey) return;
    for (TEntItem* item : std::vector<TEntItem*>(mMonkey->GetInventory())) item->Destroy();
    mMonkey->Destroy();
    mMonkey->Release();
}

uint32_t TMonkeyInnaBoxBehaviour::GetVictimAnimation() { return GetDescription()->mDamageAnimation; }

float TMonkeyInnaBoxBehaviour::GetDropDuration() {
    return ModelAnimationDuration(mTrap, TrapAnimID("monkey_out_of_box"), 0.0f);
}

TEntCharacter* TMonkeyInnaBoxBehaviour::GetVictim() const {
    return mMonkey ? dynamic_cast<TEntCharacter*>(mMonkey->GetStaticTarget()) : nullptr;
}

TVector3 TMonkeyInnaBoxBehaviour::GetSeatPosition() const {
    return Seat().mFound ? EntityLocalToWorld(Seat().mHotspot, *mTrap) : mTrap->GetPosition();
}

TVector3 TMonkeyInnaBoxBehaviour::GetSeatDirection() const {
    return Seat().mFound ? EntityLocalDirectionToWorld(Seat().mHotspot, *mTrap) : mTrap->GetFacing();
}

bool TMonkeyInnaBoxBehaviour::IsMonkeyInSeat() const {
    if (!mMonkey) return false;
    if (TVector3::GetDistSq2d(mMonkey->GetPosition(), GetSeatPosition()) > 0.0001f) return false;
    return std::fabs(SignedAngleBetween(mMonkey->GetHeading(), HeadingOf(GetSeatDirection()))) < 0.001f;
}

void TMonkeyInnaBoxBehaviour::OnAddedToGame() {
    // A set mLoadedMonkey means that the record named a monkey which PostLoad still has to find;
    // making one here too would give the box two.
    if (mMonkey || mLoadedMonkey) return;
    mMonkey = dynamic_cast<TEntCharacter*>(
        CreateEntity(kMonkeyDescriptionID, mTrap->GetPosition(), mTrap->GetOrientation(), NewEntityID()));
    if (!mMonkey) return;
    mMonkey->AddRef();
    TPlayer* owner = mTrap->GetPlayer();
    mMonkey->AddToGame(owner);
    for (uint32_t id : kMonkeyItems) {
        auto* item =
            dynamic_cast<TEntItem*>(CreateEntity(id, mMonkey->GetPosition(), mMonkey->GetOrientation(), NewEntityID()));
        if (!item) continue;
        item->AddToGame(owner);
        mMonkey->AddInventoryItem(item, 0, 3);
    }
    mMonkey->CreateItemInHand(kMonkeyHandItem);
    mMonkey->RemoveFromWorld();
    for (TEntItem* item : mMonkey->GetInventory()) item->MarkRemovedFromGame();
    mMonkey->MarkRemovedFromGame();
    mMonkey->DisableBehaviour();
    if (!Seat().mFound) {
        if (THotspot* hotspot = mTrap->GetDescription()->FindHotspot(TResource::StrToID("pos_dummy_monkeyin"))) {
            Seat().mHotspot = *hotspot;
            Seat().mFound = true;
        }
    }
}

void TMonkeyInnaBoxBehaviour::RefreshAppearance() {
    if (!mMonkey) return;
    bool wanted = !mTrap->IsBlueprint();
    // Nothing is done when the monkey already is in or out of the world as wanted, so repeated
    // calls do not pull a hunting monkey back to the seat.
    if (IsMonkeyInWorld(mMonkey) == wanted) return;
    if (!wanted) {
        mMonkey->RemoveFromWorld();
        return;
    }
    mMonkey->SetPosOrient(GetSeatPosition(), mMonkey->GetOrientation());
    mMonkey->SetHeading(HeadingOf(GetSeatDirection()));
    mMonkey->AddToWorld();
}

void TMonkeyInnaBoxBehaviour::OnPhaseChanged(int32_t phase) {
    // Taken and cleared before any return, so the flag covers just the first phase change after a
    // load, whatever phase that is.
    const bool loaded = std::exchange(mStateLoaded, false);
    if (!mMonkey) return;
    if (phase == TrapPhaseDrop) {
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("monkey_out_of_box"), 2);
        mMonkey->SetPosOrient(mTrap->GetPosition(), mTrap->GetOrientation());
        mMonkey->ClearActions(0);
        mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID("monkey_out_of_box"), 0x60), 2);
        mMonkey->SetStaticTarget(nullptr);
    } else if (phase == TrapPhaseAttack) {
        mMonkey->SetShadowOn(true);
        mMonkey->SetReflectionOn(true);
        // A box loaded in its Attack phase goes on with its saved step.
        if (!loaded) mState = 0;
    } else if (phase == TrapPhaseWindDown) {
        mMonkey->ClearActions(0);
    }
}

bool TMonkeyInnaBoxBehaviour::AcceptsVictim(TEntCharacter* character) {
    if (character->IsKindOf(ET_Animal) || !CanAttack(character)) return false;
    // The monkey will stand one unit ahead of the character, so that tile must be open and, once
    // there is a monkey, connected to where it is now.
    TVector3 front = InFront(character);
    TGridTile* tile = WorldToTile(front);
    if (!tile || tile->IsSolid()) return false;
    return !mMonkey || GetWorldGrid().ArePositionsConnected(mMonkey->GetPosition(), front, 2);
}

void TMonkeyInnaBoxBehaviour::Harass(TEntCharacter* victim) {
    // The Wait action queued in Update is the sign that the victim is still held. Once it has run
    // out or been cleared, the monkey gives up this victim and starts over at step 0.
    bool present = victim->IsActive() && !victim->IsIncapacitated() && victim->FindActionOfType(kActionWait);
    if (!present) {
        if (victim->FindActionOfType(kActionWait)) victim->ClearActions(0);
        mMonkey->SetStaticTarget(nullptr);
        mMonkey->ClearActions(0);
        mState = 0;
    } else if (mState == 0) {
        TVector3 point = InFront(victim);
        // Step 0 walks to the point in front of the victim. The point is worked out anew on each
        // call, and the step ends within 0.01 units of it.
        if (TVector3::GetDistSq2d(point, mMonkey->GetPosition()) <= 0.0001f)
            mState = 1;
        else
            mMonkey->QueueActionFirst(new TCEntityActionMoveTo(point, 0.0f), 0);
    } else if (mState == 1) {
        // Step 1 wants the two to face each other within 0.001 radians. Until then both are told
        // to turn, and the test runs again when the monkey is idle.
        bool facing = std::fabs(SignedAngleBetween(
                          mMonkey->GetHeading(), HeadingTo(mMonkey->GetPosition(), victim->GetPosition()))) < 0.001f &&
                      std::fabs(SignedAngleBetween(victim->GetHeading(),
                                                   HeadingTo(victim->GetPosition(), mMonkey->GetPosition()))) < 0.001f;
        TCEntityAction* current = victim->GetCurrentAction();
        if (facing && current && current->GetType() == kActionWait) {
            mMonkey->ClearActions(0);
            // The victim's Wait goes as well, so the call after the harassment normally ends in
            // the first branch and frees the monkey for another target.
            victim->ClearActions(0);
            const char* harass = GetCharacterBodyType(victim) == kBodyTypeXL ? "harass_xl" : "harass";
            mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID(harass), 2), 2);
            victim->QueueAction(new TCEntityActionAnim(TrapAnimID("being_harassed_monkey"), 0), 2);
            mState = 2;
        } else {
            mMonkey->ClearActions(0);
            mMonkey->QueueAction(new TCEntityActionTurnToFace(victim->GetPosition()), 0);
            victim->QueueActionFirst(new TCEntityActionTurnToFace(mMonkey->GetPosition()), 0);
        }
    } else {
        mMonkey->SetStaticTarget(nullptr);
        mState = 0;
    }
}

void TMonkeyInnaBoxBehaviour::ReturnToSeat() {
    // Coming home takes two calls: the first queues the walk and the turn, and one made after the
    // monkey has arrived plays the climb into the box.
    if (IsMonkeyInSeat()) {
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("monkey_into_box"), 2);
        mMonkey->SetShadowOn(false);
        mMonkey->SetReflectionOn(false);
        mMonkey->ClearActions(0);
        mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID("monkey_into_box"), 2), 2);
    } else {
        TVector3 seat = GetSeatPosition();
        mMonkey->ClearActions(0);
        mMonkey->QueueAction(new TCEntityActionMoveTo(seat, 0.0f), 0);
        mMonkey->QueueAction(new TCEntityActionTurnToFace(seat + GetSeatDirection()), 0);
    }
}

void TMonkeyInnaBoxBehaviour::Update() {
    int32_t phase = mTrap->GetTrapPhase();
    if (mMonkey && phase == TrapPhaseAttack) {
        TEntCharacter* victim = GetVictim();
        if (!victim) {
            victim = FindNearestCharacter(
                mTrap, 10.0f, 3, [this](TEntity*, TEntCharacter* c) { return c != mMonkey && AcceptsVictim(c); });
            mMonkey->SetStaticTarget(victim);
            if (!victim) {
                TTrapBehaviour::Update();
                return;
            }
            Grab(victim, true);
            victim->QueueAction(new TCEntityActionTurnToFace(mMonkey->GetPosition()), 0);
            // The wait keeps the victim in place for 15 seconds while the monkey comes, and Harass
            // takes its absence as the victim being lost.
            victim->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(15)), 0);
        }
        if (!mMonkey->HasActions()) Harass(victim);
    } else if (mMonkey && phase == TrapPhaseWindDown && !mMonkey->HasActions() &&
               !mTrap->IsAnimationPlaying(TrapAnimID("monkey_into_box"))) {
        ReturnToSeat();
    }
    TTrapBehaviour::Update();
}

bool TMonkeyInnaBoxBehaviour::IsPhaseTimerRunning() {
    int32_t phase = mTrap->GetTrapPhase();
    // The attack can run out while the monkey looks for a victim or walks to one, but not between
    // step 1 and the return to step 0.
    if (phase == TrapPhaseAttack) return mState == 0;
    // The wind-down lasts until the monkey sits in the box and the climb has finished; a box
    // without a monkey does not wait.
    if (phase == TrapPhaseWindDown)
        return !mMonkey || (IsMonkeyInSeat() && mTrap->IsAnimationFinished(TrapAnimID("monkey_into_box")));
    return true;
}

void TMonkeyInnaBoxBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    if (mMonkey) mMonkey->WriteIDKey(filter, "Monkey");
    filter << "State=" << mState << "\n";
}

void TMonkeyInnaBoxBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Monkey", "State");
        if (key < 0) return;
        // Kept as a plain ID, as the monkey may not be loaded yet; PostLoad turns it into a
        // pointer.
        if (key == 0) mLoadedMonkey = KeywordValue().GetUnsignedInteger();
        if (key == 1) ReadKeywordInteger(mState);
    }
}

void TMonkeyInnaBoxBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    // The trap enters its loaded phase again next, which is no new phase.
    mStateLoaded = true;
    if (auto* monkey = dynamic_cast<TEntCharacter*>(FindEntity(mLoadedMonkey))) {
        monkey->AddRef();
        mMonkey = monkey;
    }
    mLoadedMonkey = 0;
}

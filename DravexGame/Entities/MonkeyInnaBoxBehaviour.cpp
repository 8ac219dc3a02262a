#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

namespace {

constexpr uint32_t kMonkeyDescriptionID = 201;

float SignedAngleBetween(float from, float to) {
    float d = std::fmod(to - from, 6.2831853f);
    if (d > 3.14159265f) d -= 6.2831853f;
    if (d < -3.14159265f) d += 6.2831853f;
    return d;
}

float HeadingTo(const TVector3& from, const TVector3& to) { return std::atan2(to.x - from.x, to.y - from.y); }

TVector3 InFront(const TEntCharacter* character) {
    float h = character->GetHeading();
    return character->GetPosition() + TVector3(std::sin(h), std::cos(h), 0.0f);
}

} // namespace

TMonkeyInnaBoxBehaviour::~TMonkeyInnaBoxBehaviour() {
    if (mVictim) mVictim->Release();
    if (mMonkey) mMonkey->Release();
}

uint32_t TMonkeyInnaBoxBehaviour::GetVictimAnimation() { return GetDescription()->mDamageAnimation; }

float TMonkeyInnaBoxBehaviour::GetDropDuration() {
    return ModelAnimationDuration(mTrap, TrapAnimID("monkey_out_of_box"), 0.0f);
}

void TMonkeyInnaBoxBehaviour::OnAddedToGame() {
    if (mMonkey || mLoadedMonkey) return;
    mMonkey = dynamic_cast<TEntCharacter*>(
        CreateEntity(kMonkeyDescriptionID, mTrap->GetPosition(), mTrap->GetOrientation(), NewEntityID()));
    if (!mMonkey) return;
    mMonkey->AddRef();
    mMonkey->AddToGame(mTrap->GetPlayer());
    mMonkey->RemoveFromWorld();
    mMonkey->MarkRemovedFromGame();
    mMonkey->DisableBehaviour();
}

void TMonkeyInnaBoxBehaviour::OnPhaseChanged(int32_t phase) {
    if (!mMonkey) return;
    if (phase == TrapPhaseDrop) {
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("monkey_out_of_box"), 2);
        mMonkey->SetPosOrient(mTrap->GetPosition(), mTrap->GetOrientation());
        mMonkey->ClearActions(0);
        mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID("monkey_out_of_box"), 0x60), 2);
        if (mVictim) mVictim->Release();
        mVictim = nullptr;
    } else if (phase == TrapPhaseAttack) {
        mMonkey->SetShadowOn(true);
        mMonkey->SetReflectionOn(true);
        mState = 0;
    } else if (phase == TrapPhaseWindDown) {
        mMonkey->ClearActions(0);
    }
}

bool TMonkeyInnaBoxBehaviour::AcceptsVictim(TEntCharacter* character) {
    if (character->IsKindOf(ET_Animal) || !CanAttack(character)) return false;
    TGridTile* tile = WorldToTile(InFront(character));
    return tile && !tile->IsSolid();
}

void TMonkeyInnaBoxBehaviour::Update() {
    int32_t phase = mTrap->GetTrapPhase();
    if (mMonkey && phase == TrapPhaseAttack) {
        if (!mVictim) {
            TEntCharacter* victim = FindNearestCharacter(
                mTrap, 10.0f, 3, [this](TEntity*, TEntCharacter* c) { return c != mMonkey && AcceptsVictim(c); });
            if (!victim) {
                TTrapBehaviour::Update();
                return;
            }
            victim->AddRef();
            mVictim = victim;
            Grab(victim, true);
            victim->QueueAction(new TCEntityActionTurnToFace(mMonkey->GetPosition()), 0);
            victim->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(15)), 0);
        }
        if (!mMonkey->HasActions()) {
            bool present = mVictim->IsActive() && !mVictim->IsIncapacitated() && mVictim->FindActionOfType(kActionWait);
            if (!present) {
                if (mVictim->FindActionOfType(kActionWait)) mVictim->ClearActions(0);
                mVictim->Release();
                mVictim = nullptr;
                mMonkey->ClearActions(0);
                mState = 0;
            } else if (mState == 0) {
                TVector3 point = InFront(mVictim);
                if (TVector3::GetDistSq2d(point, mMonkey->GetPosition()) <= 0.0001f)
                    mState = 1;
                else
                    mMonkey->QueueActionFirst(new TCEntityActionMoveTo(point, 0.0f), 0);
            } else if (mState == 1) {
                bool facing =
                    std::fabs(SignedAngleBetween(mMonkey->GetHeading(),
                                                 HeadingTo(mMonkey->GetPosition(), mVictim->GetPosition()))) < 0.001f &&
                    std::fabs(SignedAngleBetween(mVictim->GetHeading(),
                                                 HeadingTo(mVictim->GetPosition(), mMonkey->GetPosition()))) < 0.001f;
                TCEntityAction* current = mVictim->GetCurrentAction();
                if (facing && current && current->GetType() == kActionWait) {
                    mMonkey->ClearActions(0);
                    mVictim->ClearActions(0);
                    mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID("harass"), 2), 2);
                    mVictim->QueueAction(new TCEntityActionAnim(TrapAnimID("being_harassed_monkey"), 0), 2);
                    mState = 2;
                } else {
                    mMonkey->ClearActions(0);
                    mMonkey->QueueAction(new TCEntityActionTurnToFace(mVictim->GetPosition()), 0);
                    mVictim->QueueActionFirst(new TCEntityActionTurnToFace(mMonkey->GetPosition()), 0);
                }
            } else {
                mVictim->Release();
                mVictim = nullptr;
                mState = 0;
            }
        }
    } else if (mMonkey && phase == TrapPhaseWindDown && !mMonkey->HasActions() &&
               !mTrap->IsAnimationPlaying(TrapAnimID("monkey_into_box"))) {
        if (TVector3::GetDistSq2d(mMonkey->GetPosition(), mTrap->GetPosition()) <= 0.0001f) {
            mTrap->StopAllAnimations();
            mTrap->PlayAnimation(TrapAnimID("monkey_into_box"), 2);
            mMonkey->SetShadowOn(false);
            mMonkey->SetReflectionOn(false);
            mMonkey->ClearActions(0);
            mMonkey->QueueAction(new TCEntityActionAnim(TrapAnimID("monkey_into_box"), 2), 2);
        } else {
            mMonkey->ClearActions(0);
            mMonkey->QueueAction(new TCEntityActionMoveTo(mTrap->GetPosition(), 0.0f), 0);
        }
    }
    TTrapBehaviour::Update();
}

bool TMonkeyInnaBoxBehaviour::IsPhaseTimerRunning() {
    int32_t phase = mTrap->GetTrapPhase();
    if (phase == TrapPhaseAttack) return mState == 0;
    if (phase == TrapPhaseWindDown)
        return !mMonkey || (TVector3::GetDistSq2d(mMonkey->GetPosition(), mTrap->GetPosition()) <= 0.0001f &&
                            mTrap->IsAnimationFinished(TrapAnimID("monkey_into_box")));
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
        if (key == 0) mLoadedMonkey = KeywordValue().GetUnsignedInteger();
        if (key == 1) ReadKeywordInteger(mState);
    }
}

void TMonkeyInnaBoxBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    if (auto* monkey = dynamic_cast<TEntCharacter*>(FindEntity(mLoadedMonkey))) {
        monkey->AddRef();
        mMonkey = monkey;
    }
    mLoadedMonkey = 0;
}

/*
 * Runs three kinds of character that act by themselves: a test dummy that walks straight ahead
 * until it is blocked or its life runs out, an animal that moves between wandering and resting in
 * a tree, and a plaything that guards and follows the local avatar. In each, Process lets the base
 * character run first and plans a new step mostly when the action queue is empty, so an empty
 * queue is the sign that the last plan has ended. Damage can break into a plan. The saved records
 * put their own keys after the base character's and close with "---", where loading stops.
 */
#include "DravexGame/Characters/Creatures.h"

#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>

namespace {

uint32_t AnimID(const char* name) { return TResource::StrToID(name); }

// Scales a 32-bit draw to the range from 0 to x: a draw of 2147483648 with x = 20 gives 10. The
// product is formed in double because a float cannot hold all 32 bits.
float DrawTo(float x) { return float(double(GetGameRandom().iRand32()) * double(x) / 4294967296.0); }

float DistanceSq2D(const TVector3& a, const TVector3& b) {
    // Height is left out, so something straight above counts as distance 0. Results are squared
    // and must be compared with squared limits.
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The tile under the point, or the nearest free one when it is solid; null
// when neither exists.
TGridTile* StandingTileAt(const TVector3& point) {
    TGridTile* tile = WorldToTile(point);
    if (!tile || !tile->IsSolid()) return tile;
    return GetWorldGrid().FindNearestFreeTile(point, point, 1);
}

} // namespace

// --- Test dummy ---

TError TEntTestDummyDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntCharacterDescription::ReadAscii(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "LifeLength");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mLifeLength);
    }
    return result;
}

TEntTestDummy::TEntTestDummy(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t id)
    : TEntCharacter(position, orientation, description, id) {
    // With a description of another type the life left keeps its initial value.
    if (auto* own = dynamic_cast<TEntTestDummyDescription*>(description)) mLifeLeft = own->mLifeLength;
}

void TEntTestDummy::StepAhead() {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = WorldToTile(mPosition);
    if (!tile) return;
    // The next tile follows from the facing alone; the dummy does not look for a way round.
    TGridTile* next = grid.GetNeighbourTile(tile, QuaternionToOctant(mOrientation));
    if (!next || next->IsSolid()) {
        grid.ReserveTimeSlots(tile->mCentre, 4.0f);
        // A direct move still under way is allowed to end first; a later frame then queues the
        // death.
        if (IsMovingDirectly()) return;
        // Plays "confused" first and then destroys the dummy with damage to its own health, since
        // the two are queued in running order.
        QueueAction(new TCEntityActionAnim(AnimID("confused"), 0), 0);
        QueueAction(new TCEntityActionDamageEntity(this, kScaleHealth, FLT_MAX), 0);
        return;
    }
    // Traps are not built here: a trap occupant counts as passable.
    if (!grid.IsTimeSlotReserved(next->mCentre, 0.5f) || next->GetOccupantOfType(ET_Trap))
        MoveDirectlyTo(next->mCentre);
}

void TEntTestDummy::Process() {
    TEntCharacter::Process();
    if (!IsActive()) return;
    // A new step is planned only with an empty queue, so the queued death is not added a second
    // time.
    if (!IsIncapacitated() && IsBehaviourEnabled() && !HasActions()) StepAhead();
    if (!IsActive()) return;
    // Life runs down even while the dummy is incapacitated or busy, as long as it is active. With
    // 0.05 s left and a step of 0.1 s it falls to -0.05 and the blow lands in the same frame.
    mLifeLeft -= GetGameTimer().GetFrameStepSeconds();
    if (mLifeLeft <= 0.0f) ApplyDamage(FLT_MAX, kScaleHealth, 0, false);
}

void TEntTestDummy::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    TEntCharacter::TakeDamageFrom(amount, scale, source, ignite);
    // Any scale drained to 0 kills the dummy, not health alone. The range test comes first because
    // scale is used as an index.
    if (scale >= 0 && scale < kScaleCount && GetScale(scale) <= 0.0f) SetScale(kScaleHealth, 0.0f);
}

TError TEntTestDummy::Save(TAsciiOutFilter& out) {
    TError result = TEntCharacter::Save(out);
    // Saved so that a loaded dummy carries on with its remaining life and not the full length from
    // its description.
    out.SPrintf("LifeLeft=%s\n", ExactFloatText(mLifeLeft).text);
    out.SPrintf("---\n");
    return result;
}

TError TEntTestDummy::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "LifeLeft");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mLifeLeft);
        if (key == 0) break;
    }
    return result;
}

// --- Animal ---

TVector3 GetTreeDummyPosition(const TEntity* tree, const char* dummy) {
    TEntityDescription* description = tree->GetDescription();
    THotspot* hotspot = description ? description->FindHotspot(TResource::StrToID(dummy)) : nullptr;
    // Without the hotspot the tree's own position stands in, so callers get a usable point in
    // either case.
    if (!hotspot) return tree->GetPosition();
    // The hotspot is stored relative to the tree, so it turns with it: an offset of (1, 0, 2) on a
    // tree turned half round becomes (-1, 0, 2) from its base.
    return tree->GetPosition() + tree->GetOrientation() * hotspot->mPosition;
}

TIDHashTable<TEntAnimal>& TEntAnimal::GetInstances() {
    // Holds the animals from constructor to destructor; FindTree goes through it to learn which
    // trees are taken.
    static TIDHashTable<TEntAnimal> table(1, 6, 6, false);
    return table;
}

TEntAnimal::TEntAnimal(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t id)
    : TEntCharacter(position, orientation, description, id) {
    GetInstances().Insert(this);
}

TEntAnimal::~TEntAnimal() { GetInstances().Remove(this); }

void TEntAnimal::AddToGame(TPlayer* player) {
    TEntCharacter::AddToGame(player);
    // A loaded animal keeps the access level its record holds (2 while it is
    // walked out of a room under demolition): with 0 it could not leave the
    // room, its route failed and it wandered off at once.
    if (!IsLoadingSavedGame()) mAccessLevel = 0;
}

TEntObject* TEntAnimal::FindTree() const {
    // Picks the nearest climbable tree that has a tile to stand on at its foot and is nobody's
    // home. The animal itself is among those asked, so its present home counts as taken too. Null
    // when no tree qualifies.
    TEntObject* best = nullptr;
    float bestDistance = 0.0f;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* tree) {
        if (!tree->GetDescription() || tree->GetDescription()->GetDescriptionID() != kClimbableTreeDescription) return;
        if (!StandingTileAt(GetTreeDummyPosition(tree, "Pos_Dummy_Stand_Here01"))) return;
        bool taken = false;
        GetInstances().ForEach([&](TEntAnimal* animal) { taken = taken || animal->GetHome() == tree; });
        if (taken) return;
        float distance = DistanceSq2D(tree->GetPosition(), mPosition);
        if (!best || distance < bestDistance) {
            best = tree;
            bestDistance = distance;
        }
    });
    return best;
}

TEntObject* TEntAnimal::GetHome() const { return mAnimalHome.Get(); }

void TEntAnimal::SetHome(TEntObject* home) { mAnimalHome = home; }

void TEntAnimal::SetMode(int32_t mode) {
    // Set before the entry code runs, because EnterClimbingUp may put the mode back to Deciding
    // and that must not be overwritten. Setting the same mode again is allowed and runs its entry
    // code once more, which is how wandering goes on from walk to walk.
    mAnimalMode = mode;
    switch (mode) {
    case kAnimalResting:
        // A rest lasts between 10 and 30 seconds; Process counts it down.
        mAnimalBoredom = 10.0f + DrawTo(20.0f);
        QueueAction(new TCEntityActionAnim(AnimID("treeidle"), 4), 0);
        // A resting animal is out of the game; the last action of EnterClimbingDown puts it back.
        MarkRemovedFromGame();
        break;
    case kAnimalClimbingDown: EnterClimbingDown(); break;
    case kAnimalWandering: EnterWandering(); break;
    case kAnimalFleeing: Flee(); break;
    case kAnimalClimbingUp: EnterClimbingUp(); break;
    default: break;
    }
}

void TEntAnimal::EnterClimbingDown() {
    // Ends the run that EnterClimbingUp began, whose flag stays set during the rest.
    ClearMovementFlags(kMoveRunningAway);
    StopAllAnimations();
    // Without its tree (burnt down under it) the animal comes down where it
    // is; either way the climb ends back in the game.
    TEntObject* home = GetHome();
    TGridTile* below = WorldToTile(mPosition);
    TVector3 foot = home ? GetTreeDummyPosition(home, "Pos_Dummy_Stand_Here01")
                         : TVector3(mPosition.x, mPosition.y, below ? below->mCentre.z : 0.0f);
    // The point mirrored through the animal, so that it turns its back to the foot: at (5, 5) with
    // the foot at (4, 5) it faces (6, 5).
    QueueAction(new TCEntityActionTurnToFace(mPosition * 2.0f - foot), 0);
    QueueAction(new TCEntityActionAnim(AnimID("climbdowntree"), 0xe0, 0, foot.z), 0);
    TGridTile* tile = WorldToTile(foot);
    // If the tree's foot lies on a solid tile, the animal steps on to the nearest free one after
    // the climb, by a move without checks.
    if (tile && tile->IsSolid())
        if (TGridTile* free = GetWorldGrid().FindNearestFreeTile(foot, foot, 1))
            QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 0);
    // Queued at state 2 so that it outlasts a clear at a lower level, such as ClearActions(0). If
    // it were lost, the animal would stay out of the game.
    QueueAction(new TCEntityActionChangeMetaStatus(true, true), 2);
}

void TEntAnimal::Flee() {
    // The shared flight sets RunningAway only for the run and clears it on
    // arrival, so the next wander walks again.
    QueueMoveWithFlag(mPosition, kMoveRunningAway, 10.0f);
}

void TEntAnimal::EnterWandering() {
    // Drawn only when it has run out, so several walks in a row share one countdown of up to 60
    // seconds.
    if (mAnimalBoredom <= 0.0f) mAnimalBoredom = DrawTo(60.0f);
    TGridTile* tile = WorldToTile(mPosition);
    TGridArea* area = tile ? tile->mArea : nullptr;
    if (!area) {
        StepOffBlockedTile();
        return;
    }
    // Outdoor neighbours are preferred: with one outdoor and five indoor areas, the outdoor one is
    // chosen. An area without a room counts as indoor.
    std::vector<TGridArea*> outdoor, indoor;
    for (int i = 0; i < area->GetNeighbourCount(); ++i)
        if (TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, GetAccessLevel()))
            (neighbour->GetRoom() && neighbour->GetRoom()->IsOutdoorTileSet() ? outdoor : indoor).push_back(neighbour);
    std::vector<TGridArea*>& choices = outdoor.empty() ? indoor : outdoor;
    // Nothing is queued here, so UpdateMode finds an empty queue and enters the mode again on a
    // later frame.
    if (choices.empty()) return;
    TGridArea* chosen = choices[size_t(PickGameRandomIndex(int(choices.size())))];
    if (TGridTile* free = chosen->PickFreeTile(1)) {
        QueueAction(new TCEntityActionMoveTo(free->mCentre, 0.0f), 0);
        QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(3)), 0);
    }
}

void TEntAnimal::EnterClimbingUp() {
    // Makes the animal run to its tree. The early exits below must clear the flag, or it would go
    // on running while it wanders.
    SetMovementFlags(kMoveRunningAway);
    TEntObject* home = GetHome();
    if (!home) {
        ClearMovementFlags(kMoveRunningAway);
        // The choice is made anew on the next update; this mode has no entry code of its own.
        mAnimalMode = kAnimalDeciding;
        return;
    }
    TVector3 foot = GetTreeDummyPosition(home, "Pos_Dummy_Stand_Here01");
    float height = GetTreeDummyPosition(home, "Pos_Dummy_Stand_Here02").z;
    TGridTile* standing = StandingTileAt(foot);
    if (!standing) {
        ClearMovementFlags(kMoveRunningAway);
        mAnimalMode = kAnimalDeciding;
        return;
    }
    TGridTile* tile = WorldToTile(foot);
    // A foot on a solid tile is reached in two parts: a normal walk to the free tile beside it,
    // then a move without checks for the rest.
    if (tile && tile->IsSolid()) {
        QueueAction(new TCEntityActionMoveTo(standing->mCentre, 0.0f), 0);
        QueueAction(new TCEntityActionMoveNoChecks(foot, 0.0f), 0);
    } else {
        QueueAction(new TCEntityActionMoveTo(foot, 0.0f), 0);
    }
    QueueAction(new TCEntityActionTurnToFace(home->GetPosition()), 0);
    // Out of the game before the climb, but still in the 3D world, so that the climb can be seen.
    QueueAction(new TCEntityActionChangeMetaStatus(false, true), 0);
    QueueAction(new TCEntityActionAnim(AnimID("climbuptree"), 0xe0, 0, height), 0);
}

void TEntAnimal::UpdateMode() {
    switch (mAnimalMode) {
    case kAnimalResting: {
        // Its tree has burnt down or been blown up: there is nothing to sit
        // in, and down it comes.
        TEntObject* home = GetHome();
        if (!home) {
            SetMode(kAnimalClimbingDown);
            break;
        }
        float step = GetGameTimer().GetFrameStepSeconds();
        // Each scale is adjusted by 0.2 a second while the animal rests: a frame of 0.05 s adds
        // 0.01.
        for (int32_t scale = 0; scale < kScaleCount; ++scale) AdjustAttribute(scale, step * 0.2f);
        // Set again each frame, which keeps the animal at the tree's upper dummy.
        SetPosition(GetTreeDummyPosition(home, "Pos_Dummy_Stand_Here02"));
        if (mAnimalBoredom <= 0.0f) {
            SetMode(kAnimalClimbingDown);
        } else if (!IsMovingDirectly()) {
            std::vector<TEntity*> near;
            GetWorldGrid().FindEntitiesInRadius(mPosition, 10.0f, ET_Character, near);
            for (TEntity* other : near)
                if (other != this) {
                    TurnToFace(other->GetPosition());
                    break;
                }
        }
        break;
    }
    case kAnimalClimbingDown:
        if (!HasActions()) {
            SetMode(kAnimalDeciding);
            // The home is given up only after the descent, so no other animal picks the tree while
            // this one is on it.
            mAnimalHome.Clear();
        }
        break;
    case kAnimalDeciding: {
        uint32_t r = GetGameRandom().iRand32() & 0xFFFFu;
        // True from 13108 up (5 * 13107 is 65535), so about four times in five the animal wanders,
        // and one time in five it looks for a tree, wandering if there is none.
        if (r * 5u >= 65536u) {
            SetMode(kAnimalWandering);
        } else {
            SetHome(FindTree());
            SetMode(mAnimalHome ? kAnimalClimbingUp : kAnimalWandering);
        }
        break;
    }
    case kAnimalWandering:
        // Walks on while time is left, and otherwise decides again, which may lead to a tree.
        if (!HasActions()) SetMode(mAnimalBoredom > 0.0f ? kAnimalWandering : kAnimalDeciding);
        break;
    case kAnimalFleeing:
        if (!HasActions()) SetMode(kAnimalDeciding);
        break;
    case kAnimalClimbingUp:
        if (!HasActions()) SetMode(kAnimalResting);
        break;
    default: break;
    }
}

void TEntAnimal::Process() {
    TEntCharacter::Process();
    if (!IsActive() || IsIncapacitated() || !IsBehaviourEnabled()) return;
    // One countdown serves both resting and wandering. It stands still while the animal is
    // incapacitated or its behaviour is disabled.
    if (mAnimalBoredom > 0.0f) mAnimalBoredom -= GetGameTimer().GetFrameStepSeconds();
    UpdateMode();
}

void TEntAnimal::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    TEntCharacter::TakeDamageFrom(amount, scale, source, ignite);
    // Only a wandering animal reacts; in the other modes the plan under way goes on.
    if (mAnimalMode != kAnimalWandering) return;
    // The old walk must go first, or the escape would wait behind it in the queue.
    ClearActions(0);
    SetHome(FindTree());
    SetMode(mAnimalHome ? kAnimalClimbingUp : kAnimalFleeing);
}

TError TEntAnimal::Save(TAsciiOutFilter& out) {
    TError result = TEntCharacter::Save(out);
    if (TEntObject* home = GetHome()) home->WriteIDKey(out, "AnimalHome");
    out.SPrintf("AnimalMode=%d\n", mAnimalMode);
    out.SPrintf("AnimalBoredom=%s\n", ExactFloatText(mAnimalBoredom).text);
    out.SPrintf("---\n");
    return result;
}

TError TEntAnimal::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "AnimalHome", "AnimalMode", "AnimalBoredom");
        if (key < 0) break;
        // Only the ID is taken here, as the tree may not have been loaded yet; PostLoad settles
        // it.
        if (key == 1) mAnimalHome.SetID(ReadRecordUnsigned());
        if (key == 2) mAnimalMode = int32_t(ReadRecordUnsigned());
        if (key == 3) ReadKeywordFloat(mAnimalBoredom);
        if (key == 0) break;
    }
    return result;
}

TError TEntAnimal::PostLoad() {
    TError result = TEntCharacter::PostLoad();
    // With its tree gone, an animal loaded at rest has no home, and UpdateMode sends it down.
    mAnimalHome.DropIfGone();
    return result;
}

// --- Plaything ---

TIDHashTable<TEntPlaything>& TEntPlaything::GetInstances() {
    static TIDHashTable<TEntPlaything> table(1, 6, 6, false);
    return table;
}

TEntPlaything::TEntPlaything(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t id)
    : TEntCharacter(position, orientation, description, id) {
    GetInstances().Insert(this);
}

TEntPlaything::~TEntPlaything() { GetInstances().Remove(this); }

void TEntPlaything::AddToGame(TPlayer* player) {
    // Unlike the animal's, this level is set on a loaded plaything as well, and before the base
    // class does its part.
    mAccessLevel = 2;
    TEntCharacter::AddToGame(player);
}

void TEntPlaything::Guard(TEntCharacter* avatar) {
    if (avatar->CountAttackers(true) > 0) {
        // Keeps the foe it has, even if another attacker is now closer.
        if (mTarget) return;
        TEntCharacter* nearest = nullptr;
        float best = 0.0f;
        for (TEntCharacter* attacker : avatar->GetAttackers()) {
            float distance = DistanceSq2D(attacker->GetPosition(), mPosition);
            if (!nearest || distance < best) {
                nearest = attacker;
                best = distance;
            }
        }
        if (!nearest) return;
        // The flag also serves as a memory of the fight: it shows below that there is calming down
        // to do even when the target has already been dropped.
        SetMovementFlags(kMoveHighPriorityCommand);
        SetTarget(nearest);
        return;
    }
    // Its foe gone for whatever reason (fallen, or dropped by the combat
    // code first, also before a save), it stops running and calms down.
    if (TEntCharacter* target = mTarget) {
        // The fight goes on only while the foe is able, in the game and aiming at the plaything or
        // its avatar.
        bool fighting = target->GetTarget() == this || target->GetTarget() == avatar;
        if (!target->IsIncapacitated() && target->IsInGame() && fighting) return;
        SetTarget(nullptr);
    } else if (!(GetMovementFlags() & kMoveHighPriorityCommand)) {
        // No target and no flag means there was no fight. Without this exit the queue would be
        // cleared on each quiet frame, and the plaything could not finish a walk.
        return;
    }
    ClearActions(0);
    ClearMovementFlags(kMoveHighPriorityCommand);
    // From Attacking this passes through Alert first, as SetCombatState moves one step at a time.
    QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
}

void TEntPlaything::KeepClose(TEntCharacter* avatar) {
    const TVector3& target = avatar->GetPosition();
    // In place means within 1.9 units of the avatar and within 0.01 of the reserved quad. At 1.5
    // units but off its quad, the plaything still looks for a new point.
    if (DistanceSq2D(mPosition, target) <= 1.9f * 1.9f && HasQuadReservation() &&
        DistanceSq2D(mPosition, GetQuadReservationPosition()) <= 0.01f * 0.01f) {
        QueueAction(new TCEntityActionTurnToFace(target), 0);
        auto* dravex = dynamic_cast<TEntDravex*>(avatar);
        if (avatar->IsActive() && !avatar->IsIncapacitated()) {
            // The animation follows the avatar's state: "happy" while it gloats or murders, "sad"
            // below when it is inactive or incapacitated, otherwise just the turn.
            if (dravex && dravex->IsGloatingOrMurdering()) QueueAction(new TCEntityActionAnim(AnimID("happy"), 0), 0);
        } else {
            QueueAction(new TCEntityActionAnim(AnimID("sad"), 0), 0);
        }
        return;
    }
    TVector3 point;
    // With no point to be had nothing is queued, so Process tries again on a later frame.
    if (!GetWorldGrid().FindExitPointFromTile(target, point, true)) return;
    // The test at the top compares against this reservation on arrival; without it the plaything
    // would never count as in place and would keep setting off again.
    ReserveQuadAt(point);
    QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    QueueAction(new TCEntityActionTurnToFace(target), 0);
}

void TEntPlaything::Wander() {
    TGridTile* tile = WorldToTile(mPosition);
    std::vector<TGridArea*> linked;
    // Areas reachable from the room at the plaything's access level come first; its own area is
    // used only when there are none.
    if (tile && tile->mRoom) tile->mRoom->FindReachableNeighbourAreas(mPosition, linked, GetAccessLevel());
    if (!linked.empty()) {
        TGridArea* area = linked[size_t(PickGameRandomIndex(int(linked.size())))];
        if (TGridTile* free = area->PickFreeTile(1)) QueueAction(new TCEntityActionMoveTo(free->mCentre, 5.0f), 0);
        return;
    }
    if (tile && tile->mArea)
        if (TGridTile* free = tile->mArea->PickFreeTile(1))
            QueueAction(new TCEntityActionMoveTo(free->mCentre, 5.0f), 0);
    // Queued even when no tile was found, so a plaything with nowhere to go pauses for 5 seconds
    // instead of searching each frame.
    QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
}

void TEntPlaything::Process() {
    TEntCharacter::Process();
    if (IsIncapacitated() || !IsInGame() || !IsBehaviourEnabled()) return;
    TEntCharacter* avatar = GetLocalDravex();
    // Comes before the queue test below, so that an attack on the avatar interrupts even a walk in
    // progress.
    if (avatar) Guard(avatar);
    // After a fight Guard has just queued the return to Passive, which holds off following until
    // it is done.
    if (HasActions() || mTarget) return;
    if (avatar)
        KeepClose(avatar);
    else
        Wander();
}

void TEntPlaything::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    // Set before the damage is applied, and only for a character as source; a foe already chosen
    // is kept.
    if (auto* attacker = dynamic_cast<TEntCharacter*>(source); attacker && !mTarget) SetTarget(attacker);
    TEntCharacter::TakeDamageFrom(amount, scale, source, ignite);
}

void TEntPlaything::ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) {
    // Passes on no source, so this damage names nobody to fight back against.
    TakeDamage(amount, attribute, nullptr, ignite);
}

TError TEntPlaything::Save(TAsciiOutFilter& out) {
    TError result = TEntCharacter::Save(out);
    out.SPrintf("Boredom=%s\n", ExactFloatText(mBoredom).text);
    // Written only when set, so records of playthings never called or sent
    // off read and write as they always did.
    if (mBusy) out.SPrintf("Busy=1\n");
    if (mStay) out.SPrintf("Stay=1\n");
    if (mFollowTargetID) out.SPrintf("FollowTargetID=%u\n", unsigned(mFollowTargetID));
    if (mWaitingTimer != 0.0f) out.SPrintf("WaitingTimer=%s\n", ExactFloatText(mWaitingTimer).text);
    out.SPrintf("---\n");
    return result;
}

TError TEntPlaything::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 6, "---", "Boredom", "Busy", "Stay", "FollowTargetID", "WaitingTimer");
        // Stops at "---" as well as on failure. Keys that Save left out keep the values the fields
        // already have.
        if (key <= 0) break;
        int32_t value = 0;
        if (key == 1) ReadKeywordFloat(mBoredom);
        if (key == 2 && ReadKeywordInteger(value)) mBusy = value != 0;
        if (key == 3 && ReadKeywordInteger(value)) mStay = value != 0;
        if (key == 4 && ReadKeywordInteger(value)) mFollowTargetID = uint32_t(value);
        if (key == 5) ReadKeywordFloat(mWaitingTimer);
    }
    return result;
}

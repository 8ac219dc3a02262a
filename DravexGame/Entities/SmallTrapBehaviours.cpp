/*
 * Gives three kinds of trap their own conduct on top of the common trap behaviour, which keeps the
 * grabbed characters in mGrabbed. The palm tree harms through explosions started at its coconuts
 * and draws its own ground shadow. Danger tiles hold their victims, keep them in step and in place
 * during the attack, and may throw them off at the end. The pop-up grabs characters who can see it
 * and queues a chain of actions on them, whose order decides what the victim does. Phase changes
 * mainly pick the trap's animation, while Attack and EndAttack act on the characters or the world.
 */
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

namespace {

// Pop-ups with this description ID use their own animations and are the only ones a victim may
// fight back against.
constexpr uint32_t kScaryPopUpDescriptionID = 17206;
// The pop-up's model draws in front of what stands at the same depth.
constexpr float kPopUpOverrideValue = 1.1f;

// The tile beside the given one nearest to a point; null at the grid's edge
// all round.
TGridTile* NearestNeighbourTile(TGridTile* tile, const TVector3& point) {
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    const int steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (const auto& step : steps) {
        int x = column + step[0], y = row + step[1];
        if (x < 0 || y < 0 || x >= grid.GetWidth() || y >= grid.GetHeight()) continue;
        TGridTile* next = grid.GetTile(x, y);
        float distance = TVector3::GetDistSq2d(next->mCentre, point);
        // The comparison is strict, so of two equally near tiles the earlier in the step order
        // wins. Solid tiles are not passed over; the caller must check for them.
        if (!best || distance < bestDistance) {
            best = next;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// --- Palm tree ---

void TPalmTreeBehaviour::GetAttackTiles(TTileList& tiles) {
    if (!mTrap->IsActive() || mTrap->IsBlueprint()) return;
    TGridTile* centre = WorldToTile(mTrap->GetPosition());
    if (!centre) return;
    int column = 0, row = 0;
    centre->GetCoords(column, row);
    // The targets lie exactly three tiles out along each axis, not the tiles between. From (10,
    // 10) they are (7, 10), (10, 7), (13, 10) and (10, 13); from column 2 the first falls off the
    // grid and is skipped.
    const int offsets[4][2] = {{-3, 0}, {0, -3}, {3, 0}, {0, 3}};
    TWorldLayout& grid = GetWorldGrid();
    for (const auto& offset : offsets) {
        int x = column + offset[0], y = row + offset[1];
        if (x < 0 || y < 0 || x >= grid.GetWidth() || y >= grid.GetHeight()) continue;
        TGridTile* tile = grid.GetTile(x, y);
        if (!tile->IsSolid()) tiles.push_back(tile);
    }
}

void TPalmTreeBehaviour::OnPhaseChanged(int32_t phase) {
    if (phase != TrapPhaseDrop) return;
    mTrap->StopAllAnimations();
    mTrap->PlayAnimation(TrapAnimID("drop"), 2);
}

void TPalmTreeBehaviour::Attack() {
    // The four coconuts fall from the tree's coconut dummies; the explosions
    // do the harm. One over no tile of the grid is left out.
    const TEntTrapDescription* d = GetDescription();
    TEntityElementClump* model = mTrap->GetClump();
    for (int32_t k = 1; model && k <= 4; ++k) {
        char name[] = "Traps_JungleTree_Coconut0?";
        // The array size counts the closing zero, so size minus 2 is the question mark, which
        // becomes the digits 1 to 4 in turn.
        name[sizeof name - 2] = char('0' + k);
        const int32_t dummy = model->GetDummyIndex(name);
        if (dummy < 0) continue;
        TVector3 position;
        GetDummyWorldPos(*model, dummy, position);
        if (!WorldToTile(position)) continue;
        TGameSFXInterface* effect = CreateSFXByType(d->mExplosionEffect);
        if (!effect) continue;
        effect->m_vPosition = position;
        // Only an explosion effect can carry the trap's damage. An effect of another kind is still
        // placed and started, but is given none.
        if (auto* explosion = dynamic_cast<TSFXExplosion*>(effect))
            explosion->SetDamage(uint32_t(d->mAttackType), d->mAttackStrength);
        effect->Start();
    }
    mTrap->StopAllAnimations();
}

void TPalmTreeBehaviour::Update() {
    TTrapBehaviour::Update();
    TEntityElementClump* model = mTrap->GetClump();
    if (!model || !TreeShadowSpriteBatch) return;
    // Near the camera the tree lays a flat shadow of its own under itself.
    const TVector3& at = mTrap->GetPosition();
    // The distance is squared, so 1600 means 40 units, measured on the ground plane without
    // height.
    if (TVector3::GetDistSq2d(GetGameCameraPosition(), at) >= 1600.0f) return;
    const TVector3& low = model->GetBoundsMin();
    const TVector3& high = model->GetBoundsMax();
    const TVector2 size((high.x - low.x) * 1.25f, (high.y - low.y) * 1.25f);
    // The sprite lies 0.04 above the model's lowest point, as low.z is relative to the trap's
    // position. It is a quarter larger than the model's box: a tree 4 wide gets a shadow 5 wide.
    TreeShadowSpriteBatch->DrawSprite(TVector3(at.x, at.y, at.z + low.z + 0.04f), TVector3(1.0f, 0.0f, 0.0f),
                                      TVector3(0.0f, 1.0f, 0.0f), size, TPackColour(0x40FFFFFFu));
}

void TPalmTreeBehaviour::RefreshAppearance() {
    // The model's own shadow is turned off, since Update lays the flat sprite under the tree
    // instead.
    if (auto* model = dynamic_cast<TEntityRenderClump*>(mTrap->GetClump())) model->SetShadows(false);
}

// --- Danger tiles ---

uint32_t TDangerTilesBehaviour::GetVictimAnimation() { return GetDescription()->mDamageAnimation; }

void TDangerTilesBehaviour::OnPhaseChanged(int32_t phase) {
    mTrap->StopAllAnimations();
    if (phase == TrapPhaseAttack) mTrap->PlayAnimation(TrapAnimID("attack"), 0);
}

void TDangerTilesBehaviour::Grab(TEntCharacter* character, bool putAwayItems) {
    TTrapBehaviour::Grab(character, putAwayItems);
    // The base grab comes first, then the victim is turned to the trap's orientation without being
    // moved.
    if (GetDescription()->mSnapVictimOrientation)
        character->SetPosOrient(character->GetPosition(), mTrap->GetOrientation());
}

void TDangerTilesBehaviour::Attack() {
    TTrapBehaviour::Attack();
    const TEntTrapDescription* d = GetDescription();
    if (d->mSnapVictimAnimation && mTrap->IsAnimationPlaying(TrapAnimID("attack"))) {
        TAnimationModel* trapModel = mTrap->GetClump() ? mTrap->GetClump()->GetAnimationModel() : nullptr;
        TAnimationControl* attack = trapModel ? trapModel->GetPlayingAnimation(TrapAnimID("attack")) : nullptr;
        for (TEntCharacter* character : mGrabbed) {
            if (!character->IsAnimationPlaying(GetVictimAnimation())) continue;
            // The victim's shudder keeps time with the tiles.
            TAnimationModel* victimModel = character->GetClump() ? character->GetClump()->GetAnimationModel() : nullptr;
            TAnimationControl* victim = victimModel ? victimModel->GetPlayingAnimation(GetVictimAnimation()) : nullptr;
            // Both clocks must exist, so a victim or trap without a model or a playing control is
            // passed over. Copying the trap's clock sets a victim at 0.2 to 0.7 when the tiles'
            // attack has reached 0.7.
            if (attack && victim)
                GrannySetControlRawLocalClock(victim->mControl, GrannyGetControlRawLocalClock(attack->mControl));
            // A one-second wait holds the victim between attacks. The check keeps repeated attacks
            // from piling up waits in the queue.
            if (!character->FindActionOfType(kActionWait))
                character->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
        }
    }
    // The check for covered tiles also guarantees that the search below finds a nearest tile,
    // which is used without a null test.
    if (d->mSnapVictimPosition && !mTrap->GetCoveredTiles().empty()) {
        for (TEntCharacter* character : mGrabbed) {
            if (!character->IsActive()) continue;
            TGridTile* nearest = nullptr;
            float best = 0.0f;
            for (TGridTile* tile : mTrap->GetCoveredTiles()) {
                float distance = TVector3::GetDistSq2d(tile->mCentre, character->GetPosition());
                if (!nearest || distance < best) {
                    nearest = tile;
                    best = distance;
                }
            }
            // This too is a squared distance: a victim 0.4 from the centre (0.16) stays put, while
            // one 0.6 away (0.36) is moved to it. Height is kept.
            if (best > 0.25f)
                character->SetPosition(TVector3(nearest->mCentre.x, nearest->mCentre.y, character->GetPosition().z));
        }
    }
}

void TDangerTilesBehaviour::EndAttack() {
    if (GetDescription()->mThrowVictimAtEnd) {
        // The loop counts on Release taking the character out of mGrabbed; if it stayed there, the
        // loop would not end. The added reference keeps the character alive until the knock-back
        // is done.
        while (!mGrabbed.empty()) {
            TEntCharacter* character = mGrabbed.back();
            character->AddRef();
            Release(character, true);
            bool reverse = (GetGameRandom().iRand32() >> 15) & 1;
            // One random bit puts the origin of the blow one facing length ahead of the trap or
            // behind it, so victims do not all fly the same way.
            TVector3 from = mTrap->GetPosition() + mTrap->GetFacing() * (reverse ? -1.0f : 1.0f);
            KnockBackCharacter(character, from, 6.0f, true);
            character->Release();
        }
    }
    TTrapBehaviour::EndAttack();
}

// --- Pop-up ---

bool TPopUpBehaviour::IsDangerous() {
    int32_t phase = mTrap->GetTrapPhase();
    return phase == TrapPhaseDrop || phase == TrapPhaseAttack || phase == TrapPhaseWindDown;
}

void TPopUpBehaviour::OnPhaseChanged(int32_t phase) {
    mTrap->StopAllAnimations();
    bool scary = GetDescription()->GetDescriptionID() == kScaryPopUpDescriptionID;
    if (scary) {
        if (phase == TrapPhaseAttack) mTrap->PlayAnimation(TrapAnimID("attack"), 2);
        if (phase == TrapPhaseWindDown) mTrap->PlayAnimation(TrapAnimID("wind_down"), 0);
    } else if (phase == TrapPhaseAttack) {
        // A single random bit chooses between the two attack animations.
        bool second = (GetGameRandom().iRand32() & 0x8000) != 0;
        mTrap->PlayAnimation(TrapAnimID(second ? "attack2" : "attack1"), 0);
    }
}

void TPopUpBehaviour::OnAddedToGame() {
    if (TEntityElementClump* clump = mTrap->GetClump()) clump->SetOverrideValue(kPopUpOverrideValue);
}

void TPopUpBehaviour::Attack() {
    TTileList tiles;
    GetAttackTiles(tiles);
    std::vector<TEntCharacter*> found;
    FindCharactersOnTiles(tiles, found);
    const TEntTrapDescription* d = GetDescription();
    bool scary = d->GetDescriptionID() == kScaryPopUpDescriptionID;
    for (TEntCharacter* character : found) {
        // Characters who are incapacitated, may not be attacked or have no clear line to the trap
        // are dropped before anything is grabbed or queued.
        if (character->IsIncapacitated() || !CanAttack(character) ||
            !GetWorldGrid().HasLineOfSight(mTrap->GetPosition(), character->GetPosition()))
            continue;
        // The grab and the putting away of held items happen before the actions are queued. Every
        // victim who gets this far turns to the trap and plays the shock, whatever reaction
        // follows.
        Grab(character, false);
        character->PutAwayHeldItems(true, false, 23);
        character->QueueAction(new TCEntityActionTurnToFace(mTrap->GetPosition()), 0);
        character->QueueAction(new TCEntityActionAnim(TrapAnimID("shocked"), 0), 0);
        // The reaction: walk up to the trap and be confused, or attack it
        // (from where it stands with a long-range weapon).
        bool fights = scary && character->GetCurrentWeapon() && character->FindInventoryItem(6);
        // A confused victim always walks up, and so does a fighter with a short-range weapon; only
        // a fighter with a long-range weapon stays where he is.
        bool walks = !fights || !character->IsCurrentWeaponLongRange();
        TGridTile* trapTile = WorldToTile(mTrap->GetPosition());
        TGridTile* near = trapTile ? NearestNeighbourTile(trapTile, character->GetPosition()) : nullptr;
        // A walker needs an open tile beside the trap. If the nearest one is missing or solid, the
        // victim keeps only the turn and the shock, with no reaction and no damage action.
        if (walks && (!near || near->IsSolid())) continue;
        // Only a passive fighter has his combat state changed, and that is queued ahead of the
        // walk and the attack animation.
        if (fights && character->GetCombatState() == kCombatPassive)
            character->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        if (walks) {
            character->QueueAction(new TCEntityActionMoveTo(near->mCentre, 0.0f), 0);
            character->QueueAction(new TCEntityActionTurnToFace(mTrap->GetPosition()), 0);
        }
        character->QueueAction(new TCEntityActionAnim(TrapAnimID(fights ? "attack1" : "confused"), 0), 0);
        // The damage is worked out now but dealt by a queued action, added after the reaction so
        // that it does not come ahead of it in the order of queuing.
        character->QueueAction(
            new TCEntityActionDamageEntity(character, d->mAttackType, mTrap->GetVictimDamage(character)), 2);
    }
}

/*
 * Runs the capture cycle that the trap kinds share: finding victims on tiles, grabbing them,
 * queuing their damage, pushing them and letting them go. Attack passes each character found
 * through CanAttack, then Grab and QueueVictimDamage; Update repeats this for ongoing attacks and
 * frees victims that have run out of actions, and EndAttack closes the cycle. Two lists carry the
 * state: mGrabbed holds the characters held now, mAttacked those already caught in this cycle, and
 * each entry in either owns one reference. Load collects only IDs, so PostLoad must run before the
 * lists are usable again. CreateTrapBehaviour picks the subclass for a trap's description.
 */
#include "DravexGame/Entities/TrapBehaviour.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"

#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

uint32_t TrapAnimID(const char* name) { return TResource::StrToID(name); }

namespace {

// The capture effect's attach mode: the victim model's dummy it rides.
constexpr int32_t kCaptureAttachMode = 4;

// A door occupant stops a push only while it is shut.
bool IsShutDoor(TEntity* occupant) {
    auto* door = dynamic_cast<TEntDoor*>(occupant);
    return door && door->IsShut();
}

} // namespace

// A combo of 2 pays 100, 6 pays 500, and 7 or more stays at 500. A count of 1 would give 0, and
// Grab asks only above 1.
int32_t TrapComboPayment(int32_t comboCount) { return std::min(100 * comboCount - 100, 500); }

// The fallback is returned when any link is absent: entity, clump, model or the animation itself.
float ModelAnimationDuration(const TEntity* entity, uint32_t animationID, float fallback) {
    TEntityElementClump* clump = entity ? entity->GetClump() : nullptr;
    TAnimationModel* model = clump ? clump->GetAnimationModel() : nullptr;
    const TStoredAnimation* animation = model ? model->FindAnimation(animationID) : nullptr;
    return animation ? animation->GetDuration() : fallback;
}

// Grabbed victims go through Release, which gives them back their behaviour, while mAttacked
// entries only give up their reference. A victim in both lists therefore loses two.
TTrapBehaviour::~TTrapBehaviour() {
    ReleaseAllGrabbed();
    for (TEntCharacter* character : mAttacked) character->Release();
    mAttacked.clear();
}

const TEntTrapDescription* TTrapBehaviour::GetDescription() const { return mTrap->GetTrapDescription(); }

uint32_t TTrapBehaviour::GetMovementAnimation() const { return GetDescription()->mMovementAnimation; }

bool TTrapBehaviour::IsGrabbed(const TEntCharacter* character) const {
    return std::find(mGrabbed.begin(), mGrabbed.end(), character) != mGrabbed.end();
}

bool TTrapBehaviour::WasAttacked(const TEntCharacter* character) const {
    return std::find(mAttacked.begin(), mAttacked.end(), character) != mAttacked.end();
}

// --- Shared forms ---

bool TTrapBehaviour::IsPhaseDangerous() const {
    // The wind-down phase does not count as dangerous.
    int32_t phase = mTrap->GetTrapPhase();
    return phase == TrapPhaseDrop || phase == TrapPhaseAttack;
}

void TTrapBehaviour::GetFootprintTiles(TTileList& tiles) const {
    // This replaces whatever the caller had in the list, whereas GetSquareTiles appends to it.
    tiles = const_cast<TEntTrap*>(mTrap)->GetCoveredTiles();
    // A trap placed without a tile pattern stands on the tile under it.
    if (tiles.empty())
        if (TGridTile* tile = WorldToTile(mTrap->GetPosition())) tiles.push_back(tile);
}

float TTrapBehaviour::GetModelDropDuration() const { return ModelAnimationDuration(mTrap, TrapAnimID("drop"), 0.0f); }

void TTrapBehaviour::GetSquareTiles(TTileList& tiles, int32_t halfSize) const {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* centre = WorldToTile(mTrap->GetPosition());
    if (!centre) return;
    int column = 0, row = 0;
    centre->GetCoords(column, row);
    // The square is clipped at the grid's edges: a halfSize of 1 gives 3 by 3 tiles in the open
    // but only 2 by 2 around tile (0, 0).
    for (int y = std::max(row - halfSize, 0); y <= std::min(row + halfSize, grid.GetHeight() - 1); ++y)
        for (int x = std::max(column - halfSize, 0); x <= std::min(column + halfSize, grid.GetWidth() - 1); ++x)
            tiles.push_back(grid.GetTile(x, y));
}

void TTrapBehaviour::FindCharactersOnTiles(const TTileList& tiles, std::vector<TEntCharacter*>& out) {
    for (TGridTile* tile : tiles) {
        std::vector<TEntCharacter*> found;
        FindCharactersOnTile(tile, found);
        // A character reported for several tiles is listed once, in the order first found.
        for (TEntCharacter* character : found)
            if (std::find(out.begin(), out.end(), character) == out.end()) out.push_back(character);
    }
}

void TTrapBehaviour::PlayPhaseAnimation(int32_t phase) {
    // Runs for every phase, so one without an animation below just leaves the trap still.
    mTrap->StopAllAnimations();
    if (phase == TrapPhaseDrop) mTrap->PlayAnimation(TrapAnimID("drop"), 2);
    if (phase == TrapPhaseAttack) mTrap->PlayAnimation(TrapAnimID("attack"), 4);
    if (phase == TrapPhaseWindDown) mTrap->PlayAnimation(TrapAnimID("wind_down"), 2);
}

void TTrapBehaviour::Hold(std::vector<TEntCharacter*>& list, TEntCharacter* character) {
    character->AddRef();
    list.push_back(character);
}

// Release must get true here: it then removes the victim's entries from mGrabbed, which is what
// ends the loop.
void TTrapBehaviour::ReleaseAllGrabbed() {
    while (!mGrabbed.empty()) Release(mGrabbed.back(), true);
}

void TTrapBehaviour::QueueVictimDamage(TEntCharacter* character) {
    const TEntTrapDescription* d = GetDescription();
    uint32_t animation = GetVictimAnimation();
    // An unconscious victim, or a trap without a victim animation, skips this step but still gets
    // the damage action.
    if (character->IsConscious() && animation) character->QueueAction(new TCEntityActionAnim(animation, 0), 2);
    // The amount is worked out now, when the action is queued, not when it runs.
    character->QueueAction(new TCEntityActionDamageEntity(character, d->mAttackType, mTrap->GetVictimDamage(character)),
                           2);
}

// --- The cycle ---

void TTrapBehaviour::Attack() {
    TTileList tiles;
    GetAttackTiles(tiles);
    for (TGridTile* tile : tiles) {
        std::vector<TEntCharacter*> found;
        FindCharactersOnTile(tile, found);
        for (TEntCharacter* character : found) {
            // Checked anew for each find: Grab puts the victim into both lists, so a character
            // standing on two attack tiles is hit only once.
            if (!CanAttack(character)) continue;
            // Grab has to come before the damage is queued, because taking a conscious victim from
            // another trap clears its actions.
            Grab(character, true);
            QueueVictimDamage(character);
        }
    }
}

void TTrapBehaviour::EndAttack() {
    ReleaseAllGrabbed();
    // Emptying mAttacked is what lets the same characters be caught again in the next cycle.
    while (!mAttacked.empty()) {
        mAttacked.back()->Release();
        mAttacked.pop_back();
    }
}

void TTrapBehaviour::Update() {
    if (mTrap->GetTrapPhase() == TrapPhaseAttack && HasOngoingAttack()) {
        mNextOngoingAttack -= GetGameTimer().GetFrameStepSeconds();
        if (mNextOngoingAttack <= 0.0f) {
            Attack();
            // The timer is set, not added to, so a long frame of 0.25 seconds makes one attack and
            // the time overshot is dropped.
            mNextOngoingAttack = 0.1f;
        }
    }
    if (mGrabbed.empty() || !ReleasesIdleVictims()) return;
    // Walks a copy, since the loop body erases from mGrabbed.
    for (TEntCharacter* character : std::vector<TEntCharacter*>(mGrabbed)) {
        if (character->HasActions()) continue;
        mGrabbed.erase(std::find(mGrabbed.begin(), mGrabbed.end(), character));
        // The entry is already gone, so false makes Release drop just that entry's reference. The
        // victim stays in mAttacked and cannot be caught again before EndAttack.
        Release(character, false);
    }
}

// More than a query: for an ongoing attack it can also raise a request on an interacting
// character, see the end.
bool TTrapBehaviour::CanAttack(TEntCharacter* character) {
    const TEntTrapDescription* d = GetDescription();
    if (d->mCannotCatchDravex && character->IsKindOf(ET_Dravex)) return false;
    if (!character->IsActive() || !character->IsInGame() || character->IsAvoidingTrap()) return false;
    if (IsGrabbed(character) || WasAttacked(character)) return false;
    auto* holder = dynamic_cast<TEntTrap*>(character->GetHoldingTrap());
    if (holder && holder != mTrap && holder->GetBehaviour()) {
        int32_t theirs = holder->GetBehaviour()->GetCapturePriority();
        int32_t ours = GetCapturePriority();
        // A victim held by another trap is left there if that trap ranks higher. With equal ranks,
        // this behaviour's CanTakeFromEqualPriority decides.
        if (theirs > ours || (theirs == ours && !CanTakeFromEqualPriority())) return false;
    }
    if (d->mIsWalkable) {
        const TVector3& p = character->GetPosition();
        TGridTile* tile = WorldToTile(p);
        std::vector<TGridTile*>& own = mTrap->GetCoveredTiles();
        // On a walkable trap, the neighbour test applies only to a character on one of the trap's
        // own tiles and more than 1.0 from that tile's centre along x or y.
        if (tile && std::find(own.begin(), own.end(), tile) != own.end() &&
            (std::fabs(p.x - tile->mCentre.x) > 1.0f || std::fabs(p.y - tile->mCentre.y) > 1.0f)) {
            // The quarter decides from the two neighbours on its side (+y/-y, +x/-x).
            int column = 0, row = 0;
            tile->GetCoords(column, row);
            // For a point with larger x and smaller y than the centre, dx is 1 and dy is -1, so
            // the tiles (column, row - 1) and (column + 1, row) are tested. The catch is refused
            // only if both fail.
            int dx = p.x >= tile->mCentre.x ? 1 : -1;
            int dy = p.y >= tile->mCentre.y ? 1 : -1;
            auto empty = [&](int x, int y) {
                TGridTile* n = GetWorldGrid().GetTile(x, y);
                return !n || !tile->IsNeighbour(n) || n->mOccupant == mTrap;
            };
            if (!empty(column, row + dy) && !empty(column + dx, row)) return false;
        }
    }
    // An interacting character is not caught on this try. An ongoing attack also raises the
    // termination request, and its next pass can catch the character once the interaction is over.
    if (character->IsInteracting()) {
        if (HasOngoingAttack()) character->RaiseInteractionTermReq(2);
        return false;
    }
    return true;
}

void TTrapBehaviour::Grab(TEntCharacter* character, bool putAwayItems) {
    // The old holder must let go first: its Release clears the holding trap and enables the
    // behaviour, which would undo the lines further down. Release leaves the combo count alone, so
    // a victim passed from trap to trap goes from 1 to 2 and earns 100, while a free one starts
    // again from 0.
    auto* holder = dynamic_cast<TEntTrap*>(character->GetHoldingTrap());
    if (holder && holder->GetBehaviour())
        holder->GetBehaviour()->Release(character, true);
    else
        character->SetTrapComboCount(0);
    int32_t combo = character->GetTrapComboCount() + 1;
    character->SetTrapComboCount(combo);
    if (combo > 1) {
        ShowTrapComboIndicator(character, combo);
        // The indicator shows for any victim, but money is paid only for agents and only if the
        // trap has a player.
        if (character->IsKindOf(ET_Agent) && mTrap->GetPlayer())
            mTrap->GetPlayer()->AddMoney(0, TrapComboPayment(combo));
    }
    if (putAwayItems) character->PutAwayHeldItems(true, false, 23);
    character->DisableBehaviour();
    character->SetHoldingTrap(mTrap);
    const TEntTrapDescription* d = GetDescription();
    if (d->mDisableReflections) character->SetReflectionOn(false);
    if (d->mDisableShadows) character->SetShadowOn(false);
    if (mTrap->IsAttractorRenamed()) {
        // The effect interface holds it; it follows the character.
        if (TGameSFXInterface* effect = CreateSFXByType(TResource::StrToID("CharacterTrapCapture"))) {
            effect->SetEntity(character);
            // Attach mode 4: it rides the victim's model at that dummy.
            effect->m_iAttachDummy = kCaptureAttachMode;
            effect->Start();
            // Its gas drifts to the trap's own attractor nearest the victim.
            if (auto* gas = dynamic_cast<TGasPhysics*>(effect->m_pEmitter))
                gas->m_Attractor.Set(FindNearestAttractor(character->GetPosition(),
                                                          TResource::StrToID(mTrap->GetAttractorName().c_str())));
        }
    }
    // Two entries take two references, so after Release ends the grab, the one in mAttacked still
    // keeps the character until EndAttack.
    Hold(mGrabbed, character);
    Hold(mAttacked, character);
}

// Ends one grab and drops its reference. Pass true while the character is still listed in
// mGrabbed, false when the caller has already erased the entry. mAttacked is left alone, so a trap
// that loses its victim to another cannot take it back in the same cycle.
void TTrapBehaviour::Release(TEntCharacter* character, bool removeFromGrabbed) {
    character->SetHoldingTrap(nullptr);
    // An unconscious victim keeps its actions and animations.
    if (character->IsConscious()) {
        character->StopMoving();
        character->ClearActions(0);
        character->StopAllAnimations();
    }
    character->EnableBehaviour();
    // Both are switched on whatever the trap's description says, not only when Grab turned them
    // off.
    character->SetReflectionOn(true);
    character->SetShadowOn(true);
    if (removeFromGrabbed) {
        // Counted before the erase. With three entries, the loop drops two references and the last
        // line of the method drops the third.
        int32_t held = int32_t(std::count(mGrabbed.begin(), mGrabbed.end(), character));
        mGrabbed.erase(std::remove(mGrabbed.begin(), mGrabbed.end(), character), mGrabbed.end());
        // Every entry held a reference; the one dropped below is the first.
        for (int32_t i = 1; i < held; ++i) character->Release();
    }
    // Kept last, since this may be the final reference and the character must not be touched
    // afterwards.
    character->Release();
}

// Returns true while the push may go on, and false once the victim is unconscious, blocked, off
// the grid or beyond the trap's range.
bool TTrapBehaviour::PushCharacter(TEntCharacter* character, const TVector3& direction, float distance,
                                   uint32_t animation) {
    if (!character->IsConscious()) return false;
    if (character->HasActions()) {
        TCEntityAction* current = character->GetCurrentAction();
        // A victim busy with something other than the push animation is not moved this time, but
        // the push is not over for it.
        if (!current || current->GetType() != kActionAnim || !character->IsAnimationPlaying(animation)) return true;
    }
    TVector3 target = character->GetPosition() + direction * distance;
    // Looks 0.4 beyond the new position, so the victim stops short of an obstacle instead of
    // inside it.
    TVector3 probe = target + direction * 0.4f;
    TWorldLayout& grid = GetWorldGrid();
    // Tiles are 2 units wide and centred on even coordinates: x = 4.9 gives 2.45 and column 2, x =
    // 5.1 gives 2.55 and column 3.
    int column = int(std::lround(probe.x * 0.5f)), row = int(std::lround(probe.y * 0.5f));
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return false;
    TGridTile* tile = grid.GetTile(column, row);
    TEntity* occupant = tile->mOccupant;
    // A blocking object does not stop the push if it is this trap itself, and a door stops it only
    // while shut.
    bool passable = !(tile->mFlags & 0x30000u) && !(tile->mFlags & TileFlagPlannedSite) &&
                    !(tile->IsBlockedByObject() && occupant != mTrap) &&
                    !(occupant && occupant->IsKindOf(ET_Door) && IsShutDoor(occupant));
    if (passable) {
        character->SetPosition(target);
        // The move has been made even if it took the victim out of range; only the result tells
        // the caller to stop.
        return TVector3::GetDist2d(target, mTrap->GetPosition()) <= GetDescription()->mTrapRange;
    }
    const TEntTrapDescription* d = GetDescription();
    // Hitting an obstacle hurts at once, not through a queued action. The current actions are then
    // cleared so that the wall hit and the getting up replace them.
    character->TakeDamage(mTrap->GetVictimDamage(character), d->mAttackType, nullptr, false);
    character->StopMoving();
    character->ClearActions(0);
    character->QueueAction(new TCEntityActionAnim(TrapAnimID("blown_into_wall"), 2), 0);
    character->QueueAction(new TCEntityActionAnim(TrapAnimID("collapse_to_stand"), 0), 0);
    return false;
}

// --- Record ---

void TTrapBehaviour::Save(TAsciiOutFilter& filter) {
    // Writes one line per entry, so a character in both lists is saved under both keys.
    for (TEntCharacter* character : mGrabbed) character->WriteIDKey(filter, "Grabbed");
    for (TEntCharacter* character : mAttacked) character->WriteIDKey(filter, "Attacked");
    filter << "NextOngoingAttack=" << mNextOngoingAttack << "\n";
}

void TTrapBehaviour::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 3, "Grabbed", "Attacked", "NextOngoingAttack");
        // The first keyword that is none of the three ends this block.
        if (key < 0) return;
        // Only the ID is kept here; PostLoad looks up the character and takes the reference.
        if (key == 0) mLoadedGrabbed.push_back(KeywordValue().GetUnsignedInteger());
        if (key == 1) mLoadedAttacked.push_back(KeywordValue().GetUnsignedInteger());
        if (key == 2) ReadKeywordFloat(mNextOngoingAttack);
    }
}

void TTrapBehaviour::PostLoad() {
    // IDs that no longer name a character are dropped.
    auto resolve = [](std::vector<uint32_t>& ids, std::vector<TEntCharacter*>& list) {
        for (uint32_t id : ids)
            if (auto* character = dynamic_cast<TEntCharacter*>(FindEntity(id))) Hold(list, character);
        // Emptied so that a second call would not add the same characters again.
        ids.clear();
    };
    resolve(mLoadedGrabbed, mGrabbed);
    resolve(mLoadedAttacked, mAttacked);
    // The holding trap is not in the character's record: each victim learns
    // again who holds it, so that the capture priority, the combo count and
    // the status text go on from the saved grab. Its disabled behaviour is
    // in its own record.
    const TEntTrapDescription* d = GetDescription();
    for (TEntCharacter* character : mGrabbed) {
        character->SetHoldingTrap(mTrap);
        // Only switches off, as Grab does; without a description both stay as they are.
        if (d && d->mDisableReflections) character->SetReflectionOn(false);
        if (d && d->mDisableShadows) character->SetShadowOn(false);
    }
}

// Returns a new object, or null without a description or for a type not listed. CanAttack and Grab
// therefore check another trap's GetBehaviour before using it.
TTrapBehaviour* CreateTrapBehaviour(const TEntTrapDescription* description, TEntTrap* trap) {
    if (!description) return nullptr;
    switch (description->mTrapType) {
    case TrapGasCage: return new TGasCageBehaviour(trap);
    case TrapPalmTree: return new TPalmTreeBehaviour(trap);
    case TrapWindMachine: return new TWindMachineBehaviour(trap);
    case TrapDangerTiles: return new TDangerTilesBehaviour(trap);
    case TrapPopUp: return new TPopUpBehaviour(trap);
    case TrapDoNotPress: return new TDoNotPressBehaviour(trap);
    case TrapChargeCannon: return new TChargeCannonBehaviour(trap);
    case TrapPitPunisher: return new TPitPunisherBehaviour(trap);
    case TrapReleaseInsect: return new TReleaseInsectBehaviour(trap);
    case TrapFirePit: return new TFirePitBehaviour(trap);
    case TrapFireJetMachine: return new TFireJetMachineBehaviour(trap);
    case TrapMonkeyInnaBox: return new TMonkeyInnaBoxBehaviour(trap);
    default: return nullptr;
    }
}

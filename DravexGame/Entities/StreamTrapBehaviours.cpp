/*
 * Drives traps that throw a straight stream ahead of them: wind that pushes characters along, and
 * a jet of fire that damages them. Both rest on ComputeStreamTiles, which walks out from the trap,
 * collects the tiles reached and sets mStreamLength; the sprites, the flames and the fire's reach
 * are then sized from that length. A character caught by the wind is grabbed and also listed in
 * mBlown. Update pushes the characters in mBlown during the attack phase and lets go of grabbed
 * ones that are no longer blown.
 */
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

// The wind machine without the engine glow.
constexpr uint32_t kPlainWindMachineID = 17220;

// The machines' own generator, seeded 5489 at start-up.
TMTRand& StreamRandom() {
    // One generator is shared by all callers, and CharacterJitter reseeds it on every call, so
    // nothing drawn from it carries over to the next caller.
    static TMTRand random;
    return random;
}

// Takes out every entry equal to the character and leaves the list as it was when there is none.
void Remove(std::vector<TEntCharacter*>& list, TEntCharacter* character) {
    list.erase(std::remove(list.begin(), list.end(), character), list.end());
}

} // namespace

// Seeding with the entity ID gives a character the same offset in every frame, so it keeps to its
// own line in the stream instead of shaking. The result lies between -0.25 and 0.25: a draw of
// 0.75 gives (0.75 - 0.5) * 0.5 = 0.125.
float TStreamTrapBehaviour::CharacterJitter(uint32_t entityID) {
    TMTRand& random = StreamRandom();
    random.SetSeed(entityID);
    float r = float(double(random.iRand32()) / 4294967296.0);
    return (r - 0.5f) * 0.5f;
}

// The range falls back to 6 without a description. mStreamLength is initialised from mRange, so
// mRange has to be declared before it in the class.
TStreamTrapBehaviour::TStreamTrapBehaviour(TEntTrap* trap)
    : TTrapBehaviour(trap), mRange(GetDescription() ? GetDescription()->mTrapRange : 6.0f), mStreamLength(mRange) {}

bool TStreamTrapBehaviour::IsDangerous() { return mTrap->GetTrapPhase() == TrapPhaseAttack; }

uint32_t TStreamTrapBehaviour::GetVictimAnimation() { return GetDescription()->mDamageAnimation; }

void TStreamTrapBehaviour::GetDangerTiles(TTileList& tiles) {
    GetAttackTiles(tiles);
    // For a trap that blocks its tiles the stream starts one step ahead, so the tiles under the
    // trap are not in the attack tiles and are added here.
    if (GetDescription()->mBlocksTiles)
        for (TGridTile* tile : mTrap->GetCoveredTiles()) tiles.push_back(tile);
}

// Walks from the trap along its facing in steps of 2 and stops at the first tile that is missing,
// solid or closed by a door. A trap that is inactive or still a blueprint gets no tiles. The
// result is also kept in mStreamTiles.
void TStreamTrapBehaviour::ComputeStreamTiles(TTileList& tiles) {
    tiles.clear();
    // Starting at -2 makes the length the distance between the first and the last tile point: no
    // tiles give -2, one gives 0 and three give 4. Users of the length must therefore cope with a
    // negative value.
    mStreamLength = -2.0f;
    if (mTrap->IsActive() && !mTrap->IsBlueprint()) {
        TVector3 step = mTrap->GetFacing() * 2.0f;
        TVector3 point = GetDescription()->mBlocksTiles ? mTrap->GetPosition() + step : mTrap->GetPosition();
        // Half the range, cut to a whole number, is the most tiles the stream can cover: a range
        // of 6 gives 3, and so does 7.
        int count = int(0.5f * GetDescription()->mTrapRange);
        for (int i = 0; i < count; ++i) {
            TGridTile* tile = WorldToTile(point);
            if (!tile || tile->IsSolid()) break;
            // An open door lets the stream through. A tile flagged as a door tile but without a
            // door entity stops it just as a shut door does.
            if (tile->mFlags & TileFlagFinishedDoor) {
                auto* door = dynamic_cast<TEntDoor*>(tile->GetOccupantOfType(ET_Door));
                if (!door || door->IsShut()) break;
            }
            tiles.push_back(tile);
            point = point + step;
            mStreamLength += 2.0f;
        }
    }
    mStreamTiles = tiles;
}

void TStreamTrapBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    // One line is written for each character, after the base record; Load reads them back in the
    // same order.
    for (TEntCharacter* character : mBlown) character->WriteIDKey(filter, "Blown");
}

// Only the IDs are gathered here. PostLoad turns them into characters and checks them against
// mGrabbed, which the base PostLoad has had its turn at by then.
void TStreamTrapBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    while (MatchKeyword(&filter, 1, "Blown") == 0) mLoadedBlown.push_back(KeywordValue().GetUnsignedInteger());
}

void TStreamTrapBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    // Only a grabbed character is blown: the grab holds it.
    for (uint32_t id : mLoadedBlown) {
        // An ID that finds nothing, or something other than a character, gives null and is
        // dropped; so is a character already in mBlown.
        auto* character = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (character && std::find(mGrabbed.begin(), mGrabbed.end(), character) != mGrabbed.end() &&
            std::find(mBlown.begin(), mBlown.end(), character) == mBlown.end())
            mBlown.push_back(character);
    }
    mLoadedBlown.clear();
}

// A released character must leave mBlown as well, or Update would go on pushing it without a grab.
void TStreamTrapBehaviour::Release(TEntCharacter* character, bool removeFromGrabbed) {
    TTrapBehaviour::Release(character, removeFromGrabbed);
    Remove(mBlown, character);
}

// Pushes the blown characters first and then releases grabbed ones that are no longer blown, so a
// character whose push fails can be let go in the same frame.
void TStreamTrapBehaviour::Update() {
    TTrapBehaviour::Update();
    float strength = GetDescription()->mWindStrength;
    // A negative strength turns the wind round, so that it pulls towards the trap. The size of the
    // strength goes into the speed alone.
    TVector3 wind = mTrap->GetFacing() * (strength < 0.0f ? -1.0f : 1.0f);
    // The step of one frame is capped at 0.6, so a long frame cannot throw a character far. A
    // strength of 3 over 0.1 seconds gives 0.3; over 0.5 seconds it would give 1.5 and is cut to
    // 0.6.
    float speed = std::min(std::fabs(GetGameTimer().GetFrameStepSeconds() * strength), 0.6f);
    bool attacking = mTrap->GetTrapPhase() == TrapPhaseAttack;
    // The loop runs over a copy because Remove changes mBlown inside it.
    for (TEntCharacter* character : std::vector<TEntCharacter*>(mBlown)) {
        TGridTile* tile = WorldToTile(character->GetPosition());
        TVector3 offset = tile ? tile->mCentre - character->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
        // Along the wind there is no correction; across it the character is drawn to the middle of
        // its tile, shifted by its own jitter. With the wind along x and a character 0.5 off the
        // middle in y, leaving jitter aside, the direction is (1, 0.4) before it is brought to
        // unit length.
        offset.x = wind.x * wind.x > 0.1f ? 0.0f : offset.x + CharacterJitter(character->GetEntityID());
        offset.y = wind.y * wind.y > 0.1f ? 0.0f : offset.y + CharacterJitter(character->GetEntityID());
        TVector3 direction = offset * 0.8f + wind;
        direction.z = 0.0f;
        float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // A direction of almost no length is left as it is, which avoids a division by zero.
        if (length > 1e-6f) direction = direction * (1.0f / length);
        // Outside the attack phase the push is not tried at all. Either way the character leaves
        // mBlown only; its grab is dealt with below.
        if (!(attacking && PushCharacter(character, direction, speed, GetMovementAnimation())))
            Remove(mBlown, character);
    }
    if (!attacking) {
        ReleaseAllGrabbed();
        return;
    }
    // This is a copy again, since mGrabbed shrinks inside the loop.
    for (TEntCharacter* character : std::vector<TEntCharacter*>(mGrabbed)) {
        if (std::find(mBlown.begin(), mBlown.end(), character) != mBlown.end()) continue;
        // A character still busy with some other action keeps its grab until a later frame. One
        // with no actions, or still playing the movement animation, is released now.
        if (character->HasActions() && !character->IsAnimationPlaying(GetMovementAnimation())) continue;
        // The character is taken out of mGrabbed here, so Release is told not to do it.
        Remove(mGrabbed, character);
        Release(character, false);
    }
}

// --- Wind machine ---

void TWindMachineBehaviour::Attack() {
    TTileList tiles;
    ComputeStreamTiles(tiles);
    const TEntTrapDescription* d = GetDescription();
    TVector3 facing = mTrap->GetFacing();
    TVector3 wind = facing * (d->mWindStrength < 0.0f ? -1.0f : 1.0f);
    std::vector<TEntCharacter*> found;
    FindCharactersOnTiles(tiles, found);
    for (TEntCharacter* character : found) {
        if (!character->IsConscious() || !CanAttack(character)) continue;
        // This has to be read before Grab and the queued actions can change what the character is
        // playing.
        bool wasMoving = character->IsAnimationPlaying(d->mMovementAnimation);
        Grab(character, true);
        TVector3 behind = mTrap->GetPosition() - facing * 2.0f;
        if (wasMoving) {
            // The vector is the trap's facing reversed, so the character looks against that
            // facing. The x, y order of atan2 measures the heading from the +y axis: a facing of
            // (0, 1) gives a heading of pi.
            TVector3 toward = behind - mTrap->GetPosition();
            character->SetHeading(std::atan2(toward.x, toward.y));
        } else {
            character->QueueAction(new TCEntityActionTurnToFace(behind), 0);
            // The reaction is played only when the tile 2 units downwind exists and is not solid,
            // so there is room to be thrown that way.
            TGridTile* downwind = WorldToTile(character->GetPosition() + wind * 2.0f);
            if (downwind && !downwind->IsSolid())
                character->QueueAction(new TCEntityActionAnim(GetVictimAnimation(), 0x60), 0);
        }
        character->QueueAction(new TCEntityActionAnim(d->mMovementAnimation, 4), 0);
        mBlown.push_back(character);
    }
}

void TWindMachineBehaviour::OnAddedToGame() {
    // A second call keeps the sprites already made. mStream is the one to test, because mGlow
    // stays null for the plain machine.
    if (mStream) return;
    bool plain = GetDescription()->GetDescriptionID() == kPlainWindMachineID;
    TVector3 facing = mTrap->GetFacing();
    if (!plain) {
        mGlow = new TTwoStageSprite;
        mGlow->SetHalfSize(0.5f, 0.5f);
        mGlow->SetStageImage(0, TResource::StrToID("Effect_JetEngine_Glow_A_01.tga"),
                             TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
        mGlow->SetStageImage(1, TResource::StrToID("Effect_JetAirFlow_A_01.tga"), TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
        mGlow->SetPosition(mTrap->GetPosition() + TVector3(0.0f, 0.0f, 1.5f) + facing * 0.25f);
    }
    mStream = new TTwoStageSprite;
    mStream->SetStageImage(0, TResource::StrToID("Effect_AirStream_A_01.tga"), TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
    mStream->SetStageImage(1, TResource::StrToID(plain ? "Effect_AirStream_D_01.tga" : "Effect_AirStream_B_01.tga"),
                           TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
    // The side axis is the facing turned a quarter clockwise seen from above, (0, 1) giving (1,
    // 0), so the stream lies flat along the facing.
    mStream->SetAxes(TVector3(facing.y, -facing.x, 0.0f), facing);
}

// The behaviour owns both sprites. mGlow may be null, which delete accepts.
TWindMachineBehaviour::~TWindMachineBehaviour() {
    delete mGlow;
    delete mStream;
}

void TWindMachineBehaviour::ShowSprites(bool on) {
    for (TTwoStageSprite* sprite : {mGlow, mStream}) {
        // Either sprite may be missing: both before OnAddedToGame, and the glow for the plain
        // machine.
        if (!sprite) continue;
        if (on && !sprite->IsInWorld())
            sprite->AddToWorld(EffectSpriteLayer);
        else if (!on)
            sprite->RemoveFromWorld();
    }
}

void TWindMachineBehaviour::OnPhaseChanged(int32_t phase) {
    PlayPhaseAnimation(phase);
    ShowSprites(phase == TrapPhaseAttack);
}

void TWindMachineBehaviour::Update() {
    if (mStream && mStream->IsInWorld()) {
        float step = 2.0f * GetGameTimer().GetFrameStepSeconds();
        bool attacking = mTrap->GetTrapPhase() == TrapPhaseAttack;
        // The intensity moves by 2 a second between 0 and 1, so a full fade takes half a second.
        mIntensity = std::clamp(mIntensity + (attacking ? step : -step), 0.0f, 1.0f);
        // The intensity becomes the top byte, the alpha, over plain white: 0.5 gives 127, or
        // 0x7FFFFFFF.
        uint32_t tint = (uint32_t(mIntensity * 255.0f) << 24) | 0x00FFFFFFu;
        TVector3 facing = mTrap->GetFacing();
        if (mGlow) mGlow->SetColour(tint);
        mStream->SetColour(tint);
        mStream->SetPosition(mTrap->GetPosition() + TVector3(0.0f, 0.0f, 1.5f) + facing * (mStreamLength * 0.5f));
        // The sprite is centred halfway along the stream, so half the length reaches both ends.
        // The length is -2 when no tile was reached, and it is raised to 0 so that the size cannot
        // be negative.
        mStream->SetHalfSize(0.5f, std::max(mStreamLength, 0.0f) * 0.5f);
        if (mIntensity <= 0.0f) ShowSprites(false);
    }
    TStreamTrapBehaviour::Update();
}

// --- Fire jet ---

TFireJetMachineBehaviour::~TFireJetMachineBehaviour() {
    for (TGameSFXInterface*& flame : mFlames) EndEffectHandle(flame);
}

// Computing the tiles also refreshes mStreamLength, so flames already burning are adjusted at once
// when a door or wall changes the reach. A length of 14 gives an intensity of 1.
void TFireJetMachineBehaviour::GetAttackTiles(TTileList& tiles) {
    ComputeStreamTiles(tiles);
    for (TGameSFXInterface* flame : mFlames)
        if (flame) flame->SetEmitterIntensity(mStreamLength / 14.0f);
}

void TFireJetMachineBehaviour::OnPhaseChanged(int32_t phase) {
    PlayPhaseAnimation(phase);
    // Old flames are ended on every phase change, also on entering the attack phase, so a slot is
    // not overwritten while its flame still burns.
    for (TGameSFXInterface*& flame : mFlames) EndEffectHandle(flame);
    if (phase != TrapPhaseAttack) return;
    TEntityElementClump* model = mTrap->GetClump();
    if (!model) return;
    // One flame on each rocket dummy the model has; a missing dummy leaves
    // its slot empty.
    static const char* const kDummies[2] = {"Pos_Dummy_Fire_Rocket_Small_01", "Pos_Dummy_Fire_Rocket_Small_02"};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t dummy = model->GetDummyIndex(kDummies[i]);
        if (dummy < 0) continue;
        TGameSFXInterface* flame = CreateSFXByType(SFX_FIRE_JET_TRAP);
        if (!flame) continue;
        // mFlames keeps the pointer beyond this call, so it takes a reference of its own.
        flame->AddRef();
        flame->m_iAttachDummy = dummy;
        flame->SetEntity(mTrap);
        // Entity, dummy, position and direction are all set before Start, so the effect begins at
        // the nozzle.
        GetDummyWorldPos(*model, dummy, flame->m_vPosition);
        GetDummyWorldNormal(*model, dummy, flame->m_vDirection);
        flame->Start();
        flame->SetEmitterIntensity(mStreamLength / 14.0f);
        mFlames[i] = flame;
    }
}

void TFireJetMachineBehaviour::Attack() {
    // The flame reaches as far as the stream (the particles' extent is the
    // effect's business).
    float reach = mStreamLength;
    // The segment begins 1.1 ahead of the trap, so a shorter reach would leave it empty or
    // reversed. Three tiles give a reach of 4 and a segment from 1.1 to 4; a single tile gives 0
    // and no attack.
    if (reach <= 1.1f) return;
    TVector3 facing = mTrap->GetFacing();
    TVector3 start = mTrap->GetPosition() + facing * 1.1f;
    TVector3 end = mTrap->GetPosition() + facing * reach;
    TLibVector<TEntity*> hit;
    AffectEntitiesAlongSegment(TVector2(start.x, start.y), TVector2(end.x, end.y), &hit);
    const TEntTrapDescription* d = GetDescription();
    for (TEntity* entity : hit) {
        auto* character = static_cast<TEntCharacter*>(entity);
        // Characters already noted in mAttacked are passed over, so repeated calls do not queue
        // the damage again.
        if (WasAttacked(character)) continue;
        character->QueueActionFirst(
            new TCEntityActionDamageEntity(character, d->mAttackType, mTrap->GetVictimDamage(character)), 2);
        Hold(mAttacked, character);
    }
}

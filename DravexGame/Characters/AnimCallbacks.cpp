/*
 * Carries out what the game does when an animation passes a marked moment: crates open and close,
 * weapons hit, projectiles, effects and sounds start. The two register functions give the factory
 * a creator for each callback name; a callback then reads its parameters from one line of text and
 * derives its ID from them. TimeReached is handed only the animation model, so each one first
 * looks up the character that owns it, trying the character of the current TAnimationOwnerScope
 * before all others. The crate callbacks leave a TCrateEffect behind, which goes on moving a copy
 * of the model after the object itself is gone.
 */
#include "DravexGame/Characters/AnimCallbacks.h"

#include "DravexGame/Characters/AnimationOwnerScope.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "DravexGame/Visuals/SpecialEffects/WeaponEffects.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <memory>
#include <vector>

namespace {

// Text of nothing but blanks has no first character to find and gives an empty string. For " a b "
// first is 1 and last is 3, so three characters are kept, the inner blank among them.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string ReadParameterLine(TAsciiInFilter& filter) {
    // Zeroed so that a read that puts nothing in the buffer gives an empty string.
    char line[256] = {0};
    filter.GetLine(line, sizeof(line), '\n', nullptr);
    return line;
}

void TriggerHenchmanAbility(TEntCharacter* character) {
    if (!character->IsKindOf(ET_Henchman)) return;
    auto* henchman = static_cast<TEntHenchman*>(character);
    // The same animation moments also serve ordinary attacks, so the ability is set off only while
    // the henchman's order is a special ability.
    if (henchman->GetOrder() && henchman->GetOrder()->IsSpecialAbility()) henchman->TriggerSpecialAbility();
}

// The object is taken out of the world unless it is the scenery building
// block of the first tile it covers.
void RemoveCratedObject(TEntity* object) {
    if (object->IsKindOf(ET_Scenery)) {
        TGridTile* tile = WorldToTile(object->GetPosition());
        if (tile && tile->mBuildingBlock == object) return;
    }
    object->RemoveFromWorld();
}

// Returns 0 for "no sound" when the description is null or not one of scenery, which lets
// FindFootstepSound go on to its next source.
uint32_t FootstepOf(const TEntityDescription* description, int bodyType, int foot) {
    auto* scenery = dynamic_cast<const TEntSceneryDescription*>(description);
    return scenery ? scenery->mFootsteps.Get(bodyType, foot) : 0;
}

} // namespace

namespace {

// Set only by TAnimationOwnerScope and not owned. It is null outside any scope, and
// FindAnimationModelOwner then has to search.
TEntCharacter* gAnimatingCharacter = nullptr;

bool OwnsAnimationModel(const TEntCharacter* character, const TAnimationModel* model) {
    // The model may hang on the character's clump or on its animation object, and either one
    // counts.
    return (character->GetClump() && character->GetClump()->GetAnimationModel() == model) ||
           (character->GetAnimation() && character->GetAnimation()->GetModel() == model);
}

} // namespace

// Scopes nest: a scope for B inside one for A remembers A and puts it back when it ends. They must
// therefore end in the reverse order of their making, as local variables do.
TAnimationOwnerScope::TAnimationOwnerScope(TEntCharacter* character) : mPrevious(gAnimatingCharacter) {
    gAnimatingCharacter = character;
}

TAnimationOwnerScope::~TAnimationOwnerScope() { gAnimatingCharacter = mPrevious; }

TEntCharacter* TAnimationOwnerScope::Current() { return gAnimatingCharacter; }

// The scope's character is only a first guess and is checked against the model, because a model
// that belongs to something else may be handed in. Otherwise the whole character list is searched.
// Null means that no character owns it, as with a sentry gun.
TEntCharacter* FindAnimationModelOwner(const TAnimationModel* model) {
    if (!model) return nullptr;
    if (gAnimatingCharacter && OwnsAnimationModel(gAnimatingCharacter, model)) return gAnimatingCharacter;
    for (TEntCharacter* character : GetAllCharacters())
        if (OwnsAnimationModel(character, model)) return character;
    return nullptr;
}

// Starts from zero each time, so the ID depends only on the type name and the current parameters,
// and equal callbacks get equal IDs. It has to run again after every change of a parameter, which
// is why both loading and cloning end with it.
void TNamedAnimCallback::RebuildID() {
    mID = THash(0u);
    mID.AddCrc(mTypeName, int(std::char_traits<char>::length(mTypeName)));
    AddParameters(mID);
}

// --- Crates ---

IMPLEMENT_ABSTRACT_CLASS_ID(TCrateEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCrateEffect, TSpecialEffect, "Characters/AnimCallbacks")

namespace {

// The matrix's turn and scale, at the position.
TMatrix4 ScaledAt(const TMatrix4& turn, float scale, const TVector3& position) {
    TMatrix4 placed = turn;
    // These nine entries are the matrix's 3x3 part and 12 to 14 are its position. The scale
    // multiplies what the matrix already has: 0.01 on a model scaled by 2 gives 0.02.
    for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10}) placed.m[index] *= scale;
    placed.m[12] = position.x;
    placed.m[13] = position.y;
    placed.m[14] = position.z;
    return placed;
}

TVector3 TranslationOf(const TMatrix4& matrix) { return TVector3(matrix.m[12], matrix.m[13], matrix.m[14]); }

// Where the packed crate will lie: the character's place less the offset of
// the crate's pick-up hotspot, so that the crate is put down in its hands.
TVector3 CrateDropPoint(TEntCharacter* character) {
    constexpr uint32_t kPackedCrateDescription = 10003;
    TEntityDescription* crate = FindEntityDescription(kPackedCrateDescription);
    THotspot* hotspot = crate ? crate->FindHotspot(GetActionAnimIDs().PosDummyPickUpItem) : nullptr;
    // Without the crate's description or its hotspot, the character's own position has to do.
    if (!hotspot) return character->GetPosition();
    return EntityLocalOffsetToWorld(hotspot->mPosition, *character, character->GetPosition());
}

TLightingBase* LightingAt(const TVector3& position) {
    TGameSession* session = GetGameSession();
    return session ? session->GetLightingAtPosition(position) : nullptr;
}

// The world matrix of an entity's model, or its place without one.
TMatrix4 ModelMatrixOf(TEntity* entity) {
    if (entity->GetClump()) return entity->GetClump()->GetWorldTrans();
    return ScaledAt(TMatrix4::StaticI, 1.0f, entity->GetPosition());
}

} // namespace

// Takes ownership of the copy and puts it into the scene at once. The turn is stored without its
// position, since Update sets a new position each time. Until the first Update the copy has the
// orientation of placed; after that it has the orientation of turn.
TCrateEffect::TCrateEffect(TElementClump* copy, const TMatrix4& placed, TLightingBase* lighting, const TVector3& start,
                           const TVector3& target, const TMatrix4& turn, float startScale, float endScale)
    : mCopy(copy), mStart(start), mTarget(target), mTurn(ScaledAt(turn, 1.0f, TVector3(0.0f, 0.0f, 0.0f))),
      mStartScale(startScale), mEndScale(endScale) {
    if (!mCopy) return;
    mCopy->SetWorldTrans(ScaledAt(placed, startScale, TranslationOf(placed)));
    mCopy->SetLighting(lighting);
    GetWorldGrid().AddToScene(mCopy);
}

TCrateEffect::~TCrateEffect() { RemoveCopy(); }

void TCrateEffect::RemoveCopy() {
    if (!mCopy) return;
    // The effect may be destroyed when there is no world grid any more, so the grid is asked for
    // before it is used; the copy is deleted either way.
    if (mCopy->IsInWorld() && HasWorldGrid()) GetWorldGrid().RemoveFromScene(mCopy);
    delete mCopy;
    // Makes a second call harmless: Update removes the copy when time is up, and the destructor
    // calls this again.
    mCopy = nullptr;
}

bool TCrateEffect::Update(float seconds) {
    if (!mCopy) return false;
    mElapsed += seconds;
    // The copy moves for the first 0.5 seconds, rests at the target until 1.8, and is then
    // removed; false reports that the effect is over.
    if (mElapsed > 1.8f) {
        RemoveCopy();
        return false;
    }
    // The end values hold for the resting phase, and the block below replaces them while the copy
    // is still moving.
    float scale = mEndScale;
    TVector3 position = mTarget;
    if (mElapsed <= 0.5f) {
        float t = mElapsed / 0.5f;
        // Scale and position run on the same t. From 0.01 to 1, at 0.25 seconds t is 0.5 and the
        // scale 0.505.
        scale = mStartScale + t * (mEndScale - mStartScale);
        position = mStart + (mTarget - mStart) * t;
    }
    mCopy->SetWorldTrans(ScaledAt(mTurn, scale, position));
    mCopy->SetLighting(LightingAt(position));
    return true;
}

// The copy grows out of the character's hands onto the object's place.
void TOpenCrateCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    if (!character) return;
    // The object is known only through the character's running use-item action; without that
    // action or its target nothing happens.
    auto* use = dynamic_cast<TCEntityActionUseItem*>(character->FindActionOfType(kActionUseItem));
    TEntity* object = use ? use->GetEntityToUseOn() : nullptr;
    if (!object) return;
    TEntityDescription* description = object->GetDescription();
    // Without the special effects globals no model is loaded. The crate then opens without the
    // growing copy, but the object is still restored and removed below.
    TElementClump* copy = description && GetSpecialEffectsGlobals() ? description->LoadModel(nullptr) : nullptr;
    if (copy) {
        TMatrix4 carrier = ModelMatrixOf(character);
        TVector3 start = TranslationOf(carrier);
        // The effect owns the copy from here on. It begins with the character's matrix at a
        // hundredth of its size and takes over the object's orientation as it grows.
        new TCrateEffect(copy, carrier, LightingAt(object->GetPosition()), start, object->GetPosition(),
                         ModelMatrixOf(object), 0.01f, 1.0f);
        if (TGameSFXInterface* flash = CreateSFXByType(SFX_CREATEOBJECT)) {
            flash->m_vPosition = start;
            flash->m_vDirection = TVector3(0.0f, 0.0f, 1.0f);
            flash->Start();
        }
    }
    object->RestoreRenderState();
    RemoveCratedObject(object);
}

// The copy shrinks from the object's place to where the crate will lie.
void TPackCrateCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    // The kind has to be checked first, as the static_cast below checks nothing itself.
    if (!character || !character->IsKindOf(ET_Minion)) return;
    TMinionOrder* order = static_cast<TEntMinion*>(character)->GetOrder();
    int32_t type = order ? order->GetOrderType() : -1;
    // Having no order gives type -1 and returns here as well, so order is not null from this point
    // on.
    if (type != 43 && type != 10 && type != 5) return;
    // A move packs the object that still stands, not its blueprint at the
    // destination.
    auto* move = dynamic_cast<TMoveObjectOrder*>(order);
    TEntity* object = move ? move->GetDisplayedObject() : order->GetTargetEntity();
    if (!object) return;
    TEntityDescription* description = object->GetDescription();
    TElementClump* copy = description && GetSpecialEffectsGlobals() ? description->LoadModel(nullptr) : nullptr;
    if (copy) {
        // Matrix and lighting are read from the object while it is still in the world;
        // RemoveCratedObject must stay last.
        TMatrix4 own = ModelMatrixOf(object);
        TLightingBase* lighting = object->GetClump() ? object->GetClump()->GetLighting() : nullptr;
        new TCrateEffect(copy, own, lighting, TranslationOf(own), CrateDropPoint(character), own, 1.0f, 0.01f);
    }
    RemoveCratedObject(object);
}

// --- Contact point ---

void TContactPointCallback::ParseLine(const char* line) {
    std::string text(line);
    size_t comma = text.find(',');
    // Both names must be there: "Muzzle, Shell" sets the two, while "Muzzle", "Muzzle," and
    // ",Shell" clear both. Only the first comma divides the line.
    if (comma != std::string::npos && comma > 0 && comma + 1 < text.size()) {
        mMuzzleDummy = Trim(text.substr(0, comma));
        mShellDummy = Trim(text.substr(comma + 1));
    } else {
        mMuzzleDummy.clear();
        mShellDummy.clear();
    }
    RebuildID();
}

bool TContactPointCallback::LoadSubAscii(TAsciiInFilter& filter, unsigned) {
    ParseLine(ReadParameterLine(filter).c_str());
    return true;
}

bool TContactPointCallback::SaveSubAscii(TAsciiOutFilter& filter) {
    // Written in the form ParseLine reads. With both names empty the line begins with the comma,
    // which ParseLine turns into two empty names again.
    filter.SPrintf("%s, %s\n", mMuzzleDummy.c_str(), mShellDummy.c_str());
    return true;
}

void TContactPointCallback::CloneInternal(const TAnimationCB_I& other) {
    const auto& contact = static_cast<const TContactPointCallback&>(other);
    mMuzzleDummy = contact.mMuzzleDummy;
    mShellDummy = contact.mShellDummy;
    RebuildID();
}

void TContactPointCallback::AddParameters(THash& hash) const {
    hash.AddCrc(mMuzzleDummy.data(), int(mMuzzleDummy.size()));
    hash.AddCrc(mShellDummy.data(), int(mShellDummy.size()));
}

namespace {

// A flamethrower in the hand sets on fire what lies along its flame: from
// its "Pos_Dummy_Flame" dummy along the dummy's normal for the weapon's range.
void BurnAlongFlames(TEntCharacter* character) {
    for (TEntItem* item : character->GetInventory()) {
        auto* weapon = dynamic_cast<TEntWeapon*>(item);
        if (!weapon || weapon->GetCarryState() != kCarriedHand || weapon->GetWeaponType() != WeaponFlamethrower)
            continue;
        TVector3 from, normal;
        if (!FindDummyWorldPosition(*weapon, "Pos_Dummy_Flame", from, &normal)) continue;
        // With a range of 5, a flame at (2, 3, 1) pointing along x ends at (7, 3, 1). Only x and y
        // are passed on, so height plays no part in what is burnt.
        TVector3 to = from + normal * weapon->GetRange();
        AffectEntitiesAlongSegment(TVector2(from.x, from.y), TVector2(to.x, to.y), nullptr);
    }
}

// The weapon in the hand flashes at its muzzle (towards the target) and
// throws out a shell.
void ShowWeaponFire(TEntCharacter* character, const std::string& muzzle, const std::string& shell) {
    TEntity* target = character->GetTarget();
    for (TEntItem* item : character->GetInventory()) {
        auto* weapon = dynamic_cast<TEntWeapon*>(item);
        if (!weapon || weapon->GetCarryState() != kCarriedHand || !weapon->GetClump()) continue;
        // A negative value means that the weapon has no flash; the shell is thrown out all the
        // same.
        if (weapon->GetMuzzleFlash() >= 0)
            AddMuzzleFlash(muzzle.c_str(), weapon->GetClump(), target, weapon->GetMuzzleFlash());
        EjectShell(shell.c_str(), weapon->GetClump());
    }
}

} // namespace

// The sentry gun whose model this is, or null.
static TEntSentryGun* FindSentryGunOfModel(const TAnimationModel* model) {
    TEntSentryGun* found = nullptr;
    if (!model) return found;
    // ForEach visits every block, so the test on found is what keeps the first match.
    TEntBuildingBlock::GetInstances().ForEach([&](TEntBuildingBlock* block) {
        auto* gun = dynamic_cast<TEntSentryGun*>(block);
        if (!found && gun && gun->GetClump() && gun->GetClump()->GetAnimationModel() == model) found = gun;
    });
    return found;
}

void TContactPointCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    if (!character) {
        // A model without a character may belong to a sentry gun. It gets only its flash and shell
        // here; the damage below is for characters.
        if (TEntSentryGun* gun = FindSentryGunOfModel(model)) {
            AddMuzzleFlash(mMuzzleDummy.c_str(), gun->GetClump(), gun->GetTarget(), 2);
            EjectShell(mShellDummy.c_str(), gun->GetClump());
        }
        return;
    }
    ShowWeaponFire(character, mMuzzleDummy, mShellDummy);
    BurnAlongFlames(character);
    float damage = character->GetCurrentWeaponDamage();
    int32_t scale = character->GetCurrentWeaponAttackType();
    // An active character target takes the hit. Only when there is none, or it is no longer
    // active, does the static target get it, and never both.
    if (TEntCharacter* target = character->GetTarget(); target && target->IsActive())
        target->TakeDamage(damage, scale, character, false);
    else if (auto* still = dynamic_cast<TEntBuildingBlock*>(character->GetStaticTarget()); still && still->IsActive())
        still->ApplyDamage(damage, scale, character->GetEntityID(), false);
    TriggerHenchmanAbility(character);
}

// --- Create item point ---

bool TCreateItemPointCallback::LoadSubAscii(TAsciiInFilter& filter, unsigned) {
    // Text without digits gives 0.
    mDescriptionID = uint32_t(std::strtoul(ReadParameterLine(filter).c_str(), nullptr, 10));
    RebuildID();
    return true;
}

bool TCreateItemPointCallback::SaveSubAscii(TAsciiOutFilter& filter) {
    filter.SPrintf("%u", mDescriptionID);
    return true;
}

void TCreateItemPointCallback::CloneInternal(const TAnimationCB_I& other) {
    mDescriptionID = static_cast<const TCreateItemPointCallback&>(other).mDescriptionID;
    RebuildID();
}

void TCreateItemPointCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    if (!character) return;
    // The projectile is sent to where the target stands at this moment, be it a character or,
    // failing that, a static target. With neither, nothing is launched and no henchman ability is
    // set off.
    TEntity* aim = character->GetTarget();
    if (!aim) aim = character->GetStaticTarget();
    if (!aim) return;
    LaunchProjectile(character, mDescriptionID, aim->GetPosition());
    TriggerHenchmanAbility(character);
}

// --- Effect ---

bool TEffectCallback::LoadSubAscii(TAsciiInFilter& filter, unsigned) {
    // Kept just as read, so that saving gives back the same line. The clean-up in TimeReached
    // works on a copy.
    mText = ReadParameterLine(filter);
    RebuildID();
    return true;
}

bool TEffectCallback::SaveSubAscii(TAsciiOutFilter& filter) {
    filter.SPrintf("%s\n", mText.c_str());
    return true;
}

void TEffectCallback::CloneInternal(const TAnimationCB_I& other) {
    mText = static_cast<const TEffectCallback&>(other).mText;
    RebuildID();
}

void TEffectCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    if (!character) return;
    TString text(mText.c_str());
    TParameters::StripBadChars(text);
    TEntity* holder = character;
    int32_t dummy = -1;
    TString attach;
    // The named dummy is looked for on the character's own model first, then on the items it
    // carries.
    if (TParameters::GetParam("sAttach", text, attach)) {
        dummy = character->GetClump() ? character->GetClump()->GetDummyIndex(attach.GetData()) : -1;
        if (dummy < 0) {
            holder = nullptr;
            for (TEntItem* item : character->GetInventory()) {
                TElementClump* clump = item->GetClump();
                // An item counts only if its model is in the world and has the dummy. The
                // assignment in the condition keeps the index, and holder stays null if no item
                // fits, so no effect is made.
                if (!clump || !clump->IsInWorld() || (dummy = clump->GetDummyIndex(attach.GetData())) < 0) continue;
                holder = item;
                break;
            }
        }
        if (!holder) return;
    }
    TGameSFXInterface* effect = CreateSFXFromString(text.GetData());
    if (!effect) return;
    effect->SetEntity(holder);
    // A dummy found through sAttach takes precedence over one that the effect already carries;
    // without sAttach the effect's own index is left alone.
    if (dummy >= 0) effect->m_iAttachDummy = dummy;
    if (effect->m_iAttachDummy >= 0 && holder->GetClump()) {
        GetDummyWorldPos(*holder->GetClump(), effect->m_iAttachDummy, effect->m_vPosition);
        GetDummyWorldNormal(*holder->GetClump(), effect->m_iAttachDummy, effect->m_vDirection);
    } else {
        // With no dummy to follow, the effect starts at the holder's position and points the way
        // the holder faces.
        effect->m_vPosition = holder->GetPosition();
        holder->GetOrientation().GetUnitYRotVector(effect->m_vDirection);
    }
    effect->Start();
}

// --- Sounds ---

void TGroundSoundCallback::TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    TGridTile* tile = character ? WorldToTile(character->GetPosition()) : nullptr;
    if (!tile) return;
    bool outdoor = (tile->mFlags & TileFlagOutdoor) != 0;
    // The sound is played only if the tile under the character is of the kind this callback was
    // made for. An animation can therefore hold an indoor and an outdoor sound at the same moment,
    // and one of them is heard.
    if (outdoor == mOutdoor) TAnimSoundCallback::TimeReached(animation, value, model);
}

// The most specific source wins: first what occupies the tile, then the tile's own description,
// then the room. Each answer of 0 passes the question on, and 0 at the end means silence. Body
// types outside 0 to 8, the unknown type 9 among them, and feet other than 0 and 1 are turned away
// before any lookup.
uint32_t FindFootstepSound(const TVector3& position, int bodyType, int foot) {
    TGridTile* tile = WorldToTile(position);
    if (!tile || bodyType < 0 || bodyType >= kNumAnimBodyTypes || foot < 0 || foot > 1) return 0;
    if (tile->mOccupant)
        if (uint32_t sound = FootstepOf(tile->mOccupant->GetDescription(), bodyType, foot)) return sound;
    if (uint32_t sound = FootstepOf(tile->mDescription, bodyType, foot)) return sound;
    const TEntRoomDescription* room = tile->mRoom ? tile->mRoom->GetRoomDescription() : nullptr;
    return room ? room->mFootsteps.Get(bodyType, foot) : 0;
}

bool TFootstepSoundCallback::LoadSubAscii(TAsciiInFilter& filter, unsigned) {
    mFoot = int32_t(std::strtol(ReadParameterLine(filter).c_str(), nullptr, 10));
    mID = THash(0u);
    // Hashes the four bytes of the foot number alone; the type name is not part of this ID, unlike
    // those from RebuildID.
    mID.AddCrc(&mFoot, 4);
    return true;
}

bool TFootstepSoundCallback::SaveSubAscii(TAsciiOutFilter& filter) {
    filter.SPrintf("%d", mFoot);
    return true;
}

void TFootstepSoundCallback::CloneInternal(const TAnimationCB_I& other) {
    mFoot = static_cast<const TFootstepSoundCallback&>(other).mFoot;
    mID = static_cast<const TFootstepSoundCallback&>(other).mID;
}

void TFootstepSoundCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    TEntCharacter* character = FindAnimationModelOwner(model);
    if (!character) return;
    const TEntCharacterDescription* description = character->GetCharacterDescription();
    // Without a description the character walks as body type 0, "M_S".
    int bodyType = description ? description->mAnimationType : 0;
    uint32_t sound = FindFootstepSound(character->GetPosition(), bodyType, mFoot);
    if (sound) GetGameAudioSound().Play(sound, character->GetPosition(), 1.0f, 0.0f);
}

// --- Registration ---

void RegisterCrateAnimCallbacks() {
    TAnimCallbackFactory& factory = TAnimCallbackFactory::Get();
    factory.RegisterCallbackType("Open Crate", [] { return new TOpenCrateCallback; });
    factory.RegisterCallbackType("Pack Crate", [] { return new TPackCrateCallback; });
}

void RegisterAnimCallbacks() {
    // The renderer's sound events play at the character whose model passed
    // them, through the game's audio so tests can hear them.
    TAnimSoundCallback::SetSoundPlayer([](uint32_t sound, float volume, TAnimationModel* model) {
        // A model that no character owns makes no sound through this player.
        if (TEntCharacter* character = FindAnimationModelOwner(model))
            GetGameAudioSound().Play(sound, character->GetPosition(), volume, 0.0f);
    });
    TAnimCallbackFactory& factory = TAnimCallbackFactory::Get();
    factory.RegisterCallbackType("Contact Point", [] { return new TContactPointCallback; });
    factory.RegisterCallbackType("Create Item Point", [] { return new TCreateItemPointCallback; });
    factory.RegisterCallbackType("Effect", [] { return new TEffectCallback; });
    // One class serves both names; the name and the flag given here are what set the two apart.
    factory.RegisterCallbackType("Indoor Sound", [] { return new TGroundSoundCallback("Indoor Sound", false); });
    factory.RegisterCallbackType("Outdoor Sound", [] { return new TGroundSoundCallback("Outdoor Sound", true); });
    factory.RegisterCallbackType("Footstep Sound", [] { return new TFootstepSoundCallback; });
}

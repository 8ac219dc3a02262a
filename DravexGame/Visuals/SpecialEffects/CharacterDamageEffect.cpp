/*
 * Shows a character's condition through four special effects: a coloured flash on damage, a
 * flickering skeleton, lasting state indicators, and icons over the head for orders and
 * attributes. Each holds a counted reference on its character and works from the character's model
 * in Update, returning false when it is over. Flashes and indicators are also listed by character,
 * which keeps them to one running per character and lets other code find them. The flash and the
 * skeleton change how the character itself is shown, so their teardown has to give its look or its
 * place in the world back before their own objects are deleted.
 */
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"

#include "DravexGame/Characters/Character.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/MathsConstants.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterDamageEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterDamageEffect, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")
IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterSkeletonEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterSkeletonEffect, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")
IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterStateIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterStateIndicator, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")
IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterOrderFeedback)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterOrderFeedback, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")

namespace {

constexpr float kFlashSeconds = 0.5f;
// The sparkle sits this far behind the bone as the camera sees it.
constexpr float kSparkleBehind = 0.5f;
constexpr const char* kSparkleTexture = "Effect_DamageSparkle_A_01.tga";

// Indexed by damage kind, as 0xRRGGBB without alpha. A kind outside the table takes the first
// colour.
constexpr uint32_t kKindColours[] = {0xFF0000, 0x0077FF, 0xFFFF00, 0xCC33FF, 0x00FF00};
constexpr int32_t kKinds = int32_t(sizeof kKindColours / sizeof kKindColours[0]);

// The watched attributes' effects, in attribute order, and the fraction
// below which each shows.
constexpr const char* kConditionEffects[] = {"StateHealth", "StateLoyalty", "StateSmarts", "StateAttention",
                                             "StateEndurance"};
constexpr float kConditionThreshold = 0.2f;
// The room type of the freezer.
constexpr int kFreezerRoomType = 20;
constexpr int32_t kIndicatorDummy = 1;

// The flashes now running, not owned: the constructor adds each and the destructor takes it out.
std::vector<TCharacterDamageEffect*>& Flashing() {
    static std::vector<TCharacterDamageEffect*> flashes;
    return flashes;
}

TCharacterDamageEffect* FindFlash(const TEntCharacter* character) {
    for (TCharacterDamageEffect* flash : Flashing())
        if (flash->GetCharacter() == character) return flash;
    return nullptr;
}

// One entry for each character with an indicator, not owned. An entry may point to a finished
// indicator until that one ends or a new one replaces it.
std::map<const TEntCharacter*, TCharacterStateIndicator*>& Indicators() {
    static std::map<const TEntCharacter*, TCharacterStateIndicator*> indicators;
    return indicators;
}

// One byte of the colour as 0 to 1: for 0x0077FF a shift of 8 gives 0x77 = 119, about 0.467.
float Channel(uint32_t colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

// A flicker lasts up to this long.
constexpr float kFlickerSeconds = 0.25f;

// The factor is 2 to the power of -32, turning the 32-bit random number into a share of
// kFlickerSeconds; a draw of 1073741824, a quarter of the range, gives 0.0625 seconds.
float FlickerTime() { return kFlickerSeconds * float(double(EffectsRandom.iRand32()) * (1.0 / 4294967296.0)); }

// Rounds 0 to 1 onto 0 to 255, so 0.5 becomes 128 and 1 becomes 255. The clamp keeps values
// outside that range from wrapping round in the byte.
uint8_t Byte(float value) { return uint8_t(std::clamp(std::lround(value * 255.499f), 0L, 255L)); }

} // namespace

// ---- The damage flash ----

uint32_t TCharacterDamageEffect::GetKindColour(int32_t kind) {
    return kind >= 0 && kind < kKinds ? kKindColours[kind] : kKindColours[0];
}

const char* TCharacterDamageEffect::GetKindBone(int32_t kind) {
    // Kinds 1 to 3 sparkle at the head, the others at the spine.
    return kind >= 1 && kind <= 3 ? "Bip01 Head" : "Bip01 Spine1";
}

TCharacterDamageEffect::TCharacterDamageEffect(TEntCharacter* character, int32_t kind)
    : m_pCharacter(character), mKind(kind) {
    const uint32_t colour = GetKindColour(kind);
    const float r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0);
    m_pSprite = new TSprite;
    m_pSprite->SetWorldPosition(TVector3(0.0f, 0.0f, 0.0f));
    // No size until Update has found the bone, so the sparkle is not seen at the world origin.
    m_pSprite->SetSize(TVector2(0.0f, 0.0f));
    m_pSprite->SetColours(0xFF000000u | colour, 0xFF000000u | colour);
    m_pSprite->GetTextureStage().SetBankEntry(TTexBank::GetTex(TResource::StrToID(kSparkleTexture)));
    m_pSprite->AddToWorld(EffectSpriteLayer);

    TElementClump* model = m_pCharacter->GetClump();
    m_iBone = model ? model->GetBoneIndex(GetKindBone(kind)) : -1;

    m_pLighting = new TTintLighting;
    m_pLighting->m_TintAmbient = TColourAlpha(0.0f, 0.0f, 0.0f, 1.0f);
    m_pLighting->m_TintDiffuse = TColourAlpha(r, g, b, 1.0f);
    // The glow starts at a quarter in each channel, so even a pure colour brightens the whole
    // body. Kind 1, 0x0077FF, gives 0.25 red, 0.6 green and 1 blue.
    m_pLighting->m_TintEmissive = TColourAlpha(0.25f + 0.75f * r, 0.25f + 0.75f * g, 0.25f + 0.75f * b, 0.0f);
    // The tint works on top of the lighting the model has now, so this must be read before
    // SetLighting below replaces it with the tint itself.
    if (model) m_pLighting->SetModifiedLighting(model->GetLighting());
    m_pCharacter->AddRef();
    m_pCharacter->SetLighting(m_pLighting, true);

    // A render state of its own, copied from the shared flash state, because Update writes this
    // character's glow into its texture factor; writing to the shared state would colour other
    // flashing characters too.
    m_pRenderState = new TRenderState("CharacterDamageFlash", 3);
    if (TRenderState* flash = GetCharacterFlashRenderState()) m_pRenderState->AssignFrom(*flash);
    m_pCharacter->SetRenderState(m_pRenderState);
    Flashing().push_back(this);
}

// The character takes the look of what still runs on it: a fade that
// began before the flash or during it has its look put back (the saved
// states it comes back to at its own end are left to it); otherwise the
// normal look.
TCharacterDamageEffect::~TCharacterDamageEffect() {
    std::erase(Flashing(), this);
    delete m_pSprite; // leaves its layer
    // The character must let go of the tint lighting and the render state before they are deleted
    // below, and its reference is released after the last call on it.
    m_pCharacter->ResetLighting();
    if (TEntityFadeEffect* fade = FindFadeShowingOn(m_pCharacter))
        fade->PutRenderStateBack();
    else
        m_pCharacter->RestoreRenderState();
    m_pCharacter->Release();
    m_pLighting->Delete();
    delete m_pRenderState;
}

// Lets the flash take the character's look again after another effect has changed its render
// state.
void TCharacterDamageEffect::PutRenderStateBack() { m_pCharacter->SetRenderState(m_pRenderState); }

bool TCharacterDamageEffect::Update(float dt) {
    m_fTimeLeft -= dt;
    TElementClump* model = m_pCharacter->GetClump();
    // A character without a model in the world ends the flash early; the destructor then restores
    // its look.
    if (!model || !model->IsInWorld()) return false;

    TAnimationModel* animation = model->GetAnimationModel();
    TVector3 bone = m_pCharacter->GetPosition();
    // The pose is in model space, so the clump's transform places it in the world. Without a
    // usable bone the sparkle stays at the character's position.
    if (animation && m_iBone >= 0 && m_iBone < animation->GetNumBones())
        bone.SetMul(animation->GetWorldPoseTransform(m_iBone).GetTranslate(), model->GetWorldTrans());
    TVector3 away;
    away.SetSub(bone, GetGameCameraPosition());
    // The length is tested first so that a camera exactly at the bone does not cause a division by
    // zero.
    if (away.GetLenSq() > 0.0f) away.Mul(1.0f / away.GetLen());
    TVector3 sparkle;
    sparkle.SetAddMul(bone, away, kSparkleBehind);
    m_pSprite->SetPosition(sparkle);

    const TColourAlpha& emissive = m_pLighting->GetMaterialEmissive();
    // Packs the lighting's glow as alpha, red, green and blue from the top byte down. It is read
    // ahead of this frame's SetTint.
    m_pRenderState->mTextureFactor = (uint32_t(Byte(emissive.a)) << 24) | (uint32_t(Byte(emissive.r)) << 16) |
                                     (uint32_t(Byte(emissive.g)) << 8) | uint32_t(Byte(emissive.b));

    // Rises and falls over the half second. With 0.375 seconds left b is 0.5 and the sparkle has
    // size 1; at 0.25 b peaks at 1 with size 2; at 0.125 it is back to 0.5. The sprite makes half
    // a turn in that time.
    const float w = m_fTimeLeft;
    const float a = w > 0.25f ? 1.0f - w / kFlashSeconds : w / kFlashSeconds;
    const float b = 2.0f * a;
    if (b >= 0.0f && b <= 1.0f) {
        m_pSprite->SetRotation(w * 2.0f * float(M_PI));
        mSparkleSize = 2.0f * b;
        m_pLighting->SetTint(b);
    } else {
        // Reached when the last frame overshoots the end: the time left is negative, so b is too,
        // and the sparkle is hidden instead of getting a negative size.
        mSparkleSize = 0.0f;
    }
    m_pSprite->SetSize(TVector2(mSparkleSize, mSparkleSize));
    return m_fTimeLeft > 0.0f;
}

bool HasCharacterDamageEffect(const TEntCharacter* character) { return FindFlash(character) != nullptr; }

void PutCharacterDamageFlashBack(TEntCharacter* character) {
    if (TCharacterDamageEffect* flash = FindFlash(character)) flash->PutRenderStateBack();
}

TCharacterDamageEffect* CreateCharacterDamageEffect(TEntCharacter* character, int32_t kind) {
    // Returns null while a flash is already running, so a further hit neither restarts it nor
    // changes its colour. A second flash would also take the first one's tint as the lighting to
    // work on.
    if (!character || !GetSpecialEffectsGlobals() || HasCharacterDamageEffect(character)) return nullptr;
    TracewellDebugPrintf("Effects: damage flash on entity %u (kind %d)\n", character->GetEntityID(), int(kind));
    return new TCharacterDamageEffect(character, kind);
}

// ---- Skeletons ----

const char* TCharacterSkeletonEffect::GetSkeletonModel(int32_t bodyType) {
    static const char* const kModels[] = {"Skeleton_Small_A.GR2",  "Skeleton_Medium_A.GR2", "Skeleton_Large_A.GR2",
                                          "Skeleton_Medium_A.GR2", "Skeleton_Woman_A.GR2",  "Skeleton_Woman_A.GR2",
                                          "Skeleton_XLarge_A.GR2", "Skeleton_Medium_A.GR2"};
    // A body type outside the table gets the medium skeleton.
    return bodyType >= 0 && bodyType < 8 ? kModels[bodyType] : "Skeleton_Medium_A.GR2";
}

TCharacterSkeletonEffect::TCharacterSkeletonEffect(TEntCharacter* character, bool alwaysShow)
    : m_pCharacter(character), m_pSkeleton(new TElementClump), m_bAlwaysShow(alwaysShow),
      m_fFlickerTime(FlickerTime()) {
    // Held until the destructor, as the skeleton follows this character's model and may have to
    // put it back into the world.
    m_pCharacter->AddRef();
    const auto* description = dynamic_cast<const TEntItemDescription*>(m_pCharacter->GetDescription());
    // A character without an item description counts as body type 1, which is the medium skeleton.
    m_pSkeleton->AddGeometry(GetSkeletonModel(description ? description->mAnimationType : 1), 0);
    m_pSkeleton->SetRenderState(SelfLitRenderStateP);
    m_pSkeleton->SetLighting(GetGameSession()->GetIndoorLighting());
}

TCharacterSkeletonEffect::~TCharacterSkeletonEffect() {
    // Takes the skeleton out of the scene before it is deleted, and brings a hidden character back
    // while the reference is still held.
    StopSkeletonEffect();
    delete m_pSkeleton;
    m_pCharacter->Release();
}

void TCharacterSkeletonEffect::SetFinished() {
    // Brings the character back as soon as the effect finishes, without waiting for the
    // destructor.
    StopSkeletonEffect();
    TSpecialEffect::SetFinished();
}

void TCharacterSkeletonEffect::Show() {
    if (!GetWorldGrid().IsInScene(m_pSkeleton)) GetWorldGrid().AddToScene(m_pSkeleton);
    // The flag is set only if this call took the model out of the world, so a character that was
    // already away for another reason is not put back by StopSkeletonEffect. An always shown
    // skeleton comes through here repeatedly, which the scene test above allows for.
    if (TElementClump* model = m_pCharacter->GetClump(); model && model->IsInWorld()) {
        m_pCharacter->RemoveFromWorld();
        mHidCharacter = true;
    }
    m_bShowing = true;
}

void TCharacterSkeletonEffect::StopSkeletonEffect() {
    if (GetWorldGrid().IsInScene(m_pSkeleton)) GetWorldGrid().RemoveFromScene(m_pSkeleton);
    // An inactive character is left out of the world. Clearing the flag afterwards makes repeated
    // calls harmless, and SetFinished, the destructor and the flicker all call this.
    if (mHidCharacter && m_pCharacter->IsActive()) m_pCharacter->AddToWorld();
    mHidCharacter = false;
    m_bShowing = false;
}

namespace {

// The skeleton animates from animations of its own, or from copies of its
// character's: with neither, or without bones to move, it has nothing to
// show.
bool SkeletonCanAnimate(const TElementClump& skeleton, const TElementClump& character) {
    const TAnimationModel* bones = skeleton.GetAnimationModel();
    if (!bones) return false;
    const TAnimationModel* body = character.GetAnimationModel();
    return bones->IsSetUpForPlaying() || (body && body->IsSetUpForPlaying());
}

} // namespace

bool TCharacterSkeletonEffect::Update(float dt) {
    m_fFlickerTime -= dt;
    m_fSyncTime -= dt;
    TElementClump* model = m_pCharacter->GetClump();
    // While the skeleton shows, the model is out of the world because Show removed it, so its
    // absence ends the effect only when the skeleton is not showing.
    if (m_pCharacter->IsDestroyed() || !model || !SkeletonCanAnimate(*m_pSkeleton, *model) ||
        (!model->IsInWorld() && !m_bShowing))
        return false;
    // The hidden model still supplies the place, so the skeleton stands where the character would.
    m_pSkeleton->SetWorldTrans(model->GetWorldTrans());
    TAnimationModel* skeleton = m_pSkeleton->GetAnimationModel();
    if (skeleton) skeleton->Process(GetGameTimer().GetFrameTimeSeconds());
    // The animations are compared at most once in each quarter second; between those times the
    // skeleton goes on playing what it has.
    if (m_fSyncTime < 0.0f) {
        if (skeleton && model->GetAnimationModel()) SyncAnimations(*model->GetAnimationModel(), *skeleton);
        m_fSyncTime = kFlickerSeconds;
    }
    if (m_fFlickerTime < 0.0f) {
        // An always shown skeleton calls Show at each flicker, which also hides the character
        // again if something has put it back. Otherwise the two take turns.
        if (m_bAlwaysShow || !m_bShowing)
            Show();
        else
            StopSkeletonEffect();
        // Adding to the negative remainder carries the overshoot over: -0.01 plus a new 0.2 leaves
        // 0.19 seconds.
        m_fFlickerTime += FlickerTime();
    }
    return true;
}

// What the skeleton plays that the character does not stops; what the
// character plays that the skeleton does not starts now, looping endlessly
// (flags 4) for an endless loop, else holding its end (2) without a
// completion check, else once (0).
void TCharacterSkeletonEffect::SyncAnimations(TAnimationModel& character, TAnimationModel& skeleton) {
    // Collected first and stopped afterwards, because stopping a control while walking the
    // skeleton's own list could upset the loop.
    std::vector<TAnimationControl*> stale;
    for (TAnimationControl* control : skeleton.GetControls())
        if (!character.IsPlaying(control->mAnimationID)) stale.push_back(control);
    for (TAnimationControl* control : stale) skeleton.StopControl(control);
    const float now = GetGameTimer().GetFrameTimeSeconds();
    for (TAnimationControl* control : std::vector<TAnimationControl*>(character.GetControls())) {
        // A control without a stored animation has nothing to copy from and is passed over, as is
        // one the skeleton already plays.
        if (!control->mStored || skeleton.IsPlaying(control->mAnimationID)) continue;
        const uint32_t flags = GrannyGetControlLoopCount(control->mControl) == 0         ? 4u
                               : !GrannyGetControlCompletionCheckFlag(control->mControl) ? 2u
                                                                                         : 0u;
        // The skeleton keeps its own copy of the animation: the character's
        // may go with its model while the skeleton still plays it.
        const TStoredAnimation* own = skeleton.FindAnimation(control->mAnimationID);
        // Copied on first use and found by its ID afterwards, so repeated syncs do not define the
        // same animation again.
        if (!own) {
            const TStoredAnimation& theirs = *control->mStored;
            own = skeleton.DefineAnimation(theirs.GetName().c_str(), theirs.GetDuration(), theirs.GetFlags(),
                                           theirs.GetText().c_str());
        }
        skeleton.PlayAnimation(now, own, flags);
    }
}

void StopSkeletonEffects(TSpecialEffectsGlobals& effects) {
    // Children that are not skeleton effects give null and are skipped. The others are hidden but
    // not finished, so their updates go on and a later flicker may show them again.
    for (int i = 0; i < effects.GetNumChildren(); ++i)
        if (auto* skeleton =
                static_cast<TCharacterSkeletonEffect*>(effects.GetChild(i)->GetAPI(TCharacterSkeletonEffect::CLASS_ID)))
            skeleton->StopSkeletonEffect();
}

// ---- State indicators ----

TCharacterStateIndicator::TCharacterStateIndicator(TEntCharacter* character) : m_pCharacter(character) {
    m_pCharacter->AddRef();
    // Replaces an entry left by a finished indicator, which is why End compares the entry with
    // itself before erasing it.
    Indicators()[m_pCharacter] = this;
}

TCharacterStateIndicator::~TCharacterStateIndicator() { End(); }

// Ends the indicator whether called from outside or by the destructor; a second call finds no
// character and returns. The member is cleared before the release, so nothing reached through
// SetFinished or Release can use the character through it, and the release comes last.
void TCharacterStateIndicator::End() {
    if (!m_pCharacter) return;
    HideAll();
    // The entry may already belong to a newer indicator of the same character, and that one has to
    // stay listed.
    auto found = Indicators().find(m_pCharacter);
    if (found != Indicators().end() && found->second == this) Indicators().erase(found);
    TEntCharacter* character = m_pCharacter;
    m_pCharacter = nullptr;
    SetFinished();
    character->Release();
}

void EndCharacterStateIndicator(const TEntCharacter* character) {
    auto found = Indicators().find(character);
    // End erases the map entry, so the iterator must not be used after this call. A character
    // without an indicator is left alone.
    if (found != Indicators().end()) found->second->End();
}

TCharacterStateIndicator* GetCharacterStateIndicator(const TEntCharacter* character) {
    auto found = Indicators().find(character);
    // A finished indicator counts as none, so EnsureCharacterStateIndicator makes a new one even
    // if the old one has not gone yet.
    return found != Indicators().end() && !found->second->IsFinished() ? found->second : nullptr;
}

TCharacterStateIndicator* EnsureCharacterStateIndicator(TEntCharacter* character) {
    if (TCharacterStateIndicator* indicator = GetCharacterStateIndicator(character)) return indicator;
    if (!character || !GetSpecialEffectsGlobals()) return nullptr;
    return new TCharacterStateIndicator(character);
}

bool TCharacterStateIndicator::HasIndicator(uint32_t typeID) const {
    // Compares the type alone, so an effect that has finished but is still in the list counts too.
    return std::any_of(m_Indicators.begin(), m_Indicators.end(),
                       [typeID](const TGameSFXInterface* effect) { return effect->m_uEffectType == typeID; });
}

void TCharacterStateIndicator::ShowIndicator(uint32_t typeID, int32_t dummy) {
    if (!m_pCharacter) return; // ended
    // Update asks for the same indicators each frame: one still running is kept as it is, while a
    // finished one is dropped and started anew below. The loop has to stop after the erase, which
    // invalidates its iterator.
    for (auto it = m_Indicators.begin(); it != m_Indicators.end(); ++it) {
        if ((*it)->m_uEffectType != typeID) continue;
        if (!(*it)->IsFinished()) return;
        TGameSFXInterface* ended = *it;
        m_Indicators.erase(it);
        EndEffectHandle(ended);
        break;
    }
    TGameSFXInterface* effect = CreateSFXByType(typeID);
    if (!effect) return;
    TVector3 position = m_pCharacter->GetPosition();
    TElementClump* model = m_pCharacter->GetClump();
    // An index the model does not have leaves the effect at the character's position.
    if (dummy >= 0 && model && dummy < model->GetNumDummies()) model->GetDummyPos(dummy, position);
    effect->m_vPosition = position;
    effect->SetEntity(m_pCharacter);
    effect->m_iAttachDummy = dummy;
    // The list's own reference, taken before Start so that the effect cannot go away under it;
    // EndEffectHandle is the counterpart when the entry is dropped.
    effect->AddRef();
    effect->Start();
    m_Indicators.push_back(effect);
}

void TCharacterStateIndicator::HideIndicator(uint32_t typeID) {
    for (auto it = m_Indicators.begin(); it != m_Indicators.end();) {
        if ((*it)->m_uEffectType != typeID) {
            ++it;
            continue;
        }
        // Copied out because the list slot is gone after the erase, while the handle still has to
        // be ended.
        TGameSFXInterface* ended = *it;
        it = m_Indicators.erase(it);
        EndEffectHandle(ended);
    }
}

void TCharacterStateIndicator::HideAll() {
    for (TGameSFXInterface*& effect : m_Indicators) EndEffectHandle(effect);
    m_Indicators.clear();
}

bool TCharacterStateIndicator::Update(float) {
    if (!m_pCharacter || m_pCharacter->IsDestroyed()) return false;
    // Away (flown out on a mission, on a ride) nothing shows; the indicator
    // waits for the model to come back.
    TElementClump* model = m_pCharacter->GetClump();
    if (!model || !model->IsInWorld()) {
        HideAll();
        return true;
    }
    // The two names are turned into IDs once, on the first update that gets this far.
    static const uint32_t kFreezer = TResource::StrToID("FreezerBreath");
    static const uint32_t kTerror = TResource::StrToID("TerrorTactics");
    // Without a grid there is no tile, and the breath is hidden as it is outside the freezer.
    const TGridTile* tile = GetWorldGrid().HasGrid() ? WorldToTile(m_pCharacter->GetPosition()) : nullptr;
    if (tile && tile->GetRoom() && tile->GetRoom()->GetRoomType() == kFreezerRoomType)
        ShowIndicator(kFreezer, kIndicatorDummy);
    else
        HideIndicator(kFreezer);
    if (auto* minion = dynamic_cast<TEntMinion*>(m_pCharacter)) {
        if (minion->GetTerrorTacticsProtection())
            ShowIndicator(kTerror, kIndicatorDummy);
        else
            HideIndicator(kTerror);
    }
    // The index serves both as the attribute's number and as the place in kConditionEffects, so
    // their orders must agree. A fraction of 0.19 shows the effect; exactly 0.2 hides it.
    for (int attribute = 0; attribute < int(sizeof kConditionEffects / sizeof kConditionEffects[0]); ++attribute) {
        const uint32_t type = TResource::StrToID(kConditionEffects[attribute]);
        if (m_pCharacter->GetAttributeFraction(attribute) < kConditionThreshold)
            ShowIndicator(type, kIndicatorDummy);
        else
            HideIndicator(type);
    }
    return true;
}

// ---- Order feedback ----

namespace {

// Order types that share one picture. The first row holding the type wins, so order 41 gives
// "MinionTask_BuildObject"; type 19 has no row because it is handled before the search.
struct TTaskIcon {
    std::initializer_list<int32_t> mTypes;
    const char* mLabel;
};

const TTaskIcon kTaskIcons[] = {
    {{0, 8}, "MinionTask_Arming"},     {{1, 2, 5, 10, 17, 41, 43}, "MinionTask_BuildObject"},
    {{3, 38}, "MinionTask_BuildRoom"}, {{4, 12}, "MinionTask_Escort"},
    {{9}, "MinionTask_Mission"},       {{11, 18}, "MinionTask_Interaction"},
    {{13, 64}, "MinionTask_Training"}, {{14, 65}, "MinionTask_Replenish"},
    {{15, 16}, "MinionTask_money"},    {{20, 23, 30, 31, 35, 40}, "MinionTask_ImportantAction"},
    {{22}, "MinionTask_research"},     {{27}, "MinionTask_Weaken"},
    {{28}, "MinionTask_Combat"},       {{37}, "MinionTask_consider"},
    {{39}, "MinionTask_Panic"}};
constexpr int32_t kAttackOrderType = 19;
constexpr uint32_t kTileFlagCutawayShown = 0x10;
constexpr const char* kStatLabels[] = {"MinionStats_Health", "MinionStats_Loyalty", "MinionStats_Smarts",
                                       "MinionStats_Attention", "MinionStats_Endurance"};
// A bar is narrowed about its centre to this share of its width.
constexpr float kBarNarrowing = 0.921875f;

int Label(const char* name) {
    return MinionTaskFeedbackImageSet && name ? MinionTaskFeedbackImageSet->GetLabelID(name) : TImageSet::NotFound;
}

} // namespace

const char* GetMinionTaskIconLabel(TMinionOrder* order) {
    // No order becomes type -1, which is in no row and so ends at the recreation picture.
    const int32_t type = order ? order->GetOrderType() : -1;
    if (type == kAttackOrderType) {
        const auto* attack = dynamic_cast<const TTargetCharacterOrder*>(order);
        const TEntCharacter* target = attack ? attack->GetTargetCharacter() : nullptr;
        // An attack on a captured character is shown as imprisoning it; one with no target shows
        // combat.
        return target && target->IsCaptured() ? "MinionTask_Imprison" : "MinionTask_Combat";
    }
    for (const TTaskIcon& icon : kTaskIcons)
        if (std::find(icon.mTypes.begin(), icon.mTypes.end(), type) != icon.mTypes.end()) return icon.mLabel;
    return "MinionTask_Recreation";
}

int GetMinionTaskIcon(TMinionOrder* order) {
    return MinionTaskFeedbackImageSet ? Label(GetMinionTaskIconLabel(order)) : -1;
}

TCharacterOrderFeedback::TCharacterOrderFeedback(TEntCharacter* character) : m_pCharacter(character) {
    m_pCharacter->AddRef();
}

TCharacterOrderFeedback::~TCharacterOrderFeedback() { m_pCharacter->Release(); }

const char* TCharacterOrderFeedback::GetMinionSlotLabel() const {
    // Panic and being held in a prison interaction come before whatever order the minion has.
    if ((m_pCharacter->GetMovementFlags() & kMovePanicked) || m_pCharacter->IsInPrisonInteraction())
        return "MinionTask_Panic";
    auto* minion = dynamic_cast<TEntMinion*>(m_pCharacter);
    TMinionOrder* order = minion ? minion->GetOrder() : nullptr;
    // An order whose picture is not in the image set falls back to recreation, as does a minion
    // without an order.
    return GetMinionTaskIcon(order) != TImageSet::NotFound ? GetMinionTaskIconLabel(order) : "MinionTask_Recreation";
}

bool TCharacterOrderFeedback::GetAnchor(TVector2& anchor, float& e) const {
    // A model without a usable head bone keeps these values and still returns true, so its icons
    // go to the middle of the screen.
    anchor = TVector2(0.5f, 0.5f);
    e = 1.0f;
    TElementClump* model = m_pCharacter->GetClump();
    TAnimationModel* animation = model ? model->GetAnimationModel() : nullptr;
    const int32_t bone = model ? model->GetBoneIndex("Bip01 Head") : -1;
    if (!animation || bone < 0 || bone >= animation->GetNumBones()) return true;
    TVector3 head;
    head.SetMul(animation->GetWorldPoseTransform(bone).GetTranslate(), model->GetWorldTrans());
    const TGameCamera& camera = GetGameCamera();
    TVector3 toHead;
    toHead.SetSub(head, camera.GetFrom());
    const TVector3& view = camera.GetDir();
    // A negative dot product means that the head is behind the camera, where the projection would
    // still give a place on the screen.
    if (toHead.x * view.x + toHead.y * view.y + toHead.z * view.z < 0.0f) return false;
    const TMatrix4& m = camera.GetViewProjection();
    // Row vector times matrix, leaving out z, which the icons do not need.
    const float x = head.x * m[0][0] + head.y * m[1][0] + head.z * m[2][0] + m[3][0];
    const float y = head.x * m[0][1] + head.y * m[1][1] + head.z * m[2][1] + m[3][1];
    const float w = head.x * m[0][3] + head.y * m[1][3] + head.z * m[2][3] + m[3][3];
    if (w == 0.0f) return false;
    // The scale for distance: w = 10 gives e = -0.1, and Update's size of -0.6e by -0.8e becomes
    // 0.06 by 0.08, so the icons shrink as w grows. The next line maps -1 to 1 onto 0 to 1 and
    // shifts the anchor by shares of e, here +0.05 across and -0.04 down, so the offset keeps in
    // proportion to the icon.
    e = -1.0f / w;
    anchor = TVector2((x * e + 1.0f) * 0.5f - 0.5f * e, (y * e + 1.0f) * 0.5f + 0.4f * e);
    return true;
}

// The texture goes onto the batch's shared template sprite and stays set for the quads that
// follow, so the order of the calls matters.
void TCharacterOrderFeedback::IssueIcon(const char* label, const TVector2& centre, const TVector2& size) {
    const int index = Label(label);
    TBaseSprite& sprite = ScreenSpriteBatch->GetTemplateSprite();
    if (index != TImageSet::NotFound) {
        const TImageRecord& record = MinionTaskFeedbackImageSet->GetImageRecord(index);
        sprite.GetTextureStage().SetBankEntry(TTexBank::GetTex(record.mTextureID));
        ScreenSpriteBatch->SetUVRect(
            TSpriteUVRect{record.mUVRect.XMin, record.mUVRect.XMax, record.mUVRect.YMin, record.mUVRect.YMax});
    } else {
        ScreenSpriteBatch->SetUVRect(TSpriteUVRect{});
    }
    AddScreenSpriteQuad(ScreenSpriteBatch, centre, size);
}

// The background, then one bar an attribute showing the right-hand share k
// of its picture, k = fraction x 0.95 + 0.05.
void TCharacterOrderFeedback::IssueStats(const TVector2& anchor, const TVector2& size, float e) {
    const float w = size.x, h = size.y;
    // As -0.6e equals the width w, this centre is one and a half widths from the anchor: the panel
    // fills the column next to the icon, where the bars below start as well.
    IssueIcon("MinionStats_Background", TVector2(anchor.x + w * 0.5f - 0.6f * e, anchor.y + h * 0.5f), size);
    // A character that is not a TEntBuildingBlock gets the background without bars.
    auto* block = dynamic_cast<TEntBuildingBlock*>(m_pCharacter);
    for (int i = 0; i < 5 && block; ++i) {
        // Half an attribute gives k = 0.525, and an empty one still shows a sliver of 0.05.
        const float k = block->GetAttributeFraction(i) * 0.95f + 0.05f;
        const int index = Label(kStatLabels[i]);
        TSpriteUVRect uv;
        if (index != TImageSet::NotFound) {
            const TImageRecord& record = MinionTaskFeedbackImageSet->GetImageRecord(index);
            ScreenSpriteBatch->GetTemplateSprite().GetTextureStage().SetBankEntry(TTexBank::GetTex(record.mTextureID));
            uv = TSpriteUVRect{record.mUVRect.XMin, record.mUVRect.XMax, record.mUVRect.YMin, record.mUVRect.YMax};
        }
        // Cuts the left part of the picture by the same share as the bar is shortened, so it is
        // cropped and not squeezed: a rectangle from 0 to 1 with k = 0.525 starts at 0.475.
        uv.mU0 += (uv.mU1 - uv.mU0) * (1.0f - k);
        ScreenSpriteBatch->SetUVRect(uv);
        // With w = 0.06 and k = 0.525 the bar covers 0.0315, so its centre lies 0.01575 into the
        // column and its narrowed width is about 0.029. All five bars use the same height and
        // vertical place.
        AddScreenSpriteQuad(ScreenSpriteBatch, TVector2(anchor.x + w + k * w * 0.5f, anchor.y + h * 0.5f),
                            TVector2(k * w * kBarNarrowing, h));
    }
}

bool TCharacterOrderFeedback::Update(float) {
    TElementClump* model = m_pCharacter->GetClump();
    if (!m_pCharacter->IsActive() || !model || !model->IsInWorld()) return false;
    // Without a batch there is nothing to draw into, but the feedback stays alive, as it does in
    // the cases below where the icons are merely hidden.
    if (!ScreenSpriteBatch) return true;
    // With the cut-aways solid only a character on an outdoor-visible tile
    // shows its icons.
    if (AreCutawaysOff()) {
        const TGridTile* tile = GetWorldGrid().HasGrid() ? WorldToTile(m_pCharacter->GetPosition()) : nullptr;
        if (!tile || !(tile->mFlags & kTileFlagCutawayShown)) return true;
    }
    TVector2 anchor;
    float e = 1.0f;
    if (!GetAnchor(anchor, e)) return true;

    // The template is shared with other screen sprites, so each setting the icons rely on is given
    // again before the first quad.
    TBaseSprite& sprite = ScreenSpriteBatch->GetTemplateSprite();
    sprite.SetRenderState(Sprite2DRenderStateP);
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.SetScreenPosition(TVector2(0.5f, 0.5f));
    sprite.SetColours(0xFFFFFFFFu, 0u);
    sprite.GetTextureStage().SetBankEntry(nullptr);
    ScreenSpriteBatch->SetUVRect(TSpriteUVRect{});
    const TVector2 size(-0.6f * e, -0.8f * e);

    const bool minion = m_pCharacter->IsKindOf(ET_Minion);
    const char* slots[2] = {nullptr, nullptr};
    // Declared out here because slots[1] points into its text, which must last until the icons are
    // issued below.
    std::string agentObjective;
    if (minion) {
        slots[0] = GetMinionSlotLabel();
    } else if (m_pCharacter->IsKindOf(ET_Agent) && m_pCharacter->GetDescription()) {
        if (const uint32_t info = m_pCharacter->GetDescription()->GetInformationEntity()) {
            const TString link = GetObjectiveLinkFile(info);
            // Trailing underscores are cut, so "Name__" looks up "Name"; a link that is empty or
            // nothing but underscores gives no icon.
            agentObjective = link.GetData() ? link.GetData() : "";
            while (!agentObjective.empty() && agentObjective.back() == '_') agentObjective.pop_back();
            if (!agentObjective.empty()) slots[1] = agentObjective.c_str();
        }
    }
    // Slot 0 holds a minion's task and slot 1 an agent's objective, one size.y further on. At a
    // height of 0.08 their centres lie 0.04 and 0.12 from the anchor, so an agent's icon keeps its
    // row although slot 0 is empty.
    for (int i = 0; i < 2; ++i)
        if (slots[i])
            IssueIcon(slots[i], TVector2(anchor.x + size.x * 0.5f, anchor.y + float(i) * size.y + size.y * 0.5f), size);
    if (minion) IssueStats(anchor, size, e);
    return true;
}

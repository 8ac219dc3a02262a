/*
 * Turns the specially named dummies of a model into halos, glints, fish, waves, emitters and
 * leaves. CreateClumpFXForDummy matches a name against the prefix table, finds or makes the
 * clump's effect of that class and passes the rest of the name to AddDummy, which stores one
 * record per dummy. Draw then works from those records, asking for the dummies' world positions
 * again where they are needed. Halos, glints and leaves share one sprite batch, so each of them
 * resets its template sprite before drawing. The effect's clump pointer must be set before
 * AddDummy runs, because several classes read positions through it there.
 */
#include "DravexGame/Visuals/Core/BBClumpFX.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/ObjectModelQueries.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/Visuals/Wildlife/ShoalOfFish.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Read on each glint draw, so a change shows at the next one.
TCVar<bool> DF_Gleamies("DF_Gleamies", "Enables drawing of gleamies.", true);

// The class names registered here are the strings that the prefix table uses to look up and create
// effects, so the two must agree.
IMPLEMENT_ABSTRACT_CLASS_ID(TBBClumpFX)
IMPLEMENT_CLASS_DERIVATION(TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXLight)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXLight, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXHalo)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXHalo, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXGleamie)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXGleamie, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXShoalOfFish)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXShoalOfFish, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXWave)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXWave, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXEmitter, TBBClumpFX, "Visuals/Core/BBClumpFX")
IMPLEMENT_CLASS_ID(TBBCFXLeaves)
IMPLEMENT_CLASS_DERIVATION_1(TBBCFXLeaves, TBBClumpFX, "Visuals/Core/BBClumpFX")

namespace {

constexpr float kPi = 3.14159265f;
// The angle the game camera's view spans.
constexpr float kViewAngle = kPi / 4.0f;

// One row of the table: the start of a dummy's name, and the registered name of the class that
// handles it.
struct TPrefix {
    const char* mPrefix;
    const char* mClass;
};
// Searched in order: the first prefix the name starts with wins.
constexpr TPrefix kPrefixes[] = {
    {"pos_dummy_gleamie", "TBBCFXGleamie"},       {"pos_dummy_light", "TBBCFXLight"},
    {"pos_dummy_lensflare", "TBBCFXHalo"},        {"Pos_Dummy_ShoalOfFish", "TBBCFXShoalOfFish"},
    {"Pos_Dummy_OceanWave", "TBBCFXWave"},        {"pos_dummy_halo", "TBBCFXHalo"},
    {"pos_dummy_effect_lightcone", "TBBCFXHalo"}, {"pos_dummy_emitter_", "TBBCFXEmitter"},
    {"pos_dummy_leaf", "TBBCFXLeaves"},
};

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

// A zero vector comes back unchanged instead of being divided by its length.
TVector3 Normalised(TVector3 v) {
    float length = v.GetLen();
    if (length > 0.0f) v.Div(length);
    return v;
}

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The billboard layer's sprite back to its plain state, then the render
// state the effect draws with.
void PrepareLayer(TEffectSpriteBatch* batch, TRenderState* state) {
    // The template sprite keeps its settings between effects. Without this reset a halo drawn
    // after a glint would inherit the glint's rotation.
    TBaseSprite& sprite = batch->GetTemplateSprite();
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.GetTextureStage().SetTexture(nullptr);
    batch->SetUVRect(TSpriteUVRect{});
    batch->SetSecondColour(TPackColour(0u));
    sprite.SetRenderState(state);
}

// The layer's texture and UV rectangle from an image of a set; texture none
// and the whole texture when the image is missing.
void SetLayerImage(TEffectSpriteBatch* batch, TImageSet* images, int index) {
    if (!images || index == TImageSet::NotFound) {
        batch->GetTemplateSprite().GetTextureStage().SetTexture(nullptr);
        batch->SetUVRect(TSpriteUVRect{});
        return;
    }
    batch->GetTemplateSprite().GetTextureStage().SetTexture(images->GetTexture(index));
    TRectangle uv = images->GetUVRect(index);
    batch->SetUVRect(TSpriteUVRect{uv.XMin, uv.XMax, uv.YMin, uv.YMax});
}

// A null image set gives NotFound, which SetLayerImage turns into an untextured sprite.
int FindImage(TImageSet* images, const char* name) { return images ? images->GetLabelID(name) : TImageSet::NotFound; }

// One generator for the waves of all models, made on first use; SeedWaveRandom seeds this same
// object.
TMTRand& WaveRandom() {
    static TMTRand random;
    return random;
}

// Whether the text contains the word, case ignored.
bool ContainsNoCase(const char* text, const char* word) {
    size_t length = std::strlen(word);
    // Tries the word at each position up to the terminator, so an empty text contains nothing.
    for (; *text; ++text)
        if (strncasecmp(text, word, length) == 0) return true;
    return false;
}

} // namespace

void SeedWaveRandom(uint32_t seed) { WaveRandom().SetSeed(seed); }

// --- The family ---

TVector3 TBBClumpFX::DummyPos(int32_t dummy) const {
    // The origin is the result unless the lookup writes a position. The clump pointer is
    // dereferenced, so it must be set.
    TVector3 at(0.0f, 0.0f, 0.0f);
    GetDummyWorldPos(*m_pClump, dummy, at);
    return at;
}

TVector3 TBBClumpFX::DummyNormal(int32_t dummy) const {
    // Straight up is the result unless the lookup writes a normal.
    TVector3 normal(0.0f, 0.0f, 1.0f);
    GetDummyWorldNormal(*m_pClump, dummy, normal);
    return normal;
}

// Null when there is no clump; the callers' log lines then show entity 0.
TEntity* TBBClumpFX::Owner() const { return m_pClump ? m_pClump->GetEntity() : nullptr; }

void CreateClumpFXForDummy(TEntityRenderClump* clump, const TElementClump& file, int32_t dummy) {
    const char* name = file.GetDummyName(dummy);
    if (!clump || !name) return;
    for (const TPrefix& row : kPrefixes) {
        size_t length = std::strlen(row.mPrefix);
        // Only the prefix's own length is compared and case is ignored, so anything may follow it
        // in the name.
        if (strncasecmp(name, row.mPrefix, length) != 0) continue;
        uint32_t classID = TClassIDFactory::GetClassID(row.mClass);
        // A class that is not registered ends the search; later prefixes are not tried.
        if (classID == 0) return;
        // The search is by class, not by prefix: a halo dummy and a lens flare dummy on one model
        // end up in the same effect.
        TBBClumpFX* effect = clump->FindEffect(classID);
        if (!effect) {
            effect = static_cast<TBBClumpFX*>(TClassIDFactory::CreateClassAs(row.mClass, TBBClumpFX::CLASS_ID));
            if (!effect) return;
            // Set before AddDummy below, since the fish, waves and leaves already ask the clump
            // for positions there.
            effect->m_pClump = clump;
            clump->GetEffects()[classID] = effect;
        }
        // The suffix points into the file's own name, so an effect that keeps it has to copy it.
        effect->AddDummy(file, dummy, name + length);
        return;
    }
}

// --- Halos ---

void THaloParameters::RegisterParameters() {
    // These keys are matched against the text in dummy names, so renaming one changes which
    // models' settings are understood. The key ":" carries the halo's type.
    RegisterParameter(":", m_sType);
    RegisterParameter("Colour", m_Colour);
    RegisterParameter("FlashRate", m_fFlashRate);
    RegisterParameter("FlashDuration", m_fFlashDuration);
    RegisterParameter("TimeOffset", m_fTimeOffset);
    RegisterParameter("Nocturnal", m_bNocturnal);
    RegisterParameter("Active", m_bActive);
    RegisterParameter("InUse", m_bInUse);
    RegisterParameter("Size", m_fSize);
}

void THaloParameters::ParametersUpdated() {
    // The order must match TType, because the index found becomes the type.
    static const uint32_t kTypes[] = {TResource::StrToID("Glow"), TResource::StrToID("BrightSpot"),
                                      TResource::StrToID("Polarised"), TResource::StrToID("LightCone")};
    int type = DecodeStringToEnum(m_sType.GetData(), kTypes, 4);
    // A name that is none of the four draws as a glow.
    m_iType = type < 4 ? type : Glow;
}

void TBBCFXHalo::AddDummy(const TElementClump&, int32_t dummy, const char* suffix) {
    THaloParameters halo;
    halo.m_iDummy = dummy;
    halo.m_fFlashStart = Now();
    // Set before the suffix is loaded, so that a TimeOffset in the name replaces the random one.
    halo.m_fTimeOffset = EffectsUniform(0.0f, 1.0f);
    halo.LoadStringA(TString(suffix));
    m_Halos.push_back(halo);
}

// A flash rate of 0 means a steady light. Otherwise the halo is lit from the flash start for the
// flash duration: with start 10, duration 0.05 and rate 2 it goes dark after 10.05. The flags can
// only switch a lit halo off, never a dark one on.
bool TBBCFXHalo::IsLit(const THaloParameters& halo, float now) const {
    bool lit = halo.m_fFlashRate == 0.0f || halo.m_fFlashStart + halo.m_fFlashDuration >= now;
    if (halo.m_bNocturnal) lit = lit && GetGameClock().GetNightFactor() > 0.75f;
    TEntity* owner = Owner();
    // The type check guards the cast below. For an owner that is not an object, or with no owner,
    // the Active and InUse flags have no effect.
    if ((halo.m_bActive || halo.m_bInUse) && owner && owner->IsKindOf(ET_Object)) {
        auto* object = static_cast<TEntObject*>(owner);
        if (halo.m_bActive) lit = lit && !IsBasePowerCut() && !object->IsBlueprint();
        if (halo.m_bInUse) lit = lit && object->IsInUse();
    }
    return lit;
}

void TBBCFXHalo::AdvanceFlash(THaloParameters& halo, float now) {
    // The rate is the dark time between flashes, not a frequency: duration 0.05 and rate 2 give a
    // period of 2.05, so a start of 10 moves to 12.05 once that time has passed. A flashing halo
    // left undrawn for many periods catches up one period per draw and stays dark meanwhile.
    float period = halo.m_fFlashDuration + halo.m_fFlashRate;
    if (now > halo.m_fFlashStart + period || now < halo.m_fFlashStart) {
        halo.m_fFlashStart += period;
        if (halo.m_fFlashStart > now) halo.m_fFlashStart = now + period;
    }
}

// Logs once per effect, not once per halo.
void TBBCFXHalo::LogFirstLight() {
    if (m_bShown) return;
    m_bShown = true;
    TEntity* owner = Owner();
    TracewellDebugPrintf("Model halo lit at entity %u (%d halos)\n", owner ? unsigned(owner->GetEntityID()) : 0u,
                         int(m_Halos.size()));
}

void TBBCFXHalo::Draw() {
    TEffectSpriteBatch* batch = ClumpFXSpriteBatch;
    if (batch) PrepareLayer(batch, GlareRenderState);
    const TVector3 camera = GetGameCameraPosition();
    for (THaloParameters& halo : m_Halos) {
        // The offset shifts this halo's clock, so that lamps with the same rate do not flash in
        // step.
        const float now = Now() + halo.m_fTimeOffset;
        if (batch && IsLit(halo, now)) {
            TVector3 p = DummyPos(halo.m_iDummy);
            const TVector3 normal = DummyNormal(halo.m_iDummy);
            const TVector3 t = Normalised(camera - p);
            // How squarely the camera faces the dummy: 1 straight in front, 0 from the side or
            // from behind.
            const float f = std::clamp(t.GetDot(normal), 0.0f, 1.0f);
            TPackColour colour = halo.m_Colour;
            const float s = halo.m_fSize;
            TVector2 size(2.0f * s, 2.0f * s);
            switch (halo.m_iType) {
            case THaloParameters::BrightSpot:
                // Grows from 2 to 8 times the size as the camera comes in front, while alpha rises
                // from 0.2 and is full from f = 0.8.
                size.x = size.y = (6.0f * f * f + 2.0f) * s;
                colour.SetAlpha(int(std::min(f + 0.2f, 1.0f) * 255.0f));
                break;
            case THaloParameters::Polarised:
                // A narrow upright strip that keeps the alpha of its own colour.
                size = TVector2(s / 4.0f, s);
                p = p + t * (s / 8.0f);
                break;
            case THaloParameters::LightCone:
                size = TVector2(10.0f * s, 3.0f * s);
                // The cone is strongest from the side and fades to nothing when the camera looks
                // straight into it.
                colour.SetAlpha(int((1.0f - f * f) * 255.0f));
                // Half the cone's length of 10 sizes, so that one end sits at the dummy.
                p = p + normal * (5.0f * s);
                break;
            default: colour.SetAlpha(int(f * 192.0f)); break;
            }
            // Moves the sprite towards the camera by a quarter of its height; a glow of size 1 is
            // 2 high and moves by 0.5.
            p = p + t * (size.y / 4.0f);
            if (halo.m_iType == THaloParameters::LightCone) {
                SetLayerImage(batch, HaloFXImageSet, HaloLightConeIndex);
                // The cone lies along the normal, and its second axis is square to both the normal
                // and the camera direction, so it turns about its length to face the viewer.
                batch->DrawSprite(p, normal, Normalised(Cross(normal, t)), size, colour);
            } else {
                SetLayerImage(batch, HaloFXImageSet, HaloWhiteIndex);
                batch->DrawSprite(p, size, colour);
            }
            LogFirstLight();
        }
        // Runs for dark halos and without a batch too, so the timing does not depend on anything
        // having been drawn.
        AdvanceFlash(halo, now);
    }
}

// --- Glints ---

void TBBCFXGleamie::AddDummy(const TElementClump& file, int32_t dummy, const char*) {
    // Indices and strengths are parallel lists: each dummy adds one entry to both, and Draw reads
    // them by the same index.
    m_DummyIndices.push_back(dummy);
    // The strength follows the prefix and one separator; a name too short to
    // carry it gets 1.
    const char* name = file.GetDummyName(dummy);
    // The prefix has 17 characters and the separator is the 18th, so "pos_dummy_gleamie_0.5" is
    // read from its "0.5". Text that is not a number leaves the strength at 1.
    float strength = 1.0f;
    if (name && std::strlen(name) > 18) std::sscanf(name + 18, "%f", &strength);
    m_Strengths.push_back(strength);
}

void TBBCFXGleamie::Draw() {
    TEffectSpriteBatch* batch = ClumpFXSpriteBatch;
    if (m_DummyIndices.empty() || !DF_Gleamies.Value() || !batch) return;
    PrepareLayer(batch, GlareRenderState);
    const TVector3 c = GetGameCameraPosition();
    const TVector3 v = Normalised(GetGameCamera().GetToDir());
    // Cosine of half the view angle, 22.5 degrees; together with q it sets where the two falloffs
    // below reach zero.
    const float h = std::cos(kViewAngle * 0.5f);
    const float q = std::cos(kPi / 4.0f);
    SetLayerImage(batch, HaloFXImageSet, HaloGleamieIndex);
    for (size_t i = 0; i < m_DummyIndices.size(); ++i) {
        const TVector3 at = DummyPos(m_DummyIndices[i]);
        TVector3 d = c - at;
        const float dist = d.GetLen();
        d = Normalised(d);
        if (!(dist < 15.0f)) continue;
        // Surface falloff: 1 when the dummy's normal points at the camera, 0 from 45 degrees off.
        // It sets the alpha.
        const float a = std::max((DummyNormal(m_DummyIndices[i]).GetDot(d) - q) / (1.0f - q), 0.0f);
        // The sign is turned because d runs from the dummy to the camera; w is 1 when the glint is
        // in the middle of the view.
        const float w = -v.GetDot(d);
        // View falloff: 1 in the middle of the view, 0 from 22.5 degrees off. It sets the size, so
        // glints outside that cone are skipped below.
        const float b = std::max((w - h) / (1.0f - h), 0.0f);
        const float size = b * m_Strengths[i] * 0.15f;
        if (!(size > 0.0f)) continue;
        float alpha = a * 200.0f;
        // Fades out between 10 and 15 units: at 12.5 the factor is 2.5 * 0.2 = 0.5.
        if (dist > 10.0f) alpha = (15.0f - dist) * alpha * 0.2f;
        const TVector3 p = at + d * 0.05f;
        // Twenty times the angle off the view centre, so the glint spins as the camera turns. The
        // second sprite turns more slowly and the other way: for an angle of 0.1 the rotations are
        // 2 and about 1.1.
        const float r = std::acos(std::clamp(w, -1.0f, 1.0f)) * 20.0f;
        TPackColour colour(0xFFFFFFFFu);
        colour.SetAlpha(int32_t(alpha) & 0xFF);
        batch->GetTemplateSprite().SetRotation(r);
        batch->DrawSprite(p, TVector2(size, size), colour);
        batch->GetTemplateSprite().SetRotation(kPi / 2.0f - 0.236f * r);
        batch->DrawSprite(p, TVector2(size, size), colour);
    }
}

// --- Shoals of fish ---

namespace {
// Shared by the shoals of all models, so successive shoals take the next texture in turn; the
// first one gets Fish_02.
int32_t gFishTextureTurn = 0;
} // namespace

void TBBCFXShoalOfFish::AddDummy(const TElementClump&, int32_t dummy, const char* suffix) {
    static const char* const kTextures[] = {"Fish_01.tga", "Fish_02.tga", "Fish_03.tga"};
    const uint32_t u = EffectsRandom.iRand32() & 0xFFFF;
    // The 16-bit random value gives 5 to 14 fish, since 10 * 65535 / 65536 rounds down to 9.
    const int32_t count = 5 + int32_t((10 * u) / 65536);
    TVector3 centre = DummyPos(dummy);
    centre.z -= 1.5f;
    gFishTextureTurn = (gFishTextureTurn + 1) % 3;
    const bool indoors = ContainsNoCase(suffix, "indoors");
    // Only outdoor shoals are listed; the destructor looks for the entry by its position.
    if (!indoors) GetFishShoalPositions().push_back(centre);
    m_Shoals.push_back(new TShoalOfFish(count, dummy, TResource::StrToID(kTextures[gFishTextureTurn]), centre, 3.0f,
                                        indoors ? 7.0f : 10.0f));
}

void TBBCFXShoalOfFish::Draw() {
    for (TShoalOfFish* shoal : m_Shoals) {
        TVector3 anchor = DummyPos(shoal->m_iDummyIndex);
        anchor.z -= 1.5f;
        // Refreshed on each draw, so the shoal goes along when the model is moved.
        shoal->m_vAnchor = anchor;
        if (m_bShown) continue;
        TEntity* owner = Owner();
        // The smaller radius of 7 given in AddDummy is what marks a shoal as indoors in this line.
        TracewellDebugPrintf("Model shoal of %d fish swims round (%.1f, %.1f, %.1f) %s at entity %u\n",
                             int(shoal->m_iNumFish), anchor.x, anchor.y, anchor.z,
                             shoal->m_fCircleRadius < 10.0f ? "indoors" : "in the sea",
                             owner ? unsigned(owner->GetEntityID()) : 0u);
    }
    // Set after the loop, so that each shoal of the model is logged on the first draw.
    m_bShown = true;
}

TBBCFXShoalOfFish::~TBBCFXShoalOfFish() {
    std::vector<TVector3>& positions = GetFishShoalPositions();
    for (TShoalOfFish* shoal : m_Shoals) {
        const TVector3 anchor = shoal->m_vAnchor;
        // Entries are matched by exact coordinates, without a tolerance.
        positions.erase(
            std::remove_if(positions.begin(), positions.end(),
                           [&](const TVector3& p) { return p.x == anchor.x && p.y == anchor.y && p.z == anchor.z; }),
            positions.end());
        // Only marked as finished and not deleted, because the task manager owns the shoal.
        shoal->SetFinished();
    }
}

// --- Waves ---

void TBBCFXWave::Reset(TWaveRecord& wave) const {
    // Masking keeps the number from being negative. Of 10000 values 5999 pass, so about 60 percent
    // of the waves show; the choice is made anew for each run.
    wave.m_bVisible = (WaveRandom().iRand32() & 0x7FFFFFFF) % 10000 > 4000;
    TVector3 velocity = DummyNormal(wave.m_iDummy);
    // The wave rolls level at 5 units a second. The normal needs a horizontal part, or the
    // velocity, direction and side all come out as zero.
    velocity.z = 0.0f;
    wave.m_vVelocity = Normalised(velocity) * 5.0f;
    // Twice the model's extent in x, at most 60, with the length in proportion: a model 20 wide
    // gives a wave 40 wide and about 16.7 long.
    const float width = std::min(2.0f * (m_pClump->GetBoundsMax().x - m_pClump->GetBoundsMin().x), 60.0f);
    wave.m_vSize = TVector2(width, width * 25.0f / 60.0f);
    wave.m_vDirection = Normalised(wave.m_vVelocity);
    wave.m_vSide = Cross(wave.m_vDirection, TVector3(0.0f, 0.0f, 1.0f));
    wave.m_fAge = 0.0f;
    // 16.8 seconds.
    wave.m_fLifetime = 0.7f / 5.0f * 120.0f;
    // Starts 5 * 16.8 = 84 units behind the dummy, so that the wave arrives there just as its life
    // ends.
    wave.m_vPosition = DummyPos(wave.m_iDummy) - wave.m_vVelocity * wave.m_fLifetime;
    // The height is fixed, whatever the dummy's own height is.
    wave.m_vPosition.z = -9.9f + 0.04f;
}

void TBBCFXWave::AddDummy(const TElementClump&, int32_t dummy, const char*) {
    TWaveRecord wave;
    wave.m_iDummy = dummy;
    Reset(wave);
    // A random starting age puts the waves out of step. It has to follow Reset, which sets the age
    // to 0.
    wave.m_fAge = float(GetGameRandom().iRand32()) * wave.m_fLifetime / 4294967296.0f;
    m_Waves.push_back(wave);
}

void TBBCFXWave::Draw() {
    TEffectSpriteBatch* batch = WaveSpriteBatch;
    for (TWaveRecord& wave : m_Waves) {
        // The step is capped, so a long frame cannot make the wave leap. Ages advance only here,
        // so the waves stand still while the model is not drawn.
        wave.m_fAge += std::min(GetGameTimer().GetFrameStepSeconds(), 0.2f);
        if (wave.m_fAge >= wave.m_fLifetime) Reset(wave);
        if (!wave.m_bVisible || !batch) continue;
        const float s = wave.m_fAge / wave.m_fLifetime;
        // Fades in over the first fifth of the life, holds, and fades out over the last three
        // tenths: s = 0.1 and s = 0.85 both give one half.
        float fade = s < 0.2f ? s / 0.2f : 1.0f;
        if (s > 0.7f) fade = std::min(1.0f - (s - 0.7f) / 0.3f, 1.0f);
        TPackColour colour(0xFFFFFFFFu);
        // 255.499 rounds to 255 at full strength and can never reach 256.
        colour.SetAlpha(int(std::lround(fade * 255.499f)));
        // The length grows evenly from a fifth of the base length at the start, through 0.6 at
        // half the life, to all of it at the end.
        const TVector2 size(wave.m_vSize.x, wave.m_vSize.y * (5.0f - 4.0f * (1.0f - s)) * 0.2f);
        batch->DrawSprite(wave.m_vPosition + wave.m_vVelocity * wave.m_fAge, wave.m_vSide, wave.m_vDirection, size,
                          colour);
    }
}

// --- Emitters ---

void TBBCFXEmitter::AddDummy(const TElementClump&, int32_t dummy, const char* suffix) {
    m_Pending.push_back({TString("TSFX").Plus(suffix), dummy});
}

void TBBCFXEmitter::Draw() {
    for (const TPending& pending : m_Pending) {
        TGameSFXInterface* effect = CreateSFXFromString(pending.m_sEffect.GetData());
        // A text that yields no effect is dropped, not tried again, as the pending list is cleared
        // below.
        if (!effect) continue;
        // The dummy, entity and position are set before Start, so the effect has its place when it
        // begins.
        effect->m_iAttachDummy = pending.m_iDummy;
        TEntity* owner = Owner();
        effect->SetEntity(owner);
        if (owner) effect->m_vPosition = owner->GetPosition();
        // The reference belongs to m_Effects and is taken before Start, so the pointer stays valid
        // even if the effect ends early.
        effect->AddRef();
        effect->Start();
        m_Effects.push_back(effect);
        TracewellDebugPrintf("Model effect %s started at entity %u\n", pending.m_sEffect.GetData(),
                             owner ? unsigned(owner->GetEntityID()) : 0u);
    }
    // Makes each text start once only; a dummy added later would start on the following draw.
    m_Pending.clear();
}

TBBCFXEmitter::~TBBCFXEmitter() {
    // Gives up the handles that Draw took with AddRef.
    for (TGameSFXInterface* effect : m_Effects) EndEffectHandle(effect);
}

// --- Leaves ---

void TLeafParameters::RegisterParameters() {
    RegisterParameter("sTexture", m_sTexture);
    RegisterParameter("vSize", m_vSize);
    RegisterParameter("Colour", m_Colour);
}

// Resolves the texture name when the settings change, so that drawing needs only the index.
void TLeafParameters::ParametersUpdated() { m_iImage = FindImage(LeavesImageSet, m_sTexture.GetData()); }

void TBBCFXLeaves::AddDummy(const TElementClump&, int32_t dummy, const char* suffix) {
    TLeafParameters leaf;
    leaf.m_iDummy = dummy;
    // Looks up the default texture first, so the leaf has an image even when the suffix changes
    // nothing.
    leaf.m_iImage = FindImage(LeavesImageSet, leaf.m_sTexture.GetData());
    leaf.LoadStringA(TString(suffix));
    // A random phase keeps the leaves from swaying together.
    leaf.m_fSwayPhase = EffectsUniform(0.0f, 2.0f * kPi);
    m_Leaves.push_back(leaf);
    // The model's own position serves as the centre until the first draw replaces it with the mean
    // of the leaves.
    m_vCentre = m_pClump->GetWorldTrans().GetTranslate();
}

namespace {

// A leaf facing the sun from the tree's centre is lit fully, one on the far
// side at half; all take the sun's colour. Without a sun the leaf keeps its
// own colour.
TPackColour SunlitLeafColour(TPackColour colour, const TVector3& centre, const TVector3& leaf) {
    colour.SetAlpha(255);
    TOutsideLighting* outside = GetGameSession() ? GetGameSession()->GetOutsideLighting() : nullptr;
    THWManagedLight* sun = outside ? outside->GetKeyLight() : nullptr;
    if (!sun) return colour;
    TVector3 n = centre - leaf;
    // Flattening the height makes the side of the tree count for more than how high the leaf
    // hangs.
    n.z *= 0.2f;
    n = Normalised(n);
    const TVector3& towards = sun->GetDirection();
    // Maps the dot product from -1..1 to 0.5..1; a leaf at right angles to the sun gets 0.75.
    const float shade = (n.x * towards.x + n.y * towards.y + n.z * towards.z + 1.0f) * 0.25f + 0.5f;
    colour.Mul(TPackColour(sun->GetDiffuse()));
    colour.Mul(shade);
    return colour;
}

} // namespace

void TBBCFXLeaves::Draw() {
    TEffectSpriteBatch* batch = ClumpFXSpriteBatch;
    // The check for no leaves also protects the division by their number at the end.
    if (!batch || m_Leaves.empty()) return;
    PrepareLayer(batch, Alpha1BitRenderStateP);
    const float time = Now();
    // A quarter unit against the view direction, which brings each leaf nearer to the camera.
    const TVector3 o = Normalised(GetGameCamera().GetToDir()) * -0.25f;
    TVector3 sum(0.0f, 0.0f, 0.0f);
    for (const TLeafParameters& leaf : m_Leaves) {
        TVector3 p = DummyPos(leaf.m_iDummy);
        // Uses the centre from the previous draw while this loop sums up the next one, so a single
        // pass is enough.
        const TPackColour colour = SunlitLeafColour(leaf.m_Colour, m_vCentre, p);
        // Summed before the shifts below, so the centre does not depend on where the camera looks.
        sum = sum + p;
        p = p + o;
        // Lowers the sprite so that it hangs from the dummy: a leaf 1.5 high drops by 0.6.
        p.z -= leaf.m_vSize.y * 0.4f;
        // Sways by at most 0.1 radians, about 6 degrees, to either side.
        batch->GetTemplateSprite().SetRotation(std::sin(time + leaf.m_fSwayPhase) * 0.1f);
        SetLayerImage(batch, LeavesImageSet, leaf.m_iImage);
        batch->DrawSprite(p, leaf.m_vSize, colour);
    }
    m_vCentre = sum * (1.0f / float(m_Leaves.size()));
}

/*
 * Keeps muzzle flashes and shell cases as records in two static lists and draws, ages and erases
 * them once per frame. AddMuzzleFlash and EjectShell only append records; the Update of the
 * matching task does the rest. The TMuzzleFlashes constructor fills the light pool and the
 * TEjectedShells constructor finds the shell frames, so both tasks should exist before weapons
 * fire. Flashes borrow pool lights, and a light has to leave the session's light control before it
 * is deleted. Both tasks draw through the shared EffectSpriteBatch, whose template keeps its state
 * between draws, so each sets what it needs first.
 */
#include "DravexGame/Visuals/SpecialEffects/WeaponEffects.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/LightSources.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_ID(TMuzzleFlashes)
IMPLEMENT_CLASS_DERIVATION_1(TMuzzleFlashes, TSpecialEffect, "Visuals/SpecialEffects/WeaponEffects")
IMPLEMENT_CLASS_ID(TEjectedShells)
IMPLEMENT_CLASS_DERIVATION_1(TEjectedShells, TSpecialEffect, "Visuals/SpecialEffects/WeaponEffects")

namespace {

struct TFlashType {
    const char* mFlash;
    float mFlashSize;
    float mRayLength;
    float mRayWidth;
    float mTracerWidth;
};
// Indexed by a record's mType, which AddMuzzleFlash clamps to this table.
constexpr TFlashType kFlashTypes[TMuzzleFlashes::kTypes] = {
    {"MuzzleFlash", 0.8f, 1.2f, 0.4f, 0.05f},
    {"MuzzleFlash", 0.5f, 0.8f, 0.3f, 0.05f},
    {"MuzzleFlash", 0.8f, 1.2f, 0.4f, 0.05f},
    {"MuzzleFlash_Duv", 1.2f, 2.0f, 0.8f, 0.05f},
};
constexpr float kShellRate = 60.0f;
constexpr float kShellSize = 0.1f;
constexpr float kShellSpeed = 2.0f;

// Owned here: the TMuzzleFlashes constructor makes the lights and its destructor deletes them and
// puts the nulls back. Flash records only borrow them.
THWManagedLight* gPool[TMuzzleFlashes::kPoolSize] = {};
int gPoolIndex = 0;
// First and last image of the spinning shell, copied into each shell's animator when it is
// ejected.
int gShellFirst = TImageSet::NotFound;
int gShellLast = TImageSet::NotFound;

TMuzzleFlashes::TImage LookUp(const char* name) {
    TMuzzleFlashes::TImage image;
    int index = WeaponSFXImageSet ? WeaponSFXImageSet->GetLabelID(name) : TImageSet::NotFound;
    // A missing image set or label gives a null texture and the default rectangle instead of an
    // error.
    if (index == TImageSet::NotFound) return image;
    image.mTexture = WeaponSFXImageSet->GetTexture(index);
    TRectangle uv = WeaponSFXImageSet->GetUVRect(index);
    image.mUV = TSpriteUVRect{uv.XMin, uv.XMax, uv.YMin, uv.YMax};
    return image;
}

// Texture and rectangle stay on the template, so the DrawSprite calls that follow use this image
// until the next UseImage.
void UseImage(TSpriteFactory3D* batch, const TMuzzleFlashes::TImage& image) {
    batch->GetTemplateSprite().GetTextureStage().SetTexture(image.mTexture);
    batch->SetUVRect(image.mUV);
}

// The dummy of the name, else of the two fallback names; -1 when none.
int32_t FindDummy(const TElementClump* clump, const char* name, const char* first, const char* second) {
    int32_t index = clump->GetDummyIndex(name);
    if (index < 0) index = clump->GetDummyIndex(first);
    if (index < 0) index = clump->GetDummyIndex(second);
    return index;
}

// Null outside a session; callers then go on without lights.
TLightControl* SessionLights() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLightControl() : nullptr;
}

// Undoes the rotation, size, texture and colours that an earlier user of the shared batch may have
// left on the template.
void ResetLayer(TSpriteFactory3D* batch) {
    TBaseSprite& sprite = batch->GetTemplateSprite();
    sprite.SetRenderState(Sprite2DRenderStateP);
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.GetTextureStage().SetTexture(nullptr);
    batch->SetUVRect(TSpriteUVRect{});
    batch->SetSecondColour(TPackColour(0u));
}

} // namespace

std::vector<TMuzzleFlashRecord>& GetMuzzleFlashes() {
    static std::vector<TMuzzleFlashRecord> flashes;
    return flashes;
}

std::vector<TShellRecord>& GetEjectedShells() {
    static std::vector<TShellRecord> shells;
    return shells;
}

THWManagedLight* GetMuzzleLight(int index) {
    return index >= 0 && index < TMuzzleFlashes::kPoolSize ? gPool[index] : nullptr;
}

// --- Muzzle flashes ---

TMuzzleFlashes::TMuzzleFlashes() {
    for (int type = 0; type < kTypes; ++type) {
        mFlash[type] = LookUp(kFlashTypes[type].mFlash);
        mRays[type] = LookUp("MuzzleRays");
        mTracer[type] = LookUp("Effect_BulletTrace_A_01");
    }
    GetMuzzleFlashes().clear();
    // Room for twenty without reallocating, not a limit.
    GetMuzzleFlashes().reserve(20);
    // Overwrites the pointers without deleting what they held, so the previous task must be
    // destroyed before a new one is made.
    for (THWManagedLight*& light : gPool) light = new THWManagedLight;
    gPoolIndex = 0;
}

TMuzzleFlashes::~TMuzzleFlashes() {
    // The light control must let go of the lights before the loop below deletes them.
    TLightControl* control = SessionLights();
    for (TMuzzleFlashRecord& flash : GetMuzzleFlashes())
        if (flash.mLight && control) control->RemoveLight(flash.mLight);
    GetMuzzleFlashes().clear();
    for (THWManagedLight*& light : gPool) {
        // The slots must also drop the light before it is deleted.
        THWLightSlots::Remove(light->GetSlots());
        delete light;
        light = nullptr;
    }
}

void AddMuzzleFlash(const char* dummy, const TElementClump* weapon, const TEntity* target, int32_t type) {
    if (!weapon) return;
    const int32_t index = FindDummy(weapon, dummy, "Pos_Dummy_MuzzleFlash", "Pos_Dummy_MuzzleFlash01");
    if (index < 0) return;
    TMuzzleFlashRecord flash;
    // Keeps the table lookups in range: -1 becomes 0 and 7 becomes 3.
    flash.mType = std::clamp(type, 0, TMuzzleFlashes::kTypes - 1);
    GetDummyWorldPos(*weapon, index, flash.mPosition);
    GetDummyWorldNormal(*weapon, index, flash.mDirection);
    // Only the distance comes from the target; the tracer is drawn along the muzzle's direction.
    if (target) flash.mTracerLength = (flash.mPosition - target->GetPosition()).GetLen();
    // No flash for a muzzle pointing clearly up or down.
    if (std::fabs(flash.mDirection.z) > 0.15f) return;
    // The two sides span the flash sprite and give the rays and tracer their two crossed planes.
    flash.mDirection.GetTriplet(&flash.mSideA, &flash.mSideB);
    // Taken after the early returns, so a rejected flash uses up no light. The index wraps from 4
    // to 0, so the sixth flash gets the first one's light.
    THWManagedLight* light = gPool[gPoolIndex];
    gPoolIndex = (gPoolIndex + 1) % TMuzzleFlashes::kPoolSize;
    TLightControl* control = SessionLights();
    if (light && control) {
        // A light still held by an older flash moves to this one: the older
        // record lets it go, so the light is listed once and its later
        // removal is this flash's.
        for (TMuzzleFlashRecord& older : GetMuzzleFlashes())
            if (older.mLight == light) {
                older.mLight = nullptr;
                control->RemoveLight(light);
            }
        THWDumbLight& d3d = light->GetLight();
        d3d.Type = D3DLIGHT_POINT;
        THWLightSlots::Update(light->GetSlots());
        light->SetDiffuse(TColourAlpha(1.0f, 1.0f, 0.0f, 1.0f));
        light->UpdatePower();
        THWLightSlots::Update(light->GetSlots());
        light->SetPosition(flash.mPosition);
        THWLightSlots::Update(light->GetSlots());
        // Direct3D divides the light by 0.6 + distance here: about 1.67 times at the muzzle and
        // 0.625 times one unit away.
        d3d.Attenuation0 = 0.6f;
        d3d.Attenuation1 = 1.0f;
        d3d.Attenuation2 = 0.0f;
        THWLightSlots::Update(light->GetSlots());
        control->AddLight(light);
        flash.mLight = light;
    }
    // The list stores a copy, so the light and sides must be set by now. Adding it last also keeps
    // the new flash out of the search for older holders above.
    GetMuzzleFlashes().push_back(flash);
    TracewellDebugPrintf("Effects: muzzle flash at (%.1f, %.1f, %.1f)%s\n", flash.mPosition.x, flash.mPosition.y,
                         flash.mPosition.z, flash.mLight ? " with a muzzle light" : "");
}

// Works in two passes so that the render state changes once for all flashes: additive flashes and
// rays first, then tracers, ageing and removal. A record starts with 0.1 s of life and shows
// flash, rays and light only while more than 0.05 s is left. With steps of 0.02 s it draws them at
// 0.1, 0.08 and 0.06, and loses its light at 0.04.
bool TMuzzleFlashes::Update(float dt) {
    TEffectSpriteBatch* batch = EffectSpriteBatch;
    TLightControl* control = SessionLights();
    std::vector<TMuzzleFlashRecord>& flashes = GetMuzzleFlashes();
    if (batch) batch->GetTemplateSprite().SetRenderState(AdditiveSpriteRenderState);
    for (TMuzzleFlashRecord& flash : flashes) {
        const TFlashType& kind = kFlashTypes[flash.mType];
        if (flash.mLife > 0.05f) {
            // Without a batch nothing is drawn, but the second pass still ages the flash.
            if (!batch) continue;
            UseImage(batch, mFlash[flash.mType]);
            batch->DrawSprite(flash.mPosition, flash.mSideA, flash.mSideB, TVector2(kind.mFlashSize, kind.mFlashSize),
                              TPackColour(0xFFFFFFFFu));
            // The ray sprite starts slightly behind the muzzle: a length of 1.2 puts its centre
            // 0.45 ahead, so it reaches from 0.15 behind to 1.05 in front.
            const TVector3 centre = flash.mPosition + flash.mDirection * (kind.mRayLength * 0.375f);
            UseImage(batch, mRays[flash.mType]);
            const TVector2 size(kind.mRayWidth, kind.mRayLength);
            // Two sprites crossed along the firing direction keep the rays visible when one of
            // them is seen edge-on.
            batch->DrawSprite(centre, flash.mSideB, flash.mDirection, size, TPackColour(0xFFFFFFFFu));
            batch->DrawSprite(centre, flash.mSideA, flash.mDirection, size, TPackColour(0xFFFFFFFFu));
        } else if (flash.mLight && control) {
            control->RemoveLight(flash.mLight);
            // Cleared so that the second pass does not remove the same light again.
            flash.mLight = nullptr;
        }
    }
    if (batch) batch->GetTemplateSprite().SetRenderState(Sprite3DRenderStateP);
    for (size_t i = 0; i < flashes.size();) {
        TMuzzleFlashRecord& flash = flashes[i];
        if (flash.mTracerLength >= 0.0f && batch) {
            const TVector3 centre = flash.mPosition + flash.mDirection * (flash.mTracerLength * 0.5f);
            TPackColour colour(0xFFFFFFFFu);
            // Scales the 0.1 s of life to the alpha byte: 0.1 gives 255 and 0.05 gives 127.
            colour.SetAlpha(int(flash.mLife * 2549.99996f));
            UseImage(batch, mTracer[flash.mType]);
            const TVector2 size(flash.mTracerLength, kFlashTypes[flash.mType].mTracerWidth);
            batch->DrawSprite(centre, flash.mDirection, flash.mSideB, size, colour);
            batch->DrawSprite(centre, flash.mDirection, flash.mSideA, size, colour);
            if (!flash.mTracerShown)
                TracewellDebugPrintf("Effects: tracer drawn %.1f long to the target\n", flash.mTracerLength);
            flash.mTracerShown = true;
        }
        // Ageing follows the drawing, so even a 0.2 s step shows each flash once.
        flash.mLife -= dt;
        if (flash.mLife <= 0.0f) {
            // Needed when one long step takes a flash from above 0.05 straight to its end, before
            // the first pass could release its light.
            if (flash.mLight && control) control->RemoveLight(flash.mLight);
            // The next record moves into this index, so i must not advance.
            flashes.erase(flashes.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    // The task outlives its records and waits for new ones.
    return true;
}

// --- Shells ---

TEjectedShells::TEjectedShells() {
    gShellFirst = WeaponSFXImageSet ? WeaponSFXImageSet->GetLabelID("shell0000") : TImageSet::NotFound;
    gShellLast = WeaponSFXImageSet ? WeaponSFXImageSet->GetLabelID("shell0015") : TImageSet::NotFound;
    GetEjectedShells().clear();
    GetEjectedShells().reserve(20);
}

TEjectedShells::~TEjectedShells() { GetEjectedShells().clear(); }

void EjectShell(const char* dummy, const TElementClump* weapon) {
    if (!weapon) return;
    const int32_t index = FindDummy(weapon, dummy, "Pos_Dummy_ShellEject", "Pos_Dummy_ShellEject01");
    if (index < 0) return;
    TShellRecord shell;
    GetDummyWorldPos(*weapon, index, shell.mPosition);
    TVector3 normal(0.0f, 0.0f, 0.0f);
    GetDummyWorldNormal(*weapon, index, normal);
    // A random tenth of a unit vector keeps successive shells from following one path.
    const TVector3 scatter = EffectsUnitVector();
    // The factor lies between 0.75 and 1, so the ejection speed is 1.5 to 2 before the scatter;
    // the spin rate below varies in the same way from 45 to 60.
    shell.mVelocity = (normal + scatter * 0.1f) * (kShellSpeed * (0.75f + 0.25f * EffectsUniform(0.0f, 1.0f)));
    shell.mAnimator.Initialise(WeaponSFXImageSet, gShellFirst, gShellLast,
                               kShellRate * (0.75f + 0.25f * EffectsUniform(0.0f, 1.0f)));
    GetEjectedShells().push_back(shell);
    TracewellDebugPrintf("Effects: shell ejected at (%.1f, %.1f, %.1f)\n", shell.mPosition.x, shell.mPosition.y,
                         shell.mPosition.z);
}

bool TEjectedShells::Update(float dt) {
    TEffectSpriteBatch* batch = EffectSpriteBatch;
    if (batch) {
        ResetLayer(batch);
        // Must follow ResetLayer, which selects the 2D state.
        batch->GetTemplateSprite().SetRenderState(Sprite3DRenderStateP);
    }
    std::vector<TShellRecord>& shells = GetEjectedShells();
    for (TShellRecord& shell : shells) {
        // Full gravity in the air, a tenth of it once it is nearly down.
        shell.mVelocity.z -= (shell.mPosition.z > 0.2f ? 9.8f : 0.98f) * dt;
        // Uses the velocity that gravity has just changed.
        shell.mPosition = shell.mPosition + shell.mVelocity * dt;
        if (shell.mPosition.z <= 0.0f) {
            shell.mVelocity.x *= 0.5f;
            shell.mVelocity.y *= 0.5f;
            // Lifted clear of the ground so that the next step does not at once count as another
            // bounce; at this height the weaker gravity applies.
            shell.mPosition.z = 0.1f;
            // Always upwards and at 0.4 of the speed: a fall at -3 becomes a rise at 1.2.
            shell.mVelocity.z = std::fabs(0.4f * shell.mVelocity.z);
            // Each bounce reverses the spin and halves it: 60, -30, 15.
            shell.mAnimator.SetRate(-0.5f * shell.mAnimator.GetRate());
            if (shell.mBounces++ == 0)
                TracewellDebugPrintf("Effects: shell bounced at (%.1f, %.1f)\n", shell.mPosition.x, shell.mPosition.y);
        }
        shell.mAnimator.Update(dt);
        if (batch) {
            // The animator may have no frame when the shell labels were not found; the texture is
            // then null.
            const int frame = shell.mAnimator.GetFrame();
            batch->GetTemplateSprite().GetTextureStage().SetTexture(
                WeaponSFXImageSet && frame != TImageSet::NotFound ? WeaponSFXImageSet->GetTexture(frame) : nullptr);
            batch->SetUVRect(shell.mAnimator.GetUVRect());
            TPackColour colour(0xFFFFFFFFu);
            // Fades over the last half second: 0.25 s left gives alpha 127.
            if (shell.mLife < 0.5f) colour.SetAlpha(int(shell.mLife / 0.5f * 255.0f));
            batch->DrawSprite(shell.mPosition, TVector2(kShellSize, kShellSize), colour);
        }
        shell.mLife -= dt;
    }
    // Removal waits until the loop is done, because erasing inside it would invalidate its
    // iterators.
    shells.erase(std::remove_if(shells.begin(), shells.end(), [](const TShellRecord& s) { return s.mLife <= 0.0f; }),
                 shells.end());
    return true;
}

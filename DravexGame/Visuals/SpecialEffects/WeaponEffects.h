#pragma once
// Weapon effects: the muzzle flashes (flash, rays, a short yellow light and a
// fading tracer towards the target) and the ejected shell cases that spin,
// fall, bounce and fade. Two level-wide effect tasks draw every flash and
// shell, which are plain records in two module lists; the muzzle lights come
// from a pool of five used in turn.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/UVAnimator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TElementClump;
class TEntity;
class THWManagedLight;
class TTexture;

struct TMuzzleFlashRecord {
    int32_t mType = 0;
    TVector3 mPosition;
    TVector3 mDirection;
    TVector3 mSideA;
    TVector3 mSideB;
    THWManagedLight* mLight = nullptr; // a pool light, or null
    float mLife = 0.1f;
    float mTracerLength = -1.0f; // -1: no target
    bool mTracerShown = false;   // its first tracer drawing is logged
};

struct TShellRecord {
    TVector3 mPosition;
    TVector3 mVelocity;
    TUVAnimator mAnimator;
    int32_t mKind = 0;
    float mLife = 5.0f;
    int32_t mBounces = 0;
};

class TMuzzleFlashes : public TSpecialEffect {
    DECLARE_CLASS_ID(TMuzzleFlashes)

public:
    static constexpr int kTypes = 4;
    static constexpr int kPoolSize = 5;
    struct TImage {
        TTexture* mTexture = nullptr;
        TSpriteUVRect mUV;
    };
    // Looks up the images and makes the light pool.
    TMuzzleFlashes();
    bool Update(float dt) override;

    TImage mFlash[kTypes], mRays[kTypes], mTracer[kTypes];

protected:
    // Takes every light out of the light control and the slots.
    ~TMuzzleFlashes() override;
};

class TEjectedShells : public TSpecialEffect {
    DECLARE_CLASS_ID(TEjectedShells)

public:
    TEjectedShells();
    bool Update(float dt) override;

protected:
    ~TEjectedShells() override;
};

// A flash at the weapon's muzzle dummy (the name given, else
// "Pos_Dummy_MuzzleFlash", else "Pos_Dummy_MuzzleFlash01"); none for a
// missing dummy or a muzzle pointing steeply up or down.
void AddMuzzleFlash(const char* dummy, const TElementClump* weapon, const TEntity* target, int32_t type);
// A shell from the weapon's ejection dummy (the name given, else
// "Pos_Dummy_ShellEject", else "Pos_Dummy_ShellEject01").
void EjectShell(const char* dummy, const TElementClump* weapon);

// The module lists and the light pool (null entries before the flashes'
// task is made).
std::vector<TMuzzleFlashRecord>& GetMuzzleFlashes();
std::vector<TShellRecord>& GetEjectedShells();
THWManagedLight* GetMuzzleLight(int index);

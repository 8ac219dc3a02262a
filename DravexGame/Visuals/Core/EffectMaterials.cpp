/*
 * Builds a table of named render states, some altered copies of the renderer's stock states and
 * some the stock states themselves, and registers each with the clump collections.
 * CreateEffectMaterials resets the shared matrices and timers, builds the groups in a fixed order
 * and then records the state blocks. From then on UpdateEffectMaterials changes the matrices in
 * place each frame and swaps the contents of the night material when the clock crosses its
 * threshold. DestroyEffectMaterials takes the registrations back before it frees the states, and
 * g_Created guards all three.
 */
#include "DravexGame/Visuals/Core/EffectMaterials.h"

#include "DravexGame/Characters/AnimCallbacks.h"
#include "DravexGame/Characters/AnimRenderStates.h"
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/RenderStateLookUp.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <memory>
#include <strings.h>
#include <vector>

// These six pointers own nothing: the states they name live in g_Owned, and DestroyEffectMaterials
// sets the pointers to null.
TRenderState* EffectAlphaRenderState = nullptr;
TRenderState* EffectBrightRenderState = nullptr;
TRenderState* EffectAlpha1BitRenderState = nullptr;
TRenderState* GhostConstantAlphaRenderState = nullptr;
TRenderState* SpriteVertexAlphaRenderState = nullptr;
TRenderState* GhostRenderState = nullptr;

namespace {

// The position in this table is the index passed to Register and used for g_Registered, so the
// order here and the literal indices in the Create functions must change together.
const char* const kNames[kEffectMaterialCount] = {"AnimatingLights",
                                                  "AnimatingCausticAlpha",
                                                  "AnimatingBrainiac",
                                                  "AnimatingDreadmill",
                                                  "AnimatingLaserSmoke",
                                                  "SelfLitAtNight",
                                                  "CaveLagoon",
                                                  "LagoonWater",
                                                  "AnimatingTVScreen",
                                                  "AnimatingWideScreenTVScreen",
                                                  "VertexAlphaRS",
                                                  "AlphaRS",
                                                  "Alpha1bitRS",
                                                  "ShinyMap",
                                                  "GlassMap",
                                                  "SecondPassLowDetail",
                                                  "SecondPassLowDetailVertexAlpha",
                                                  "Ghost",
                                                  "NoZWrite",
                                                  "Normal",
                                                  "SphereMap",
                                                  "SphereMapAlpha",
                                                  "SelfLit",
                                                  "SelfLitAlpha",
                                                  "Ocean",
                                                  "VScroll",
                                                  "AnimatingShimmer"};

// Texture-transform matrices (element 0 scales u, 5 scales v, 8 and 9
// offset u and v).
enum TMatrixSlot {
    M_Lights,
    M_Caustic,
    M_Brainiac,
    M_Dreadmill,
    M_LaserSmoke,
    M_NightLook,
    M_CaveLagoon,
    M_LagoonWater,
    M_TV,
    M_WideTV,
    M_SecondPass0,
    M_SecondPass1,
    M_VScroll,
    // The three shimmer slots must stay consecutive, because CreateShimmer adds the stage number
    // to the first one.
    M_Shimmer0,
    M_Shimmer1,
    M_Shimmer2,
    M_Count
};
// Transform2D hands out the address of a slot at creation, and the step functions later write to
// that same slot without setting the transform again.
TMatrix4 g_Matrices[M_Count];

// Seconds left until each atlas material changes its frame. Starting at zero makes the first
// update with a positive time step change the frame at once.
struct TTimers {
    float mLights = 0.0f, mCaustic = 0.0f, mBrainiac = 0.0f, mTV = 0.0f, mWideTV = 0.0f;
} g_Timers;

// Holding the states by pointer keeps their addresses fixed while the vector grows, which the raw
// pointers kept elsewhere depend on.
std::vector<std::unique_ptr<TRenderState>> g_Owned;
std::vector<std::unique_ptr<TRenderStateLookUp>> g_LookUps;
// Borrowed pointers: an entry may be a state from g_Owned, one of the renderer's stock states or
// one of the two static states below.
TRenderState* g_Registered[kEffectMaterialCount] = {};
// The untouched master of the night look, from which SwitchNightLook restores the registered copy
// after a day.
TRenderState* g_NightLook = nullptr;
bool g_NightActive = true;
bool g_Created = false;
TTreeLighting* g_TreeLighting = nullptr;

// The element material manager's two states the "GlassMap" and "ShinyMap"
// materials name.
TRenderState g_GlassState("GlassMap");
// Like the glass state, this is a static object outside g_Owned, so DestroyEffectMaterials drops
// its registration but not the state.
TRenderState g_ShinyState("ShinyMap");

// The returned pointer stays owned by g_Owned and is valid until DestroyEffectMaterials clears it.
TRenderState* Copy(const TRenderState& from, const char* name) {
    g_Owned.push_back(std::make_unique<TRenderState>(name));
    TRenderState* state = g_Owned.back().get();
    state->AssignFrom(from);
    return state;
}

// The collections receive the address of the look-up entry, so the entry has to stay alive in
// g_LookUps until it is removed from them. The index also selects the material's name.
void Register(int index, TRenderState* state) {
    g_Registered[index] = state;
    g_LookUps.push_back(std::make_unique<TRenderStateLookUp>(TRenderStateLookUp{kNames[index], state}));
    TElementClumpCollectionLookUps::AddRenderStateLookUp(g_LookUps.back().get());
}

void Transform2D(TRenderState* state, int stage, TMatrixSlot slot) {
    state->SetTextureTransform(stage, &g_Matrices[slot], 2);
}

float& U(TMatrix4& m) { return m.m[8]; }
float& V(TMatrix4& m) { return m.m[9]; }

// Writes just the two scale elements and relies on the rest of the matrix having been reset to
// identity by CreateEffectMaterials.
void Scale(TMatrixSlot slot, float u, float v) {
    g_Matrices[slot].m[0] = u;
    g_Matrices[slot].m[5] = v;
}

uint32_t TextureID(const char* name) { return TResource::StrToID(name); }

void CreateAnimatedMaterials() {
    TRenderState* lights = Copy(*SelfLitRenderStateP, kNames[0]);
    Transform2D(lights, 0, M_Lights);
    Register(0, lights);

    TRenderState* caustic = Copy(*AlphaRenderStateP, kNames[1]);
    Transform2D(caustic, 0, M_Caustic);
    Register(1, caustic);

    TRenderState* brainiac = Copy(*SelfLitRenderStateP, kNames[2]);
    Transform2D(brainiac, 0, M_Brainiac);
    Register(2, brainiac);

    TRenderState* dreadmill = Copy(*NormalRenderStateP, kNames[3]);
    Transform2D(dreadmill, 0, M_Dreadmill);
    Register(3, dreadmill);

    TRenderState* smoke = Copy(*AlphaRenderStateP, kNames[4]);
    smoke->SetNumTextureStages(2);
    // With these factors the result is source + destination * (1 - alpha), so the source colour is
    // added in full and is not weighted by its own alpha.
    smoke->mSrcBlend = BLEND_ONE;
    smoke->mDestBlend = BLEND_INVSRCALPHA;
    SetStageOperations(smoke, 0, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE);
    // Stage 1 multiplies the model's texture by the smoke texture, in colour and alpha. Only this
    // stage has the moving matrix, so the smoke drifts over a base that stands still.
    SetStageOperations(smoke, 1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
    smoke->SetStageTexture(1, TextureID("Effect_Laser_Smoke_A_01.tga"));
    Transform2D(smoke, 1, M_LaserSmoke);
    // A v scale of 0.05 spreads one repeat of the smoke texture over 20 units of v.
    Scale(M_LaserSmoke, 1.0f, 0.05f);
    Register(4, smoke);
    EffectAlpha1BitRenderState = Copy(*Alpha1BitRenderStateP, "EffectAlpha1Bit");

    g_NightLook = Copy(*SelfLitRenderStateP, "SelfLitAtNightLook");
    // The night look reads the texture half a width further along u than the model's own
    // coordinates say.
    U(g_Matrices[M_NightLook]) = 0.5f;
    Transform2D(g_NightLook, 0, M_NightLook);
    // A second copy is registered, because SwitchNightLook overwrites the registered state and
    // still needs g_NightLook intact.
    Register(5, Copy(*g_NightLook, kNames[5]));
    // Has to agree with the night look registered just above; otherwise the first SwitchNightLook
    // by day would see no change to make.
    g_NightActive = true;
}

void CreateLagoonMaterials() {
    TRenderState* cave = Copy(*NormalRenderStateP, kNames[6]);
    cave->SetNumTextureStages(2);
    // Stage 0 must put out the vertex alpha, since the blend in stage 1 weighs by it: alpha 1
    // shows the first texture alone, alpha 0 the second texture alone.
    cave->Stage(0).mAlphaOp = TOP_SELECTARG1;
    cave->Stage(0).mAlphaArg1 = TA_DIFFUSE;
    SetStageOperations(cave, 1, TOP_BLENDCURRENTALPHA, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_DIFFUSE, TA_DIFFUSE);
    Transform2D(cave, 1, M_CaveLagoon);
    Scale(M_CaveLagoon, 5.0f, 5.0f);
    Register(6, cave);

    TRenderState* water = Copy(*AlphaRenderStateP, kNames[7]);
    water->SetNumTextureStages(2);
    // The factor's alpha of 0x20 is 32 / 255, about 0.125, so stage 1 mixes in about an eighth of
    // the second texture and keeps seven eighths of the first.
    water->mTextureFactor = 0x20000000u;
    water->Stage(0).mAlphaOp = TOP_MODULATE;
    SetStageOperations(water, 1, TOP_BLENDFACTORALPHA, TA_TEXTURE, TA_CURRENT, TOP_SELECTARG1, TA_CURRENT, TA_CURRENT);
    Transform2D(water, 1, M_LagoonWater);
    Scale(M_LagoonWater, 7.5f, 15.0f);
    Register(7, water);

    // Copies material 0, so CreateAnimatedMaterials has to run first. The screens get matrices of
    // their own because they change frames at other rates.
    TRenderState* tv = Copy(*g_Registered[0], kNames[8]);
    Transform2D(tv, 0, M_TV);
    Register(8, tv);
    TRenderState* wide = Copy(*g_Registered[0], kNames[9]);
    Transform2D(wide, 0, M_WideTV);
    Register(9, wide);
}

void CreatePlainMaterials() {
    TRenderState* vertexAlpha = Copy(*AlphaRenderStateP, kNames[10]);
    vertexAlpha->Stage(0).mAlphaOp = TOP_MODULATE;
    Register(10, vertexAlpha);
    // Here the renderer's own state is registered and not a copy, so a setting changed through
    // this entry would reach everything else that draws with that state.
    Register(11, AlphaRenderStateP);
    Register(12, Alpha1BitRenderStateP);
    Register(13, &g_ShinyState);
    Register(14, &g_GlassState);

    TRenderState* secondPass = Copy(*NormalRenderStateP, kNames[15]);
    secondPass->SetNumTextureStages(2);
    Transform2D(secondPass, 0, M_SecondPass0);
    SetStageOperations(secondPass, 1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_CURRENT, TA_CURRENT);
    Transform2D(secondPass, 1, M_SecondPass1);
    Scale(M_SecondPass0, 1.0f, 1.0f);
    // The spacing is read once, at creation; the second texture repeats that many times for each
    // repeat of the first.
    const float second = TEntityRenderClump::GetSecondPassSpacing();
    Scale(M_SecondPass1, second, second);
    Register(15, secondPass);
    TRenderState* secondPassAlpha = Copy(*secondPass, kNames[16]);
    secondPassAlpha->mZTest = secondPassAlpha->mZWrite = true;
    secondPassAlpha->Stage(0).mAlphaOp = TOP_SELECTARG2;
    Register(16, secondPassAlpha);

    TRenderState* ghost = Copy(*AlphaRenderStateP, kNames[17]);
    // The colour is texture times vertex colour, and the alpha is the constant factor times the
    // texture's alpha. The factor's 0x7F is 127 / 255, so a solid texel comes out about half
    // transparent.
    SetStageOperations(ghost, 0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TFACTOR, TA_TEXTURE);
    ghost->mTextureFactor = 0x7FFFFFFFu;
    Register(17, ghost);
    GhostRenderState = ghost;
    GhostConstantAlphaRenderState = Copy(*AlphaRenderStateP, "GhostConstantAlpha");
    // Here the constant factor alone gives the alpha, so holes in the texture's alpha do not show,
    // unlike in the "Ghost" material.
    GhostConstantAlphaRenderState->Stage(0).mAlphaOp = TOP_SELECTARG1;
    GhostConstantAlphaRenderState->Stage(0).mAlphaArg1 = TA_TFACTOR;
    GhostConstantAlphaRenderState->mTextureFactor = 0x7FFFFFFFu;

    Register(18, AlphaNoZWriteRenderStateP);
    Register(19, NormalRenderStateP);
    Register(20, SphereMapRenderStateP);
    Register(21, SphereMapAlphaRenderStateP);
    Register(22, SelfLitRenderStateP);
    Register(23, SelfLitAlphaRenderStateP);

    TRenderState* ocean = Copy(*AlphaNoZWriteRenderStateP, kNames[24]);
    ocean->SetNumTextureStages(2);
    // Stage 0 passes the texture on without the vertex colour, and stage 1 multiplies it by the
    // second texture, in colour and in alpha.
    SetStageOperations(ocean, 0, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE);
    SetStageOperations(ocean, 1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
    Register(24, ocean);

    // Starts from the self-lit material 0, then turns on alpha blending with depth test and depth
    // write, and swaps in its own matrix.
    TRenderState* vscroll = Copy(*g_Registered[0], kNames[25]);
    vscroll->mSrcBlend = BLEND_SRCALPHA;
    vscroll->mDestBlend = BLEND_INVSRCALPHA;
    vscroll->mAlphaBlend = vscroll->mZTest = vscroll->mZWrite = true;
    Transform2D(vscroll, 0, M_VScroll);
    Register(25, vscroll);
    SpriteVertexAlphaRenderState = Copy(*Sprite2DRenderStateP, "SpriteVertexAlpha");
    SpriteVertexAlphaRenderState->mZTest = SpriteVertexAlphaRenderState->mZWrite = true;
    SpriteVertexAlphaRenderState->Stage(0).mAlphaOp = TOP_SELECTARG2;
}

// Up to four stages; the cloth is always the last one, the shimmer layers
// the device cannot take are dropped from the top.
void CreateShimmer() {
    TRenderState* shimmer = Copy(*Sprite3DRenderStateP, kNames[26]);
    const char* const textures[3] = {"Effect_Chameleon_A_01.tga", "Effect_Chameleon_A_03.tga",
                                     "Effect_Chameleon_A_02.tga"};
    for (int stage = 0; stage < 3; ++stage) {
        if (stage == 0)
            SetStageOperations(shimmer, 0, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE,
                               TA_DIFFUSE);
        else
            SetStageOperations(shimmer, stage, TOP_ADD, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
        shimmer->SetStageTexture(stage, TextureID(textures[stage]));
        Transform2D(shimmer, stage, TMatrixSlot(M_Shimmer0 + stage));
        shimmer->Stage(stage).mStageFlag = 1;
    }
    TTextureStageSettings cloth;
    cloth.mColourOp = TOP_ADD;
    cloth.mColourArg1 = TA_CURRENT;
    cloth.mAlphaOp = TOP_MODULATE;
    cloth.mAlphaArg1 = TA_CURRENT;
    cloth.mStageFlag = 1;
    // Each round puts the cloth on the top stage and asks the device whether it takes the set.
    // With four stages refused, the cloth moves down to stage 2 and replaces the third shimmer
    // layer, and so on. If nothing passes, the one-stage set with just the cloth remains.
    for (int stages = TRenderState::NumStages; stages >= 1; --stages) {
        shimmer->SetNumTextureStages(stages);
        shimmer->Stage(stages - 1) = cloth;
        shimmer->SetStageTexture(stages - 1, TextureID("Loot_ChameleonCloth_A_02.tga"));
        if (shimmer->Validate()) break;
    }
    Register(26, shimmer);
}

// Device callback kinds: 0 lost, 1 restored.
constexpr int kDeviceLost = 0;
constexpr int kDeviceRestored = 1;

// The ambient material source: the material (0).
bool OnRestoreAmbient(void*) {
    TGraphicsLog::Get().Record("TRenderStateManager::SetAmbientMaterialSource", {0.0f});
    return true;
}
// The movie decoder's surfaces go with the device and come back with it.
bool OnLoseBink(void*) {
    TGraphicsLog::Get().Record("TBinkDecoder::Invalidate");
    return true;
}
bool OnRestoreBink(void*) {
    TGraphicsLog::Get().Record("TBinkDecoder::Restore");
    return true;
}

// Acts only when the night factor crosses 0.75, so the state is not rebuilt each frame. The new
// look is assigned into the same object, because the clump collections already hold its address.
void SwitchNightLook() {
    const float night = GetGameClock().GetNightFactor();
    TRenderState* state = g_Registered[5];
    if (g_NightActive && night < 0.75f) {
        state->AssignFrom(*NormalRenderStateP);
        // The state block has to be recorded again after the assignment, as the earlier one was
        // made from the other look.
        state->RecordStateBlock();
        g_NightActive = false;
    } else if (!g_NightActive && night >= 0.75f) {
        state->AssignFrom(*g_NightLook);
        state->RecordStateBlock();
        g_NightActive = true;
    }
}

void SetReflections() {
    const int detail = GetGameOptions().ReflectionDetail;
    bool on = detail >= 2;
    // Detail 0 leaves reflections off and 2 or more turns them on; only detail 1 looks at the
    // camera, whose third translation component must be at most 25.1.
    if (detail == 1) on = GetGameCamera().GetTransform().m[14] <= 25.1f;
    DF_Reflections = on;
}

// Meant for negative steps smaller than 1 in size, since at most one whole unit is added back. An
// offset of 0.005 with a step of -0.01 becomes -0.005 and then 0.995.
void ScrollWrapped(float& offset, float step) {
    offset += step;
    if (offset <= 0.0f) offset += 1.0f;
}

void StepMaterials(float dt, float total) {
    // Halves in u and v make a 2 by 2 atlas, so at 0.6 s a frame the lights take about 2.4 s for a
    // full round.
    AdvanceAtlasFrame(g_Timers.mLights, 0.6f, dt, g_Matrices[M_Lights], 0.5f, 0.5f, -1);
    ScrollWrapped(U(g_Matrices[M_LaserSmoke]), -0.0625f * dt);
    AdvanceAtlasFrame(g_Timers.mCaustic, 0.05f, dt, g_Matrices[M_Caustic], 0.25f, 0.25f, -1);
    AdvanceAtlasFrame(g_Timers.mBrainiac, 0.1f, dt, g_Matrices[M_Brainiac], 0.25f, 0.25f, -1);
    AdvanceAtlasFrame(g_Timers.mTV, 5.0f, dt, g_Matrices[M_TV], 0.5f, 0.25f, 8);
    AdvanceAtlasFrame(g_Timers.mWideTV, 1.0f, dt, g_Matrices[M_WideTV], 0.25f, 0.125f, -1);
    // Worked out from the total time and not summed up, so no error builds up. At 5 s the product
    // is 1.25 and the offset -0.25; it stays above -1 and never exceeds 0.
    V(g_Matrices[M_VScroll]) = -(total * 0.25f - std::floor(total * 0.25f));
    ScrollWrapped(V(g_Matrices[M_Dreadmill]), -0.75f * dt);
}

void ScrollShimmer(float dt) {
    V(g_Matrices[M_Shimmer0]) -= 0.14f * dt;
    float& v1 = V(g_Matrices[M_Shimmer1]);
    v1 += 0.1f * dt;
    // Keeps this offset from -1 up to just below 0: starting at 0, a step of 0.002 lands on
    // -0.998. A whole unit makes no visible jump in a repeating texture.
    if (v1 >= 0.0f) v1 -= 1.0f;
    U(g_Matrices[M_Shimmer2]) -= 0.06f * dt;
}

} // namespace

void AdvanceAtlasFrame(float& timer, float interval, float dt, TMatrix4& matrix, float du, float dv, int frames) {
    if (timer >= dt) {
        timer -= dt;
        return;
    }
    // The full interval is loaded and the overshoot dropped, so a long frame moves the atlas by
    // one frame at most.
    timer = interval;
    if (frames == -1) {
        U(matrix) += du;
        // With du and dv at 0.5 the offsets run (0, 0), (0.5, 0), (0, 0.5), (0.5, 0.5) and back to
        // the start. The step sizes used in this code are powers of two, so the sum reaches 1.0
        // exactly.
        if (U(matrix) >= 1.0f) {
            U(matrix) = 0.0f;
            V(matrix) += dv;
            if (V(matrix) >= 1.0f) V(matrix) = 0.0f;
        }
        return;
    }
    const uint32_t word = GetGameRandom().iRand32();
    // Folds high bits of the random word into its low 16, giving s from 0 to 65535.
    const uint32_t s = ((word >> 18) ^ word) & 0xFFFFu;
    // Scales s to 0 up to frames - 1 without a division: with 8 frames and s = 49152, 8 * 49152 /
    // 65536 gives 6.
    const int r = int((uint32_t(frames) * s) >> 16);
    U(matrix) = du * float(r % int(1.0f / du));
    V(matrix) = dv * float(r % int(1.0f / dv));
}

uint32_t BlueprintPulseColour(float seconds) {
    // At 0 s the sine is 0 and the grey 16 (0xFF101010), at 0.5 s it is 32 and at 1.5 s 0. As it
    // never exceeds 32, the multiplication below copies it into three bytes without a carry.
    const double g = std::round((std::sin(double(seconds) * M_PI) + 1.0) * 0.5 * 32.0);
    return 0xFF000000u + uint32_t(g) * 0x010101u;
}

TTreeLighting* GetTreeLighting() { return g_TreeLighting; }

namespace {
TEffectsSeedHook g_SeedHook = nullptr;
} // namespace

// The hook is read in CreateEffectMaterials, so it has to be set before that call to affect the
// seed.
void SetEffectsRandomSeedHook(TEffectsSeedHook hook) { g_SeedHook = hook; }

// Resets the countdowns only; the matrices keep the atlas frames they show at the moment.
void RestartEffectMaterialTimers() { g_Timers = TTimers{}; }

// Sets the six operation fields and leaves everything else in the stage as it was.
void SetStageOperations(TRenderState* state, int stage, uint8_t colourOp, uint8_t colour1, uint8_t colour2,
                        uint8_t alphaOp, uint8_t alpha1, uint8_t alpha2) {
    TTextureStageSettings& settings = state->Stage(stage);
    settings.mColourOp = colourOp;
    settings.mColourArg1 = colour1;
    settings.mColourArg2 = colour2;
    settings.mAlphaOp = alphaOp;
    settings.mAlphaArg1 = alpha1;
    settings.mAlphaArg2 = alpha2;
}

void CreateEffectMaterials() {
    // A second call starts over, so pointers obtained from the earlier set of materials become
    // invalid.
    if (g_Created) DestroyEffectMaterials();
    // The characters' animation set-up: the event types (the crate types
    // first), the carry animation sets and the animation render states.
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    LoadCarryAnimationSets();
    CreateAnimRenderStates();
    g_TreeLighting = new TTreeLighting;
    EffectsRandom.SetSeed(g_SeedHook ? g_SeedHook() : uint32_t(GetTickCount()));
    // Must come before the Create functions, which write only single scales and offsets. Without
    // it a second creation would start from the old scroll positions.
    for (TMatrix4& m : g_Matrices) m.MakeI();
    RestartEffectMaterialTimers();
    EffectAlphaRenderState = Copy(*AlphaRenderStateP, "EffectAlpha");
    EffectAlphaRenderState->mSrcBlend = BLEND_SRCALPHA;
    EffectAlphaRenderState->mDestBlend = BLEND_INVSRCALPHA;
    EffectAlphaRenderState->Stage(0).mAlphaOp = TOP_MODULATE;
    EffectBrightRenderState = Copy(*NormalRenderStateP, "EffectBright");
    // The product of texture and vertex colour is taken four times, so a vertex colour of 0.25
    // leaves the texture as it is and anything higher brightens it.
    EffectBrightRenderState->Stage(0).mColourOp = TOP_MODULATE4X;
    // This one goes first, because the lagoon and plain groups copy the material it registers at
    // index 0.
    CreateAnimatedMaterials();
    CreateLagoonMaterials();
    CreatePlainMaterials();
    CreateShimmer();
    // Recorded last, once all settings are in place. The loop covers the copies in g_Owned, not
    // the stock or static states.
    for (auto& state : g_Owned) state->RecordStateBlock();
    TDevice::RegisterCallBack(OnRestoreAmbient, nullptr, kDeviceRestored);
    TDevice::RegisterCallBack(OnLoseBink, nullptr, kDeviceLost);
    TDevice::RegisterCallBack(OnRestoreBink, nullptr, kDeviceRestored);
    g_Created = true;
}

void DestroyEffectMaterials() {
    if (!g_Created) return;
    DestroyAnimRenderStates();
    ReleaseCarryAnimationSets();
    SpriteVertexAlphaRenderState = nullptr;
    // Trees still holding it keep it until they go; it answers invalid.
    g_TreeLighting->Delete();
    g_TreeLighting = nullptr;
    // Each entry has to leave the collections while it still exists, so this loop runs before both
    // vectors are cleared. It goes in the reverse order of registration.
    for (auto it = g_LookUps.rbegin(); it != g_LookUps.rend(); ++it)
        TElementClumpCollectionLookUps::RemoveRenderStateLookUp(it->get());
    g_LookUps.clear();
    g_Owned.clear();
    for (TRenderState*& state : g_Registered) state = nullptr;
    g_NightLook = nullptr;
    EffectAlphaRenderState = EffectBrightRenderState = EffectAlpha1BitRenderState = nullptr;
    GhostConstantAlphaRenderState = GhostRenderState = nullptr;
    TDevice::UnRegisterCallBackByFunc(OnRestoreAmbient);
    TDevice::UnRegisterCallBackByFunc(OnLoseBink);
    TDevice::UnRegisterCallBackByFunc(OnRestoreBink);
    g_Created = false;
}

void UpdateEffectMaterials() {
    // Outside the span between creation and destruction there are no states to animate, so the
    // whole step is skipped, the sea and the waves included.
    if (!g_Created) return;
    const float dt = GetGameTimer().GetFrameStepSeconds();
    const float total = GetGameTimer().GetFrameTimeSeconds();
    SwitchNightLook();
    SetReflections();
    // Particles are drawn before the steps below, so the material matrices still hold the previous
    // update's values here.
    if (TScreen::IsActive() && ParticleSystemManager) ParticleSystemManager->Draw();
    // The sea and the surf move whether the screen draws or not.
    UpdateSeaScroll(dt);
    UpdateBeachWaves(dt);
    StepMaterials(dt, total);
    SetPrintPulse(BlueprintPulseColour(total));
    ScrollShimmer(dt);
}

// Before creation and after destruction all entries are null, so any name gives null. The name
// itself must not be null once materials exist, as it goes straight into the comparison.
TRenderState* GetEffectMaterial(const char* name) {
    for (int i = 0; i < kEffectMaterialCount; ++i)
        if (g_Registered[i] && strcasecmp(kNames[i], name) == 0) return g_Registered[i];
    return nullptr;
}

// Reads the constant name table, so it also answers while no materials exist; an index out of
// range gives null.
const char* GetEffectMaterialName(int index) {
    return index >= 0 && index < kEffectMaterialCount ? kNames[index] : nullptr;
}

bool IsNightLookActive() { return g_NightActive; }

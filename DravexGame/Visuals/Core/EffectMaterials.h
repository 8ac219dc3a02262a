#pragma once
// The named effect materials: render states that model files name as their
// material ("AnimatingLights", "SelfLitAtNight", "Ghost", ...), registered
// with the renderer's clump collections, and the shared render states effects
// draw with. They live from the task framework's initialise to its
// uninitialise; UpdateEffectMaterials, the game frame's last step, animates
// them (atlas frames, scrolls, the night switch of "SelfLitAtNight", the
// print looks' pulse) and sets DF_Reflections from the reflection detail.
#include <cstdint>

class TMatrix4;
class TRenderState;
class TTreeLighting;

// Shared render states, valid between CreateEffectMaterials and
// DestroyEffectMaterials (null outside).
extern TRenderState* EffectAlphaRenderState;
extern TRenderState* EffectBrightRenderState;
extern TRenderState* EffectAlpha1BitRenderState;
extern TRenderState* GhostConstantAlphaRenderState;
extern TRenderState* SpriteVertexAlphaRenderState;
// The "Ghost" material's state.
extern TRenderState* GhostRenderState;

// The lighting of the forests' trees (a tint by position over the outdoor
// lighting, which each level's effect resources give it); null outside.
TTreeLighting* GetTreeLighting();

// The 27 materials are registered in a fixed order.
constexpr int kEffectMaterialCount = 27;

// Where CreateEffectMaterials takes EffectsRandom's seed from: the tick
// count, so that effects differ from run to run, unless a hook is set (tests
// and scripted runs fix the seed with one; null puts the tick count back).
typedef uint32_t (*TEffectsSeedHook)();
void SetEffectsRandomSeedHook(TEffectsSeedHook hook);
// The animated materials' frame timers as the materials start them. A
// timer that runs out draws from the game's generator; scripted runs that
// compare two games start both with the same timers.
void RestartEffectMaterialTimers();

void CreateEffectMaterials();
void DestroyEffectMaterials();
void UpdateEffectMaterials();

// A texture stage's colour and alpha operations with their two arguments.
void SetStageOperations(TRenderState* state, int stage, uint8_t colourOp, uint8_t colour1, uint8_t colour2,
                        uint8_t alphaOp, uint8_t alpha1, uint8_t alpha2);

// The state registered under that material name (case ignored), or null.
TRenderState* GetEffectMaterial(const char* name);
// The material names in registration order (kEffectMaterialCount of them).
const char* GetEffectMaterialName(int index);
// Whether "SelfLitAtNight" shows its night look now.
bool IsNightLookActive();

// The stepping rule of the atlas materials: while the timer holds at least
// dt it counts down; otherwise it is reloaded with the interval and the 2D
// texture transform moves on: frames -1 steps the atlas in reading order
// (u by du, wrapping into v by dv), any other count picks one of that many
// frames from the game random.
void AdvanceAtlasFrame(float& timer, float interval, float dt, TMatrix4& matrix, float du, float dv, int frames);

// The grey the blueprint and greenprint looks add at game time T (s):
// opaque, 0 to 32 on a 2 s period.
uint32_t BlueprintPulseColour(float seconds);

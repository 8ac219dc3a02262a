#pragma once
// A level's effect systems and the drawing resources they share: the four
// sprite layers in the render list, the seven sprite batches in them, the
// print looks (blueprint, greenprint, redprint) and sprite render states,
// the effect image sets, and the order in which the effect manager, the
// effect interface, these resources, the level-wide effect tasks and the
// particle system are built (CreateEffectResources), started (StartEffects)
// and torn down (DestroyEffectResources, the reverse). Every global here is
// null outside a level.
#include <cstdint>

class T2DWorld;
class TCamera;
class TElementClump;
class TEntityDescription;
class TEffectSpriteBatch;
class TEffectScreenSpriteBatch;
class TGasCloud;
class TImageSet;
class TRenderState;
class TTaskList;

// Render orders of the layers.
constexpr float kUnderwaterLayerOrder = 2.0f;
constexpr float kEffectLayerOrder = 4.0f;
constexpr float kGroundLayerOrder = 4.0f;
constexpr float kScreenLayerOrder = 7.0f;

extern T2DWorld* UnderwaterSpriteLayer;
extern T2DWorld* EffectSpriteLayer;
extern T2DWorld* GroundSpriteLayer;
extern T2DWorld* ScreenSpriteLayer;

extern TEffectSpriteBatch* TreeShadowSpriteBatch;
extern TEffectSpriteBatch* ClumpFXSpriteBatch;
extern TEffectSpriteBatch* EffectSpriteBatch;
extern TEffectSpriteBatch* InterfaceSpriteBatch;
extern TEffectSpriteBatch* WaveSpriteBatch;
extern TEffectSpriteBatch* FishSpriteBatch;
extern TEffectScreenSpriteBatch* ScreenSpriteBatch;

extern TImageSet* WeaponSFXImageSet;
extern TImageSet* HaloFXImageSet;
extern TImageSet* LeavesImageSet;
extern TImageSet* MinionTaskFeedbackImageSet;
// Label indices in "HaloFX.is"; TImageSet::NotFound when missing.
extern int HaloGleamieIndex;
extern int HaloWhiteIndex;
extern int HaloLightConeIndex;

extern TRenderState* InterfaceEffectRenderState;
extern TRenderState* TwoLayerSpriteRenderState;
extern TRenderState* AdditiveSpriteRenderState;
extern TRenderState* AlphaTestRenderState;
extern TRenderState* GlareRenderState;
extern TRenderState* BlueprintGroundRenderState;
extern TRenderState* RedprintGroundRenderState;
extern TRenderState* BlueprintRenderState;
extern TRenderState* BlueprintAlphaRenderState;
extern TRenderState* GreenprintRenderState;
extern TRenderState* GreenprintAlphaRenderState;
extern TRenderState* RedprintRenderState;
extern TRenderState* RedprintAlphaRenderState;

// Builds the level's effect systems onto the game task list (before the
// level file is read).
void CreateEffectResources(TTaskList* gameTaskList);
// When play starts: the mining blast's five descriptions get their model
// records.
void StartEffects();
// Tears the level's effect systems down; harmless without a level.
void DestroyEffectResources();
// The camera the four layers are seen through, and by which their world
// batches cull and turn their camera-facing quads: the in-game GUI
// controller's world camera, given when the layers are made and whenever
// that controller comes or goes (null: none, every quad kept and laid flat).
// Harmless outside a level.
void SetEffectLayerCamera(TCamera* camera);
// The level's mining smoke, to which mining blasts add their puffs; null
// outside a level.
TGasCloud* GetMiningSmoke();
// The mining blast's descriptions kept by StartEffects (index 0 to 4).
TEntityDescription* GetMiningBlastDescription(int index);

// The blueprint look (valid) or the redprint look of a model: shaders by
// vertex format and the print render states on its meshes.
void SetBlueprintLook(TElementClump* clump, bool valid);
// The greenprint look (valid) or the redprint look.
void SetGreenprintLook(TElementClump* clump, bool valid);
// The colour the four blueprint and greenprint states add this frame.
void SetPrintPulse(uint32_t colour);

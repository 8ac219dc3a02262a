/*
 * Builds and tears down what a level's effects draw with: sprite layers, their batches, render
 * states, image sets and shaders, along with the effect manager, particle system, weather
 * controller and mining smoke. CreateEffectResources first clears any earlier set, then builds in
 * dependency order; StartEffects looks up the mining blast descriptions. Teardown ends the running
 * effects before it frees what they draw with, and the manager goes last. The global pointers are
 * null while nothing is set up, and the print look functions apply the shared blueprint states to
 * models.
 */
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/WeaponEffects.h"

#include "DravexGame/Visuals/EmitterEffects/Weather.h"

#include "DravexGame/Visuals/Lighting/VertexShaders.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D2.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// DestroyLayer sets each of these back to null. DestroyEffectResources also reads
// EffectSpriteLayer as a sign that there is something to tear down.
T2DWorld* UnderwaterSpriteLayer = nullptr;
T2DWorld* EffectSpriteLayer = nullptr;
T2DWorld* GroundSpriteLayer = nullptr;
T2DWorld* ScreenSpriteLayer = nullptr;

// Each batch is both a member of a layer and held through its pointer here, so teardown takes it
// out of the layer first and releases it afterwards.
TEffectSpriteBatch* TreeShadowSpriteBatch = nullptr;
TEffectSpriteBatch* ClumpFXSpriteBatch = nullptr;
TEffectSpriteBatch* EffectSpriteBatch = nullptr;
TEffectSpriteBatch* InterfaceSpriteBatch = nullptr;
TEffectSpriteBatch* WaveSpriteBatch = nullptr;
TEffectSpriteBatch* FishSpriteBatch = nullptr;
TEffectScreenSpriteBatch* ScreenSpriteBatch = nullptr;

TImageSet* WeaponSFXImageSet = nullptr;
TImageSet* HaloFXImageSet = nullptr;
TImageSet* LeavesImageSet = nullptr;
TImageSet* MinionTaskFeedbackImageSet = nullptr;
int HaloGleamieIndex = TImageSet::NotFound;
int HaloWhiteIndex = TImageSet::NotFound;
int HaloLightConeIndex = TImageSet::NotFound;

// These point into g_States, which owns the objects; they are set to null just before that list is
// cleared.
TRenderState* InterfaceEffectRenderState = nullptr;
TRenderState* TwoLayerSpriteRenderState = nullptr;
TRenderState* AdditiveSpriteRenderState = nullptr;
TRenderState* AlphaTestRenderState = nullptr;
TRenderState* GlareRenderState = nullptr;
TRenderState* BlueprintGroundRenderState = nullptr;
TRenderState* RedprintGroundRenderState = nullptr;
TRenderState* BlueprintRenderState = nullptr;
TRenderState* BlueprintAlphaRenderState = nullptr;
TRenderState* GreenprintRenderState = nullptr;
TRenderState* GreenprintAlphaRenderState = nullptr;
TRenderState* RedprintRenderState = nullptr;
TRenderState* RedprintAlphaRenderState = nullptr;

namespace {

TTaskList* g_TaskList = nullptr;
// Holds the states by pointer, so the addresses handed out by Copy stay valid while the vector
// grows.
std::vector<std::unique_ptr<TRenderState>> g_States;
// Filled by StartEffects and merely set to null at teardown; nothing here releases the
// descriptions.
TEntityDescription* g_MiningBlast[5] = {};
// The two-stage sprites of the beams, found in the effect layer by type.
TSpriteFactory3D2* g_TwoStageBatch = nullptr;
TGasCloud* g_MiningSmoke = nullptr; // counted

// The mining smoke's parameters, read anew for each level.
TGasPhysicsParameters& MiningSmokeParameters() {
    // Static, because the smoke cloud keeps a pointer to it and it must outlive each cloud.
    static TGasPhysicsParameters parameters;
    return parameters;
}

void CreateMiningSmoke() {
    g_MiningSmoke = new TGasCloud;
    g_MiningSmoke->AddRef();
    // After a failed read the cloud still exists, without parameters or Setup, so a non-null
    // GetMiningSmoke does not show that the smoke is ready.
    if (!MiningSmokeParameters().LoadAscii("Gas_MiningSmoke.pep")) {
        RunReport("Effects: \"Gas_MiningSmoke.pep\" could not be read; the mining smoke is not set up");
        return;
    }
    g_MiningSmoke->m_pParameters = &MiningSmokeParameters();
    g_MiningSmoke->Setup();
}

void DestroyMiningSmoke() {
    if (!g_MiningSmoke) return;
    // Marked finished before the reference is dropped, since another holder may keep the counted
    // cloud alive.
    g_MiningSmoke->SetFinished();
    g_MiningSmoke->Release();
    g_MiningSmoke = nullptr;
}
// The ground states' camera-space texture transform: x and y scaled by 8.
TMatrix4 g_GroundMatrix = TMatrix4::StaticI;
// Direct3D's flags for three texture coordinates with projection: the first two are divided by the
// third.
constexpr uint32_t kProjectedCount3 = 3 | 256;

// The result belongs to g_States and is valid until ReleaseDrawingResources clears that list.
// Callers then change only the fields that differ from the source state.
TRenderState* Copy(const TRenderState& from, const char* name) {
    g_States.push_back(std::make_unique<TRenderState>(name));
    g_States.back()->AssignFrom(from);
    return g_States.back().get();
}

uint32_t TextureID(const char* name) { return TResource::StrToID(name); }

// Registers the layer for rendering as well as creating it, so it must end through DestroyLayer,
// which unregisters it before the delete.
T2DWorld* CreateLayer(float order) {
    auto* layer = new T2DWorld;
    AddRenderWorld(layer, order);
    return layer;
}

template <class T>
T* AddBatch(T2DWorld* layer, T* batch) {
    layer->AddObject(batch);
    return batch;
}

// Without a texture name the template's texture stage is left as constructed, and the sprites that
// submit quads supply their own texture.
TEffectSpriteBatch* CreateBatch(int32_t capacity, int32_t mode, const char* texture = nullptr) {
    auto* batch = new TEffectSpriteBatch(capacity, mode);
    if (texture) batch->GetTemplateSprite().GetTextureStage().SetBankEntry(TTexBank::GetTex(TextureID(texture)));
    return batch;
}

void CreateLayers() {
    EffectSpriteLayer = CreateLayer(kEffectLayerOrder);
    GroundSpriteLayer = CreateLayer(kGroundLayerOrder);
    TreeShadowSpriteBatch = AddBatch(GroundSpriteLayer, CreateBatch(1024, 0, "Effect_TreeShadow_A_01.tga"));
    // The batch binds its template's state and texture when it draws, so this batch gets both at
    // creation.
    TreeShadowSpriteBatch->GetTemplateSprite().SetRenderState(Sprite3DRenderStateP);
    ScreenSpriteLayer = CreateLayer(kScreenLayerOrder);
    UnderwaterSpriteLayer = CreateLayer(kUnderwaterLayerOrder);
}

void Blend(TRenderState* state, uint8_t source, uint8_t destination) {
    state->mSrcBlend = source;
    state->mDestBlend = destination;
    state->mAlphaBlend = true;
}

void CreateSpriteStates() {
    InterfaceEffectRenderState = Copy(*Sprite3DRenderStateP, "InterfaceEffect");
    // The source colour is added in full and alpha only dims what lies behind: at alpha 0 the
    // sprite purely adds light, at alpha 1 it replaces the background.
    Blend(InterfaceEffectRenderState, BLEND_ONE, BLEND_INVSRCALPHA);
    TwoLayerSpriteRenderState = Copy(*Sprite3DRenderStateP, "TwoLayerSprite");
    TRenderState* twoLayer = TwoLayerSpriteRenderState;
    twoLayer->SetNumTextureStages(2);
    Blend(twoLayer, BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    twoLayer->mTextureFactor = 0;
    // Drops the stage settings copied from the source state, so that only the alpha operation
    // differs from the defaults.
    twoLayer->Stage(0) = TTextureStageSettings{};
    twoLayer->Stage(0).mAlphaOp = TOP_MODULATE;
    TTextureStageSettings& second = twoLayer->Stage(1);
    // The second stage passes the first stage's colour through and multiplies only the alpha: 0.5
    // from the first and 0.5 from the second texture give 0.25.
    second.mColourOp = TOP_SELECTARG1;
    second.mColourArg1 = TA_CURRENT;
    second.mAlphaOp = TOP_MODULATE;
    second.mAlphaArg1 = TA_TEXTURE;
    second.mAlphaArg2 = TA_CURRENT;
    // The second texture reads its own coordinate set, so the two layers can be mapped
    // independently.
    second.mTexCoordIndex = 1;
    AdditiveSpriteRenderState = Copy(*Sprite3DRenderStateP, "AdditiveSprite");
    Blend(AdditiveSpriteRenderState, BLEND_SRCALPHA, BLEND_ONE);
    // Additive sprites leave the depth buffer alone, so one does not hide another drawn later
    // behind it.
    AdditiveSpriteRenderState->mZWrite = false;
    AlphaTestRenderState = Copy(*AlphaRenderStateP, "AlphaTest");
    AlphaTestRenderState->mAlphaRef = 128;
    AlphaTestRenderState->mAlphaTest = true;
}

// A missing set is reported and returned as null; LoadHaloLabels and ReleaseImageSet both accept
// that.
TImageSet* LoadImageSet(const char* name) {
    TImageSet* set = GetResourceAs<TImageSet>(name);
    if (!set) RunReport("Effects: the image set \"%s\" could not be loaded", name);
    return set;
}

// Must run after HaloFXImageSet is loaded. With no set, each index becomes NotFound, so a label
// from an earlier level cannot linger.
void LoadHaloLabels() {
    HaloGleamieIndex = HaloFXImageSet ? HaloFXImageSet->GetLabelID("Effect_Gleamie_A_01") : TImageSet::NotFound;
    HaloWhiteIndex = HaloFXImageSet ? HaloFXImageSet->GetLabelID("Halo_White") : TImageSet::NotFound;
    HaloLightConeIndex = HaloFXImageSet ? HaloFXImageSet->GetLabelID("Effect_LightCone_A_01") : TImageSet::NotFound;
}

// Copies BlueprintRenderState, which must therefore be complete first. Only the stage 1 texture
// differs, plus a texture factor of zero for redprints.
TRenderState* ObjectPrint(const char* name, const char* lightTexture, bool redprint) {
    TRenderState* state = Copy(*BlueprintRenderState, name);
    state->SetStageTexture(1, TextureID(lightTexture));
    if (redprint) state->mTextureFactor = 0;
    return state;
}

// The states form a chain of copies: ground to its red twin and to the object blueprint, and from
// there to the other object prints. A change made to a source after its copy is taken does not
// belong to the copy, so the order of the steps matters.
void CreatePrintStates() {
    TRenderState* ground = Copy(*NormalRenderStateP, "BlueprintGround");
    ground->SetNumTextureStages(2);
    ground->Stage(0).mColourOp = TOP_SELECTARG1;
    ground->Stage(0).mColourArg1 = TA_TEXTURE;
    TTextureStageSettings& added = ground->Stage(1);
    added.mColourOp = TOP_ADD;
    added.mColourArg1 = TA_TEXTURE;
    added.mColourArg2 = TA_CURRENT;
    // The coordinates come from the camera-space position, so the ground pattern needs none from
    // the mesh.
    added.mTexCoordIndex = TCI_CAMERASPACEPOSITION;
    // With z left unscaled as the divisor, a camera-space point (1, 2, 4) becomes (8, 16, 4) and
    // samples at (2, 4), which keeps the pattern fixed to the view.
    g_GroundMatrix.m[0] = g_GroundMatrix.m[5] = 8.0f;
    // The matrix is passed by address and a stage's transform is a pointer, so it lives at file
    // scope and outlasts the states.
    ground->SetTextureTransform(1, &g_GroundMatrix, kProjectedCount3);
    ground->SetStageTexture(1, TextureID("Global_Blueprint_A_01.tga"));
    BlueprintGroundRenderState = ground;
    RedprintGroundRenderState = Copy(*ground, "RedprintGround");
    RedprintGroundRenderState->SetStageTexture(1, TextureID("Global_Redprint_A_01.tga"));

    TRenderState* object = Copy(*ground, "Blueprint");
    object->mAlphaRef = 1;
    TTextureStageSettings& base = object->Stage(0);
    // Colour is the texture factor plus the texture. SetPrintPulse changes that factor, and a
    // factor of zero leaves the texture as it is.
    base.mColourOp = TOP_ADD;
    base.mColourArg1 = TA_TFACTOR;
    base.mColourArg2 = TA_TEXTURE;
    base.mAlphaOp = TOP_SELECTARG1;
    base.mAlphaArg1 = TA_CURRENT;
    base.mTexCoordIndex = 1;
    object->SetStageTexture(0, TextureID("Global_Object_Blueprint_A_01.tga"));
    TTextureStageSettings& light = object->Stage(1);
    light.mAlphaOp = TOP_SELECTARG1;
    light.mAlphaArg1 = TA_CURRENT;
    // Removes the camera-space projection copied from the ground state; the light texture uses the
    // mesh's coordinate set 0 instead.
    light.mTextureTransform = nullptr;
    light.mTextureTransformFlags = 0;
    light.mTexCoordIndex = 0;
    object->SetStageTexture(1, TextureID("Global_Light_Blueprint_A_01.tga"));
    BlueprintRenderState = object;
    BlueprintAlphaRenderState = Copy(*object, "BlueprintAlpha");
    GreenprintRenderState = ObjectPrint("Greenprint", "Global_Greenprint_A_01.tga", false);
    GreenprintAlphaRenderState = ObjectPrint("GreenprintAlpha", "Global_Greenprint_A_01.tga", false);
    RedprintRenderState = ObjectPrint("Redprint", "Global_Redprint_A_01.tga", true);
    RedprintAlphaRenderState = ObjectPrint("RedprintAlpha", "Global_Redprint_A_01.tga", true);
}

// The drawing resources, with the level-wide effect tasks right after the
// weapon image set.
void CreateDrawingResources() {
    TGameSession* session = GetGameSession();
    if (TTreeLighting* trees = GetTreeLighting(); trees && session)
        trees->SetModifiedLighting(session->GetOutdoorLighting());
    CreateLayers();
    // Needs EffectSpriteLayer, which CreateLayers has just made; teardown releases the indicator
    // batch before that layer goes.
    CreateIndicatorBatch(EffectSpriteLayer);
    CreateSpriteStates();
    ClumpFXSpriteBatch = AddBatch(EffectSpriteLayer, CreateBatch(1024, 0));
    GlareRenderState = Copy(*Sprite3DRenderStateP, "Glare");
    Blend(GlareRenderState, BLEND_SRCALPHA, BLEND_ONE);
    EffectSpriteBatch = AddBatch(EffectSpriteLayer, CreateBatch(512, 2));
    g_TwoStageBatch = AddBatch(EffectSpriteLayer, new TSpriteFactory3D2(256, 2));
    WeaponSFXImageSet = LoadImageSet("WeaponSFX.is");
    new TSecurityCameraBlips;
    RunReport("Effects: level-wide effect tasks created");
    HaloFXImageSet = LoadImageSet("HaloFX.is");
    LoadHaloLabels();
    LeavesImageSet = LoadImageSet("Leaves.is");
    MinionTaskFeedbackImageSet = LoadImageSet("MinionTaskFeedback.is");
    InterfaceSpriteBatch = AddBatch(EffectSpriteLayer, CreateBatch(512, 2));
    WaveSpriteBatch = AddBatch(EffectSpriteLayer, CreateBatch(256, 0, "Effect_Beach_Wave_B_01.tga"));
    FishSpriteBatch = AddBatch(UnderwaterSpriteLayer, CreateBatch(256, 0));
    ScreenSpriteBatch = AddBatch(ScreenSpriteLayer, new TEffectScreenSpriteBatch(512, 2));
    CreatePrintStates();
    InitialiseWorldShaders();
    InitialiseCharacterShaders();
    TWorldGuiController* controller = GetGameGuiController();
    // Comes after all layers and batches exist, because SetEffectLayerCamera skips null ones and a
    // batch made later would miss its camera. With no controller the camera is null.
    SetEffectLayerCamera(controller ? &controller->GetCamera() : nullptr);
    RunReport("Effects: sprite layers, batches, render states, image sets and shaders created");
}

// The batches are taken out before the layer is deleted, so the caller can release them
// afterwards. The pointer is passed by reference so that the global itself becomes null, and a
// second call does nothing.
void DestroyLayer(T2DWorld*& layer, std::initializer_list<TSpriteFactory3D*> batches) {
    if (!layer) return;
    for (TSpriteFactory3D* batch : batches)
        if (batch) layer->RemoveObject(batch);
    RemoveRenderWorld(layer);
    delete layer;
    layer = nullptr;
}

// The batch's destructor is protected, so Release is the way to give it up. Call it only after
// DestroyLayer has removed the batch from its layer.
template <class T>
void ReleaseBatch(T*& batch) {
    if (batch) batch->Release();
    batch = nullptr;
}

void ReleaseImageSet(TImageSet*& set) {
    if (set) set->ReleaseRef();
    set = nullptr;
}

void ReleaseDrawingResources() {
    // A batch added to a layer must also be named in that layer's list here, be released below
    // and, if it draws in the world, appear in SetEffectLayerCamera.
    DestroyLayer(EffectSpriteLayer,
                 {ClumpFXSpriteBatch, EffectSpriteBatch, InterfaceSpriteBatch, WaveSpriteBatch, g_TwoStageBatch});
    ReleaseBatch(g_TwoStageBatch);
    DestroyLayer(GroundSpriteLayer, {TreeShadowSpriteBatch});
    ReleaseBatch(TreeShadowSpriteBatch);
    DestroyLayer(ScreenSpriteLayer, {ScreenSpriteBatch});
    DestroyLayer(UnderwaterSpriteLayer, {FishSpriteBatch});
    ReleaseBatch(ClumpFXSpriteBatch);
    ReleaseBatch(EffectSpriteBatch);
    ReleaseBatch(InterfaceSpriteBatch);
    ReleaseBatch(WaveSpriteBatch);
    ReleaseBatch(FishSpriteBatch);
    ReleaseBatch(ScreenSpriteBatch);
    ReleaseImageSet(WeaponSFXImageSet);
    ReleaseImageSet(HaloFXImageSet);
    ReleaseImageSet(LeavesImageSet);
    ReleaseImageSet(MinionTaskFeedbackImageSet);
    HaloGleamieIndex = HaloWhiteIndex = HaloLightConeIndex = TImageSet::NotFound;
    for (TEntityDescription*& description : g_MiningBlast) description = nullptr;
    // A new state pointer has to join this list, or it would dangle once g_States is cleared.
    // SetPrintPulse relies on the nulls between levels.
    for (TRenderState** state :
         {&InterfaceEffectRenderState, &TwoLayerSpriteRenderState, &AdditiveSpriteRenderState, &AlphaTestRenderState,
          &GlareRenderState, &BlueprintGroundRenderState, &RedprintGroundRenderState, &BlueprintRenderState,
          &BlueprintAlphaRenderState, &GreenprintRenderState, &GreenprintAlphaRenderState, &RedprintRenderState,
          &RedprintAlphaRenderState})
        *state = nullptr;
    g_States.clear();
    // The shaders go in the reverse order of their set-up.
    DestroyCharacterShaders();
    DestroyWorldShaders();
}

int32_t ShaderID(const char* name) { return int32_t(TResource::StrToID(name)); }

void SetPrintLook(TElementClump* clump, TRenderState* state, TRenderState* alpha) {
    if (!clump) return;
    // The shader for the whole clump is set first, because the loop below overrides it on selected
    // meshes.
    SetClumpMeshShaders(clump, ShaderID("AutoTextureAlpha"), 256, 0);
    SetClumpMeshRenderStates(clump, state, alpha);
    for (int32_t i = 0; i < clump->GetNumMeshHeaders(); ++i) {
        TElementMeshHeader* mesh = clump->GetMeshHeader(i);
        // Meshes without a geometry record, or with any geometry flag set, keep the shader given
        // to the whole clump.
        if (!mesh->mHasGeometryRecord || mesh->mGeometryFlags != 0) continue;
        // The vertex size decides: 64 bytes still takes the first shader, 65 the second.
        mesh->SetShader(ShaderID(mesh->mVertexSize <= 64 ? "AutoTexture" : "ZoreRizeravurIdiz"));
    }
}

// The first look of each kind that an entity's model takes is logged: the
// run's log shows which entities appeared as plans.
void LogFirstPrintLook(const TElementClump* clump, const char* look) {
    // Static, so each pair of entity and look is logged once per run, not once per level. The same
    // entity is logged again when it takes a different look.
    static std::set<std::pair<uint32_t, std::string>> logged;
    // A clump that is not an entity's render clump, or has no entity, is passed over without a log
    // entry.
    const auto* render = dynamic_cast<const TEntityRenderClump*>(clump);
    const TEntity* entity = render ? render->GetEntity() : nullptr;
    if (!entity) return;
    if (!logged.insert({entity->GetEntityID(), look}).second) return;
    RunReport("Effects: entity %u shows the %s look on %d meshes", unsigned(entity->GetEntityID()), look,
              int(clump->GetNumMeshHeaders()));
}

} // namespace

void CreateEffectResources(TTaskList* gameTaskList) {
    // Makes a repeated call harmless: whatever an earlier level left is torn down first, and with
    // nothing set up this returns at once.
    DestroyEffectResources();
    g_TaskList = gameTaskList;
    // The manager comes before the effect tasks it owns, and the drawing resources before the
    // particle system, which is given EffectSpriteLayer.
    CreateSpecialEffectsGlobals(gameTaskList);
    RunReport("Effects: effect manager created");
    InitEffectInterface();
    RunReport("Effects: effect interface created");
    CreateDrawingResources();
    CreateParticleSystemManager(gameTaskList, EffectSpriteLayer, GetGameOptions().GetParticleLimitsFile());
    RunReport("Effects: particle system created");
    // The effect manager owns the two level-wide weapon effect tasks.
    new TMuzzleFlashes;
    new TEjectedShells;
    CreateWeatherController();
    RunReport("Effects: weather controller created");
    CreateMiningSmoke();
    RunReport("Effects: mining smoke created");
    TGraphicsLog::Get().Record("TRenderStateManager::SetAmbientMaterialSource", {0.0f});
}

void StartEffects() {
    for (int i = 0; i < 5; ++i) {
        // Looks up descriptions 2000 to 2004. One that is not found stays null, and
        // GetMiningBlastDescription then returns null for its index.
        g_MiningBlast[i] = FindEntityDescription(uint32_t(2000 + i));
        // The result is not used; the call asks for the model information now rather than at the
        // first blast.
        if (g_MiningBlast[i]) g_MiningBlast[i]->GetModelInfo();
    }
    RunReport("Effects: started");
}

void DestroyEffectResources() {
    // Any one of the three is enough to go on, so a partly built set is torn down too.
    if (!GetSpecialEffectsGlobals() && !EffectSpriteLayer && !ParticleSystemManager) return;
    // Effects end while the layers, batches and states they draw with still exist; the manager
    // itself is destroyed only at the end.
    if (TSpecialEffectsGlobals* manager = GetSpecialEffectsGlobals()) manager->DestroyAll();
    RunReport("Effects: all effects ended");
    DestroyMiningSmoke();
    TEmitterAttractor::ReleaseAll();
    ShutdownEffectInterface();
    RunReport("Effects: effect interface destroyed");
    DestroyParticleSystemManager();
    RunReport("Effects: particle system destroyed");
    // Must precede ReleaseDrawingResources, which deletes the layer this batch was created on.
    ReleaseIndicatorBatch();
    ReleaseDrawingResources();
    RunReport("Effects: drawing resources released");
    ReleaseAllRetainedAnimations();
    DestroySpecialEffectsGlobals();
    RunReport("Effects: effect manager destroyed");
    g_TaskList = nullptr;
}

void SetEffectLayerCamera(TCamera* camera) {
    // A null camera is passed on as well; a billboard then skips culling and works out its corners
    // with an identity placement.
    for (T2DWorld* layer : {UnderwaterSpriteLayer, EffectSpriteLayer, GroundSpriteLayer, ScreenSpriteLayer})
        if (layer) layer->SetCamera(camera);
    // The screen batch places its quads on the screen: no world camera.
    for (TSpriteFactory3D* batch : std::initializer_list<TSpriteFactory3D*>{
             TreeShadowSpriteBatch, ClumpFXSpriteBatch, EffectSpriteBatch, g_TwoStageBatch, InterfaceSpriteBatch,
             WaveSpriteBatch, FishSpriteBatch})
        if (batch) batch->SetCamera(camera);
}

TGasCloud* GetMiningSmoke() { return g_MiningSmoke; }

// Null for an index outside 0 to 4, before StartEffects has run and after teardown.
TEntityDescription* GetMiningBlastDescription(int index) {
    return index >= 0 && index < 5 ? g_MiningBlast[index] : nullptr;
}

// An invalid placement shows the redprint states, here and in SetGreenprintLook alike. The states
// are shared, so models with the same look also pulse together.
void SetBlueprintLook(TElementClump* clump, bool valid) {
    SetPrintLook(clump, valid ? BlueprintRenderState : RedprintRenderState,
                 valid ? BlueprintAlphaRenderState : RedprintAlphaRenderState);
    LogFirstPrintLook(clump, valid ? "blueprint" : "redprint");
}

void SetGreenprintLook(TElementClump* clump, bool valid) {
    SetPrintLook(clump, valid ? GreenprintRenderState : RedprintRenderState,
                 valid ? GreenprintAlphaRenderState : RedprintAlphaRenderState);
}

void SetPrintPulse(uint32_t colour) {
    // Redprints are left out and keep the zero factor from ObjectPrint, so they do not pulse. The
    // null test covers calls made while no level resources exist.
    for (TRenderState* state :
         {BlueprintRenderState, BlueprintAlphaRenderState, GreenprintRenderState, GreenprintAlphaRenderState})
        if (state) state->mTextureFactor = colour;
}

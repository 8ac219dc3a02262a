/*
 * Supplies the vertex programs, shader constants and render states for scenery, sea, surf and
 * skinned characters. Program texts are joined from fragments that hand values on in temporary
 * registers and read constants by number, so the numbers in the texts and in the SetConstant calls
 * must change together. The Initialise functions create the programs, fill the render states and
 * register the shaders, and the Destroy functions undo this. For drawing, SetupForDraw and
 * SetupLighting write the constants. Sea and surf get their motion from UpdateSeaScroll and
 * UpdateBeachWaves, while characters also use two shared light lists, which count only at night
 * under a game lighting.
 */
#include "DravexGame/Visuals/Lighting/VertexShaders.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Device.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// --- Program texts ---

const char* const kWorldStart = "vs.1.1\n"
                                "dcl_position v0\n"
                                "dcl_normal v3\n"
                                "dcl_texcoord0 v7\n"
                                "m4x4 r0,v0,c[85]\n"
                                "m4x4 r1,r0,c[92]\n"
                                "mov oPos,r1\n"
                                "slt oFog,r0.x,r0.x\n";

// Chooses the plane for the texture from the normal. Each squared component, biased by c1, is
// compared with the sum of the other two, and the resulting 1 or 0 switches the yz, xz or xy model
// position on. With c1.z at -0.5 the normal (0,0,1) gives r2 = (0,0,0.5) and r3 = (0.5,0.5,0), so
// only r4.z is 1 and xy is used. The result in r5.xy is scaled by c0.xy.
const char* const kBoxMap = "mul r2,v3,v3\n"
                            "add r2,r2,c1 ; make all positive, bais to y axis\n"
                            "add r3.x,r2.y,r2.z\n"
                            "add r3.y,r2.x,r2.z\n"
                            "add r3.z,r2.x,r2.y\n"
                            "slt r4,r3,r2\n"
                            "mul r5.xy,v0.yz,r4.x\n"
                            "mad r5.xy,v0.xz,r4.y,r5.xy\n"
                            "mad r5.xy,v0.xy,r4.z,r5.xy\n"
                            "mul r5.xy,r5.xy,c0.xy\n";

// Needs the projected position that kWorldStart leaves in r1. Its xy is divided by its z and
// scaled by c0.zw, so (2,1) at z 4 becomes (0.5,0.25) and, with the scale of 4 from SetupForDraw,
// (2,1).
const char* const kScreenSpace = "rcp r6.z,r1.z\n"
                                 "mul r6.xy,r1.xy,r6.z\n"
                                 "mul r6.xy,r6.xy,c0.zw\n";

// Takes the dot product of the normal with c91, which points towards the light, scales the light
// colour c90 by it and adds the ambient c89.
const char* const kSeaLighting = "dp3 r7.x,v3,c91\n"
                                 "max r7.x,r7.x,c1.z\n"
                                 "mad oD0,r7.x,c90,c89\n";

// Each row gives a byte offset, a number of floats and the input register: position at 0 into v0,
// normal at 12 into v3, texture coordinates at 24 into v7. The registers must match the dcl lines
// in kWorldStart.
const TVertexElement kWorldDecl[3] = {{0, 0, 3, 0}, {0, 12, 3, 3}, {0, 24, 2, 7}};
// Same layout for the blueprint skin, matching kBlueprintHeader: position, four weights, four
// indices, normal and two sets of texture coordinates, one after the other without gaps.
const TVertexElement kBlueprintSkinDecl[6] = {{0, 0, 3, 0},  {0, 12, 4, 1}, {0, 28, 4, 2},
                                              {0, 44, 3, 3}, {0, 56, 2, 4}, {0, 64, 2, 5}};

// Appends the part for one variant to the common start, which leaves the world position in r0 and
// the projected one in r1. Later fragments rely on both, so the start has to come first.
TString WorldProgramText(int variant) {
    TString text(kWorldStart);
    switch (variant) {
    case TWorldShader::AutoTexture:
        text = text.Plus(kBoxMap).Plus("mov oT0.xy,r5.xy\n").Plus(kScreenSpace).Plus("mov oT1.xy,r6.xy\n");
        break;
    case TWorldShader::AutoTextureAlpha:
        // The model's own coordinates take the first output here, so the box-mapped and
        // screen-space ones move up by one compared with AutoTexture.
        text = text.Plus("mov oT0.xy, v7.xy ; pass through model UVs\n")
                   .Plus(kBoxMap)
                   .Plus("mov oT1.xy,r5.xy\n")
                   .Plus(kScreenSpace)
                   .Plus("mov oT2.xy,r6.xy\n");
        break;
    case TWorldShader::Ocean:
    case TWorldShader::OceanAlpha:
        // Both layers are laid out by world xy, so neighbouring sea meshes join without a seam. At
        // a scale of 0.02 the first layer repeats every 50 units.
        text = text.Plus("mad oT0.xy,c0.xy,r0.xy,c0.zw\n").Plus("mad oT1.xy,c1.xy,r0.xy,c1.zw\n").Plus(kSeaLighting);
        // Has to follow the lighting fragment, which writes all four components of oD0; this line
        // then replaces the alpha.
        if (variant == TWorldShader::OceanAlpha) text = text.Plus("mov oD0.w, v7.y ; alpha = V\n");
        break;
    default:
        // The surf moves by adding c0.xy to the coordinates. Its alpha is the square root of (1 -
        // V) times the fade, made by taking the reciprocal of the reciprocal root: V 0.75 at full
        // fade gives 0.5.
        text = text.Plus("add oT0.xy,v7.xy,c0.xy\n")
                   .Plus("sub r2.x,c0.z,v7.y\n")
                   .Plus("mul r2.x,r2.x,c1.w\n")
                   .Plus("rsq r2.y,r2.x\n")
                   .Plus("rcp r2.y,r2.y\n")
                   .Plus("mov oD0.xyz,c1.xyz\n")
                   .Plus("mov oD0.w,r2.y\n");
        break;
    }
    return text;
}

TRenderState& OceanRenderState() {
    static TRenderState state("Ocean", 2);
    return state;
}

TRenderState& BeachWavesRenderState() {
    static TRenderState state("BeachWaves", 1);
    return state;
}

const uint32_t kOceanWaveTexture = TResource::StrToID("Effect_Ocean_Wave_A_01.tga");
const uint32_t kBeachWaveTexture = TResource::StrToID("Effect_Beach_Wave_A_01.tga");

// The sea of the island scenery's ocean-wave meshes: the wave texture
// twice, its alpha faded by the vertex alpha the shader takes from V.
void BuildOceanAlphaState(TVertexShader* shader) {
    // AssignFrom replaces the whole state, so it comes before the settings of this function, and
    // the state block is recorded last so that it holds them all.
    TRenderState& state = OceanRenderState();
    state.AssignFrom(*AlphaNoZWriteRenderStateP);
    state.SetNumTextureStages(2);
    SetStageOperations(&state, 0, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    SetStageOperations(&state, 1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
    state.SetStageTexture(0, kOceanWaveTexture);
    state.SetStageTexture(1, kOceanWaveTexture);
    state.mVertexShader = shader;
    state.RecordStateBlock();
}

// The surf: the beach-wave texture blended over the frame by its alpha.
void BuildBeachWavesState(TVertexShader* shader) {
    TRenderState& state = BeachWavesRenderState();
    state.AssignFrom(*AlphaNoZWriteRenderStateP);
    state.SetNumTextureStages(1);
    SetStageOperations(&state, 0, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    state.SetStageTexture(0, kBeachWaveTexture);
    state.mSrcBlend = BLEND_SRCALPHA;
    state.mDestBlend = BLEND_INVSRCALPHA;
    state.mAlphaBlend = true;
    state.mVertexShader = shader;
    state.RecordStateBlock();
}

// The first sea shader puts itself and the wave texture into the "Ocean"
// material, or takes them out again.
void SetSeaMaterial(TVertexShader* shader) {
    TRenderState* sea = GetEffectMaterial("Ocean");
    // Without such a material there is nothing to fill or to clear.
    if (!sea) return;
    // A null shader means removal: texture id 0 goes into both stages and no state block is
    // recorded.
    const uint32_t texture = shader ? kOceanWaveTexture : 0;
    sea->mVertexShader = shader;
    sea->SetStageTexture(0, texture);
    sea->SetStageTexture(1, texture);
    if (shader) sea->RecordStateBlock();
}

} // namespace

// --- World shaders ---

TWorldShader::TWorldShader(const char* name, int variant) : TVertexShader(name), mVariant(variant) {}

TWorldShader::~TWorldShader() { THWVertexShaderMgr::Destroy(mProgram); }

// May run again on a live shader, as the old program is released before the new one is created.
// The sea and surf variants then hand themselves to the render state they are drawn with.
void TWorldShader::Initialize() {
    THWVertexShaderMgr::Destroy(mProgram);
    mProgram = THWVertexShaderMgr::CreateVertexShader(WorldProgramText(mVariant).GetData());
    mProgram->SetDeclarations(kWorldDecl, 3);
    mU = mV = 0.0f;
    mOffset = 0.0f;
    if (mVariant == Ocean) SetSeaMaterial(this);
    if (mVariant == OceanAlpha) BuildOceanAlphaState(this);
    if (mVariant == BeachWaves) BuildBeachWavesState(this);
}

void TWorldShader::Destroy() {
    THWVertexShaderMgr::Destroy(mProgram);
    // Cleared so that neither the destructor nor a later Initialize passes on the released
    // program.
    mProgram = nullptr;
    if (mVariant == Ocean) SetSeaMaterial(nullptr);
    // The state is overwritten in place with a fresh one, which drops its pointer to this shader
    // while its address stays the same.
    if (mVariant == OceanAlpha) OceanRenderState() = TRenderState("Ocean", 2);
    if (mVariant == BeachWaves) BeachWavesRenderState() = TRenderState("BeachWaves", 1);
}

// The lighting passed in only decides whether light is wanted at all; the values come from the
// session's outside lighting. The two box-mapped variants write their own fixed constants and read
// none of these registers.
void TWorldShader::SetupLighting(const TLightingBase* lighting) {
    if (mVariant == AutoTexture || mVariant == AutoTextureAlpha) return;
    TOutsideLighting* outside = lighting ? GetGameSession()->GetOutsideLighting() : nullptr;
    THWManagedLight* key = outside ? outside->GetKeyLight() : nullptr;
    if (!outside || !key) {
        // With no lighting or no key light, all three registers are filled with ones, so nothing
        // is left over from an earlier draw.
        for (int reg = 89; reg <= 91; ++reg) SetConstant(reg, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    const TColourAlpha& ambient = outside->GetAmbient();
    const TColourAlpha& diffuse = key->GetDiffuse();
    const TVector3& direction = key->GetDirection();
    SetConstant(89, ambient.r, ambient.g, ambient.b, 1.0f);
    SetConstant(90, diffuse.r, diffuse.g, diffuse.b, 1.0f);
    // The light's direction is the way it shines; the program needs the way back to the light,
    // hence the minus signs.
    SetConstant(91, -direction.x, -direction.y, -direction.z, 1.0f);
}

// Each matrix fills four registers, c85 to c88 and c92 to c95, which leaves c89 to c91 between
// them for SetupLighting. c0 and c1 mean something different for each variant and must fit the
// text built by WorldProgramText.
void TWorldShader::SetupForDraw(void*) {
    SetupWorldTrans(85);
    SetupViewProj(92);
    switch (mVariant) {
    case AutoTexture:
    case AutoTextureAlpha:
        SetConstant(0, 2.0f, 2.0f, 4.0f, 4.0f);
        SetConstant(1, 0.0f, 0.0f, -0.5f, 0.0f);
        break;
    case Ocean:
    case OceanAlpha:
        // The scroll is added to one layer and subtracted from the other, so the two wave patterns
        // slide across each other instead of moving as one sheet.
        SetConstant(0, 0.02f, 0.02f, mU, mV);
        SetConstant(1, 0.024655f, 0.0167284f, -mU, -mV);
        break;
    default:
        SetConstant(0, 0.0f, mOffset, 1.0f, 0.0f);
        SetConstant(1, 1.0f, 1.0f, 1.0f, mFade);
        break;
    }
}

// The position in the array has to equal the variant number, because callers pass the variant as
// the index. Numbers outside the range are clamped: -1 gives the first shader and 9 the last. The
// array is built on the first call.
TWorldShader& GetWorldShader(int variant) {
    static TWorldShader shaders[5] = {{"AutoTexture", TWorldShader::AutoTexture},
                                      {"AutoTextureAlpha", TWorldShader::AutoTextureAlpha},
                                      {"Ocean", TWorldShader::Ocean},
                                      {"Ocean", TWorldShader::OceanAlpha},
                                      {"BeachWaves", TWorldShader::BeachWaves}};
    return shaders[std::clamp(variant, 0, 4)];
}

void UpdateSeaScroll(float dt) {
    for (int variant : {TWorldShader::Ocean, TWorldShader::OceanAlpha}) {
        TWorldShader& sea = GetWorldShader(variant);
        sea.mU += 0.04f * dt;
        sea.mV += 0.04f * dt;
        // Keeps only the fraction, so 1.01 becomes 0.01. A repeating texture looks the same after
        // a shift by a whole number, and the value stays small however long the game runs. At 0.04
        // a second this happens about every 25 seconds.
        if (sea.mU > 1.0f) sea.mU -= std::floor(sea.mU);
        if (sea.mV > 1.0f) sea.mV -= std::floor(sea.mV);
    }
}

// Runs one wave as a cycle of six seconds. For four seconds the offset eases from -0.7 to 0 while
// the fade reaches 1 within the first second. In the next two the offset goes to about -0.35 and
// the fade falls to 0: at t = 5, s is 0.5, the offset about -0.19 and the fade 0.5.
void UpdateBeachWaves(float dt) {
    constexpr float pi = std::numbers::pi_v<float>;
    TWorldShader& waves = GetWorldShader(TWorldShader::BeachWaves);
    waves.mTime += dt;
    float t = waves.mTime;
    if (t < 4.0f) {
        waves.mOffset = 0.7f * std::sin(t * pi / 8.0f) - 0.7f;
        waves.mFade = std::min(t, 1.0f);
    } else if (t < 6.0f) {
        float s = (t - 4.0f) / 2.0f;
        waves.mOffset = -0.5f * std::sin(s * pi / 4.0f);
        waves.mFade = 1.0f - s;
    } else {
        // The cycle restarts from zero and the time beyond six seconds is dropped. The fade of 0
        // makes the surf's alpha zero for this step, which hides the jump of the offset.
        waves.mTime = 0.0f;
        waves.mFade = 0.0f;
        waves.mOffset = 0.7f;
    }
}

// The pointer stays valid when the shaders are destroyed and initialised again, as the state
// object itself is only reassigned.
TRenderState* GetOceanRenderState() { return &OceanRenderState(); }
TRenderState* GetBeachWavesRenderState() { return &BeachWavesRenderState(); }

void InitialiseWorldShaders() {
    for (int variant = 0; variant < 5; ++variant) {
        // The program and render states are ready before the shader is registered.
        GetWorldShader(variant).Initialize();
        TVertexShader::Register(&GetWorldShader(variant));
    }
}

void DestroyWorldShaders() {
    for (int variant = 0; variant < 5; ++variant) {
        GetWorldShader(variant).Destroy();
        TVertexShader::Unregister(&GetWorldShader(variant));
    }
}

// --- Character light lists ---

namespace {

// The list holds plain pointers and owns no light. SetupNightLights reads every entry, so a light
// must be taken out before it is destroyed.
std::vector<THWManagedLight*>& CharacterLights() {
    static std::vector<THWManagedLight*> lights;
    return lights;
}

std::vector<THWManagedLight*>& CharacterAmbientLights() {
    static std::vector<THWManagedLight*> lights;
    return lights;
}

} // namespace

void AddCharacterLight(THWManagedLight* light) { CharacterLights().push_back(light); }
// Takes out every entry for this light, even if it was added twice, and does nothing if it isn't
// listed.
void RemoveCharacterLight(THWManagedLight* light) { std::erase(CharacterLights(), light); }
void AddCharacterAmbientLight(THWManagedLight* light) { CharacterAmbientLights().push_back(light); }
void RemoveCharacterAmbientLight(THWManagedLight* light) { std::erase(CharacterAmbientLights(), light); }

// --- Character shaders ---

namespace {

const char* const kBlueprintHeader = "vs.1.1\n"
                                     "dcl_position v0\n"
                                     "dcl_blendweight v1\n"
                                     "dcl_blendindices v2\n"
                                     "dcl_normal v3\n"
                                     "dcl_texcoord0 v4\n"
                                     "dcl_texcoord1 v5\n";
// The projection is worked out twice because an output register can't be read back. The second
// result, divided by its z and scaled by c88.xy, gives screen-space coordinates for the second
// texture.
const char* const kBlueprintTail = "m4x4 oPos, r0, c[92]\n"
                                   "mov oT0.xy, v5\n"
                                   "m4x4 r1, r0, c[92]\n"
                                   "rcp r2.z,r1.z\n"
                                   "mul r2.xy,r1.xy,r2.z\n"
                                   "mul oT1.xy,r2.xy,c88.xy\n";
// Coordinates for the environment map: the xy of the normal turned by the view-projection matrix,
// plus half the position plus a half. With c86.y at 0.5 a position of 2 contributes 1.5.
const char* const kSphereMap = "m3x3 r1.xyz,r3,c[92] ; normal ~= reflection vector\n"
                               "mad r2.xy,r0.xy,c86.y,c86.y\n"
                               "add oT1.xy,r1.xy,r2.xy\n";
// Adds two directional lights to the ambient c89: the key light from c91 and c90, the night light
// from c84 and c83. c86.w is the zero that keeps a light behind the surface from darkening it.
const char* const kTwoLights = "dp3 r4.x,r3,c91\n"
                               "max r4.x,r4.x,c86.w\n"
                               "dp3 r4.y,r3,c84\n"
                               "max r4.y,r4.y,c86.w\n"
                               "mul r5,r4.x,c90\n"
                               "mad r5,r4.y,c83,r5\n"
                               "add oD0,r5,c89\n";
// No lighting is worked out here: the colour is c89 as SetupReflection writes it, and the fog
// output is c90.w.
const char* const kReflectionTail = "m4x4 oPos, r0, c[92]\n"
                                    "mov oFog, c90.w\n"
                                    "mov oT0.xy, v4 ; pass through texture uvs\n"
                                    "mov oD0, c89\n";

// The skinning fragments come first because the sphere map and the lights read the position in r0
// and the normal in r3.
TString CharacterProgram(bool fourBones, bool specular) {
    TString text(TVSPaletteSkin::VSSkin_Header);
    text = text.Plus(fourBones ? TVSPaletteSkin::VSSkin_4BonesPerVertex : TVSPaletteSkin::VSSkin_1BonePerVertex)
               .Plus(TVSPaletteSkin::VSSkin_Normal)
               .Plus(TVSPaletteSkin::VSSkin_Project_Texture)
               .Plus(kSphereMap)
               .Plus(kTwoLights);
    return specular ? text.Plus(TVSPaletteSkin::VSSkin_SpecLighting) : text;
}

const char* const kCharacterStateNames[3] = {"CharacterRenderState", "CharacterFadeRenderState",
                                             "CharacterFlashRenderState"};

// Index 0 is the normal state, 1 the fade and 2 the flash. The last two have room for a third
// stage, which BuildExtraStageState tries first. The index isn't checked.
TRenderState& CharacterState(int which) {
    static TRenderState states[3] = {TRenderState(kCharacterStateNames[0], 2), TRenderState(kCharacterStateNames[1], 3),
                                     TRenderState(kCharacterStateNames[2], 3)};
    return states[which];
}

// The environment map mirrors beyond its edges where the device can.
uint8_t EnvironmentMapAddressing() {
    D3DCAPS9 caps;
    IDirect3DDevice9* device = TDevice::GetD3DDevice();
    // Any result but 0 means the query failed; clamping is then the fallback, as it is without a
    // device.
    if (!device || device->GetDeviceCaps(&caps) != 0) return TADDRESS_CLAMP;
    return (caps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRROR) ? TADDRESS_MIRROR : TADDRESS_CLAMP;
}

// Characters: the texture lit by the vertex colour, then the environment
// map added where that is not opaque; as many of the two stages as the
// device takes.
void BuildCharacterState() {
    TRenderState& state = CharacterState(0);
    state.AssignFrom(*NormalRenderStateP);
    state.SetNumTextureStages(2);
    SetStageOperations(&state, 0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    TTextureStageSettings& map = state.Stage(1);
    // Adds the map multiplied by one minus the alpha so far: where the alpha is 0.75, a quarter of
    // the map is added. The alpha itself passes through unchanged.
    SetStageOperations(&state, 1, TOP_MODULATEINVALPHA_ADDCOLOR, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_CURRENT,
                       TA_TEXTURE);
    state.SetStageTexture(1, TResource::StrToID("Global_EnvironMap_Characters_A_01.tga"));
    map.mAddressU = map.mAddressV = EnvironmentMapAddressing();
    // Drops the last stage on each rejection but never goes below one. With one stage left
    // characters are drawn without the environment map.
    while (state.GetNumTextureStages() > 1 && !state.Validate())
        state.SetNumTextureStages(state.GetNumTextureStages() - 1);
    state.RecordStateBlock();
}

// A copy of the character state with one untextured stage after its last
// one, moved down over the last stages while the device rejects it.
void BuildExtraStageState(TRenderState& state, uint8_t colourOp, uint8_t colour2, uint8_t alphaOp, uint8_t alpha1) {
    state.AssignFrom(CharacterState(0));
    for (int stage = CharacterState(0).GetNumTextureStages(); stage >= 0; --stage) {
        state.Stage(stage) = TTextureStageSettings();
        SetStageOperations(&state, stage, colourOp, TA_CURRENT, colour2, alphaOp, alpha1, TA_CURRENT);
        state.SetNumTextureStages(stage + 1);
        if (stage == 0 || state.Validate()) break;
    }
    state.RecordStateBlock();
}

void BuildCharacterStates() {
    BuildCharacterState();
    // The fade: alpha from the texture factor, blended over the frame.
    TRenderState& fade = CharacterState(1);
    // The colour operation selects its first argument, the current colour, so the texture named as
    // second argument plays no part.
    BuildExtraStageState(fade, TOP_SELECTARG1, TA_TEXTURE, TOP_SELECTARG1, TA_TFACTOR);
    fade.mAlphaBlend = true;
    fade.mSrcBlend = BLEND_SRCALPHA;
    fade.mDestBlend = BLEND_INVSRCALPHA;
    // The flash: the texture factor added to the colour; black adds nothing
    // until an effect sets its colour.
    TRenderState& flash = CharacterState(2);
    BuildExtraStageState(flash, TOP_ADD, TA_TFACTOR, TOP_SELECTARG1, TA_CURRENT);
    flash.mTextureFactor = 0xFF000000u;
}

// Gives null for a null lighting, and callers test the result before using it.
TLightControl* AsControl(const TLightingBase* lighting) {
    return lighting ? static_cast<TLightControl*>(lighting->GetAPI(TLightControl::CLASS_ID)) : nullptr;
}

TVector3 Normalised(const TVector3& v) {
    TVector3 n;
    n.SetNorm(v);
    return n;
}

} // namespace

TCharacterSkinShader::TCharacterSkinShader(const char* name, TKind kind, float lodDistance, bool specular)
    : TVSPaletteSkin(name), mKind(kind), mSpecular(specular) {
    mLODDistance = lodDistance;
}

void TCharacterSkinShader::Initialize() {
    switch (mKind) {
    case ZoziZuva: TVSPaletteSkin::Initialize(); return;
    case Blueprint: {
        TString four = TString(kBlueprintHeader).Plus(VSSkin_4BonesPerVertex).Plus(kBlueprintTail);
        TString one = TString(kBlueprintHeader).Plus(VSSkin_1BonePerVertex).Plus(kBlueprintTail);
        // The first program is the one for four bones per vertex, the second the one for a single
        // bone.
        SetPrograms(THWVertexShaderMgr::CreateVertexShader(four.GetData()),
                    THWVertexShaderMgr::CreateVertexShader(one.GetData()));
        GetProgram(4)->SetDeclarations(kBlueprintSkinDecl, 6);
        GetProgram(1)->SetDeclarations(kBlueprintSkinDecl, 6);
        return;
    }
    case Character:
        SetPrograms(THWVertexShaderMgr::CreateVertexShader(CharacterProgram(true, mSpecular).GetData()),
                    THWVertexShaderMgr::CreateVertexShader(CharacterProgram(false, mSpecular).GetData()));
        GetProgram(4)->SetDeclarations(VSPaletteSkinDecl, 5);
        GetProgram(1)->SetDeclarations(VSPaletteSkinDecl, 5);
        // The first of the three builds the states they share.
        if (!CharacterState(0).IsStateBlockRecorded()) BuildCharacterStates();
        return;
    case Reflection: {
        TString one = TString(VSSkin_Header).Plus(VSSkin_1BonePerVertex).Plus(kReflectionTail);
        // Reflections have no four-bone program. The distance of 0 set below goes with that, since
        // no distance to the camera is less than zero.
        SetPrograms(nullptr, THWVertexShaderMgr::CreateVertexShader(one.GetData()));
        GetProgram(1)->SetDeclarations(VSPaletteSkinDecl, 5);
        mLODDistance = 0.0f;
        return;
    }
    }
}

void TCharacterSkinShader::SetupForDraw(void* object) {
    // For this kind the object passed in must be a TShaderLODObject, as the cast can't check it.
    // The distance is set before the base class runs, so that the base works with the value for
    // this draw.
    if (mKind == ZoziZuva) mLODDistance = object ? static_cast<const TShaderLODObject*>(object)->mLODDistance : 20.0f;
    TVSPaletteSkin::SetupForDraw(object);
}

void TCharacterSkinShader::SetupLighting(const TLightingBase* lighting) {
    switch (mKind) {
    case ZoziZuva: SetupZoziZuva(lighting); break;
    // The scale that kBlueprintTail applies to its screen-space coordinates.
    case Blueprint: SetConstant(88, 4.0f, 4.0f, 1.0f, 1.0f); break;
    case Character: SetupCharacter(lighting); break;
    case Reflection: SetupReflection(lighting); break;
    }
}

// Without a lighting the ambient is white and the key light off; a lighting that isn't a game
// lighting is left to the base class.
void TCharacterSkinShader::SetupZoziZuva(const TLightingBase* lighting) {
    if (!lighting) {
        SetConstant(89, 1.0f, 1.0f, 1.0f, 1.0f);
        SetConstant(90, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    TDiriVoviZadezade* game = AsGameLighting(lighting);
    if (!game) {
        TVSPaletteSkin::SetupLighting(lighting);
        return;
    }
    TColourAlpha ambient = game->GetCharacterAmbient();
    // An ambient of 0.8, as the mission mini-game lighting returns, arrives as 0.6.
    SetConstant(89, 0.75f * ambient.r, 0.75f * ambient.g, 0.75f * ambient.b, 1.0f);
    THWManagedLight* key = game->GetKeyLight();
    if (!key) {
        SetConstant(90, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const TColourAlpha& diffuse = key->GetDiffuse();
    TVector3 towards = Normalised(key->GetDirection());
    SetConstant(90, diffuse.r, diffuse.g, diffuse.b, 1.0f);
    // Despite its name the variable holds the way the light shines; the signs are turned here.
    SetConstant(91, -towards.x, -towards.y, -towards.z, 1.0f);
}

// Prefers the game lighting's reflection colour at 85 percent, then the plain ambient of another
// light control, and falls back to white.
void TCharacterSkinShader::SetupReflection(const TLightingBase* lighting) {
    TColourAlpha colour(1.0f, 1.0f, 1.0f, 1.0f);
    if (TDiriVoviZadezade* game = AsGameLighting(lighting)) {
        TColourAlpha reflection = game->GetReflectionColour();
        colour = TColourAlpha(0.85f * reflection.r, 0.85f * reflection.g, 0.85f * reflection.b, 1.0f);
    } else if (TLightControl* control = AsControl(lighting)) {
        const TColourAlpha& ambient = control->GetAmbient();
        colour = TColourAlpha(ambient.r, ambient.g, ambient.b, 1.0f);
    }
    SetConstant(89, colour.r, colour.g, colour.b, colour.a);
    SetConstant(90, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Fills the constants for the ambient, the key light, the highlight and the sphere map, then
// leaves the night lights to SetupNightLights. That call has to stay last, because under a game
// lighting it writes c89 again.
void TCharacterSkinShader::SetupCharacter(const TLightingBase* lighting) {
    TLightControl* control = AsControl(lighting);
    const TVector3 at = pWorldTrans ? pWorldTrans->GetTranslate() : TVector3(0.0f, 0.0f, 0.0f);
    // Light is measured at a point 1.2 above the object's origin, not at the origin itself.
    // Without a world matrix the point is (0, 0, 1.2).
    const TVector3 p(at.x, at.y, at.z + 1.2f);
    if (control) {
        TColourAlpha md = control->GetMaterialDiffuse();
        TDiriVoviZadezade* game = AsGameLighting(lighting);
        if (game) {
            if (THWManagedLight* key = game->GetKeyLight()) {
                mKeyDirection = key->GetDirection();
                mKeyColour = key->GetDiffuse();
            }
        } else if (!control->Average(8, p, mKeyColour, mKeyDirection)) {
            mKeyDirection = TVector3(0.0f, 0.0f, -1.0f);
            mKeyColour = TColourAlpha(0.0f, 0.0f, 0.0f, 1.0f);
        }
        // From here on the vector points towards the light, which both c91 and the half vector
        // below rely on.
        mKeyDirection.SetNeg(mKeyDirection);
        // The LOD display replaces both colours before the constants are worked out: green nearer
        // to the camera than the LOD distance, yellow beyond it.
        if (bShowShaderLOD) {
            TVector3 offset;
            offset.SetSub(at, CameraPosition);
            const TColourAlpha lodColour = offset.GetLen() < mLODDistance ? TColourAlpha(0.0f, 1.0f, 0.0f, 1.0f)
                                                                          : TColourAlpha(1.0f, 1.0f, 0.0f, 1.0f);
            mKeyColour = md = lodColour;
        }
        TColourAlpha ambient;
        ambient.SetMul(md, control->GetAmbient());
        SetConstant(89, ambient.r, ambient.g, ambient.b, ambient.a);
        // The material colour is multiplied in here, so the program only has to scale by the
        // angle.
        SetConstant(90, mKeyColour.r * md.r, mKeyColour.g * md.g, mKeyColour.b * md.b, md.a);
        SetConstant(91, mKeyDirection.x, mKeyDirection.y, mKeyDirection.z, 0.0f);
    } else {
        TVSPaletteSkin::SetupLighting(nullptr);
    }
    if (mSpecular) {
        TVector3 eye;
        eye.SetSub(CameraPosition, p);
        eye = Normalised(eye);
        TVector3 half;
        // The half vector lies midway between the directions to the camera and to the light, and
        // it is scaled back to length 1 because the sum of two unit vectors rarely has that
        // length.
        half.SetAdd(eye, mKeyDirection);
        half = Normalised(half);
        SetConstant(87, half.x, half.y, half.z, 0.0f);
        SetConstant(88, 1.0f, 1.0f, 1.0f, 10.0f);
    }
    if (control) {
        SetConstant(85, CameraPosition.x, CameraPosition.y, CameraPosition.z, 1.0f);
        // y is the half used by the sphere map and w the zero used as the lower limit for both
        // lights.
        SetConstant(86, 2.0f, 0.5f, -0.5f, 0.0f);
    }
    SetupNightLights(lighting, p);
}

// Treats the two lists differently: all ambient lights within range are summed into c89, while
// from the other list only the nearest light is used, as the second directional light in c83 and
// c84.
void TCharacterSkinShader::SetupNightLights(const TLightingBase* lighting, const TVector3& p) {
    TDiriVoviZadezade* game = AsGameLighting(lighting);
    bool night = !GetGameClock().IsDay();
    if (game) {
        TColourAlpha sum(0.0f, 0.0f, 0.0f, 1.0f);
        if (night)
            for (THWManagedLight* light : CharacterAmbientLights()) {
                float distance = std::sqrt(TVector3::GetDistSq(light->GetPosition(), p));
                // Also skips a light with range 0, so the division below never has a zero divisor.
                if (distance >= light->GetRange()) continue;
                // Falls off in a straight line: at distance 4 from a light with range 10 the
                // weight is 0.6.
                float w = (light->GetRange() - distance) / light->GetRange();
                TColourAlpha add;
                add.SetMul(light->GetDiffuse(), w);
                sum.Add(add);
            }
        TColourAlpha ambient = game->GetCharacterAmbient();
        ambient.Add(sum);
        ambient.Mul(game->GetMaterialDiffuse());
        // Replaces the ambient from SetupCharacter, by day as well; the sum is then simply black.
        SetConstant(89, ambient.r, ambient.g, ambient.b, ambient.a);
    }
    THWManagedLight* nearest = nullptr;
    float best = 3.4028235e38f;
    if (game && night)
        for (THWManagedLight* light : CharacterLights()) {
            float distance = std::sqrt(TVector3::GetDistSq(light->GetPosition(), p));
            // Only the distance counts in this choice; the range is looked at after the loop.
            if (distance < best) {
                best = distance;
                nearest = light;
            }
        }
    if (nearest && nearest->GetRange() > best) {
        float f = (nearest->GetRange() - best) / nearest->GetRange();
        if (f < 0.0f || f > 1.0f) f = 0.0f;
        const TColourAlpha& diffuse = nearest->GetDiffuse();
        TVector3 towards;
        // Already points from the character to the light, so unlike the key light it needs no
        // change of sign.
        towards.SetSub(nearest->GetPosition(), p);
        towards = Normalised(towards);
        SetConstant(83, diffuse.r * f, diffuse.g * f, diffuse.b * f, diffuse.a);
        SetConstant(84, towards.x, towards.y, towards.z, 0.0f);
    } else {
        // Black switches the second light off and clears what an earlier draw left in the
        // registers. The direction then has no effect.
        SetConstant(83, 0.0f, 0.0f, 0.0f, 0.0f);
        SetConstant(84, 1.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Indexes outside the table are clamped to its ends. The three character entries share a name and
// are told apart by index only; the one at index 3 has the highlight.
TCharacterSkinShader& GetCharacterShader(int index) {
    static TCharacterSkinShader shaders[kCharacterShaderCount] = {
        {"ZoziZuva", TCharacterSkinShader::ZoziZuva, 10.0f, false},
        {"ZoreRizeravurIdiz", TCharacterSkinShader::Blueprint, 10.0f, false},
        {"DozoRavavuzuv", TCharacterSkinShader::Character, 30.0f, false},
        {"DozoRavavuzuv", TCharacterSkinShader::Character, 30.0f, true},
        {"DozoRavavuzuv", TCharacterSkinShader::Character, 30.0f, false},
        {"DozoRavavuzuvRelfection", TCharacterSkinShader::Reflection, 10.0f, false}};
    return shaders[std::clamp(index, 0, kCharacterShaderCount - 1)];
}

void InitialiseCharacterShaders() {
    for (int i = 0; i < kCharacterShaderCount; ++i) {
        GetCharacterShader(i).Initialize();
        TVertexShader::Register(&GetCharacterShader(i));
    }
}

void DestroyCharacterShaders() {
    for (int i = 0; i < kCharacterShaderCount; ++i) {
        GetCharacterShader(i).Destroy();
        TVertexShader::Unregister(&GetCharacterShader(i));
    }
    // Fresh states have no recorded state block, so the next Initialize of a character shader
    // builds all three again. The stage counts repeat those in CharacterState.
    for (int i = 0; i < 3; ++i) CharacterState(i) = TRenderState(kCharacterStateNames[i], i == 0 ? 2 : 3);
}

TRenderState* GetCharacterRenderState() { return &CharacterState(0); }
TRenderState* GetCharacterFadeRenderState() { return &CharacterState(1); }
TRenderState* GetCharacterFlashRenderState() { return &CharacterState(2); }

namespace {

class TVSLodCommand : public TCCmd {
public:
    TVSLodCommand() : TCCmd("VSLod", "Toggles display of vertex shader LOD.") {}
    // SetupCharacter reads the flag for each draw, so the change shows at once and nothing has to
    // be rebuilt.
    void Execute(const TText&) override { TVSPaletteSkin::bShowShaderLOD = !TVSPaletteSkin::bShowShaderLOD; }
};

TVSLodCommand VSLodCommand;

} // namespace

/*
 * Keeps vertex shader programs as assembly text and one shared array of constant registers that
 * the shader objects fill before a draw. Every register write ends in
 * THWVertexShaderMgr::SetConstant, and TVertexShaderConstants reads the values back or zeroes
 * them. TVSPaletteSkin joins fixed text pieces into a four-bone and a one-bone program, so
 * registers named in the text have to agree with those the set-up code writes. Registers, shader
 * registry and fog state are global and keep their values until something overwrites them.
 */
#include "Middleware/TarnGraphics/VertexShader.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/LightControl.h"

#include <algorithm>
#include <cstring>

namespace {

TVector4 g_constants[TVertexShaderConstants::NumRegisters];

// Built on first call, so a shader registered during static initialisation finds a live list. It
// holds bare pointers and deletes none of them.
TLibVector<TVertexShader*>& Registry() {
    static TLibVector<TVertexShader*> shaders;
    return shaders;
}

} // namespace

// --- Programs and constants ---

THWVertexShader* THWVertexShaderMgr::CreateVertexShader(const char* text) {
    TGraphicsLog::Get().Record("THWVertexShaderMgr::CreateVertexShader");
    return new THWVertexShader(text ? text : "");
}

void THWVertexShaderMgr::Destroy(THWVertexShader* shader) {
    if (shader) TGraphicsLog::Get().Record("THWVertexShaderMgr::Destroy", {}, 0, shader);
    delete shader;
}

// Takes four floats a register. Registers out of range are skipped one by one while the source
// still advances: reg 94 with count 4 fills c94 and c95 and drops the last two, and reg -1 with
// count 2 puts the second four floats in c0.
void THWVertexShaderMgr::SetConstant(int reg, const float* values, int count) {
    for (int i = 0; i < count; ++i, ++reg) {
        if (reg < 0 || reg >= TVertexShaderConstants::NumRegisters) continue;
        const float* v = values + 4 * i;
        g_constants[reg] = TVector4(v[0], v[1], v[2], v[3]);
    }
}

TVector4 TVertexShaderConstants::Get(int reg) {
    return reg >= 0 && reg < NumRegisters ? g_constants[reg] : TVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void TVertexShaderConstants::Clear() {
    for (TVector4& c : g_constants) c = TVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Copies the elements and replaces earlier ones, so the caller's array need not outlive the call.
void THWVertexShader::SetDeclarations(const TVertexElement* elements, int count) {
    mDeclarations.assign(elements, elements + count);
}

// --- Shader objects ---

const TMatrix43* TVertexShader::pWorldTrans = nullptr;
TMatrix4 TVertexShader::ViewProj = TMatrix4::StaticI;
TVector3 TVertexShader::CameraPosition(0.0f, 0.0f, 0.0f);

void TVertexShader::SetupWorldTrans(int reg) {
    // The identity stands when no world transform is set.
    float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (pWorldTrans) pWorldTrans->MakeTranspose(rows);
    THWVertexShaderMgr::SetConstant(reg, rows, 4);
}

// Transposes, so that each register can be dotted with a position as m4x4 does: m[12] lands in
// rows[3], the w of the first register.
void TVertexShader::SetupViewProj(int reg) {
    float rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows[4 * r + c] = ViewProj.m[4 * c + r];
    THWVertexShaderMgr::SetConstant(reg, rows, 4);
}

void TVertexShader::SetConstant(int reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    THWVertexShaderMgr::SetConstant(reg, v, 1);
}

// Removing first keeps one entry a shader; registering again moves it to the end, which matters to
// Find when two share a name.
void TVertexShader::Register(TVertexShader* shader) {
    Unregister(shader);
    Registry().push_back(shader);
}

void TVertexShader::Unregister(TVertexShader* shader) { std::erase(Registry(), shader); }

// The first registered match wins, with case respected. The name must not be null, and each
// registered shader must still be alive.
TVertexShader* TVertexShader::Find(const char* name) {
    for (TVertexShader* shader : Registry())
        if (std::strcmp(shader->GetName().GetData(), name) == 0) return shader;
    return nullptr;
}

// --- Palette skin ---

bool TVSPaletteSkin::bShowShaderLOD = false;

// Position, blend weights, blend indices, normal, texture coordinates.
const TVertexElement TVSPaletteSkin::VSPaletteSkinDecl[5] = {
    {0, 0, 3, 0}, {0, 12, 4, 1}, {0, 28, 4, 2}, {0, 44, 3, 3}, {0, 56, 2, 4}};

const char* const TVSPaletteSkin::VSSkin_Header = "vs.1.1\n"
                                                  "dcl_position v0\n"
                                                  "dcl_blendweight v1\n"
                                                  "dcl_blendindices v2\n"
                                                  "dcl_normal v3\n"
                                                  "dcl_texcoord0 v4\n";
// Each bone index times c0.z is the register where its matrix starts: were c0.z 3, index 5 would
// read c15 to c17. The four results are summed by weight without normalising, so the weights
// should add up to 1. r5 must survive, as the normal piece reads it.
const char* const TVSPaletteSkin::VSSkin_4BonesPerVertex = "mul r5,v2,c[0].z\n"
                                                           "mov a0.x,r5.x\n"
                                                           "m4x3 r0.xyz,v0,c[a0.x]\n"
                                                           "mul r0.xyz,r0.xyz,v1.x\n"
                                                           "mov a0.x,r5.y\n"
                                                           "m4x3 r1.xyz,v0,c[a0.x]\n"
                                                           "mad r0.xyz,r1.xyz,v1.y,r0.xyz\n"
                                                           "mov a0.x,r5.z\n"
                                                           "m4x3 r1.xyz,v0,c[a0.x]\n"
                                                           "mad r0.xyz,r1.xyz,v1.z,r0.xyz\n"
                                                           "mov a0.x,r5.w\n"
                                                           "m4x3 r1.xyz,v0,c[a0.x]\n"
                                                           "mad r0.xyz,r1.xyz,v1.w,r0.xyz\n"
                                                           "mov r0.w,c[0].x\n";
const char* const TVSPaletteSkin::VSSkin_1BonePerVertex = "mul r5,v2,c[0].z\n"
                                                          "mov a0.x,r5.x\n"
                                                          "m4x3 r0.xyz,v0,c[a0.x]\n"
                                                          "mov r0.w,c[0].x\n";
// Turns the normal by the first bone alone, even with four bones, then normalises it: a length of
// 2 gives a dot product of 4, rsq 0.5, and so length 1.
const char* const TVSPaletteSkin::VSSkin_Normal = "mov a0.x,r5.x\n"
                                                  "m3x3 r3.xyz,v3,c[a0.x]\n"
                                                  "dp3 r3.w,r3,r3\n"
                                                  "rsq r3.w,r3.w\n"
                                                  "mul r3,r3,r3.w\n";
const char* const TVSPaletteSkin::VSSkin_Project_Texture = "m4x4 oPos,r0,c[92]\n"
                                                           "mov oT0.xy,v4\n";
// Raises the clamped dot product to the power c88.w through log and exp: 0.5 with power 2 goes -1,
// -2, 0.25. It needs r3 from the normal piece.
const char* const TVSPaletteSkin::VSSkin_SpecLighting = "dp3 r4.x,r3,c[87]\n"
                                                        "max r4.x,r4.x,c[0].y\n"
                                                        "log r4.y,r4.x\n"
                                                        "mul r4.y,r4.y,c[88].w\n"
                                                        "exp r4.y,r4.y\n"
                                                        "mul oD1,r4.y,c[88]\n";

TVSPaletteSkin::~TVSPaletteSkin() { SetPrograms(nullptr, nullptr); }

// Takes ownership of both programs. A pointer passed again is kept, not deleted; the two must be
// separate objects, since each slot deletes its own.
void TVSPaletteSkin::SetPrograms(THWVertexShader* fourBones, THWVertexShader* oneBone) {
    if (mFourBones != fourBones) THWVertexShaderMgr::Destroy(mFourBones);
    if (mOneBone != oneBone) THWVertexShaderMgr::Destroy(mOneBone);
    mFourBones = fourBones;
    mOneBone = oneBone;
}

// The order of pieces matters: skinning leaves r0 and r5, the normal piece reads r5 and the
// projection reads r0. Calling it again frees the earlier pair.
void TVSPaletteSkin::Initialize() {
    TString four = TString(VSSkin_Header).Plus(VSSkin_4BonesPerVertex).Plus(VSSkin_Normal).Plus(VSSkin_Project_Texture);
    TString one = TString(VSSkin_Header).Plus(VSSkin_1BonePerVertex).Plus(VSSkin_Normal).Plus(VSSkin_Project_Texture);
    SetPrograms(THWVertexShaderMgr::CreateVertexShader(four.GetData()),
                THWVertexShaderMgr::CreateVertexShader(one.GetData()));
    mFourBones->SetDeclarations(VSPaletteSkinDecl, 5);
    mOneBone->SetDeclarations(VSPaletteSkinDecl, 5);
}

void TVSPaletteSkin::Destroy() { SetPrograms(nullptr, nullptr); }

void TVSPaletteSkin::SetupLighting(const TLightingBase* lighting) {
    const TLightControl* control =
        lighting ? static_cast<const TLightControl*>(lighting->GetAPI(TLightControl::CLASS_ID)) : nullptr;
    if (!control) {
        SetConstant(89, 1.0f, 1.0f, 1.0f, 1.0f);
        SetConstant(90, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const TColourAlpha& ambient = control->GetAmbient();
    SetConstant(89, ambient.r, ambient.g, ambient.b, 1.0f);
    THWManagedLight* light = control->GetLight(0);
    if (!light) {
        // c91 is not written here and keeps its last value.
        SetConstant(90, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const TColourAlpha& diffuse = light->GetDiffuse();
    const TVector3& direction = light->GetDirection();
    SetConstant(90, diffuse.r, diffuse.g, diffuse.b, 1.0f);
    // Negated so that a normal facing against the light gives a positive dot product: direction
    // (0, -1, 0) is stored as (0, 1, 0).
    SetConstant(91, -direction.x, -direction.y, -direction.z, 1.0f);
}

// --- Fog ---

bool TFog::ms_bOn = false;
uint32_t TFog::ms_uColour = 0;
float TFog::ms_fStart = 0.0f;
float TFog::ms_fEnd = 0.0f;

void TFog::Set(bool on, uint32_t colour, float start, float end) {
    ms_bOn = on;
    ms_uColour = colour;
    ms_fStart = start;
    ms_fEnd = end;
    TGraphicsLog::Get().Record("TFog::Set", {on ? 1.0f : 0.0f, start, end}, colour);
}

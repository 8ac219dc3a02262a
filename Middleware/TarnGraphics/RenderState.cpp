/*
 * Builds the ready-made render states and remembers what was last requested of the device. The
 * states are static objects that small helpers adjust once at start-up, each returning the pointer
 * to publish. The manager is a single shared object whose setters store a value and then log the
 * call, and whose getters read the stored value back. Among those setters, only the depth
 * comparison ignores repeats and counts changes.
 */
#include "Middleware/TarnGraphics/RenderState.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Texture.h"

namespace {
// These must stay above the pointers that use them: statics in one source file are constructed in
// order of definition, and the helpers write into objects that must already exist.
TRenderState AlphaNoZWriteState("AlphaNoZWrite");
TRenderState GuiState("Gui");
TRenderState Sprite2DState("Sprite2D");
TRenderState AlphaState("Alpha");
TRenderState SelfLitState("SelfLit");
TRenderState SelfLitAlphaState("SelfLitAlpha");
TRenderState Alpha1BitState("Alpha1Bit");
TRenderState SphereMapState("SphereMap");
TRenderState SphereMapAlphaState("SphereMapAlpha");
TRenderState Sprite3DState("Sprite3D");

// The presets' own settings, within the looks their names promise.
TRenderState* Blended(TRenderState& state, bool zWrite) {
    // Standard transparency: source alpha 0.25 gives a quarter of the new colour plus three
    // quarters of what is already there.
    state.mSrcBlend = BLEND_SRCALPHA;
    state.mDestBlend = BLEND_INVSRCALPHA;
    state.mAlphaBlend = true;
    state.mZWrite = zWrite;
    // Modulating makes the texture's alpha scale with the diffuse alpha; the stage default takes
    // the texture's alpha alone.
    state.Stage(0).mAlphaOp = TOP_MODULATE;
    return &state;
}
TRenderState* Unlit(TRenderState& state) {
    state.mLighting = 0;
    return &state;
}
TRenderState* SphereMapped(TRenderState* state) {
    // This replaces the stage's coordinate set with generated coordinates, so the model's own
    // texture coordinates are not used for stage 0.
    state->Stage(0).mTexCoordIndex = TCI_CAMERASPACEPOSITION;
    return state;
}
TRenderState* AlphaTested(TRenderState& state) {
    // Blending is left off and depth writes stay on, so this state discards pixels rather than
    // mixing them.
    state.mAlphaTest = true;
    state.mAlphaRef = 128;
    return &state;
}
} // namespace

int TRenderState::ms_iDeviceMaxStages = TRenderState::NumStages;

void TRenderState::SetStageTexture(int stage, uint32_t textureID) {
    // ID 0 clears the stage. An ID the bank does not hold is still stored, with a null texture, so
    // the stage can be identified. The stage index is not checked and must be 0 to 3.
    TTextureCacheNode* node = textureID ? TTexBank::GetTex(textureID) : nullptr;
    mStages[stage].mTextureID = textureID;
    mStages[stage].mTexture = node ? node->mTexture : nullptr;
}

void TRenderState::AssignFrom(const TRenderState& other) {
    // The assignment overwrites every member, so the name and the recorded mark are saved first
    // and put back after. Texture transforms are copied as pointers: both states then read the
    // same matrix, which must outlive them.
    const char* name = mName;
    bool recorded = mStateBlockRecorded;
    *this = other;
    mName = name;
    mStateBlockRecorded = recorded;
}

bool TRenderState::Validate() const {
    // Three stages against a device limit of 2 log 3 and 0, and return false.
    bool valid = mTextureStages <= ms_iDeviceMaxStages;
    TGraphicsLog::Get().Record("TRenderState::Validate", {float(mTextureStages), valid ? 1.0f : 0.0f}, 0, this);
    return valid;
}

TRenderState* NormalRenderStateP = GetNormalRenderState();
TRenderState* AlphaRenderStateP = Blended(AlphaState, true);
TRenderState* SelfLitRenderStateP = Unlit(SelfLitState);
// Blended runs first and returns the same object, so Unlit adds to its settings instead of
// replacing them.
TRenderState* SelfLitAlphaRenderStateP = Unlit(*Blended(SelfLitAlphaState, true));
TRenderState* Alpha1BitRenderStateP = AlphaTested(Alpha1BitState);
TRenderState* SphereMapRenderStateP = SphereMapped(&SphereMapState);
TRenderState* SphereMapAlphaRenderStateP = SphereMapped(Blended(SphereMapAlphaState, true));
// Depth writes are off, so these sprites are depth tested but do not hide what is drawn behind
// them later.
TRenderState* Sprite3DRenderStateP = Unlit(*Blended(Sprite3DState, false));

TRenderState* AlphaNoZWriteRenderStateP = Blended(AlphaNoZWriteState, false);
TRenderState* GuiRenderStateP = &GuiState;
TRenderState* Sprite2DRenderStateP = &Sprite2DState;

uint32_t TRenderStateManager::ms_uStateChanges = 0;

TRenderStateManager& TRenderStateManager::Get() {
    // Created on the first call, so code that runs during static start-up can already use it.
    static TRenderStateManager manager;
    return manager;
}

TRenderStateManager::TRenderStateManager() {
    // Each world slot starts as the identity, so reading one before it is set gives a usable
    // matrix.
    for (TMatrix4& m : mWorld) m.MakeI();
}

void TRenderStateManager::SetRenderState(TRenderState* state) {
    mRenderState = state;
    TGraphicsLog::Get().Record("TRenderStateManager::SetRenderState", {}, 0, state);
}

void TRenderStateManager::SetCamera(TCamera* camera) {
    mCamera = camera;
    TGraphicsLog::Get().Record("TRenderStateManager::SetCamera", {}, 0, camera);
}

void TRenderStateManager::SetFogEnable(int enable) {
    mFog = enable;
    TGraphicsLog::Get().Record("TRenderStateManager::SetFogEnable", {static_cast<float>(enable)});
}

void TRenderStateManager::SetCullDir(int direction) {
    mCullDir = direction;
    TGraphicsLog::Get().Record("TRenderStateManager::SetCullDir", {static_cast<float>(direction)});
}

void TRenderStateManager::SetZTest(uint32_t compare) {
    // A repeat returns before the counters and the log, so neither shows redundant requests. The
    // first request for ZCMP_LESSEQUAL is also a repeat, as that is the starting value.
    if (compare == mZTest) return;
    mZTest = compare;
    ++mStateChanges;
    ++ms_uStateChanges;
    TGraphicsLog::Get().Record("TRenderStateManager::SetZTest", {static_cast<float>(compare)});
}

void TRenderStateManager::SetTexture(int stage, TTexture* texture, int flags) {
    // An invalid stage is ignored and not logged. The limit is the manager's own 8 stages, not the
    // 4 of a TRenderState.
    if (stage < 0 || stage >= NumStages) return;
    mTextures[stage] = texture;
    TGraphicsLog::Get().Record("TRenderStateManager::SetTexture",
                               {static_cast<float>(stage), static_cast<float>(flags)}, 0, texture);
}

void TRenderStateManager::SetWorldTransN(int n, const TMatrix4& matrix) {
    if (n < 0 || n >= NumWorldSlots) return;
    // The matrix is copied, so later changes to the caller's matrix need another call.
    mWorld[n] = matrix;
    TGraphicsLog::Get().Record("TRenderStateManager::SetWorldTransN",
                               {static_cast<float>(n), matrix.m[12], matrix.m[13], matrix.m[14]});
}

TTexture* TRenderStateManager::GetTexture(int stage) const {
    return stage >= 0 && stage < NumStages ? mTextures[stage] : nullptr;
}

// A reference cannot be null, so an index out of range gives slot 0, whatever it holds at the
// time.
const TMatrix4& TRenderStateManager::GetWorldTransN(int n) const { return mWorld[n >= 0 && n < NumWorldSlots ? n : 0]; }

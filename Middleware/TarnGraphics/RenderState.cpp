#include "Middleware/TarnGraphics/RenderState.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"

namespace {
TRenderState AlphaNoZWriteState("AlphaNoZWrite");
TRenderState GuiState("Gui");
TRenderState Sprite2DState("Sprite2D");
TRenderState AlphaState("Alpha");
TRenderState SelfLitState("SelfLit");
} // namespace

TRenderState* NormalRenderStateP = GetNormalRenderState();
TRenderState* AlphaRenderStateP = &AlphaState;
TRenderState* SelfLitRenderStateP = &SelfLitState;

TRenderState* AlphaNoZWriteRenderStateP = &AlphaNoZWriteState;
TRenderState* GuiRenderStateP = &GuiState;
TRenderState* Sprite2DRenderStateP = &Sprite2DState;

uint32_t TRenderStateManager::ms_uStateChanges = 0;

TRenderStateManager& TRenderStateManager::Get() {
    static TRenderStateManager manager;
    return manager;
}

TRenderStateManager::TRenderStateManager() {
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
    if (compare == mZTest) return;
    mZTest = compare;
    ++mStateChanges;
    ++ms_uStateChanges;
    TGraphicsLog::Get().Record("TRenderStateManager::SetZTest", {static_cast<float>(compare)});
}

void TRenderStateManager::SetTexture(int stage, TTexture* texture, int flags) {
    if (stage < 0 || stage >= NumStages) return;
    mTextures[stage] = texture;
    TGraphicsLog::Get().Record("TRenderStateManager::SetTexture",
                               {static_cast<float>(stage), static_cast<float>(flags)}, 0, texture);
}

void TRenderStateManager::SetWorldTransN(int n, const TMatrix4& matrix) {
    if (n < 0 || n >= NumWorldSlots) return;
    mWorld[n] = matrix;
    TGraphicsLog::Get().Record("TRenderStateManager::SetWorldTransN",
                               {static_cast<float>(n), matrix.m[12], matrix.m[13], matrix.m[14]});
}

TTexture* TRenderStateManager::GetTexture(int stage) const {
    return stage >= 0 && stage < NumStages ? mTextures[stage] : nullptr;
}

const TMatrix4& TRenderStateManager::GetWorldTransN(int n) const { return mWorld[n >= 0 && n < NumWorldSlots ? n : 0]; }

#pragma once
// Render states and the manager that sets them on the device, remembering
// what is set so that repeated requests cost nothing.
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

class TCamera;
class TTexture;

// The settings of one texture stage of a render state that callers set: the
// texture transform (a matrix the state points at, and the transform value:
// how many texture coordinates it transforms; 0 is off).
struct TTextureStageSettings {
    const TMatrix4* mTextureTransform = nullptr;
    uint32_t mTextureTransformFlags = 0;
};

// A named block of device render states with four texture stages. A copy
// takes the settings and the stages; recording the state block fixes it for
// the device (only noted headless).
class TRenderState {
public:
    static constexpr int NumStages = 4;

    explicit TRenderState(const char* name, int textureStages = 1) : mName(name), mTextureStages(textureStages) {}
    const char* GetName() const { return mName; }
    // How many texture stages the block draws with (0: untextured).
    int GetNumTextureStages() const { return mTextureStages; }

    const TTextureStageSettings& GetStage(int stage) const { return mStages[stage]; }
    void SetTextureTransform(int stage, const TMatrix4* matrix, uint32_t flags) {
        mStages[stage].mTextureTransform = matrix;
        mStages[stage].mTextureTransformFlags = flags;
    }
    void RecordStateBlock() { mStateBlockRecorded = true; }
    bool IsStateBlockRecorded() const { return mStateBlockRecorded; }

private:
    const char* mName;
    int mTextureStages;
    TTextureStageSettings mStages[NumStages];
    bool mStateBlockRecorded = false;
};

// The renderer's blocks that prepared variants are copied from.
extern TRenderState* NormalRenderStateP;
extern TRenderState* AlphaRenderStateP;
extern TRenderState* SelfLitRenderStateP;

// The blocks the GUI draws with.
extern TRenderState* AlphaNoZWriteRenderStateP;
extern TRenderState* GuiRenderStateP;
extern TRenderState* Sprite2DRenderStateP;

// Depth comparisons (the device's values).
enum TZCompare : uint32_t { ZCMP_NEVER = 1, ZCMP_LESS = 2, ZCMP_EQUAL = 3, ZCMP_LESSEQUAL = 4, ZCMP_ALWAYS = 8 };

class TRenderStateManager {
public:
    static TRenderStateManager& Get();

    // Device state changes made by every manager.
    static uint32_t ms_uStateChanges;

    void SetRenderState(TRenderState* state);
    void SetCamera(TCamera* camera);
    void SetFogEnable(int enable);
    // 1: no culling.
    void SetCullDir(int direction);
    // Changes the device's depth function only when it differs from the one
    // set last.
    void SetZTest(uint32_t compare);
    void SetTexture(int stage, TTexture* texture, int flags);
    // World matrix slot n.
    void SetWorldTransN(int n, const TMatrix4& matrix);

    TRenderState* GetRenderState() const { return mRenderState; }
    TCamera* GetCamera() const { return mCamera; }
    int GetFogEnable() const { return mFog; }
    int GetCullDir() const { return mCullDir; }
    uint32_t GetZTest() const { return mZTest; }
    TTexture* GetTexture(int stage) const;
    const TMatrix4& GetWorldTransN(int n) const;
    uint32_t GetStateChanges() const { return mStateChanges; }

    // The lighting state the manager believes the device has (on at start).
    // Code that sets the device's lighting directly keeps it in step and
    // counts the change.
    bool GetCachedLighting() const { return mLighting; }
    void SetCachedLighting(bool on) { mLighting = on; }
    void CountStateChange() {
        ++mStateChanges;
        ++ms_uStateChanges;
    }

    static constexpr int NumStages = 8;
    static constexpr int NumWorldSlots = 4;

private:
    TRenderStateManager();

    TRenderState* mRenderState = nullptr;
    TCamera* mCamera = nullptr;
    int mFog = 0;
    int mCullDir = 0;
    uint32_t mZTest = ZCMP_LESSEQUAL;
    uint32_t mStateChanges = 0;
    bool mLighting = true;
    TTexture* mTextures[NumStages] = {};
    TMatrix4 mWorld[NumWorldSlots];
};

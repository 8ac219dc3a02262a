#pragma once
// Render states and the manager that sets them on the device, remembering
// what is set so that repeated requests cost nothing.
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

class TCamera;
class TTexture;
class TVertexShader;

// Direct3D 9 values the render-state records use: texture operations,
// arguments, blend factors and address modes.
enum : uint8_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_MODULATEINVALPHA_ADDCOLOR = 20,
};
enum : uint8_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3 };
enum : uint8_t { BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6 };
enum : uint8_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
// Texture coordinate index flag: coordinates generated from the camera-space
// position.
constexpr uint32_t TCI_CAMERASPACEPOSITION = 0x00020000;

// One texture stage of a render state: the texture (the bank ID of its name
// is kept so that tests and logs can tell textures apart headless), the
// texture transform (a matrix the state points at, and the transform value:
// how many texture coordinates it transforms; 0 is off), the colour and
// alpha operations with their two arguments, the texture-coordinate set and
// the address modes.
struct TTextureStageSettings {
    TTexture* mTexture = nullptr;
    uint32_t mTextureID = 0;
    const TMatrix4* mTextureTransform = nullptr;
    uint32_t mTextureTransformFlags = 0;
    uint8_t mColourOp = TOP_MODULATE;
    uint8_t mColourArg1 = TA_TEXTURE;
    uint8_t mColourArg2 = TA_DIFFUSE;
    uint8_t mAlphaOp = TOP_SELECTARG1;
    uint8_t mAlphaArg1 = TA_TEXTURE;
    uint8_t mAlphaArg2 = TA_DIFFUSE;
    uint32_t mTexCoordIndex = 0;
    uint8_t mAddressU = TADDRESS_WRAP;
    uint8_t mAddressV = TADDRESS_WRAP;
    // The renderer's own per-stage flag (set on the shimmer stages).
    uint8_t mStageFlag = 0;
};

// A named block of device render states with four texture stages: a plain
// record the owner fills in. A copy takes the settings and the stages;
// recording the state block fixes it for the device (only noted headless).
class TRenderState {
public:
    static constexpr int NumStages = 4;

    explicit TRenderState(const char* name, int textureStages = 1) : mName(name), mTextureStages(textureStages) {}
    const char* GetName() const { return mName; }
    // How many texture stages the block draws with (0: untextured).
    int GetNumTextureStages() const { return mTextureStages; }
    void SetNumTextureStages(int stages) { mTextureStages = stages; }

    const TTextureStageSettings& GetStage(int stage) const { return mStages[stage]; }
    TTextureStageSettings& Stage(int stage) { return mStages[stage]; }
    void SetTextureTransform(int stage, const TMatrix4* matrix, uint32_t flags) {
        mStages[stage].mTextureTransform = matrix;
        mStages[stage].mTextureTransformFlags = flags;
    }
    // The stage's texture by the bank ID of its name (the bank's texture, if
    // it holds one).
    void SetStageTexture(int stage, uint32_t textureID);
    // Takes the header and the four stages of another state; the name stays.
    void AssignFrom(const TRenderState& other);
    void RecordStateBlock() { mStateBlockRecorded = true; }
    bool IsStateBlockRecorded() const { return mStateBlockRecorded; }

    // Whether the device can draw the state: its stage count is within what
    // the device validates (4 unless a test says otherwise). Recorded.
    bool Validate() const;
    static void SetDeviceMaxStages(int stages) { ms_iDeviceMaxStages = stages; }
    static int GetDeviceMaxStages() { return ms_iDeviceMaxStages; }

    uint8_t mSrcBlend = BLEND_ONE;
    uint8_t mDestBlend = BLEND_ZERO;
    uint8_t mAlphaRef = 0;
    uint32_t mTextureFactor = 0xFFFFFFFFu;
    // The renderer's switches: depth test, depth write, alpha blend, alpha
    // test and the lighting byte.
    bool mZTest = true;
    bool mZWrite = true;
    bool mAlphaBlend = false;
    bool mAlphaTest = false;
    uint8_t mLighting = 1;
    // The vertex shader the block draws with (none: the fixed pipeline).
    TVertexShader* mVertexShader = nullptr;

private:
    static int ms_iDeviceMaxStages;

    const char* mName;
    int mTextureStages;
    TTextureStageSettings mStages[NumStages];
    bool mStateBlockRecorded = false;
};

// The renderer's blocks that prepared variants are copied from.
extern TRenderState* NormalRenderStateP;
extern TRenderState* AlphaRenderStateP;
extern TRenderState* SelfLitRenderStateP;
extern TRenderState* SelfLitAlphaRenderStateP;
extern TRenderState* Alpha1BitRenderStateP;
extern TRenderState* SphereMapRenderStateP;
extern TRenderState* SphereMapAlphaRenderStateP;
extern TRenderState* Sprite3DRenderStateP;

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

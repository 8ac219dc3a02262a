#pragma once
// The game's vertex shaders. World shaders: the box-mapped and screen-space
// textures of the blueprint looks ("AutoTexture", "AutoTextureAlpha"), the
// scrolling lit sea ("Ocean", two variants) and the waves up the beach
// ("BeachWaves"). Character shaders: palette skins lit by the game's light
// controls ("ZoziZuva"), the blueprint skin ("ZoreRizeravurIdiz"), the
// characters with key light, night lights and environment map
// ("DozoRavavuzuv", three) and their reflection ("DozoRavavuzuvRelfection").
#include "Middleware/TarnGraphics/LightSources.h"
#include "Middleware/TarnGraphics/VertexShader.h"

class TRenderState;

// --- World shaders ---

class TWorldShader : public TVertexShader {
public:
    TWorldShader(const char* name, int variant);
    ~TWorldShader() override;

    void Initialize() override;
    void Destroy() override;
    // The sea's and the waves' lighting: the outside lighting's ambient, key
    // light colour and the direction towards it, whatever lighting is given.
    void SetupLighting(const TLightingBase* lighting) override;
    void SetupForDraw(void* object) override;

    THWVertexShader* GetProgram() const { return mProgram; }
    int GetVariant() const { return mVariant; }

    // The sea's scroll pair.
    float mU = 0.0f, mV = 0.0f;
    // The waves' time, offset and fade.
    float mTime = 0.0f, mOffset = 0.0f, mFade = 0.0f;

    enum { AutoTexture, AutoTextureAlpha, Ocean, OceanAlpha, BeachWaves };

private:
    int mVariant;
    THWVertexShader* mProgram = nullptr;
};

TWorldShader& GetWorldShader(int variant);
// Each frame with the game timer's frame time.
void UpdateSeaScroll(float dt);
void UpdateBeachWaves(float dt);
// The render states the island scenery gives its water meshes.
TRenderState* GetOceanRenderState();
TRenderState* GetBeachWavesRenderState();
// Set up and registered with the renderer by the effect resources of a
// level, destroyed with them.
void InitialiseWorldShaders();
void DestroyWorldShaders();

// --- Character shaders ---

class TCharacterSkinShader : public TVSPaletteSkin {
public:
    enum TKind { ZoziZuva, Blueprint, Character, Reflection };
    TCharacterSkinShader(const char* name, TKind kind, float lodDistance, bool specular);

    void Initialize() override;
    void SetupLighting(const TLightingBase* lighting) override;
    // The object's LOD value when it carries one (ZoziZuva only).
    void SetupForDraw(void* object) override;

    TKind GetKind() const { return mKind; }
    bool IsSpecular() const { return mSpecular; }

private:
    void SetupZoziZuva(const TLightingBase* lighting);
    void SetupCharacter(const TLightingBase* lighting);
    void SetupReflection(const TLightingBase* lighting);
    void SetupNightLights(const TLightingBase* lighting, const TVector3& p);

    TKind mKind;
    bool mSpecular;
    TVector3 mKeyDirection{0.0f, 0.0f, -1.0f};
    TColourAlpha mKeyColour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The objects the renderer passes to SetupForDraw that carry a LOD value.
struct TShaderLODObject {
    float mLODDistance;
};

// 0 ZoziZuva, 1 ZoreRizeravurIdiz, 2 to 4 DozoRavavuzuv (3 specular),
// 5 DozoRavavuzuvRelfection.
TCharacterSkinShader& GetCharacterShader(int index);
constexpr int kCharacterShaderCount = 6;
void InitialiseCharacterShaders();
void DestroyCharacterShaders();

// The shared render states of characters (made by the first character
// shader's Initialize).
TRenderState* GetCharacterRenderState();
TRenderState* GetCharacterFadeRenderState();
TRenderState* GetCharacterFlashRenderState();

// The night lights of characters; the lists do not own the lights.
void AddCharacterLight(THWManagedLight* light);
void RemoveCharacterLight(THWManagedLight* light);
void AddCharacterAmbientLight(THWManagedLight* light);
void RemoveCharacterAmbientLight(THWManagedLight* light);

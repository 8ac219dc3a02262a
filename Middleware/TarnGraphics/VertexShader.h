#pragma once
// Vertex shaders. A program (THWVertexShader) is its assembly text; the
// shader objects (TVertexShader and the palette skin TVSPaletteSkin) set the
// constant registers for a draw. Headless, nothing runs: the constants and
// programs are kept so that their set-up can be checked.
#include "Middleware/TarnGraphics/Device.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TLightingBase;

// One element of a vertex declaration: stream, byte offset, float count and
// the input register it feeds.
struct TVertexElement {
    int mStream;
    int mOffset;
    int mFloats;
    int mRegister;
};

class THWVertexShader : public TBaseAllocator {
public:
    explicit THWVertexShader(const char* text) : mText(text) {}
    const TString& GetText() const { return mText; }
    void SetDeclarations(const TVertexElement* elements, int count);
    const TLibVector<TVertexElement>& GetDeclarations() const { return mDeclarations; }

private:
    TString mText;
    TLibVector<TVertexElement> mDeclarations;
};

// The constant registers (c0 to c95).
class TVertexShaderConstants {
public:
    static constexpr int NumRegisters = 96;
    static TVector4 Get(int reg);
    static void Clear();
};

class TVertexShader : public TBaseAllocator {
public:
    explicit TVertexShader(const char* name) : mName(name) {}
    virtual ~TVertexShader() = default;

    virtual void Initialize() {}
    virtual void Destroy() {}
    virtual void SetupLighting(const TLightingBase* lighting) { (void)lighting; }
    // The object being drawn is the renderer's; shaders that know it read it.
    virtual void SetupForDraw(void* object) { (void)object; }
    virtual void SetupShaderOnCard() {}

    const TString& GetName() const { return mName; }

    // The world transform of what is drawn now and the camera's.
    static const TMatrix43* pWorldTrans;
    static TMatrix4 ViewProj;
    static TVector3 CameraPosition;
    // The world transform into four registers from reg (transposed rows).
    static void SetupWorldTrans(int reg);
    static void SetupViewProj(int reg);
    static void SetConstant(int reg, float x, float y, float z, float w);
    static void SetConstant(int reg, const TVector4& value) { SetConstant(reg, value.x, value.y, value.z, value.w); }

    // The renderer's registry of shaders by name.
    static void Register(TVertexShader* shader);
    static void Unregister(TVertexShader* shader);
    static TVertexShader* Find(const char* name);

private:
    TString mName;
};

// The renderer's palette-skinning shader: its program pieces, its two
// programs (four bones and one bone a vertex) and its lighting set-up.
class TVSPaletteSkin : public TVertexShader {
public:
    explicit TVSPaletteSkin(const char* name) : TVertexShader(name) {}
    ~TVSPaletteSkin() override;

    void Initialize() override;
    void Destroy() override;
    // c89 the ambient, c90 the first light's diffuse, c91 its negated
    // direction; without a lighting white ambient and no light.
    void SetupLighting(const TLightingBase* lighting) override;

    THWVertexShader* GetProgram(int bones) const { return bones == 1 ? mOneBone : mFourBones; }
    float GetLODDistance() const { return mLODDistance; }
    void SetLODDistance(float distance) { mLODDistance = distance; }

    static bool bShowShaderLOD;
    static const TVertexElement VSPaletteSkinDecl[5];

    static const char* const VSSkin_Header;
    static const char* const VSSkin_4BonesPerVertex;
    static const char* const VSSkin_1BonePerVertex;
    static const char* const VSSkin_Normal;
    static const char* const VSSkin_Project_Texture;
    static const char* const VSSkin_SpecLighting;

protected:
    void SetPrograms(THWVertexShader* fourBones, THWVertexShader* oneBone);

    float mLODDistance = 10.0f;

private:
    THWVertexShader* mFourBones = nullptr;
    THWVertexShader* mOneBone = nullptr;
};

// Fog of the device: on or off, colour and linear range.
class TFog {
public:
    static void Set(bool on, uint32_t colour, float start, float end);
    static bool IsOn() { return ms_bOn; }
    static uint32_t GetColour() { return ms_uColour; }
    static float GetStart() { return ms_fStart; }
    static float GetEnd() { return ms_fEnd; }

private:
    static bool ms_bOn;
    static uint32_t ms_uColour;
    static float ms_fStart;
    static float ms_fEnd;
};

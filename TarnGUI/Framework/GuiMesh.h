#pragma once
// GUI meshes: textured, tinted quads in screen space for controls that draw
// more than sprites. A mesh keeps its vertices in the control's own units;
// Render carries them through the control's world matrix and the shared
// screen matrix into pre-transformed vertices and draws them at once.
// Every mesh of a class renders through that class's one shared array of
// four transformed vertices, so meshes are drawn one at a time.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <memory>

class TLightingBase;
class TTexture;

struct TVertUV {
    float x, y, z, u, v;
};

// Vertex format of TTransVertex: position with rhw, diffuse, one set of
// texture coordinates.
constexpr uint32_t TransVertexFormat = 0x144;

class TGuiMesh : public TBaseAllocator {
public:
    // The screen matrix: the projection with x and y kept in pixels.
    static TMatrix4 ProjMat;
    static TVector2 LastScreenSize;
    static const uint16_t Strips[4];
    static const uint16_t Indices[6];

    TGuiMesh() = default;
    TGuiMesh(const TGuiMesh&) = default;
    TGuiMesh& operator=(const TGuiMesh&) = default;
    virtual ~TGuiMesh() = default;

    virtual void Render(const TLightingBase* lighting, TMatrix4& world) = 0;
    virtual void GenerateSimplePlane(TVector2& minimum, TVector2& maximum, TVector2& minimumUV,
                                     TVector2& maximumUV) = 0;

    TPackColour GetColour() const { return mColour; }
    void SetColour(TPackColour colour) { mColour = colour; }
    void SetTexture(TTexture* texture) { mStage.SetTexture(texture); }
    // The texture-bank entry of that ID.
    void SetTexture(uint32_t textureID);
    TTexture* GetTexture() const { return mStage.GetTexture(); }

    // Takes the projection when the screen size changed since the last call.
    static void UpdateProjectionForScreen(TMatrix4& projection);

protected:
    static bool IsDrawn(const TLightingBase* lighting);
    // (x, y, z) through the world matrix and then the screen matrix.
    static void Transform(const TVertUV& in, const TMatrix4& world, TTransVertex& out);

    TPackColour mColour{0xFFFFFFFFu};
    TSpriteTextureStage mStage;
};

// One quad, with its texture coordinates nudged so texels land on pixels.
class TGuiMeshStatic : public TGuiMesh {
public:
    static TTransVertex TransVerts[4];
    // rhw 0.5 and colour white in the shared vertices.
    static void Initialize();

    void Render(const TLightingBase* lighting, TMatrix4& world) override;
    // Vertices (min x, min y), (min x, max y), (max x, min y), (max x, max y).
    void GenerateSimplePlane(TVector2& minimum, TVector2& maximum, TVector2& minimumUV, TVector2& maximumUV) override;
    void Generate(const TVector2 positions[4], const TVector2 uvs[4]);
    const TVertUV* GetVertices() const { return mVerts; }

private:
    TVertUV mVerts[4] = {};
};

// A growable list of quads, two triangles (four vertices) each.
class TGuiMeshDynamic : public TGuiMesh {
public:
    static TTransVertex TransVerts[4];
    // rhw 0.5 in the shared vertices.
    static void Initialize();

    void Render(const TLightingBase* lighting, TMatrix4& world) override;
    // One quad: (min x, min y), (max x, min y), (min x, max y), (max x, max y).
    void GenerateSimplePlane(TVector2& minimum, TVector2& maximum, TVector2& minimumUV, TVector2& maximumUV) override;
    // Room for count triangles, for the caller to fill; the contents are not
    // kept when the array grows. Copies of a mesh share its array.
    TVertUV* AddTris(int count);
    int GetNumTri() const { return mNumTri; }
    int GetCapacity() const { return mCapacity; }

private:
    std::shared_ptr<TVertUV[]> mVerts;
    int mNumTri = 0;
    int mCapacity = 0;
};

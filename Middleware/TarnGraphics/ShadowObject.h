#pragma once
// Shadow objects: what a clump casts on the ground. A static shadow is a
// baked decal, a dynamic one follows the clump, a volumetric one is drawn in
// the stencil pass. Headless they keep their clump, height and light
// direction and count their draws. DrawingShadow is true while the shadow
// pass draws; the stencil-shadow render state is the one that pass uses.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

class TElementClump;
class TRenderState;
class TShadowMesh;

class TShadowObject : public TBaseAllocator {
public:
    enum TKind { Static, Dynamic, Volumetric };

    explicit TShadowObject(TKind kind) : mKind(kind) {}
    virtual ~TShadowObject() = default;

    TKind GetKind() const { return mKind; }
    void SetClump(TElementClump* clump) { mClump = clump; }
    TElementClump* GetClump() const { return mClump; }
    void SetHeight(float height) { mHeight = height; }
    float GetHeight() const { return mHeight; }
    void SetLightDirection(const TVector3& direction) { mLightDirection = direction; }
    const TVector3& GetLightDirection() const { return mLightDirection; }
    // Rebuilds the silhouette cast by the mesh (none: nothing is cast).
    void PrepareSilhouette(const TShadowMesh* mesh) {
        mSilhouetteMesh = mesh;
        ++mSilhouetteCount;
    }
    const TShadowMesh* GetSilhouetteMesh() const { return mSilhouetteMesh; }
    int GetSilhouetteCount() const { return mSilhouetteCount; }
    void Draw() { ++mDrawCount; }
    int GetDrawCount() const { return mDrawCount; }

private:
    TKind mKind;
    TElementClump* mClump = nullptr;
    float mHeight = 0.0f;
    TVector3 mLightDirection{0.0f, 0.0f, -1.0f};
    int mDrawCount = 0;
    const TShadowMesh* mSilhouetteMesh = nullptr;
    int mSilhouetteCount = 0;
};

class TDynamicShadowObject : public TShadowObject {
public:
    TDynamicShadowObject() : TShadowObject(Dynamic) {}
};

bool DrawingShadow();
void SetDrawingShadow(bool on);
// The render state of the stencil-shadow pass.
TRenderState* GetStencilShadowRenderState();
// The render state being drawn with (set by the pass that draws).
TRenderState* GetCurrentRenderState();
void SetCurrentRenderState(TRenderState* state);

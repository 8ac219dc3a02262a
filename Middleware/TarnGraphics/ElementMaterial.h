#pragma once
// Materials of the renderer: a clump and each of its meshes may hold one.
// The game relights what it draws by them: a static material leaves the
// lighting alone; any other, while it is enabled for the render context
// being drawn, supplies a lighting for the owner of the clump. Applying a
// material to a clump is recorded.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>

class TElementClump;
class TLightingBase;

// The render context being drawn: 0 (the scene) at first.
int32_t GetCurrentRenderContext();
void SetCurrentRenderContext(int32_t context);

// Reference counted: made with one reference, which its maker holds.
class TElementMaterial : public TBaseAllocator {
public:
    TElementMaterial() = default;
    TElementMaterial(const TElementMaterial&) = delete;
    TElementMaterial& operator=(const TElementMaterial&) = delete;

    void AddRef() { ++mRefCount; }
    void Release() {
        if (--mRefCount <= 0) delete this;
    }

    bool IsStatic() const { return mStatic; }
    void SetStatic(bool on) { mStatic = on; }
    // The contexts it is enabled for, bit n for context n (all at first).
    void SetEnabledContexts(uint32_t mask) { mContexts = mask; }
    bool IsEnabledForCurrentContext() const;
    // The lighting it supplies for an owner (null for none); whoever keeps
    // it takes a reference of its own.
    TLightingBase* GetLighting(const void* owner) const;
    // One lighting for every owner; the material holds a reference.
    void SetLighting(TLightingBase* lighting);
    // Applies the material to the clump: the clump takes its lighting for
    // the clump's owner while the material is enabled.
    void ApplyTo(TElementClump* clump);

private:
    ~TElementMaterial();

    TLightingBase* mLighting = nullptr;
    uint32_t mContexts = ~0u;
    int mRefCount = 1;
    bool mStatic = false;
};

// A counted hold on a material, for the clump and mesh that keep one.
class TElementMaterialRef {
public:
    TElementMaterialRef() = default;
    TElementMaterialRef(const TElementMaterialRef&) = delete;
    TElementMaterialRef& operator=(const TElementMaterialRef&) = delete;
    ~TElementMaterialRef() { Set(nullptr); }
    void Set(TElementMaterial* material) {
        if (material) material->AddRef();
        if (mMaterial) mMaterial->Release();
        mMaterial = material;
    }
    TElementMaterial* Get() const { return mMaterial; }

private:
    TElementMaterial* mMaterial = nullptr;
};

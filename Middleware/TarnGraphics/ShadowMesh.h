#pragma once
// A volumetric shadow mesh built from a clump's geometry, leaving out the
// meshes drawn with the given textures. Reference counted: the last release
// deletes it. Headless, it keeps what it was built from.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <vector>

class TElementClump;

class TShadowMesh : public TBaseAllocator {
public:
    TShadowMesh(const TElementClump* clump, const std::vector<uint32_t>& ignoredTextures)
        : mClump(clump), mIgnoredTextures(ignoredTextures) {}
    TShadowMesh(const TShadowMesh&) = delete;
    TShadowMesh& operator=(const TShadowMesh&) = delete;

    void AddRef() { ++mRefCount; }
    void Release() {
        if (--mRefCount == 0) delete this;
    }
    int32_t GetRefCount() const { return mRefCount; }
    const TElementClump* GetSourceClump() const { return mClump; }
    const std::vector<uint32_t>& GetIgnoredTextures() const { return mIgnoredTextures; }

private:
    ~TShadowMesh() = default;

    const TElementClump* mClump;
    std::vector<uint32_t> mIgnoredTextures;
    int32_t mRefCount = 1;
};

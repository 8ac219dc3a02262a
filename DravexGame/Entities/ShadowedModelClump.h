#pragma once
// TShadowedModelClump: a render clump for an extra model that an object or
// a transport shows beside its own. It can be made to cast a dynamic shadow
// whatever its description and the shadow detail say, hold its shadow at a
// fixed height, draw only through its depth-sorted mesh elements, leave
// chosen meshes out of the stencil-shadow pass, and widen its picking to its
// shadow volume.
//
// A mesh is known by the ID of its first-stage texture (the IDs a
// description's "IgnoreTextureForShadow" lines give); an untextured mesh by
// its index in the clump.
#include "DravexGame/Entities/EntityRenderClump.h"

#include <cstdint>
#include <vector>

class TEntity;
class TShadowObject;

class TShadowedModelClump : public TEntityRenderClump {
public:
    explicit TShadowedModelClump(TEntity* owner);
    ~TShadowedModelClump() override;

    void Draw(const TMatrix4* matrix) override;
    bool GetIntersection(const TVector3& from, const TVector3& to, float* distance) override;
    TElementMeshHeader* CreateMeshHeader() override;
    // The render clump's shadow for the description and the shadow detail;
    // a forced shadow is dynamic when that gives none.
    void SetShadows(bool on) override;
    // The render clump's rule (a volumetric shadow 10 below the height), with
    // a set fixed height winning over the one given.
    void SetShadowHeight(float height) override;
    void SetShadowEnabled(bool on) { SetShadows(on); }
    void ApplyShadowHeight(float height) { SetShadowHeight(height); }

    void SetFixedShadowHeight(float height);
    // Doubles (on) or halves (off) the bounding radius, on a change only.
    void SetRadiusDoubled(bool on);
    void AddExcludedMesh(uint32_t meshID);
    bool IsMeshExcluded(uint32_t meshID) const;

    bool mDrawNormally = true;
    bool mForceShadow = false;

private:
    std::vector<uint32_t> mExcludedMeshes;
    bool mRadiusDoubled = false;
    float mFixedShadowHeight;
};

// A mesh element of the clump: it keeps out of the stencil-shadow pass when
// its mesh is excluded.
class TShadowedMeshHeader : public TEntityRenderMeshHeader {
public:
    TShadowedMeshHeader(TShadowedModelClump* clump, uint32_t index) : TEntityRenderMeshHeader(clump), mIndex(index) {}
    // Whether the mesh draws in the current render state.
    bool ShouldDraw() const;
    // Draws unless the mesh is left out of the current pass.
    void Draw(const TMatrix4& world) override;
    // Its first-stage texture's ID, else its index.
    uint32_t GetMeshID() const;

private:
    uint32_t mIndex;
};

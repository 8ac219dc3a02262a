#pragma once
// TShadowedModelClump: the model clump of an extra model that an object or
// a transport shows beside its own. It can be made to cast a dynamic shadow
// whatever its description says, hold its shadow at a fixed height, draw
// only through its depth-sorted mesh elements, leave chosen meshes out of
// the stencil-shadow pass, and widen its picking to its shadow volume.
#include "DravexGame/Entities/EntityClump.h"

#include <cstdint>
#include <vector>

class TEntity;
class TShadowObject;

class TShadowedModelClump : public TEntityElementClump {
public:
    explicit TShadowedModelClump(TEntity* owner);
    ~TShadowedModelClump() override;

    void Draw(const TMatrix4* matrix) override;
    bool GetIntersection(const TVector3& from, const TVector3& to, float* distance) override;
    TElementMeshHeader* CreateMeshHeader() override;
    // Replaces the shadow object by the one the owner's description asks
    // for (volumetric, dynamic or none); a forced shadow is dynamic.
    virtual void SetShadowEnabled(bool on);
    // A volumetric shadow sits 10 below the height, any other at it; a set
    // fixed height wins over the one given.
    virtual void ApplyShadowHeight(float height);

    void SetFixedShadowHeight(float height);
    // Doubles (on) or halves (off) the bounding radius, on a change only.
    void SetRadiusDoubled(bool on);
    void AddExcludedMesh(uint32_t meshID);
    bool IsMeshExcluded(uint32_t meshID) const;

    TShadowObject* GetShadowObject() const { return mShadowObject; }
    bool mDrawNormally = true;
    bool mForceShadow = false;

private:
    TEntity* mOwner;
    TShadowObject* mShadowObject = nullptr; // owned
    std::vector<uint32_t> mExcludedMeshes;
    bool mRadiusDoubled = false;
    float mFixedShadowHeight;
};

// A mesh element of the clump: it keeps out of the stencil-shadow pass when
// its mesh is excluded.
class TShadowedMeshHeader : public TEntityMeshHeader {
public:
    TShadowedMeshHeader(TShadowedModelClump* clump, uint32_t meshID) : TEntityMeshHeader(clump), mMeshID(meshID) {}
    // Whether the mesh draws in the current render state.
    bool ShouldDraw() const;
    uint32_t GetMeshID() const { return mMeshID; }

private:
    uint32_t mMeshID;
};

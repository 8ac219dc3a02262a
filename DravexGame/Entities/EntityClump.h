#pragma once
// TEntityElementClump: the game's model clump of an entity. It records the
// sort depth of its last draw, or a forced one, and makes mesh headers that
// sort by it unless they carry a depth of their own.
#include "Middleware/TarnGraphics/ElementClump.h"

class TEntityElementClump : public TElementClump {
public:
    TEntityElementClump() = default;

    void Draw(const TMatrix4* matrix) override;
    TElementMeshHeader* CreateMeshHeader() override;

    void SetOverrideValue(float value) {
        mOverrideValue = value;
        mOverrideSet = true;
    }
    bool IsOverrideSet() const { return mOverrideSet; }
    float GetOverrideValue() const { return mOverrideValue; }
    float GetDrawDepth() const { return mDrawDepth; }

protected:
    // The sort depth of this draw: the override, else the depth of the
    // world transform's position.
    void RecordDrawDepth();

private:
    bool mOverrideSet = false;
    float mOverrideValue = 0.0f;
    float mDrawDepth = 0.0f;
};

class TEntityMeshHeader : public TElementMeshHeader {
public:
    explicit TEntityMeshHeader(TEntityElementClump* clump) : TElementMeshHeader(clump) {}

    float GetSortDepth() const override;
    void SetOverrideDepth(float depth) {
        mOverrideDepth = depth;
        mOverrideSet = true;
    }

private:
    bool mOverrideSet = false;
    float mOverrideDepth = 0.0f;
};

// Whether the segment from a to b meets the box from low to high; the
// distance along the segment to where it enters (ShadowedModelClump.cpp).
bool SegmentHitsBox(const TVector3& a, const TVector3& b, const TVector3& low, const TVector3& high, float* distance);

// Mesh functions on any clump.
class TRenderState;
// Each mesh takes the alternative state when it has a texture, a material
// record with a flag word set and a texture alpha setting other than 2, else
// the state; true when any mesh took the alternative.
bool SetClumpMeshRenderStates(TElementClump* clump, TRenderState* state, TRenderState* alternative);
// Sets the shader on every mesh with a geometry record whose flag word holds
// all the required bits and none of the excluded ones; true when any was set.
bool SetClumpMeshShaders(TElementClump* clump, int32_t shader, uint32_t requiredBits, uint32_t excludedBits);
// The vertex's position by the mesh's and the clump's matrices; the normal
// rotated by both.
void GetMeshVertexWorld(const TElementClump* clump, int32_t mesh, int32_t vertex, TVector3& position, TVector3* normal);
// A random vertex of a random mesh, by the game's random generator; false
// when the clump has no vertex.
bool GetRandomMeshPoint(const TElementClump* clump, TVector3& position, TVector3& normal);
bool GetRandomMeshPointOffset(const TElementClump* clump, TVector3& position, float distance);
// A random vertex of the clump's geometry moved by the inset along its
// normal, drawn from the effects' generator; false when the clump has no
// vertex (the point is then left alone).
bool RandomPointOnClump(const TElementClump* clump, TVector3& point, float inset);

/*
 * Draws an extra model either as an ordinary render clump or, with mDrawNormally off, by handing
 * its meshes to the world's sorted pass. Each mesh header asks its clump whether it is excluded
 * before drawing, so the exclusion list works per mesh and per pass. The fixed height overrides
 * shadow heights set later, and the doubled radius also switches on picking through the shadow.
 */
#include "DravexGame/Entities/ShadowedModelClump.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Entity.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

bool SegmentHitsBox(const TVector3& a, const TVector3& b, const TVector3& low, const TVector3& high, float* distance) {
    float enter = 0.0f, leave = 1.0f;
    if (!ClipLineToBox(a, b, low, high, enter, leave)) return false;
    // The entry point is a fraction of the segment, so it is scaled by the length: entering at
    // 0.25 of a segment 8 long gives a distance of 2. A start inside the box leaves it at 0.
    if (distance) *distance = enter * TVector3(b.x - a.x, b.y - a.y, b.z - a.z).GetLen();
    return true;
}

TShadowedModelClump::TShadowedModelClump(TEntity* owner) : TEntityRenderClump(owner), mFixedShadowHeight(FLT_MAX) {
    // FLT_MAX stands for no fixed height. mForceShadow is still false here, so a forced shadow
    // appears only when shadows are switched on again after setting it.
    SetShadows(true);
}

TShadowedModelClump::~TShadowedModelClump() = default;

void TShadowedModelClump::SetFixedShadowHeight(float height) {
    mFixedShadowHeight = height;
    if (GetShadowObject()) SetShadowHeight(height);
}

void TShadowedModelClump::SetRadiusDoubled(bool on) {
    // Without this check repeated calls would compound: a radius of 3 must go to 6 and back to 3,
    // not on to 12.
    if (on == mRadiusDoubled) return;
    mRadius = on ? mRadius * 2.0f : mRadius * 0.5f;
    mRadiusDoubled = on;
}

void TShadowedModelClump::AddExcludedMesh(uint32_t meshID) {
    if (!IsMeshExcluded(meshID)) mExcludedMeshes.push_back(meshID);
}

bool TShadowedModelClump::IsMeshExcluded(uint32_t meshID) const {
    return std::find(mExcludedMeshes.begin(), mExcludedMeshes.end(), meshID) != mExcludedMeshes.end();
}

void TShadowedModelClump::Draw(const TMatrix4* matrix) {
    // A shadow pass needs the real geometry at once, so it takes the ordinary path even when
    // normal drawing is off.
    if (mDrawNormally || DrawingShadow()) {
        TEntityRenderClump::Draw(matrix);
        return;
    }
    // Only the shadow here: the meshes of the level in use are handed to the
    // world's sorted pass, ordered by this draw's depth.
    if (TShadowObject* shadow = GetShadowObject()) shadow->Draw();
    RecordDrawDepth();
    T3DWorld* world = GetRayWorld();
    if (!world) return;
    const TMatrix4& placed = matrix ? *matrix : mWorldTransform;
    for (int32_t i = 0; i < GetNumMeshHeaders(); ++i)
        if (GetMeshHeader(i)->mLevel == mDetailLevel) world->AddSortedElement(GetMeshHeader(i), placed);
}

TElementMeshHeader* TShadowedModelClump::CreateMeshHeader() {
    return new TShadowedMeshHeader(this, uint32_t(GetNumMeshHeaders()));
}

uint32_t TShadowedMeshHeader::GetMeshID() const {
    return IsTextured() ? TResource::StrToID(mTextureNames[0].c_str()) : mIndex;
}

bool TShadowedMeshHeader::ShouldDraw() const {
    auto* clump = static_cast<TShadowedModelClump*>(GetClump());
    return !(GetCurrentRenderState() == GetStencilShadowRenderState() && clump->IsMeshExcluded(GetMeshID()));
}

void TShadowedMeshHeader::Draw(const TMatrix4& world) {
    if (ShouldDraw()) TEntityRenderMeshHeader::Draw(world);
}

void TShadowedModelClump::SetShadows(bool on) {
    TEntityRenderClump::SetShadows(on);
    if (mForceShadow && on && !GetShadowObject()) ReplaceShadow(new TDynamicShadowObject);
}

void TShadowedModelClump::SetShadowHeight(float height) {
    TEntityRenderClump::SetShadowHeight(mFixedShadowHeight != FLT_MAX ? mFixedShadowHeight : height);
}

bool TShadowedModelClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance) {
    if (TEntityRenderClump::GetIntersection(from, to, distance)) return true;
    TShadowObject* shadow = GetShadowObject();
    if (!mRadiusDoubled || !shadow) return false;
    const TVector3& light = shadow->GetLightDirection();
    // The sweep divides by -light.z, so light that is level, nearly level or rising is turned away
    // here.
    if (light.z > -0.001f) return false;
    // The model's box swept along the light down to just above the shadow
    // plane, as a box in world space.
    const TVector3& at = GetWorldTrans().GetTranslate();
    const TVector3 &bmin = GetBoundsMin(), &bmax = GetBoundsMax();
    TVector3 low(bmin.x + at.x, bmin.y + at.y, bmin.z + at.z);
    TVector3 high(bmax.x + at.x, bmax.y + at.y, bmax.z + at.z);
    float plane = shadow->GetHeight() + 0.05f;
    float drop = low.z - plane;
    if (drop > 0.0f) {
        // The sideways shift is how far the light travels while falling to the plane. For a drop
        // of 4 and light (0.6, 0, -0.8) the reach is 5 and the shift 3 along x, so the box grows
        // by 3 on that side only.
        float reach = drop / -light.z;
        TVector3 shift(light.x * reach, light.y * reach, 0.0f);
        low = TVector3(std::min(low.x, low.x + shift.x), std::min(low.y, low.y + shift.y), plane);
        high = TVector3(std::max(high.x, high.x + shift.x), std::max(high.y, high.y + shift.y), high.z);
    }
    return SegmentHitsBox(from, to, low, high, distance);
}

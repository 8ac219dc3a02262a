#include "DravexGame/Entities/EntityRenderClump.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "DravexGame/World/EntScenery.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

TCVar<bool> DF_Reflections("DF_Reflections", "Enables drawing of objects' reflections.", true);
TCVar<bool> DF_Shadows("DF_Shadows", "Enables drawing of objects' shadows.", true);
// Registered for the console; nothing reads them.
TCVar<bool> DF_ShowSpecialLighting("DF_ShowSpecialLighting", "Enables display of objects using special lighting",
                                   false);
TCVar<bool> DF_ShowPivots("DF_ShowPivots", "Enables display of pivots", false);
TCVar<bool> DF_ShowDummies("DF_ShowDummies", "Enables display of positional dummies of meshes.", false);
TCVar<bool> DF_ShowGeometryNames("DF_ShowGeometryNames", "Enables display of filenames of geometry.", false);

namespace {

// World units per texture repeat of the second terrain pass.
float gSecondPassSpacing = 0.2f;
int32_t gShadowStaggerCounter = 0;
TVector3 gViewPoint{0.0f, 0.0f, 0.0f};

std::map<uint32_t, std::string>& TextureNames() {
    static std::map<uint32_t, std::string> names;
    return names;
}

class TSecondPassSpacingCommand : public TCCmd {
public:
    TSecondPassSpacingCommand()
        : TCCmd("SecondPassSpacing",
                "Tweaks the spacing for 2-pass textures. Syntax: SecondPassSpacing <scale factor>") {}
    void Execute(const TText& arguments) override {
        gSecondPassSpacing = static_cast<float>(std::atof(arguments.GetData()));
    }
} gSecondPassSpacingCommand;

// Case-insensitive replacement of every occurrence.
std::string ReplaceNoCase(const std::string& text, const char* from, const char* to) {
    std::string result;
    size_t length = std::strlen(from);
    if (length == 0) return text;
    for (size_t at = 0; at < text.size();) {
        if (strncasecmp(text.c_str() + at, from, length) == 0) {
            result += to;
            at += length;
        } else {
            result += text[at++];
        }
    }
    return result;
}

} // namespace

TEntityRenderClump::TEntityRenderClump(TEntity* entity) : mEntity(entity) {
    auto* d = entity ? dynamic_cast<TEntBuildingBlockDescription*>(entity->GetDescription()) : nullptr;
    if (d && d->mCanBeReflected) mClumpFlags |= ClumpReflections;
    if (entity) SetShadows(true);
}

TEntityRenderClump::~TEntityRenderClump() {
    for (auto& [id, effect] : mEffects) delete effect;
    delete mShadow;
}

TBBClumpFX* TEntityRenderClump::FindEffect(uint32_t classID) const {
    auto found = mEffects.find(classID);
    return found == mEffects.end() ? nullptr : found->second;
}

void TEntityRenderClump::UpdateLightEffectVisibility() {
    auto* lamps = static_cast<TBBCFXLight*>(FindEffect(TBBCFXLight::CLASS_ID));
    if (!lamps) return;
    // Scenery keeps its lamps dark while it is a blueprint or being built.
    bool on = !(mEntity && mEntity->IsKindOf(ET_Scenery)) || !IsObjectInBlueprintState(mEntity);
    lamps->SetLightsOn(on);
}

TElementMeshHeader* TEntityRenderClump::CreateMeshHeader() { return new TEntityRenderMeshHeader(this); }

bool TEntityRenderClump::AddGeometry(const char* name, int32_t level) {
    const size_t before = mMeshHeaders.size();
    if (!TEntityElementClump::AddGeometry(name, level)) return false;
    for (size_t i = before; i < mMeshHeaders.size(); ++i)
        if (auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i])) mesh->mLevel = level;
    return true;
}

bool TEntityRenderClump::IsScenery() const { return mEntity && mEntity->IsKindOf(ET_Scenery); }

void TEntityRenderClump::SetShadows(bool on) {
    delete mShadow;
    mShadow = nullptr;
    mClumpFlags &= uint8_t(~ClumpStaticShadow);
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    if (!on || !d) return;
    int detail = GetGameOptions().ShadowDetail;
    if (d->mCanCastVolumetricShadow && detail > 1) {
        mShadow = new TShadowObject(TShadowObject::Static);
        mClumpFlags |= ClumpStaticShadow;
    } else if (d->mCanCastShadow && detail > 0) {
        mShadow = new TDynamicShadowObject;
    }
    if (mShadow) mShadow->SetClump(this);
}

void TEntityRenderClump::ReplaceShadow(TShadowObject* shadow) {
    delete mShadow;
    mShadow = shadow;
    mClumpFlags &= uint8_t(~ClumpStaticShadow);
    if (mShadow) mShadow->SetClump(this);
}

void TEntityRenderClump::BindMeshTextures() {
    mOverlayMeshes.assign(mMeshHeaders.size(), false);
    for (size_t i = 0; i < mMeshHeaders.size(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]);
        mOverlayMeshes[i] = mesh && mesh->mTextureNames.size() > 2 &&
                            strcasecmp(mesh->mTextureNames[2].c_str(), "IsOverlayGeometry.tga") == 0;
    }
    std::vector<int32_t> levels;
    for (const TGeometry& geometry : mGeometry)
        if (std::find(levels.begin(), levels.end(), geometry.mLevel) == levels.end()) levels.push_back(geometry.mLevel);
    mClumpFlags |= ClumpGeometryBound;
    // Every dummy is offered once, with the first binding that has it.
    for (; mDummiesOffered < GetNumDummies(); ++mDummiesOffered) CreateClumpFXForDummy(this, *this, mDummiesOffered);
    for (auto& [id, effect] : mEffects) effect->OnDummiesBound();
    if (levels.size() >= 2)
        mClumpFlags |= ClumpDetailSwitching;
    else
        mClumpFlags &= uint8_t(~ClumpDetailSwitching);
}

bool TEntityRenderClump::IsOverlayMesh(int32_t index) const {
    return index >= 0 && size_t(index) < mOverlayMeshes.size() && mOverlayMeshes[size_t(index)];
}

void TEntityRenderClump::SetShadowHeight(float height) {
    if (mShadow) mShadow->SetHeight((mClumpFlags & ClumpStaticShadow) ? height - 10.0f : height);
}

void TEntityRenderClump::SetReflections(bool on) {
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    mClumpFlags &= uint8_t(~ClumpReflections);
    if (on && d && d->mCanBeReflected) mClumpFlags |= ClumpReflections;
}

bool TEntityRenderClump::AreReflectionsSwitchedOff() const {
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    return d && d->mCanBeReflected && !(mClumpFlags & ClumpReflections);
}

void TEntityRenderClump::SetSkipEffects(bool skip) {
    if (skip)
        mClumpFlags |= ClumpSkipEffects;
    else
        mClumpFlags &= uint8_t(~ClumpSkipEffects);
}

void TEntityRenderClump::Draw(const TMatrix4* matrix) {
    if (DrawingShadow()) {
        mClumpFlags &= uint8_t(~ClumpReflectedThisFrame);
        TEntityElementClump::Draw(matrix);
        return;
    }
    TEntityElementClump::Draw(matrix);
    if (!(mClumpFlags & ClumpSkipEffects))
        for (auto& [id, effect] : mEffects) effect->Draw();
    DrawShadow();
}

TVector3 TEntityRenderClump::ShadowLightDirection() const {
    TLightingBase* lighting = GetLighting();
    if (!lighting) lighting = GetGameSession()->GetLightingAtPosition(GetWorldTrans().GetTranslate());
    auto* control = lighting ? static_cast<TLightControl*>(lighting->GetAPI(TLightControl::CLASS_ID)) : nullptr;
    TVector3 direction(0.0f, 0.0f, -1.0f);
    if (control && !control->GetShadowCasterLightDirection(direction)) direction = TVector3(0.0f, 0.0f, -1.0f);
    return direction;
}

void TEntityRenderClump::DrawShadow() {
    if (!mShadow || !DF_Shadows.Value()) return;
    if (mClumpFlags & ClumpStaticShadow) {
        bool refresh = true;
        if (IsScenery()) {
            // Silhouettes are costly: spread their refreshes over frames,
            // and refresh distant ones half as often.
            if (mShadowStagger < 0) mShadowStagger = gShadowStaggerCounter++;
            TVector3 offset = GetWorldTrans().GetTranslate();
            offset.x -= gViewPoint.x;
            offset.y -= gViewPoint.y;
            offset.z -= gViewPoint.z;
            float distance2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            uint32_t period = distance2 >= 400.0f ? 10u : 5u;
            refresh = (TScreen::GetFrameCounter() + uint32_t(mShadowStagger)) % period == 0;
        }
        if (refresh) {
            mShadow->SetLightDirection(ShadowLightDirection());
            ++mSilhouetteRefreshes;
        }
    }
    mShadow->Draw();
}

namespace {

TVector3 ToLocal(const TMatrix4& inverse, const TVector3& p) {
    const float* m = inverse.m;
    return TVector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

} // namespace

bool TEntityRenderClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance) {
    // The box is the model's own: the segment is taken into its space, where
    // distances are those of the world while the transform does not scale.
    TMatrix4 inverse;
    inverse.SetInv(GetWorldTrans());
    return SegmentHitsBox(ToLocal(inverse, from), ToLocal(inverse, to), mBoundsMin, mBoundsMax, distance);
}

namespace {

// Where the segment a -> b meets the triangle, as a fraction of the segment.
bool SegmentHitsTriangle(const TVector3& a, const TVector3& b, const TVector3& p0, const TVector3& p1,
                         const TVector3& p2, float& t) {
    const TVector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
    const TVector3 e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const TVector3 e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const TVector3 q(d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x);
    const float det = e1.x * q.x + e1.y * q.y + e1.z * q.z;
    if (std::fabs(det) < 1e-12f) return false;
    const TVector3 s(a.x - p0.x, a.y - p0.y, a.z - p0.z);
    const float u = (s.x * q.x + s.y * q.y + s.z * q.z) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const TVector3 r(s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x);
    const float v = (d.x * r.x + d.y * r.y + d.z * r.z) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    t = (e2.x * r.x + e2.y * r.y + e2.z * r.z) / det;
    return t >= 0.0f && t <= 1.0f;
}

} // namespace

bool TEntityRenderClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance, bool precise) {
    float boxDistance = 0.0f;
    if (!GetIntersection(from, to, &boxDistance)) return false;
    if (!precise) {
        if (distance) *distance = boxDistance;
        return true;
    }
    TMatrix4 inverse;
    inverse.SetInv(GetWorldTrans());
    const TVector3 a = ToLocal(inverse, from), b = ToLocal(inverse, to);
    bool triangles = false, hit = false;
    float nearest = 1.0f;
    for (size_t i = 0; i < mMeshHeaders.size(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]);
        if (!mesh || mesh->mLevel != mDetailLevel || IsOverlayMesh(int32_t(i))) continue;
        const std::vector<TVector3>& p = mesh->mPositions;
        for (size_t v = 0; v + 2 < p.size(); v += 3) {
            triangles = true;
            float t = 0.0f;
            if (SegmentHitsTriangle(a, b, p[v], p[v + 1], p[v + 2], t) && t <= nearest) {
                nearest = t;
                hit = true;
            }
        }
    }
    if (!triangles) {
        if (distance) *distance = boxDistance;
        return true;
    }
    if (!hit) return false;
    if (distance) *distance = nearest * TVector3(b.x - a.x, b.y - a.y, b.z - a.z).GetLen();
    return true;
}

void TEntityRenderClump::SaveRenderStates() {
    if (mSaved) return;
    mSavedMeshes.clear();
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        mSavedMeshes.push_back(
            {header->GetRenderState(), header->GetShader(), mesh ? mesh->mTextureNames : std::vector<std::string>()});
    }
    mSaved = true;
}

void TEntityRenderClump::RestoreRenderStates() {
    if (!mSaved) return;
    for (size_t i = 0; i < mMeshHeaders.size() && i < mSavedMeshes.size(); ++i) {
        mMeshHeaders[i]->SetRenderState(mSavedMeshes[i].mState);
        mMeshHeaders[i]->SetShader(mSavedMeshes[i].mShader);
        if (auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]))
            if (mesh->IsTextured()) mesh->mTextureNames = mSavedMeshes[i].mTextureNames;
    }
    mSavedMeshes.clear();
    mSaved = false;
}

void TEntityRenderClump::SetMaterialTexture(uint32_t textureID) {
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        if (!mesh || !mesh->IsTextured()) continue;
        const char* name = textureID ? FindTextureName(textureID) : nullptr;
        mesh->mTextureNames.assign(1, name ? std::string(name) : mesh->mTextureNames[0]);
    }
}

bool TEntityRenderClump::ReplaceInTextureNames(const char* from, const char* to) {
    bool any = false;
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        if (!mesh || !mesh->IsTextured()) continue;
        std::string name = ReplaceNoCase(mesh->mTextureNames[0], from, to);
        if (name == mesh->mTextureNames[0] || !FindTextureName(TResource::StrToID(name.c_str()))) continue;
        mesh->mTextureNames[0] = name;
        any = true;
    }
    return any;
}

bool TEntityRenderClump::SwapTexturesContaining(const char* text, uint32_t textureID) {
    bool any = false;
    const char* name = FindTextureName(textureID);
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        if (!mesh || !mesh->IsTextured() || !name || mesh->mTextureNames[0].find(text) == std::string::npos) continue;
        mesh->mTextureNames[0] = name;
        any = true;
    }
    return any;
}

void TEntityRenderClump::RegisterTextureName(const char* name) { TextureNames()[TResource::StrToID(name)] = name; }

const char* TEntityRenderClump::FindTextureName(uint32_t id) {
    auto found = TextureNames().find(id);
    return found == TextureNames().end() ? nullptr : found->second.c_str();
}

void TEntityRenderClump::SetViewPoint(const TVector3& point) { gViewPoint = point; }
const TVector3& TEntityRenderClump::GetViewPoint() { return gViewPoint; }
float TEntityRenderClump::GetSecondPassSpacing() { return gSecondPassSpacing; }
void TEntityRenderClump::SetSecondPassSpacing(float spacing) { gSecondPassSpacing = spacing; }

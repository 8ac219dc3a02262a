// The model side of entities: the entity clump, the clump-facing operations
// of TEntity (creating, placing, lighting and animating the clump) and the
// description's model loading.
#include "DravexGame/Entities/Entity.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityModelFile.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#include <cstring>

namespace {

// Building blocks draw through a render clump; anything else through the
// plain entity clump.
TEntityElementClump* NewEntityClump(TEntity* entity) {
    if (entity->IsKindOf(ET_BuildingBlock)) return new TEntityRenderClump(entity);
    return new TEntityElementClump;
}

// One model set-up at a time anywhere.
bool g_modelSetUpRunning = false;

double Now() { return GetGameTimer().GetFrameTimeSeconds(); }

TMatrix4 MakeTransform(const TQuaternion& orientation, const TVector3& position) {
    TMatrix4 transform;
    orientation.ToRotationMatrix(&transform);
    transform.SetTranslate(position);
    return transform;
}

TAnimationModel* ModelOf(const TEntityElementClump* clump) { return clump ? clump->GetAnimationModel() : nullptr; }

// A random index below n from the generator.
int32_t RandomIndex(TMTRand& random, int32_t n) { return int32_t((uint64_t(n) * (random.iRand32() & 0xFFFF)) >> 16); }

// A random vertex of a random mesh drawn from the generator.
bool PickMeshPoint(const TElementClump* clump, TMTRand& random, TVector3& position, TVector3& normal) {
    if (!clump || clump->GetNumMeshHeaders() == 0) return false;
    int32_t mesh = RandomIndex(random, clump->GetNumMeshHeaders());
    int32_t count = int32_t(clump->GetMeshHeader(mesh)->mPositions.size());
    if (count == 0) return false;
    GetMeshVertexWorld(clump, mesh, RandomIndex(random, count), position, &normal);
    return true;
}

// The level digit three characters after the first "lod"; 0 without "lod".
// A name whose character there is not a digit also gives 0, so no level
// outside 0 to 9 reaches the renderer.
int32_t DetailLevelOf(const TString& name) {
    int lod = name.FindSubstring("lod", 0, false);
    if (lod < 0 || !name.IsNumeric(lod + 3)) return 0;
    return name.GetData()[lod + 3] - '0';
}

} // namespace

// --- TEntityElementClump ---

void TEntityElementClump::RecordDrawDepth() {
    mDrawDepth = mOverrideSet ? mOverrideValue : mWorldTransform.GetTranslate().y;
}

void TEntityElementClump::Draw(const TMatrix4* matrix) {
    RecordDrawDepth();
    TElementClump::Draw(matrix);
}

TElementMeshHeader* TEntityElementClump::CreateMeshHeader() { return new TEntityMeshHeader(this); }

float TEntityMeshHeader::GetSortDepth() const {
    if (mOverrideSet) return mOverrideDepth;
    return static_cast<const TEntityElementClump*>(GetClump())->GetDrawDepth();
}

// --- Mesh functions ---

bool SetClumpMeshRenderStates(TElementClump* clump, TRenderState* state, TRenderState* alternative) {
    bool any = false;
    for (int32_t i = 0; clump && i < clump->GetNumMeshHeaders(); ++i) {
        TElementMeshHeader* header = clump->GetMeshHeader(i);
        TTexture* texture = header->GetTexture();
        bool alternate = texture && (header->mMaterialFlags[0] || header->mMaterialFlags[1]) &&
                         TElementMaterialManager::GetAlphaSetting(texture) != 2;
        header->SetRenderState(alternate ? alternative : state);
        any = any || alternate;
    }
    return any;
}

bool SetClumpMeshShaders(TElementClump* clump, int32_t shader, uint32_t requiredBits, uint32_t excludedBits) {
    bool any = false;
    for (int32_t i = 0; clump && i < clump->GetNumMeshHeaders(); ++i) {
        TElementMeshHeader* header = clump->GetMeshHeader(i);
        uint32_t flags = header->mGeometryFlags;
        if (!header->mHasGeometryRecord || (flags & requiredBits) != requiredBits || (flags & excludedBits)) continue;
        header->SetShader(shader);
        any = true;
    }
    return any;
}

void GetMeshVertexWorld(const TElementClump* clump, int32_t mesh, int32_t vertex, TVector3& position,
                        TVector3* normal) {
    const TElementMeshHeader* header = clump ? clump->GetMeshHeader(mesh) : nullptr;
    if (!header || vertex < 0 || vertex >= int32_t(header->mPositions.size())) return;
    TMatrix4 world;
    world.SetMul(header->mMatrix, clump->GetWorldTrans());
    position.SetMul(header->mPositions[vertex], world);
    if (normal) normal->SetMulRot(header->mNormals[vertex], world);
}

bool GetRandomMeshPoint(const TElementClump* clump, TVector3& position, TVector3& normal) {
    return PickMeshPoint(clump, GetGameRandom(), position, normal);
}

bool GetRandomMeshPointOffset(const TElementClump* clump, TVector3& position, float distance) {
    TVector3 normal;
    if (!GetRandomMeshPoint(clump, position, normal)) return false;
    position.SetAddMul(position, normal, distance);
    return true;
}

bool RandomPointOnClump(const TElementClump* clump, TVector3& point, float inset) {
    TVector3 position, normal;
    if (!PickMeshPoint(clump, EffectsRandom, position, normal)) return false;
    point.SetAddMul(position, normal, inset);
    return true;
}

// --- TEntity: the clump ---

void TEntity::CreateClump() {
    if (!mDescription) return;
    if (!mDescription->GetModelFiles().empty() && !mClump) mClump = NewEntityClump(this);
    mClump = mDescription->LoadModel(mClump);
    if (!mClump) return;
    mClump->SetWorldTrans(MakeTransform(mOrientation, mPosition));
    mClump->SetUserPointer(this);
    delete[] mBoundingBox;
    mBoundingBox = new TVector3[2]{mClump->GetBoundsMin(), mClump->GetBoundsMax()};
    auto* render = dynamic_cast<TEntityRenderClump*>(mClump);
    if (render) render->BindMeshTextures();
    AddToWorld();
    if (render) render->UpdateLightEffectVisibility();
    TAnimationModel* model = mClump->GetAnimationModel();
    if (model && model->IsSetUpForPlaying()) LinkProcessList(this);
}

TEntityElementClump* NewModelClump(TEntity* entity, const TString& fileName) {
    TString ending = fileName.Right(4);
    bool collision = ending.Compare(".col", false) == 0;
    if (!collision && ending.Compare(".gr2", false) != 0) return nullptr;
    TEntityElementClump* clump = NewEntityClump(entity);
    if (collision)
        clump->AddCollection(fileName.GetData());
    else
        clump->AddGeometry(fileName.GetData(), DetailLevelOf(fileName));
    clump->SetWorldTrans(MakeTransform(entity->GetOrientation(), entity->GetPosition()));
    clump->SetUserPointer(entity);
    return clump;
}

void TEntity::UpdateTransform() {
    if (!mClump) return;
    mClump->SetWorldTrans(MakeTransform(mOrientation, mPosition));
    UpdateLighting();
    if (auto* render = dynamic_cast<TEntityRenderClump*>(mClump)) render->UpdateLightEffectVisibility();
    for (uint32_t tag : mAmbientSoundTags) SfxManager.UpdatePos(tag, mPosition);
}

void TEntity::UpdateLighting() {
    if (IsLightingPinned() || !mDescription) return;
    TGameSession* session = GetGameSession();
    static const uint32_t kDefault = TResource::StrToID("DEFAULT");
    static const uint32_t kIndoor = TResource::StrToID("INDOOR");
    static const uint32_t kOutdoor = TResource::StrToID("OUTDOOR");
    static const uint32_t kMissionGame = TResource::StrToID("MISSIONGAME");
    uint32_t lighting = mDescription->GetLighting();
    if (lighting == kIndoor) {
        SetLighting(session->GetIndoorLighting(), false);
    } else if (lighting == kOutdoor) {
        SetLighting(session->GetOutdoorLighting(), false);
    } else if (lighting == kMissionGame) {
        // Only the mission-game view has this lighting; without one nothing changes.
    } else if (lighting != kDefault && session->FindLightControl(lighting)) {
        SetLighting(session->FindLightControl(lighting), false);
    } else {
        SetLighting(session->GetLightingAtPosition(mPosition), false);
    }
}

void TEntity::SetLighting(TLightingBase* lighting, bool force) {
    if (!mClump || (IsLightingPinned() && !force)) return;
    mClump->SetLighting(lighting);
    if (force) mFlags |= FlagLightingPinned;
}

void TEntity::RefreshLighting() {
    if (!mClump) return;
    TLightingBase* current = mClump->GetLighting();
    if (current && !current->IsValid()) {
        if (TDiriVoviZadezade* game = AsGameLighting(current))
            mClump->SetLighting(game->GetFallbackLighting(this));
        else
            UpdateLighting();
    }
    for (int32_t i = 0; i < mClump->GetNumMeshHeaders(); ++i) {
        TElementMeshHeader* mesh = mClump->GetMeshHeader(i);
        TLightingBase* meshLighting = mesh ? mesh->GetOverrideLighting() : nullptr;
        if (!meshLighting || meshLighting->IsValid()) continue;
        TDiriVoviZadezade* game = AsGameLighting(meshLighting);
        mesh->SetOverrideLighting(game ? game->GetFallbackLighting(this) : nullptr);
    }
}

void TEntity::ResetLighting() {
    mFlags &= uint8_t(~FlagLightingPinned);
    UpdateLighting();
}

void TEntity::RestoreRenderState() {
    if (!mClump) return;
    mClump->SetRenderState(GetNormalRenderState());
    UpdateLighting();
}

void TEntity::SetRenderState(TRenderState* state) {
    if (mClump) mClump->SetRenderState(state);
}

// The clump's own material relights the whole model and each mesh's its
// mesh; static materials leave the lighting alone. Scenery takes its own
// material again once its meshes have changed.
void TEntity::ApplyMaterialLighting() {
    if (!mClump) return;
    TElementMaterial* own = mClump->GetMaterial();
    if (own && !own->IsStatic()) {
        if (own->IsEnabledForCurrentContext()) {
            SetLighting(own->GetLighting(this), IsLightingPinned());
        } else {
            ResetLighting();
            UpdateTransform();
        }
    }
    bool meshesChanged = false;
    for (int32_t i = 0; i < mClump->GetNumMeshHeaders(); ++i) {
        TElementMeshHeader* mesh = mClump->GetMeshHeader(i);
        TElementMaterial* material = mesh->GetMaterial();
        if (!material || material->IsStatic()) continue;
        mesh->SetOverrideLighting(material->IsEnabledForCurrentContext() ? material->GetLighting(this) : nullptr);
        meshesChanged = true;
    }
    if (meshesChanged && own && IsKindOf(ET_Scenery)) own->ApplyTo(mClump);
}

void TEntity::SetClump(TEntityElementClump* clump) {
    bool wasInWorld = false;
    if (mClump) {
        wasInWorld = mClump->IsInWorld();
        RemoveFromWorld();
        delete mClump;
    }
    mClump = clump;
    if (mClump && wasInWorld) AddToWorld();
}

void TEntity::RemoveFromWorld() {
    if (mClump && mClump->IsInWorld()) GetWorldGrid().RemoveFromScene(mClump);
}

void TEntity::SetAnimationSet(TAnimationSet* set) {
    if (TAnimationModel* model = ModelOf(mClump)) model->SetAnimationSet(set);
}

TAnimationControl* TEntity::PlayAnimation(TStoredAnimation* animation, uint32_t flags) {
    TAnimationModel* model = ModelOf(mClump);
    if (!model || !animation) return nullptr;
    if (TAnimationControl* playing = model->GetPlayingAnimation(animation->mID)) model->StopControl(playing);
    return model->PlayAnimation(Now(), animation, flags, nullptr, nullptr);
}

TAnimationControl* TEntity::PlayAnimation(uint32_t animationID, uint32_t flags) {
    TAnimationModel* model = ModelOf(mClump);
    if (!model) return nullptr;
    if (TAnimationControl* playing = model->GetPlayingAnimation(animationID)) model->StopControl(playing);
    return model->PlayAnimation(Now(), animationID, flags);
}

void TEntity::StopAnimation(uint32_t animationID) {
    if (TAnimationModel* model = ModelOf(mClump)) model->StopAnimation(animationID);
}

void TEntity::StopAllAnimations() {
    if (TAnimationModel* model = ModelOf(mClump)) model->StopAll();
}

bool TEntity::IsAnimationFinished(uint32_t animationID) const {
    TAnimationModel* model = ModelOf(mClump);
    TAnimationControl* playing = model ? model->GetPlayingAnimation(animationID) : nullptr;
    if (!playing) return true;
    const granny_control* control = playing->mControl;
    if (GrannyGetControlSpeed(control) < 0.0f) return GrannyGetControlRawLocalClock(control) <= 0.0f;
    return GrannyGetControlLocalDuration(control) <= GrannyGetControlRawLocalClock(control);
}

bool TEntity::AreAllAnimationsFinished() const {
    TAnimationModel* model = ModelOf(mClump);
    if (!model) return true;
    granny_model_instance* instance = model->GetModelInstance();
    for (granny_model_control_binding* binding = GrannyModelControlsBegin(instance);
         binding != GrannyModelControlsEnd(instance); binding = GrannyModelControlsNext(binding)) {
        granny_control* control = GrannyGetControlFromBinding(binding);
        if (GrannyGetControlLoopCount(control) == 0 || GrannyGetControlDurationLeft(control) >= 0.0f) return false;
    }
    return true;
}

bool TEntity::IsAnimationPlaying(uint32_t animationID) const {
    TAnimationModel* model = ModelOf(mClump);
    return model && model->GetPlayingAnimation(animationID);
}

// --- TEntityDescription: the model ---

TEntityElementClump* TEntityDescription::LoadModel(TEntityElementClump* clump) {
    TModelRecord* info = GetModelInfo();
    int32_t skin = GetWorldGrid().GetLayoutSkin();
    for (const TModelFile* file : mModelFiles) {
        if (file->mSkin != -1 && file->mSkin != skin) continue;
        const TString& name = file->mFileName;
        TString ending = name.Right(4);
        bool collision = ending.Compare(".col", false) == 0;
        bool geometry = ending.Compare(".gr2", false) == 0;
        if (!collision && !geometry) continue;
        if (!clump) clump = new TEntityElementClump;
        if (collision)
            clump->AddCollection(name.GetData());
        else
            clump->AddGeometry(name.GetData(), DetailLevelOf(name));
    }
    TAnimationModel* model = ModelOf(clump);
    if (info && info->m_pAnimationSet && model) {
        model->SetAnimationSet(info->m_pAnimationSet);
        model->Process(Now());
        model->UpdateBones();
    }
    if (!mModelSetUp) {
        if (clump) AddDummyHotspots(clump);
        mModelRadius = clump ? clump->GetRadius() : 0.0f;
        mModelSetUp = true;
    }
    if (clump && info)
        for (const auto& swap : info->m_Substitutions) clump->SwapTextureByID(swap.first, swap.second);
    return clump;
}

// Every dummy without a hotspot of its name gets one; "pos_dummy" hotspots
// take their place (and turn) from their dummy.
void TEntityDescription::AddDummyHotspots(TEntityElementClump* clump) {
    for (int32_t i = 0; i < clump->GetNumDummies(); ++i) {
        const char* dummy = clump->GetDummyName(i);
        uint32_t id = TResource::StrToID(dummy);
        bool known = false;
        for (const THotspot* hotspot : mHotspots) known = known || hotspot->mNameID == id;
        if (!known) mHotspots.push_back(new THotspot(dummy, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation));
    }
    static const char kFullTransform[] = "_FullTransform";
    const int suffix = int(sizeof kFullTransform) - 1;
    for (THotspot* hotspot : mHotspots) {
        if (hotspot->mName.Compare("pos_dummy", false, 9) != 0) continue;
        int32_t index = clump->GetDummyIndex(hotspot->mName.GetData());
        if (index < 0) continue;
        clump->SetWorldTrans(TMatrix4::StaticI);
        clump->GetDummyPos(index, hotspot->mPosition);
        int length = hotspot->mName.GetLength();
        if (length >= suffix && hotspot->mName.Right(suffix) == kFullTransform) {
            TMatrix4 transform;
            clump->MakeDummyTransform(index, transform);
            hotspot->mOrientation.FromRotationMatrix(transform);
            hotspot->SetName(hotspot->mName.Left(length - suffix).GetData());
        } else {
            TVector3 normal(0.0f, 1.0f, 0.0f);
            clump->GetDummyNormal(index, normal);
            if (normal.GetLen() > 0.0f) normal.Div(normal.GetLen());
            hotspot->mOrientation.MakeRotationBetweenUnitVectors(TVector3(0.0f, 1.0f, 0.0f), normal);
        }
    }
}

void TEntityDescription::SetUpModelOnce() {
    if (mModelSetUp || g_modelSetUpRunning) return;
    g_modelSetUpRunning = true;
    delete LoadModel(nullptr);
    g_modelSetUpRunning = false;
}

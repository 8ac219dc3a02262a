/*
 * Builds models from text and answers questions about where they are, what they contain and what a
 * line hits. AddGeometry and AddCollection fetch text from the model source and hand it to
 * ReadModel, which fills in bounds, meshes, dummies, bones and animations. World-space answers
 * combine those model-space values with the clump's world transform. The model source, alpha
 * settings, dummy data and reflection switch are shared by all clumps, so the source must be set
 * before geometry is added if its text is to be used.
 */
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ModelSource.h"
#include "Middleware/TarnGraphics/ModelText.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include "Middleware/TarnGraphics/AnimCallback.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/VertexShader.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

TElementClump::TModelSource& ModelSource() {
    static TElementClump::TModelSource source;
    return source;
}

// "<animation>,<seconds>,<type name>,<parameter line>": an event of an
// animation defined above it.
void ReadAnimEventLine(TAnimationModel& model, const std::string& rest) {
    // Once a comma is missing, npos carries through the later searches, so one test of the third
    // is enough to drop a short line. The parameter is all that follows the third comma:
    // "walk,0.5,Sound,a,b" gives time 0.5, type "Sound" and parameter "a,b".
    size_t first = rest.find(','), second = first == std::string::npos ? first : rest.find(',', first + 1);
    size_t third = second == std::string::npos ? second : rest.find(',', second + 1);
    if (third == std::string::npos) return;
    const TStoredAnimation* animation = model.FindAnimation(TResource::StrToID(rest.substr(0, first).c_str()));
    float time = std::strtof(rest.c_str() + first + 1, nullptr);
    AddAnimEvent(animation, time, rest.substr(second + 1, third - second - 1).c_str(), rest.c_str() + third + 1);
}

// The point by a transform, points as row vectors.
TVector3 Transform(const TMatrix4& matrix, const TVector3& p) {
    const float* m = matrix.m;
    return TVector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

} // namespace

// Narrows the range enter to leave, axis by axis, to the part of the line inside the box. Both
// must be set by the caller first: 0 and 1 limit the test to the segment from a to b, wider values
// extend it. On a miss they may already have been changed.
bool ClipLineToBox(const TVector3& a, const TVector3& b, const TVector3& low, const TVector3& high, float& enter,
                   float& leave) {
    for (int axis = 0; axis < 3; ++axis) {
        const float d = b[axis] - a[axis];
        // A line parallel to this pair of faces has no crossing to divide for: it lies between
        // them along its whole length or not at all.
        if (d == 0.0f) {
            if (a[axis] < low[axis] || a[axis] > high[axis]) return false;
            continue;
        }
        // Fractions of the way from a to b. From -3 to 1 against a box from -1 to 1, d is 4, so
        // the line enters at 0.5 and leaves at 1.
        float t0 = (low[axis] - a[axis]) / d, t1 = (high[axis] - a[axis]) / d;
        // A line running towards lower coordinates meets the high face first.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        // Equal values pass, so merely touching an edge or corner counts as a hit.
        if (enter > leave) return false;
    }
    return true;
}

namespace {

std::map<const TTexture*, int32_t>& AlphaSettings() {
    static std::map<const TTexture*, int32_t> settings;
    return settings;
}

} // namespace

int32_t TElementMaterialManager::GetAlphaSetting(const TTexture* texture) {
    // Looked up with find, so asking about a texture that has no setting answers 0 without adding
    // an entry.
    auto found = AlphaSettings().find(texture);
    return found == AlphaSettings().end() ? 0 : found->second;
}

void TElementMaterialManager::SetAlphaSetting(const TTexture* texture, int32_t setting) {
    AlphaSettings()[texture] = setting;
}

void TElementMaterialManager::ClearAlphaSettings() { AlphaSettings().clear(); }

TRenderState* GetNormalRenderState() {
    static TRenderState state("Normal");
    return &state;
}

void TElementClump::SetModelSource(TModelSource source) { ModelSource() = std::move(source); }

bool ModelSourceHas(const char* name) {
    std::string text;
    // The source is run in full and its text thrown away, so this check costs as much as fetching
    // the model.
    return name && ModelSource() && ModelSource()(name, text);
}

namespace {

// The dummies' extended data by clump and dummy index.
std::map<const TElementClump*, std::map<int32_t, std::string>>& DummyData() {
    static std::map<const TElementClump*, std::map<int32_t, std::string>> data;
    return data;
}

} // namespace

TElementClump::~TElementClump() {
    // The data is keyed by address, so an entry left behind would show up on a later clump
    // allocated at the same place.
    DummyData().erase(this);
    if (mRayWorld) mRayWorld->RemoveClump(this);
    for (TElementMeshHeader* header : mMeshHeaders) delete header;
    delete mAnimationModel;
    // Gives back the reference taken in SetLighting.
    if (mLighting) mLighting->Release();
}

// Only counted: a world draws every clump of the island each frame, and a
// log line for each would cost more than the frame's game work. The world
// logs how many it drew.
void TElementClump::Draw(const TMatrix4* matrix) {
    ++mDrawCount;
    DrawMeshes(matrix ? *matrix : mWorldTransform, mDetailLevel);
}

bool TElementClump::GetWorldSphere(TVector3& centre, float& radius) const {
    if (!mHasBounds) return false;
    // The sphere is kept per transform serial. New bounds do not alter the serial, so code that
    // changes the bounds must also clear mSphereKept, or the old sphere would be answered.
    if (!mSphereKept || mSphereSerial != mTransformSerial) {
        WorkOutWorldSphere(mSphereCentre, mSphereRadius);
        mSphereSerial = mTransformSerial;
        mSphereKept = true;
    }
    centre = mSphereCentre;
    radius = mSphereRadius;
    return true;
}

void TElementClump::WorkOutWorldSphere(TVector3& centre, float& radius) const {
    const float* m = mWorldTransform.m;
    const TVector3 middle((mBoundsMin.x + mBoundsMax.x) * 0.5f, (mBoundsMin.y + mBoundsMax.y) * 0.5f,
                          (mBoundsMin.z + mBoundsMax.z) * 0.5f);
    centre = TVector3(middle.x * m[0] + middle.y * m[4] + middle.z * m[8] + m[12],
                      middle.x * m[1] + middle.y * m[5] + middle.z * m[9] + m[13],
                      middle.x * m[2] + middle.y * m[6] + middle.z * m[10] + m[14]);
    // The longest axis of the transform scales the box's half diagonal.
    float scale = 0.0f;
    // The largest squared row length is kept, which needs a single square root at the end. For a
    // box from (-1, -1, 0) to (1, 1, 2) the half diagonal is about 1.73; a uniform scale of 2
    // makes the largest square 4 and the radius about 3.46.
    for (int row = 0; row < 3; ++row)
        scale = std::max(scale,
                         m[row * 4] * m[row * 4] + m[row * 4 + 1] * m[row * 4 + 1] + m[row * 4 + 2] * m[row * 4 + 2]);
    const TVector3 diagonal(mBoundsMax.x - mBoundsMin.x, mBoundsMax.y - mBoundsMin.y, mBoundsMax.z - mBoundsMin.z);
    radius = diagonal.GetLen() * 0.5f * std::sqrt(scale);
}

bool TElementClump::GetSeenBox(TVector3& low, TVector3& high) const {
    TVector3 centre;
    float radius = 0.0f;
    if (!GetWorldSphere(centre, radius)) return false;
    // The box encloses the sphere rather than the turned bounds, so it is looser than it could be
    // but needs no corner to be transformed.
    low = TVector3(centre.x - radius, centre.y - radius, centre.z - radius);
    high = TVector3(centre.x + radius, centre.y + radius, centre.z + radius);
    return true;
}

void TElementClump::SeenBoxChanged() {
    // Must be called after the bounds have been changed and the kept sphere dropped, since the box
    // is worked out from that sphere.
    if (mRayWorld) mRayWorld->ClumpSeenBoxChanged(*this);
}

bool TElementClump::IsInView(const TPyramid& view) {
    TVector3 centre;
    float radius = 0.0f;
    // A clump without bounds cannot be ruled out, so it counts as in view.
    return !GetWorldSphere(centre, radius) || view.Intersects(centre, radius);
}

void TElementClump::DrawMeshes(const TMatrix4& world, int32_t level) {
    // Levels must match exactly: a clump set to a level for which it has no meshes draws none.
    for (TElementMeshHeader* header : mMeshHeaders)
        if (header->mLevel == level) header->Draw(world);
}

void TElementClump::SetDetailLevel(int32_t level) {
    if (level == mDetailLevel) return;
    mDetailLevel = level;
    TGraphicsLog::Get().Record("TElementClump::SetDetailLevel", {float(level)}, 0, this);
}

TElementMeshHeader::~TElementMeshHeader() {
    if (mOverrideLighting) mOverrideLighting->Release();
}

namespace {
bool gReflectionDrawing = false;
} // namespace

void SetReflectionDrawing(bool on) { gReflectionDrawing = on; }
bool IsReflectionDrawing() { return gReflectionDrawing; }

// Each draw is counted, but it is logged only while reflection drawing is on. The entry holds the
// world translation and cull mode, and for a skinned clump (flag 0x04, set by ReadModel) one more
// height.
void TElementMeshHeader::Draw(const TMatrix4& world) {
    ++mDrawCount;
    if (!gReflectionDrawing) return;
    const uint32_t cull = TDevice::GetD3DDevice()->GetRenderState(D3DRS_CULLMODE);
    std::vector<float> args{world.m[12], world.m[13], world.m[14], float(cull)};
    // Skinned geometry is placed by the skinning shader: with the world
    // transform it was handed, else with its clump's.
    if (mClump->GetRendererFlags() & 0x04u)
        args.push_back(TVertexShader::pWorldTrans ? TVertexShader::pWorldTrans->GetTranslate().z
                                                  : mClump->GetWorldTrans().m[14]);
    TGraphicsLog::Get().Record("TElementMeshHeader::Draw", args, 0, this);
}

void TElementMeshHeader::SetOverrideLighting(TLightingBase* lighting) {
    // The new reference is taken before the old one is released, so passing the lighting already
    // held cannot drop its last reference in between.
    if (lighting) lighting->AddRef();
    if (mOverrideLighting) mOverrideLighting->Release();
    mOverrideLighting = lighting;
    TGraphicsLog::Get().Record("TElementMeshHeader::SetOverrideLighting", {}, 0, lighting);
}

bool TElementClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance) {
    if (!mHasBounds) return false;
    TMatrix4 inverse;
    inverse.SetInv(mWorldTransform);
    // Both ends go into model space, where the box lies along the axes and can be clipped one axis
    // at a time however the clump is turned.
    const TVector3 a = Transform(inverse, from), b = Transform(inverse, to);
    // Limits the hit to the segment. Starting inside the box leaves enter at 0, so the distance is
    // 0.
    float enter = 0.0f, leave = 1.0f;
    if (!ClipLineToBox(a, b, mBoundsMin, mBoundsMax, enter, leave)) return false;
    if (distance) *distance = enter * TVector3(b.x - a.x, b.y - a.y, b.z - a.z).GetLen();
    return true;
}

bool TElementClump::RayMeetsBounds(const TVector3& from, const TVector3& to) const {
    if (!mHasBounds) return false;
    TMatrix4 inverse;
    inverse.SetInv(mWorldTransform);
    // The wide range tests the whole line through the two points, so a box behind the start or
    // beyond the end also counts. GetIntersection stops at the ends.
    float enter = -1e30f, leave = 1e30f;
    return ClipLineToBox(Transform(inverse, from), Transform(inverse, to), mBoundsMin, mBoundsMax, enter, leave);
}

TObb3 TElementClump::GetObb() const {
    TObb3 box;
    box.mTransform = mWorldTransform;
    box.mMin = mBoundsMin;
    box.mMax = mBoundsMax;
    box.mEmpty = !mHasBounds;
    return box;
}

bool TObb3::Intersects(const TVector3& point) const {
    // Logged before the empty test, so questions put to an empty box are recorded too.
    TGraphicsLog::Get().Record("TObb3::Intersects", {point.x, point.y, point.z}, 0, this);
    if (mEmpty) return false;
    TMatrix4 inverse;
    inverse.SetInv(mTransform);
    const TVector3 local = Transform(inverse, point);
    for (int i = 0; i < 3; ++i)
        if (local[i] < mMin[i] || local[i] > mMax[i]) return false;
    return true;
}

void TElementClump::SetLighting(TLightingBase* lighting) {
    // Entities hand in their lighting every frame; only a change is news.
    if (lighting == mLighting) return;
    // The clump holds a reference: a lighting deleted by its owner stays
    // alive (and invalid) until its users have chosen another.
    if (lighting) lighting->AddRef();
    if (mLighting) mLighting->Release();
    mLighting = lighting;
    TGraphicsLog::Get().Record("TElementClump::SetLighting", {}, 0, lighting);
}

TElementMeshHeader* TElementClump::CreateMeshHeader() { return new TElementMeshHeader(this); }

bool TElementClump::AddGeometry(const char* name, int32_t level) {
    if (!name || level < 0 || level > 9) return false;
    mGeometry.push_back({name, level});
    TGraphicsLog::Get().Record("TElementClump::AddGeometry", {float(level)}, 0, this);
    std::string text;
    if (ModelSource() && ModelSource()(name, text)) {
        // The pointer is good just for this call: adding another geometry later may move the
        // elements.
        ReadModel(text, level, &mGeometry.back());
    } else if (!mHasBounds) {
        // Default bounds apply only if the source has no text and nothing has given bounds yet, so
        // an earlier geometry's box is not overwritten.
        mBoundsMin = TVector3(-1.0f, -1.0f, 0.0f);
        mBoundsMax = TVector3(1.0f, 1.0f, 2.0f);
        mRadius = 1.0f;
        mHasBounds = true;
        mSphereKept = false;
        SeenBoxChanged();
    }
    OnGeometryAdded();
    return true;
}

bool TElementClump::AddCollection(const char* name) {
    if (!name) return false;
    mCollections.push_back(name);
    TGraphicsLog::Get().Record("TElementClump::AddCollection", {}, 0, this);
    // A collection found through the model source gives its bounds and
    // meshes as a model file does; one not found adds nothing.
    std::string text;
    if (ModelSource() && ModelSource()(name, text)) ReadModel(text);
    return true;
}

// Reads the lines in order, and the order matters. Flags, texture and vertex lines belong to the
// latest mesh line and are ignored before the first one. The geometry may be null, as it is for a
// collection, and a switch distance then has nowhere to go.
void TElementClump::ReadModel(const std::string& text, int32_t level, TGeometry* geometry) {
    std::shared_ptr<const std::vector<TModelLine>> lines = ParseModelText(text);
    TElementMeshHeader* mesh = nullptr;
    for (const TModelLine& line : *lines) {
        const float* v = line.mValues;
        switch (line.mKind) {
        case TModelLine::Radius:
            if (line.mCount) mRadius = v[0];
            break;
        case TModelLine::Bounds:
            // A later bounds line replaces the box instead of enlarging it, so the last one read
            // counts, even across several geometries.
            mBoundsMin = TVector3(v[0], v[1], v[2]);
            mBoundsMax = TVector3(v[3], v[4], v[5]);
            mHasBounds = true;
            mSphereKept = false;
            SeenBoxChanged();
            break;
        case TModelLine::Mesh:
            mesh = CreateMeshHeader();
            mesh->mName = line.mText;
            mesh->mLevel = level;
            mMeshHeaders.push_back(mesh);
            break;
        case TModelLine::Flags:
            if (mesh) mesh->mGeometryFlags = line.mFlags;
            break;
        case TModelLine::Texture:
            if (mesh) mesh->AddTextureName(line.mText);
            break;
        case TModelLine::Vertex:
            if (!mesh) break;
            mesh->mPositions.push_back(TVector3(v[0], v[1], v[2]));
            mesh->mNormals.push_back(TVector3(v[3], v[4], v[5]));
            break;
        case TModelLine::Dummy:
            mDummies.push_back({line.mText, TVector3(v[0], v[1], v[2]), TVector3(v[3], v[4], v[5])});
            break;
        case TModelLine::DummyData:
            // The data goes to every dummy of that name read so far, so its line must follow the
            // dummy's. It is stored by index, which keeps dummies of the same name apart.
            for (int32_t i = 0; i < GetNumDummies(); ++i)
                if (mDummies[i].mName == line.mText) DummyData()[this][i] = line.mData;
            break;
        case TModelLine::Animation: ReadAnimationLine(line.mText); break;
        case TModelLine::AnimEvent:
            // Events before the first animation or bone line are dropped, as there is no animation
            // model to look them up in.
            if (mAnimationModel) ReadAnimEventLine(*mAnimationModel, line.mText);
            break;
        case TModelLine::Bone:
            if (!mAnimationModel) mAnimationModel = new TAnimationModel;
            mAnimationModel->AddBone(line.mText.c_str());
            break;
        case TModelLine::Skinned: mRendererFlags |= 0x04; break;
        case TModelLine::SwitchDistance:
            if (geometry) geometry->mSwitchDistance = v[0];
            break;
        }
    }
}

// "<name>,<seconds>[,<flags, hex>[,<parameter text>]]"
void TElementClump::ReadAnimationLine(const std::string& rest) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at the first three commas at most, so the parameter text keeps its own:
    // "run,0.8,1f,a,b" gives "run", "0.8", "1f" and "a,b". The count is tested before the search
    // so that start stays at the beginning of the remainder.
    for (size_t comma; fields.size() < 3 && (comma = rest.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(rest.substr(start, comma - start));
    fields.push_back(rest.substr(start));
    // A line with just a name gets one second and no flags. Flags are read as hexadecimal, so "1f"
    // is 31.
    float seconds = fields.size() > 1 ? std::strtof(fields[1].c_str(), nullptr) : 1.0f;
    uint32_t flags = fields.size() > 2 ? uint32_t(std::strtoul(fields[2].c_str(), nullptr, 16)) : 0;
    if (!mAnimationModel) mAnimationModel = new TAnimationModel;
    mAnimationModel->DefineAnimation(fields[0].c_str(), seconds, flags, fields.size() > 3 ? fields[3].c_str() : "");
}

int32_t TElementClump::GetBoneIndex(const char* name) const {
    return mAnimationModel ? mAnimationModel->GetBoneIndex(name) : -1;
}

void TElementClump::AddDummyAtBone(const char* name, int32_t bone) {
    if (!mAnimationModel || bone < 0 || bone >= mAnimationModel->GetNumBones()) return;
    const TVector3& at = mAnimationModel->GetWorldPoseTransform(bone).GetTranslate();
    // The position is copied from the bone's pose at this moment, so the dummy does not follow the
    // bone afterwards. Its normal is +z.
    mDummies.push_back({name, at, TVector3(0.0f, 0.0f, 1.0f)});
}

void TElementClump::CalculateMatrices() { ++mMatrixCalculations; }

const char* TElementClump::GetDummyName(int32_t index) const {
    return index >= 0 && index < GetNumDummies() ? mDummies[index].mName.c_str() : nullptr;
}

int32_t TElementClump::GetDummyIndex(const char* name) const {
    if (!name) return -1;
    for (int32_t i = 0; i < GetNumDummies(); ++i)
        if (mDummies[i].mName == name) return i;
    return -1;
}

// A dummy is kept in the model's space and answered in the world's, under
// the clump's last world transform.
void TElementClump::GetDummyPos(int32_t index, TVector3& out) const {
    // A bad index leaves out as it was, so callers should give it a value beforehand.
    if (index >= 0 && index < GetNumDummies()) out.SetMul(mDummies[index].mPosition, GetWorldTrans());
}

// The normal is turned by the world transform and made unit length again,
// whatever scale the transform has.
void TElementClump::GetDummyNormal(int32_t index, TVector3& out) const {
    if (index < 0 || index >= GetNumDummies()) return;
    TVector3 turned;
    // Rotates without translating, because a direction does not depend on where the clump stands.
    turned.SetMulRot(mDummies[index].mNormal, GetWorldTrans());
    const float length = turned.GetLen();
    // A zero normal stays zero instead of being divided by its length.
    if (length > 0.0f) turned.Div(length);
    out = turned;
}

void GetDummyWorldPos(const TElementClump& clump, int32_t index, TVector3& out) { clump.GetDummyPos(index, out); }

void GetDummyWorldNormal(const TElementClump& clump, int32_t index, TVector3& out) { clump.GetDummyNormal(index, out); }

void GetDummyModelPos(const TElementClump& clump, int32_t index, TVector3& out) {
    if (index >= 0 && index < clump.GetNumDummies()) out = clump.GetDummy(index).mPosition;
}

void GetDummyModelNormal(const TElementClump& clump, int32_t index, TVector3& out) {
    if (index >= 0 && index < clump.GetNumDummies()) out = clump.GetDummy(index).mNormal;
}

const char* GetDummyData(const TElementClump& clump, int32_t index) {
    auto found = DummyData().find(&clump);
    if (found == DummyData().end()) return nullptr;
    auto entry = found->second.find(index);
    // The text belongs to the shared table, so the pointer lasts no longer than the clump or that
    // dummy's current data.
    return entry == found->second.end() ? nullptr : entry->second.c_str();
}

// The rotation turns +y onto the dummy's normal; the position translates.
void TElementClump::MakeDummyTransform(int32_t index, TMatrix4& out) const {
    // A bad index therefore yields the identity, unlike the position and normal getters, which
    // leave out untouched.
    out = TMatrix4::StaticI;
    if (index < 0 || index >= GetNumDummies()) return;
    TVector3 normal = mDummies[index].mNormal;
    // A zero normal has no direction to turn to, so the rotation stays the identity and just the
    // position is set.
    if (normal.GetLen() > 0.0f) {
        normal.Div(normal.GetLen());
        TQuaternion rotation;
        rotation.MakeRotationBetweenUnitVectors(TVector3(0.0f, 1.0f, 0.0f), normal);
        rotation.ToRotationMatrix(&out);
    }
    // Set after the rotation has been written to the same matrix, so that step cannot overwrite
    // the position.
    out.SetTranslate(mDummies[index].mPosition);
}

TElementMeshHeader* TElementClump::GetMeshHeader(int32_t index) const {
    return index >= 0 && index < GetNumMeshHeaders() ? mMeshHeaders[index] : nullptr;
}

void TElementClump::SetRenderState(TRenderState* state) {
    mRenderState = state;
    // Passed on to the meshes that exist now; ReadModel does not hand the state to meshes it adds
    // later.
    for (TElementMeshHeader* header : mMeshHeaders) header->SetRenderState(state);
}

void TElementClump::SwapTextureByID(uint32_t from, uint32_t to) {
    // Swaps are appended in call order, and a repeated one is kept as a further entry.
    mTextureSwaps.emplace_back(from, to);
    TGraphicsLog::Get().Record("TElementClump::SwapTextureByID", {float(from), float(to)}, 0, this);
}

#pragma once
// Clumps: the renderer's 3D scene objects. A TElementClump is filled from
// model files: geometry (".gr2", one detail level each) and collision data
// (".col"). Headless, a model file is a small text file of our own, read
// through the model source the program installs:
//
//   Radius=<r>
//   Bounds=<min x>,<min y>,<min z>,<max x>,<max y>,<max z>
//   Vertex=<x>,<y>,<z>,<nx>,<ny>,<nz>      (one mesh per Mesh line, vertices follow it)
//   Mesh=<name>
//   Flags=<hex>                           (the last mesh's geometry flag word)
//   Dummy=<name>,<x>,<y>,<z>,<nx>,<ny>,<nz>
//   Animation=<name>,<seconds>[,<flags, hex>[,<parameter text>]]   (the model animates)
//   Bone=<name>                           (the animated model's skeleton, in bone order)
//   Skinned
//   SwitchDistance=<units>                (geometry files: from nearer than this the
//                                          next finer detail level is drawn)
//
// Lines starting with "#" and lines the format does not know are skipped. A
// file that cannot be found still counts as added geometry (a unit box).
// Everything asked of a clump is recorded for tests to read back.
#include "Middleware/TarnGraphics/ElementMaterial.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAnimationModel;
class TElementClump;
class TLightingBase;
struct TPyramid;
class TRenderState;
class TTexture;
class T3DWorld;

// The renderer's normal render state for clumps.
TRenderState* GetNormalRenderState();

// While reflection drawing is on (a clump over a reflecting floor draws with
// it), every mesh draw is recorded with the translation of its world
// transform and the device's cull mode.
void SetReflectionDrawing(bool on);
bool IsReflectionDrawing();

// Where the line a + t (b - a) is inside the box [low, high]: the span
// [enter, leave], given as the range of t to clip, narrowed to the part
// inside; false when the line misses the box in that range.
bool ClipLineToBox(const TVector3& a, const TVector3& b, const TVector3& low, const TVector3& high, float& enter,
                   float& leave);

// An oriented box: bounds placed by a transform. Each test is recorded.
struct TObb3 {
    TMatrix4 mTransform = TMatrix4::StaticI;
    TVector3 mMin{0.0f, 0.0f, 0.0f};
    TVector3 mMax{0.0f, 0.0f, 0.0f};
    bool mEmpty = true;
    // Whether the point lies in the box (never in an empty box).
    bool Intersects(const TVector3& point) const;
};

class TElementMeshHeader : public TBaseAllocator {
public:
    explicit TElementMeshHeader(TElementClump* clump) : mClump(clump) {}
    TElementMeshHeader(const TElementMeshHeader&) = delete;
    TElementMeshHeader& operator=(const TElementMeshHeader&) = delete;
    virtual ~TElementMeshHeader();
    virtual TRenderState* GetRenderState() const { return mRenderState; }
    virtual TTexture* GetTexture() const { return mTexture; }
    virtual float GetSortDepth() const { return 0.0f; }
    // Draws the mesh placed by the world transform. Only counted (but for
    // reflection drawing): every tile of an island draws its meshes each
    // frame.
    virtual void Draw(const TMatrix4& world);
    int GetDrawCount() const { return mDrawCount; }
    // The texture of the next stage ("Texture=<name>" after a Mesh line of a
    // model file); a mesh that keeps no texture names ignores it.
    virtual void AddTextureName(const std::string&) {}

    TElementClump* GetClump() const { return mClump; }
    void SetRenderState(TRenderState* state) { mRenderState = state; }
    int32_t GetShader() const { return mShader; }
    void SetShader(int32_t shader) { mShader = shader; }
    TLightingBase* GetOverrideLighting() const { return mOverrideLighting; }
    // The lighting the mesh is drawn with in place of its clump's; the
    // mesh holds a reference, as the clump does on its own. Recorded.
    void SetOverrideLighting(TLightingBase* lighting);
    // The mesh's material (counted), or null.
    TElementMaterial* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(TElementMaterial* material) { mMaterial.Set(material); }

    std::string mName;
    // The renderer's per-mesh geometry record: present or not, and its flag
    // word ("Flags=<hex>" after a Mesh line of a model file).
    bool mHasGeometryRecord = true;
    uint32_t mGeometryFlags = 0;
    // The renderer's vertex size value of the mesh's geometry.
    uint32_t mVertexSize = 32;
    // The mesh's texture (none headless unless set) and the two flag words
    // of its material record in the renderer.
    TTexture* mTexture = nullptr;
    uint32_t mMaterialFlags[2] = {0, 0};
    std::vector<TVector3> mPositions;
    std::vector<TVector3> mNormals;
    TMatrix4 mMatrix = TMatrix4::StaticI;
    // The detail level of the geometry the mesh came with.
    int32_t mLevel = 0;

private:
    TElementClump* mClump;
    TRenderState* mRenderState = nullptr;
    int32_t mShader = 0;
    TLightingBase* mOverrideLighting = nullptr;
    TElementMaterialRef mMaterial;
    int mDrawCount = 0;
};

// The element material manager's alpha setting of each texture (0 when it
// has none recorded).
class TElementMaterialManager {
public:
    static int32_t GetAlphaSetting(const TTexture* texture);
    static void SetAlphaSetting(const TTexture* texture, int32_t setting);
    static void ClearAlphaSettings();
};

class TClump : public TBaseAllocator {
public:
    virtual ~TClump() = default;
    void SetWorldTrans(const TMatrix4& transform) {
        mWorldTransform = transform;
        ++mTransformSerial;
        TransformChanged();
    }
    const TMatrix4& GetWorldTrans() const { return mWorldTransform; }
    void* GetUserPointer() const { return mUserPointer; }
    void SetUserPointer(void* pointer) { mUserPointer = pointer; }
    // The 3D world the clump is in (set by the world that adds it), or null.
    const void* GetWorld() const { return mWorld; }
    void SetWorld(const void* world) { mWorld = world; }
    bool IsInWorld() const { return mWorld != nullptr; }

protected:
    // Told after every change of the world transform.
    virtual void TransformChanged() {}

    TMatrix4 mWorldTransform = TMatrix4::StaticI;
    // Counts the changes of the world transform, for what is kept from it.
    uint32_t mTransformSerial = 0;
    void* mUserPointer = nullptr;
    const void* mWorld = nullptr;
};

class TElementClump : public TClump {
public:
    // Finds a model file's text by its name; false when there is none.
    typedef std::function<bool(const char* name, std::string& text)> TModelSource;
    static void SetModelSource(TModelSource source);

    struct TGeometry {
        std::string mName;
        int32_t mLevel;
        // The file's SwitchDistance, negative without one.
        float mSwitchDistance = -1.0f;
    };
    struct TDummy {
        std::string mName;
        TVector3 mPosition;
        TVector3 mNormal;
    };

    TElementClump() = default;
    TElementClump(const TElementClump&) = delete;
    TElementClump& operator=(const TElementClump&) = delete;
    ~TElementClump() override;

    // Virtual operations, in slot order.
    // Draws the meshes of the detail level in use.
    virtual void Draw(const TMatrix4* matrix);
    // Whether the segment from one point to the other meets the clump's
    // bounding box placed by its world transform; the distance from the
    // first point to where it enters (world units while the transform does
    // not scale). A clump without bounds is never hit.
    virtual bool GetIntersection(const TVector3& from, const TVector3& to, float* distance);
    virtual void SetLighting(TLightingBase* lighting);
    // Adds a model file's geometry as one detail level (0 to 9); false for a
    // level outside that range, which is not added.
    virtual bool AddGeometry(const char* name, int32_t level);
    virtual void OnGeometryAdded() {}
    virtual TElementMeshHeader* CreateMeshHeader();
    // Whether the clump casts a silhouette that the shadow pass of its
    // world draws it for.
    virtual bool CastsStencilShadow() const { return false; }
    // Whether the world that draws the clump sees it in the view volume: its
    // bounding sphere placed by the world transform meets the volume. A
    // clump without bounds is always seen.
    virtual bool IsInView(const TPyramid& view);
    // A box, in the world, outside which no view volume sees the clump
    // (IsInView is false for every volume the box is wholly outside of);
    // false for a clump seen wherever the camera looks. The world keeps
    // such boxes for runs of its clumps, to pass over a run out of view
    // without a look at each clump: a clump whose box changes other than
    // by its transform (its bounds, what else it is seen by) says so
    // through SeenBoxChanged.
    virtual bool GetSeenBox(TVector3& low, TVector3& high) const;

    // The detail level whose meshes Draw draws (0, the finest, at first).
    // A change is recorded.
    void SetDetailLevel(int32_t level);
    int32_t GetDetailLevel() const { return mDetailLevel; }

    bool AddCollection(const char* name);
    // Whether the line through the two points (unbounded both ways) meets
    // the placed bounding box.
    bool RayMeetsBounds(const TVector3& from, const TVector3& to) const;
    // The bounding box placed by the world transform (empty without bounds).
    TObb3 GetObb() const;
    // The world that holds the clump for ray tests (it leaves it when
    // destroyed).
    T3DWorld* GetRayWorld() const { return mRayWorld; }
    void SetRayWorld(T3DWorld* world) { mRayWorld = world; }
    // The clump's place in its world's list (set by the world).
    size_t GetRayPlace() const { return mRayPlace; }
    void SetRayPlace(size_t place) { mRayPlace = place; }

    int32_t GetNumDummies() const { return int32_t(mDummies.size()); }
    const char* GetDummyName(int32_t index) const;
    int32_t GetDummyIndex(const char* name) const; // -1 when none
    // Place and unit normal in the world, following the clump's last world
    // transform; out is left alone for a dummy the clump does not have.
    void GetDummyPos(int32_t index, TVector3& out) const;
    void GetDummyNormal(int32_t index, TVector3& out) const;
    // The dummy as the model file gives it (index in range).
    const TDummy& GetDummy(int32_t index) const { return mDummies[size_t(index)]; }
    void MakeDummyTransform(int32_t index, TMatrix4& out) const;

    // Bones of the animation model; -1 when there is none of that name.
    int32_t GetBoneIndex(const char* name) const;
    // A dummy at the bone's present world position.
    void AddDummyAtBone(const char* name, int32_t bone);
    // Recomputes the bone matrices from the animation (counted only).
    void CalculateMatrices();
    int GetMatrixCalculations() const { return mMatrixCalculations; }
    // The clump's render flag word (its bits are the callers' own).
    uint32_t GetClumpFlags() const { return mClumpFlags; }
    void SetClumpFlags(uint32_t bits) { mClumpFlags |= bits; }
    void ClearClumpFlags(uint32_t bits) { mClumpFlags &= ~bits; }

    int32_t GetNumMeshHeaders() const { return int32_t(mMeshHeaders.size()); }
    TElementMeshHeader* GetMeshHeader(int32_t index) const;

    void SetRenderState(TRenderState* state);
    TRenderState* GetRenderState() const { return mRenderState; }
    void SwapTextureByID(uint32_t from, uint32_t to);
    TLightingBase* GetLighting() const { return mLighting; }
    // The clump's own material (counted), or null.
    TElementMaterial* GetMaterial() const { return mMaterial.Get(); }
    void SetMaterial(TElementMaterial* material) { mMaterial.Set(material); }

    float GetRadius() const { return mRadius; }
    // The sphere round the bounding box placed by the world transform;
    // false (and nothing set) for a clump without bounds.
    bool GetWorldSphere(TVector3& centre, float& radius) const;
    const TVector3& GetBoundsMin() const { return mBoundsMin; }
    const TVector3& GetBoundsMax() const { return mBoundsMax; }
    // Bit 0x04: skinned geometry.
    uint32_t GetRendererFlags() const { return mRendererFlags; }
    TAnimationModel* GetAnimationModel() const { return mAnimationModel; }

    // What was asked.
    const std::vector<TGeometry>& GetGeometry() const { return mGeometry; }
    const std::vector<std::string>& GetCollections() const { return mCollections; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetTextureSwaps() const { return mTextureSwaps; }
    int GetDrawCount() const { return mDrawCount; }

protected:
    // The model text's meshes come with the geometry of that level, and its
    // switching distance belongs to the geometry (null for a collection).
    void ReadModel(const std::string& text, int32_t level = 0, TGeometry* geometry = nullptr);
    void DrawMeshes(const TMatrix4& world, int32_t level);
    void ReadAnimationLine(const std::string& rest);
    void WorkOutWorldSphere(TVector3& centre, float& radius) const;
    void TransformChanged() override { SeenBoxChanged(); }
    // Tells the world that holds the clump that its seen box changed.
    void SeenBoxChanged();

    std::vector<TGeometry> mGeometry;
    std::vector<std::string> mCollections;
    std::vector<std::pair<uint32_t, uint32_t>> mTextureSwaps;
    std::vector<TDummy> mDummies;
    std::vector<TElementMeshHeader*> mMeshHeaders;
    TRenderState* mRenderState = nullptr;
    TLightingBase* mLighting = nullptr;
    TElementMaterialRef mMaterial;
    float mRadius = 0.0f;
    TVector3 mBoundsMin{0.0f, 0.0f, 0.0f};
    TVector3 mBoundsMax{0.0f, 0.0f, 0.0f};
    uint32_t mRendererFlags = 0;
    TAnimationModel* mAnimationModel = nullptr;
    int mDrawCount = 0;
    int mMatrixCalculations = 0;
    int32_t mDetailLevel = 0;
    uint32_t mClumpFlags = 0;
    bool mHasBounds = false;
    // The world sphere kept from the last transform it was worked out for
    // (the bounds change only as geometry is added, which resets it).
    mutable TVector3 mSphereCentre{0.0f, 0.0f, 0.0f};
    mutable float mSphereRadius = 0.0f;
    mutable uint32_t mSphereSerial = 0;
    mutable bool mSphereKept = false;
    T3DWorld* mRayWorld = nullptr;
    size_t mRayPlace = 0;
};

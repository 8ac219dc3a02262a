#pragma once
// TEntityRenderClump: the render clump of a building block with geometry.
// Beside the element clump it keeps the game's own drawing state: whether
// the model may be reflected, whether its attached effects are skipped (a
// blueprint), its shadow (a static silhouette refreshed on staggered frames,
// or a dynamic shadow that follows it), and the per-mesh render states,
// shaders and textures saved while a building is shown as a blueprint.
#include "DravexGame/Entities/EntityClump.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TBBClumpFX;
class TEntity;
class TLightingBase;
class TShadowObject;
class TTexture;

// A mesh of a render clump: its texture names by stage (headless, meshes
// carry names, not textures). How it draws is fixed when it is made: a mesh
// of a model that may be reflected draws its mirror image too while its
// clump stands over a reflecting floor, and a mesh whose first texture is a
// terrain texture first lays that texture out in world space.
class TEntityRenderMeshHeader : public TEntityMeshHeader {
public:
    enum TKind : uint8_t { Plain, Reflecting, Terrain };

    explicit TEntityRenderMeshHeader(TEntityElementClump* clump);
    bool IsTextured() const { return !mTextureNames.empty() && !mTextureNames[0].empty(); }
    void AddTextureName(const std::string& name) override;
    void Draw(const TMatrix4& world) override;
    TKind GetKind() const { return mKind; }
    std::vector<std::string> mTextureNames;

private:
    void DrawReflecting(const TMatrix4& world);
    void SetTerrainTextureTransforms(const TMatrix4& world) const;
    TKind mKind;
};

class TEntityRenderClump : public TEntityElementClump {
public:
    enum TClumpFlags : uint8_t {
        ClumpReflections = 0x01,
        ClumpReflectedThisFrame = 0x02,
        ClumpGeometryBound = 0x04,
        ClumpSkipEffects = 0x08,
        ClumpStaticShadow = 0x10,
        ClumpOverrideLighting = 0x20,
        ClumpDetailSwitching = 0x40,
    };

    explicit TEntityRenderClump(TEntity* entity);
    ~TEntityRenderClump() override;

    void Draw(const TMatrix4* matrix) override;
    // The segment against the model's bounding box in its own space; the
    // distance is along the segment from `from`.
    bool GetIntersection(const TVector3& from, const TVector3& to, float* distance) override;
    // Precise: past the box, the nearest hit on a triangle of the current
    // detail level's meshes, overlays left out. A model whose meshes carry
    // no triangles answers by its box.
    bool GetIntersection(const TVector3& from, const TVector3& to, float* distance, bool precise);
    TElementMeshHeader* CreateMeshHeader() override;
    // The renderer's lighting, then the marked meshes' own lightings again.
    void SetLighting(TLightingBase* lighting) override;
    bool CastsStencilShadow() const override;
    // In view, or, with reflections on, its mirror image is.
    bool IsInView(const TPyramid& view) override;
    // Its bounds' box, with the room of its mirror image when it can be
    // reflected.
    bool GetSeenBox(TVector3& low, TVector3& high) const override;
    virtual void SetShadows(bool on);
    virtual void SetShadowHeight(float height);

    void SetReflections(bool on);
    bool AreReflectionsSwitchedOff() const;
    void SetSkipEffects(bool skip);
    uint8_t GetClumpFlags() const { return mClumpFlags; }
    TShadowObject* GetShadowObject() const { return mShadow; }
    // How often the static silhouette was rebuilt.
    int GetSilhouetteRefreshes() const { return mSilhouetteRefreshes; }
    int32_t GetShadowStagger() const { return mShadowStagger; }

    // Blueprint display.
    void SaveRenderStates();
    void RestoreRenderStates();
    bool HasSavedRenderStates() const { return mSaved; }
    // Whether a machine's switched-off textures are swapped in. A new clump
    // shows its model's own, working ones: only a change swaps them.
    bool ShowsSwitchedOffLook() const { return mSwitchedOffLook; }
    void SetSwitchedOffLook(bool off) { mSwitchedOffLook = off; }
    // Every textured mesh gets that texture (its own current one for 0).
    void SetMaterialTexture(uint32_t textureID);
    bool ReplaceInTextureNames(const char* from, const char* to);
    bool SwapTexturesContaining(const char* text, uint32_t textureID);
    // A texture name known by its ID (swapped in by SwapTexturesContaining);
    // names of ID-only textures are kept so that later swaps can read them.
    static void RegisterTextureName(const char* name);
    static const char* FindTextureName(uint32_t id);

    // After the geometry is added: scenery meshes marked by their
    // third-stage texture take their special lighting or self-lit state,
    // every mesh whose third-stage texture is "IsOverlayGeometry.tga" is
    // marked an overlay, the geometry counts as bound, and detail switching
    // is on when the model has two or more detail levels.
    // It also offers each dummy not offered before to the clump effects,
    // which attach themselves by the dummy's name.
    void BindMeshTextures();
    bool IsOverlayMesh(int32_t index) const;

    // The clump's effect of that class, or null.
    TBBClumpFX* FindEffect(uint32_t classID) const;
    // Keyed and drawn in class-ID order; the clump owns them.
    std::map<uint32_t, TBBClumpFX*>& GetEffects() { return mEffects; }
    // Switches the lamps with the entity's state (after it moved or changed).
    void UpdateLightEffectVisibility();
    TEntity* GetEntity() const { return mEntity; }

    // The camera point the level-of-detail and shadow choices measure from,
    // and the point it looks at: the detail choice measures along the line
    // between them, the reflection test looks from the second.
    static void SetViewPoint(const TVector3& eye, const TVector3& focus);
    static void SetViewPoint(const TVector3& eye) { SetViewPoint(eye, eye); }
    // The floor height the last reflection test mirrored about.
    float GetReflectionHeight() const { return mReflectionHeight; }
    static float GetSecondPassSpacing();
    static void SetSecondPassSpacing(float spacing);

protected:
    // Takes the shadow object (a dynamic one) in place of the present one.
    void ReplaceShadow(TShadowObject* shadow);

private:
    struct TSavedMesh {
        TRenderState* mState;
        int32_t mShader;
        std::vector<std::string> mTextureNames;
    };
    bool IsScenery() const;
    void DrawShadow();
    // The meshes' lightings and states by their markers (scenery only).
    void ApplySpecialLighting();
    // The detail level the camera's distance asks for.
    int32_t ChooseDetailLevel() const;
    // Whether a reflecting floor near the clump shows its mirror image in
    // view; sets the height it is mirrored about.
    bool TestReflection();
    // Where the centre given has its mirror image.
    TVector3 MirrorOf(const TVector3& centre) const;
    // The direction the clump's lighting casts shadows in, else straight down.
    TVector3 ShadowLightDirection() const;

    TEntity* mEntity; // not counted
    uint8_t mClumpFlags = 0;
    float mReflectionHeight = 0.0f;
    // The model's detail levels, finest first, each with its switching
    // distance (negative: none).
    std::vector<std::pair<int32_t, float>> mLevels;
    TShadowObject* mShadow = nullptr; // owned
    bool mSaved = false;
    bool mSwitchedOffLook = false;
    std::vector<TSavedMesh> mSavedMeshes;
    TRenderState* mSavedState = nullptr; // the model's own, put back with the meshes'
    int32_t mShadowStagger = -1;
    int mSilhouetteRefreshes = 0;
    std::vector<bool> mOverlayMeshes;
    std::map<uint32_t, TBBClumpFX*> mEffects;
    int32_t mDummiesOffered = 0;
};

// The console switches of entity drawing.
template <class T>
class TCVar;
extern TCVar<bool> DF_Reflections;
extern TCVar<bool> DF_Shadows;

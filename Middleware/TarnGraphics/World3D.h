#pragma once
// 3D worlds: a scene of clumps seen through a camera. T3DWorld renders the
// clumps in the order added; TQuadWorld is the level's scene, whose clumps
// are kept in square cells of the ground plane (headless it renders like a
// T3DWorld and only counts what it holds).
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TCamera;
class TElementClump;
class TElementMeshHeader;
struct TLine;
struct TPyramid;

// An object of a 3D world.
class T3DClump {
public:
    virtual ~T3DClump() = default;
    virtual void Render();
};

class T3DWorld {
public:
    T3DWorld() = default;
    T3DWorld(const T3DWorld&) = delete;
    T3DWorld& operator=(const T3DWorld&) = delete;
    virtual ~T3DWorld();

    // Renders every clump in the order added, then, in a world that draws
    // its model clumps, draws those too, and then, in the shadow pass
    // (recorded when any clump took part), those that cast silhouettes.
    // With a camera that keeps a view volume, a model clump is drawn only
    // when it is in view (TElementClump::IsInView), and a caster only when
    // it is within the shadow reach of the view volume. Last comes the
    // sorted pass: the mesh elements handed in meanwhile.
    virtual void Render();
    // The model clumps the last Render drew (the shadow pass aside).
    size_t GetDrawnClumpCount() const { return mDrawnClumps; }
    // How far outside the view volume a caster's silhouette may still fall
    // into it (0 until set).
    void SetShadowReach(float reach) { mShadowReach = reach; }

    // A mesh element of a clump this world holds drawn in the sorted pass at
    // the end of this Render, placed by the world transform given. The pass
    // draws the elements by their sort depth, the greatest first (back to
    // front), those of equal depth in the order handed in; it is recorded
    // with the number drawn, and each element with its depth. A clump taken
    // out of the world takes its elements out of the pass.
    void AddSortedElement(TElementMeshHeader* element, const TMatrix4& world);

    // A clump already in the world is not added twice.
    void AddObject(T3DClump* clump);
    void RemoveObject(T3DClump* clump);
    const std::vector<T3DClump*>& GetObjects() const { return mObjects; }

    TCamera* GetCamera() const { return mCamera; }
    void SetCamera(TCamera* camera) { mCamera = camera; }

    // Distance fog over the scene: on or off, where it starts and is full,
    // and its colour (0xAARRGGBB). Headless the settings are only kept.
    void SetFogEnabled(bool enabled) { mFogEnabled = enabled; }
    void SetFogRange(float start, float end) {
        mFogStart = start;
        mFogEnd = end;
    }
    void SetFogColour(uint32_t colour) { mFogColour = colour; }
    bool IsFogEnabled() const { return mFogEnabled; }
    float GetFogStart() const { return mFogStart; }
    float GetFogEnd() const { return mFogEnd; }
    uint32_t GetFogColour() const { return mFogColour; }

    // Model clumps the world holds for ray tests, in the order added (a
    // clump already held is not added twice). Asked for from a clump's Draw
    // within Render, the list may hold a null in the place of a clump taken
    // out during that pass.
    void AddClump(TElementClump* clump);
    void RemoveClump(TElementClump* clump);
    const std::vector<TElementClump*>& GetClumps() const;
    // Puts the clumps in the order the comparison gives; those it does not
    // tell apart keep their order. Ray tests and the drawing pass follow the
    // new order. Nothing changes while Render walks the clumps.
    void SortClumps(bool (*before)(const TElementClump*, const TElementClump*));
    // Whether Render draws the model clumps, each at its world transform
    // in the order added (the level's scene does; a world that draws its
    // clumps itself does not). Each such pass is recorded once, with the
    // number of clumps drawn.
    void SetDrawsClumps(bool draws) { mDrawsClumps = draws; }
    bool DrawsClumps() const { return mDrawsClumps; }
    // Appends the clumps whose bounding box, placed by the clump's world
    // transform, the ray's line (start towards end, beyond both) crosses, in
    // the order added. Each call is recorded.
    void IntersectRay(const TLine& ray, std::vector<TElementClump*>& hits) const;
    // Told by a clump the world holds that its seen box changed (it moved).
    void ClumpSeenBoxChanged(const TElementClump& clump);

private:
    // A run of places of the clump list with a box holding the seen boxes
    // of its clumps: the walk of Render passes over a run whose box is out
    // of both the view volume and the shadow reach. The box is worked out
    // again, before the walk, once a clump of the run moved, came or went.
    struct TRun {
        TVector3 mLow;
        TVector3 mHigh;
        bool mSeenAnywhere = false; // a clump of it is seen wherever the camera looks
        bool mChanged = true;
    };
    static constexpr size_t kRunLength = 32;
    void MarkRunChanged(size_t place) const;
    void WorkOutRun(size_t run);
    // Draws the clumps of a run in view and notes its casters in reach.
    void WalkRun(size_t run, const TPyramid& view, const TPyramid& reach, size_t& drawn);

    struct TSortedElement {
        TElementMeshHeader* mElement;
        const TElementClump* mClump;
        TMatrix4 mWorld;
        uint32_t mOrder; // the place in the order handed in
    };

    void DrawShadowPass();
    static bool WithinReach(const TElementClump& clump, const TPyramid& reach);
    void DrawSortedPass();
    // Closes the places of clumps taken out (not while Render walks them).
    void CloseGaps() const;
    void CloseGapsWhenMany() const;

    std::vector<T3DClump*> mObjects;
    // The copy of the objects Render walks, kept to spare an allocation a
    // frame.
    std::vector<T3DClump*> mObjectsWalked;
    size_t mDrawnClumps = 0;
    // The places of the casters the shadow pass draws, kept between frames
    // to spare an allocation a frame.
    std::vector<size_t> mCasters;
    float mShadowReach = 0.0f;
    // A clump taken out leaves a null place, closed later, and each clump
    // knows its world and its place (TElementClump::GetRayPlace): the
    // level's scene holds a clump for every tile of the island, and finding
    // and closing a place at every removal made taking a level down grow
    // with the square of its tiles.
    mutable std::vector<TElementClump*> mClumps;
    mutable size_t mGaps = 0;
    mutable std::vector<TRun> mRuns;
    std::vector<TSortedElement> mSorted;
    // The list the pass walks, kept to spare an allocation a frame.
    std::vector<TSortedElement> mSortedWalked;
    int mDrawing = 0; // Render's walk of the clumps is running
    TCamera* mCamera = nullptr;
    bool mDrawsClumps = false;
    bool mFogEnabled = false;
    float mFogStart = 0.0f;
    float mFogEnd = 0.0f;
    uint32_t mFogColour = 0;
};

class TQuadWorld : public T3DWorld {
public:
    // A world of width x height cells of cellSize units.
    TQuadWorld(int width, int height, float cellSize);

    void Render() override;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    float GetCellSize() const { return mCellSize; }

private:
    int mWidth;
    int mHeight;
    float mCellSize;
};

// A world of its own camera (the GUI's overlay of 3D shapes); headless it
// renders like a T3DWorld.
class TOctWorld : public T3DWorld {
public:
    TOctWorld();
    ~TOctWorld() override;
    TCamera& GetOwnCamera() { return *mOwnCamera; }

private:
    TCamera* mOwnCamera;
};

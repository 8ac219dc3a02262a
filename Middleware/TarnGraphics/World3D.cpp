#include "Middleware/TarnGraphics/World3D.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/ShadowObject.h"

#include <algorithm>

void T3DClump::Render() { TGraphicsLog::Get().Record("T3DClump::Render", {}, 0, this); }

void T3DWorld::Render() {
    TGraphicsLog::Get().Record("T3DWorld::Render", {}, 0, this);
    // A clump may leave while it renders: the walk is over a copy, and a
    // nested render walks a copy of its own.
    std::vector<T3DClump*> objects;
    objects.swap(mObjectsWalked);
    objects.assign(mObjects.begin(), mObjects.end());
    for (T3DClump* object : objects) object->Render();
    objects.swap(mObjectsWalked);
    if (!mDrawsClumps) {
        DrawSortedPass();
        return;
    }
    CloseGapsWhenMany();
    static const TPyramid seesAll;
    const TPyramid& view = mCamera ? mCamera->GetPyramid() : seesAll;
    const TPyramid reach = view.Grown(mShadowReach);
    // By index: a clump drawn may add clumps to the world (an effect it
    // starts) or take one out, which leaves its place empty until both
    // passes are over. The same walk notes the casters the shadow pass
    // draws, by place.
    size_t drawn = 0;
    mCasters.clear();
    ++mDrawing;
    for (size_t run = 0; run * kRunLength < mClumps.size(); ++run) {
        if (view.mPlaneCount) {
            if (run >= mRuns.size()) mRuns.resize(run + 1);
            if (mRuns[run].mChanged) WorkOutRun(run);
            const TRun& box = mRuns[run];
            if (!box.mSeenAnywhere && !reach.MeetsBox(box.mLow, box.mHigh)) continue;
        }
        WalkRun(run, view, reach, drawn);
    }
    mDrawnClumps = drawn;
    TGraphicsLog::Get().Record("T3DWorld::DrawClumps", {float(drawn)}, 0, this);
    DrawShadowPass();
    --mDrawing;
    CloseGapsWhenMany();
    DrawSortedPass();
}

void T3DWorld::WalkRun(size_t run, const TPyramid& view, const TPyramid& reach, size_t& drawn) {
    // Clumps added by a draw join the last run's walk.
    for (size_t i = run * kRunLength; i < mClumps.size() && i < (run + 1) * kRunLength; ++i) {
        TElementClump* clump = mClumps[i];
        if (!clump) continue;
        if (clump->CastsStencilShadow() && WithinReach(*clump, reach)) mCasters.push_back(i);
        if (view.mPlaneCount && !clump->IsInView(view)) continue;
        clump->Draw(&clump->GetWorldTrans());
        ++drawn;
    }
}

void T3DWorld::WorkOutRun(size_t run) {
    TRun& box = mRuns[run];
    box = TRun{TVector3(1e30f, 1e30f, 1e30f), TVector3(-1e30f, -1e30f, -1e30f), false, false};
    for (size_t i = run * kRunLength; i < mClumps.size() && i < (run + 1) * kRunLength; ++i) {
        const TElementClump* clump = mClumps[i];
        TVector3 low, high;
        if (!clump) continue;
        if (!clump->GetSeenBox(low, high)) {
            box.mSeenAnywhere = true;
            return;
        }
        box.mLow = TVector3(std::min(box.mLow.x, low.x), std::min(box.mLow.y, low.y), std::min(box.mLow.z, low.z));
        box.mHigh =
            TVector3(std::max(box.mHigh.x, high.x), std::max(box.mHigh.y, high.y), std::max(box.mHigh.z, high.z));
    }
}

void T3DWorld::MarkRunChanged(size_t place) const {
    const size_t run = place / kRunLength;
    if (run < mRuns.size()) mRuns[run].mChanged = true;
}

void T3DWorld::ClumpSeenBoxChanged(const TElementClump& clump) {
    const size_t place = clump.GetRayPlace();
    if (place < mClumps.size() && mClumps[place] == &clump) MarkRunChanged(place);
}

bool T3DWorld::WithinReach(const TElementClump& clump, const TPyramid& reach) {
    TVector3 centre;
    float radius = 0.0f;
    return !reach.mPlaneCount || !clump.GetWorldSphere(centre, radius) || reach.Intersects(centre, radius);
}

void T3DWorld::AddSortedElement(TElementMeshHeader* element, const TMatrix4& world) {
    // Only a clump the world holds: taking it out drops its elements.
    if (element && element->GetClump() && element->GetClump()->GetRayWorld() == this)
        mSorted.push_back({element, element->GetClump(), world, uint32_t(mSorted.size())});
}

// The list is taken first: an element drawn may hand in more, for the next
// frame's pass.
void T3DWorld::DrawSortedPass() {
    if (mSorted.empty()) return;
    // The walk is over a list of its own, kept between frames: an element
    // drawn may hand in more, for the next frame's pass, or take its clump
    // out of the world, which passes over that clump's elements.
    mSortedWalked.swap(mSorted);
    // By depth, the greatest first, then in the order handed in.
    std::sort(mSortedWalked.begin(), mSortedWalked.end(), [](const TSortedElement& a, const TSortedElement& b) {
        const float depthA = a.mElement->GetSortDepth(), depthB = b.mElement->GetSortDepth();
        return depthA != depthB ? depthA > depthB : a.mOrder < b.mOrder;
    });
    for (const TSortedElement& entry : mSortedWalked) {
        if (!entry.mElement) continue;
        TGraphicsLog::Get().Record("T3DWorld::DrawSorted", {entry.mElement->GetSortDepth()}, 0, entry.mElement);
        entry.mElement->Draw(entry.mWorld);
    }
    TGraphicsLog::Get().Record("T3DWorld::SortedPass", {float(mSortedWalked.size())}, 0, this);
    mSortedWalked.clear(); // its capacity stays for the next frame
}

// The casters noted in the walk draw once more, for the stencil (those
// still in the world and still casting).
void T3DWorld::DrawShadowPass() {
    size_t casters = 0;
    SetDrawingShadow(true);
    // The silhouettes draw in the stencil state, which mesh elements ask for.
    TRenderState* state = GetCurrentRenderState();
    SetCurrentRenderState(GetStencilShadowRenderState());
    for (size_t place : mCasters) {
        TElementClump* clump = mClumps[place];
        if (!clump || !clump->CastsStencilShadow()) continue;
        clump->Draw(&clump->GetWorldTrans());
        ++casters;
    }
    SetCurrentRenderState(state);
    SetDrawingShadow(false);
    if (casters) TGraphicsLog::Get().Record("T3DWorld::ShadowPass", {float(casters)}, 0, this);
}

void T3DWorld::AddObject(T3DClump* clump) {
    if (clump && std::find(mObjects.begin(), mObjects.end(), clump) == mObjects.end()) mObjects.push_back(clump);
}

void T3DWorld::RemoveObject(T3DClump* clump) {
    mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), clump), mObjects.end());
}

T3DWorld::~T3DWorld() {
    for (TElementClump* clump : mClumps)
        if (clump) clump->SetRayWorld(nullptr);
}

void T3DWorld::AddClump(TElementClump* clump) {
    // A clump knows the world that holds it, so a second add is seen at once
    // rather than by a search through every clump of the world.
    if (!clump || clump->GetRayWorld() == this) return;
    if (clump->GetRayWorld()) clump->GetRayWorld()->RemoveClump(clump);
    clump->SetRayPlace(mClumps.size());
    MarkRunChanged(mClumps.size());
    mClumps.push_back(clump);
    clump->SetRayWorld(this);
}

void T3DWorld::RemoveClump(TElementClump* clump) {
    if (!clump || clump->GetRayWorld() != this) return;
    mSorted.erase(std::remove_if(mSorted.begin(), mSorted.end(),
                                 [clump](const TSortedElement& entry) { return entry.mClump == clump; }),
                  mSorted.end());
    // In the pass under way its elements are passed over.
    for (TSortedElement& entry : mSortedWalked)
        if (entry.mClump == clump) entry.mElement = nullptr;
    mClumps[clump->GetRayPlace()] = nullptr;
    ++mGaps;
    clump->SetRayWorld(nullptr);
    CloseGapsWhenMany();
}

const std::vector<TElementClump*>& T3DWorld::GetClumps() const {
    CloseGaps();
    return mClumps;
}

void T3DWorld::SortClumps(bool (*before)(const TElementClump*, const TElementClump*)) {
    if (mDrawing) return;
    CloseGaps();
    std::stable_sort(mClumps.begin(), mClumps.end(), before);
    for (size_t place = 0; place < mClumps.size(); ++place) {
        if (mClumps[place]->GetRayPlace() == place) continue;
        mClumps[place]->SetRayPlace(place);
        MarkRunChanged(place);
    }
}

// Closing the gaps only once they are a fair part of the list keeps the
// cost of a removal constant on average, and the places, and so the runs'
// boxes, mostly unchanged between frames.
void T3DWorld::CloseGapsWhenMany() const {
    if (mGaps * 4 > mClumps.size()) CloseGaps();
}

void T3DWorld::CloseGaps() const {
    if (!mGaps || mDrawing) return;
    size_t kept = 0;
    for (TElementClump* clump : mClumps) {
        if (!clump) continue;
        if (mClumps[kept] != clump) {
            clump->SetRayPlace(kept);
            MarkRunChanged(kept);
        }
        mClumps[kept++] = clump;
    }
    mClumps.resize(kept);
    mRuns.resize((kept + kRunLength - 1) / kRunLength);
    mGaps = 0;
}

void T3DWorld::IntersectRay(const TLine& ray, std::vector<TElementClump*>& hits) const {
    TGraphicsLog::Get().Record("T3DWorld::IntersectRay", {float(mClumps.size() - mGaps)}, 0, this);
    for (TElementClump* clump : mClumps)
        if (clump && clump->RayMeetsBounds(ray.mStart, ray.mEnd)) hits.push_back(clump);
}

TQuadWorld::TQuadWorld(int width, int height, float cellSize)
    : mWidth(width > 0 ? width : 0), mHeight(height > 0 ? height : 0), mCellSize(cellSize) {}

void TQuadWorld::Render() {
    TGraphicsLog::Get().Record("TQuadWorld::Render", {float(mWidth), float(mHeight)}, 0, this);
    T3DWorld::Render();
}

TOctWorld::TOctWorld() : mOwnCamera(new TCamera) { SetCamera(mOwnCamera); }

TOctWorld::~TOctWorld() { delete mOwnCamera; }

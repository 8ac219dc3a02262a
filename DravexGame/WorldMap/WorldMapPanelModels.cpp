/*
 * Rebuilds a pie chart's quads at each render, and moves a 3D model between two anchors in real
 * time. Update passes the real frame step to Glide, which moves towards whichever anchor mTargetA
 * selects; Click and SetPosition both turn that target back to A. Glide places the model through
 * the base class's SetPosition, because the override here moves the anchors as well.
 */
#include "DravexGame/WorldMap/WorldMapPanelModels.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnGUI/Framework/GuiClipRegion.h"

#include <cmath>

// --- The pie chart control ---

void TPieChartControl::Render(const TLightingBase* lighting) {
    mDrawn.clear();
    const TGuiClipRegion* rect = GetClipRegion();
    const TVector2 low = rect->GetBL();
    const TVector2 size = rect->GetSize();
    const TVector3 centre(low.x + size.x * 0.5f, low.y + size.y * 0.5f, 0.0f);
    BuildPieQuads(mPie, centre, size.x * 0.5f, mDrawn);
    TControlGroup::Render(lighting);
}

// --- The gliding model ---

TGuiGlidingModel::TGuiGlidingModel(TGui3DScene* scene, TElementClump* clump, const TVector3& anchorA,
                                   const TVector3& anchorB, float speed, TCommand* owner, const char* name)
    : TGui3DModel(scene, clump, name), mAnchorA(anchorA), mAnchorB(anchorB), mSpeed(speed), mOwner(owner) {
    TGui3DModel::SetPosition(anchorA);
}

TGuiGlidingModel::~TGuiGlidingModel() { delete mOwner; }

void TGuiGlidingModel::SetHighlightTextures(uint32_t highlight, uint32_t normal) {
    mHighlightTexture = highlight;
    mNormalTexture = normal;
}

void TGuiGlidingModel::Update() { Glide(GetRealTimeTimer().GetFrameStepSeconds()); }

void TGuiGlidingModel::Glide(float seconds) {
    const TVector3 current = GetPosition();
    const TVector3& target = mTargetA ? mAnchorA : mAnchorB;
    if (current == target) return;
    const float step = mSpeed * seconds;
    TVector3 way = target - current;
    const float length2 = way.x * way.x + way.y * way.y + way.z * way.z;
    if (step * step < length2) {
        way.Div(std::sqrt(length2));
        TGui3DModel::SetPosition(current + way * step);
    } else {
        TGui3DModel::SetPosition(target);
    }
}

void TGuiGlidingModel::SetPosition(const TVector3& position) {
    if (position == mAnchorA) return;
    // B must be worked out before A is overwritten, as it needs the old offset. With A at x 1 and
    // B at x 4, a move to x 10 puts B at 13.
    mAnchorB = position + (mAnchorB - mAnchorA);
    mAnchorA = position;
    mTargetA = true;
    TGui3DModel::SetPosition(position);
}

void TGuiGlidingModel::Highlight() {
    if (mHighlighted) return;
    mHighlighted = true;
    if (mHighlightTexture) GetClump()->SwapTextureByID(mNormalTexture, mHighlightTexture);
}

void TGuiGlidingModel::Unhighlight(bool keep) {
    if (keep || !mHighlighted) return;
    mHighlighted = false;
    if (mHighlightTexture) GetClump()->SwapTextureByID(mHighlightTexture, mNormalTexture);
}

void TGuiGlidingModel::Click(bool ignore) {
    if (ignore) return;
    mTargetA = true;
    if (mOwner) mOwner->Execute();
    if (mHighlightTexture) GetClump()->SwapTextureByID(mNormalTexture, mHighlightTexture);
}

#pragma once
// A pie chart as a GUI control (the statistics screen's minion classes) and
// the gliding 3D panel model: a model that glides between two anchors, back
// to its first one when clicked, and shows a second texture while
// highlighted.
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "TarnBase/General/CommandQueue.h"

#include <cstdint>
#include <vector>

class TPieChartControl : public TControlGroup {
public:
    explicit TPieChartControl(int segments) : mPie(segments) {}

    TPieSegments& Segments() { return mPie; }
    const TPieSegments& Segments() const { return mPie; }
    // The slices around the centre of the control's rectangle, the radius
    // half its width; nothing while the total is 0. The quads drawn last
    // are kept (GetDrawnQuads).
    void Render(const TLightingBase* lighting) override;
    const std::vector<TPieQuad>& GetDrawnQuads() const { return mDrawn; }

private:
    TPieSegments mPie;
    std::vector<TPieQuad> mDrawn;
};

class TGuiGlidingModel : public TGui3DModel {
public:
    // Placed at A, gliding towards A. The owner (told of clicks) is owned.
    TGuiGlidingModel(TGui3DScene* scene, TElementClump* clump, const TVector3& anchorA, const TVector3& anchorB,
                     float speed, TCommand* owner, const char* name);

    void SetHighlightTextures(uint32_t highlight, uint32_t normal);
    // Glides towards the target by speed times the real frame step, or
    // lands on it.
    void Update() override;
    // One glide step of the seconds.
    void Glide(float seconds);
    // Moves both anchors with A to the position, and the target to A.
    void SetPosition(const TVector3& position) override;
    void Highlight();
    void Unhighlight(bool keep);
    // Back to A, the owner told, the highlight texture shown.
    void Click(bool ignore);
    // Glides towards A (true) or B.
    void SetTarget(bool towardsA) { mTargetA = towardsA; }
    bool IsTargetA() const { return mTargetA; }
    bool IsHighlighted() const { return mHighlighted; }
    const TVector3& GetAnchorA() const { return mAnchorA; }
    const TVector3& GetAnchorB() const { return mAnchorB; }

protected:
    ~TGuiGlidingModel() override;

private:
    TVector3 mAnchorA;
    TVector3 mAnchorB;
    float mSpeed;
    TCommand* mOwner;
    uint32_t mNormalTexture = 0;
    uint32_t mHighlightTexture = 0;
    bool mHighlighted = false;
    bool mTargetA = true;
};

/*
 * Frames the level with four models placed just outside the world's bounds.
 * TWorldLayout::BuildLevelBorder is the way in: it makes the border object when there is none and
 * has it rebuild. A rebuild first empties the scene of earlier strips, then works out a scale and
 * centre per side, and loads, lights, places and registers one model for each. The strip list is
 * the record of what was registered, so removal undoes exactly that.
 */
#include "DravexGame/World/LevelBorder.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/LoadingProgress.h"
#include "Middleware/TarnGraphics/RenderState.h"

// RemoveAll goes through GetWorldGrid(), so the world grid must still be reachable when the border
// is destroyed.
TLevelBorder::~TLevelBorder() { RemoveAll(); }

TRenderState* TLevelBorder::GetRenderState() {
    static TRenderState state("LevelBorder");
    return &state;
}

void TLevelBorder::RemoveAll() {
    for (TEntityElementClump* strip : mStrips) {
        // Leaves the scene before the delete, so the scene is not left holding a freed clump.
        GetWorldGrid().RemoveFromScene(strip);
        delete strip;
    }
    mStrips.clear();
}

void TLevelBorder::Build() {
    RemoveAll();
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& low = grid.GetMinBound();
    const TVector3& high = grid.GetMaxBound();
    float width = high.x - low.x, height = high.y - low.y;
    float cx = (low.x + high.x) * 0.5f, cy = (low.y + high.y) * 0.5f;
    // Scales act as half extents for a model reaching from -1 to 1. With x bounds 0 to 1000, the
    // south strip gets scale 650 and centre 500, covering -150 to 1150; the extra 300 fills both
    // corners, so the side strips need only the plain height. The 75 offset equals the half
    // thickness, which puts the inner edge on the bound.
    const struct {
        TVector3 scale;
        TVector3 position;
    } strips[4] = {
        {TVector3((width + 300.0f) * 0.5f, 75.0f, 1.0f), TVector3(cx, low.y - 75.0f, 0.0f)},
        {TVector3(75.0f, height * 0.5f, 1.0f), TVector3(high.x + 75.0f, cy, 0.0f)},
        {TVector3((width + 300.0f) * 0.5f, 75.0f, 1.0f), TVector3(cx, high.y + 75.0f, 0.0f)},
        {TVector3(75.0f, height * 0.5f, 1.0f), TVector3(low.x - 75.0f, cy, 0.0f)},
    };
    TEntityDescription* description = FindEntityDescription(kDescriptionID);
    TGameSession* session = GetGameSession();
    for (const auto& strip : strips) {
        PumpLoadingScreen();
        TEntityElementClump* clump = description ? description->LoadModel(nullptr) : nullptr;
        // Without a description or model the side is skipped, so mStrips may hold fewer than four.
        if (!clump) continue;
        if (session) clump->SetLighting(session->GetOutdoorLighting());
        TMatrix4 transform;
        transform.MakeScale(strip.scale);
        transform.m[12] = strip.position.x;
        transform.m[13] = strip.position.y;
        transform.m[14] = strip.position.z;
        clump->SetWorldTrans(transform);
        clump->SetRenderState(GetRenderState());
        GetWorldGrid().AddToScene(clump);
        mStrips.push_back(clump);
    }
}

void TWorldLayout::BuildLevelBorder() {
    if (!mLevelBorder) mLevelBorder = new TLevelBorder;
    mLevelBorder->Build();
}

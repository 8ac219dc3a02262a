// How an act of infamy stands on the world-map table: a blip of its style in
// the world overview, the act's own model in a region's detail view, and a
// flag once it is finished for good. The table owns the figure's model and
// its clump (the act's own model is loaded anew: the entity's clump never
// joins a world, so the act saves alike whether the table shows it or not);
// the act only remembers the model and the table it was made on.
#include "DravexGame/WorldMap/ActOfInfamy.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <cmath>
#include <numbers>

namespace {

constexpr const char* kFlagModel = "Mission_Flag_Dravex.GR2";
constexpr const char* kNormalBlipModel = "Mission_FigureBase_Objective_B.GR2";
constexpr const char* kObjectiveBlipModel = "Mission_FigureBase_Objective_C.GR2";

TElementClump* LoadModel(const char* name) {
    auto* clump = new TElementClump;
    clump->AddGeometry(name, 0);
    return clump;
}

} // namespace

void TEntActOfInfamy::AddToWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || mFigure) return;
    mBuiltForOverview = IsWorldMapOverview();
    const TEntActOfInfamyDescription* description = GetActDescription();
    const bool flag = mState == Finished && !mReplayShown;
    TElementClump* clump = nullptr;
    if (flag)
        clump = LoadModel(kFlagModel);
    else if (mBuiltForOverview)
        clump = LoadModel(description && description->mBlipStyle == TEntActOfInfamyDescription::BlipObjective
                              ? kObjectiveBlipModel
                              : kNormalBlipModel);
    else if (description && !description->GetModelFiles().empty())
        clump = LoadModel(description->GetModelFiles()[0]->mFileName.GetData());
    if (!clump) return;
    // The flag and the act's own model face the camera of a detail view.
    mHeading = flag || !mBuiltForOverview ? std::numbers::pi_v<float> : 0.0f;
    mFigure = table->AddEntityModel(this, clump, true);
    mFigureTable = table;
    UpdateTransform();
}

void TEntActOfInfamy::RemoveFromWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    // A table that has gone took the figure with it.
    if (mFigure && table && table == mFigureTable) table->RemoveEntityModels(this);
    mFigure = nullptr;
    mFigureTable = nullptr;
}

void TEntActOfInfamy::RebuildFigure() {
    if (!mFigure) return;
    RemoveFromWorld();
    AddToWorld();
}

void TEntActOfInfamy::UpdateTransform() {
    if (!mFigure || GetWorldMapTableScene() != mFigureTable) return;
    mFigure->SetOrientation(TQuaternion(TVector3(0.0f, 0.0f, 1.0f), mHeading));
    mFigure->SetPosition(GetPosition());
}

void TEntActOfInfamy::ProcessFigure(float seconds) {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (mFigure && table != mFigureTable) {
        mFigure = nullptr;
        mFigureTable = nullptr;
    }
    if (!table) return;
    const bool wanted = mReplayShown || (IsAvailable() && table->GetDisplayFlag(TWorldMapTableScene::ShowActs));
    if (mFigure && !wanted) {
        RemoveFromWorld();
        return;
    }
    if (!mFigure) {
        if (wanted) AddToWorld();
        return;
    }
    if (IsWorldMapOverview() != mBuiltForOverview) {
        // A finished act keeps its flag in every view.
        if (mState != Finished || mReplayShown) {
            RemoveFromWorld();
            AddToWorld();
        } else {
            mBuiltForOverview = IsWorldMapOverview();
        }
    }
    const TEntActOfInfamyDescription* description = GetActDescription();
    if (mFigure && mBuiltForOverview && mState != Finished && description &&
        description->mBlipStyle == TEntActOfInfamyDescription::BlipObjective) {
        // An objective's blip turns half a turn a second.
        mHeading = std::fmod(mHeading + std::numbers::pi_v<float> * seconds, 2.0f * std::numbers::pi_v<float>);
        UpdateTransform();
    }
}

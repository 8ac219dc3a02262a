// How an act of infamy stands on the world-map table: a blip of its style in
// the world overview (flashing while the act runs), the act's own model on a
// pedestal in a region's detail view with its progress pie and objective
// icon, and a flag once it is finished for good. The table owns the figure's
// model and its clump (the act's own model is loaded anew: the entity's
// clump never joins a world, so the act saves alike whether the table shows
// it or not); the act only remembers the model and the table it was made on,
// and owns the pedestal, the pie and the icon.
#include "DravexGame/WorldMap/ActOfInfamy.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/ActFigureParts.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

#include <cmath>
#include <numbers>

namespace {

constexpr const char* kFlagModel = "Mission_Flag_Dravex.GR2";
constexpr const char* kNormalBlipModel = "Mission_FigureBase_Objective_B.GR2";
constexpr const char* kObjectiveBlipModel = "Mission_FigureBase_Objective_C.GR2";
constexpr const char* kProgressTexture = "MissionProgress_A_01.tga";
const TVector3 kIconOffset(1.0f, 0.0f, 3.0f);

} // namespace

void TEntActOfInfamy::AddToWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || mFigure) return;
    mBuiltForOverview = IsWorldMapOverview();
    const TEntActOfInfamyDescription* description = GetActDescription();
    const bool flag = mState == Finished && !mReplayShown;
    TElementClump* clump = nullptr;
    if (flag)
        clump = LoadClump(kFlagModel);
    else if (mBuiltForOverview)
        clump = LoadClump(description && description->mBlipStyle == TEntActOfInfamyDescription::BlipObjective
                              ? kObjectiveBlipModel
                              : kNormalBlipModel);
    else if (description && !description->GetModelFiles().empty())
        clump = LoadClump(description->GetModelFiles()[0]->mFileName.GetData());
    if (!clump) return;
    const bool objective = description && description->mBlipStyle == TEntActOfInfamyDescription::BlipObjective;
    if (flag)
        clump->SetRenderState(GetNormalRenderState());
    else if (mBuiltForOverview)
        clump->SetRenderState(&GetActBlipRenderState(mState != Running ? ActBlipPlain
                                                     : objective       ? ActBlipObjective
                                                                       : ActBlipNormal));
    // The flag and the act's own model face the camera of a detail view.
    mHeading = flag || !mBuiltForOverview ? std::numbers::pi_v<float> : 0.0f;
    mFigureTable = table;
    if (!mBuiltForOverview) {
        if (mState == Running || mState == WaitingAfterFailure) CreateProgressDisplay();
        TEntityDescription* own = GetDescription();
        if (const uint32_t objectiveID = own ? own->GetInformationEntity() : 0; objectiveID && !mIcon) {
            const TString link = GetObjectiveLinkFile(objectiveID);
            mIcon = new TActObjectiveIcon(GetPosition() + kIconOffset,
                                          ObjectiveIconName(link.GetData() ? link.GetData() : "").c_str());
            table->Get2DWorld()->AddObject(mIcon);
        }
    }
    if ((mState != Finished && !mBuiltForOverview) || mReplayShown) {
        mBase = new TFigureBase(this, description && description->mBaseGeometry.GetData()
                                          ? description->mBaseGeometry.GetData()
                                          : "Mission_FigureBase_Objective_A.GR2");
        if (mBase->GetClump()) table->AddEntityModel(this, mBase->GetClump(), false);
    }
    mFigure = table->AddEntityModel(this, clump, true);
    UpdateTransform();
}

void TEntActOfInfamy::CreateProgressDisplay() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (mProgress || !table) return;
    mProgress = new TPieSprite(2, 1.0f);
    TPieSegments& pie = mProgress->Segments();
    const bool running = mState == Running;
    pie.mSegments[0].mColour = running ? TPackColour(128, 128, 128, 255) : TPackColour(0, 0, 0, 255);
    pie.mSegments[1].mColour = running ? TPackColour(255, 255, 255, 43) : TPackColour(255, 255, 255, 255);
    mProgress->SetTextureID(TResource::StrToID(kProgressTexture));
    const TVector3 at = GetPosition();
    mProgress->SetPosition(TVector3(at.x, at.y, 0.2f));
    table->Get2DWorld()->AddObject(mProgress);
    UpdateProgressDisplay();
}

void TEntActOfInfamy::ReleaseProgressDisplay() {
    if (!mProgress) return;
    // Made by the current table, or by one gone with its world.
    if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->Get2DWorld()->RemoveObject(mProgress);
    delete mProgress;
    mProgress = nullptr;
}

void TEntActOfInfamy::UpdateProgressDisplay() {
    if (!mProgress) return;
    float first = 0.0f, second = 0.0f;
    if (mState == WaitingAfterFailure) {
        first = mTotalTime - mTimeRemaining;
        second = mTimeRemaining;
    } else if (mState == Running) {
        // Until the region's information is known the whole time shows as
        // still to come.
        first = mRegion && mRegion->IsInfoKnown() ? std::max(mTimeRemaining, 0.0f) : 0.0f;
        second = mTotalTime - first;
    } else {
        // The wait is over: the pie goes.
        ReleaseProgressDisplay();
        return;
    }
    TPieSegments& pie = mProgress->Segments();
    pie.mTotal += (first - pie.mSegments[0].mValue) + (second - pie.mSegments[1].mValue);
    pie.mSegments[0].mValue = first;
    pie.mSegments[1].mValue = second;
}

void TEntActOfInfamy::RemoveFromWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    // A table that has gone took the figure and the 2D world with it.
    const bool tableKept = table && table == mFigureTable;
    if (mFigure && tableKept) table->RemoveEntityModels(this);
    mFigure = nullptr;
    delete mBase;
    mBase = nullptr;
    if (mIcon && tableKept) table->Get2DWorld()->RemoveObject(mIcon);
    delete mIcon;
    mIcon = nullptr;
    ReleaseProgressDisplay();
    mFigureTable = nullptr;
}

void TEntActOfInfamy::SetReplayShown(bool shown) {
    mReplayShown = shown;
    if (!GetWorldMapTableScene()) return;
    RemoveFromWorld();
    AddToWorld();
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
    if (mBase) PlaceFigure();
}

void TEntActOfInfamy::PlaceFigure() {
    TElementClump* base = mBase->GetClump();
    if (!base) return;
    TMatrix4 place;
    TQuaternion(TVector3(0.0f, 0.0f, 1.0f), mHeading).ToRotationMatrix(&place);
    place.SetTranslate(GetPosition());
    base->SetWorldTrans(place);
    const int32_t dummy = base->GetDummyIndex("Pos_Dummy_Character");
    if (dummy >= 0) mFigure->SetPosition(DummyWorldTransform(*base, dummy).GetTranslate());
}

void TEntActOfInfamy::ProcessFigure(float seconds) {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (mFigureTable && table != mFigureTable) {
        // The table that went took the models and its worlds with it.
        mFigure = nullptr;
        mFigureTable = nullptr;
        delete mBase;
        mBase = nullptr;
        delete mIcon;
        mIcon = nullptr;
        delete mProgress;
        mProgress = nullptr;
    }
    if (!table) {
        ReleaseProgressDisplay();
        return;
    }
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
    // The running acts' blips of a style flash together, by real time.
    if (mFigure && mBuiltForOverview && mState == Running)
        FlashActBlipRenderState(description && description->mBlipStyle == TEntActOfInfamyDescription::BlipObjective
                                    ? ActBlipObjective
                                    : ActBlipNormal,
                                GetRealTimeTimer().GetFrameTimeSeconds());
}

/*
 * Builds and places the pedestals under the figures of the world-map table. TFigureBase reads its
 * entity's place and orientation, stands its own clump there and moves the entity's clump onto the
 * pedestal's dummy. TGuiFigureStack repeats that step up a column: the dummy of each pedestal
 * gives the start of the next, and the last one carries the figure. Its SetPosition reads the
 * pedestals' current orientation, so a stack is turned first and positioned afterwards.
 */
#include "DravexGame/WorldMap/FigureBase.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/WorldMap/TableWorld.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kCharacterDummy = "Pos_Dummy_Character";

TMatrix4 PlaceTransform(const TQuaternion& orientation, const TVector3& position) {
    TMatrix4 transform;
    orientation.ToRotationMatrix(&transform);
    transform.SetTranslate(position);
    return transform;
}

} // namespace

TMatrix4 DummyWorldTransform(const TElementClump& clump, int32_t dummy) {
    TMatrix4 local;
    clump.MakeDummyTransform(dummy, local);
    TMatrix4 world;
    // The dummy's own transform applies first and the clump's world transform second; swapped, the
    // dummy's offset would not turn with the clump.
    world.SetMul(local, clump.GetWorldTrans());
    return world;
}

// --- The pedestal of one entity ---

TFigureBase::TFigureBase(TEntity* entity, const char* modelName) : mEntity(entity), mClump(LoadClump(modelName)) {
    Place();
    AddToTableWorld(mClump);
    if (TElementClump* figure = entity ? entity->GetClump() : nullptr) mClump->SetLighting(figure->GetLighting());
}

TFigureBase::~TFigureBase() { RemoveFromWorld(); }

void TFigureBase::Place() {
    if (!mClump || !mEntity) return;
    mClump->SetWorldTrans(PlaceTransform(mEntity->GetOrientation(), mEntity->GetPosition()));
    const int32_t dummy = mClump->GetDummyIndex(kCharacterDummy);
    TElementClump* figure = mEntity->GetClump();
    // Without the dummy the entity places its own clump; the qualified call runs TEntity's version
    // and bypasses an override. With a dummy but no entity clump, only the pedestal moves.
    if (dummy >= 0 && figure)
        figure->SetWorldTrans(DummyWorldTransform(*mClump, dummy));
    else if (dummy < 0)
        mEntity->TEntity::UpdateTransform();
}

void TFigureBase::RemoveFromWorld() {
    if (!mClump) return;
    TakeFromTableWorld(mClump);
    delete mClump;
    // Cleared because the destructor calls this again after an explicit removal.
    mClump = nullptr;
}

// --- The figure stack ---

void TFigureStackModel::OnMouseButtonDown(int button) {
    if (button == 0 && mCommand) mCommand->Execute();
}

TGuiFigureStack::TGuiFigureStack(TGui3DScene* scene, uint32_t minionDescriptionID, TCommand* command, int32_t count)
    : mCommand(command), mMinionID(minionDescriptionID) {
    auto makeModel = [&](TElementClump* clump, int32_t pickMode) {
        TGui3DModel* model = command ? new TFigureStackModel(scene, clump, command) : new TGui3DModel(scene, clump, "");
        model->SetPickMode(command ? pickMode : TGui3DModel::PickNone);
        AddModel(model);
        return model;
    };
    TEntityDescription* minion = FindEntityDescription(minionDescriptionID);
    TElementClump* figure = minion ? minion->LoadModel(nullptr) : nullptr;
    // An empty clump stands in for a missing description or model, so the placing methods can use
    // mFigure unchecked.
    if (!figure) figure = new TElementClump;
    mFigure = makeModel(figure, TGui3DModel::PickableFirstFlag);
    for (int32_t i = 0; i < count; ++i) {
        mPedestals.push_back(makeModel(LoadClump(kMinionPedestalModel), TGui3DModel::Pickable));
    }
}

TGuiFigureStack::~TGuiFigureStack() {
    // The group's destructor releases the models after this body: they must
    // not run the command any more.
    for (TGui3DModel* model : GetModels()) model->SetPickMode(TGui3DModel::PickNone);
    // The stack models share this one pointer without owning it, so it is deleted only here.
    delete mCommand;
    mCommand = nullptr;
}

void TGuiFigureStack::SetPosition(const TVector3& position) {
    TVector3 point = position;
    if (!mPedestals.empty()) {
        const TGui3DModel* first = mPedestals.front();
        const TElementClump* clump = first->GetClump();
        const TVector3 half = (clump->GetBoundsMax() - clump->GetBoundsMin()) * 0.5f;
        const TVector3 x = first->GetOrientation() * TVector3(half.x, 0.0f, 0.0f);
        const TVector3 y = first->GetOrientation() * TVector3(0.0f, half.y, 0.0f);
        // Half the width is turned with the pedestal and its height taken: a half width of 1
        // tilted by 30 degrees lifts the column by 0.5, an upright one by 0.
        point.z += std::max(std::fabs(x.z), std::fabs(y.z));
    }
    for (TGui3DModel* pedestal : mPedestals) {
        pedestal->SetPosition(point);
        const int32_t dummy = pedestal->GetClump()->GetDummyIndex(kCharacterDummy);
        // Read after the pedestal has moved. With dummies 0.3 up, two upright pedestals stand at 0
        // and 0.3 and the figure at 0.6.
        if (dummy >= 0) point = DummyWorldTransform(*pedestal->GetClump(), dummy).GetTranslate();
    }
    mFigure->SetPosition(point);
}

void TGuiFigureStack::SetOrientation(const TQuaternion& orientation) {
    TQuaternion current = orientation;
    for (TGui3DModel* pedestal : mPedestals) {
        pedestal->SetOrientation(current);
        const int32_t dummy = pedestal->GetClump()->GetDummyIndex(kCharacterDummy);
        // Turns add up: dummies turned by 10 degrees leave the figure on two pedestals turned by
        // 20.
        if (dummy >= 0) current.FromRotationMatrix(DummyWorldTransform(*pedestal->GetClump(), dummy));
    }
    mFigure->SetOrientation(current);
}

TVector3 TGuiFigureStack::GetStackPosition() const {
    return GetModels().empty() ? TVector3(0.0f, 0.0f, 0.0f) : GetModels().front()->GetPosition();
}

/*
 * Keeps one figurine for each minion in training, keyed by entity ID, and moves it along a line
 * between two boxes as the training progresses. Each Update collects the IDs that still qualify,
 * creates figures where needed, walks them, then drops those whose ID was not collected. A figure
 * stores the minion's ID, not a pointer, and looks the minion up again when clicked.
 */
#include "DravexGame/GUI/TrainingFigures.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The two training orders.
constexpr int32_t kTrainingOrderTypes[] = {64, 13};
// Where the way starts and ends in the frames of the two boxes.
const TVector3 kWayStart(-5.5f, 0.0f, 0.0f);
const TVector3 kWayEnd(3.5f, 0.0f, 0.0f);
// A figurine walks at most this many table units a second.
constexpr float kWalkSpeed = 2.0f;

bool IsAtTraining(const TEntMinion& minion) {
    const TMinionOrder* order = minion.GetOrder();
    if (!order) return false;
    return std::find(std::begin(kTrainingOrderTypes), std::end(kTrainingOrderTypes), order->GetOrderType()) !=
           std::end(kTrainingOrderTypes);
}

// The advancement slot (description 100 + slot) the minion trains for, -1
// when none.
int32_t TrainingTarget(const TEntMinion& minion) {
    const TMinionAdvancementTree& tree = GetMinionAdvancementTree();
    // Slot 0 is never tried, and the lowest matching slot wins.
    for (int32_t slot = 1; slot < kAdvancementSlotCount; ++slot)
        if (tree.IsAdvancingTo(&minion, slot)) return slot;
    return -1;
}

} // namespace

TTrainingFigure::TTrainingFigure(TGui3DScene* scene, TElementClump* clump, uint32_t minionID, const TVector3& start,
                                 const TVector3& end)
    : TGui3DModel(scene, clump, ""), mMinionID(minionID), mStart(start), mWay(end - start) {
    SetPosition(start);
    // The angle is measured from +y, so a way along +y needs no turn and one along +x gives 90
    // degrees, applied as -90 about z.
    const float heading = std::atan2(mWay.x, mWay.y);
    SetOrientation(TQuaternion(TVector3(0.0f, 0.0f, 1.0f), -heading));
}

void TTrainingFigure::Walk(float progress, float frameSeconds) {
    // The added 5 puts the aim a little along the way even at progress 0: 5 / 105 is about 0.05,
    // progress 50 gives 0.52 and 100 gives exactly 1.
    const float share = (std::clamp(progress, 0.0f, 100.0f) + 5.0f) / 105.0f;
    const TVector3 aim = mStart + mWay * share;
    TVector3 step = aim - GetPosition();
    const float length = step.GetLen();
    const float most = kWalkSpeed * frameSeconds;
    // Shortens the step to the frame's limit, 0.1 units for 0.05 seconds; a shorter step is taken
    // whole and lands on the aim. The test for a positive length guards the division.
    if (length > most && length > 0.0f) step = step * (most / length);
    SetPosition(GetPosition() + step);
}

void TTrainingFigure::OnMouseButtonDown(int button) {
    if (button != 0) return;
    TEntity* minion = FindEntity(mMinionID);
    TWorldGuiController* controller = GetGameGuiController();
    // The minion may have gone since the last Update, so both are checked before any screen
    // closes.
    if (!minion || !controller) return;
    // No member of the figure is read from here on. Keep it so, since closing the screens may take
    // the figure with them.
    controller->PopToUIState(&GetDefaultUIState());
    controller->GetCamera().FocusOnPoint(minion->GetPosition());
    if (TSelectionManager* selection = GetSelectionManager()) {
        selection->DeselectAll();
        selection->Select(minion, false);
    }
}

void TTrainingFigures::Update(TGui3DScene* scene, TPlayer& player, const TBoxPositionFinder& boxes,
                              float frameSeconds) {
    std::set<uint32_t> training;
    for (TEntity* entity : GetInstancesOfType(ET_Minion)) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        if (!minion || minion->GetPlayer() != &player || !minion->IsActive() || !minion->IsCounted() ||
            !minion->IsInGame() || !IsAtTraining(*minion))
            continue;
        const int32_t target = TrainingTarget(*minion);
        const int32_t type = GetMinionTypeIndexOfDescriptionID(minion->GetDescription()->GetDescriptionID());
        const int32_t targetType =
            target < 0 ? -1 : GetMinionTypeIndexOfDescriptionID(kFirstMinionDescription + uint32_t(target));
        TVector3 from, to;
        // A minion without a target type or without a box at either end is not collected, so a
        // figure it already has is removed below.
        if (targetType < 0 || !boxes(type, from) || !boxes(targetType, to)) continue;
        const uint32_t id = minion->GetEntityID();
        training.insert(id);
        // A reference into the map: a new ID starts as null and is filled in place. The box
        // positions count only at creation, so an existing figure keeps its first way. Boxes at x
        // = 0 and 20 give a way from -5.5 to 23.5.
        TTrainingFigure*& figure = mFigures[id];
        if (!figure) {
            TElementClump* clump = minion->GetDescription()->LoadModel(nullptr);
            // An empty clump stands in when the model does not load, so the figure still exists
            // and walks.
            figure = new TTrainingFigure(scene, clump ? clump : new TElementClump, id, from + kWayStart, to + kWayEnd);
        }
        figure->Walk(GetMinionAdvancementTree().GetProgressTowards(minion, target), frameSeconds);
    }
    for (auto it = mFigures.begin(); it != mFigures.end();) {
        if (training.count(it->first)) {
            ++it;
            continue;
        }
        // Taken out of the scene before its pointer is dropped; the map itself deletes no figure.
        // erase returns the next entry, which keeps the loop valid.
        it->second->RemoveFromScene();
        it = mFigures.erase(it);
    }
}

// Also run by the destructor, so the figures must still exist when this object is destroyed.
void TTrainingFigures::Clear() {
    for (auto& [id, figure] : mFigures) figure->RemoveFromScene();
    mFigures.clear();
}

// The pointer is good only until an Update or Clear drops the figure.
const TTrainingFigure* TTrainingFigures::Find(uint32_t minionID) const {
    auto found = mFigures.find(minionID);
    return found == mFigures.end() ? nullptr : found->second;
}

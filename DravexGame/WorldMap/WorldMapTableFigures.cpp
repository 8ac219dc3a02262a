// The minion figures standing on the world-map table's regions: one figure
// stack a minion kind present in the region, and the falling figures of
// minions lost there.
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RollingFigure.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/WorldMap/WorldRegion.h"

#include <numbers>

namespace {

constexpr uint32_t kRollingFigureDescription = 50023;

// A figure's click: the world-map states show the figure's minions.
class TFigureClickCommand : public TCommand {
public:
    explicit TFigureClickCommand(TEntWorldRegion* region) : mRegion(region) {}
    // Set after construction, because the figure's constructor takes the command and so the
    // command has to exist first. Until then Execute does nothing.
    void SetFigure(TGuiFigureStack* figure) { mFigure = figure; }
    void Execute() override {
        // Kept until the message is handled, after the click's frame; the
        // figure's kind and place are read now, as the figures may be
        // rebuilt before then.
        static TWorldMapFigureRequest s_Click;
        TWorldGuiController* controller = GetGameGuiController();
        if (!controller || !mFigure) return;
        s_Click.mFigure = mFigure;
        s_Click.mRegion = mRegion;
        s_Click.mDescriptionID = mFigure->GetMinionDescriptionID();
        s_Click.mPosition = mFigure->GetStackPosition();
        controller->SendUserMessage(UserWorldMapShowMinion, &s_Click);
    }

private:
    TEntWorldRegion* mRegion;
    TGuiFigureStack* mFigure = nullptr;
};

// GetFigureSlots returns a reference to this for a region without an entry, so it has to outlive
// the call.
const std::vector<TGuiFigureStack*> kNoSlots;

} // namespace

// Picks the slot of a minion kind: its own if it has a figure, else the last empty one, else a new
// one at the end. With slots A, empty, empty, B, kind A gets 0 and a new kind C gets 2; with A, B
// and no gap, C gets 2 by growing the list. Growing can move the elements, so an index is returned
// and not a pointer.
int32_t TWorldMapTableScene::ChooseFigureSlot(std::vector<TGuiFigureStack*>& slots, uint32_t descriptionID) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && slots[i]->GetMinionDescriptionID() == descriptionID) return int32_t(i);
    for (size_t i = slots.size(); i-- > 0;)
        if (!slots[i]) return int32_t(i);
    slots.push_back(nullptr);
    return int32_t(slots.size() - 1);
}

// Brings the region's figures in line with its minion counts in two passes: figures that should no
// longer stand are deleted, then one is built anew for each kind present. A kind that stays keeps
// its slot, and so its place on the table.
void TWorldMapTableScene::RefreshRegion(TEntWorldRegion* region) {
    if (!region) return;
    std::vector<TGuiFigureStack*>& slots = mFigureSlots[region];
    const bool show = mDisplayFlags[ShowMinions];
    for (TGuiFigureStack*& figure : slots) {
        // With the minion display off every figure fails this test and is deleted. The emptied
        // slots stay in the list for ChooseFigureSlot to reuse.
        if (!figure || (show && region->GetPresentCount(figure->GetMinionDescriptionID()) > 0)) continue;
        delete figure;
        figure = nullptr;
    }
    if (!show) return;
    const int32_t index = int32_t(region->GetDescription()->GetDescriptionID() - kFirstRegionID);
    TMissionMiniGameFadeLighting* light = GetRegionLight(index);
    const bool tutorial = GetWorldGrid().IsTutorialLevel();
    for (const auto& [descriptionID, state] : region->GetMinionStates()) {
        if (state.mPresent <= 0) continue;
        const int32_t slot = ChooseFigureSlot(slots, descriptionID);
        // The slot holds either the kind's old figure or null, and deleting null does nothing. The
        // old figure has to go before its pointer is overwritten below.
        delete slots[size_t(slot)];
        // On the tutorial level the figures get no command, so clicks on them send no message.
        TFigureClickCommand* click = tutorial ? nullptr : new TFigureClickCommand(region);
        auto* figure = new TGuiFigureStack(this, descriptionID, click, state.mPresent);
        if (click) click->SetFigure(figure);
        // Places count from 1 and slots from 0: slot 0 stands at position 1.
        figure->SetPosition(region->GetMinionPosition(slot + 1));
        figure->SetOrientation(TQuaternion(TVector3(0.0f, 0.0f, 1.0f), float(std::numbers::pi)));
        if (light) figure->SetLighting(light);
        slots[size_t(slot)] = figure;
    }
}

void TWorldMapTableScene::SpawnDeathFigure(uint32_t descriptionID, TEntWorldRegion* region) {
    if (!region) return;
    // The slot only gives the place where the figure falls: that of the kind's standing figure, or
    // the one it would take. Nothing is stored in it, though the list may gain an empty slot.
    const int32_t slot = ChooseFigureSlot(mFigureSlots[region], descriptionID);
    TEntity* entity = CreateEntity(kRollingFigureDescription, region->GetMinionPosition(slot + 1), kIdentityOrientation,
                                   NewEntityID());
    auto* figure = dynamic_cast<TEntRollingFigure*>(entity);
    if (!figure) {
        // An entity of another type is of no use here and is destroyed, so that it does not stay
        // on the table.
        if (entity) entity->Destroy();
        return;
    }
    TGameSession* session = GetGameSession();
    figure->Setup(session ? session->GetLocalPlayer() : nullptr, descriptionID);
}

const std::vector<TGuiFigureStack*>& TWorldMapTableScene::GetFigureSlots(const TEntWorldRegion* region) const {
    auto found = mFigureSlots.find(region);
    return found == mFigureSlots.end() ? kNoSlots : found->second;
}

void TWorldMapTableScene::DeleteFigures(const TEntWorldRegion* region) {
    for (auto it = mFigureSlots.begin(); it != mFigureSlots.end();) {
        // A null region matches every entry, which clears the whole table.
        if (region && it->first != region) {
            ++it;
            continue;
        }
        for (TGuiFigureStack* figure : it->second) delete figure;
        // erase returns the next entry, so the loop must not step again after it. The slot order
        // goes with the entry, unlike in RefreshRegion.
        it = mFigureSlots.erase(it);
    }
}

// --- Through the scene when it exists ---

void RefreshRegion(TEntWorldRegion* region) {
    if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->RefreshRegion(region);
}

// The scene's method takes the same two arguments in the opposite order.
void SpawnDeathFigure(TEntWorldRegion* region, uint32_t descriptionID) {
    if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->SpawnDeathFigure(descriptionID, region);
}

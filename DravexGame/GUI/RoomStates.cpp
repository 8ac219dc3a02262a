/*
 * Runs the two interface states in which the player picks a room type and paints the room's
 * squares. Both work on the one plan held by the controller: clicks and drags become inclusive
 * grid rectangles, which Paint hands over tile by tile, and messages confirm, cancel or delete the
 * result through FinishRoomPlan. A site to be edited has to be loaded with PrepareBuildRoom before
 * the build state is entered, because Enter takes the order to hold from the plan. Finishing comes
 * before popping, so that Exit finds an empty plan and does not cancel the work just confirmed.
 */
#include "DravexGame/GUI/RoomStates.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnSound/Managers/SfxManager.h"

#include <algorithm>

namespace {

// Highlighting and painting pick the square at this same height, so the marked square is the one
// that gets painted.
constexpr float kPaintHeight = 3.0f;

// Null when there is no controller or it is of another class; callers test for it.
TGameGuiController* Controller() { return dynamic_cast<TGameGuiController*>(GetGameGuiController()); }

// Column and row may be used only after a true result, since callers pass them in unset.
bool SquareUnderCursor(int& column, int& row) {
    TWorldGuiController* controller = GetGameGuiController();
    return controller && controller->GetGridSquareAtHeight(column, row, kPaintHeight);
}

// A room may go on the square: it is free ground no site past planning
// holds.
bool Buildable(int column, int row) {
    TGridTile* tile = HasWorldGrid() ? GetWorldGrid().GetTile(column, row) : nullptr;
    return tile && !(tile->mFlags & TileFlagSitePastPlanning) && tile->IsWalkable();
}

void ClearIndicators() {
    if (!HasSelectionManager()) return;
    for (int set = 0; set < 3; ++set) GetSelectionManager()->GetIndicatorSet(set).Clear();
}

// Sets 0 and 2 for buildable and other squares; unpainting marks the
// buildable ones in set 2 and the others in set 1.
void Highlight(int x0, int x1, int y0, int y1, bool unpaint) {
    if (!HasSelectionManager()) return;
    // Clears the marks of the last call first, or a shrinking rectangle would leave its old
    // squares lit.
    ClearIndicators();
    for (int row = y0; row <= y1; ++row)
        for (int column = x0; column <= x1; ++column) {
            const bool buildable = Buildable(column, row);
            const int set = unpaint ? (buildable ? 2 : 1) : (buildable ? 0 : 2);
            GetSelectionManager()->GetIndicatorSet(set).AddTile(column, row);
        }
}

void Paint(int x0, int x1, int y0, int y1, bool remove) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || !HasWorldGrid()) return;
    // The bounds are inclusive: (2, 2) to (4, 3) makes six calls. Each tile is judged alone, so a
    // refused tile does not stop the others.
    for (int row = y0; row <= y1; ++row)
        for (int column = x0; column <= x1; ++column) controller->PaintRoomPlanTile(column, row, remove);
    SfxManager.Play("gui", "select", "place");
    // Done once after the loop, as PaintRoomPlanTile changes single tiles without re-tiling the
    // area.
    GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
    TracewellDebugPrintf("Room plan: %s (%d, %d) to (%d, %d), %d squares\n", remove ? "unpainted" : "painted", x0, y0,
                         x1, y1, int(controller->GetRoomPlan().GetSquares().size()));
}

int CursorLabel(const TImageSet* set, int index) {
    static const char* const names[3] = {"Cursor_BuildRoom_Unpaint_Default_01", "Cursor_BuildRoom_Unpaint_Pressed_01",
                                         "Cursor_BuildRoom_Unpaint_NoGo_01"};
    // An index outside 0 to 2 falls back to the first name, and a missing image set gives
    // NotFound.
    return set ? set->GetLabelID(names[index < 0 || index > 2 ? 0 : index]) : TImageSet::NotFound;
}

class TPaintSquareAction : public TClickAction {
public:
    explicit TPaintSquareAction(bool remove) : mRemove(remove) {}
    int GetCursor(int index, const TImageSet* set) override { return CursorLabel(set, index); }
    void Update(bool) override {
        int column, row;
        if (SquareUnderCursor(column, row))
            Highlight(column, column, row, row, false);
        else
            ClearIndicators();
    }
    void Execute(TWorldGuiController*) override {
        // The square is looked up again here and not taken from the last Update.
        int column, row;
        if (SquareUnderCursor(column, row)) Paint(column, column, row, row, mRemove);
    }

private:
    bool mRemove;
};

class TPaintRectangleAction : public TDragAction {
public:
    explicit TPaintRectangleAction(bool remove) : mRemove(remove) {}
    int GetCursor(int, const TImageSet*) override { return TImageSet::NotFound; }
    void Update(bool) override {
        int x0, x1, y0, y1;
        if (Rectangle(x0, x1, y0, y1))
            Highlight(x0, x1, y0, y1, mRemove);
        else
            ClearIndicators();
    }
    void Execute(TWorldGuiController*) override {
        int x0, x1, y0, y1;
        if (Rectangle(x0, x1, y0, y1)) Paint(x0, x1, y0, y1, mRemove);
    }

private:
    // From where the button's drag began to the square under the cursor.
    bool Rectangle(int& x0, int& x1, int& y0, int& y1) {
        TWorldGuiController* controller = GetGameGuiController();
        int column, row;
        if (!controller || !SquareUnderCursor(column, row)) return false;
        // Button 1 unpaints and button 0 paints, matching GetDragAction; reading the other tracker
        // would start the rectangle at the wrong press.
        const TCursorRecord* press = controller->GetTracker(mRemove ? 1 : 0).GetPressRecord();
        // A negative coordinate means the press has no grid square, so there is no rectangle to
        // mark or paint.
        if (press->mGridX < 0 || press->mGridY < 0) return false;
        // Sorting the corners lets the drag run in any direction: a press at (6, 2) with the
        // cursor at (3, 5) gives columns 3 to 6 and rows 2 to 5.
        x0 = std::min(column, int(press->mGridX));
        x1 = std::max(column, int(press->mGridX));
        y0 = std::min(row, int(press->mGridY));
        y1 = std::max(row, int(press->mGridY));
        return true;
    }
    bool mRemove;
};

// The states hand out pointers to these shared actions, so they must outlive every click. They
// hold nothing but the paint or unpaint choice.
TPaintSquareAction gPaintSquare(false);
TPaintSquareAction gUnpaintSquare(true);
TPaintRectangleAction gPaintRectangle(false);
TPaintRectangleAction gUnpaintRectangle(true);

TRoomPlan* Plan() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? &controller->GetRoomPlan() : nullptr;
}

// Type and data are written only when the result is true. The message ID is checked before the
// static cast, which would otherwise be applied to another message class.
bool IsUser(TGuiMessage* message, uint32_t& type, void*& data) {
    if (!message || message->GetMessageID() != TGuiUserMessage::Type) return false;
    auto* user = static_cast<TGuiUserMessage*>(message);
    type = user->GetUserMessageID();
    data = user->GetUserData();
    return true;
}

} // namespace

// --- Preparations of the shared handler ---

void PrepareRoomTypes(TPatternSet* resource) {
    if (TGameGuiController* controller = Controller())
        if (TRoomTypesPane* pane = controller->GetRoomTypesDialog()) pane->SetFilter(resource);
    SetPlacingFilter(TEntityDescriptionList::CategoryFurniture, resource, resource);
}

void PrepareBuildRoom(TEntBuildOrder* site) {
    TRoomPlan* plan = Plan();
    if (!plan) return;
    // A null site still goes through the setter, so an order left from before is let go and, if
    // hidden, shown again.
    plan->SetBuildOrder(site);
    if (!site) return;
    // Has to follow SetBuildOrder, which clears the hidden flag when the order changes; the other
    // way round the former order would be hidden.
    plan->HideBuildOrder();
    SetPlacingFilter(TEntityDescriptionList::CategoryFurniture, site->GetRoomDescriptionPatternSet(),
                     site->GetRoomPatternSet());
}

// --- "BuildRoom" ---

uint32_t TBuildRoomState::GetStateID() const {
    static const uint32_t id = StrToID("BuildRoom");
    return id;
}

void TBuildRoomState::Enter(int) {
    TGameGuiController* controller = Controller();
    TRoomPlan* plan = Plan();
    RoomConstructionDialog* dialog = controller ? controller->GetRoomConstructionDialog() : nullptr;
    if (dialog) {
        dialog->SetRoomPlan(plan);
        dialog->Slide(false);
    }
    PostGameEvent(TGameEvent(EVENT_BUILDROOM_DIALOG));
    if (TDescriptionListPane* fixtures = GetPlacingObjectState().GetFixtureTypesDialog(); fixtures && controller)
        fixtures->Bind(&controller->GetDescriptionList());
    TEntBuildOrder* site = plan ? plan->GetBuildOrder() : nullptr;
    // The hold keeps the order back while its squares change. For a site in phase 0,
    // FinishRoomPlan releases it on confirm and on cancel.
    if (site && site->GetBuildPhase() < 5) site->HoldOrder();
}

void TBuildRoomState::Exit(int code) {
    TGameGuiController* controller = Controller();
    if (RoomConstructionDialog* dialog = controller ? controller->GetRoomConstructionDialog() : nullptr) {
        dialog->SetRoomPlan(nullptr);
        dialog->Slide(true);
    }
    TRoomPlan* plan = Plan();
    // Leaving by a pop with squares or an order still in the plan counts as a cancel. Other exit
    // codes leave the plan alone, so it survives while the room type list or furnishing is open.
    // After FinishRoomPlan the plan is empty and this does nothing.
    if (controller && plan && (code == ExitPopped || code == ExitPoppedAfterExposed) &&
        (!plan->GetSquares().empty() || plan->GetBuildOrder()))
        controller->FinishRoomPlan(TGameGuiController::FinishCancel);
    ClearIndicators();
    ResetMouseButtonTrackers();
}

void TBuildRoomState::Update() {
    TRoomPlan* plan = Plan();
    // The checks run only in a frame in which the plan was stamped, since each tile is tested
    // against the whole list of squares.
    if (!plan || (plan->GetStamp() >> 32) != TScreen::FrameNumber() || !HasWorldGrid()) return;
    std::vector<TGridTile*> tiles;
    for (const TRoomPlan::TSquare& square : plan->GetSquares()) tiles.push_back(square.mTile);
    for (TGridTile* tile : tiles) {
        if (!(tile->mFlags & TileFlagPlannedSite)) continue;
        auto* block = dynamic_cast<TEntScenery*>(tile->mBuildingBlock);
        if (!block) continue;
        const int check = GetWorldGrid().CheckFloorPlanTile(tile, tiles);
        // Checks 0 and 3 both give status 8, as a missing entrance does not stop an order; a check
        // of 1 gives status 9.
        block->SetStatus(check != 0 && check != 3 ? 9 : 8);
        tile->RefreshSceneryStates();
    }
}

TClickActionChoice TBuildRoomState::GetClickAction(int button) {
    int column, row;
    const bool onGrid = SquareUnderCursor(column, row);
    // The action is returned off the grid as well, with the second field telling whether a square
    // is under the cursor.
    if (button == 0) return {&gPaintSquare, onGrid};
    if (button == 1) return {&gUnpaintSquare, onGrid};
    return {&GetNullClickAction(), true};
}

// Double clicks get the null action for every button, so they paint nothing.
TClickActionChoice TBuildRoomState::GetDoubleClickAction(int) { return {&GetNullClickAction(), true}; }

TClickActionChoice TBuildRoomState::GetDragAction(int button) {
    int column, row;
    const bool onGrid = SquareUnderCursor(column, row);
    if (button == 0) return {&gPaintRectangle, onGrid};
    if (button == 1) return {&gUnpaintRectangle, onGrid};
    // Buttons other than the two painting ones keep the drag behaviour of the base state.
    return TUIState::GetDragAction(button);
}

bool TBuildRoomState::HandleMessage(TGuiMessage* message) {
    uint32_t type = 0;
    void* data = nullptr;
    TGameGuiController* controller = Controller();
    TRoomPlan* plan = Plan();
    if (!IsUser(message, type, data) || !controller || !plan) return HandleUIStateMessage(message);
    switch (type) {
    // No explicit cancel is needed: the pop runs Exit, which gives up whatever the plan still
    // holds.
    case UserBack: controller->PopUIState(); return false;
    case UserAccept: {
        // Remembered before finishing, because FinishRoomPlan empties the plan; the tile is then
        // the way back to the order.
        TGridTile* first = plan->GetSquares().empty() ? nullptr : plan->GetSquares().front().mTile;
        controller->FinishRoomPlan(TGameGuiController::FinishConfirm);
        PostGameEvent(TGameEvent(EVENT_UI_ORDER_BUILDROOM));
        controller->PopUIState();
        controller->SetMousePosition(TVector2(0.5f, 0.5f));
        if (TEntity* site = first ? FindBuildOrderForTile(first) : nullptr) {
            // Static so that the pointer sent with the message stays valid after this handler
            // returns. The next accepted room overwrites it.
            static TRoomContextRequest request;
            request = {site, nullptr, nullptr};
            controller->SendUserMessage(UserRoomContextMenu, &request);
        }
        return false;
    }
    case UserChangeRoomType:
        PrepareRoomTypes(plan->GetRoomResource());
        controller->PushUIState(&GetRoomTypesState(), -1);
        return false;
    case UserFurnishRoom: {
        // The description may be missing, in which case the first filter is null.
        TEntRoomDescription* room = plan->GetRoomDescription();
        SetPlacingFilter(TEntityDescriptionList::CategoryFurniture, room ? room->GetPatternSet() : nullptr,
                         plan->GetRoomResource());
        controller->PushUIState(&GetPlacingObjectState(), -1);
        return false;
    }
    case UserDeleteRoomSite:
        // Acts only when the message names the order being edited; a null pointer or another site
        // is ignored.
        if (data && data == static_cast<void*>(plan->GetBuildOrder())) {
            controller->FinishRoomPlan(TGameGuiController::FinishDelete);
            controller->PopUIState();
        }
        return false;
    default: return HandleUIStateMessage(message);
    }
}

// One instance serves the whole program, and TRoomTypesState compares its address to learn whether
// room painting lies beneath the type list.
TBuildRoomState& GetBuildRoomState() {
    static TBuildRoomState state;
    return state;
}

// --- "RoomTypes" ---

uint32_t TRoomTypesState::GetStateID() const {
    static const uint32_t id = StrToID("RoomTypes");
    return id;
}

void TRoomTypesState::Enter(int) {
    TGameGuiController* controller = Controller();
    if (TRoomTypesPane* pane = controller ? controller->GetRoomTypesDialog() : nullptr) {
        // The pane gets its plan before it slides in, and Exit takes the plan away only after
        // telling it to slide out.
        pane->SetRoomPlan(&controller->GetRoomPlan());
        pane->Slide(false);
    }
}

void TRoomTypesState::Exit(int) {
    TGameGuiController* controller = Controller();
    if (TRoomTypesPane* pane = controller ? controller->GetRoomTypesDialog() : nullptr) {
        pane->Slide(true);
        pane->SetRoomPlan(nullptr);
    }
    ResetMouseButtonTrackers();
}

// Clicks in the world act as in the default state while the type list is open.
TClickActionChoice TRoomTypesState::GetClickAction(int button) { return GetDefaultUIState().GetClickAction(button); }

bool TRoomTypesState::HandleMessage(TGuiMessage* message) {
    uint32_t type = 0;
    void* data = nullptr;
    TWorldGuiController* controller = GetGameGuiController();
    if (!IsUser(message, type, data) || !controller) return HandleUIStateMessage(message);
    if (type == UserCancel) {
        controller->PopUIState();
        return false;
    }
    if (type != UserRoomTypeChosen) return HandleUIStateMessage(message);
    const int top = controller->GetTopUIStateIndex();
    // With the top at index 2, index 1 is examined. If painting lies there, popping the list
    // returns to the plan in progress; otherwise any old order is dropped and painting is opened.
    // Testing top > 0 first keeps the index from going below zero.
    if (top > 0 && controller->GetUIState(top - 1) == &GetBuildRoomState()) {
        controller->PopUIState();
    } else {
        PrepareBuildRoom(nullptr);
        controller->PushUIState(&GetBuildRoomState(), top);
    }
    return false;
}

TRoomTypesState& GetRoomTypesState() {
    static TRoomTypesState state;
    return state;
}

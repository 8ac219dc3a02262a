/*
 * Supplies the default behaviour of a UI state, the shared handler for the GUI user messages that
 * open and close screens, and part of the bottom in-game state. A message reaches the top state's
 * HandleMessage, and the base version hands it to HandleUIStateMessage, which pops the top state
 * or toggles a screen above the default one. The default state first takes back and focus requests
 * for itself and passes the rest on. False means consumed throughout, and with no in-game
 * controller registered the shared handler consumes nothing.
 */
#include "DravexGame/GUI/UIState.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/RoomStates.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"

// --- The base state ---

uint32_t TUIState::GetStateID() const {
    static const uint32_t id = StrToID("UIState");
    return id;
}

// The null action is a real object and is marked enabled, so callers can run the base answer like
// any other choice.
TClickActionChoice TUIState::GetClickAction(int) { return {&GetNullClickAction(), true}; }

TClickActionChoice TUIState::GetDoubleClickAction(int) { return {&GetNullClickAction(), true}; }

TClickActionChoice TUIState::GetDragAction(int button) {
    if (button == 2) return {&GetCameraDragAction(), true};
    return {&GetNullDragAction(), true};
}

bool TUIState::HandleMessage(TGuiMessage* message) { return HandleUIStateMessage(message); }

namespace {

struct TCameraShortcut {
    int32_t Index;
    uint32_t Bit;
};

// ProcessKeys walks this table, so a new camera shortcut needs only a row here that pairs its
// index with its input bit.
constexpr TCameraShortcut CameraShortcuts[] = {
    {GS_ZoomIn, TWorldGuiController::InputWheelUp},
    {GS_ZoomOut, TWorldGuiController::InputWheelDown},
    {GS_MoveForwards, TWorldGuiController::InputMoveForwards},
    {GS_MoveBackwards, TWorldGuiController::InputMoveBackwards},
    {GS_MoveLeft, TWorldGuiController::InputMoveLeft},
    {GS_MoveRight, TWorldGuiController::InputMoveRight},
    {GS_LookUp, TWorldGuiController::InputLookUp},
    {GS_LookDown, TWorldGuiController::InputLookDown},
    {GS_LookLeft, TWorldGuiController::InputLookLeft},
    {GS_LookRight, TWorldGuiController::InputLookRight},
    {GS_MouseLook, TWorldGuiController::InputMouseLook},
    {GS_SlowMovement, TWorldGuiController::InputSlowMovement},
};

} // namespace

bool TUIState::ProcessKeys(TWorldGuiController* controller) {
    // Held keys must not move the camera while input is locked or while a control has the
    // keyboard, as when the player types into it.
    if (!controller || !controller->IsInputEnabled() || controller->GetKeyboardFocus()) return true;
    for (const TCameraShortcut& shortcut : CameraShortcuts)
        if (IsGameShortcutDown(shortcut.Index)) controller->SetInputFlags(shortcut.Bit);
    return true;
}

bool TUIState::IsTopState() const {
    TWorldGuiController* controller = GetGameGuiController();
    return controller && controller->GetUIState(-1) == this;
}

void ToggleState(TWorldGuiController* controller, TUIState* state) {
    // PushUIStateAbove would still pop down to the anchor and tell it that it was covered, even
    // with nothing to put over it, so a null state has to stop here.
    if (!state) return;
    TUIState* anchor = &GetDefaultUIState();
    // Only the top of the stack is compared. With Default and Research on the stack, asking for
    // the empire statistics pops Research and leaves Default and EmpireStats; asking again leaves
    // Default alone.
    if (controller->GetUIState(-1) == state)
        controller->PopToUIState(anchor);
    else
        controller->PushUIStateAbove(state, anchor);
}

// --- The shared message handler ---

namespace {

// Statistics are shown for characters, objects, large scenery and items.
bool HasEntityStatistics(TEntity* entity) {
    return entity->IsKindOf(ET_Character) || entity->IsKindOf(ET_Object) || entity->IsKindOf(ET_LargeScenery) ||
           entity->GetEntityType() == ET_Item;
}

void RequestEntityStats(TWorldGuiController* controller, TEntityStatsRequest* request) {
    if (!request || !request->mEntity || !HasEntityStatistics(request->mEntity)) return;
    TEntityStatsState& state = GetEntityStatsState();
    // When the statistics are already on top, the request closes them whichever entity it names,
    // so flags and entity are set only for an opening. They must be set before the toggle, because
    // the push calls Enter at once.
    if (!state.IsTopState()) {
        state.SetFlags(request->mFlags & TEntityStatsState::FlagFollow);
        state.SetEntity(request->mEntity, (request->mFlags & TEntityStatsState::FlagShowPanels) != 0);
    }
    ToggleState(controller, &state);
}

} // namespace

bool HandleUIStateMessage(TGuiMessage* message) {
    // True lets the message go on to the ordinary GUI handling. The ID test is also what makes the
    // cast below valid.
    if (!message || message->GetMessageID() != TGuiUserMessage::Type) return true;
    auto* user = static_cast<TGuiUserMessage*>(message);
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return true;
    const uint32_t type = user->GetUserMessageID();
    switch (type) {
    // PopUIState keeps the last state, so back is consumed here even when nothing can be popped.
    case UserBack: controller->PopUIState(); return false;
    case UserEntityStats:
        RequestEntityStats(controller, static_cast<TEntityStatsRequest*>(user->GetUserData()));
        return false;
    case UserFollowLink:
        if (auto* event = static_cast<const TGameEvent*>(user->GetUserData())) event->Show();
        return false;
    case UserWorldMap: OpenWorldMap(controller); return false;
    case UserResearch: ToggleState(controller, &GetResearchUIState()); return false;
    case UserEmpireStats: ToggleState(controller, &GetEmpireStatsUIState()); return false;
    case UserMinionManagement: ToggleState(controller, &GetMinionManagementUIState()); return false;
    case UserRoomContextMenu:
    case UserObjectContextMenu:
    case UserCharacterContextMenu:
    // The four menu types share one path: the type and its data select the state, and a null
    // result leaves the stack as it is.
    case UserTagContextMenu: ToggleState(controller, TakeContextMenuRequest(type, user->GetUserData())); return false;
    case UserChooseRoomType: {
        auto* tile = static_cast<TEntSceneryDescription*>(user->GetUserData());
        // The room types are prepared before the toggle, since opening the state enters it
        // immediately.
        PrepareRoomTypes(tile ? tile->GetPatternSet() : nullptr);
        ToggleState(controller, &GetRoomTypesState());
        return false;
    }
    case UserEditRoom:
        PrepareBuildRoom(static_cast<TEntBuildOrder*>(user->GetUserData()));
        ToggleState(controller, &GetBuildRoomState());
        return false;
    case UserInfo:
        GetInfoUIState().ReleasePage();
        ToggleState(controller, &GetInfoUIState());
        return false;
    // Types such as UserAccept or UserObjectPlaced have no shared meaning here and stay
    // unconsumed.
    default: return true;
    }
}

void ResetMouseButtonTrackers() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->ResetTrackers();
}

// --- "Default" ---

namespace {
// The user type that asks to look at an entity (the henchman pane's
// portrait button sends it with the shown character).
constexpr uint32_t kFocusOnEntity = 35;
} // namespace

uint32_t TDefaultUIState::GetStateID() const {
    static const uint32_t id = StrToID("Default");
    return id;
}

// The code is ignored, so the mixer is set again on a resume or an exposure in passing as well as
// on the first push.
void TDefaultUIState::Enter(int) { GetGameAudio().SetInGameDefaultMixer(); }

void TDefaultUIState::Exit(int) { ResetMouseButtonTrackers(); }

void TDefaultUIState::Update() { ShowNewAlertPopupIfActive(); }

// Back first drops the selection and only then leaves the game for the
// menu; a focus request (the henchman pane's portrait) flies the camera to
// its entity.
bool TDefaultUIState::HandleMessage(TGuiMessage* message) {
    if (!message || message->GetMessageID() != TGuiUserMessage::Type) return HandleUIStateMessage(message);
    auto* user = static_cast<TGuiUserMessage*>(message);
    if (user->GetUserMessageID() == UserBack) {
        TSelectionManager* selection = GetSelectionManager();
        if (selection && selection->GetFirstSelectedEntity())
            selection->DeselectAll();
        else if (TWorldGuiController* controller = GetGameGuiController())
            controller->PopUIState();
        return false;
    }
    if (user->GetUserMessageID() == kFocusOnEntity) {
        auto* entity = static_cast<TEntity*>(user->GetUserData());
        if (entity && GetGameGuiController()) GetGameCamera().FocusOnPoint(entity->GetPosition());
        return false;
    }
    return HandleUIStateMessage(message);
}

TDefaultUIState& GetDefaultUIState() {
    // There is one instance, built on first use. The stack code recognises the default state by
    // this address.
    static TDefaultUIState state;
    return state;
}

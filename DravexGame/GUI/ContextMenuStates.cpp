/*
 * Runs the context menus for characters, objects, rooms or blueprints, and tags as UI states.
 * TakeContextMenuRequest loads the clicked target into the matching singleton and returns it;
 * Enter then shows the dialog at the mouse, Update closes the menu once its target is gone, and
 * Exit hides the dialog and drops the target. Targets are reference counted, so a menu can still
 * ask its target whether it is in the game. Button presses arrive as user messages, and a handler
 * that returns false has consumed the message. Detonating a room goes through a yes/no box and a
 * separate command.
 */
#include "DravexGame/GUI/ContextMenuStates.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/RoomStates.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

// The room menu's furnishing buttons: objects, traps.
constexpr uint32_t UserFurnishWithObjects = 11, UserFurnishWithTraps = 14;

// Null for a null message as well as for one of another type, so callers need to test just the
// result.
TGuiUserMessage* AsUser(TGuiMessage* message) {
    return message && message->GetMessageID() == TGuiUserMessage::Type ? static_cast<TGuiUserMessage*>(message)
                                                                       : nullptr;
}

// Names no state to pop, so it suits a menu that is itself on top of the controller's states.
void PopSelf() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
}

void DeselectAll() {
    if (TSelectionManager* selection = GetSelectionManager()) selection->DeselectAll();
}

void FocusOn(const TEntity* entity) {
    if (entity && GetGameGuiController()) GetGameCamera().FocusOnPoint(entity->GetPosition());
}

bool InGameOnIsland(const TEntity* entity) { return entity && entity->IsActive() && entity->IsInGame(); }

void PostMenuEvent(const char* name, TEntity* entity) { PostGameEvent(TGameEvent(TEventID(name), entity, nullptr)); }

TContextDialogSet* Dialogs() { return GetContextDialogs(); }

} // namespace

// --- The shared part ---

void TContextMenuUIState::Hold(TEntity*& slot, TEntity* entity) {
    // The new reference is taken before the old one is released. If both are the same entity and
    // the slot has its last reference, the other order would destroy it before it is stored again.
    // Either side may be null.
    if (entity) entity->AddRef();
    if (slot) slot->Release();
    slot = entity;
}

bool TContextMenuUIState::HandleMessage(TGuiMessage* message) {
    if (TGuiUserMessage* user = AsUser(message)) {
        if (user->GetUserMessageID() == UserBack) {
            // Going back takes two steps while something is selected: the first message clears the
            // selection, the next closes the menu.
            TSelectionManager* selection = GetSelectionManager();
            if (selection && selection->GetFirstSelectedEntity())
                selection->DeselectAll();
            else
                PopSelf();
            return false;
        }
        if (user->GetUserMessageID() == 35) {
            // The user data is the entity itself; a null one leaves the camera where it is.
            FocusOn(static_cast<TEntity*>(user->GetUserData()));
            return false;
        }
    }
    return HandleUIStateMessage(message);
}

// --- Character ---

uint32_t TCharacterContextMenuState::GetStateID() const {
    static const uint32_t id = StrToID("CharacterContextMenu");
    return id;
}

void TCharacterContextMenuState::Enter(int code) {
    // The default state's own entry work runs first, then the selection is cleared, before the
    // dialog is filled and shown.
    GetDefaultUIState().Enter(code);
    DeselectAll();
    if (TContextDialogSet* dialogs = Dialogs()) {
        dialogs->mCharacter->SetCharacter(mCharacter);
        dialogs->mCharacter->PlaceAtMouse();
        dialogs->mCharacter->SetHidden(false);
    }
    PostMenuEvent("GUI_CHARACTER_CONTEXT_MENU", mCharacter);
}

void TCharacterContextMenuState::Exit(int) {
    if (TContextDialogSet* dialogs = Dialogs()) dialogs->mCharacter->SetHidden(true);
    // Deselecting has to come before Hold, which may release the last reference to the character.
    if (TSelectionManager* selection = GetSelectionManager(); selection && mCharacter) selection->Deselect(mCharacter);
    Hold(mCharacter, nullptr);
    ResetMouseButtonTrackers();
}

void TCharacterContextMenuState::Update() {
    ShowNewAlertPopupIfActive();
    // A character standing on a depot closes the menu too, even though it may still be active and
    // in the game.
    const bool onDepot = mCharacter && HasWorldGrid() && GetWorldGrid().GetDepotAt(mCharacter);
    if (!InGameOnIsland(mCharacter) || onDepot) PopSelf();
}

bool TCharacterContextMenuState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUser(message);
    if (user && user->GetUserMessageID() == 23 && user->GetUserData()) {
        const auto* request = static_cast<const TTagRequest*>(user->GetUserData());
        auto* agent =
            mCharacter && mCharacter->GetEntityType() == ET_Agent ? static_cast<TEntAgent*>(mCharacter) : nullptr;
        // The tag goes to the whole group only if the request asks for it and the character is an
        // agent that has a group. Otherwise just this character is tagged. Group members who are
        // not in the game are skipped.
        if (request->mGroup && agent && agent->GetGroup()) {
            for (TEntAgent* member : agent->GetGroup()->GetMembers())
                if (member && member->IsInGame()) member->SetTag(request->mTag);
        } else if (auto* character = dynamic_cast<TEntCharacter*>(mCharacter)) {
            character->SetTag(request->mTag);
        }
        return false;
    }
    // Unlike the object menu's handler, this one still passes the cancel on to the shared handler
    // after the pop.
    if (user && user->GetUserMessageID() == UserCancel) PopSelf();
    return TContextMenuUIState::HandleMessage(message);
}

// --- Object ---

uint32_t TObjectContextMenuState::GetStateID() const {
    static const uint32_t id = StrToID("ObjectContextMenu");
    return id;
}

void TObjectContextMenuState::Enter(int code) {
    GetDefaultUIState().Enter(code);
    DeselectAll();
    if (TContextDialogSet* dialogs = Dialogs()) {
        dialogs->mObject->Refresh(mObject);
        dialogs->mObject->SetHidden(false);
        dialogs->mObject->PlaceAtMouse();
        // The cast depends on the entity type check, so a null or different target gives null and
        // the security panel is left out.
        auto* object = mObject && mObject->GetEntityType() == ET_Object ? static_cast<TEntObject*>(mObject) : nullptr;
        if (object && object->GetSecurityID() != -1) {
            dialogs->mSecurity->SetObject(object);
            dialogs->mSecurity->SetHidden(false);
            dialogs->mSecurity->PlaceAtMouse();
            // The object is selected along with its security panel. A following UserBack therefore
            // clears that selection first, and it takes a second one to close the menu.
            if (TSelectionManager* selection = GetSelectionManager()) {
                selection->DeselectAll();
                selection->Select(object, false);
            }
        }
    }
    PostMenuEvent("GUI_OBJECT_CONTEXT_MENU", mObject);
}

void TObjectContextMenuState::Exit(int) {
    if (TContextDialogSet* dialogs = Dialogs()) {
        dialogs->mObject->SetHidden(true);
        // Hidden whether or not Enter showed it, since Exit does not track which kind of object
        // was open.
        dialogs->mSecurity->SetHidden(true);
    }
    Hold(mObject, nullptr);
    ResetMouseButtonTrackers();
}

void TObjectContextMenuState::Update() {
    ShowNewAlertPopupIfActive();
    if (!InGameOnIsland(mObject)) PopSelf();
}

bool TObjectContextMenuState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUser(message);
    if (user && user->GetUserMessageID() == UserCancel) {
        PopSelf();
        return false;
    }
    return TContextMenuUIState::HandleMessage(message);
}

// --- Room ---

uint32_t TRoomContextMenuState::GetStateID() const {
    // One state object answers to two IDs, depending on whether it holds a blueprint at the time
    // of the call. The ID therefore changes back to the room's once Exit has dropped the
    // blueprint.
    static const uint32_t room = StrToID("RoomContextMenu");
    static const uint32_t blueprint = StrToID("BlueprintContextMenu");
    return mBlueprint ? blueprint : room;
}

void TRoomContextMenuState::SetRoom(TEntRoom* room) {
    // Hold takes a reference to a TEntity pointer, which a TEntRoom pointer member cannot bind to.
    // The pointer goes through a local and is cast back afterwards.
    TEntity* held = mRoom;
    Hold(held, room);
    mRoom = static_cast<TEntRoom*>(held);
    RefreshTitle();
}

void TRoomContextMenuState::SetBlueprint(TEntBuildOrder* blueprint) {
    TEntity* held = mBlueprint;
    Hold(held, blueprint);
    mBlueprint = static_cast<TEntBuildOrder*>(held);
    RefreshTitle();
}

// Build phase 0 counts as not started. Pausing, resuming and reopening the blueprint depend on
// this test.
bool TRoomContextMenuState::HasUnstartedBlueprint() const { return mBlueprint && mBlueprint->GetBuildPhase() == 0; }

void TRoomContextMenuState::RefreshTitle() {
    TContextDialogSet* dialogs = Dialogs();
    if (!dialogs) return;
    // The blueprint's description wins over the room's. With neither, the caption is cleared if
    // there is a pattern set and otherwise keeps its old text.
    const TEntRoomDescription* description = nullptr;
    if (mBlueprint) description = mBlueprint->GetRoomDescription();
    if (!description && mRoom) description = mRoom->GetRoomDescription();
    if (description)
        dialogs->mRoom->mRoomName.SetCaption(description->GetShortName().GetData());
    else if (mPatternSet)
        dialogs->mRoom->mRoomName.SetCaption("");
}

void TRoomContextMenuState::Enter(int) {
    PostMenuEvent("GUI_ROOM_CONTEXT_MENU", mRoom);
    TContextDialogSet* dialogs = Dialogs();
    if (!dialogs) return;
    // A held blueprint decides the mode even when a room is held too; its pause flag picks between
    // the two blueprint modes.
    int mode = TRoomContextDialog::ModeRoom;
    if (mBlueprint)
        mode =
            mBlueprint->IsPaused() ? TRoomContextDialog::ModePausedBlueprint : TRoomContextDialog::ModeRunningBlueprint;
    dialogs->mRoom->SetMode(mode);
    dialogs->mRoom->PlaceAtMouse();
    // The setters have already refreshed the title if the dialogs existed then; this repeats it
    // before the dialog is shown.
    RefreshTitle();
    dialogs->mRoom->SetHidden(false);
}

void TRoomContextMenuState::Exit(int) {
    // Hidden first, because dropping the blueprint and then the room each refreshes the title.
    if (TContextDialogSet* dialogs = Dialogs()) dialogs->mRoom->SetHidden(true);
    SetBlueprint(nullptr);
    SetRoom(nullptr);
    ResetMouseButtonTrackers();
}

void TRoomContextMenuState::Update() {
    // Either target leaving the game closes the menu; one that is not set is ignored.
    if ((mRoom && !mRoom->IsInGame()) || (mBlueprint && !mBlueprint->IsInGame())) PopSelf();
}

void TRoomContextMenuState::Furnish(int32_t category) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return;
    // What may stand there follows the room being built, else the room.
    TPatternSet* target = mBlueprint ? mBlueprint->GetRoomDescriptionPatternSet()
                          : mRoom    ? mRoom->GetPatternSet()
                                     : nullptr;
    // A blueprint supplies both pattern sets itself. For a plain room the resource set is the one
    // that came with the request.
    TPatternSet* resource = mBlueprint ? mBlueprint->GetRoomPatternSet() : mPatternSet;
    // The filter is set before the push, while mBlueprint and mRoom are still held; leaving this
    // menu releases them.
    SetPlacingFilter(category, target, resource);
    controller->PushUIStateAbove(&GetPlacingObjectState(), &GetDefaultUIState());
}

// The room plan takes the blueprint before this menu goes, so the plan's
// reference keeps it; the painting state then replaces the menu above
// "Default", where the construction dialog offers to finish or abandon it.
void TRoomContextMenuState::ReopenBlueprint() {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || !mBlueprint) return;
    PrepareBuildRoom(mBlueprint);
    controller->PushUIStateAbove(&GetBuildRoomState(), &GetDefaultUIState());
}

void TRoomContextMenuState::AskDetonation(uint32_t roomID) {
    // One question at a time: a click while any box is open only closes
    // the menu.
    if (GetGenericYesNoBoxCount() > 0) return;
    // The room may have gone since the button was set up, in which case no question is asked.
    TEntity* room = FindEntity(roomID);
    if (!room) return;
    const char* question =
        room->GetEntityType() == ET_StrongRoom ? "MB_STRONGROOMDETONATIONQUESTION" : "MB_ROOMDETONATIONQUESTION";
    // The command is a shared singleton that keeps just the ID, so a second question would
    // overwrite the room of the first. Execute looks the room up again when the answer comes.
    GetRoomDetonateCommand().SetRoomID(roomID);
    TracewellDebugPrintf("Room context: is room %u to be detonated?\n", roomID);
    ShowGenericYesNoBox(TResource::StrToID(question), &GetRoomDetonateCommand(), nullptr, nullptr, true,
                        TResource::StrToID("MB_ROOMDETONATIONTITLE"), "");
}

// Cases that break close the menu at the end; cases that return leave that pop out. Messages not
// handled here go to HandleUIStateMessage, not to the shared menu handler, so the deselect-first
// step of UserBack does not apply to rooms.
bool TRoomContextMenuState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUser(message);
    if (!user) return HandleUIStateMessage(message);
    const bool unstarted = HasUnstartedBlueprint();
    switch (user->GetUserMessageID()) {
    case UserCancel: break;
    case UserEditRoom:
        // A message that already carries data is passed on. Without data, the request is sent
        // again to the controller with the unstarted blueprint attached. Should that message come
        // back here, this test lets it through instead of sending it round again.
        if (user->GetUserData()) return HandleUIStateMessage(message);
        if (unstarted)
            if (TWorldGuiController* controller = GetGameGuiController()) {
                TGuiUserMessage edit(controller, UserEditRoom, mBlueprint);
                controller->ProcessImmediateMessage(&edit);
            }
        return false;
    case 8:
        // Once building has started the pause flag is left alone, but the menu still closes.
        if (unstarted) mBlueprint->SetPaused(false);
        break;
    case 9:
        if (unstarted) mBlueprint->SetPaused(true);
        break;
    case 10:
        if (unstarted) {
            ReopenBlueprint();
            // Returns without the pop below, because ReopenBlueprint has already put another state
            // in this menu's place and a pop would take that one off.
            return false;
        }
        break;
    // Furnish changes the state itself, so these two cases skip the pop as well.
    case UserFurnishWithObjects: Furnish(TEntityDescriptionList::CategoryFurniture); return false;
    case UserFurnishWithTraps: Furnish(TEntityDescriptionList::CategoryTraps); return false;
    // The user data is the room's ID stored in the pointer value, not an address to read from. The
    // menu closes while the question stays open.
    case 28: AskDetonation(uint32_t(reinterpret_cast<uintptr_t>(user->GetUserData()))); break;
    case 29:
        // Takes back a pending deletion. An unknown ID, or an entity that is not a TEntRoom,
        // changes nothing.
        if (TEntity* room = FindEntity(uint32_t(reinterpret_cast<uintptr_t>(user->GetUserData()))))
            if (auto* entRoom = dynamic_cast<TEntRoom*>(room)) entRoom->SetDeletionPending(false);
        break;
    default: return HandleUIStateMessage(message);
    }
    PopSelf();
    return false;
}

void TRoomDetonateCommand::Execute() {
    // The question may have stayed open for some time, so the room is found again by ID and must
    // still be in the game.
    auto* room = dynamic_cast<TEntRoom*>(FindEntity(mRoomID));
    if (!room || !room->IsInGame()) return;
    if (room->IsSafeToDelete()) {
        // The room is only marked here; message 29 of the room menu can clear the mark again.
        room->SetDeletionPending(true);
        TracewellDebugPrintf("Room context: room %u detonated\n", mRoomID);
        return;
    }
    TracewellDebugPrintf("Room context: room %u is not safe to detonate\n", mRoomID);
    // The box has no commands attached, so it just tells the player that the room was not marked.
    CreateGenericYesNoBox(LookupString("MB_ROOMDETONATIONUNSAFE").GetData(), nullptr, nullptr, nullptr, true,
                          TResource::StrToID("MB_TITLE"), "");
}

void TRoomDetonateCommand::GetTextRepresentation(TString& text) { text = "Detonate Command"; }

// --- Tag ---

uint32_t TTagContextMenuState::GetStateID() const {
    static const uint32_t id = StrToID("TagContextMenu");
    return id;
}

void TTagContextMenuState::SetTag(TTagIcon* tag) {
    // Same order as in Hold: setting the tag already held must not release its last reference
    // first.
    if (tag) tag->AddRef();
    if (mTag) mTag->Release();
    mTag = tag;
}

void TTagContextMenuState::Enter(int code) {
    // Unlike the character and object menus, this one leaves the current selection in place.
    GetDefaultUIState().Enter(code);
    if (TContextDialogSet* dialogs = Dialogs()) {
        dialogs->mTag->PlaceAtMouse();
        dialogs->mTag->SetHidden(false);
    }
}

void TTagContextMenuState::Exit(int) {
    ResetMouseButtonTrackers();
    if (TContextDialogSet* dialogs = Dialogs()) dialogs->mTag->SetHidden(true);
    SetTag(nullptr);
}

void TTagContextMenuState::Update() {
    ShowNewAlertPopupIfActive();
    // A tag icon that is no longer shown closes the menu, even though the reference keeps the icon
    // itself alive.
    if (!mTag || !mTag->IsShown()) PopSelf();
}

TClickActionChoice TTagContextMenuState::GetClickAction(int button) {
    // Clicks in the world keep their default meaning while the tag menu is open.
    return GetDefaultUIState().GetClickAction(button);
}

TClickActionChoice TTagContextMenuState::GetDoubleClickAction(int button) {
    return GetDefaultUIState().GetDoubleClickAction(button);
}

namespace {

// The minion order that a tag's entity carries: an object's own order; a
// build order's, a room's (its deletion) or an item's as the tag resolves
// them; none otherwise.
TMinionOrder* TaggedOrder(const TTagIcon& tag) {
    if (auto* object = dynamic_cast<TEntObject*>(tag.GetEntity())) {
        TObjectOrderHandle* own = object->GetManipulationOrder();
        // An object without an order of its own gives null here and does not fall back to the
        // order the tag carries.
        return own ? own->mOrder : nullptr;
    }
    return tag.GetCarriedOrder();
}

} // namespace

bool TTagContextMenuState::FindWorker() {
    TMinionOrder* order = mTag ? TaggedOrder(*mTag) : nullptr;
    // The list must be known to have a minion before one is picked, as the pick is used directly
    // as an index.
    if (!order || order->GetAssignedMinions().empty()) return false;
    const std::vector<TEntMinion*>& minions = order->GetAssignedMinions();
    // A random choice, so asking again can lead to another of the minions on the same order.
    TEntMinion* minion = minions[size_t(PickGameRandomIndex(int(minions.size())))];
    TEntity* worker = minion;
    FocusOn(worker);
    if (TSelectionManager* selection = GetSelectionManager()) {
        selection->DeselectAll();
        selection->Select(worker, false);
    }
    return true;
}

bool TTagContextMenuState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUser(message);
    // A stopped icon's entity may already be gone: neither message acts.
    const bool live = mTag && mTag->IsShown();
    if (user) {
        switch (user->GetUserMessageID()) {
        case 34:
            // With no worker to show, the message goes on to the default state; message 35 stops
            // here whether or not the camera moved.
            if (live && FindWorker()) return false;
            break;
        case 35:
            if (live) FocusOn(mTag->GetEntity());
            return false;
        case UserCancel: PopSelf(); return false;
        default: break;
        }
    }
    // Goes to the default state and not to the shared menu handler, so a UserBack here is the
    // default state's to deal with.
    return GetDefaultUIState().HandleMessage(message);
}

// --- Singletons and requests ---

TCharacterContextMenuState& GetCharacterContextMenuState() {
    // Built on the first call and the same object from then on. CentreContextMenu relies on this
    // when it compares addresses to find out which menu is on top.
    static TCharacterContextMenuState state;
    return state;
}
TObjectContextMenuState& GetObjectContextMenuState() {
    static TObjectContextMenuState state;
    return state;
}
TRoomContextMenuState& GetRoomContextMenuState() {
    static TRoomContextMenuState state;
    return state;
}
TTagContextMenuState& GetTagContextMenuState() {
    static TTagContextMenuState state;
    return state;
}
TRoomDetonateCommand& GetRoomDetonateCommand() {
    static TRoomDetonateCommand command;
    return command;
}

// Null when the menu holds no room, as after Exit or when it was opened without one.
TEntRoom* GetContextMenuRoom() { return GetRoomContextMenuState().GetRoom(); }
TEntity* GetContextMenuObject() { return GetObjectContextMenuState().GetObject(); }

// The user type decides what data points to: a TRoomContextRequest, an entity or a tag icon. A
// menu that is already on top keeps its target and the new request's data is ignored, but its
// state is still returned. Unknown types give null.
TUIState* TakeContextMenuRequest(uint32_t userType, void* data) {
    switch (userType) {
    case UserRoomContextMenu: {
        TRoomContextMenuState& state = GetRoomContextMenuState();
        const auto* request = static_cast<const TRoomContextRequest*>(data);
        if (!state.IsTopState() && request) {
            state.SetPatternSet(request->mPatternSet);
            // A build order that is null or of another type clears the blueprint, which turns the
            // menu into a plain room menu. The assignment also removes a blueprint left from an
            // earlier request.
            state.SetBlueprint(dynamic_cast<TEntBuildOrder*>(request->mBuildOrder));
            state.SetRoom(request->mRoom);
        }
        return &state;
    }
    case UserObjectContextMenu:
        if (!GetObjectContextMenuState().IsTopState())
            GetObjectContextMenuState().SetObject(static_cast<TEntity*>(data));
        return &GetObjectContextMenuState();
    case UserCharacterContextMenu:
        if (!GetCharacterContextMenuState().IsTopState())
            GetCharacterContextMenuState().SetCharacter(static_cast<TEntity*>(data));
        return &GetCharacterContextMenuState();
    case UserTagContextMenu:
        if (!GetTagContextMenuState().IsTopState()) GetTagContextMenuState().SetTag(static_cast<TTagIcon*>(data));
        return &GetTagContextMenuState();
    default: return nullptr;
    }
}

void CentreContextMenu() {
    TWorldGuiController* controller = GetGameGuiController();
    TContextDialogSet* dialogs = controller ? GetContextDialogs() : nullptr;
    if (!dialogs) return;
    TUIState* top = controller->GetUIState(-1);
    TContextDialog* dialog = nullptr;
    // The tag menu is not among the choices, so with it on top nothing moves.
    if (top == &GetRoomContextMenuState())
        dialog = dialogs->mRoom;
    else if (top == &GetCharacterContextMenuState())
        dialog = dialogs->mCharacter;
    else if (top == &GetObjectContextMenuState())
        dialog = dialogs->mObject;
    if (!dialog) return;
    const TVector2 size = dialog->GetSize();
    // Puts the middle of the dialog at (512, 384): one of 200 by 300 gets its corner at (412,
    // 234).
    dialog->SetControlTrans(TVector2(512.0f - size.x / 2.0f, 384.0f - size.y / 2.0f), true);
}

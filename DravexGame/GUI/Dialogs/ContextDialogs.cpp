/*
 * Drives the small right-click menus of the world view. Controls are bound by name, then a layout
 * is applied; clicks come back through EventHandler, which acts on the entity, sends a numbered
 * user message or passes the click to TDialog. Returning false ends the click there. Three dialogs
 * pair a find button with a return button, flip them with SwapVisibility and reset the pair when
 * shown. One shared set owns the six dialogs: it is built on the game GUI controller at the first
 * request and has to be destroyed while that controller still exists.
 */
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/Dialogs/SecurityIDDialog.h"

#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>

// --- The base ---

void TContextDialog::BeginInitialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                     bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
}

// Offsets the pointer position by the anchor, then clamps so that the whole dialog stays on
// screen. For a 200 x 100 dialog with anchor (-0.5, -0.5) and the mouse at (50, 740), x is 50 -
// 100 = -50 and becomes 0, while y is 740 - 50 = 690 and becomes 768 - 100 = 668. Without a
// controller the mouse counts as being at (0, 0).
void TContextDialog::PlaceAtMouse() {
    const TVector2 size = GetSize();
    const TVector2 anchor = GetMouseAnchor();
    const TVector2 mouse = mParentGC ? mParentGC->GetMouseState().GetGuiPos() : TVector2(0.0f, 0.0f);
    float x = mouse.x + size.x * anchor.x, y = mouse.y + size.y * anchor.y;
    if (x <= 0.0f)
        x = 0.0f;
    else if (x >= 1024.0f - size.x)
        x = 1024.0f - size.x;
    if (y <= 0.0f)
        y = 0.0f;
    else if (y >= 768.0f - size.y)
        y = 768.0f - size.y;
    SetControlTrans(TVector2(x, y), true);
}

// The message lives on the stack, so a receiver must not keep its address. Without a parent the
// answer is true, the same as for a message nobody took.
bool TContextDialog::ReportToState(uint32_t userType, void* data, bool withSource) {
    TGuiUserMessage message(withSource ? this : nullptr, userType, data);
    return mParent ? mParent->EventHandler(&message) : true;
}

// Flips the two flags independently, so exactly one of the pair must be hidden beforehand. If both
// were visible, both would vanish.
void SwapVisibility(TControl& first, TControl& second) {
    first.SetHidden(!first.IsHidden());
    second.SetHidden(!second.IsHidden());
}

namespace {

bool IsClickFrom(TGuiMessage* message, const TControl& control) {
    return message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&control);
}

bool IsClick(TGuiMessage* message) { return message && message->GetMessageID() == TGuiButtonClickMessage::Type; }

// Gives -1 for null and for entities that are not objects, which SetObject then turns into network
// 0.
int32_t SecurityIDOf(const TEntity* object) {
    return object && object->IsKindOf(ET_Object) ? static_cast<const TEntObject*>(object)->GetSecurityID() : -1;
}

void FocusCameraOn(const TEntity* entity) {
    if (entity && GetGameGuiController()) GetGameCamera().FocusOnPoint(entity->GetPosition());
}

} // namespace

// --- Room ---

void TRoomContextDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    BeginInitialize(parent, controller, name, addToParent);
    Bind(mRoomName, "m_roomName");
    Bind(mRoomPane, "m_roomPane");
    Bind(mObjectPane, "m_objectPane");
    Bind(mObjOrRoomPane, "m_objOrRoomPane");
    Bind(mObjects, "m_objects");
    Bind(mTraps, "m_traps");
    Bind(mStartConstruction, "m_startConstruction");
    Bind(mPauseConstruction, "m_pauseConstruction");
    Bind(mCancelConstruction, "m_cancelConstruction");
    Bind(mReviseConstruction, "m_reviseConstruction");
    Bind(mStartDeletion, "m_startDeletion");
    Bind(mCancelDeletion, "m_cancelDeletion");
    UseSettings("roomcontext.csb", "RoomContextDialog", "");
}

// The layout is applied first so that the hidden flags set afterwards have the last word. Both
// blueprint modes share a layout and differ in one button: a paused one offers start, a running
// one offers pause.
void TRoomContextDialog::SetMode(int mode) {
    UseSettings(mode != ModeRoom ? "RoomContext_Ghost.csb" : "RoomContext.csb", "RoomContextDialog", "");
    if (mode != ModeRoom) {
        mStartConstruction.SetHidden(mode != ModePausedBlueprint);
        mPauseConstruction.SetHidden(mode != ModeRunningBlueprint);
        mCancelConstruction.SetHidden(false);
        mReviseConstruction.SetHidden(false);
        return;
    }
    TEntRoom* room = GetContextMenuRoom();
    // Three outcomes are possible: a pending deletion shows cancel, a room that can be deleted
    // shows start, and otherwise both are hidden and their pane goes with them. Room types from 21
    // up, or no room at all, take the last outcome without being asked.
    if (room && room->GetRoomType() < 21) {
        const bool pending = room->IsDeletionPending();
        mStartDeletion.SetHidden(pending || !room->IsSafeToDelete());
        mCancelDeletion.SetHidden(!pending);
        mObjOrRoomPane.SetHidden(mStartDeletion.IsHidden() && mCancelDeletion.IsHidden());
        return;
    }
    mStartDeletion.SetHidden(true);
    mCancelDeletion.SetHidden(true);
    mObjOrRoomPane.SetHidden(true);
}

bool TRoomContextDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    struct TButtonCode {
        TSimpleButton* Button;
        uint32_t UserType;
    };
    // Maps each button to the user message type that the menu state expects. The numbers are a
    // contract with that state and must change on both sides together.
    const TButtonCode codes[] = {
        {&mObjects, 11},
        {&mTraps, 14},
        {&mStartConstruction, 8},
        {&mPauseConstruction, 9},
        {&mCancelConstruction, 10},
        {&mReviseConstruction, UserEditRoom},
        {&mStartDeletion, 28},
        {&mCancelDeletion, 29},
    };
    for (const TButtonCode& code : codes) {
        if (!message->IsFrom(code.Button)) continue;
        TEntRoom* room = GetContextMenuRoom();
        uintptr_t value = 0;
        // The two deletion requests carry the room's entity ID in the data pointer, not an
        // address, so the receiver must cast it back to an integer and never dereference it.
        // Without a room the value is 0.
        if (code.UserType == 28 || code.UserType == 29) value = room ? room->GetEntityID() : 0;
        ReportToState(code.UserType, reinterpret_cast<void*>(value), code.UserType != UserEditRoom);
        return false;
    }
    return TDialog::EventHandler(message);
}

// --- Security context ---

void TSecurityContextDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                        bool addToParent) {
    BeginInitialize(parent, controller, name, addToParent);
    Bind(mPrevID, "m_PrevID");
    Bind(mNextID, "m_NextID");
    Bind(mFindDesk, "m_FindDesk");
    Bind(mReturn, "m_Return");
}

// The networks are reached through the object's player, so a missing object, player or network set
// gives null, and callers must test for it.
TEntity* TSecurityContextDialog::GetMember(int32_t index) const {
    TPlayer* player = mObject ? mObject->GetPlayer() : nullptr;
    TSecurityNetworks* networks = player ? player->GetSecurityNetworks() : nullptr;
    // An empty or missing network has no member at any position.
    return networks ? networks->GetComponent(mNetwork, index) : nullptr;
}

void TSecurityContextDialog::SetObject(TEntity* object) {
    mObject = object;
    mNetwork = SecurityIDOf(object);
    // An ID outside the valid range falls back to network 0, which has its own layout below and
    // keeps the find-desk button disabled.
    if (mNetwork < 0 || mNetwork >= TSecurityNetworks::kNetworkCount) mNetwork = 0;
    TPlayer* player = object ? object->GetPlayer() : nullptr;
    TSecurityNetworks* networks = player ? player->GetSecurityNetworks() : nullptr;
    mIndex = networks ? networks->IndexOf(mNetwork, object) : 0;
    char layout[32];
    // Network 3, for example, gives "SecurityContext03.csb".
    if (mNetwork == 0)
        std::snprintf(layout, sizeof(layout), "SecurityContextX.csb");
    else
        std::snprintf(layout, sizeof(layout), "SecurityContext%02d.csb", int(mNetwork));
    mLayout = layout;
    UseSettings(mLayout, "SecurityContextDialog", "");
    // Cleared before CheckSelection, which stores the index again if the object itself is a camera
    // or tannoy. The other way round would lose it.
    mSavedIndex = -1;
    CheckSelection(false);
}

// Brings the dialog in line with mIndex. The index is saved just for cameras and tannoys, which
// gives the return button its target: going from a camera at index 5 to the desk sets mIndex to 0,
// and if the member there is neither kind, the saved index stays 5 and return leads back to it.
void TSecurityContextDialog::CheckSelection(bool moveCamera) {
    TEntity* member = GetMember(mIndex);
    if (member && IsSecurityCameraOrTannoyType(member->GetDescription())) {
        mSavedIndex = mIndex;
        mFindDesk.SetEnabled(mNetwork != 0);
    } else {
        mFindDesk.SetEnabled(false);
    }
    if (moveCamera) FocusCameraOn(member);
}

bool TSecurityContextDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    const bool prev = message->IsFrom(&mPrevID), next = message->IsFrom(&mNextID);
    if (prev || next) {
        // The index is not wrapped here; stepping back from 0 leaves -1, and GetMember's lookup
        // does the wrapping.
        mIndex += prev ? -1 : 1;
        CheckSelection(true);
        // Stepping on while the return button shows ends the visit to the desk, so the find button
        // comes back.
        if (!mReturn.IsHidden()) SwapVisibility(mFindDesk, mReturn);
    } else if (message->IsFrom(&mFindDesk)) {
        if (mNetwork < 1) return false;
        mIndex = 0;
        CheckSelection(true);
        SwapVisibility(mFindDesk, mReturn);
    } else if (message->IsFrom(&mReturn)) {
        mIndex = mSavedIndex;
        CheckSelection(true);
        SwapVisibility(mFindDesk, mReturn);
    }
    return false;
}

void TSecurityContextDialog::SetHidden(bool hidden) {
    // The pair may have been left flipped by an earlier use. Starting from find visible and return
    // hidden is what SwapVisibility relies on.
    if (!hidden) {
        mFindDesk.SetHidden(false);
        mReturn.SetHidden(true);
    }
    TDialog::SetHidden(hidden);
}

// --- Character ---

void TCharacterContextDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                         bool addToParent) {
    BeginInitialize(parent, controller, name, addToParent);
    for (int i = 0; i < 4; ++i) {
        char tagName[16];
        std::snprintf(tagName, sizeof(tagName), "m_tag[%d]", i);
        Bind(mTag[i], tagName);
    }
    UseSettings("CharacterContext.csb", "CharacterContextDialog", "");
}

void TCharacterContextDialog::SetCharacter(TEntity* character) {
    UseSettings(IsMinion(character) ? "MinionContext.csb" : "CharacterContext.csb", "CharacterContextDialog", "");
}

// Turns a click on one of the four tag buttons into a request sent through the controller, then
// closes the menu.
bool TCharacterContextDialog::EventHandler(TGuiMessage* message) {
    for (int i = 0; i < 4; ++i) {
        if (!IsClickFrom(message, mTag[i])) continue;
        TKeyboardBuffer* keys = mParentGC ? mParentGC->GetKeyboardBuffer() : nullptr;
        // The request is on the stack and is passed by address, so it has to be dealt with during
        // the call below; a receiver that needs it later must copy it. Holding Ctrl sets mGroup.
        TTagRequest request{i, keys && keys->CheckModifier(MOD_CTRL, false)};
        TGuiUserMessage tag(this, 23, &request);
        if (mParentGC) mParentGC->ProcessImmediateMessage(&tag);
        // Popped after the request has been sent, so that it is handled while the menu's state is
        // still in place.
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
        return false;
    }
    return TDialog::EventHandler(message);
}

// --- Object ---

void TObjectContextDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                      bool addToParent) {
    BeginInitialize(parent, controller, name, addToParent);
    Bind(mObjMove, "m_objMove");
    Bind(mObjDestroy, "m_objDestroy");
    Bind(mObjFindWorker, "m_objFindWorker");
    Bind(mObjReturn, "m_objReturn");
    Bind(mPrisonerBackground, "m_prisonerBackground");
    Bind(mPrisonerFree, "m_prisonerFree");
    Bind(mPrisonerKill, "m_prisonerKill");
    Bind(mPrisonerSend, "m_prisonerSend");
    Bind(mRemoveBodyBag, "m_removeBodyBag");
    Bind(mDoorLvlBackground, "m_doorLvlBackground");
    for (int i = 0; i < 4; ++i) {
        char levelName[16];
        std::snprintf(levelName, sizeof(levelName), "m_doorLvl[%d]", i);
        Bind(mDoorLvl[i], levelName);
    }
    UseSettings("ObjectContext.csb", "ObjectContextDialog", "");
    GetBackground().SetSize(GetBackground().GetFullSize());
}

// The four level buttons act as a radio group: for a door with access level 2, mDoorLvl[2] is
// pressed and the others are released. For anything else the group and its background are hidden.
void TObjectContextDialog::RefreshDoor(TEntity* entity) {
    auto* door = entity && entity->IsKindOf(ET_Door) ? static_cast<TEntDoor*>(entity) : nullptr;
    mDoorLvlBackground.SetHidden(!door);
    for (int i = 0; i < 4; ++i) {
        mDoorLvl[i].SetHidden(!door);
        if (door) mDoorLvl[i].SetPressed(door->GetAccessLevel() == i);
    }
}

// The body bag is looked up on the context menu's own object, while the rest depends on the entity
// passed in. The calls from EventHandler pass that same object; other callers should keep the two
// in step.
void TObjectContextDialog::Refresh(TEntity* entity) {
    TEntity* held = GetContextMenuObject();
    const bool bodyBag =
        held && held->GetEntityType() == ET_FreezerRack && static_cast<TEntFreezerRack*>(held)->HasUnreservedBodyBag();
    // These defaults hold for whatever is neither scenery nor an item, null included: move is
    // offered, destroy is disabled.
    bool movable = true, deletable = false, prisoner = false;
    if (entity && entity->IsKindOf(ET_Scenery)) {
        auto* scenery = static_cast<TEntScenery*>(entity);
        movable = scenery->CanPlayerMove();
        deletable = scenery->CanPlayerDestroy();
        // A torture object's victim is a prisoner too; a holding cell's
        // only while its doors let someone in.
        prisoner = entity->IsKindOf(ET_Object) && GetPrisoner(entity) &&
                   !(entity->GetEntityType() == ET_HoldingCell &&
                     static_cast<TEntHoldingCell*>(entity)->IsDoorBlockedForAccessLevel(3));
    } else if (auto* item = entity && entity->IsKindOf(ET_Item) ? dynamic_cast<TEntItem*>(entity) : nullptr) {
        // An item answers whether it may be used now: carried off or
        // earmarked, it stays where it is.
        movable = item->IsAvailable();
    }
    RefreshDoor(entity);
    // Move disappears when it does not apply, whereas destroy stays where it is and is merely
    // disabled.
    mObjMove.SetEnabled(movable);
    mObjMove.SetHidden(!movable);
    mObjDestroy.SetEnabled(deletable);
    mPrisonerFree.SetHidden(!prisoner);
    mPrisonerKill.SetHidden(!prisoner);
    mPrisonerSend.SetHidden(!prisoner);
    // The background is shared by the prisoner buttons and the body-bag button, so it hides when
    // neither is wanted.
    mPrisonerBackground.SetHidden(!(prisoner || bodyBag));
    mRemoveBodyBag.SetHidden(!bodyBag);
}

// The dialog stores no entity: the object is fetched again for each click, may be null, and has
// its kind checked before a cast.
bool TObjectContextDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    TEntity* object = GetContextMenuObject();
    TWorldGuiController* controller = GetGameGuiController();
    if (message->IsFrom(&mObjReturn)) {
        TGuiUserMessage back(this, 35, object);
        if (mParentGC) mParentGC->ProcessImmediateMessage(&back);
        SwapVisibility(mObjFindWorker, mObjReturn);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!message->IsFrom(&mDoorLvl[i])) continue;
        if (object && object->IsKindOf(ET_Door)) static_cast<TEntDoor*>(object)->SetAccessLevel(i);
        // Reads the level back from the door, so the pressed button shows what the door really
        // has, not what was clicked.
        RefreshDoor(object);
        return false;
    }
    if (message->IsFrom(&mRemoveBodyBag)) {
        auto* rack = object && object->IsKindOf(ET_FreezerRack) ? static_cast<TEntFreezerRack*>(object) : nullptr;
        // Tested again because the bag may have been reserved or removed since the menu opened. In
        // that case Refresh takes the outdated button away.
        if (rack && rack->HasUnreservedBodyBag())
            StartDispatch(rack);
        else
            Refresh(object);
        return false;
    }
    if (message->IsFrom(&mObjDestroy) || message->IsFrom(&mPrisonerFree) || message->IsFrom(&mPrisonerKill)) {
        if (message->IsFrom(&mObjDestroy))
            DeleteObject(object && object->IsKindOf(ET_Scenery) ? object : nullptr);
        else if (message->IsFrom(&mPrisonerFree))
            ReleasePrisoner(object);
        else
            KillPrisoner(object);
        // Destroying, freeing and killing all close the menu, even when there was no suitable
        // object to act on.
        if (controller) controller->PopUIState();
        return false;
    }
    if (message->IsFrom(&mObjFindWorker)) {
        // When no worker is found the click goes on to TDialog and the buttons stay as they are;
        // the swap to return happens on success alone.
        if (!FindWorker(object && object->IsKindOf(ET_BuildingBlock) ? object : nullptr))
            return TDialog::EventHandler(message);
        SwapVisibility(mObjFindWorker, mObjReturn);
        return false;
    }
    if (message->IsFrom(&mObjMove)) {
        if (object && object->IsKindOf(ET_BuildingBlock)) StartMoveObject(object);
        return false;
    }
    if (message->IsFrom(&mPrisonerSend)) {
        if (object) InterrogatePrisoner(object);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TObjectContextDialog::SetHidden(bool hidden) {
    // Same reset as in the security dialog, so that reopening after a worker search does not start
    // with the return button.
    if (!hidden) {
        mObjFindWorker.SetHidden(false);
        mObjReturn.SetHidden(true);
    }
    TDialog::SetHidden(hidden);
}

// --- Tag ---

void TTagContextDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    BeginInitialize(parent, controller, name, addToParent);
    Bind(mFindWorker, "m_FindWorker");
    Bind(mReturn, "m_Return");
    UseSettings("TagContext.csb", "TagContextDialog", "");
}

bool TTagContextDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    if (message->IsFrom(&mFindWorker)) {
        TGuiUserMessage find(this, 34, nullptr);
        // Sent through EventHandler because the answer matters: false means that the request was
        // taken, and then the return button appears. Without a controller it counts as not taken
        // and nothing changes.
        const bool passed = mParentGC ? mParentGC->EventHandler(&find) : true;
        if (!passed) SwapVisibility(mFindWorker, mReturn);
    } else if (message->IsFrom(&mReturn)) {
        TGuiUserMessage back(this, 35, nullptr);
        // Going back needs no answer, so the buttons swap whatever happens to the message.
        if (mParentGC) mParentGC->ProcessImmediateMessage(&back);
        SwapVisibility(mFindWorker, mReturn);
    }
    return false;
}

void TTagContextDialog::SetHidden(bool hidden) {
    if (!hidden) {
        mFindWorker.SetHidden(false);
        mReturn.SetHidden(true);
    }
    TDialog::SetHidden(hidden);
}

// --- The set ---

namespace {

// Owns the set and, through it, the dialogs; null until GetContextDialogs succeeds and again after
// DestroyContextDialogs.
TContextDialogSet* g_Dialogs = nullptr;

template <class T>
T* MakeDialog(TWorldGuiController* controller, const char* name) {
    auto* dialog = new T;
    dialog->Initialize(controller, controller, name, true);
    // The qualified call goes straight to TDialog and bypasses the SetHidden overrides of the
    // individual dialogs.
    dialog->TDialog::SetHidden(true);
    return dialog;
}

// Detaches the dialog first, since its parent would otherwise keep a pointer to freed memory.
// Deleting through TControl depends on a virtual destructor there.
void DeleteDialog(TControl* dialog) {
    if (!dialog) return;
    if (TGuiElement* parent = dialog->GetParent()) parent->RemoveControl(dialog);
    delete dialog;
}

} // namespace

TContextDialogSet* GetContextDialogs() {
    if (g_Dialogs) return g_Dialogs;
    TWorldGuiController* controller = GetGameGuiController();
    // The failure is not remembered, so a later call tries again once a controller exists.
    if (!controller) return nullptr;
    // Stored before the dialogs are made: a nested call during their initialization gets this
    // partly filled set instead of starting a second one.
    g_Dialogs = new TContextDialogSet;
    g_Dialogs->mRoom = MakeDialog<TRoomContextDialog>(controller, "m_pRoomContextMenu");
    g_Dialogs->mSecurity = MakeDialog<TSecurityContextDialog>(controller, "m_pSecurityContextMenu");
    g_Dialogs->mSecurityID = MakeDialog<SecurityIDDialog>(controller, "m_pSecurityIDDialog");
    g_Dialogs->mCharacter = MakeDialog<TCharacterContextDialog>(controller, "m_pCharacterContextMenu");
    g_Dialogs->mObject = MakeDialog<TObjectContextDialog>(controller, "m_pObjectContextMenu");
    g_Dialogs->mTag = MakeDialog<TTagContextDialog>(controller, "m_pTagContextMenu");
    return g_Dialogs;
}

TContextDialogSet* GetContextDialogsIfMade() { return g_Dialogs; }

// Has to run before the controller is deleted, as the dialogs ask their parent to remove them.
// Calling it twice is harmless, and a later GetContextDialogs builds a fresh set; pointers taken
// from the old one are dead by then.
void DestroyContextDialogs() {
    if (!g_Dialogs) return;
    DeleteDialog(g_Dialogs->mRoom);
    DeleteDialog(g_Dialogs->mSecurity);
    DeleteDialog(g_Dialogs->mSecurityID);
    DeleteDialog(g_Dialogs->mCharacter);
    DeleteDialog(g_Dialogs->mObject);
    DeleteDialog(g_Dialogs->mTag);
    delete g_Dialogs;
    g_Dialogs = nullptr;
}

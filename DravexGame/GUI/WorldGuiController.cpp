/*
 * Drives the game's GUI: each frame it moves the camera, runs the base GUI update, then updates
 * the mouse actions and the top UI state. Button trackers turn clicks and drags into actions
 * chosen by the top state, and messages go to that state before the ordinary GUI handling. Input
 * flags collect camera requests until the camera has read them, and a lock count holds back player
 * input. Open and Close manage the font, cursor images and overlay world, while the camera,
 * trackers and lists live as long as the controller.
 */
#include "DravexGame/GUI/WorldGuiController.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/GUI/DebugCommands.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Not owned: the controller registered here clears the pointer in its own destructor.
TWorldGuiController* g_GameController = nullptr;

// The font imported by name, else loaded through the resource manager; one
// reference is the caller's.
TFont* LoadFont(const char* name) {
    if (TFont* font = TFont::ImportFont(name)) return font;
    TResource* resource = GetResourceManager().GetResource(name, 0);
    auto* font = dynamic_cast<TFont*>(resource);
    // A resource of another type is no use as a font, so the reference just taken on it is given
    // back.
    if (!font && resource) resource->ReleaseRef();
    return font;
}

bool Holds(const TLibVector<TControl*>& list, const TControl* control) {
    return std::find(list.begin(), list.end(), control) != list.end();
}

void Remove(TLibVector<TControl*>& list, const TControl* control) {
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

} // namespace

TWorldGuiController* GetGameGuiController() { return g_GameController; }
// The level's effect layers see through the in-game controller's camera,
// and let go of it with the controller.
void SetGameGuiController(TWorldGuiController* controller) {
    g_GameController = controller;
    SetEffectLayerCamera(controller ? &controller->GetCamera() : nullptr);
}

TWorldGuiController::TWorldGuiController(bool isGameController)
    : mIsGameController(isGameController), mDescriptionList(new TEntityDescriptionList), mRoomPlan(new TRoomPlan) {
    for (int button = 0; button < NumTrackers; ++button) mTrackers[button] = new TWorldButtonTracker(button, this);
    const TGameConfig* config = GetGameConfig();
    mCamera = new TGameCamera(config ? config->GameCamera : TGameCamera::DefaultSettings());
    // The callback is static, so it serves the captions of all static controls and not just those
    // of this controller.
    TStatic::s_pfnLocaliseTextCallback = &LocaliseCaption;
}

const TString& LocaliseCaption(const TString& caption) {
    const char* text = caption;
    size_t begin = 0, end = std::strlen(text);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    // At least one character must stand between the dollar signs. " $Menu$ " is trimmed to
    // "$Menu$" and looks up "Menu", while "$$" is left as a plain caption.
    if (end - begin > 2 && text[begin] == '$' && text[end - 1] == '$') {
        const std::string id(text + begin + 1, end - begin - 2);
        if (const TString* found = FindString(GetStringTable(), TResource::StrToID(id.c_str()))) return *found;
    }
    // The result refers either to the table's string or to the argument itself, so the caller must
    // keep the caption alive while using it.
    return caption;
}

TWorldGuiController::~TWorldGuiController() {
    // The scripted cursor stands in for this controller's mouse: it stops
    // with it, so that the next controller reads the player's mouse again.
    if (g_GameController == this && GetTutorialCursor().IsActive()) GetTutorialCursor().SetActive(*this, false);
    // The effect layers must let go of the camera before it is deleted below.
    if (g_GameController == this) SetGameGuiController(nullptr);
    DropPick();
    RemoveGhost();
    delete mDescriptionList;
    delete mRoomPlan;
    delete mCamera;
    delete mOverlayWorld;
    // Close sets these pointers to null after releasing them, so a controller that was closed
    // first does not release them twice.
    if (mCursorImageSet) mCursorImageSet->ReleaseRef();
    if (mFont) mFont->ReleaseRef();
    for (TWorldButtonTracker* tracker : mTrackers) delete tracker;
}

TEntityDescription* TWorldGuiController::GetPlacingDescription() const {
    // A preset description takes precedence over the one selected in the list.
    if (TEntityDescription* preset = mDescriptionList->GetPreset()) return preset;
    const TLibVector<TEntityDescription*>& descriptions = mDescriptionList->Refresh();
    const int32_t index = mDescriptionList->GetSelectedIndex();
    // The index is checked against the refreshed list, so an index outside it gives null.
    return index >= 0 && index < int32_t(descriptions.size()) ? descriptions[index] : nullptr;
}

// --- The frame ---

void TWorldGuiController::Update() {
    UpdateCamera();
    TGuiController::Update();
    UpdateCursorRecord();
    DrawTileDebugOverlays(*this);
    UpdateActions();
    // The top state is fetched after the other steps, so a state they push gets its Update in this
    // frame and one they pop does not.
    if (TUIState* top = GetUIState(-1)) top->Update();
}

// The camera reads the world-input requests of the frame; they are cleared
// once it has (while the world is shown), and the listener moves with it.
void TWorldGuiController::UpdateCamera() {
    const bool visible = IsMainWorldVisible();
    const bool allowed = visible && WorldInputAllowed();
    // The scripted cursor held at a screen edge scrolls the view as a
    // pointer beyond that edge would.
    TVector2 mouse = GetMousePosition();
    if (GetTutorialCursor().IsActive() && mEdgeFlags != 0) {
        using TC = TTutorialCursor;
        // Left wins over right and top over bottom. An axis without a flag sits at 0.5, the
        // middle, so left alone gives (-0.05, 0.5) and scrolls only sideways.
        mouse.x = (mEdgeFlags & TC::EdgeLeft) ? -0.05f : (mEdgeFlags & TC::EdgeRight) ? 1.05f : 0.5f;
        mouse.y = (mEdgeFlags & TC::EdgeTop) ? -0.05f : (mEdgeFlags & TC::EdgeBottom) ? 1.05f : 0.5f;
    }
    const TVector2 movement = GetMouseMovement();
    // The camera is updated even when input is not allowed or the world is hidden; the last
    // argument tells it whether player input counts.
    mCamera->Update(mouse, movement, mInputFlags, allowed);
    // Leaving here keeps the input flags, so requests made while the world is hidden are still set
    // when it is shown again.
    if (!visible) return;
    mInputFlags = 0;
    const TGameConfig* config = GetGameConfig();
    // The listener is moved ahead along the view by a distance that grows with height: at height
    // 12 with a scale of 0.5 it goes 6 units forward. Without a config it stays at the camera. Eye
    // and look point move by the same amount, so the direction is kept.
    const float boom = mCamera->GetFrom().z * (config ? config->ListenerBoomAltitudeScale : 0.0f);
    const TVector3 ahead = mCamera->GetToDir();
    const TVector3 eye(mCamera->GetFrom().x + ahead.x * boom, mCamera->GetFrom().y + ahead.y * boom,
                       mCamera->GetFrom().z + ahead.z * boom);
    const TVector3 look(mCamera->GetTo().x + ahead.x * boom, mCamera->GetTo().y + ahead.y * boom,
                        mCamera->GetTo().z + ahead.z * boom);
    GetGameAudio().UpdateListener(eye, look, mCamera->GetUp());
}

bool TWorldGuiController::IsMainWorldVisible() const { return !mFrontEndMode && HasWorldGrid(); }

void TWorldGuiController::SetMousePosition(const TVector2& devicePos) {
    TVector2 screen = devicePos;
    // The conversion is left out until the screen has a size. The GUI's mouse state takes the
    // converted position, the game mouse the device position.
    if (TScreen::m_vScreenSize.x != 0.0f && TScreen::m_vScreenSize.y != 0.0f) ConvertDevicePosToScreen(&screen);
    mMouseState.SetPosition(screen);
    SetGameMousePosition(devicePos);
}

void TWorldGuiController::ResetCamera() {
    // The starting view is 12 units back and 12 up from the origin, so it looks down at 45 degrees
    // with z as up, before the camera focuses on the avatar.
    mCamera->SetView(TVector3(0.0f, -12.0f, 12.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    mCamera->FocusOnAvatar();
}

// Every frame the action that applies to each button runs its Update: the
// drag action of a button being dragged, else its click action.
void TWorldGuiController::UpdateActions() {
    TUIState* top = GetUIState(-1);
    if (!top) return;
    for (int button = 0; button < NumTrackers; ++button) {
        TClickActionChoice choice =
            mTrackers[button]->IsDragging() ? top->GetDragAction(button) : top->GetClickAction(button);
        // Disabled actions are updated too and are told so, whereas the click and drag callbacks
        // execute only enabled ones.
        if (choice.mAction) choice.mAction->Update(choice.mEnabled);
    }
}

bool TWorldGuiController::WorldInputAllowed() const {
    // The scripted cursor overrides the input lock and a modal control, so a script can still work
    // the world while the player cannot.
    return (IsInputEnabled() && !GetModalFocus()) || GetTutorialCursor().IsActive();
}

bool TWorldGuiController::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiUserMessage::Type) {
        auto* user = static_cast<TGuiUserMessage*>(message);
        // The list holds at most UserMessagesKept entries and drops the oldest first. Messages are
        // recorded before the top state sees them, so consumed ones are in it as well.
        if (mImmediateUserMessages.size() >= UserMessagesKept)
            mImmediateUserMessages.erase(mImmediateUserMessages.begin());
        mImmediateUserMessages.push_back({user->GetUserMessageID(), user->GetUserData()});
    }
    if (TUIState* top = GetUIState(-1); top && !top->HandleMessage(message)) return false;
    return TGuiElement::EventHandler(message);
}

void TWorldGuiController::SendUserMessage(uint32_t userType, void* data) {
    // The message is a local object, so no handler may keep a pointer to it after this call.
    TGuiUserMessage message(this, userType, data);
    ProcessImmediateMessage(&message);
}

// --- Opening and closing ---

void TWorldGuiController::Open() {
    DropPick();
    mPickRuns = true;
    mLastPickFrame = -1;
    TConsoleGuiController::Open();
    // Deleting first means that opening twice without a Close does not leak the overlay world. The
    // font and cursor images are fetched only when null for the same reason: one reference is held
    // for each.
    delete mOverlayWorld;
    mOverlayWorld = new TOctWorld;
    if (!mFont) mFont = LoadFont("Book20.fnt");
    SetupTrackerCallbacks();
    mRotation = 0;
    if (!mCursorImageSet) mCursorImageSet = GetResourceAs<TImageSet>("MousePointerIcons.is");
    if (TGameConfig* config = GetGameConfig()) {
        SetToolTipsEnabled(config->EnableToolTips);
        SetToolTipDelayMillis(config->ToolTipDelayMillis);
    }
}

// The modal control above the others, and the controls that stay on top
// above everything.
void TWorldGuiController::RenderChildren() {
    SetupForRendering();
    // The loops run over a copy, so a control that changes the child list while rendering does not
    // upset them.
    TChildren children = mChildren;
    for (TControl* child : children)
        if (child != mModalFocus && !child->IsFlag(FlagStaysOnTop)) child->Render(mLighting);
    if (mModalFocus) mModalFocus->Render(mLighting);
    for (TControl* child : children)
        if (child != mModalFocus && child->IsFlag(FlagStaysOnTop) && child->IsVisible()) child->Render(mLighting);
    if (mSpriteFactory) mSpriteFactory->Render();
    TDynamicVBMgr::Get().Flush();
}

// Back to the front end, or on to the credits of a finished game.
void TWorldGuiController::EndGame(bool showCredits) {
    if (showCredits) {
        PushUIState(&GetCreditsUIState(), -1);
        // The push has already called the state's Enter by now, so Enter cannot rely on this flag.
        GetCreditsUIState().SetEndOfGame(true);
        return;
    }
    // The return to the front end is only requested here, through the config. Without a config the
    // request is dropped.
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    config->StartLevel = "";
    config->RequestedState = 1;
    config->StatePending = true;
}

void TWorldGuiController::Close() {
    DropPick();
    RemoveGhost();
    mPickRuns = false;
    if (mCursorImageSet) mCursorImageSet->ReleaseRef();
    // The pointer must be null after the release, or the next Open would keep using it instead of
    // fetching the images again.
    mCursorImageSet = nullptr;
    delete mOverlayWorld;
    mOverlayWorld = nullptr;
    TConsoleGuiController::Close();
    if (mFont) mFont->ReleaseRef();
    mFont = nullptr;
}

void TWorldGuiController::CloseInterface(bool endOfGame) {
    if (endOfGame) GetTutorialCursor().SetActive(*this, false);
    mCamera->Stop();
    if (TSelectionManager* selection = GetSelectionManager()) selection->DeselectAll();
    DropPick();
    RemoveGhost();
    // The steps above apply to any closing of the interface. Those below undo what a level's
    // scripts and player may have left behind, and run only at the end of a game.
    if (!endOfGame) return;
    ClearControlFilters();
    // The count is set to zero outright, so locks that were never matched by an unlock do not
    // carry over into the next level.
    mInputLockCount = 0;
    GetGameAudio().FadeOutSpeech();
    mCamera->ClearUserViews();
}

// A click runs the top state's click (or double-click) action for the
// button; a drag takes the state's drag action when it begins and runs it
// when it ends.
void TWorldGuiController::SetupTrackerCallbacks() {
    for (int button = 0; button < NumTrackers; ++button) {
        TWorldButtonTracker* tracker = mTrackers[button];
        // The top state is looked up when the click happens and not when the callback is set, so
        // one setup serves every state pushed later.
        tracker->SetClickCallback([this, button](TCursorRecord*, bool isDoubleClick) {
            TUIState* top = GetUIState(-1);
            if (!top) return;
            TClickActionChoice choice = isDoubleClick ? top->GetDoubleClickAction(button) : top->GetClickAction(button);
            if (choice.mEnabled && choice.mAction) choice.mAction->Execute(this);
        });
        tracker->SetDragCallback([this, button, tracker](TCursorRecord*, TCursorRecord*, int phase) {
            // The phase is a set of bits, so beginning and ending are tested separately and both
            // can be handled in a single call.
            if (phase & TMouseButtonTracker::DragBegins) {
                TUIState* top = GetUIState(-1);
                TClickActionChoice choice = top ? top->GetDragAction(button) : TClickActionChoice{nullptr, false};
                // The choice is typed as a click action, so the cast relies on each state
                // returning a TDragAction from GetDragAction.
                auto* action = choice.mEnabled ? static_cast<TDragAction*>(choice.mAction) : nullptr;
                // A null action is stored too, which clears one left from an earlier drag. What is
                // stored here is what the end of the drag executes, even if another state is on
                // top by then, unless it has been cleared meanwhile.
                tracker->SetDragAction(action);
                if (action) action->BeginDrag();
            }
            if (phase & TMouseButtonTracker::DragEnds) {
                if (TDragAction* action = tracker->GetDragAction()) {
                    // The tracker forgets the action before it runs, so code reached from Execute
                    // does not find it still pending.
                    tracker->SetDragAction(nullptr);
                    action->Execute(this);
                }
                return false;
            }
            return true;
        });
    }
}

void TWorldGuiController::ResetTrackers() {
    for (TWorldButtonTracker* tracker : mTrackers) tracker->Reset();
}

// --- Player input ---

void TWorldGuiController::SetInputEnabled(bool enable) {
    // Locks are counted: after two calls with false, one call with true brings the count from 2 to
    // 1 and input stays off. Extra calls with true stop at zero.
    if (!enable)
        ++mInputLockCount;
    else if (mInputLockCount > 0)
        --mInputLockCount;
    // Presses and drags under way are dropped on every call, even one that does not change whether
    // input is enabled.
    ResetTrackers();
}

bool TWorldGuiController::IsInputEnabled() const {
    // Speech holds back input by itself, without touching the lock count, so input returns when
    // the speech ends if no lock is left.
    return mInputLockCount == 0 && !GetGameAudio().IsSpeechPlaying() && !mFrontEndMode;
}

void TWorldGuiController::FollowEntity(TEntity* entity) {
    mCamera->FollowEntity(entity);
    // Following and stopping exclude each other: each request clears the other's bit, so the last
    // one made before the camera update counts.
    mInputFlags = (mInputFlags | InputFollowEntity) & ~InputStopFollowing;
}

void TWorldGuiController::StopFollowing() { mInputFlags = (mInputFlags | InputStopFollowing) & ~InputFollowEntity; }

void TWorldGuiController::ClearControlFilters() {
    mAllowedControls.clear();
    mBlockedControls.clear();
}

void TWorldGuiController::SetControlAllowed(TControl* control, bool allow) {
    if (allow) {
        Remove(mBlockedControls, control);
        if (!Holds(mAllowedControls, control)) mAllowedControls.push_back(control);
    } else {
        // Taking a control off the allowed list does not block it. If the list becomes empty, all
        // controls that are not blocked are allowed again.
        Remove(mAllowedControls, control);
    }
}

void TWorldGuiController::SetControlBlocked(TControl* control, bool block) {
    if (block) {
        // The control may stay on the allowed list as well; IsControlAllowed lets the block win.
        if (!Holds(mBlockedControls, control)) mBlockedControls.push_back(control);
    } else {
        Remove(mBlockedControls, control);
    }
}

// The control or any control it lies in must be allowed (when any control
// is), and none of them blocked.
bool TWorldGuiController::IsControlAllowed(TControl* control) const {
    if (mFrontEndMode || (mAllowedControls.empty() && mBlockedControls.empty())) return true;
    // An empty allowed list means no restriction, so only blocks matter then. With a dialog
    // allowed and one button in it blocked, that button is refused and the dialog's other controls
    // pass.
    bool allowed = mAllowedControls.empty();
    bool blocked = false;
    for (TGuiElement* element = control; element;) {
        auto* link = dynamic_cast<TControl*>(element);
        if (!link) break;
        if (Holds(mAllowedControls, link)) allowed = true;
        if (Holds(mBlockedControls, link)) blocked = true;
        TGuiElement* parent = link->GetParent();
        // An element that is its own parent ends the walk, which would otherwise never finish.
        element = parent == element ? nullptr : parent;
    }
    return allowed && !blocked;
}

namespace {

// The named child of the first control of the list whose name hashes to
// the dialog ID.
TControl* FindNamedChild(const TGuiElement::TChildren& controls, uint32_t dialogID, uint32_t controlID,
                         bool skipDeleted) {
    for (TControl* child : controls) {
        if (skipDeleted && child->IsMarkedForDeletion()) continue;
        if (TResource::StrToID(child->GetControlName().GetData()) != dialogID) continue;
        auto* dialog = dynamic_cast<TDialog*>(child);
        // The first control with the right name settles the search: if it is not a dialog the
        // result is null, and later controls of that name are not tried.
        return dialog ? dialog->GetControlByHashedName(controlID) : nullptr;
    }
    return nullptr;
}

} // namespace

TControl* TWorldGuiController::FindControl(uint32_t dialogID, uint32_t controlID) const {
    if (TControl* control = FindNamedChild(mChildren, dialogID, controlID, true)) return control;
    // Failing that, the panes inside the default panes control.
    static const uint32_t panesID = TResource::StrToID("m_defaultPanes");
    for (TControl* child : mChildren)
        if (TResource::StrToID(child->GetControlName().GetData()) == panesID)
            return FindNamedChild(*child->GetChildren(), dialogID, controlID, false);
    return nullptr;
}

namespace {
TControl* FindControlAt(TGuiElement* element, const TVector2& position) {
    TGuiElement::TChildren& children = *element->GetChildren();
    // Children are rendered from first to last, so the search runs backwards to meet the one drawn
    // on top first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TControl* child = *it;
        if (!child->IsVisible() || !child->GetWorldClipRegion()->IntersectI(position)) continue;
        // The deepest control under the point wins. Once a child contains the point its siblings
        // are not tried, even if nothing deeper inside it is hit.
        TControl* deeper = FindControlAt(child, position);
        return deeper ? deeper : child;
    }
    return nullptr;
}
} // namespace

TControl* TWorldGuiController::GetElementAt(const TVector2& position) const {
    return mGuiRoot ? FindControlAt(mGuiRoot, position) : nullptr;
}

TCursorPickResult::TCursorPickResult() = default;
TCursorPickResult::TCursorPickResult(const TCursorPickResult& other) = default;
TCursorPickResult& TCursorPickResult::operator=(const TCursorPickResult& other) = default;
TCursorPickResult::~TCursorPickResult() = default;

TGridTile* TCursorPickResult::GetApproachTile(const TVector3& from) const {
    if (!mTaggedEntity || !HasWorldGrid()) return nullptr;
    // Scenery picks its tile by where the walker comes from; for other entities that position is
    // ignored and the tile they stand on is the answer.
    if (auto* scenery = dynamic_cast<TEntScenery*>(mTaggedEntity.Get())) return scenery->FindApproachTile(from, 2);
    return WorldToTile(mTaggedEntity->GetPosition());
}

bool GuiFeatureInputOption = false;
bool HudGlobals[6] = {false, true, true, true, true, true};

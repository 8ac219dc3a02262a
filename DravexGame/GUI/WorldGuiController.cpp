#include "DravexGame/GUI/WorldGuiController.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/GUI/InteractionPending.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>

namespace {

TWorldGuiController* g_GameController = nullptr;

bool Holds(const TLibVector<TControl*>& list, const TControl* control) {
    return std::find(list.begin(), list.end(), control) != list.end();
}

void Remove(TLibVector<TControl*>& list, const TControl* control) {
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

} // namespace

TWorldGuiController* GetGameGuiController() { return g_GameController; }
void SetGameGuiController(TWorldGuiController* controller) { g_GameController = controller; }

TWorldGuiController::TWorldGuiController(bool isGameController) : mIsGameController(isGameController) {
    for (int button = 0; button < NumTrackers; ++button) mTrackers[button] = new TWorldButtonTracker(button, this);
}

TWorldGuiController::~TWorldGuiController() {
    if (g_GameController == this) g_GameController = nullptr;
    for (TWorldButtonTracker* tracker : mTrackers) delete tracker;
}

// --- The frame ---

void TWorldGuiController::Update() {
    // The camera reads and clears the world-input requests (and does not
    // move while world input is not allowed); it is the first to look.
    mInputFlags = 0;
    TGuiController::Update();
    UpdateActions();
    if (TUIState* top = GetUIState(-1)) top->Update();
}

// Every frame the action that applies to each button runs its Update: the
// drag action of a button being dragged, else its click action.
void TWorldGuiController::UpdateActions() {
    TUIState* top = GetUIState(-1);
    if (!top) return;
    for (int button = 0; button < NumTrackers; ++button) {
        TClickActionChoice choice =
            mTrackers[button]->IsDragging() ? top->GetDragAction(button) : top->GetClickAction(button);
        if (choice.mAction) choice.mAction->Update(choice.mEnabled);
    }
}

bool TWorldGuiController::WorldInputAllowed() const {
    return (IsInputEnabled() && !GetModalFocus()) || InteractionPending::IsTutorialCursorActive();
}

bool TWorldGuiController::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiUserMessage::Type) {
        auto* user = static_cast<TGuiUserMessage*>(message);
        if (mImmediateUserMessages.size() >= UserMessagesKept)
            mImmediateUserMessages.erase(mImmediateUserMessages.begin());
        mImmediateUserMessages.push_back({user->GetUserMessageID(), user->GetUserData()});
    }
    if (TUIState* top = GetUIState(-1); top && !top->HandleMessage(message)) return false;
    return TGuiElement::EventHandler(message);
}

void TWorldGuiController::SendUserMessage(uint32_t userType, void* data) {
    TGuiUserMessage message(this, userType, data);
    ProcessImmediateMessage(&message);
}

// --- Opening and closing ---

void TWorldGuiController::Open() {
    TConsoleGuiController::Open();
    SetupTrackerCallbacks();
    mRotation = 0;
    if (TGameConfig* config = GetGameConfig()) {
        SetToolTipsEnabled(config->EnableToolTips);
        SetToolTipDelayMillis(config->ToolTipDelayMillis);
    }
}

// The modal control above the others, and the controls that stay on top
// above everything.
void TWorldGuiController::RenderChildren() {
    SetupForRendering();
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
        InteractionPending::ShowCreditsOfFinishedGame();
        return;
    }
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    config->StartLevel = "";
    config->RequestedState = 1;
    config->StatePending = true;
}

void TWorldGuiController::Close() { TConsoleGuiController::Close(); }

void TWorldGuiController::CloseInterface(bool endOfGame) {
    if (endOfGame) InteractionPending::SetTutorialCursorActive(false);
    mCursorOnWorld = false;
    mEntityUnderCursor = nullptr;
    mCursorPick = TCursorPickResult();
    if (!endOfGame) return;
    ClearControlFilters();
    mInputLockCount = 0;
    GetGameAudio().FadeOutSpeech();
}

// A click runs the top state's click (or double-click) action for the
// button; a drag takes the state's drag action when it begins and runs it
// when it ends.
void TWorldGuiController::SetupTrackerCallbacks() {
    for (int button = 0; button < NumTrackers; ++button) {
        TWorldButtonTracker* tracker = mTrackers[button];
        tracker->SetClickCallback([this, button](TCursorRecord*, bool isDoubleClick) {
            TUIState* top = GetUIState(-1);
            if (!top) return;
            TClickActionChoice choice = isDoubleClick ? top->GetDoubleClickAction(button) : top->GetClickAction(button);
            if (choice.mEnabled && choice.mAction) choice.mAction->Execute(this);
        });
        tracker->SetDragCallback([this, button, tracker](TCursorRecord*, TCursorRecord*, int phase) {
            if (phase & TMouseButtonTracker::DragBegins) {
                TUIState* top = GetUIState(-1);
                TClickActionChoice choice = top ? top->GetDragAction(button) : TClickActionChoice{nullptr, false};
                auto* action = choice.mEnabled ? static_cast<TDragAction*>(choice.mAction) : nullptr;
                tracker->SetDragAction(action);
                if (action) action->BeginDrag();
            }
            if (phase & TMouseButtonTracker::DragEnds) {
                if (TDragAction* action = tracker->GetDragAction()) {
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
    if (!enable)
        ++mInputLockCount;
    else if (mInputLockCount > 0)
        --mInputLockCount;
    ResetTrackers();
}

bool TWorldGuiController::IsInputEnabled() const {
    return mInputLockCount == 0 && !GetGameAudio().IsSpeechPlaying() && !mFrontEndMode;
}

void TWorldGuiController::FollowEntity(TEntity*) {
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
        Remove(mAllowedControls, control);
    }
}

void TWorldGuiController::SetControlBlocked(TControl* control, bool block) {
    if (block) {
        if (!Holds(mBlockedControls, control)) mBlockedControls.push_back(control);
    } else {
        Remove(mBlockedControls, control);
    }
}

// The control or any control it lies in must be allowed (when any control
// is), and none of them blocked.
bool TWorldGuiController::IsControlAllowed(TControl* control) const {
    if (mFrontEndMode || (mAllowedControls.empty() && mBlockedControls.empty())) return true;
    bool allowed = mAllowedControls.empty();
    bool blocked = false;
    for (TGuiElement* element = control; element;) {
        auto* link = dynamic_cast<TControl*>(element);
        if (!link) break;
        if (Holds(mAllowedControls, link)) allowed = true;
        if (Holds(mBlockedControls, link)) blocked = true;
        TGuiElement* parent = link->GetParent();
        element = parent == element ? nullptr : parent;
    }
    return allowed && !blocked;
}

// --- Cursor pick and placement ---

// The fit is tested with construction sites past planning fitting every
// cell and the pattern's own index 0, as a placement by the player does.
bool TWorldGuiController::TestPlacement(int column, int row, TPatternSet* set, bool testOnly) {
    if (!testOnly) mPlacements.push_back({set ? set->GetOwnID() : 0u, mRotation, column, row});
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    if (!pattern) return false;
    const int index = pattern->mIndex;
    PatternMatchMode = 1;
    pattern->mIndex = 0;
    const bool fits = pattern->FitsAt(column, row);
    pattern->mIndex = index;
    PatternMatchMode = 2;
    if (fits && !testOnly) pattern->Apply(column, row);
    return fits;
}

namespace {
TControl* FindControlAt(TGuiElement* element, const TVector2& position) {
    TGuiElement::TChildren& children = *element->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TControl* child = *it;
        if (!child->IsVisible() || !child->GetWorldClipRegion()->IntersectI(position)) continue;
        TControl* deeper = FindControlAt(child, position);
        return deeper ? deeper : child;
    }
    return nullptr;
}
} // namespace

TControl* TWorldGuiController::GetElementAt(const TVector2& position) const {
    return mGuiRoot ? FindControlAt(mGuiRoot, position) : nullptr;
}

TGridTile* TCursorPickResult::GetApproachTile(const TVector3& from) const {
    if (!mTaggedEntity || !HasWorldGrid()) return nullptr;
    if (auto* scenery = dynamic_cast<TEntScenery*>(mTaggedEntity)) return scenery->FindApproachTile(from, 2);
    return WorldToTile(mTaggedEntity->GetPosition());
}

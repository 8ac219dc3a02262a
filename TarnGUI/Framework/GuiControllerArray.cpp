/*
 * Drives a list of GUI screens of which at most one is current, and hands that one the frame's
 * input, update and render. Every screen gets the messages, though, so the array keeps a second
 * list of those sent through it to settle which are deleted once all queues have been passed.
 * Switches asked for during dispatch wait as a pending index, which the frame takes up between the
 * messages and the input passes. Indices that name no controller give null, and the code treats
 * that as no current screen.
 */
#include "TarnGUI/Framework/GuiControllerArray.h"

#include <algorithm>

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMesh.h"
#include "TarnGUI/Framework/GuiMessage.h"

void TGuiControllerArray::Initialize(TMouse* mouse, TKeyboardBuffer* keyboardBuffer, T2DPosition* cursorPosition,
                                     T2DWorld* world, TSprite* cursorSprite, bool fixedCursor) {
    // A zero size differs from any real screen size, so the next frame builds the projection again
    // for the camera of the world given here.
    mScreenSizeSeen = TVector2(0.0f, 0.0f);
    mMouse = mouse;
    mKeyboardBuffer = keyboardBuffer;
    mCursorPosition = cursorPosition;
    mWorld = world;
    mCursorSprite = cursorSprite;
    mFixedCursor = fixedCursor;
    for (TGuiController* controller : mControllers) InitializeController(controller);
    TGuiMeshStatic::Initialize();
    TGuiMeshDynamic::Initialize();
    mInitialised = true;
}

void TGuiControllerArray::InitializeController(TGuiController* controller) {
    controller->Initialize(mWorld ? mWorld->GetCamera() : nullptr, mMouse, mKeyboardBuffer);
}

// --- Controllers ---

void TGuiControllerArray::AddGuiController(TGuiController* controller) {
    if (!controller) return;
    // Taken before the push, so the count equals the index the controller is about to get: 0 for
    // the first, 1 for the second.
    controller->SetHandle(GetNumControllers());
    mControllers.push_back(controller);
    if (mInitialised) InitializeController(controller);
}

void TGuiControllerArray::RemoveGuiController(TGuiController* controller) {
    auto found = std::find(mControllers.begin(), mControllers.end(), controller);
    if (found != mControllers.end()) mControllers.erase(found);
}

void TGuiControllerArray::Clear() {
    // Close has to run while the object and its list entry still exist.
    if (TGuiController* current = GetCurrentGC()) current->Close();
    for (TGuiController* controller : mControllers) delete controller;
    mControllers.clear();
    mCurrent = mPending = -1;
}

TGuiController* TGuiControllerArray::GetController(int index) const {
    return index >= 0 && index < GetNumControllers() ? mControllers[static_cast<size_t>(index)] : nullptr;
}

// An index left over after a controller was removed names no controller.
TGuiController* TGuiControllerArray::GetCurrentGC() const { return GetController(mCurrent); }

void TGuiControllerArray::SetCurrentGC(int index) {
    if (index == mCurrent) return;
    if (TGuiController* current = GetCurrentGC()) current->Close();
    mCurrent = index;
    if (TGuiController* next = GetCurrentGC()) next->Open();
}

// A later call replaces an earlier one. Passing -1 withdraws the request, since ProcessGui reads
// -1 as nothing pending; SetCurrentGC(-1) is the way to have no current controller.
void TGuiControllerArray::SafeSwitch(int index) { mPending = index; }

// --- Messages ---

void TGuiControllerArray::AddMessage(TGuiMessage* message) {
    if (!message) return;
    for (TGuiController* controller : mControllers)
        if (!WasDispatched(controller)) controller->AddMessage(message);
    mMessages.push_back(message);
}

void TGuiControllerArray::AddSingularMessage(TGuiMessage* message) {
    if (!message) return;
    // The list is emptied only after all queues are passed, so during dispatch a type still being
    // dispatched counts as queued. A refused message is neither kept nor deleted here.
    for (TGuiMessage* queued : mMessages)
        if (queued->GetMessageID() == message->GetMessageID()) return;
    for (TGuiController* controller : mControllers)
        if (!WasDispatched(controller)) controller->AddSingularMessage(message);
    mMessages.push_back(message);
}

bool TGuiControllerArray::WasDispatched(const TGuiController* controller) const {
    return std::find(mDispatched.begin(), mDispatched.end(), controller) != mDispatched.end();
}

void TGuiControllerArray::ProcessImmediateMessage(TGuiMessage* message) {
    // Loops over a copy, because a handler that adds or removes a controller would invalidate
    // iterators into the member list.
    TLibVector<TGuiController*> controllers = mControllers;
    for (TGuiController* controller : controllers) controller->ProcessImmediateMessage(message);
}

// Messages to be deleted after dispatch are deleted once each: those queued
// through the array, and those a control queued on its controller directly
// (a dialog's minimising message), which the array's list does not hold.
void TGuiControllerArray::ProcessMessages() {
    TLibVector<TGuiMessage*> doomed;
    // A controller's own pass takes what its handlers add to its queue; one
    // already passed would keep a message deleted below for the next frame.
    mDispatched.clear();
    for (TGuiController* controller : TLibVector<TGuiController*>(mControllers)) {
        controller->ProcessMessages(&doomed);
        mDispatched.push_back(controller);
    }
    mDispatched.clear();
    for (TGuiMessage* message : mMessages)
        if (message->IsDeleteable()) doomed.push_back(message);
    mMessages.clear();
    // One message can be collected several times: sent through the array to two controllers, it is
    // in the list three times, once from each controller and once from mMessages. Sorting puts
    // equal pointers side by side, which std::unique needs to drop the repeats; without this the
    // message would be deleted three times.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (TGuiMessage* message : doomed) delete message;
}

// --- The frame ---

void TGuiControllerArray::ProcessGui() {
    // Messages go first so that a SafeSwitch made by a handler takes effect in this same frame.
    ProcessMessages();
    if (mPending != -1) {
        // A request for the controller already current is dropped without a Close and Open.
        if (mPending != mCurrent) {
            if (TGuiController* current = GetCurrentGC()) current->Close();
            mCurrent = mPending;
            if (TGuiController* next = GetCurrentGC()) next->Open();
        }
        mPending = -1;
    }
    UpdateProjectionForScreen();
    // Looked up after the switch, so the newly opened controller gets this frame's input.
    TGuiController* controller = GetCurrentGC();
    if (!controller) return;
    if (mMouse) ProcessMouse(controller);
    controller->ProcessGuiKeyboard();
    controller->ProcessGuiGamepad();
    controller->Update();
}

void TGuiControllerArray::ProcessMouse(TGuiController* controller) {
    TMouseState& state = controller->GetMouseState();
    state.StartFrame(mMouse);
    TVector2 position = mCursorPosition ? mCursorPosition->Get() : TVector2(0.0f, 0.0f);
    // The cursor object holds fractions of the screen, while the mouse state and the controls work
    // in pixels.
    TGuiController::ConvertDevicePosToScreen(&position);
    state.SetPosition(position);
    controller->ProcessGuiMouse();
    if (!mFixedCursor) UpdateCursor(controller);
    // Both flags last one frame: a control that wants the cursor held or hidden must ask again in
    // each mouse pass.
    state.mHoldCursor = false;
    state.mHideCursor = false;
    state.EndFrame();
}

void TGuiControllerArray::UpdateCursor(TGuiController* controller) {
    TMouseState& state = controller->GetMouseState();
    // Holding wins over hiding when both are asked. The cursor object and the mouse state are both
    // put back: moved from (400, 300) to (420, 300), they return to (400, 300), so the next
    // frame's movement starts from there.
    if (state.mHoldCursor) {
        TVector2 held = state.GetPrevPosition();
        TGuiController::ConvertScreenPosToDevice(&held);
        if (mCursorPosition) mCursorPosition->Set(held);
        state.SetPosition(state.GetPrevPosition());
        if (mCursorSprite) mCursorSprite->RemoveFromWorld();
    } else if (state.mHideCursor) {
        if (mCursorSprite) mCursorSprite->RemoveFromWorld();
    } else if (mCursorSprite && !mCursorSprite->IsInWorld()) {
        mCursorSprite->AddToWorld(mWorld);
    }
}

void TGuiControllerArray::Render() {
    if (TGuiController* controller = GetCurrentGC()) controller->Render();
}

void TGuiControllerArray::UpdateProjectionForScreen() {
    const TVector2 screen = TScreen::m_vScreenSize;
    if (screen == mScreenSizeSeen) return;
    mScreenSizeSeen = screen;
    if (screen.x == 0.0f || screen.y == 0.0f) return; // no screen yet: nothing to project onto
    TMatrix4 projection;
    projection.MakeZero();
    // Scales pixels to the two units that clip space spans: at 800 x 600 the x factor is 0.0025,
    // so 800 pixels cover 2. The y factor is negative because screen y grows downwards while clip
    // space y grows upwards. Depth is divided by 100, and w stays 1, so there is no perspective.
    projection.m[0] = 2.0f / screen.x;
    projection.m[5] = -2.0f / screen.y;
    projection.m[10] = 1.0f / 100.0f;
    projection.m[15] = 1.0f;
    projection.PostTranslate(TVector3(-0.5f, -0.5f, 0.0f));
    TCamera* camera = mWorld ? mWorld->GetCamera() : nullptr;
    if (!camera) return;
    camera->SetProjection(projection);
    TMatrix4 cameraProjection = camera->GetProjection();
    TGuiMesh::UpdateProjectionForScreen(cameraProjection);
}

/*
 * Moves the mouse cursor by script to a target, clicks there or drags between two targets. MoveTo,
 * Click and Drag go through Start, which stores the targets and the state; Update then advances
 * the action one step a call and writes position, buttons and edge flags into the GUI controller.
 * Targets work out their screen position anew when asked, so a goal may move during the action.
 * The cursor owns the targets it is given and deletes them when the action ends, is cancelled or
 * is refused.
 */
#include "DravexGame/Scripts/TutorialCursor.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiController.h"

#include <cmath>

TCVar<float> Tutorial_ButtonPressDuration("Tutorial_ButtonPressDuration",
                                          "How long the tutorial demos hold a button down for.", 1.0f);
TCVar<float> Tutorial_CursorMoveRate("Tutorial_CursorMoveRate",
                                     "The proportion of the remaining distance to its target that the cursor moves "
                                     "during a scripted move. Keep this less than 1 or all Hell will break loose.",
                                     0.2f);

namespace {

// A world target this close to a screen edge makes the view scroll first.
constexpr float kEdgeMargin = 40.0f;
constexpr int32_t kButtonCount = 3;
constexpr uint32_t kBitsPerButton = 5;

// The screen pixel of a world point, or (0.5, 0.5) when the scene has no
// camera or the point is off the screen.
TVector2 ProjectToScreen(const TVector3& world) {
    TVector2 screen(0.5f, 0.5f);
    if (TCamera* camera = GetWorldGrid().GetSceneCamera())
        if (!TScreen::TransformFastV3ToScreenV2(*camera, world, screen)) screen = TVector2(0.5f, 0.5f);
    return screen;
}

// Whether the game GUI controller's cursor is on the world rather than on
// a GUI element.
bool IsCursorOnWorld() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller && !controller->GetElementAt(controller->mCursorPosition);
}

TVector2 RectangleCentre(TGuiElement& element) {
    TGuiClipRegion* rectangle = element.GetWorldClipRegion();
    TVector2 min = rectangle->GetBL(), max = rectangle->GetTR();
    return TVector2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

// One axis of a move: a part of the way while that part is more than a
// pixel, else the rest at once.
float Step(float remaining, float rate) { return std::fabs(remaining) * rate > 1.0f ? remaining * rate : remaining; }

} // namespace

// --- Targets ---

TVector2 TTutorialPositionTarget::GetScreenPosition() const { return ProjectToScreen(GetWorldPosition()); }

bool TTutorialPositionTarget::IsUnderCursor() const { return IsCursorOnWorld(); }

// Looked up by name on each use, so no pointer to a control is kept between calls.
TControl* TTutorialControlTarget::Find() const {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? controller->FindControl(mDialogName, mControlName) : nullptr;
}

bool TTutorialControlTarget::IsValid() const {
    TControl* control = Find();
    if (!control || !control->IsFlag(TGuiElement::FlagVisible) || !control->IsFlag(TGuiElement::FlagEnabled))
        return false;
    // A control that is visible and enabled but has no area is no valid target either.
    TVector2 size = control->GetWorldClipRegion()->GetSize();
    return size.x > 0.0f && size.y > 0.0f;
}

TVector2 TTutorialControlTarget::GetScreenPosition() const {
    TControl* control = Find();
    return control ? RectangleCentre(*control) : TVector2(0.5f, 0.5f);
}

bool TTutorialControlTarget::IsUnderCursor() const {
    TWorldGuiController* controller = GetGameGuiController();
    TControl* under = controller ? controller->GetElementAt(controller->mCursorPosition) : nullptr;
    TControl* control = Find();
    return control && under && control->Contains(under);
}

TTutorialEntityTarget::TTutorialEntityTarget(TEntity* entity) : mEntity(entity) {
    // The reference is held for the target's whole life, so the pointer stays usable after the
    // entity has left the game; IsValid tests that separately.
    if (mEntity) mEntity->AddRef();
}

TTutorialEntityTarget::~TTutorialEntityTarget() {
    if (mEntity) mEntity->Release();
}

bool TTutorialEntityTarget::IsValid() const {
    return mEntity && mEntity->IsInGame() && GetWorldGrid().IsInScene(mEntity->GetClump());
}

TVector2 TTutorialEntityTarget::GetScreenPosition() const { return ProjectToScreen(GetWorldPosition()); }

bool TTutorialEntityTarget::IsUnderCursor() const {
    TWorldGuiController* controller = GetGameGuiController();
    // IsCursorOnWorld is false without a controller, so the pointer is used only when there is
    // one.
    return IsCursorOnWorld() && controller->GetEntityUnderCursor() == mEntity;
}

TVector3 TTutorialEntityTarget::GetWorldPosition() const {
    return mEntity ? mEntity->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
}

// --- Cursor ---

TTutorialCursor::~TTutorialCursor() { DeleteTargets(); }

void TTutorialCursor::SetActive(TWorldGuiController& controller, bool active) {
    // Compared before the state changes below, so input is switched only on a real change. An
    // action under way is dropped in either case.
    if (active != IsActive()) controller.SetInputEnabled(!active);
    mState = Idle;
    DeleteTargets();
    if (active)
        mPosition = controller.mCursorPosition;
    else
        mState = Inactive;
}

void TTutorialCursor::MoveTo(TTutorialCursorTarget* target) { Start(Moving, target, nullptr, 0); }

void TTutorialCursor::Click(TTutorialCursorTarget* target, int32_t button) { Start(Clicking, target, nullptr, button); }

void TTutorialCursor::Drag(TTutorialCursorTarget* from, TTutorialCursorTarget* to, int32_t button) {
    Start(Dragging, from, to, button);
}

void TTutorialCursor::Start(TState state, TTutorialCursorTarget* target, TTutorialCursorTarget* second,
                            int32_t button) {
    Cancel();
    // Stored before the checks, so that a refusal can delete them too: the caller gives up its
    // targets whatever the outcome.
    mTarget = target;
    mSecondTarget = second;
    // A button the mouse does not have would shift its flags out of the
    // controller's word: the action is refused.
    bool complete = target && (state != Dragging || second);
    if (!complete || button < 0 || button >= kButtonCount) {
        DeleteTargets();
        return;
    }
    mState = state;
    mPhase = PhaseStarted;
    // Button 1 shifts by 5 and button 2 by 10, which gives each button its own group of bits.
    mButtonShift = uint32_t(button) * kBitsPerButton;
}

void TTutorialCursor::Cancel() {
    if (!IsBusy()) return;
    mState = Idle;
    DeleteTargets();
}

// Both pointers are deleted, so a drag needs two separate target objects. Clearing them lets this
// run again without harm.
void TTutorialCursor::DeleteTargets() {
    delete mTarget;
    delete mSecondTarget;
    mTarget = nullptr;
    mSecondTarget = nullptr;
}

bool TTutorialCursor::MoveTowards(const TWorldGuiController& controller, const TTutorialCursorTarget& target,
                                  uint32_t& edges) {
    TVector2 goal = target.GetScreenPosition();
    edges = 0;
    if (target.IsInWorld()) {
        const TVector2& screen = TScreen::m_vScreenSize;
        // A point that cannot be projected comes back as (0.5, 0.5), which lies inside two margins
        // and so sets EdgeLeft and EdgeTop.
        if (goal.x < kEdgeMargin) edges |= EdgeLeft;
        if (goal.x > screen.x - kEdgeMargin) edges |= EdgeRight;
        if (goal.y < kEdgeMargin) edges |= EdgeTop;
        if (goal.y > screen.y - kEdgeMargin) edges |= EdgeBottom;
        // A world point under a dialog: the view scrolls away from the
        // dialog's side of the screen.
        if (edges == 0)
            if (TControl* element = controller.GetElementAt(goal)) {
                TGuiElement* dialog = element->FindParent(TGuiElement::eDialog);
                TVector2 centre = RectangleCentre(dialog ? *dialog : *element);
                // The comparisons with 0.5 below need device coordinates rather than pixels. A
                // dialog centred at (0.2, 0.8) then gives EdgeLeft and EdgeBottom.
                TGuiController::ConvertScreenPosToDevice(&centre);
                edges |= centre.x < 0.5f ? EdgeLeft : EdgeRight;
                edges |= centre.y > 0.5f ? EdgeBottom : EdgeTop;
            }
    }
    // While the view has to scroll, the cursor waits in place; the next call asks for the goal's
    // screen position again.
    if (edges != 0) return false;
    float dx = goal.x - mPosition.x, dy = goal.y - mPosition.y;
    // A squared distance below 1 means less than a pixel away, which counts as arrived.
    if (dx * dx + dy * dy < 1.0f) return true;
    float rate = Tutorial_CursorMoveRate;
    // At a rate of 0.2, 100 pixels left give a step of 20; with 4 left the part would be 0.8, so
    // all 4 are taken at once. Each axis is handled alone, so one may arrive before the other.
    mPosition.x += Step(dx, rate);
    mPosition.y += Step(dy, rate);
    return false;
}

// The call that reaches the first target returns ButtonDown, the following ones ButtonHeld and the
// last one ButtonUp, so a press takes at least two calls. Before the press the result is 0.
uint32_t TTutorialCursor::UpdatePress(const TWorldGuiController& controller, uint32_t& edges) {
    TTime now = GetRealTimeTimer().GetFrameTime();
    if (mPhase != PhaseButtonHeld) {
        if (!MoveTowards(controller, *mTarget, edges)) return 0;
        mPressTime = now;
        mPhase = PhaseButtonHeld;
        return ButtonDown;
    }
    const TTutorialCursorTarget& goal = mState == Clicking ? *mTarget : *mSecondTarget;
    // The held button is released only after the goal is reached and the duration has passed. A
    // click keeps following its own target meanwhile, a drag goes to the second one.
    if (!MoveTowards(controller, goal, edges)) return ButtonHeld;
    // The factor turns the timer's value into seconds: 1500000 becomes 1.5, which is past the
    // default duration of 1.0.
    double held = double((now - mPressTime).GetValue()) * 1e-6;
    if (held < double(float(Tutorial_ButtonPressDuration))) return ButtonHeld;
    mState = Idle;
    // The local goal refers to one of these targets, so nothing may use it after this.
    DeleteTargets();
    return ButtonUp;
}

void TTutorialCursor::Update(TWorldGuiController& controller) {
    // The first update of an action picks the cursor up where the controller has it, so it does
    // not jump. Later updates put the scripted position back first, so the tests against the
    // controller's cursor use that one.
    if (mPhase == PhaseStarted) {
        mPosition = controller.mCursorPosition;
        mPhase = PhaseMoving;
    } else {
        controller.mCursorPosition = mPosition;
    }
    uint32_t edges = 0;
    uint32_t buttons = 0;
    // A target gone meanwhile ends the action, as a cancellation does: a
    // held button is not released over whatever is there now.
    if (IsBusy() && (mTarget->IsGone() || (mSecondTarget && mSecondTarget->IsGone()))) Cancel();
    switch (mState) {
    case Moving:
        if (MoveTowards(controller, *mTarget, edges)) {
            mState = Idle;
            DeleteTargets();
        }
        break;
    case Clicking:
    case Dragging: buttons = UpdatePress(controller, edges); break;
    default: break;
    }
    controller.mCursorPosition = mPosition;
    // The flags are rebuilt on each call, so without a click or drag under way they are written as
    // 0.
    controller.mMouseButtons = buttons << mButtonShift;
    controller.mEdgeFlags = edges;
}

// Built on the first call and shared by all callers, so starting an action through it cancels the
// one under way.
TTutorialCursor& GetTutorialCursor() {
    static TTutorialCursor cursor;
    return cursor;
}

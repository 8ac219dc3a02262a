/*
 * Moves a control's blend colour or position from a start to an end value, as tasks that a manager
 * steps. The base class turns frame time into a progress between 0 and 1, and the fade and the
 * wipe interpolate with it. Set the start and end values before SetControl, which applies the
 * start at once. The control is held by plain pointer and written to again on destruction, so it
 * must outlive the transition or be detached with SetControl(nullptr).
 */
#include "DravexGame/GUI/Common/DialogTransitions.h"

#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnGUI/Framework/Control.h"

#include <algorithm>

IMPLEMENT_ABSTRACT_CLASS_ID(TDialogTransition)
IMPLEMENT_CLASS_DERIVATION_2(TDialogTransition, TParameters, TDynamicTask, "GUI/Common/DialogTransitions")
IMPLEMENT_CLASS_ID(TFadeTransition)
IMPLEMENT_CLASS_DERIVATION_1(TFadeTransition, TDialogTransition, "GUI/Common/DialogTransitions")
IMPLEMENT_CLASS_ID(TWipeTransition)
IMPLEMENT_CLASS_DERIVATION_1(TWipeTransition, TDialogTransition, "GUI/Common/DialogTransitions")

namespace {

bool gShuttingDown = false;

uint8_t Blend(uint32_t from, uint32_t to, int shift, float p) {
    // Truncates rather than rounds: 255 to 0 at p = 0.5 gives 127.5, stored as 127. p must lie in
    // 0 to 1, as Process keeps it, or the result may not fit a byte.
    const float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
    return uint8_t((1.0f - p) * a + p * b);
}

TPackColour BlendColour(TPackColour from, TPackColour to, float p) {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) word |= uint32_t(Blend(from, to, shift, p)) << shift;
    return TPackColour(word);
}

} // namespace

void SetDialogTransitionsShuttingDown(bool shuttingDown) { gShuttingDown = shuttingDown; }

TDynamicTaskManager& GetDialogTransitionManager() {
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework())
        if (TFrontEndTask* task = framework->GetFrontEndTask()) return *task;
    // Made on first need and never deleted, so no static destructor drops its transitions at
    // program exit.
    static TDynamicTaskManager* own = new TDynamicTaskManager;
    return *own;
}

void DestroyDialogTransitions(TDynamicTaskManager& manager) { manager.Destroy(TDialogTransition::CLASS_ID); }

bool IsDialogTransitionRunning(TDynamicTaskManager& manager) {
    return TTaskAlgorithm::CountInstances(&manager, TDialogTransition::CLASS_ID) > 0;
}

// --- The timing ---

TDialogTransition::TDialogTransition(TDynamicTaskManager& manager) : TDynamicTask(manager) {}

void TDialogTransition::RegisterParameters() { RegisterParameter("Duration", mDuration); }

void TDialogTransition::Process() {
    // Tested before the step, so the frame that reaches 1 is still drawn and the task finishes one
    // call later. With a duration of 0.1 and steps of 0.04, the third call clamps 1.2 to 1 and the
    // fourth finishes.
    if (mProgress >= 1.0f) SetFinished();
    // A long frame counts as 0.05 seconds at most, so the default half second takes at least ten
    // steps even after a stall.
    const float dt = std::clamp(GetRealTimeTimer().GetFrameStepSeconds(), 0.0f, 0.05f);
    mElapsed += dt;
    mProgress = std::clamp(mElapsed / std::max(mDuration, MinimumDuration), 0.0f, 1.0f);
}

// --- Fade ---

TFadeTransition::TFadeTransition() : TDialogTransition(GetDialogTransitionManager()) {}

TFadeTransition::~TFadeTransition() {
    if (gShuttingDown || !mControl) return;
    mControl->SetBlendColour(mFadeTo);
    mControl->Update();
}

void TFadeTransition::RegisterParameters() {
    TDialogTransition::RegisterParameters();
    RegisterParameter("FadeFromColour", mFadeFrom);
    RegisterParameter("FadeToColour", mFadeTo);
}

void TFadeTransition::SetControl(TControl* control) {
    mControl = control;
    if (mControl) mControl->SetBlendColour(mFadeFrom);
}

void TFadeTransition::Process() {
    TDialogTransition::Process();
    if (mControl) mControl->SetBlendColour(BlendColour(mFadeFrom, mFadeTo, mProgress));
}

// --- Wipe ---

TWipeTransition::TWipeTransition() : TDialogTransition(GetDialogTransitionManager()) {}

TWipeTransition::~TWipeTransition() {
    if (gShuttingDown || !mControl) return;
    mControl->SetControlTrans(mEnd, true);
    mControl->Update();
}

void TWipeTransition::RegisterParameters() {
    TDialogTransition::RegisterParameters();
    RegisterParameter("Start", mStart);
    RegisterParameter("End", mEnd);
}

void TWipeTransition::SetControl(TControl* control) {
    mControl = control;
    if (mControl) mControl->SetControlTrans(mStart, true);
}

void TWipeTransition::Process() {
    TDialogTransition::Process();
    const TVector2 at(mStart.x + (mEnd.x - mStart.x) * mProgress, mStart.y + (mEnd.y - mStart.y) * mProgress);
    if (mControl) mControl->SetControlTrans(at, true);
}

void LetGoOfFade(TFadeTransition*& fade) {
    if (!fade) return;
    // Detached first, because Release may run the destructor, which would otherwise put the end
    // colour on the control.
    fade->SetControl(nullptr);
    fade->SetFinished();
    fade->Release();
    fade = nullptr;
}

#pragma once
// Dialog transitions animate one GUI element over a short time: a fade
// blends its colour (and with it its transparency), a wipe moves it. Each is
// a parameter set (its settings are listed and set by name) and a dynamic
// task that its manager advances once a frame on the real-time timer and
// drops when it has finished. Dropped early, a transition still leaves the
// element in its end state.
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

class TControl;

class TDialogTransition : public TParameters, public TDynamicTask {
    DECLARE_CLASS_ID(TDialogTransition)

public:
    // A zero or negative duration counts as this, so that such a transition
    // ends on its next frame instead of dividing by zero.
    static constexpr float MinimumDuration = 1.0e-6f;

    explicit TDialogTransition(TDynamicTaskManager& manager);

    virtual void SetControl(TControl* control) { mControl = control; }
    void Process() override;

    float mDuration = 0.5f;
    float GetProgress() const { return mProgress; }
    float GetElapsed() const { return mElapsed; }
    TControl* GetControl() const { return mControl; }

protected:
    ~TDialogTransition() override = default;
    void RegisterParameters() override;

    float mProgress = 0.0f;
    float mElapsed = 0.0f;
    TControl* mControl = nullptr;
};

class TFadeTransition : public TDialogTransition {
    DECLARE_CLASS_ID(TFadeTransition)

public:
    // On the front end's task.
    TFadeTransition();
    explicit TFadeTransition(TDynamicTaskManager& manager) : TDialogTransition(manager) {}

    // The element takes the fade-from colour at once.
    void SetControl(TControl* control) override;
    void Process() override;

    // Opaque white (the element untinted) until the creator sets them.
    TPackColour mFadeFrom{0xFFFFFFFFu};
    TPackColour mFadeTo{0xFFFFFFFFu};

protected:
    ~TFadeTransition() override;
    void RegisterParameters() override;
};

class TWipeTransition : public TDialogTransition {
    DECLARE_CLASS_ID(TWipeTransition)

public:
    // On the front end's task.
    TWipeTransition();
    explicit TWipeTransition(TDynamicTaskManager& manager) : TDialogTransition(manager) {}

    // The element moves to the start at once.
    void SetControl(TControl* control) override;
    void Process() override;

    TVector2 mStart{0.0f, 0.0f};
    TVector2 mEnd{0.0f, 0.0f};

protected:
    ~TWipeTransition() override;
    void RegisterParameters() override;
};

// The manager that transitions made by class name run on: the front end's
// task, or a manager of their own while there is no task framework.
TDynamicTaskManager& GetDialogTransitionManager();
// Every transition of the manager is finished and dropped.
void DestroyDialogTransitions(TDynamicTaskManager& manager);
// A transition of the manager has not finished yet.
bool IsDialogTransitionRunning(TDynamicTaskManager& manager);
// While the application shuts down, dropped transitions leave their
// elements where they are.
void SetDialogTransitionsShuttingDown(bool shuttingDown);
// A fade its holder no longer wants: detached before the holder's reference
// goes, so that it never touches the element again, whenever its manager
// drops it; the pointer becomes null.
void LetGoOfFade(TFadeTransition*& fade);

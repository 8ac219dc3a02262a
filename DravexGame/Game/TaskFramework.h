#pragma once
// The game's task framework: the one scheduled task list that the game
// state runs once a frame. It owns five root tasks, run in this order while
// active: the performance overlay, the input task, the front-end task, the
// game root task (TDravexGame) and the task monitor. Two modes: front end
// (the front-end task active, the game root task not, the game timer
// paused, the 3D worlds hidden) and game (the other way round).
// RequestFrameworkMode only records the wish; the next framework pass
// applies it (the last request of a frame wins). Leaving the front end
// waits while a dialog transition still runs on the front-end task.
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/TaskFramework.h"
#include "TarnBase/General/Runtime/TaskMonitor.h"

class TCamera;
class TSplashSprite;

class TFrontEndTask : public TDynamicTaskManager, public TScheduledTask_API, public TInitialisation {
    DECLARE_CLASS_ID(TFrontEndTask)

public:
    TFrontEndTask() = default;

    void Initialise() override;
    void Uninitialise() override;
    // Its own dynamic tasks, then the GUI controllers (timed).
    void Process() override;

    TCamera* GetCamera() const { return mCamera; }
    float GetGuiTime() const { return mGuiTime; }

protected:
    ~TFrontEndTask() override;

private:
    TCamera* mCamera = nullptr;
    float mGuiTime = 0.0f;
};

class TInputTask : public TTask, public TScheduledTask_API {
    DECLARE_CLASS_ID(TInputTask)

public:
    TInputTask() = default;
    void Process() override;
    float GetInputTime() const { return mInputTime; }

protected:
    ~TInputTask() override = default;

private:
    float mInputTime = 0.0f;
};

class TPerformanceInfo : public TTask, public TScheduledTask_API, public TInitialisation {
    DECLARE_CLASS_ID(TPerformanceInfo)

public:
    TPerformanceInfo() = default;
    void Initialise() override;
    void Uninitialise() override;
    void Process() override;

protected:
    ~TPerformanceInfo() override = default;
};

// Fades the screen in from black over the given seconds of real time (at
// most 0.05 s a frame) at the change to game mode.
class THideHorribleTransitionSprite : public TGameTask {
    DECLARE_CLASS_ID(THideHorribleTransitionSprite)

public:
    explicit THideHorribleTransitionSprite(float duration);
    void Process() override;

    float GetTimeLeft() const { return mTimeLeft; }
    TSplashSprite* GetSprite() const { return mSprite; }

protected:
    ~THideHorribleTransitionSprite() override;

private:
    float mTimeLeft = 0.0f;
    float mDuration = 0.0f;
    TSplashSprite* mSprite = nullptr;
};

class TDVTaskFramework : public TTaskFramework {
    DECLARE_CLASS_ID(TDVTaskFramework)

public:
    virtual void RequestFrameworkMode(int mode) = 0;

protected:
    ~TDVTaskFramework() override = default;
};

class TDVTaskFrameworkImplementation : public TDVTaskFramework {
    DECLARE_CLASS_ID(TDVTaskFrameworkImplementation)

public:
    enum : int { ModeGame = 0, ModeFrontEnd = 1, ModeNone = 2 };

    TDVTaskFrameworkImplementation() = default;

    void RequestFrameworkMode(int mode) override;
    // Applies a pending request (see the file comment).
    void SwitchFrameworkMode();

    void Initialise() override;
    void Uninitialise() override;
    void Process() override;

    int GetMode() const { return mMode; }
    int GetRequestedMode() const { return mRequestedMode; }
    bool IsModeRequested() const { return mModeRequested; }

    TPerformanceInfo* GetPerformanceInfo() const { return mPerformanceInfo; }
    TInputTask* GetInputTask() const { return mInputTask; }
    TFrontEndTask* GetFrontEndTask() const { return mFrontEndTask; }
    TDravexGame* GetGame() const { return mGame; }
    TTaskMonitor* GetTaskMonitor() const { return mTaskMonitor; }

protected:
    ~TDVTaskFrameworkImplementation() override;

private:
    void EnterGameMode();
    void EnterFrontEndMode();
    void ShowWorlds(bool show);
    void ReleaseRootTasks();

    TPerformanceInfo* mPerformanceInfo = nullptr;
    TInputTask* mInputTask = nullptr;
    TFrontEndTask* mFrontEndTask = nullptr;
    TDravexGame* mGame = nullptr;
    TTaskMonitor* mTaskMonitor = nullptr;
    int mMode = ModeNone;
    int mRequestedMode = ModeNone;
    bool mModeRequested = false;
};

// The framework from ApplicationInitialise to ApplicationShutdown; else null.
TDVTaskFrameworkImplementation* GetTaskFramework();
void SetTaskFramework(TDVTaskFrameworkImplementation* framework);
// The game root task's game task list (null outside a game).
TTaskList* GetGameTaskList();
// The front-end task.
TDynamicTaskManager* GetFrameworkTaskManager();
// The GUI pass that the front end and the game frame run: the controller
// array's, then the loading screen's.
void ProcessGuiPass();

#pragma once
// TDravexGame: the game root task. Its Initialise (on entering the game
// state) builds the front end's game systems, or starts loading the
// requested level; CreateGameSystems builds a level's systems for the level
// loader; Process runs the game frame in its fixed order: day and night
// clock, world grid, session, GUI, scripts, local player, entities, path
// planning, the game task list, visual effects. While a script pass is
// interrupted only the GUI and the scripts run. Every step is timed on the
// Granny clock for the information overlay.
#include "TarnBase/General/Runtime/ScheduledTask.h"
#include "TarnBase/General/Runtime/Task.h"

class TDravexGame : public TTaskListBase, public TScheduledTask_API, public TInitialisation {
    DECLARE_CLASS_ID(TDravexGame)

public:
    // Seconds the last game frame spent in each step.
    struct TFrameTimes {
        float ClockAndGrid = 0.0f;
        float Session = 0.0f;
        float Gui = 0.0f;
        float Scripts = 0.0f;
        float Entities = 0.0f;
        float Paths = 0.0f;
        float DynamicTasks = 0.0f;
        float Effects = 0.0f;
    };

    TDravexGame() = default;

    void Initialise() override;
    void Uninitialise() override;
    void Process() override;

    void CreateGameSystems();
    void StartLevelPlay();
    void ShutdownLevelScripts();
    void TearDownInGameInterface();

    // The list holding the game task manager; null outside a game.
    TTaskList* GetGameTaskList() const { return mGameTaskList; }
    const TFrameTimes& GetFrameTimes() const { return mTimes; }

protected:
    ~TDravexGame() override;

private:
    void CreateSessionSystems();

    TTaskList* mGameTaskList = nullptr;
    TFrameTimes mTimes;
};

// Set once a level's layout was read and play started; cleared when the game
// state is entered or left.
bool IsLevelInPlay();
void SetLevelInPlay(bool inPlay);

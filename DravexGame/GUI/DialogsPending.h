#pragma once
// The least of the game dialogs that the characters and the objectives call
// until the dialogs are built: the game-ending UI state (each kept so that
// tests see it).
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class TControl;
class TWorldGuiController;

// --- Objectives ---

// The game-ending UI state pushed on the controller (keeping its stack): it
// counts its seconds down and, left in mode 1, returns to the front end.
struct TGameEndingState {
    TWorldGuiController* mController;
    int32_t mMode;
    float mCountdown;
};
void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float countdown);
std::vector<TGameEndingState>& GetPushedGameEndingStates();

// The one above back to its start.
void ResetObjectiveDialogsPending();

// The windowed video dialog: a task of the special-effects globals while its
// video plays (it finishes when the video ends or is closed).
class TMovieWindowDialog : public TDynamicTask {
    DECLARE_CLASS_ID(TMovieWindowDialog)

public:
    TMovieWindowDialog(TDynamicTaskManager& manager, const char* fileName)
        : TDynamicTask(manager), mFileName(fileName) {}
    void Process() override {}
    const std::string& GetFileName() const { return mFileName; }

private:
    std::string mFileName;
};

// --- The in-game GUI as scripts drive it ---

// What the game dialogs and the tutorial dialogs do for scripts, kept so
// that tests see it: the hint-video alerts.
struct TScriptGui {
    std::vector<uint32_t> mHintVideoAlerts;
};
TScriptGui& GetScriptGui();
void ResetScriptGui();

void AddHintVideoAlert(uint32_t id);

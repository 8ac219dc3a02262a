#pragma once
// The least of the game dialogs that the characters and the objectives call
// until the dialogs are built: the objectives feedback and the game-ending UI state (each kept so that
// tests see it).
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class TControl;
class TWorldGuiController;

// --- Objectives ---

// The head-up display's objectives feedback: true starts it for a completed
// secondary objective, false moves it on for a primary one. Every call is
// kept, in order.
void SetObjectiveFeedbackVisible(bool subObjective);
std::vector<bool>& GetObjectiveFeedbackCalls();

// The game-ending UI state pushed on the controller (keeping its stack): it
// counts its seconds down and, left in mode 1, returns to the front end.
struct TGameEndingState {
    TWorldGuiController* mController;
    int32_t mMode;
    float mCountdown;
};
void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float countdown);
std::vector<TGameEndingState>& GetPushedGameEndingStates();

// The two above back to their start.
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
// that tests see it: the top context menu's placement, the interface
// resets, the highlights of controls, the scripted message box, the
// tutorial pop-ups and the hint-video alerts.
struct TScriptGuiHighlight {
    int32_t mDialog;
    int32_t mControl;
    bool mIndicateClick;
    bool mFinished;
};

struct TScriptedMessageBox {
    int32_t mMessage = 0;
    int32_t mTitle = 0;
    int32_t mDialogType = 0;
    // The buttons shown (Yes, No, Cancel) with their captions.
    bool mShown[3] = {false, false, false};
    int32_t mCaptions[3] = {0, 0, 0};
    bool mModal = true;
    TVector2 mAlignment{0.5f, 0.5f};
    TVector2 mPosition{0.0f, 0.0f};
    // The Yes button's highlight in the highlight list, or -1.
    int32_t mYesHighlight = -1;
};

struct TTutorialPopUp {
    TControl* mControl;
    int32_t mMessage;
    const char* mSettings;
};

struct TScriptGui {
    // The top UI state's name and its panel's size and position (the
    // context menus are centred).
    std::string mTopUIState = "Default";
    TVector2 mTopPanelSize{0.0f, 0.0f};
    TVector2 mTopPanelPosition{0.0f, 0.0f};
    int32_t mInterfaceResets = 0;
    std::vector<TScriptGuiHighlight> mHighlights;
    bool mBoxOpen = false;
    TScriptedMessageBox mBox;
    // The size of the "TutorialBox.csb" box.
    TVector2 mBoxSize{0.0f, 0.0f};
    int32_t mBoxesShown = 0;
    std::vector<TTutorialPopUp> mPopUps;
    std::vector<uint32_t> mHintVideoAlerts;
};
TScriptGui& GetScriptGui();
void ResetScriptGui();

// Moves a context menu on top of the UI states to the centre of the GUI.
void CentreContextMenu();
// Resets the interface state and closes every tutorial pop-up.
void ResetInGameInterface();
// The highlight of the control that is still running, or null.
TScriptGuiHighlight* FindGuiHighlight(int32_t dialog, int32_t control);
void AddGuiHighlight(int32_t dialog, int32_t control, bool indicateClick);
void ShowScriptedMessageBox(int32_t message, int32_t yes, int32_t no, int32_t cancel, int32_t dialogType,
                            int32_t title);
bool IsScriptedMessageBoxOpen();
// A player's press of button 0 (Yes), 1 (No) or 2 (Cancel) of the open box:
// a shown button posts EVENT_MB_YES, EVENT_MB_NO or EVENT_MB_CANCEL for the
// scripts. False when there is no such button to press.
bool PressScriptedMessageBoxButton(int32_t button);
void CloseScriptedMessageBox();
void AddTutorialPopUp(TControl* control, int32_t message);
void CloseAllTutorialPopUps();
void AddHintVideoAlert(uint32_t id);

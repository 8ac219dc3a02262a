#pragma once
// The front-end UI states: every front-end screen is shown through one of
// them. Pushing the state shows its dialog with modal focus; popping or
// covering it hides the dialog and shows the one below again. The states
// also own the front end's message boxes and attract mode (a movie played
// after the menus have been left alone for a while).
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/General/ConsoleVar.h"

#include <cstdint>
#include <string>
#include <vector>

class TGenericYesNoBox;
class TCommand;
class TControl;

class TFrontEndUIState : public TUIState {
public:
    void Enter(int code) override;
    void Exit(int code) override;
    // Attract mode and the menu music's mixer.
    void Update() override;
    bool HandleMessage(TGuiMessage* message) override;
    bool AllowsSaving() const override { return false; }
    // The dialog the state shows; none by default.
    virtual TControl* GetControl() { return nullptr; }

    // Asks the question of the text ID; yes runs the command, or pops the
    // top state when none is given. An older box of the state closes first,
    // unless it asks the same question.
    void ShowYesNoBox(const char* textID, TCommand* yesCommand);
    // A box ("FE_GenericMessageBox.csb", titled "MB_TITLE") with the text of
    // the ID and no commands; it replaces the state's open box.
    void ShowMessageBox(const char* textID);
    void OpenMessageBox(uint32_t textID, const std::string& name);
    void CloseBox();
    bool HasOpenBox() const { return mBox != nullptr; }
    TGenericYesNoBox* GetBox() const { return mBox; }
    // The text ID of the open box's question.
    const char* GetBoxTextID() const { return mBoxTextID.c_str(); }

protected:
    // A button of the state's box: the box closes itself, so the state
    // forgets it before the answer runs.
    class TBoxAnswer : public TCommand {
    public:
        explicit TBoxAnswer(TFrontEndUIState& state) : mState(state) {}
        void Execute() override;
        TCommand* mThen = nullptr;

    private:
        TFrontEndUIState& mState;
    };

    TGenericYesNoBox* mBox = nullptr;
    std::string mBoxTextID;
    TBoxAnswer mYesAnswer{*this};
    TBoxAnswer mNoAnswer{*this};
};

// The main menu: the bottom of the front end. Back (user type 0) with no
// box open returns to a level in play.
class TMainMenuUIState : public TFrontEndUIState {
public:
    uint32_t GetStateID() const override;
    TControl* GetControl() override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
};

class TLoadSaveUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
    bool AllowsSaving() const override { return true; }
    // Back or cancel while a save name is typed only ends the typing.
    bool HandleMessage(TGuiMessage* message) override;
};

class TNewGameUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
};

class TCampaignUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
};

// Index 0 is the overview page (no avatar chosen yet), 1 to 3 the pages of
// the three avatars.
class TAvatarUIState : public TFrontEndUIState {
public:
    explicit TAvatarUIState(int index) : mIndex(index) {}
    TControl* GetControl() override;
    // Accept (user type 2) records the avatar and starts the new game, asking
    // first when a level is in play; back on an avatar page returns to the
    // overview page.
    bool HandleMessage(TGuiMessage* message) override;
    int GetIndex() const { return mIndex; }

private:
    int mIndex;
};

// The loading screen cannot be backed out of.
class TLoadingUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
    bool HandleMessage(TGuiMessage* message) override;
};

// The options menu.
class TOptionsUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
};

class TFrontEndDialog;

// The state of one option screen: leaving with unapplied changes asks
// first, and yes reverts and re-applies the options before leaving.
class TFrontEndOptionsUIState : public TFrontEndUIState {
public:
    enum TScreen { Game, Graphics, Controls, Advanced, Sound };
    explicit TFrontEndOptionsUIState(TScreen screen) : mScreen(screen) {}
    TControl* GetControl() override;
    TFrontEndDialog* GetOptionsDialog();
    bool HandleMessage(TGuiMessage* message) override;

private:
    TScreen mScreen;
};

// The credits: a click or a key leaves; after a finished game leaving goes
// on to the front end.
class TCreditsUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
    void Exit(int code) override;
    bool HandleMessage(TGuiMessage* message) override;
    bool ProcessKeys(TWorldGuiController* controller) override;
    void SetEndOfGame(bool ended) { mEndOfGame = ended; }
    bool IsEndOfGame() const { return mEndOfGame; }

private:
    bool mEndOfGame = false;
};

// The key-redefinition screen: accepting writes "Current.ksb" when the
// bindings changed; leaving with changes asks first.
class TEditKeysUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
    bool HandleMessage(TGuiMessage* message) override;
    void SetChanged(bool changed) { mChanged = changed; }
    bool IsChanged() const { return mChanged; }

private:
    bool mChanged = false;
};

// The choose-a-key screen: the next key combination typed (Escape never,
// a modifier alone when nothing else came) is captured for the shortcut.
class TChooseKeyUIState : public TFrontEndUIState {
public:
    TControl* GetControl() override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool HandleMessage(TGuiMessage* message) override;
    bool ProcessKeys(TWorldGuiController* controller) override;
    void SetShortcut(TShortcut* shortcut) { mShortcut = shortcut; }
    // Binds the captured combination to the shortcut and marks the bindings
    // changed.
    void Accept();
    const TKeyCombination& GetKey() const { return mKey; }
    bool IsCaptured() const { return mCaptured; }

private:
    TShortcut* mShortcut = nullptr;
    TKeyCombination mKey;
    bool mCaptured = false;
};

// Shown while the program quits or a game ends; pops itself once its time
// runs out, and its exit does what the mode asks.
class TExitScreenUIState : public TFrontEndUIState {
public:
    enum TMode { ModeQuit = 0, ModeEndGame = 1, ModeNothing = 2 };
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    void SetMode(int mode) { mMode = mode; }
    void SetDuration(float seconds) { mRemaining = seconds; }
    float GetRemaining() const { return mRemaining; }

    bool IsShowingBackdrop() const { return mBackdropShown; }

private:
    int mMode = ModeNothing;
    float mRemaining = 3.402823466e+38f;
    bool mBackdropShown = false;
};

TOptionsUIState& GetOptionsUIState();
TFrontEndOptionsUIState& GetGameOptionsUIState();
TFrontEndOptionsUIState& GetGraphicsOptionsUIState();
TFrontEndOptionsUIState& GetControlOptionsUIState();
TFrontEndOptionsUIState& GetAdvancedOptionsUIState();
TFrontEndOptionsUIState& GetSoundOptionsUIState();
TCreditsUIState& GetCreditsUIState();
TEditKeysUIState& GetEditKeysUIState();
TChooseKeyUIState& GetChooseKeyUIState();
TExitScreenUIState& GetExitScreenUIState();

TMainMenuUIState& GetMainMenuUIState();
TLoadSaveUIState& GetLoadSaveUIState();
TNewGameUIState& GetNewGameUIState();
TCampaignUIState& GetCampaignUIState();
TAvatarUIState& GetAvatarUIState(int index); // 0 to 3
TLoadingUIState& GetLoadingUIState();
// One of the four avatar states.
bool IsAvatarUIState(const TUIState* state);

// The message box of the top state (a front-end state) with the text ID.
void ShowFrontEndMessageBox(uint32_t textID);

// Starting a level: the start level, then game state 1 at the next switch.
void RequestLevelStart(const char* levelName);
// The new game of the chosen avatar (none when 0): back to the main menu
// and the start level of the configuration.
void StartChosenNewGame();

// Whether cut-scenes play at all (intro movies, a level's opening, attract
// mode).
extern TCVar<bool> CutScenes_Enable;

// Attract mode: the movie description played when the front end is left
// alone ("AttractMode.md"; empty switches it off), and how often it was
// started.
const std::string& GetAttractVideoName();
int GetAttractModeStarts();
void ResetAttractMode();

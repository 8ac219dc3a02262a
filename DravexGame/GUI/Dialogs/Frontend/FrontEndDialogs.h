#pragma once
// The screens of a new game: the main menu, the new-game screen (campaign or
// sandbox), the campaign screen (difficulty and video hints) and the four
// avatar screens (none chosen yet, then one per avatar). Each is a movie
// dialog shown through its front-end UI state; the game GUI controller
// builds them once when it opens.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/CheckBox.h"

class FE_AdvancedOptions;
class FE_ChooseNewKeyDialog;
class FE_ControlOptions;
class FE_CreditsDialog;
class FE_EditKeysDialog;
class FE_GameOptions;
class FE_GraphicsOptions;
class FE_LoadingScreen;
class FE_OptionsDialog;
class FE_SoundOptions;
class FE_LoadSaveDialog;
class TWorldGuiController;

class TMainMenuDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;

    TSimpleIcon Logo;
    TButton Tutorial, NewGame, LoadGame, Options, Quit, Return;
};

class FE_NewGameDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;

    TButton m_Back, m_Campaign, m_Sandbox;
    TStatic m_ScreenTitle;
};

class FE_CampaignDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    bool EventHandler(TGuiMessage* message) override;

    TStatic m_ScreenTitle, m_Subtitle;
    TButton m_Back, m_Easy, m_Medium, m_Hard;
    TCheckBox m_VideoHints;
};

// Avatar index -1 is the screen without a choice; 0 to 2 show that avatar
// chosen.
class FE_AvatarDialog : public TMovieDialog {
public:
    explicit FE_AvatarDialog(int avatarIndex) : mAvatarIndex(avatarIndex) {}
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    int GetAvatarIndex() const { return mAvatarIndex; }

    TStatic m_ScreenTitle, m_ScreenTitle2, m_AvatarDescription;
    TButton m_Back, m_StartGame;
    TSimpleButton m_Avatar[3];

private:
    void SelectAvatar();
    int mAvatarIndex;
};

// The front-end set of the game GUI controller.
struct TFrontEndDialogs {
    TMainMenuDialog* MainMenu = nullptr;
    FE_LoadSaveDialog* LoadSave = nullptr;
    FE_NewGameDialog* NewGame = nullptr;
    FE_CampaignDialog* Campaign = nullptr;
    FE_AvatarDialog* Avatar[4] = {nullptr, nullptr, nullptr, nullptr};
    FE_LoadingScreen* LoadingScreen = nullptr;
    FE_OptionsDialog* Options = nullptr;
    FE_GameOptions* GameOptions = nullptr;
    FE_GraphicsOptions* GraphicsOptions = nullptr;
    FE_ControlOptions* ControlOptions = nullptr;
    FE_AdvancedOptions* AdvancedOptions = nullptr;
    FE_SoundOptions* SoundOptions = nullptr;
    FE_CreditsDialog* Credits = nullptr;
    FE_EditKeysDialog* EditKeys = nullptr;
    FE_ChooseNewKeyDialog* ChooseNewKey = nullptr;
    TWorldGuiController* Owner = nullptr;
};
// Builds the set under the controller, in its order, and pushes the main
// menu's state as the bottom of the stack.
void OpenFrontEndDialogs(TWorldGuiController* controller);
// Deletes the set (the stack must be empty by then).
void CloseFrontEndDialogs();
TFrontEndDialogs& GetFrontEndDialogs();

// Shows the main menu when its state is on top (after the intro movies).
void ShowMainMenuScreen();

// Finds a shown control of that name among the front-end dialogs (the
// topmost screen first) and clicks it as the player would; false when none
// is shown. The scripted input of a run uses it.
bool ClickFrontEndControl(const char* name);

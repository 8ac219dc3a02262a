/*
 * Builds, owns and tears down the front end's dialogs, and turns clicks on the main menu, new
 * game, campaign and avatar screens into changes of UI state. OpenFrontEndDialogs fills one shared
 * set with hidden dialogs, then pushes the main menu's state; CloseFrontEndDialogs empties the set
 * again. These screens don't call one another: a click pushes the next screen's state, opens a
 * question box, or posts UserBack or UserAccept through the controller. Choices made on the way,
 * such as the start level and the difficulty, are kept in the game configuration.
 * ClickFrontEndControl lets a script press the same buttons.
 */
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"

#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndScreens.h"
#include "DravexGame/GUI/Dialogs/Frontend/OptionScreens.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/StringTable.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>
#include <string>

namespace {

// The slots are raw pointers, null while the set is closed. FE_LoadingScreen.cpp reaches them
// through GetFrontEndDialogs and clears the LoadingScreen slot itself.
TFrontEndDialogs g_Dialogs;

struct TAvatarEntry {
    int Index;
    const char* Movie;
    const char* Description;
};
// Looked up with the avatar index plus one, so that -1, no avatar chosen yet, lands on entry 0.
// That entry has no description, so its null must not reach LookupString.
constexpr TAvatarEntry kAvatars[4] = {
    {-1, "plain_fire00.bik", nullptr},
    {0, "avatar0_blue0.bik", "GUI_DRAVEX_BRIEF_AVATAR0"},
    {1, "avatar1_red0.bik", "GUI_DRAVEX_BRIEF_AVATAR1"},
    {2, "avatar2_green0.bik", "GUI_DRAVEX_BRIEF_AVATAR2"},
};

TWorldGuiController* Controller() { return GetGameGuiController(); }

void Push(TUIState& state) {
    if (TWorldGuiController* controller = Controller()) controller->PushUIState(&state, -1);
}

// The message lives on the stack, so it has to be dealt with before ProcessImmediateMessage
// returns; nothing may keep a pointer to it.
void PostUser(TGuiElement* source, TGuiController* controller, uint32_t type) {
    if (!controller) return;
    TGuiUserMessage message(source, type, nullptr);
    controller->ProcessImmediateMessage(&message);
}

// Clicks are told apart by the control that sent them, not by name. A null message matches
// nothing.
bool IsClickOn(TGuiMessage* message, const TGuiElement& control) {
    return message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&control);
}

void SetStartLevel(const TString& level) {
    if (TGameConfig* config = GetGameConfig()) config->StartLevel = level;
}

class TStartTutorialCommand : public TCommand {
public:
    void Execute() override {
        // A choice from 1 to 3 also spares FE_LoadingScreen::StartLoading its scan of the layout
        // for an avatar.
        if (TGameConfig* config = GetGameConfig()) config->AvatarChoice = 1;
        RequestLevelStart("Tutorial.lay");
    }
};
// Quitting goes through the exit screen, which asks the program to quit
// once its time is up.
class TQuitCommand : public TCommand {
public:
    void Execute() override {
        Push(GetExitScreenUIState());
        GetExitScreenUIState().SetMode(TExitScreenUIState::ModeQuit);
        GetExitScreenUIState().SetDuration(3.0f);
    }
};
// Both commands are static because the question box is handed their address and may run them long
// after the click handler has returned.
TStartTutorialCommand g_StartTutorial;
TQuitCommand g_Quit;

// The name given here is the one ClickFrontEndControl looks up, so changing it breaks scripts that
// press the control.
void BindButton(TControl& control, TDialog* dialog, TGuiController* controller, const char* name) {
    control.Initialize(dialog, controller, TControl::TText(name), true);
}

// A dialog that was never shown has nothing to fade out of: it is hidden at
// once, whatever its fade. Faded, it would stay drawn and reported as on its
// way away (taking no clicks) until its fade ended, even after the state
// that shows it had asked for it.
void HideAtOnce(TDialog& dialog) {
    // The loading screen is a plain TDialog and has no such fade, so the cast gives null for it
    // and only the hiding is done. For the others the fade setting is put back as it was found.
    auto* movie = dynamic_cast<TMovieDialog*>(&dialog);
    const bool fades = movie && movie->IsFadeEnabled();
    if (movie) movie->SetFadeEnabled(false);
    dialog.SetHidden(true);
    if (movie) movie->SetFadeEnabled(fades);
}

template <class TDialogClass>
TDialogClass* MakeDialog(TDialogClass* dialog, TWorldGuiController* controller, const char* name) {
    // Hidden once before joining the controller, so that it doesn't appear while it is being
    // initialised, and once more afterwards in case Initialize showed it.
    HideAtOnce(*dialog);
    dialog->Initialize(controller, controller, TControl::TText(name), true);
    HideAtOnce(*dialog);
    // Joining the controller made the dialog visible whatever its hidden
    // flag, and hiding a hidden dialog again changes nothing: visible, it
    // would take the clicks meant for what lies below it.
    if (dialog->IsHidden() && dialog->IsVisible()) dialog->ShowControl(false);
    return dialog;
}

template <class TDialogClass>
void DeleteDialog(TDialogClass*& dialog) {
    // An empty slot is skipped, so closing twice does no harm. The dialog leaves its parent before
    // it is deleted, or the parent would be left with a dangling pointer; the slot is passed by
    // reference so that it ends up null.
    if (!dialog) return;
    dialog->Delete();
    if (TGuiElement* parent = dialog->GetParent()) parent->RemoveControl(dialog);
    delete dialog;
    dialog = nullptr;
}

} // namespace

// --- The main menu ---

void TMainMenuDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    GetDescription().Load("MainMenu.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    Logo.Initialize(this, controller, TText("Logo"), true);
    for (auto [button, label] : {std::pair{&Tutorial, "Tutorial"},
                                 {&NewGame, "NewGame"},
                                 {&LoadGame, "LoadGame"},
                                 {&Options, "Options"},
                                 {&Quit, "Quit"},
                                 {&Return, "Return"}})
        BindButton(*button, this, controller, label);
    UseSettings(TText("mainmenu.csb"), TText("MainMenu"), TText(""));
}

void TMainMenuDialog::SetHidden(bool hidden) {
    // Modal focus changes hands only on a real change between shown and hidden, so repeated calls
    // don't claim or release it twice. The base class is called last because these tests need the
    // old hidden state. The mParentGC tests cover calls made before the menu has joined a
    // controller, such as MakeDialog's first hide.
    if (hidden && !IsHidden() && mParentGC) mParentGC->ReleaseModalFocus(this);
    if (!hidden && IsHidden()) {
        if (GetParent()) GetParent()->BringToFront(this);
        if (mParentGC) mParentGC->ClaimModalFocus(this);
        Return.SetHidden(!IsLevelInPlay());
    }
    TMovieDialog::SetHidden(hidden);
}

void TMainMenuDialog::Update() {
    // Checked again each update, so that the button follows a level that starts or ends while the
    // menu is up.
    if (!IsHidden()) Return.SetHidden(!IsLevelInPlay());
    TMovieDialog::Update();
}

bool TMainMenuDialog::EventHandler(TGuiMessage* message) {
    TGameConfig* config = GetGameConfig();
    if (IsClickOn(message, Tutorial)) {
        // Only a level in play has something to lose, so only then is the player asked; otherwise
        // the same command runs at once.
        if (IsLevelInPlay())
            GetMainMenuUIState().ShowYesNoBox("GUI_OLD_GAME_WILL_BE_LOST", &g_StartTutorial);
        else
            g_StartTutorial.Execute();
        return false;
    }
    if (IsClickOn(message, NewGame)) {
        // The campaign level is only a starting value: on the next screen m_Campaign sets it again
        // and m_Sandbox replaces it with the sandbox level.
        if (config) SetStartLevel(config->CampaignLevel);
        Push(GetNewGameUIState());
        return false;
    }
    if (IsClickOn(message, LoadGame)) {
        Push(GetLoadSaveUIState());
        return false;
    }
    if (IsClickOn(message, Options)) {
        Push(GetOptionsUIState());
        return false;
    }
    if (IsClickOn(message, Quit)) {
        GetMainMenuUIState().ShowYesNoBox("GUI_ARE_YOU_SURE_YOU_WANT_TO_QUIT", &g_Quit);
        return false;
    }
    if (IsClickOn(message, Return)) {
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- New game ---

void FE_NewGameDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    GetDescription().Load("FE_NewGame.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    BindButton(m_Back, this, controller, "m_Back");
    BindButton(m_Campaign, this, controller, "m_Campaign");
    BindButton(m_Sandbox, this, controller, "m_Sandbox");
    BindButton(m_ScreenTitle, this, controller, "m_ScreenTitle");
    UseSettings(TText("FE_NewGame.csb"), TText("FE_NewGameDialog"), TText(""));
}

bool FE_NewGameDialog::EventHandler(TGuiMessage* message) {
    TGameConfig* config = GetGameConfig();
    if (IsClickOn(message, m_Campaign)) {
        if (config) SetStartLevel(config->CampaignLevel);
        Push(GetCampaignUIState());
        return false;
    }
    if (IsClickOn(message, m_Sandbox)) {
        if (config) SetStartLevel(config->SandboxLevel);
        Push(GetAvatarUIState(0));
        return false;
    }
    if (IsClickOn(message, m_Back)) {
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- Campaign ---

void FE_CampaignDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    GetDescription().Load("FE_Campaign.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    // The first pair spells out its type, so that controls of different classes can share the list
    // as TControl pointers.
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_Back, "m_Back"},
                                  {&m_Easy, "m_Easy"},
                                  {&m_Medium, "m_Medium"},
                                  {&m_Hard, "m_Hard"},
                                  {&m_Subtitle, "m_Subtitle"},
                                  {&m_VideoHints, "m_VideoHints"}})
        BindButton(*control, this, controller, label);
    UseSettings(TText("FE_Campaign.csb"), TText("FE_CampaignDialog"), TText(""));
}

void FE_CampaignDialog::SetHidden(bool hidden) {
    // Read from the options at each showing, so a tick changed and then abandoned with Back is
    // forgotten; only choosing a difficulty writes it to the options.
    if (!hidden) m_VideoHints.SetCheck(GetGameOptions().VideoHintsEnabled);
    TMovieDialog::SetHidden(hidden);
}

bool FE_CampaignDialog::EventHandler(TGuiMessage* message) {
    TGameConfig* config = GetGameConfig();
    const TButton* levels[3] = {&m_Easy, &m_Medium, &m_Hard};
    // The place in the array is the stored difficulty: a click on m_Hard, the third entry, stores
    // 2. Reordering the array would change what the buttons mean.
    for (int difficulty = 0; difficulty < 3; ++difficulty)
        if (IsClickOn(message, *levels[difficulty])) {
            if (config) config->PendingDifficulty = difficulty;
            Push(GetAvatarUIState(0));
            GetGameOptions().VideoHintsEnabled = m_VideoHints.GetCheck();
            return false;
        }
    if (IsClickOn(message, m_Back)) {
        // Withdraws a difficulty picked earlier, for instance when the player came back from the
        // avatar screen, so that it isn't carried into another kind of game.
        if (config) config->PendingDifficulty = TGameConfig::kNoPendingDifficulty;
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- Avatars ---

void FE_AvatarDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    GetDescription().Load("FE_Avatar.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    BindButton(m_ScreenTitle, this, controller, "m_ScreenTitle");
    BindButton(m_ScreenTitle2, this, controller, "m_ScreenTitle2");
    BindButton(m_Back, this, controller, "m_Back");
    for (int i = 0; i < 3; ++i) {
        char label[16];
        // The longest label, "m_Avatar[2]", takes 12 bytes with its terminator and fits the 16.
        std::snprintf(label, sizeof label, "m_Avatar[%d]", i);
        BindButton(m_Avatar[i], this, controller, label);
    }
    BindButton(m_StartGame, this, controller, "m_StartGame");
    BindButton(m_AvatarDescription, this, controller, "m_AvatarDescription");
    UseSettings(TText("FE_Avatar.csb"), TText("FE_AvatarDialog"), TText(""));
    SelectAvatar();
}

void FE_AvatarDialog::SelectAvatar() {
    // mAvatarIndex must lie between -1 and 2. The dialog made with index 1, for example, takes
    // entry 2, plays "avatar1_red0.bik", and shows m_Avatar[1] pressed and disabled so that it
    // can't be chosen again. With -1 the description and the start button stay hidden.
    const bool none = mAvatarIndex < 0;
    m_AvatarDescription.SetHidden(none);
    m_StartGame.SetHidden(none);
    const TAvatarEntry& entry = kAvatars[mAvatarIndex + 1];
    if (!none) {
        m_AvatarDescription.SetCaption(LookupString(entry.Description));
        m_Avatar[mAvatarIndex].SetEnabled(false);
        m_Avatar[mAvatarIndex].SetPressed(true);
    }
    StartMovie(entry.Movie);
}

bool FE_AvatarDialog::EventHandler(TGuiMessage* message) {
    for (int i = 0; i < 3; ++i)
        if (IsClickOn(message, m_Avatar[i])) {
            TWorldGuiController* controller = Controller();
            // A choice is not changed in place: another dialog of the four, with its own index, is
            // shown by pushing its state. The click is ignored unless an avatar state is current.
            if (controller && IsAvatarUIState(controller->GetUIState(-1))) Push(GetAvatarUIState(i + 1));
            return false;
        }
    if (IsClickOn(message, m_StartGame)) {
        PostUser(this, mParentGC, UserAccept);
        return false;
    }
    if (IsClickOn(message, m_Back)) {
        // Each avatar tried has pushed a state, so these are popped down to the first avatar state
        // before UserBack is posted. One press of Back then leaves the choice, however many
        // avatars were looked at.
        if (TWorldGuiController* controller = Controller()) controller->PopToUIState(&GetAvatarUIState(0));
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- The set ---

TFrontEndDialogs& GetFrontEndDialogs() { return g_Dialogs; }

// Made in the table order of the controller's front-end set; deleted in
// the order of its Close.
void OpenFrontEndDialogs(TWorldGuiController* controller) {
    // The main menu's slot tells whether the set is open, so a second call does nothing.
    if (g_Dialogs.MainMenu || !controller) return;
    g_Dialogs.Owner = controller;
    g_Dialogs.MainMenu = MakeDialog(new TMainMenuDialog, controller, "m_pMainMenu");
    g_Dialogs.LoadSave = MakeDialog(new FE_LoadSaveDialog, controller, "m_pFE_LoadSaveDialog");
    g_Dialogs.Options = MakeDialog(new FE_OptionsDialog, controller, "m_pFE_OptionsDialog");
    g_Dialogs.GameOptions = MakeDialog(new FE_GameOptions, controller, "m_pFE_GameOptionsDialog");
    g_Dialogs.GraphicsOptions = MakeDialog(new FE_GraphicsOptions, controller, "m_pFE_GraphicsOptionsDialog");
    g_Dialogs.ControlOptions = MakeDialog(new FE_ControlOptions, controller, "m_pFE_ControlOptionsDialog");
    g_Dialogs.AdvancedOptions = MakeDialog(new FE_AdvancedOptions, controller, "m_pFE_AdvancedOptionsDialog");
    g_Dialogs.SoundOptions = MakeDialog(new FE_SoundOptions, controller, "m_pFE_SoundOptionsDialog");
    g_Dialogs.NewGame = MakeDialog(new FE_NewGameDialog, controller, "m_pFE_NewGameDialog");
    g_Dialogs.Campaign = MakeDialog(new FE_CampaignDialog, controller, "m_pFE_CampaignDialog");
    // The four dialogs get the avatar indices -1, 0, 1 and 2, matching the rows of kAvatars.
    for (int i = 0; i < 4; ++i)
        g_Dialogs.Avatar[i] = MakeDialog(new FE_AvatarDialog(i - 1), controller, "FE_AvatarDialog");
    g_Dialogs.EditKeys = MakeDialog(new FE_EditKeysDialog, controller, "m_pFE_EditKeysDialog");
    g_Dialogs.ChooseNewKey = MakeDialog(new FE_ChooseNewKeyDialog, controller, "m_pFE_ChooseNewKeyDialog");
    g_Dialogs.Credits = MakeDialog(new FE_CreditsDialog, controller, "m_pFE_CreditsDialog");
    ReleaseLoadingScreen(); // one made before the controller opened has no parent
    g_Dialogs.LoadingScreen = MakeDialog(&GetLoadingScreen(), controller, "m_pFE_LoadingScreen");
    // Pushed last, once the set is complete.
    controller->PushUIState(&GetMainMenuUIState(), -1);
}

void CloseFrontEndDialogs() {
    // Not DeleteDialog: the loading screen belongs to FE_LoadingScreen.cpp, whose own pointer
    // would be left dangling and handed out by the next GetLoadingScreen.
    if (g_Dialogs.LoadingScreen) ReleaseLoadingScreen();
    g_Dialogs.LoadingScreen = nullptr;
    DeleteDialog(g_Dialogs.LoadSave);
    DeleteDialog(g_Dialogs.Options);
    DeleteDialog(g_Dialogs.GameOptions);
    DeleteDialog(g_Dialogs.GraphicsOptions);
    DeleteDialog(g_Dialogs.ControlOptions);
    DeleteDialog(g_Dialogs.AdvancedOptions);
    DeleteDialog(g_Dialogs.SoundOptions);
    DeleteDialog(g_Dialogs.NewGame);
    DeleteDialog(g_Dialogs.Campaign);
    // Taken by reference, so that the array's own slots are nulled and not copies of them.
    for (FE_AvatarDialog*& dialog : g_Dialogs.Avatar) DeleteDialog(dialog);
    DeleteDialog(g_Dialogs.EditKeys);
    DeleteDialog(g_Dialogs.ChooseNewKey);
    DeleteDialog(g_Dialogs.Credits);
    DeleteDialog(g_Dialogs.MainMenu);
    g_Dialogs.Owner = nullptr;
}

void ShowMainMenuScreen() {
    TWorldGuiController* controller = Controller();
    // Showing the menu brings it to the front and claims modal focus, which would cover any other
    // screen in use, so it is done only while the menu's state is current.
    if (controller && g_Dialogs.MainMenu && controller->GetUIState(-1) == &GetMainMenuUIState())
        g_Dialogs.MainMenu->SetHidden(false);
}

bool ClickFrontEndControl(const char* name) {
    TWorldGuiController* controller = Controller();
    if (!controller || !name) return false;
    auto* state = dynamic_cast<TFrontEndUIState*>(controller->GetUIState(-1));
    // The state's open question first: its buttons are clicked as the
    // player would answer it.
    TDialog* dialog = state ? state->GetBox() : nullptr;
    // A name the open question doesn't have is looked for on the state's own screen instead.
    if (!dialog || dialog->IsHidden() || !dialog->GetControlByName(TControl::TText(name)))
        dialog = dynamic_cast<TDialog*>(state ? state->GetControl() : nullptr);
    if (!dialog || dialog->IsHidden()) return false;
    // A screen fading out takes no clicks, as the player's mouse finds.
    if (auto* movie = dynamic_cast<TMovieDialog*>(dialog); movie && !movie->TakesInput()) return false;
    TControl* control = dialog->GetControlByName(TControl::TText(name));
    if (!control || control->IsHidden()) return false;
    // Named before the click, which may hide the dialog or open another.
    const std::string owner = dialog->GetControlName().GetData() ? dialog->GetControlName().GetData() : "";
    // The control is named as the sender, which is what IsClickOn compares in the dialogs'
    // handlers. True means that the click was delivered, not that anything acted on it.
    TGuiButtonClickMessage click(control);
    control->EventHandler(&click);
    TracewellDebugPrintf("Scripted input: clicked %s of %s\n", name, owner.c_str());
    return true;
}

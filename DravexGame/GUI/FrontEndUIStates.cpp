/*
 * Drives the menu screens as UI states over the game GUI. A common base shows a state's dialog
 * with modal focus on Enter, hides it on Exit, keeps at most one question or message box, and in
 * Update picks the music and starts the idle video. The derived states supply the dialog and
 * intercept Back, Cancel or Accept where leaving needs a check. Idle time, last mouse position and
 * video name are shared by the whole family. Starting a level or quitting is only requested here,
 * by setting fields in the game configuration.
 */
#include "DravexGame/GUI/FrontEndUIStates.h"

#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndScreens.h"
#include "DravexGame/GUI/Dialogs/Frontend/OptionScreens.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/System/GameOptions.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

TCVar<bool> CutScenes_Enable("CutScenes_Enable", "Global control of whether cut scenes should be played.", true);
TCVar<float> AttractMode_IdleSecs("AttractMode_IdleSecs",
                                  "Menu system idle duration, after which video starts playing.", 30.0f);

#include <utility>

namespace {

// Real-time seconds of the last sign of life; the idle video is timed against it, and entering a
// state, messages and mouse input push it forward.
float g_LastActivity = 0.0f;
TVector2 g_LastMouse(0.0f, 0.0f);
std::string g_AttractVideo = "AttractMode.md";
int g_AttractStarts = 0;

class TAttractModeVideoCommand : public TCCmd {
public:
    TAttractModeVideoCommand()
        : TCCmd("AttractMode_VideoName", "Sets the name of the cut scene to play if a front-end menu is idle too "
                                         "long. Use without argument to disable attract mode.") {}
    void Execute(const TText& arguments) override {
        std::string name = arguments.GetData() ? arguments.GetData() : "";
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        // Blanks are trimmed at both ends, so \"  Intro.md \" gives \"Intro.md\". A missing or
        // blank argument gives an empty name, which Update takes as attract mode switched off.
        size_t start = name.find_first_not_of(" \t");
        g_AttractVideo = start == std::string::npos ? std::string() : name.substr(start);
    }
};
TAttractModeVideoCommand g_AttractModeVideoCommand;

// Without music the section counts as finished.
bool MenuMusicFinished() {
    TMusicDirector& music = GetGameAudio().GetMusicDirector();
    return !music.IsEnabled() || music.HasMainMenuFinished();
}

float Now() { return GetRealTimeTimer().GetFrameTimeSeconds(); }

TWorldGuiController* Controller() { return GetGameGuiController(); }

void RequestFrameworkMode(int mode) {
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework()) framework->RequestFrameworkMode(mode);
}

// Pops the top UI state: the yes action of a question without its own.
class TPopCommand : public TCommand {
public:
    void Execute() override {
        if (TWorldGuiController* controller = Controller()) controller->PopUIState();
    }
};
TPopCommand g_PopCommand;

class TStartNewGameCommand : public TCommand {
public:
    void Execute() override { StartChosenNewGame(); }
};
TStartNewGameCommand g_StartNewGameCommand;

bool IsUserMessage(TGuiMessage* message, uint32_t type) {
    // The message ID is checked before the static_cast, which is valid only for a user message; a
    // null message gives false.
    return message && message->GetMessageID() == TGuiUserMessage::Type &&
           static_cast<TGuiUserMessage*>(message)->GetUserMessageID() == type;
}

} // namespace

// --- The family ---

void TFrontEndUIState::Enter(int) {
    RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);
    g_LastActivity = Now();
    TWorldGuiController* controller = Controller();
    if (TControl* control = GetControl(); control && controller) {
        // Another dialog that holds modal focus is hidden while this one is up; Exit shows
        // whichever dialog has the focus after this one lets go.
        if (TControl* modal = controller->GetModalFocus(); modal && modal != control) modal->SetHidden(true);
        controller->ClaimModalFocus(control);
        controller->SwitchFocus(control, control);
        control->SetHidden(false);
    }
    // A box pointer left from an earlier visit is forgotten, not closed, so the state starts with
    // no open question.
    mBox = nullptr;
}

void TFrontEndUIState::Exit(int) {
    // Game mode is requested without looking at what comes next; a front-end state entered
    // afterwards asks for front-end mode again in its own Enter.
    RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    TWorldGuiController* controller = Controller();
    if (TControl* control = GetControl(); control && controller) {
        controller->ReleaseModalFocus(control);
        controller->SwitchFocus(nullptr, nullptr);
        control->SetHidden(true);
    }
    // This state's dialog has already released its claim, so the focus found here belongs to a
    // dialog that Enter may have hidden.
    if (controller)
        if (TControl* modal = controller->GetModalFocus()) modal->SetHidden(false);
    ResetMouseButtonTrackers();
}

void TFrontEndUIState::Update() {
    TWorldGuiController* controller = Controller();
    if (!controller) return;
    // The top state may differ from the one being updated, and the cast gives null when it is not
    // a front-end state; the menu music branch below then applies.
    TFrontEndUIState* top = dynamic_cast<TFrontEndUIState*>(controller->GetUIState(-1));
    const bool movieOrCredits = top == &GetCutSceneUIState() || top == &GetCreditsUIState();
    const TMouseState& mouse = controller->GetMouseState();
    // A set bit among the lowest four mouse flags, a moved pointer, or a movie or credits on top
    // counts as activity. Time spent watching therefore does not add to the idle time.
    if ((mouse.GetFlags() & 0xFu) != 0 || mouse.GetPosition().x != g_LastMouse.x ||
        mouse.GetPosition().y != g_LastMouse.y || movieOrCredits)
        g_LastActivity = Now();
    g_LastMouse = mouse.GetPosition();
    // The idle video needs no level in play, cut scenes enabled, a video name and the end of the
    // menu music section besides the idle time. With the default 30 seconds and the last activity
    // at 100.0, it can start at 130.5 but not at exactly 130.0.
    if (!IsLevelInPlay() && CutScenes_Enable && !g_AttractVideo.empty() && this != &GetCutSceneUIState() &&
        this != &GetCreditsUIState() && Now() - g_LastActivity > AttractMode_IdleSecs && MenuMusicFinished()) {
        GetGameAudio().StopMusic();
        ++g_AttractStarts;
        TracewellDebugPrintf("Attract mode: %s\n", g_AttractVideo.c_str());
        TCutSceneUIState& movie = GetCutSceneUIState();
        movie.PlayCutScene(g_AttractVideo.c_str());
        movie.SetSkipOnMouseMove(true);
        controller->PushUIState(&movie, -1);
        // The top state was read before the push, so going on would start the menu music again
        // under the new movie.
        return;
    }
    if (top == &GetCutSceneUIState()) {
        GetGameAudio().StopMusic();
    } else if (top == &GetCreditsUIState()) {
        GetGameAudio().SetCreditsMixer();
        GetGameAudio().GetMusicDirector().PlayCredits();
    } else {
        GetGameAudio().SetInGameMenuMixer();
        GetGameAudio().GetMusicDirector().PlayMainMenu();
    }
}

bool TFrontEndUIState::HandleMessage(TGuiMessage* message) {
    // The idle clock restarts for whatever message arrives, even one that is then passed on. With
    // a box open, Back and Cancel close just the box and the screen beneath stays.
    g_LastActivity = Now();
    if (mBox && (IsUserMessage(message, UserBack) || IsUserMessage(message, UserCancel))) {
        CloseBox();
        return false;
    }
    return HandleUIStateMessage(message);
}

void TFrontEndUIState::TBoxAnswer::Execute() {
    // The box is forgotten before the command runs, because the command may open a new box or
    // leave the state; clearing the pointer afterwards would lose track of that new box.
    mState.mBox = nullptr;
    if (mThen) mThen->Execute();
}

void TFrontEndUIState::CloseBox() {
    // The pointer is emptied before Close, so code that runs during closing finds no open box and
    // cannot close it twice.
    TGenericYesNoBox* box = std::exchange(mBox, nullptr);
    if (box) box->Close();
}

void TFrontEndUIState::ShowYesNoBox(const char* textID, TCommand* yesCommand) {
    // The same question asked again while its box is open keeps that box.
    if (mBox && mBoxTextID == (textID ? textID : "")) return;
    CloseBox();
    mBoxTextID = textID ? textID : "";
    // Without a command, yes pops the top UI state and so simply leaves the screen;
    // TChooseKeyUIState relies on this.
    mYesAnswer.mThen = yesCommand ? yesCommand : &g_PopCommand;
    mBox = ShowGenericYesNoBox(TResource::StrToID(mBoxTextID.c_str()), &mYesAnswer, &mNoAnswer, &mNoAnswer, true,
                               TResource::StrToID("MB_TITLE"), "FE_GenericYesNoBox.csb");
}

void TFrontEndUIState::ShowMessageBox(const char* textID) {
    OpenMessageBox(TResource::StrToID(textID ? textID : ""), textID ? textID : "");
}

// The box runs nothing when its button closes it; the state only forgets it.
void TFrontEndUIState::OpenMessageBox(uint32_t textID, const std::string& name) {
    // Unlike ShowYesNoBox, a repeated message closes the open box and shows it anew.
    CloseBox();
    // The name shares the field that ShowYesNoBox compares, so a question with the same name is
    // ignored while this message is open.
    mBoxTextID = name;
    mYesAnswer.mThen = nullptr;
    mBox = ShowGenericYesNoBox(textID, nullptr, &mNoAnswer, &mNoAnswer, true, TResource::StrToID("MB_TITLE"),
                               "FE_GenericMessageBox.csb");
    const TString& text = LookupString(GetStringTable(), textID);
    // The log line uses the box's text, or the name when the string table yields no text for the
    // ID.
    TracewellDebugPrintf("Front-end message: %s\n", text.GetData() && *text.GetData() ? text.GetData() : name.c_str());
}

// On the top state, which keeps the box as its open one; with no front-end
// state on top the box stands alone.
void ShowFrontEndMessageBox(uint32_t textID) {
    TWorldGuiController* controller = Controller();
    if (auto* top = controller ? dynamic_cast<TFrontEndUIState*>(controller->GetUIState(-1)) : nullptr) {
        // Only the number of the text is known here, so its decimal form serves as the name.
        top->OpenMessageBox(textID, std::to_string(textID));
        return;
    }
    ShowGenericYesNoBox(textID, nullptr, nullptr, nullptr, true, TResource::StrToID("MB_TITLE"),
                        "FE_GenericMessageBox.csb");
}

// --- The states ---

uint32_t TMainMenuUIState::GetStateID() const {
    static const uint32_t id = TResource::StrToID("MainMenu");
    return id;
}

TControl* TMainMenuUIState::GetControl() { return GetFrontEndDialogs().MainMenu; }

bool TMainMenuUIState::HandleMessage(TGuiMessage* message) {
    // With no box open, Back returns to the game by pushing the Default state, but only when a
    // level is in play. Otherwise the message is used up and the menu stays, as there is nothing
    // to go back to. With a box open the base class closes that box.
    if (!mBox && IsUserMessage(message, UserBack)) {
        g_LastActivity = Now();
        if (IsLevelInPlay())
            if (TWorldGuiController* controller = Controller()) controller->PushUIState(&GetDefaultUIState(), -1);
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

TControl* TLoadSaveUIState::GetControl() { return GetFrontEndDialogs().LoadSave; }

bool TLoadSaveUIState::HandleMessage(TGuiMessage* message) {
    // The dialog gets to finish its name editing first. When EndNameEditing returns false, the
    // message is consumed and the screen stays; when it returns true, Back or Cancel takes its
    // usual course.
    if (IsUserMessage(message, UserBack) || IsUserMessage(message, UserCancel))
        if (FE_LoadSaveDialog* dialog = GetFrontEndDialogs().LoadSave; dialog && !dialog->EndNameEditing())
            return false;
    return TFrontEndUIState::HandleMessage(message);
}

TControl* TNewGameUIState::GetControl() { return GetFrontEndDialogs().NewGame; }
TControl* TCampaignUIState::GetControl() { return GetFrontEndDialogs().Campaign; }
TControl* TAvatarUIState::GetControl() { return GetFrontEndDialogs().Avatar[mIndex]; }

bool TAvatarUIState::HandleMessage(TGuiMessage* message) {
    if (IsUserMessage(message, UserAccept)) {
        // The choice is stored before the question is asked, because the yes command calls
        // StartChosenNewGame, which reads it from the configuration. It stays stored even if the
        // player answers no.
        if (TGameConfig* config = GetGameConfig()) config->AvatarChoice = mIndex;
        if (IsLevelInPlay())
            ShowYesNoBox("GUI_OLD_GAME_WILL_BE_LOST", &g_StartNewGameCommand);
        else if (mIndex != 0)
            StartChosenNewGame();
        return TFrontEndUIState::HandleMessage(message);
    }
    // Avatar states 1 to 3 go back to state 0 instead of through the general handling; state 0
    // itself, or an open box, is left to the base class.
    if (IsUserMessage(message, UserBack) && !mBox && mIndex != 0) {
        g_LastActivity = Now();
        if (TWorldGuiController* controller = Controller()) controller->PopToUIState(&GetAvatarUIState(0));
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

TControl* TLoadingUIState::GetControl() { return GetFrontEndDialogs().LoadingScreen; }

bool TLoadingUIState::HandleMessage(TGuiMessage* message) {
    // Back is swallowed, so the loading screen cannot be left that way.
    if (IsUserMessage(message, UserBack)) return false;
    return TFrontEndUIState::HandleMessage(message);
}

TMainMenuUIState& GetMainMenuUIState() {
    static TMainMenuUIState state;
    return state;
}
TLoadSaveUIState& GetLoadSaveUIState() {
    static TLoadSaveUIState state;
    return state;
}
TNewGameUIState& GetNewGameUIState() {
    static TNewGameUIState state;
    return state;
}
TCampaignUIState& GetCampaignUIState() {
    static TCampaignUIState state;
    return state;
}
TAvatarUIState& GetAvatarUIState(int index) {
    static TAvatarUIState states[4] = {TAvatarUIState(0), TAvatarUIState(1), TAvatarUIState(2), TAvatarUIState(3)};
    // An index outside the range is clamped, not rejected: -2 gives state 0 and 7 gives state 3.
    return states[index < 0 ? 0 : (index > 3 ? 3 : index)];
}
TLoadingUIState& GetLoadingUIState() {
    static TLoadingUIState state;
    return state;
}
bool IsAvatarUIState(const TUIState* state) {
    for (int i = 0; i < 4; ++i)
        if (state == &GetAvatarUIState(i)) return true;
    return false;
}

// --- Starting a level ---

void RequestLevelStart(const char* levelName) {
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    // A null name becomes an empty one. Nothing is loaded here; the request stays in the
    // configuration with the pending flag set, and a later request overwrites it.
    config->StartLevel = levelName ? levelName : "";
    config->RequestedState = 1;
    config->StatePending = true;
}

void StartChosenNewGame() {
    TGameConfig* config = GetGameConfig();
    if (!config || config->AvatarChoice == 0) return;
    // The menu stack is taken down to the main menu before the request is made. StartLevel is left
    // as it is, unlike in RequestLevelStart.
    if (TWorldGuiController* controller = Controller()) controller->PopToUIState(&GetMainMenuUIState());
    config->RequestedState = 1;
    config->StatePending = true;
}

const std::string& GetAttractVideoName() { return g_AttractVideo; }
int GetAttractModeStarts() { return g_AttractStarts; }
void ResetAttractMode() {
    g_AttractVideo = "AttractMode.md";
    g_AttractStarts = 0;
    g_LastActivity = Now();
}

// --- Options, credits, key screens and the exit screen ---

namespace {

// The options screen's discard: revert, re-apply, save, then leave.
class TDiscardOptionsCommand : public TCommand {
public:
    void Execute() override {
        // One command object serves the five option screens; HandleMessage points it at the asking
        // screen just before the box opens.
        if (!mState) return;
        if (TFrontEndDialog* dialog = mState->GetOptionsDialog()) {
            // The values must be reverted before Back is sent again below: HandleMessage checks
            // AnyChanged once more and would repeat the question if changes were still there.
            dialog->RevertAndApply();
            dialog->RememberAll();
        }
        GetGameOptions().Save("Current.opt");
        if (TWorldGuiController* controller = Controller()) {
            TGuiUserMessage back(mState->GetOptionsDialog(), UserBack, nullptr);
            controller->ProcessImmediateMessage(&back);
        }
    }
    TFrontEndOptionsUIState* mState = nullptr;
};
TDiscardOptionsCommand g_DiscardOptions;

// The key screen's discard: the saved bindings again, then leave.
class TDiscardKeyChangesCommand : public TCommand {
public:
    void Execute() override {
        if (FE_EditKeysDialog* dialog = GetFrontEndDialogs().EditKeys) dialog->ReloadKeyList();
        // Clearing the mark must come before the Back message, since the key screen asks its
        // question again for as long as the mark is set.
        GetEditKeysUIState().SetChanged(false);
        if (TWorldGuiController* controller = Controller()) {
            TGuiUserMessage back(controller, UserBack, nullptr);
            controller->ProcessImmediateMessage(&back);
        }
    }
};
TDiscardKeyChangesCommand g_DiscardKeyChanges;

bool IsBackOrCancel(TGuiMessage* message) {
    return IsUserMessage(message, UserBack) || IsUserMessage(message, UserCancel);
}

TKeyboardBuffer* KeyBuffer() { return GetShortcutKeyboardBuffer(); }

} // namespace

TControl* TOptionsUIState::GetControl() { return GetFrontEndDialogs().Options; }

TFrontEndDialog* TFrontEndOptionsUIState::GetOptionsDialog() {
    TFrontEndDialogs& dialogs = GetFrontEndDialogs();
    // One class serves the five option screens and differs only by this value, so the dialog is
    // looked up at each call. A value outside the list gives null, and the base class then skips
    // showing and focus.
    switch (mScreen) {
    case Game: return dialogs.GameOptions;
    case Graphics: return dialogs.GraphicsOptions;
    case Controls: return dialogs.ControlOptions;
    case Advanced: return dialogs.AdvancedOptions;
    case Sound: return dialogs.SoundOptions;
    }
    return nullptr;
}

TControl* TFrontEndOptionsUIState::GetControl() { return GetOptionsDialog(); }

bool TFrontEndOptionsUIState::HandleMessage(TGuiMessage* message) {
    TFrontEndDialog* dialog = GetOptionsDialog();
    if (IsBackOrCancel(message) && dialog && dialog->AnyChanged()) {
        g_LastActivity = Now();
        g_DiscardOptions.mState = this;
        ShowYesNoBox("GUI_SOME_CHANGES_WILL_BE_LOST", &g_DiscardOptions);
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

TControl* TCreditsUIState::GetControl() { return GetFrontEndDialogs().Credits; }

void TCreditsUIState::Exit(int code) {
    TFrontEndUIState::Exit(code);
    // The end-of-game mark is read and cleared in one step, so it acts for one showing of the
    // credits; opening them later from the menu requests nothing.
    if (!std::exchange(mEndOfGame, false)) return;
    if (TGameConfig* config = GetGameConfig()) {
        config->StartLevel = "";
        config->RequestedState = 1;
        config->StatePending = true;
    }
}

bool TCreditsUIState::HandleMessage(TGuiMessage* message) {
    // A click ends the credits wherever it lands and does not reach the base class.
    if (message && message->GetMessageID() == TGuiMouseClickMessage::Type) {
        if (TWorldGuiController* controller = Controller()) controller->PopUIState();
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

bool TCreditsUIState::ProcessKeys(TWorldGuiController* controller) {
    TKeyboardBuffer* buffer = KeyBuffer();
    // Looks at whether a key is held down rather than at buffered input, so a key still down from
    // the screen before can end the credits at once.
    if (controller && buffer && buffer->GetKeyboard() && buffer->GetKeyboard()->AnyPressed()) {
        controller->PopUIState();
        return false;
    }
    return true;
}

TControl* TEditKeysUIState::GetControl() { return GetFrontEndDialogs().EditKeys; }

bool TEditKeysUIState::HandleMessage(TGuiMessage* message) {
    // Unsaved changes turn Back or Cancel into a question. After a successful save, or once the
    // discard command has run, the mark is clear and the message goes to the base class.
    if (IsBackOrCancel(message) && mChanged) {
        g_LastActivity = Now();
        ShowYesNoBox("GUI_SOME_CHANGES_WILL_BE_LOST", &g_DiscardKeyChanges);
        return false;
    }
    if (IsUserMessage(message, UserAccept)) {
        g_LastActivity = Now();
        // Accept without changes writes no file; either way the message is consumed and the screen
        // stays open.
        if (mChanged) {
            // A file that cannot be written keeps the changes marked.
            if (SaveBindings(GetBindingsPath("Current.ksb").GetData()))
                mChanged = false;
            else
                ShowMessageBox("GUI_KEY_BINDINGS_NOT_SAVED");
        }
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

TControl* TChooseKeyUIState::GetControl() { return GetFrontEndDialogs().ChooseNewKey; }

void TChooseKeyUIState::Enter(int code) {
    TFrontEndUIState::Enter(code);
    // The screen starts with the key bound at present, so accepting without pressing anything
    // binds that same key again. The shortcut must have been set before the state is entered.
    mKey = GetShortcutManager().GetKeyForShortcut(mShortcut);
    if (FE_ChooseNewKeyDialog* dialog = GetFrontEndDialogs().ChooseNewKey) {
        dialog->SetShortcut(mShortcut);
        dialog->ShowKey(mKey);
    }
    mCaptured = false;
    if (TWorldGuiController* controller = Controller()) {
        // A claim in addition to the base class's own; Exit matches it with a release of its own
        // before it calls the base.
        if (TControl* control = GetControl()) controller->ClaimModalFocus(control);
        controller->SetKeyboardFocus(nullptr);
    }
    // Keys typed before the screen opened are not the player's choice.
    if (TKeyboardBuffer* buffer = KeyBuffer()) buffer->GetBufferedInput();
}

void TChooseKeyUIState::Exit(int code) {
    if (TWorldGuiController* controller = Controller())
        if (TControl* control = GetControl()) controller->ReleaseModalFocus(control);
    TFrontEndUIState::Exit(code);
}

bool TChooseKeyUIState::HandleMessage(TGuiMessage* message) {
    if (IsBackOrCancel(message) && mCaptured) {
        g_LastActivity = Now();
        // No command is passed, so yes falls back to popping this screen, and the captured key is
        // dropped without being bound.
        ShowYesNoBox("GUI_SOME_CHANGES_WILL_BE_LOST", nullptr);
        return false;
    }
    return TFrontEndUIState::HandleMessage(message);
}

bool TChooseKeyUIState::ProcessKeys(TWorldGuiController*) {
    TKeyboardBuffer* buffer = KeyBuffer();
    if (!buffer) return false;
    buffer->SetModifierState();
    buffer->GetBufferedInput();
    if (buffer->GetNumKeys() == 0) return false;
    // The modifier state is taken before the keys are drained and applies to the whole batch read
    // in this call.
    const uint32_t modifiers = buffer->GetModifierState();
    TKey chosen = 0, modifier = 0;
    for (TKey key = buffer->ReadKey(); key != 0; key = buffer->ReadKey()) {
        // Escape is passed over and cannot be bound; if it is the only key, nothing is captured
        // and the earlier choice stands.
        if (key == KEY_ESCAPE) continue;
        if (TKeyboard::IsModifierKey(key))
            modifier = key;
        else
            chosen = key;
    }
    // An ordinary key wins over a modifier, and the last of its sort wins over earlier ones. Ctrl
    // followed by K gives K with the Ctrl modifier, while Shift alone gives Shift itself as the
    // key.
    if (!chosen) chosen = modifier;
    if (!chosen) return false;
    mKey = TKeyCombination(chosen, modifiers & MOD_SHIFT, modifiers & MOD_CTRL, modifiers & MOD_ALT);
    mCaptured = true;
    if (FE_ChooseNewKeyDialog* dialog = GetFrontEndDialogs().ChooseNewKey) dialog->ShowKey(mKey);
    return false;
}

void TChooseKeyUIState::Accept() {
    // Shortcut 0 means that none was chosen, and nothing is bound.
    if (!mShortcut) return;
    GetShortcutManager().BindKey(mShortcut, mKey, false);
    // The binding takes effect at once but is written to file only by Accept on the key screen;
    // the mark makes that screen save it or ask before leaving.
    GetEditKeysUIState().SetChanged(true);
    if (FE_EditKeysDialog* dialog = GetFrontEndDialogs().EditKeys) dialog->FillKeyList();
}

// The configuration's exit backdrop shows while the screen does; without
// one the screen stays for the menus' fade time.
void TExitScreenUIState::Enter(int code) {
    TFrontEndUIState::Enter(code);
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    const TString& backdrop = config->Backdrops[TGameConfig::BackdropExit];
    // With no backdrop the screen is timed by mRemaining; with one, no countdown is started here
    // and the flag tells Exit to release the picture.
    if (backdrop.IsEmpty()) {
        mRemaining = config->MenuDialogFadeTime;
        return;
    }
    mBackdropShown = true;
    if (TGameApplication* application = GetGameApplication()) application->ShowExitBackdrop(backdrop.GetData());
}

void TExitScreenUIState::Exit(int code) {
    if (std::exchange(mBackdropShown, false))
        if (TGameApplication* application = GetGameApplication()) application->ReleaseSplashScreen();
    // The mode is carried out on leaving, not on entering, so the screen has been shown before the
    // quit request or the end of the game takes effect.
    if (mMode == ModeQuit) {
        TracewellDebugPrintf("Exit screen: quitting\n");
        if (TGameConfig* config = GetGameConfig()) config->QuitRequested = true;
    } else if (mMode == ModeEndGame) {
        if (TWorldGuiController* controller = Controller()) controller->EndGame(false);
    }
    // The largest float stands for no countdown; putting it back keeps a used-up timer from
    // closing the next showing at once.
    mRemaining = 3.402823466e+38f;
    TFrontEndUIState::Exit(code);
}

void TExitScreenUIState::Update() {
    TFrontEndUIState::Update();
    // This early return keeps an untimed screen open. Otherwise a fade time of 0.5 with frames of
    // 0.2 goes 0.3, 0.1, -0.1 and pops on the third update.
    if (mRemaining >= 3.402823466e+38f) return;
    mRemaining -= GetRealTimeTimer().GetFrameStepSeconds();
    // If another state lies on top when the time runs out, the pop waits; the value stays
    // negative, so it happens in the first update with this state on top again.
    if (mRemaining < 0.0f && IsTopState())
        if (TWorldGuiController* controller = Controller()) controller->PopUIState();
}

// Like the accessors below, this builds its state on the first call and returns the same object
// from then on, so states can be compared by address, as Update does.
TOptionsUIState& GetOptionsUIState() {
    static TOptionsUIState state;
    return state;
}
TFrontEndOptionsUIState& GetGameOptionsUIState() {
    static TFrontEndOptionsUIState state(TFrontEndOptionsUIState::Game);
    return state;
}
TFrontEndOptionsUIState& GetGraphicsOptionsUIState() {
    static TFrontEndOptionsUIState state(TFrontEndOptionsUIState::Graphics);
    return state;
}
TFrontEndOptionsUIState& GetControlOptionsUIState() {
    static TFrontEndOptionsUIState state(TFrontEndOptionsUIState::Controls);
    return state;
}
TFrontEndOptionsUIState& GetAdvancedOptionsUIState() {
    static TFrontEndOptionsUIState state(TFrontEndOptionsUIState::Advanced);
    return state;
}
TFrontEndOptionsUIState& GetSoundOptionsUIState() {
    static TFrontEndOptionsUIState state(TFrontEndOptionsUIState::Sound);
    return state;
}
TCreditsUIState& GetCreditsUIState() {
    static TCreditsUIState state;
    return state;
}
TEditKeysUIState& GetEditKeysUIState() {
    static TEditKeysUIState state;
    return state;
}
TChooseKeyUIState& GetChooseKeyUIState() {
    static TChooseKeyUIState state;
    return state;
}
TExitScreenUIState& GetExitScreenUIState() {
    static TExitScreenUIState state;
    return state;
}

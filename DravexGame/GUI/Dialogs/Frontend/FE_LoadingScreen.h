#pragma once
// FE_LoadingScreen: the loading screen dialog and the level load sequencer
// behind it. StartLoading pushes the loading UI state and fades the screen
// in; the per-frame Update then, one stage a frame, creates the game systems
// and reads the level (in the frame the fade-in ends), fades the screen
// after the load, offers the level's opening cut-scene, requests game mode,
// brings up "Default" above the main menu and fades out. A failed load pops
// the loading state and shows a front-end message.
//
// The fades are transitions on the front end's task, which blends the
// dialog's colour; the sequencer only watches them end. The game's steps are
// reached through the hooks below, which the application sets. Game thread
// only.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Icon.h"

#include <cstdint>

class TFadeTransition;

typedef TString TLoadingScreenString;

// What the sequencer asks of the rest of the game.
struct TLoadingScreenHooks {
    void (*CreateGameSystems)() = nullptr;
    void (*StartLevelPlay)() = nullptr;
    void (*ShutdownLevelScripts)() = nullptr;
    // Game mode 0, front-end mode 1. Game mode runs the game clock again,
    // which the loading screen holds from the level's reading.
    void (*RequestFrameworkMode)(int mode) = nullptr;
    // The front-end message box with a string ID's text.
    void (*ShowFrontEndMessageBox)(uint32_t textID) = nullptr;
    // The application's splash world around the read (no new backdrop).
    void (*ShowSplashScreen)() = nullptr;
    void (*ReleaseSplashScreen)() = nullptr;
};
void SetLoadingScreenHooks(const TLoadingScreenHooks& hooks);

class FE_LoadingScreen : public TDialog {
public:
    FE_LoadingScreen();
    ~FE_LoadingScreen() override;
    FE_LoadingScreen(const FE_LoadingScreen&) = delete;
    FE_LoadingScreen& operator=(const FE_LoadingScreen&) = delete;

    // Binds "m_HintText", applies "FE_LoadingScreen" of
    // "FE_LoadingScreen.csb" and counts the hints.
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Counts the hints of the string table.
    void Initialize();
    // Begins loading a level: the avatar of a saved game is looked up, the
    // loading state pushed, the fade-in started and a hint shown.
    void StartLoading(const char* levelName);
    void ShowRandomLoadingHint();
    // The sequencer: run once a frame, after the front end's task has
    // advanced the fades.
    void UpdateLoading();

    // A load is under way or its fades still run.
    bool IsBusy() const { return mOpening || mAfterLoad || mClosing || mLoaded; }
    bool IsLoaded() const { return mLoaded; }
    // The result of the last level read (0 before one).
    int GetLoadResult() const { return mLoadResult; }
    // The avatar's backdrop drawn behind the hint, when the splash screens
    // hold it.
    bool HasBackdrop() const { return mHasBackdrop; }
    const TSimpleIcon& GetBackdrop() const { return m_Backdrop; }
    const TLoadingScreenString& GetLevelName() const { return mLevelName; }
    const TLoadingScreenString& GetHintCaption() const { return mHintCaption; }
    // The movie the level opened with (played in the cut-scene state) when
    // cut-scenes are on.
    const TLoadingScreenString& GetCutScene() const { return mCutScene; }
    const TFadeTransition* GetOpening() const { return mOpening; }
    const TFadeTransition* GetAfterLoad() const { return mAfterLoad; }
    const TFadeTransition* GetClosing() const { return mClosing; }
    int GetHintCount() const { return mHintCount; }

private:
    TFadeTransition* NewFade(uint32_t from, uint32_t to, float duration);
    // Whether the fade has finished; a finished one is let go of and leaves
    // the dialog in its end colour.
    bool EndIfFinished(TFadeTransition*& fade);
    void LoadLevel();
    void ChooseCutScene();
    void ShowAvatarBackdrop(int avatar);
    void EnterPlay();

    TFadeTransition* mClosing = nullptr;
    TFadeTransition* mOpening = nullptr;
    TFadeTransition* mAfterLoad = nullptr;
    TLoadingScreenString mLevelName;
    TLoadingScreenString mHintCaption;
    TLoadingScreenString mCutScene;
    TSimpleIcon m_Backdrop;
    TStatic m_HintText;
    bool mLoaded = false;
    bool mHasBackdrop = false;
    int mHintCount = 0;
    int mLoadResult = 0;
};

// The loading screen of the game (built on first use; the game GUI
// controller initialises it into its front-end set).
FE_LoadingScreen& GetLoadingScreen();
void ReleaseLoadingScreen();

#pragma once
// FE_LoadingScreen: the loading screen and the level load sequencer behind
// it. StartLoading fades the screen in; the per-frame Update then, one stage
// a frame, creates the game systems and reads the level (in the frame the
// fade-in ends), fades the screen after the load, requests game mode and
// fades out. A failed load shows a front-end message and stops.
//
// The dialog and fade classes of the GUI, the UI states and the game task
// are not built yet: the fades are timed here on the real-time step the
// caller passes, and the game's steps are reached through the hooks below,
// which the application sets. Game thread only.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <cstdint>

typedef TString TLoadingScreenString;

// What the sequencer asks of the rest of the game.
struct TLoadingScreenHooks {
    void (*CreateGameSystems)() = nullptr;
    void (*StartLevelPlay)() = nullptr;
    void (*ShutdownLevelScripts)() = nullptr;
    // Game mode 0, front-end mode 1.
    void (*RequestFrameworkMode)(int mode) = nullptr;
    // The front-end message box with a string ID's text.
    void (*ShowFrontEndMessageBox)(uint32_t textID) = nullptr;
};
void SetLoadingScreenHooks(const TLoadingScreenHooks& hooks);

// A fade of the dialog between two colours over a time.
struct TLoadingFade {
    uint32_t mFrom = 0;
    uint32_t mTo = 0;
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
    bool IsFinished() const { return mElapsed >= mDuration; }
};

class FE_LoadingScreen {
public:
    enum TPhase { Hidden, Opening, AfterLoad, WaitingForPlay, Closing, Failed };

    FE_LoadingScreen();
    ~FE_LoadingScreen();
    FE_LoadingScreen(const FE_LoadingScreen&) = delete;
    FE_LoadingScreen& operator=(const FE_LoadingScreen&) = delete;

    // Counts the hints of the string table.
    void Initialize();
    // Begins loading a level: the avatar of a saved game is looked up, the
    // fade-in starts and a hint is shown.
    void StartLoading(const char* levelName);
    void ShowRandomLoadingHint();
    // The sequencer: run once a frame with the real-time step in seconds.
    void Update(float frameSeconds);

    bool IsHidden() const { return mHidden; }
    bool IsLoaded() const { return mLoaded; }
    // The result of the last level read (0 before one).
    int GetLoadResult() const { return mLoadResult; }
    const TLoadingScreenString& GetLevelName() const { return mLevelName; }
    const TLoadingScreenString& GetHintCaption() const { return mHintCaption; }
    const TLoadingFade* GetOpening() const { return mOpening; }
    const TLoadingFade* GetAfterLoad() const { return mAfterLoad; }
    const TLoadingFade* GetClosing() const { return mClosing; }
    int GetHintCount() const { return mHintCount; }

private:
    static TLoadingFade* NewFade(uint32_t from, uint32_t to, float duration);
    void LoadLevel();

    TLoadingFade* mClosing = nullptr;
    TLoadingFade* mOpening = nullptr;
    TLoadingFade* mAfterLoad = nullptr;
    TLoadingScreenString mLevelName;
    TLoadingScreenString mHintCaption;
    bool mLoaded = false;
    bool mHidden = true;
    int mHintCount = 0;
    int mLoadResult = 0;
    TMTRand mHintRandom;
};

// The loading screen of the game (built on first use).
FE_LoadingScreen& GetLoadingScreen();
void ReleaseLoadingScreen();

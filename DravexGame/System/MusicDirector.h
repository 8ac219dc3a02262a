#pragma once
// TMusicDirector: chooses the music of the game's phases from six music
// sections (loading, in game, main menu, world map, minigame, credits). In
// game it alternates between "Regular" and "Tranquil" by where the camera
// looks. Owned by the game audio, which switches its phase and runs it each
// frame.
#include <cstdint>
#include <memory>

// What the director asks of one music section; the default sections are the
// sound library's TMusicSection.
class TMusicSectionPort {
public:
    virtual ~TMusicSectionPort() = default;
    virtual bool Read(const char* fileName) = 0;
    virtual void Play(const char* name) = 0; // null: the section's default
    virtual void Play(uint32_t id) = 0;
    virtual void Queue(const char* name) = 0;
    virtual void Queue(uint32_t id) = 0;
    virtual bool HasQueuedDescription() const = 0;
    virtual void Stop() = 0;
    virtual bool HasFinished() const = 0;
    virtual void ClearHasFinished() = 0;
};

// Makes the sections; tests install one that records.
typedef std::unique_ptr<TMusicSectionPort> (*TMusicSectionMaker)();
void SetMusicSectionMaker(TMusicSectionMaker maker);

class TMusicDirector {
public:
    enum TState { StateNone, StateLoading, StateInGame, StateMainMenu, StateWorldMap, StateMinigame, StateCredits };
    static constexpr int kSectionCount = 6;
    static constexpr int kStingGuardSeconds = 30;

    TMusicDirector();
    ~TMusicDirector();

    void SetEnabled(bool on);
    void Load();
    void Update();
    void PlayInGame();
    void PlayMainMenu();
    void PlayWorldMap();
    void PlayCredits();
    void PlaySting(uint32_t descriptionID);
    void SetState(int state) { mState = state; }
    void StopAllExcept(int state);
    bool HasMainMenuFinished() const;
    // Before the sound library closes: the sections stop and are made anew,
    // empty, so that none keeps a stream the library frees; disabled until
    // enabled again.
    void Close();

    bool IsEnabled() const { return mEnabled; }
    int GetState() const { return mState; }
    TMusicSectionPort& GetSection(int state) { return *mSections[size_t(state - 1)]; }

    // The main menu opens with its theme once per run.
    static void ResetMainThemePlayed();

private:
    void EnterState(int state);
    void StopSection(int state);
    void UpdateInGame();

    bool mEnabled = false;
    double mStingGuard = kStingGuardSeconds;
    uint32_t mRegularID;
    uint32_t mTranquilID;
    double mLastStingTime = 0.0;
    int mState = StateNone;
    std::unique_ptr<TMusicSectionPort> mSections[kSectionCount];
};

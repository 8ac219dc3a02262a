#pragma once
// The game's two clocks. The game timer measures simulated time: it runs at
// the game speed and stands still while the game is paused (front end, world
// map, pausing dialogs) or the player has paused. The real-time timer runs at
// its own rate for what must go on during pauses. UpdateGameTimers advances
// both once a frame; for the rest of the frame each holds that frame's time
// and the step since the previous frame, which is what the simulation reads
// (never the hardware clock).
//
// A game pause and a player pause are independent: the timer resumes only
// when both are lifted. Step runs one frame and then pauses as the player.
//
// Game thread only.
#include "TarnBase/General/Time.h"

class TAsciiOutFilter;

class TGameTimer : public TTimer {
public:
    // Joins the list of timers that UpdateGameTimers advances.
    TGameTimer();
    // Leaves the list.
    ~TGameTimer() override;
    TGameTimer(const TGameTimer&) = delete;
    TGameTimer& operator=(const TGameTimer&) = delete;

    bool IsPaused() const { return Paused(); }
    void PlayerPause();
    void PlayerUnpause();
    bool IsPlayerPaused() const { return mPlayerPaused; }
    // The game's own pauses leave the sound alone.
    void GamePause();
    void GameUnpause();
    bool IsGamePaused() const { return mGamePaused; }
    // Runs until the next update, which pauses again as the player.
    void Step();
    // The next frame is measured from now: the step becomes 0.
    void ResetFrame();

    // Advances the frame: the timer's time, limited to the largest step.
    void Update();

    TTime GetFrameTime() const { return mFrameTime; }
    // In double: a float of the seconds since the program started loses
    // precision as the game goes on (30 microseconds after eight minutes),
    // and the animations' clocks advance by differences of these times.
    double GetFrameTimeSeconds() const { return mFrameTimeSeconds; }
    TTime GetFrameStep() const { return mFrameStep; }
    float GetFrameStepSeconds() const { return mFrameStepSeconds; }
    // The most one update may advance the timer; time beyond it is dropped.
    void SetLargestStep(const TTime& step) { mLargestStep = step; }
    TTime GetLargestStep() const { return mLargestStep; }

    // Pauses and resumes all game sound for the player's pause. The sound
    // library's manager installs it; without one the sound is not touched.
    typedef void (*TSoundPauseFunction)(bool paused);
    static void SetSoundPauseFunction(TSoundPauseFunction function);

private:
    void PauseAsPlayer();

    TTime mFrameTime{0};
    double mFrameTimeSeconds = 0.0;
    TTime mFrameStep{0};
    float mFrameStepSeconds = 0.0f;
    TTime mLargestStep = TTime::Max;
    bool mStepOnce = false;
    bool mGamePaused = false;
    bool mPlayerPaused = false;
};

// The two timers, built during static initialisation (the game timer first)
// and kept until exit.
TGameTimer& GetGameTimer();
TGameTimer& GetRealTimeTimer();

// Updates every timer in the order they were built. Once per tick, before the
// state's frame, and while a level file is read.
void UpdateGameTimers();

// Absolute game times are saved as their age: "key=<age in seconds>\n",
// the age being the game timer's frame time in seconds minus time.
void WriteGameTimeAge(TAsciiOutFilter* stream, const char* key, float time);
// The counterpart: the game timer's frame time in seconds minus the first
// number of the keyword line. A line without a number is reported (file and
// line) and read as age 0.
float ReadGameTimeAge();
// The same for a time kept to the microsecond (a frame time, an end set
// from one): the age in seconds with all six decimals, read back to the
// microsecond, so that the loaded time falls on the same frame as the
// saved one. A line without a number is reported and read as age 0.
void WriteExactGameTimeAge(TAsciiOutFilter* stream, const char* key, TTime time);
TTime ReadExactGameTimeAge();

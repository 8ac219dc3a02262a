#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/SecondsLeftRecord.h"

#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TGameTimer::TSoundPauseFunction g_SoundPause = nullptr;

void PauseSound(bool paused) {
    if (g_SoundPause) g_SoundPause(paused);
}

// Built by the first timer, so it outlives every timer.
std::vector<TGameTimer*>& Timers() {
    static std::vector<TGameTimer*> timers;
    return timers;
}

struct TGameTimers {
    TGameTimer game;
    TGameTimer realTime;
};

TGameTimers& GameTimers() {
    static TGameTimers timers;
    return timers;
}

// Both timers exist from static initialisation on.
[[maybe_unused]] const TGameTimers& g_BuiltAtStart = GameTimers();

} // namespace

// ---- TGameTimer -------------------------------------------------------------

TGameTimer::TGameTimer() { Timers().push_back(this); }

TGameTimer::~TGameTimer() {
    std::vector<TGameTimer*>& timers = Timers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TGameTimer::SetSoundPauseFunction(TSoundPauseFunction function) { g_SoundPause = function; }

void TGameTimer::PauseAsPlayer() {
    mPlayerPaused = true;
    Pause();
    PauseSound(true);
}

void TGameTimer::PlayerPause() {
    PauseAsPlayer();
    mStepOnce = false;
}

void TGameTimer::PlayerUnpause() {
    mPlayerPaused = false;
    if (!mGamePaused) Unpause();
    PauseSound(false);
    mStepOnce = false;
}

void TGameTimer::GamePause() {
    Pause();
    mGamePaused = true;
    mStepOnce = false;
}

void TGameTimer::GameUnpause() {
    mGamePaused = false;
    if (!mPlayerPaused) Unpause();
    mStepOnce = false;
}

void TGameTimer::Step() {
    mStepOnce = true;
    Unpause();
}

void TGameTimer::ResetFrame() {
    mFrameStep = TTime::Zero;
    mFrameStepSeconds = 0.0f;
    mFrameTime = GetTime();
    mFrameTimeSeconds = double(mFrameTime.GetValue()) * 0.000001;
}

void TGameTimer::Update() {
    TTime now = GetTime();
    if (now - mFrameTime > mLargestStep) {
        // Time beyond the limit is dropped, not caught up later.
        now = mFrameTime + mLargestStep;
        SetTime(now);
    }
    mFrameStep = now - mFrameTime;
    mFrameStepSeconds = float(double(mFrameStep.GetValue()) * 0.000001);
    mFrameTime = now;
    mFrameTimeSeconds = double(now.GetValue()) * 0.000001;
    if (mStepOnce) {
        PauseAsPlayer();
        mStepOnce = false;
    }
}

// ---- The two timers ---------------------------------------------------------

TGameTimer& GetGameTimer() { return GameTimers().game; }
TGameTimer& GetRealTimeTimer() { return GameTimers().realTime; }

void UpdateGameTimers() {
    for (TGameTimer* timer : Timers()) timer->Update();
}

// ---- Saved times ------------------------------------------------------------

void WriteGameTimeAge(TAsciiOutFilter* stream, const char* key, float time) {
    if (!stream || !key) return;
    // Kept to the millisecond: a time read back from an age and saved again
    // at the same game time gives the same age, whatever the float's last
    // bits made of the subtraction.
    double age = std::round((double(GetGameTimer().GetFrameTimeSeconds()) - double(time)) * 1000.0) / 1000.0;
    // A time of this very frame, a hair in the future as a float, is age 0
    // and not "-0": the same line whatever the clock reads.
    if (age == 0.0) age = 0.0;
    char line[320];
    int length = std::snprintf(line, sizeof line, "%.256s=%f\n", key, age);
    if (length > 0) stream->Write(line, std::min(length, int(sizeof line) - 1));
}

void WriteSecondsLeft(TAsciiOutFilter& stream, const char* key, float seconds) {
    if (seconds != 0.0f) stream.SPrintf("%s=%.9g\n", key, double(seconds));
}

void ReadSecondsLeft(TAsciiInFilter& filter, const char* key, float& seconds) {
    if (MatchKeyword(&filter, 1, key) == 0) ReadKeywordFloat(seconds);
}

float ReadGameTimeAge() {
    float age = 0.0f;
    if (!GetKeywordLine().ReadNextNumber(&age, nullptr, 0)) {
        ReportKeywordError("a time was expected in \"%.200s\"; it is read as now", GetKeywordText());
        age = 0.0f;
    }
    return GetGameTimer().GetFrameTimeSeconds() - age;
}

void WriteExactGameTimeAge(TAsciiOutFilter* stream, const char* key, TTime time) {
    if (!stream || !key) return;
    const int64_t age = (GetGameTimer().GetFrameTime() - time).GetValue();
    const uint64_t size = age < 0 ? uint64_t(0) - uint64_t(age) : uint64_t(age);
    char line[320];
    int length = std::snprintf(line, sizeof line, "%.256s=%s%llu.%06llu\n", key, age < 0 ? "-" : "",
                               static_cast<unsigned long long>(size / 1000000u),
                               static_cast<unsigned long long>(size % 1000000u));
    if (length > 0) stream->Write(line, std::min(length, int(sizeof line) - 1));
}

TTime ReadExactGameTimeAge() {
    const char* text = GetKeywordText();
    const char* value = text ? std::strchr(text, '=') : nullptr;
    char* end = nullptr;
    const double age = value ? std::strtod(value + 1, &end) : 0.0;
    if (!value || end == value + 1 || !std::isfinite(age) || std::fabs(age) > 1e12) {
        ReportKeywordError("a time was expected in \"%.200s\"; it is read as now", text ? text : "");
        return GetGameTimer().GetFrameTime();
    }
    return GetGameTimer().GetFrameTime() - TTime::MakeMicroSecondsFromInt64(std::llround(age * 1e6));
}

// ---- Speed control commands ---------------------------------------------------

namespace {

// Above this a timer's elapsed microseconds times its rate (the game rate
// is the real rate times the game speed) could pass what a TTime holds.
constexpr float kLargestRate = 10000.0f;

// The command's one number, 0 for a number not above 0. False (reported,
// nothing changed) when the argument is not a number or above kLargestRate.
bool ReadRateArgument(const char* command, const TCCmd::TText& arguments, float& value) {
    TCCmd::TText text(arguments);
    text.Trim(" \t");
    if (!text.IsFloat()) {
        TCCmd::TText message;
        message.SPrintf("%s: \"%.200s\" is not a number", command, text.GetData());
        TCCmd::Output(message);
        return false;
    }
    float x = text.GetFloat();
    if (!(x <= kLargestRate)) {
        TCCmd::TText message;
        message.SPrintf("%s: \"%.200s\" is more than %.0f", command, text.GetData(), double(kLargestRate));
        TCCmd::Output(message);
        return false;
    }
    value = x > 0.0f ? x : 0.0f;
    return true;
}

class TSpeedCommand : public TCCmd {
public:
    TSpeedCommand() : TCCmd("Speed", "Sets the game speed.") {}
    void Execute(const TText& arguments) override {
        float x;
        if (!ReadRateArgument("Speed", arguments, x)) return;
        GetGameTimer().SetRate(GetRealTimeTimer().GetRate() * x);
    }
};

class TRealSpeedCommand : public TCCmd {
public:
    TRealSpeedCommand() : TCCmd("RealSpeed", "Sets the rate at which real time passes.") {}
    void Execute(const TText& arguments) override {
        float x;
        if (!ReadRateArgument("RealSpeed", arguments, x)) return;
        TGameTimer& game = GetGameTimer();
        TGameTimer& real = GetRealTimeTimer();
        // Keeps the ratio of game speed to real speed. After a real rate of 0
        // there is no ratio left: the game rate stays as it is.
        if (real.GetRate() != 0.0f) game.SetRate(game.GetRate() / real.GetRate() * x);
        real.SetRate(x);
    }
};

class TThrottleCommand : public TCCmd {
public:
    TThrottleCommand() : TCCmd("Throttle", "Limits the frame time. Syntax: Throttle <seconds>") {}
    void Execute(const TText& arguments) override {
        float x;
        if (!ReadRateArgument("Throttle", arguments, x)) return;
        GetGameTimer().SetLargestStep(TTime::MakeSecondsFromFloat(x));
    }
};

TSpeedCommand g_SpeedCommand;
TRealSpeedCommand g_RealSpeedCommand;
TThrottleCommand g_ThrottleCommand;

} // namespace

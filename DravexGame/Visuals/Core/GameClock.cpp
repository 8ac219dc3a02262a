/*
 * Runs the game world's calendar clock and derives day, night, dawn and dusk from its seconds of
 * the day. Each update caps and scales the frame time, moves the date, then changes the day and
 * transition flags as boundaries are crossed; the factor and progress getters read those flags. A
 * fast-forward is only a higher speed plus a target phase, and it ends inside the update.
 */
#include "DravexGame/Visuals/Core/GameClock.h"

#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Console.h"

#include <cstdio>
#include <strings.h>

namespace {

constexpr float kDawnEnd = TGameClock::kDayStart + TGameClock::kTransition; // 06:30
constexpr float kDuskEnd = TGameClock::kDayEnd + TGameClock::kTransition;   // 18:30
// The parts of the day begin at these times, morning first.
constexpr float kPartStarts[4] = {23400.0f, 43200.0f, 64800.0f, 82800.0f};
const char* const kPartNames[4] = {"Morning", "Afternoon", "Evening", "Night"};

// The constructor reaches this through Update, possibly with no world grid yet, so the grid's
// existence is tested first.
bool InTutorialLevel() { return HasWorldGrid() && GetWorldGrid().IsTutorialLevel(); }

} // namespace

TGameClock::TGameClock() {
    m_Date.SetToNow();
    Update(0.0f);
}

TGameClock& GetGameClock() {
    static TGameClock clock;
    return clock;
}

void TGameClock::Update(float dt) {
    // At the default speed a frame moves the clock at most 12 seconds, at fast-forward speed 2880,
    // which is longer than a whole 1800-second transition.
    if (dt > kLargestStep) dt = kLargestStep;
    // Time stands still in a tutorial, but the flags and the fast-forward test below still run.
    if (InTutorialLevel()) dt = 0.0f;
    m_Date.Add(dt * m_fSpeed);
    const float t = GetSeconds();
    if (t >= kDayStart && t < kDayEnd) {
        if (!m_bIsDay) {
            m_bIsDay = true;
            // One fast step can jump the whole dawn: 05:50 plus 2880 seconds is 06:38, which is
            // full day at once.
            m_bInTransition = t < kDawnEnd;
        } else if (m_bInTransition && t > kDawnEnd) {
            m_bInTransition = false;
        }
    } else if (m_bIsDay) {
        m_bIsDay = false;
        // The lower bound tells dusk from the hours after midnight, which also lie before 18:30.
        m_bInTransition = t > kDawnEnd && t < kDuskEnd;
    } else if (m_bInTransition && (t > kDuskEnd || t < kDayStart)) {
        m_bInTransition = false;
    }
    // Ends only after the ramp has passed, and returns to the default speed, not to the speed in
    // use before the skip.
    if (m_bFastForward && m_bIsDay == m_bFastForwardTarget && !m_bInTransition) {
        m_bFastForward = false;
        m_fSpeed = kDefaultSpeed;
    }
}

// The day and its ramps follow from the time alone: what the clock showed
// before (a level played earlier, the computer's time at start-up) must not
// decide whether a loaded 06:10 is dawn or full day.
void TGameClock::SetDate(const TDate& date) {
    m_Date = date;
    const float t = GetSeconds();
    m_bIsDay = t >= kDayStart && t < kDayEnd;
    m_bInTransition = (t >= kDayStart && t < kDawnEnd) || (t >= kDayEnd && t < kDuskEnd);
    // The flags already match the date, so this zero step only lets a running fast-forward end if
    // its phase is reached.
    Update(0.0f);
}

int32_t TGameClock::GetTimeOfDay() const {
    const float t = GetSeconds();
    // The latest start not after t wins: 13:00 (46800) fails 82800 and 64800 and passes 43200, so
    // it is Afternoon. Before 06:30 nothing matches, so 06:10 is still Night although IsDay is
    // true.
    for (int32_t part = 3; part >= 0; --part)
        if (t >= kPartStarts[part]) return part;
    return PartNight;
}

int32_t TGameClock::GetTimeOfDayFromName(const char* name) {
    for (int32_t part = 0; part < 4; ++part)
        if (name && strcasecmp(name, kPartNames[part]) == 0) return part;
    return PartMorning;
}

float TGameClock::GetDayFactor() const {
    if (!m_bInTransition) return m_bIsDay ? 1.0f : 0.0f;
    const float t = GetSeconds();
    // Dawn rises and dusk falls: 06:15 gives 900 / 1800 = 0.5, and 18:24 gives 1 - 1440 / 1800 =
    // 0.2.
    return t < kDayEnd ? (t - kDayStart) / kTransition : 1.0f - (t - kDayEnd) / kTransition;
}

float TGameClock::GetNightFactor() const {
    if (!m_bInTransition) return m_bIsDay ? 0.0f : 1.0f;
    const float t = GetSeconds();
    return t < kDayEnd ? 1.0f - (t - kDayStart) / kTransition : (t - kDayEnd) / kTransition;
}

float TGameClock::GetDayProgress() const {
    if (!m_bIsDay) return 0.0f;
    return (GetSeconds() - kDayStart) / 43200.0f;
}

float TGameClock::GetNightProgress() const {
    if (m_bIsDay) return 0.0f;
    const float t = GetSeconds();
    // Night crosses midnight, so the early hours add the 21600 seconds that passed since 18:00:
    // 03:00 gives (10800 + 21600) / 43200 = 0.75.
    return t < kDayStart ? (t + 21600.0f) / 43200.0f : (t - kDayEnd) / 43200.0f;
}

void TGameClock::SkipToNextPhase() {
    m_bFastForwardTarget = !m_bIsDay;
    m_bFastForward = true;
    // A clock already running faster than this keeps its speed.
    if (m_fSpeed < kFastForwardSpeed) m_fSpeed = kFastForwardSpeed;
}

TString FormatGameClockDate(const TDate& date) {
    // GetYearDay counts from 1 and the record from 0; MakeGameClockDate adds the day back.
    return TString().SPrintf("%d, %d, %d", date.GetYear(), date.GetYearDay() - 1,
                             int(date.GetExactTimeToday().GetInt64Seconds()));
}

TDate MakeGameClockDate(int year, int dayOfYear, int seconds) {
    return TDate(TTime::MakeSecondsFromInt(seconds), year, dayOfYear + 1);
}

int32_t WholeDaysBetween(const TDate& from, const TDate& to) {
    if (to < from) return -WholeDaysBetween(to, from);
    // This may be negative until the loop adds the years between: day 364 of a 365-day year to day
    // 2 of the next is -362 + 365 = 3.
    int32_t days = to.GetYearDay() - from.GetYearDay();
    for (int year = from.GetYear(); year < to.GetYear(); ++year) days += TDate::IsLeapYear(year) ? 366 : 365;
    return days;
}

// ---- Console commands ---------------------------------------------------------

namespace {

class TClockSpeedCommand : public TCCmd {
public:
    TClockSpeedCommand() : TCCmd("ClockSpeed", "Sets the speed of the day/night cycle. Syntax: ClockSpeed <speed>") {}
    void Execute(const TText& arguments) override {
        float speed = 0.0f;
        if (std::sscanf(arguments.GetData(), "%f", &speed) != 1) {
            Output(TText("Error parsing speed!"));
            return;
        }
        // The argument is a multiple of the default speed: 2 gives 120 clock seconds per game
        // second.
        GetGameClock().SetSpeed(speed * TGameClock::kDefaultSpeed);
    }
};

class TClockTimeCommand : public TCCmd {
public:
    TClockTimeCommand() : TCCmd("ClockTime", "Reports the time of the day/night cycle. Syntax: ClockTime") {}
    void Execute(const TText&) override { Output(GetGameClock().GetDate().Format("%H:%M:%S %A %d/%m/%Y")); }
};

TClockSpeedCommand g_ClockSpeedCommand;
TClockTimeCommand g_ClockTimeCommand;

} // namespace

#pragma once
// TGameClock: the one clock of the game world. A calendar date and time of
// day that the game frame advances at a settable speed, with the day and
// night flags, the half-hour dawn and dusk ramps, the part of the day, and a
// fast-forward to the next phase. Created on first use, it lives for the
// whole run and is not reset between levels.
#include "TarnBase/General/Date.h"

#include <cstdint>

enum TPartOfDay : int32_t { PartMorning, PartAfternoon, PartEvening, PartNight };

class TGameClock {
public:
    static constexpr float kDayStart = 21600.0f;  // 06:00
    static constexpr float kDayEnd = 64800.0f;    // 18:00
    static constexpr float kTransition = 1800.0f; // half an hour
    static constexpr float kDefaultSpeed = 60.0f; // clock seconds per game second
    static constexpr float kFastForwardSpeed = 14400.0f;
    static constexpr float kLargestStep = 0.2f;

    TGameClock();

    // One game frame of dt seconds (capped; nothing in a tutorial level).
    void Update(float dt);
    void SetDate(const TDate& date);
    TDate& GetDate() { return m_Date; }

    bool IsDay() const { return m_bIsDay; }
    bool IsInTransition() const { return m_bInTransition; }
    bool IsFastForwarding() const { return m_bFastForward; }
    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float speed) { m_fSpeed = speed; }

    // The part of the day now (TPartOfDay) and whether it is `part`.
    int32_t GetTimeOfDay() const;
    bool IsTimeOfDay(int32_t part) const { return GetTimeOfDay() == part; }
    // "Morning" 0 ... "Night" 3 in any case; any other text 0.
    static int32_t GetTimeOfDayFromName(const char* name);

    float GetDayFactor() const;
    float GetNightFactor() const;
    float GetDayProgress() const;
    float GetNightProgress() const;

    // Runs the clock fast until the other phase has come and its
    // transition has passed.
    void SkipToNextPhase();

    // The time of day in seconds.
    float GetSeconds() const { return float(double(m_Date.GetExactTimeToday().GetInt64MicroSeconds()) * 1e-6); }

private:
    TDate m_Date;
    bool m_bIsDay = false;
    bool m_bInTransition = false;
    float m_fSpeed = kDefaultSpeed;
    bool m_bFastForward = false;
    bool m_bFastForwardTarget = false;
};

TGameClock& GetGameClock();

// The level file's record: "year, day of the year (from 0), whole seconds".
TString FormatGameClockDate(const TDate& date);
// The date of a record's three numbers.
TDate MakeGameClockDate(int year, int dayOfYear, int seconds);
// Calendar days from one date to a later one (negative for an earlier one),
// whatever the times of day.
int32_t WholeDaysBetween(const TDate& from, const TDate& to);

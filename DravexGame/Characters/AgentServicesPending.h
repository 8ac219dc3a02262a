#pragma once
// The least of the law agencies, the minimap and the game clock that agents,
// agent groups and spawn points call until those systems are built. No law
// agency sends groups yet, so every group's agency is none.
#include "DravexGame/GUI/DialogsPending.h" // the minimap's blips
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntAgent;
class TEntAgentGroup;

// The law agency that sent a group: its index (-1 for none), and what it is
// told when an agent leaves or the group ends.
int32_t GetLawAgencyIndex(const TEntity* agency);
void LawAgencyOnAgentLeft(TEntity* agency, TEntAgent* agent, TEntAgentGroup* group);
void LawAgencyForgetGroup(TEntity* agency, TEntAgentGroup* group);

// The game clock's date: year, day of the year, hour (0 to 23).
struct TGameDate {
    int32_t mYear = 0;
    int32_t mDayOfYear = 0;
    int64_t mMicroseconds = 0; // time of day
    int32_t GetHour() const { return int32_t(mMicroseconds / 3600000000LL) % 24; }
    // Whole days from this date to the other.
    int32_t DaysUntil(const TGameDate& other) const {
        return (other.mYear - mYear) * 365 + (other.mDayOfYear - mDayOfYear);
    }
};
TGameDate GetGameClockDate();

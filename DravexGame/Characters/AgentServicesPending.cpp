#include "DravexGame/Characters/AgentServicesPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/World/LayoutSectionsPending.h"

#include <map>

int32_t GetLawAgencyIndex(const TEntity* agency) { return agency ? 0 : -1; }
void LawAgencyOnAgentLeft(TEntity*, TEntAgent*, TEntAgentGroup*) {}
void LawAgencyForgetGroup(TEntity*, TEntAgentGroup*) {}

TGameDate GetGameClockDate() {
    TGameDate date;
    int year = 0;
    int day = 0;
    GetGameClockDate(year, day, date.mMicroseconds);
    date.mYear = year;
    date.mDayOfYear = day;
    return date;
}

namespace {
// By entity ID, so that a later entity at the same address starts armed.
std::map<uint32_t, float>& DisarmTimers() {
    static std::map<uint32_t, float> timers;
    return timers;
}
} // namespace

void DisarmSensorFor(TEntity* sensor, float seconds) { DisarmTimers()[sensor->GetEntityID()] = seconds; }

float GetSensorDisarmTimer(const TEntity* sensor) {
    auto found = DisarmTimers().find(sensor->GetEntityID());
    return found == DisarmTimers().end() ? 0.0f : found->second;
}

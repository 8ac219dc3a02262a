#include "DravexGame/Characters/AgentServicesPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/World/LayoutSectionsPending.h"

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

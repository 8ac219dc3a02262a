/*
 * Keeps a table of five borrowed agency pointers and answers questions about heat and super agents
 * from the agencies' fields. Slots start empty, and an index outside 0 to 4 reads as null and is
 * ignored on writing. Resetting forgets the pointers without deleting the agencies.
 */
#include "DravexGame/Entities/CommandServicesPending.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"

#include <algorithm>

namespace {

constexpr int32_t kAgencyCount = 5;

TLawAgencyPending* g_Agencies[kAgencyCount] = {};

} // namespace

int32_t DebugLawAgencyIndex = 0;

TLawAgencyPending* FindLawAgency(int32_t index) {
    return index >= 0 && index < kAgencyCount ? g_Agencies[index] : nullptr;
}

void SetLawAgency(int32_t index, TLawAgencyPending* agency) {
    if (index >= 0 && index < kAgencyCount) g_Agencies[index] = agency;
}

// Only the upper end is limited: a level of 80 with world heat 30 gives 100.
float TLawAgencyPending::GetHeat() const { return std::min(100.0f, mHeatLevel + float(mWorldHeat)); }

bool TLawAgencyPending::IsSuperAgentAvailable() const {
    if (mSuperAgentLocked || mSuperAgentDefeated || mSuperAgentID == 0) return false;
    for (const TEntAgentGroup* group : mMissionGroups) {
        // A super agent in a group of two or more does not count as out.
        if (!group || !group->IsAgentType() || group->GetMembers().size() != 1) continue;
        const TEntAgent* member = group->GetMembers().front();
        const TEntityDescription* description = member ? member->GetDescription() : nullptr;
        if (description && description->GetDescriptionID() == mSuperAgentID) return false;
    }
    return true;
}

float GetLawAgenciesTotalHeat() {
    float total = 0.0f;
    // Empty slots add nothing, and each agency is capped before summing, so the total cannot pass
    // 500.
    for (const TLawAgencyPending* agency : g_Agencies)
        if (agency) total += agency->GetHeat();
    return total;
}

void ResetCommandServicesPending() {
    for (TLawAgencyPending*& agency : g_Agencies) agency = nullptr;
    DebugLawAgencyIndex = 0;
}

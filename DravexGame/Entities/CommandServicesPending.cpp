#include "DravexGame/Entities/CommandServicesPending.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t kAgencyCount = 5;

TLawAgencyPending* g_Agencies[kAgencyCount] = {};
TEntity* g_AcceptingSpawn = nullptr;
bool g_SpawnHasDepot = false;
TVector3 g_DepotPoint(0.0f, 0.0f, 0.0f);
TEntity* g_GroupAgent = nullptr;
TEntity* g_Group = nullptr;
// The selection is kept by ID, so an entity deleted while selected reads as
// no selection rather than a dangling pointer.
uint32_t g_SelectedID = 0;
std::function<bool(uint32_t, const TVector3&)> g_Placer;

} // namespace

int32_t DebugLawAgencyIndex = 0;

TLawAgencyPending* FindLawAgency(int32_t index) {
    return index >= 0 && index < kAgencyCount ? g_Agencies[index] : nullptr;
}

void SetLawAgency(int32_t index, TLawAgencyPending* agency) {
    if (index >= 0 && index < kAgencyCount) g_Agencies[index] = agency;
}

float TLawAgencyPending::GetHeat() const { return std::min(100.0f, mHeatLevel + float(mWorldHeat)); }

bool TLawAgencyPending::IsSuperAgentAvailable() const {
    if (mSuperAgentLocked || mSuperAgentDefeated || mSuperAgentID == 0) return false;
    for (const TEntAgentGroup* group : mMissionGroups) {
        if (!group || !group->IsAgentType() || group->GetMembers().size() != 1) continue;
        const TEntAgent* member = group->GetMembers().front();
        const TEntityDescription* description = member ? member->GetDescription() : nullptr;
        if (description && description->GetDescriptionID() == mSuperAgentID) return false;
    }
    return true;
}

float GetLawAgenciesTotalHeat() {
    float total = 0.0f;
    for (const TLawAgencyPending* agency : g_Agencies)
        if (agency) total += agency->GetHeat();
    return total;
}

TEntity* FindSpawnPointAccepting(TEntity*, int32_t) { return g_AcceptingSpawn; }

bool GetLinkedDepotPoint(TEntity* spawn, TVector3& point) {
    if (!spawn || spawn != g_AcceptingSpawn || !g_SpawnHasDepot) return false;
    point = g_DepotPoint;
    return true;
}

void SetAcceptingSpawnPoint(TEntity* spawn, bool hasDepot, const TVector3& depotPoint) {
    g_AcceptingSpawn = spawn;
    g_SpawnHasDepot = hasDepot;
    g_DepotPoint = depotPoint;
}

TEntity* GetAgentGroup(TEntity* agent) { return agent && agent == g_GroupAgent ? g_Group : nullptr; }

void SetAgentGroup(TEntity* agent, TEntity* group) {
    g_GroupAgent = agent;
    g_Group = group;
}

TEntity* GetFirstSelectedEntity() { return g_SelectedID ? FindEntity(g_SelectedID) : nullptr; }
void SetFirstSelectedEntity(TEntity* entity) { g_SelectedID = entity ? entity->GetEntityID() : 0; }

bool PlaceNewObjectAt(uint32_t descriptionID, const TVector3& position) {
    return g_Placer ? g_Placer(descriptionID, position) : false;
}

void SetObjectPlacer(std::function<bool(uint32_t, const TVector3&)> placer) { g_Placer = std::move(placer); }

void ResetCommandServicesPending() {
    for (TLawAgencyPending*& agency : g_Agencies) agency = nullptr;
    DebugLawAgencyIndex = 0;
    SetAcceptingSpawnPoint(nullptr, false, TVector3(0.0f, 0.0f, 0.0f));
    SetAgentGroup(nullptr, nullptr);
    g_SelectedID = 0;
    g_Placer = nullptr;
}

// Effects that steer the opposition and the world map: the heat and
// notoriety the law agencies hold against the player, their tourists and
// super agents, agent groups sent into the base and sent home, acts of
// infamy, attrition pieces, region activities and global mayhem. Each acts
// at once; the groups and agents they make then run by their own logic.
//
// "Region" names a law agency (0 to 4, -1 for all five where allowed),
// except in SetRegionActivity, where it is a world region's ID. An index
// that names no agency does nothing and reports 1.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/EntityElementSupport.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

constexpr int32_t kAllAgencies = -1;
// Objects whose theft makes a group look for the interesting items 1 to 3
// as well.
constexpr uint32_t kFirstItemObject = 336;
constexpr uint32_t kLastItemObject = 338;

// The agencies a "Region" parameter names: all five in order for -1, else
// the one agency of that index (none for an index no agency has).
std::vector<TEntLawAgency*> AgenciesOf(int32_t region) {
    std::vector<TEntLawAgency*> agencies;
    if (region == kAllAgencies) {
        for (int32_t index = 0; index < TEntLawAgency::kAgencyCount; ++index)
            if (TEntLawAgency* agency = FindLawAgency(index)) agencies.push_back(agency);
    } else if (TEntLawAgency* agency = FindLawAgency(region)) {
        agencies.push_back(agency);
    }
    return agencies;
}

TEntLawAgency* ReadAgency(const TATNCall& call, int index) {
    return FindLawAgency(call.ReadParameter(index, "Region"));
}

TPlayer* LocalPlayer() { return GetGameSession()->GetLocalPlayer(); }

// The session's first player: the one made with ID 0, else the first held.
TPlayer* FirstPlayer() {
    TGameSession* session = GetGameSession();
    TPlayer* first = session->FindPlayer(0);
    return first ? first : (session->GetPlayers().empty() ? nullptr : session->GetPlayers().front());
}

// --- Agent group creation ---

struct TGroupOrder {
    int32_t mRegion;
    int32_t mCount;
    uint32_t mAgentDescID;
    int32_t mSpawnType;
    uint32_t mObjectDescID;
    int32_t mOperationType;
    uint32_t mGroupID;
    bool mRemoveWeapons;
    float mTime;
    float mThreshold;
    uint32_t mPreferedRoom;
    uint32_t mPreferedObjectID;
    int32_t mPreferedObjectInteractionReason;
    bool mCreateAtDepot;
};

TGroupOrder ReadGroupOrder(const TATNCall& call) {
    TGroupOrder order{};
    order.mRegion = call.ReadParameter(0, "Region");
    order.mCount = call.ReadParameter(1, "Count");
    order.mAgentDescID = uint32_t(call.ReadParameter(2, "AgentDescID"));
    order.mSpawnType = call.ReadParameter(3, "SpawnType");
    order.mObjectDescID = uint32_t(call.ReadParameter(4, "ObjectDescID"));
    order.mOperationType = call.ReadParameter(5, "OperationType");
    order.mGroupID = uint32_t(call.ReadParameter(6, "GroupID"));
    order.mRemoveWeapons = call.ReadParameter(7, "RemoveWeapons") != 0;
    order.mTime = float(call.ReadParameter(8, "Time"));
    order.mThreshold = float(call.ReadParameter(9, "Threshold"));
    order.mPreferedRoom = uint32_t(call.ReadParameter(10, "PreferedRoom"));
    order.mPreferedObjectID = uint32_t(call.ReadParameter(11, "PreferedObjectID"));
    order.mPreferedObjectInteractionReason = call.ReadParameter(12, "PreferedObjectInteractionReason");
    order.mCreateAtDepot = call.ReadParameter(13, "CreateAtDepot") != 0;
    // A purpose the groups do not have sets no threshold, as -1 does.
    if (order.mOperationType < -1 || order.mOperationType >= kPurposeCount) order.mOperationType = -1;
    order.mCount = std::clamp(order.mCount, 1, TEntAgentGroup::kMaxGroupSize);
    return order;
}

// The description plain characters of a Dravex-type description are made
// of: the avatar the game was started with, when that is a Dravex.
uint32_t DravexDescriptionFor(uint32_t descriptionID) {
    TGameConfig* config = GetGameConfig();
    uint32_t avatar = config ? uint32_t(config->AvatarChoice) : 0u;
    TEntityDescription* description = avatar ? FindEntityDescription(avatar) : nullptr;
    return description && description->IsOfType(ET_Dravex) ? avatar : descriptionID;
}

int32_t CreatePlainCharacters(const TGroupOrder& order, const TEntityDescription& description,
                              TCEntityGroupATNResource* characters) {
    TEntSpawn* spawn = FindSpawnPointForCharacter(nullptr, order.mCount, order.mSpawnType, false, false);
    if (!spawn) return kEffectNotDone;
    const bool dravex = description.IsOfType(ET_Dravex);
    const uint32_t made = dravex ? DravexDescriptionFor(order.mAgentDescID) : order.mAgentDescID;
    TPlayer* player = LocalPlayer();
    for (int32_t i = 0; i < order.mCount; ++i) {
        TEntity* entity = CreateEntity(made, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        if (!entity) return kEffectNotDone;
        entity->AddToGame(player);
        if (auto* character = dynamic_cast<TEntCharacter*>(entity)) spawn->AddPassenger(character);
        if (characters) characters->AddMember(entity);
        if (order.mCount == 1 && dravex && player) player->SetDravexEntityID(entity->GetEntityID());
    }
    return kEffectDone;
}

// Members stand at the inside point of the first depot (where goods are
// stored and arrivals appear); without a depot they stay where they are.
void MoveToDepot(const std::vector<TEntAgent*>& members, int32_t count) {
    TEntDepot* depot = TEntDepot::GetFirstDepot();
    if (!depot) return;
    for (int32_t i = 0; i < count && i < int32_t(members.size()); ++i)
        members[size_t(i)]->SetPosition(depot->GetInsidePoint());
}

// The agency's own mission group: dispatched through a spawn point, or
// kept in its list while the members wait at the depot.
TEntAgentGroup* CreateAgencyGroup(TEntLawAgency& agency, const TGroupOrder& order) {
    TEntAgentGroup* group =
        agency.SendScriptedGroup(order.mAgentDescID, order.mCount, order.mSpawnType, order.mObjectDescID,
                                 order.mOperationType, order.mGroupID, order.mThreshold, !order.mCreateAtDepot);
    if (!group) return nullptr;
    group->SetLeaveWhenExplored(false);
    if (order.mObjectDescID >= kFirstItemObject && order.mObjectDescID <= kLastItemObject)
        for (uint32_t item = 1; item <= 3; ++item) group->AddInterestingItem(item);
    if (order.mCreateAtDepot) MoveToDepot(group->GetMembers(), order.mCount);
    return group;
}

// A group built here when no agency sends it. *spawned is false when no
// spawn point takes it: the group and its members stay in the game.
TEntAgentGroup* CreateFreeGroup(const TGroupOrder& order, bool* spawned) {
    *spawned = true;
    TPlayer* player = FirstPlayer();
    TEntity* entity = CreateEntity(order.mGroupID, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    auto* group = dynamic_cast<TEntAgentGroup*>(entity);
    if (!group) {
        // A description of another kind makes no group: nothing may stay.
        if (entity) entity->Destroy();
        return nullptr;
    }
    group->AddToGame(player);
    float thresholds[kPurposeCount] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    if (order.mOperationType != -1) {
        thresholds[order.mOperationType] = order.mThreshold;
        group->AddOperation(order.mOperationType);
    }
    group->SetThresholds(thresholds[0], thresholds[1], thresholds[2], thresholds[3]);
    group->SetLeaveWhenExplored(false);
    for (int32_t i = 0; i < order.mCount; ++i) {
        TEntity* made =
            CreateEntity(order.mAgentDescID, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        auto* agent = dynamic_cast<TEntAgent*>(made);
        if (!agent) {
            if (made) made->Destroy();
            continue;
        }
        agent->AddToGame(player);
        group->AddMember(agent);
    }
    const std::vector<TEntAgent*> members = group->GetMembers();
    if (order.mCreateAtDepot) {
        MoveToDepot(members, int32_t(members.size()));
        return group;
    }
    TEntSpawn* spawn = FindSpawnPointForCharacter(group->GetLeader(), order.mCount, order.mSpawnType, false, false);
    if (!spawn) spawn = FindSpawnPointForCharacter(nullptr, order.mCount, order.mSpawnType, false, false);
    if (!spawn) {
        *spawned = false;
        return group;
    }
    for (TEntAgent* member : members) spawn->AddPassenger(member);
    return group;
}

void ApplyPreferences(TEntAgentGroup& group, uint32_t preferedRoom, uint32_t preferedObjectID, int32_t reason) {
    if (preferedRoom != 0)
        // A room description that does not exist names no room type.
        if (auto* room = dynamic_cast<TEntRoomDescription*>(FindEntityDescription(preferedRoom)))
            group.SetPreferedRoomType(room->mRoomType);
    if (preferedObjectID != 0) group.SetPreferedObject(preferedObjectID, reason);
}

} // namespace

// --- Heat, notoriety and tourists ---

// A non-relative Amount is the heat the player is to see: HeatLevel plus
// the world-map heat, capped at 100.
ATN_EFFECT(TATNEffectAdjustPlayerHeat) {
    int32_t amount = call.ReadParameter(0, "Amount");
    int32_t region = call.ReadParameter(1, "Region");
    bool relative = call.ReadParameter(2, "Relative") != 0;
    std::vector<TEntLawAgency*> agencies = AgenciesOf(region);
    if (agencies.empty()) return kEffectNotDone;
    for (TEntLawAgency* agency : agencies) {
        agency->ChangeHeat(relative ? amount : amount - std::min(100, agency->GetHeatLevel() + agency->GetWorldHeat()));
        // A script's heat change is rare and matters to whoever reads the log.
        TracewellDebugPrintf("Law agency %u: heat %d, EVENT_HEAT_CHANGE\n", unsigned(agency->GetEntityID()),
                             int(agency->GetHeatLevel()));
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAdjustPlayerNotoriety) {
    int32_t amount = call.ReadParameter(0, "Amount");
    int32_t region = call.ReadParameter(1, "Region");
    bool relative = call.ReadParameter(2, "Relative") != 0;
    std::vector<TEntLawAgency*> agencies = AgenciesOf(region);
    if (agencies.empty()) return kEffectNotDone;
    for (TEntLawAgency* agency : agencies)
        agency->ChangeNotoriety(relative ? amount : amount - agency->GetNotorietyLevel());
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetTouristPopulation) {
    int32_t count = call.ReadParameter(0, "Count");
    TEntLawAgency* agency = ReadAgency(call, 1);
    if (!agency) return kEffectNotDone;
    agency->SetDesiredTouristPopulation(count);
    return kEffectDone;
}

// --- Agent groups ---

ATN_EFFECT(TATNEffectCreateAgentGroup) {
    TCEntityGroupATNResource* characters = GetGroupResource(call, 0, "CharacterGroup", CharacterGroupClass());
    TCEntityGroupATNResource* groups = GetGroupResource(call, 1, "Group", EntityGroupClass());
    const TGroupOrder order = ReadGroupOrder(call);
    TEntityDescription* description = FindEntityDescription(order.mAgentDescID);
    if (!description) throw TATNException(call.mCursor, _MorvikExpandMsg("Invalid Agent ID %u", order.mAgentDescID));
    if (!description->IsOfType(ET_Agent)) return CreatePlainCharacters(order, *description, characters);

    bool spawned = true;
    TEntLawAgency* agency = FindLawAgency(order.mRegion);
    TEntAgentGroup* group = agency ? CreateAgencyGroup(*agency, order) : CreateFreeGroup(order, &spawned);
    if (!group) return kEffectNotDone;
    if (!spawned) return kEffectNotDone;
    ApplyPreferences(*group, order.mPreferedRoom, order.mPreferedObjectID, order.mPreferedObjectInteractionReason);
    if (order.mTime != 0.0f) group->SetMissionTime(order.mTime);
    if (characters)
        for (TEntAgent* member : group->GetMembers()) characters->AddMember(member);
    if (groups) groups->AddMember(group);
    return kEffectDone;
}

// Agents send their whole group home; groups go themselves; anything else
// in the list is passed over.
ATN_EFFECT(TATNEffectSendGroupsHome) {
    TCEntityGroupATNResource* list = GetGroupResource(call, 0, "GroupList", EntityGroupClass());
    if (!list) return kEffectDone;
    for (int i = 0; i < list->GetSize(); ++i) {
        TEntity* member = list->GetMember(i);
        TEntAgentGroup* group = nullptr;
        if (auto* agent = dynamic_cast<TEntAgent*>(member))
            group = agent->GetGroup();
        else
            group = dynamic_cast<TEntAgentGroup*>(member);
        if (group) group->ForceLeave();
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectChangeAgentPreferences) {
    uint32_t preferedRoom = uint32_t(call.ReadParameter(0, "PreferedRoom"));
    uint32_t preferedObjectID = uint32_t(call.ReadParameter(1, "PreferedObjectID"));
    int32_t reason = call.ReadParameter(2, "PreferedObjectInteractionReason");
    TCEntityGroupATNResource* groups = GetGroupResource(call, 0, "MissionGroup", EntityGroupClass());
    if (!groups) return kEffectDone;
    for (int i = 0; i < groups->GetSize(); ++i)
        if (auto* group = dynamic_cast<TEntAgentGroup*>(groups->GetMember(i)))
            ApplyPreferences(*group, preferedRoom, preferedObjectID, reason);
    return kEffectDone;
}

// --- Super agents ---

ATN_EFFECT(TATNEffectSetSuperAgentLock) {
    TEntLawAgency* agency = ReadAgency(call, 0);
    bool lock = call.ReadParameter(1, "Lock") != 0;
    if (!agency) return kEffectNotDone;
    agency->SetSuperAgentLocked(lock);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetSuperAgentDefeatable) {
    TEntLawAgency* agency = ReadAgency(call, 0);
    bool defeatable = call.ReadParameter(1, "Defeatable") != 0;
    if (!agency) return kEffectNotDone;
    agency->SetSuperAgentDefeatable(defeatable);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetSuperAgentDefeated) {
    TEntLawAgency* agency = ReadAgency(call, 0);
    bool defeated = call.ReadParameter(1, "Defeat") != 0;
    if (!agency) return kEffectNotDone;
    agency->SetSuperAgentDefeated(defeated);
    return kEffectDone;
}

// A super agent that is locked, defeated or already out is not called.
ATN_EFFECT(TATNEffectCallSuperAgent) {
    TEntLawAgency* agency = ReadAgency(call, 0);
    if (!agency) return kEffectNotDone;
    if (agency->CanSendSuperAgent()) agency->CallSuperAgent();
    return kEffectDone;
}

// --- Acts, attrition and regions ---

ATN_EFFECT(TATNEffectLockActOfInfamy) {
    uint32_t act = uint32_t(call.ReadParameter(0, "Act"));
    bool lock = call.ReadParameter(1, "Lock") > 0;
    if (act == 0) throw TATNException(call.mCursor, "_NULL act passed to Lock Act Of Infamy");
    SetActLocked(act, lock);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAddAttritionPiece) {
    int32_t pieceID = call.ReadParameter(0, "PieceID");
    TATNResource* slot = call.ReadResource(0, "Entity");
    TEntity* piece = CreateEntityAtOrigin(uint32_t(pieceID), NewEntityID());
    if (!piece) throw TATNException(call.mCursor, _MorvikExpandMsg("Unknown Attrition Piece %i", pieceID));
    piece->AddToGame(LocalPlayer());
    if (auto* attrition = dynamic_cast<TEntWorldAttrition*>(piece)) attrition->PlaceFromDescription();
    StoreEntity(slot, piece);
    return kEffectDone;
}

// Region 0 names no region and changes nothing.
ATN_EFFECT(TATNEffectSetRegionActivity) {
    uint32_t regionID = uint32_t(call.ReadParameter(0, "Region"));
    int32_t activity = call.ReadParameter(1, "Activity");
    if (regionID == 0) return kEffectNotDone;
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    TEntWorldRegion* region = manager ? manager->GetRegion(regionID) : nullptr;
    if (!region) throw TATNException(call.mCursor, "Could not find region");
    region->SetActivity(activity);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetGlobalMayhem) {
    if (call.ReadParameter(0, "Enable") > 0)
        StartGlobalMadness();
    else
        StopGlobalMadness();
    return kEffectDone;
}

// Missions are put on the map by the world map itself.
ATN_EFFECT(TATNEffectForceMissionOnMap) {
    (void)call;
    return kEffectDone;
}

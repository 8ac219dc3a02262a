// The groups a law agency sends: regular agent groups sized by heat, the
// super agent's group, tourist couples, the groups of acts, scripts and the
// console; their dispatch through a spawn point and the report of every
// agent that leaves the island again.
#include "DravexGame/Characters/Agent.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "TarnBase/General/ConsoleVar.h"

#include <algorithm>
#include <cctype>
#include <cfloat>

// Groups are built in steps: NewGroup creates an empty one, thresholds and operations are set, and
// NewMember fills it at the agency's position. It then goes on the agency's list, which holds one
// reference per entry, either directly or through DispatchGroup, which also hands the members to a
// spawn point. A group that can't be dispatched is taken off the list and destroyed, so its
// pointer is no use to the caller afterwards. When agents leave, OnAgentLeft turns what they carry
// and the heat their group gathered into changes of notoriety, heat and response time.
TCVar<bool> DF_AddInstant("DF_AddInstant", "Add's in agents instantly.", false);

namespace {

constexpr int32_t kTouristHour = 7;

// ((random & 0xFFFF) x n) >> 16: 0 to n - 1.
int32_t RandomBelow(int32_t n) {
    // For n = 100, low bits of 32768 give 3276800 >> 16 = 50, and the largest, 65535, gives 99. A
    // negative n counts as 0 and yields 0. The product is taken in 64 bits so that a large n can't
    // overflow.
    return int32_t((uint64_t(GetGameRandom().iRand32() & 0xFFFFu) * uint64_t(std::max(n, 0))) >> 16);
}

// A size of zero or less becomes 1, so the builders always try to make at least one member.
int32_t ClampGroupSize(int32_t size) { return std::clamp(size, 1, TEntAgentGroup::kMaxGroupSize); }

} // namespace

// --- The group list ---

TEntAgentGroup* TEntLawAgency::AddAgentGroup(TEntAgentGroup* group) {
    if (!group) return nullptr;
    mAgentGroups.push_back(group);
    // The list owns this reference; whichever method erases the entry must release it. Duplicates
    // aren't looked for: adding a group twice makes two entries with a reference each.
    group->AddRef();
    group->SetAgency(this);
    return group;
}

// Takes the group off the list and destroys it if it is still active. The entry is erased first,
// so a nested call for the same group finds nothing and returns. The list's reference is released
// last, which keeps the group alive through Destroy.
void TEntLawAgency::RemoveAgentGroup(TEntAgentGroup* group) {
    auto found = std::find(mAgentGroups.begin(), mAgentGroups.end(), group);
    if (found == mAgentGroups.end()) return;
    mAgentGroups.erase(found);
    group->SetAgency(nullptr);
    // The group's own Destroy calls back here: the link is cleared first.
    if (group->IsActive()) group->Destroy();
    group->Release();
}

// Gives up the entry and its reference but leaves the group itself running, unlike
// RemoveAgentGroup. A group that isn't listed is ignored.
void TEntLawAgency::ForgetAgentGroup(TEntAgentGroup* group) {
    auto found = std::find(mAgentGroups.begin(), mAgentGroups.end(), group);
    if (found == mAgentGroups.end()) return;
    mAgentGroups.erase(found);
    group->SetAgency(nullptr);
    group->Release();
}

// DispatchGroup's way out on failure. In contrast to RemoveAgentGroup, it also unlinks and
// destroys a group that isn't on the list.
void TEntLawAgency::DropGroup(TEntAgentGroup* group) {
    auto found = std::find(mAgentGroups.begin(), mAgentGroups.end(), group);
    if (found != mAgentGroups.end()) {
        mAgentGroups.erase(found);
        group->Release();
    }
    group->SetAgency(nullptr);
    if (group->IsActive()) group->Destroy();
}

// --- Builders ---

TEntAgentGroup* TEntLawAgency::NewGroup(uint32_t descriptionID) {
    auto* group =
        dynamic_cast<TEntAgentGroup*>(CreateEntity(descriptionID, GetPosition(), GetOrientation(), NewEntityID()));
    // Null also when the description makes something other than a group. The new group is in the
    // game but not yet on the agency's list.
    if (!group) return nullptr;
    group->AddToGame(GetPlayer());
    return group;
}

// Null when the ID makes no agent. Most builders ignore the result, so a bad ID gives a smaller or
// empty group, and DispatchGroup drops an empty one when it needs a spawn point from the pool.
TEntAgent* TEntLawAgency::NewMember(TEntAgentGroup* group, uint32_t agentID, const TVector3& position) {
    auto* agent = dynamic_cast<TEntAgent*>(CreateEntity(agentID, position, GetOrientation(), NewEntityID()));
    if (!agent) return nullptr;
    agent->AddToGame(GetPlayer());
    group->AddMember(agent);
    return agent;
}

// Heat picks the mission row, the row's weights pick the purpose, and heat, notoriety and purpose
// together pick the agent entry. The finished group is returned unlisted and not yet dispatched.
TEntAgentGroup* TEntLawAgency::CreateAgentGroup() {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (!values || values->mMissionEntries.empty()) return nullptr;
    int32_t level = GetHeat();
    const TLawMissionEntry* mission = &values->mMissionEntries.front();
    // Finds the highest threshold that heat has reached: with thresholds 0, 30 and 60 and a heat
    // of 45, the row of 30 wins. The first row is the fallback even if its own threshold lies
    // above the heat.
    for (const TLawMissionEntry& entry : values->mMissionEntries)
        if (entry.mHeatThreshold <= level && entry.mHeatThreshold > mission->mHeatThreshold) mission = &entry;
    int32_t roll = RandomBelow(100);
    int32_t purpose = kPurposeInvestigate;
    // c is the sum of the weights before p, so it must grow before p does. With weights 50, 30 and
    // 20 and a roll of 60, purpose 0 covers 0 to 49 and purpose 1 covers 50 to 79, so 1 is chosen.
    // If the weights add up to less than 100, a roll beyond them leaves the purpose at
    // investigate.
    for (int32_t p = 0, c = 0; p < kPurposeCount; c += mission->mWeights[p], ++p) {
        if (mission->mWeights[p] > 0 && c <= roll && roll < c + mission->mWeights[p]) {
            purpose = p;
            break;
        }
    }
    std::vector<const TLawAgentEntry*> candidates;
    values->SelectAgentEntries(level, mNotorietyLevel, purpose, candidates);
    if (candidates.empty()) return nullptr;
    const TLawAgentEntry& chosen = *candidates[size_t(RandomBelow(int32_t(candidates.size())))];
    int32_t size = chosen.mBaseSize;
    // A step of 0 means a fixed size, and the test also avoids a division by zero.
    if (chosen.mSizeStep > 0) {
        // One random increase is drawn per full step of heat above the entry's minimum. With heat
        // 45, minimum 20 and step 10 there are two steps; a base of 2 and increases of 1 to 3 then
        // give 4 to 8 before the cap.
        for (int32_t k = (level - chosen.mMinHeat) / chosen.mSizeStep; k > 0; --k)
            size += chosen.mLeastIncrease + RandomBelow(chosen.mGreatestIncrease - chosen.mLeastIncrease + 1);
        size = std::min(size, chosen.mLargestSize);
    }
    size = ClampGroupSize(size);
    TEntAgentGroup* group = NewGroup(kAgentGroupDescription);
    if (!group) return nullptr;
    const float* t = mission->mThresholds;
    group->SetThresholds(t[0], t[1], t[2], t[3]);
    group->AddOperation(purpose);
    if (purpose == kPurposeAssault) group->SetGroupState(kGroupAlert);
    // Unlike the scripted and debug groups, a sabotage group made here isn't put on alert; it
    // shares only the mission time with assault.
    if (purpose == kPurposeAssault || purpose == kPurposeSabotage) group->SetMissionTime(-1.0f);
    for (int32_t i = 0; i < size; ++i) NewMember(group, chosen.mAgentID, GetPosition());
    return group;
}

TEntAgentGroup* TEntLawAgency::CreateSuperAgentGroup() {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (!values) return nullptr;
    TEntAgentGroup* group = NewGroup(kAgentGroupDescription);
    if (!group) return nullptr;
    const float* t = values->mSuperAgentThresholds;
    group->SetThresholds(t[0], t[1], t[2], t[3]);
    // The operation type is a bit mask with one bit per purpose, so a group can hold several
    // operations: 5 adds purposes 0 and 2.
    for (int32_t p = 0; p < kPurposeCount; ++p)
        if (values->mSuperAgentOperationType & (1u << p)) group->AddOperation(p);
    if (values->mSuperAgentOperationType & 8u) group->SetGroupState(kGroupAlert);
    NewMember(group, values->mSuperAgentID, GetPosition());
    // The piece gives way to the real agent. This comes after the group was made, so an early
    // return above leaves the piece in place.
    if (mSuperAgentPiece) {
        if (!mSuperAgentPiece->IsDestroyed()) mSuperAgentPiece->Destroy();
        ReleasePiece();
    }
    return group;
}

// Makes a group of one at the given position and lists it at once, without a spawn point. Lacking
// agency values only means that the thresholds aren't set.
TEntAgentGroup* TEntLawAgency::CreateMissionTouristGroup(uint32_t agentID, const TVector3& position) {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    TEntAgentGroup* group = NewGroup(kTouristGroupDescription);
    if (!group) return nullptr;
    if (values) {
        const float* t = values->mTouristThresholds;
        group->SetThresholds(t[0], t[1], t[2], t[3]);
    }
    if (TEntAgent* member = NewMember(group, agentID, position)) {
        // Endurance starts at zero, and the flag below bars the member from recovering capacity.
        member->SetScale(kScaleEndurance, 0.0f);
        member->SetTag(2);
        member->SetCannotRecoverCapacity(true);
    }
    AddAgentGroup(group);
    return group;
}

void TEntLawAgency::SpawnTourists() {
    if (GetGameClock().GetDate().GetHour() != kTouristHour) return;
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (!values) return;
    // Counts groups, not people: with a desired population of 6 and 4 tourist groups listed, 2
    // couples are sent. Dispatched groups join the list, so a second call within the hour counts
    // them and doesn't send them again.
    int32_t tourists = int32_t(std::count_if(mAgentGroups.begin(), mAgentGroups.end(),
                                             [](const TEntAgentGroup* group) { return group->IsTouristType(); }));
    int32_t missing = mDesiredTouristPopulation - tourists;
    // Asks for a spawn point for two before anything is created, so that couples aren't built only
    // to be dropped.
    if (missing <= 0 || !FindSpawnPointForCharacter(nullptr, 2, -1, false, false)) return;
    for (int32_t i = 0; i < missing; ++i) {
        TEntAgentGroup* group = NewGroup(kTouristGroupDescription);
        if (!group) return;
        const float* t = values->mTouristThresholds;
        group->SetThresholds(t[0], t[1], t[2], t[3]);
        group->SetMissionTime(-1.0f);
        NewMember(group, values->mMaleTouristID, GetPosition());
        NewMember(group, values->mFemaleTouristID, GetPosition());
        DispatchGroup(group, -1, false, false, nullptr);
    }
}

TEntAgentGroup* TEntLawAgency::SendScriptedGroup(uint32_t agentID, int32_t count, int32_t spawnType, uint32_t itemID,
                                                 int32_t purpose, uint32_t groupDescriptionID, float threshold,
                                                 bool sendNow) {
    TEntAgentGroup* group = NewGroup(groupDescriptionID);
    if (!group) return nullptr;
    // Only the threshold of the group's own purpose can be lowered from FLT_MAX: purpose 1 with a
    // threshold of 50 gives FLT_MAX, 50, FLT_MAX, FLT_MAX. A negative threshold, or a purpose out
    // of range, leaves all four at FLT_MAX.
    float t[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    if (purpose >= 0 && purpose < kPurposeCount && threshold >= 0.0f) t[purpose] = threshold;
    group->SetThresholds(t[0], t[1], t[2], t[3]);
    if (purpose >= 0 && purpose < kPurposeCount) group->AddOperation(purpose);
    if (purpose == kPurposeSabotage || purpose == kPurposeAssault) group->SetGroupState(kGroupAlert);
    for (int32_t i = ClampGroupSize(count); i > 0; --i) NewMember(group, agentID, GetPosition());
    group->AddInterestingItem(itemID);
    // Without sendNow the group is only listed and its members stay at the agency's position;
    // spawnType is then unused. Otherwise null tells the caller that the group was dropped.
    if (!sendNow) return AddAgentGroup(group);
    return DispatchGroup(group, spawnType, true, false, nullptr) ? group : nullptr;
}

bool TEntLawAgency::SendDebugGroup(uint32_t agentID, int32_t count, const char* purposeLetter,
                                   uint32_t groupDescriptionID, const TVector3& position) {
    int32_t purpose = kPurposeInvestigate;
    // Only the first letter counts, in either case; a null, empty or unknown text means
    // investigate. The cast is needed because toupper is undefined for negative char values.
    switch (std::toupper(static_cast<unsigned char>(purposeLetter ? purposeLetter[0] : '\0'))) {
    case 'R': purpose = kPurposeRetrieve; break;
    case 'S': purpose = kPurposeSabotage; break;
    case 'A': purpose = kPurposeAssault; break;
    default: break;
    }
    TEntAgentGroup* group = NewGroup(groupDescriptionID);
    if (!group) return false;
    group->SetThresholds(100.0f, 100.0f, 100.0f, 100.0f);
    group->AddOperation(purpose);
    if (purpose == kPurposeSabotage || purpose == kPurposeAssault) group->SetGroupState(kGroupAlert);
    for (int32_t i = ClampGroupSize(count); i > 0; --i) NewMember(group, agentID, GetPosition());
    return DispatchGroup(group, DebugSpawnType(), true, true, WorldToTile(position));
}

// --- Dispatch ---

bool TEntLawAgency::DispatchGroup(TEntAgentGroup* group, int32_t spawnType, bool acceptBusy, bool placeDirectly,
                                  TGridTile* tile) {
    // Listed before any attempt, so each failure below must go through DropGroup to undo it. On
    // success the group stays listed.
    AddAgentGroup(group);
    const std::vector<TEntAgent*> members = group->GetMembers();
    // Both the caller and the console variable must ask for this. It skips spawn points altogether
    // and puts every member on the centre of one open tile.
    if (placeDirectly && DF_AddInstant) {
        if (!tile || tile->IsSolid()) {
            DropGroup(group);
            return false;
        }
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            (*it)->SetPosOrient(tile->mCentre, (*it)->GetOrientation());
        return true;
    }
    TEntSpawn* spawn = nullptr;
    // The debug spawn point replaces the pool's choice completely. If no spawn point has that ID
    // any more, the group is dropped; there is no second try through the pool.
    if (placeDirectly && DebugSpecificSpawnID() != 0) {
        TEntSpawn::GetInstances().ForEach([&](TEntSpawn* s) {
            if (s->GetEntityID() == DebugSpecificSpawnID()) spawn = s;
        });
    } else if (!members.empty()) {
        // The first member stands for the whole group, whose size is passed along so that one
        // spawn point can be found for all.
        spawn = GetEntityPool().Spawn(members.front(), false, int32_t(members.size()), mRegion, spawnType,
                                      !group->IsAgentType(), acceptBusy);
    }
    if (!spawn) {
        DropGroup(group);
        return false;
    }
    // Type 1 is "Beach" in SpawnTypeName's table. Members landing there take their weapon in hand
    // and are on combat alert before they are handed over as passengers.
    bool beach = spawn->GetSpawnType() == 1;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        TEntAgent* member = *it;
        if (beach)
            if (TEntItem* weapon = member->GetCurrentWeapon()) {
                member->TakeItemInHand(weapon);
                member->SetCombatState(kCombatAlert);
            }
        spawn->AddPassenger(member);
    }
    TracewellDebugPrintf("Law agency %u: a group of %d agents comes by spawn point %u\n", GetEntityID(),
                         int(members.size()), spawn->GetEntityID());
    return true;
}

// --- Coming home ---

void TEntLawAgency::OnAgentLeft(TEntAgent* agent, TEntAgentGroup* group) {
    const TEntLawAgencyDescription* values = GetAgencyDescription();
    if (!values || !group) return;
    for (TEntItem* item : agent->GetInventory()) {
        auto* bag = dynamic_cast<TEntSwagBag*>(item);
        if (!bag) continue;
        std::vector<TEntityDescription*> contents;
        bag->AppendContents(contents);
        for (TEntityDescription* stolen : contents) {
            // Runs once per object in the bag, so each one lowers notoriety again, never below 0,
            // and posts its own two events.
            int32_t now = std::clamp(mNotorietyLevel - int32_t(values->mNotorietyDecreasePerObjectRetrieved), 0, 100);
            // The time already waited is kept while the total changes, so it must be worked out
            // before the level is overwritten. If the old total is 100 with 40 left, 60 have
            // passed; a new total of 120 then leaves 60.
            float elapsed = GetResponseTime(mNotorietyLevel) - mTimeUntilResponse;
            mNotorietyLevel = now;
            mTimeUntilResponse = GetResponseTime(now) - elapsed;
            PostGameEvent(TGameEvent(EVENT_NOTORIETY_CHANGE, this, nullptr));
            PostGameEvent(TGameEvent(EVENT_OBJECT_STOLEN, stolen, agent->GetDescription()));
        }
    }
    float heat = group->GetCollectedHeat() + group->GetTemporaryHeat();
    // Heat is lowered only when the agent's 0x40 flag is clear, the group brought no heat and its
    // member list is empty. If one of these fails without any heat, nothing changes.
    if ((agent->GetAgentFlags() & 0x40u) != 0 || heat != 0.0f || !group->GetMembers().empty()) {
        if (heat != 0.0f) {
            // The cast drops the fraction, so 7.9 adds 7. Both stores are then cleared, or the
            // next member to leave would report the same heat again.
            ChangeHeat(int32_t(heat));
            group->SetCollectedHeat(0.0f);
            group->SetTemporaryHeat(0.0f, 0.0f);
        }
    } else {
        ChangeHeat(-int32_t(values->mHeatDecreaseForNothingFound));
    }
}

#pragma once
// The least of the systems that the developer console commands call until
// those systems are built: the law agencies' sending of agents and the
// agency values that the scripts read (world map) and the selection (player
// interaction). Each answers as an empty game would
// and lets tests script its answer; each is replaced by its own system when
// that lands.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntity;
class TEntAgentGroup;

// --- Law agencies ---

class TLawAgencyPending {
public:
    virtual ~TLawAgencyPending() = default;
    // Brings count agents of the description in as a group of the group
    // description at the position; false when they cannot come.
    virtual bool SendAgents(uint32_t agentDescriptionID, int32_t count, const char* behaviour,
                            uint32_t groupDescriptionID, const TVector3& position) = 0;
    // The agency's own entity (its description names it in messages).
    TEntity* mEntity = nullptr;

    // What the world map reads of the agency: its regions' heat interval
    // and decay, the attrition piece it places and whether it is switched
    // on; SetWorldHeat takes the sum of its regions' heat.
    virtual void SetWorldHeat(int32_t heat) { mWorldHeat = heat; }
    float mWorldDominationHeatInterval = 0.0f;
    int32_t mWorldDominationHeatDecay = 0;
    uint32_t mAttritionPieceID = 0;
    bool mEnabled = true;
    int32_t mWorldHeat = 0;

    // What the scripts read of the agency: its heat, its notoriety and its
    // super agent (the description's super-agent ID, 0 for none) with the
    // agency's flags for it.
    float mHeatLevel = 0.0f;
    int32_t mNotorietyLevel = 0;
    uint32_t mSuperAgentID = 0;
    bool mSuperAgentLocked = false;
    bool mSuperAgentDefeated = false;
    // The groups the agency keeps for missions (not owned).
    std::vector<TEntAgentGroup*> mMissionGroups;

    // min(100, HeatLevel + the heat its world-map regions give it).
    float GetHeat() const;
    // The super agent may be called: neither locked nor defeated, named by
    // the description, and not already the one member of an agent group of
    // the agency's missions.
    bool IsSuperAgentAvailable() const;
};

// The agency of index 0 to 4, or null. Tests install their own.
TLawAgencyPending* FindLawAgency(int32_t index);
void SetLawAgency(int32_t index, TLawAgencyPending* agency);
// The heat of every law agency, summed.
float GetLawAgenciesTotalHeat();
// The agency that debug commands send agents from (0 to 4).
extern int32_t DebugLawAgencyIndex;

// Back to an empty game (tests).
void ResetCommandServicesPending();

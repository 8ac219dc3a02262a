#pragma once
// The least of the law agencies and the minimap that agents,
// agent groups and spawn points call until those systems are built. No law
// agency sends groups yet, so every group's agency is none.
#include "DravexGame/GUI/Dialogs/MiniMap.h" // the minimap's blips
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

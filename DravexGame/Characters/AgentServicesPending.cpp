/*
 * Answers law agency calls without doing any work: index 0 for an agency, -1 for null.
 */
#include "DravexGame/Characters/AgentServicesPending.h"

#include "DravexGame/Entities/Entity.h"

int32_t GetLawAgencyIndex(const TEntity* agency) { return agency ? 0 : -1; }
void LawAgencyOnAgentLeft(TEntity*, TEntAgent*, TEntAgentGroup*) {}
void LawAgencyForgetGroup(TEntity*, TEntAgentGroup*) {}

/*
 * Appends the target to the announced targets in the tannoy's entity traits, with no test for
 * duplicates.
 */
#include "DravexGame/World/ObjectsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTraitsPending.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/SecurityNetworks.h"

void AnnounceTarget(TEntity* tannoy, TEntity* target) { GetEntityTraits(tannoy).mAnnouncedTargets.push_back(target); }

#pragma once
// A clump made from one model file of an entity, for models that change
// after the entity's first (an agent's evening wear).
#include "TarnBase/General/Strings/StringFwd.h"

class TEntity;
class TEntityElementClump;

// A new clump of the entity's kind holding one model file (a ".col"
// collection, or a ".gr2" geometry at the detail level its name gives),
// placed at the entity; null for any other file.
TEntityElementClump* NewModelClump(TEntity* entity, const TString& fileName);

#pragma once
// TEntFreak (entity type 62): an agent made by its player's bio tank. A freak
// whose scale runs out dies instead of being knocked out.
#include "DravexGame/Characters/Agent.h"

class TEntFreak : public TEntAgent {
public:
    using TEntAgent::TEntAgent;
    void Process() override;
};

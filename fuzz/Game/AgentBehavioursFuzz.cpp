// The agents' behaviour file ("agentbehaviour.ini"), read as a level reads
// it, and every behaviour it names made once.
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "fuzz/Game/GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/agentbehaviour.ini", data, size);
    fuzz::game::TGameScope game;
    TAgentBehaviours& behaviours = GetAgentBehaviours();
    behaviours.Load();
    for (const auto& entry : behaviours.GetEntries())
        delete behaviours.CreateBehaviour(entry->mBehaviourName.GetData(), false);
    return 0;
}

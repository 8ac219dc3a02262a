#pragma once
// Runs script effects the way the runtime does, but one at a time and with
// their result codes: a test loads networks whose first node holds the
// effects under test, starts an agent on one with start objects and start
// integers ($0, $1 ... in the network text), and runs an effect of that node
// on the agent's cursor. Slots are read back as data objects or entities.
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "Middleware/TarnAI/ATNNetwork.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace scripttest {

class TEffectRunner {
public:
    explicit TEffectRunner(const std::string& networks) : mData(networks) {}
    ~TEffectRunner() { Stop(); }
    TEffectRunner(const TEffectRunner&) = delete;
    TEffectRunner& operator=(const TEffectRunner&) = delete;

    // An agent running the network, its slots filled in order with the
    // objects (null leaves a slot empty) and its start integers set.
    TATNAgent* Start(const char* network, std::initializer_list<TATNObject*> objects = {},
                     std::initializer_list<int32_t> integers = {}) {
        TATNNetworkRef reference(TResource::StrToID(network));
        EXPECT_NE(GetATNManager()->FindNetwork(TResource::StrToID(network)), nullptr) << network;
        // A number stands in for an empty slot until the agent has started,
        // so that the later objects keep their slots.
        for (TATNObject* object : objects) reference.AddObject(object ? object : MakeNumberObject());
        for (int32_t value : integers) reference.AddInt(value);
        auto* agent = new TATNAgent(nullptr);
        agent->StartNetwork(reference);
        mAgents.push_back(agent);
        int slot = 0;
        for (TATNObject* object : objects) {
            if (!object) Slot(agent, slot)->SetDataWithNoTypeCheck(nullptr);
            ++slot;
        }
        return agent;
    }

    // Runs effect `index` of the network's first node on the agent; the
    // effect's result code (its exceptions pass to the test).
    static int32_t Run(TATNAgent* agent, int index = 0) {
        TCATNCursor* cursor = agent->GetCursor();
        TATNEffect* effect = cursor->GetNetworkCursor(0)->GetNetwork()->GetNode(0)->mEffects[size_t(index)];
        return effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(), &effect->GetParameters());
    }
    // The message of the exception the effect throws ("" when none).
    static std::string RunForMessage(TATNAgent* agent, int index = 0) {
        try {
            Run(agent, index);
        } catch (const TATNException& failure) {
            return failure.what();
        }
        return "";
    }

    static TATNResource* Slot(TATNAgent* agent, int slot) {
        return agent->GetCursor()->GetNetworkCursor(0)->GetSlot(slot);
    }
    static TATNObject* Data(TATNAgent* agent, int slot) { return Slot(agent, slot)->GetData(); }
    // Member 0 of the group the slot holds; null for an empty slot.
    static TEntity* Entity(TATNAgent* agent, int slot) {
        auto* group = dynamic_cast<TCEntityGroupATNResource*>(Data(agent, slot));
        return group ? group->GetMember(0) : nullptr;
    }

    // Terminates the agents (their slots let their objects go) and empties
    // the event queue.
    void Stop() {
        for (TATNAgent* agent : mAgents)
            if (!agent->IsDeleted()) agent->Terminate();
        mAgents.clear();
        while (GetATNManager()->IsPassOpen()) GetATNManager()->Process();
        GetATNManager()->ClearEvents();
    }

private:
    atntest::TScopedATNData mData;
    std::vector<TATNAgent*> mAgents;
};

} // namespace scripttest

#pragma once
// Calls script elements directly, the way the runtime does, so that a test
// sees the percept's value, the effect's code and the exception's message.
// A test loads networks whose first node holds the elements under test (or
// puts each element alone in a network of its own, ElementNetwork, with four
// untyped slots R0 to R3) and starts an agent on one with start objects and
// start integers ($0, $1 ... in the network text).
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "Middleware/TarnAI/ATNNetwork.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace scripttest {

// A network of one node holding the line (an "Effect=" or a "When=").
inline std::string ElementNetwork(const std::string& name, const std::string& line) {
    return "Network=" + name + "\nSlot=R0\nSlot=R1\nSlot=R2\nSlot=R3\nNode=A\n" + line + "\n";
}

// The exception's message, or "" when the call threw nothing.
inline std::string ThrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const TATNException& failure) {
        return failure.what();
    }
    return "";
}

// Agents on networks loaded for a test, whose first node holds the elements
// under test. It starts an agent with its slots filled, calls the first
// node's percept or effects the way the runtime does (so the test sees the
// percept's value, the effect's code and the exception's message) and reads
// the slots back; it terminates its agents when it stops or goes.
class TScriptRunner {
public:
    explicit TScriptRunner(const std::string& networks) : mData(networks) {}
    ~TScriptRunner() { Stop(); }
    TScriptRunner(const TScriptRunner&) = delete;
    TScriptRunner& operator=(const TScriptRunner&) = delete;

    // An agent on the network, its slots filled in order (null leaves one
    // empty), with the start integers.
    TATNAgent* Start(const char* network, const std::vector<TATNObject*>& slots = {},
                     const std::vector<int32_t>& integers = {}) {
        TATNNetworkRef reference(TResource::StrToID(network));
        EXPECT_NE(reference.GetNetwork(), nullptr) << network;
        for (int32_t value : integers) reference.AddInt(value);
        auto* agent = new TATNAgent(nullptr);
        agent->StartNetwork(reference);
        mAgents.push_back(agent);
        for (size_t i = 0; i < slots.size(); ++i) Slot(agent, int(i))->SetDataWithNoTypeCheck(slots[i]);
        return agent;
    }

    static TATNResource* Slot(TATNAgent* agent, int index) {
        return agent->GetCursor()->GetNetworkCursor(0)->GetSlot(index);
    }
    static TATNObject* Data(TATNAgent* agent, int index) { return Slot(agent, index)->GetData(); }
    // Member 0 of the group the slot holds; null for an empty slot.
    static TEntity* Entity(TATNAgent* agent, int index) {
        auto* group = dynamic_cast<TCEntityGroupATNResource*>(Data(agent, index));
        return group ? group->GetMember(0) : nullptr;
    }
    static TATNNode* FirstNode(TATNAgent* agent) {
        return agent->GetCursor()->GetNetworkCursor(0)->GetNetwork()->GetNode(0);
    }
    // The value of the percept of the first node's first transition.
    static float Perceive(TATNAgent* agent) {
        TATNCursor* cursor = agent->GetCursor();
        TATNPercept* percept = FirstNode(agent)->mTransitions[0].mPercept;
        return percept->Perceive(cursor, cursor->GetThreadCursor(0), &percept->GetResources(),
                                 &percept->GetParameters());
    }
    // The code of the first node's effect `index` (its exceptions pass to
    // the test).
    static int32_t Execute(TATNAgent* agent, int index = 0) {
        TATNCursor* cursor = agent->GetCursor();
        TATNEffect* effect = FirstNode(agent)->mEffects[size_t(index)];
        return effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(), &effect->GetParameters());
    }
    // The message of the exception that effect throws ("" when none).
    static std::string ExecuteForMessage(TATNAgent* agent, int index = 0) {
        return ThrownMessage([&] { Execute(agent, index); });
    }

    // Terminates the agents (their slots let their objects go), finishes an
    // open pass and empties the event queue.
    void Stop() {
        for (TATNAgent* agent : mAgents)
            if (!agent->IsDeleted()) agent->Terminate();
        mAgents.clear();
        while (GetATNManager()->IsPassOpen()) GetATNManager()->Process();
        GetATNManager()->ClearEvents();
    }

protected:
    atntest::TScopedATNData mData;
    std::vector<TATNAgent*> mAgents; // a fixture that terminates one of them itself takes it out
};

// A world of entities with a runner on the networks; the helpers make the
// data objects the elements read.
class TElementFixture : public enttest::TEntityFixture, protected TScriptRunner {
protected:
    explicit TElementFixture(const std::string& networks) : TScriptRunner(networks) {}

    void TearDown() override {
        Stop();
        GetATNManager()->DeleteUnheldObjects();
        enttest::TEntityFixture::TearDown();
    }

    static TCNumberATNResource* Number(int32_t value) {
        TCNumberATNResource* number = MakeNumberObject();
        number->mValue = value;
        return number;
    }
    static TCTimerATNResource* Timer(int32_t elapsedMilliseconds = 0, bool realtime = false) {
        auto* timer = new TCTimerATNResource(realtime, elapsedMilliseconds);
        GetATNManager()->mDynamicContainer->AddObject(timer);
        return timer;
    }
    // A group of the class holding the entities, in the manager's container.
    template <class Group = TCEntityGroupATNResource>
    static Group* GroupOf(const std::vector<TEntity*>& members) {
        auto* group = new Group;
        GetATNManager()->mDynamicContainer->AddObject(group);
        for (TEntity* member : members) group->AddMember(member);
        return group;
    }
    static int ContainerSize() { return GetATNManager()->mDynamicContainer->Size(); }
};

} // namespace scripttest

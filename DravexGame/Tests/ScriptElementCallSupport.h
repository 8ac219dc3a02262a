#pragma once
// Calls one script element directly, the way the runtime does, so that a
// test sees the percept's value, the effect's code and the exception's
// message. Each element under test stands alone in a network of its own
// (ElementNetwork) with four untyped slots R0 to R3; the network's start
// integers $0, $1 ... carry the parameters a test varies.
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "Middleware/TarnAI/ATNCursor.h"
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

class TElementFixture : public enttest::TEntityFixture {
protected:
    explicit TElementFixture(const std::string& networks) : mData(networks) {}

    void TearDown() override {
        for (TATNAgent* agent : mAgents)
            if (!agent->IsDeleted()) agent->Terminate();
        mAgents.clear();
        GetATNManager()->ClearEvents();
        GetATNManager()->DeleteUnheldObjects();
        enttest::TEntityFixture::TearDown();
    }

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
    // The code of the first node's first effect.
    static int32_t Execute(TATNAgent* agent) {
        TATNCursor* cursor = agent->GetCursor();
        TATNEffect* effect = FirstNode(agent)->mEffects[0];
        return effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(), &effect->GetParameters());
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

    atntest::TScopedATNData mData;
    std::vector<TATNAgent*> mAgents;
};

} // namespace scripttest

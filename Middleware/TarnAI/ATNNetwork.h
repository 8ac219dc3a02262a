#pragma once
// TATNNetwork: one network of the loaded data: its resource slots (name and
// type), its nodes and the nodes its threads start at.
//
// A thread stands on one node. Entering a node runs its effects in order;
// a node marked to suspend then ends the cursor's Act with "suspend" and the
// thread goes on from that node at the next Act. Then the node's
// transitions are tried in order: a percept transition is taken when the
// percept's value equals the transition's expected value, a plain one
// always. When none is taken the thread waits on the node (its percepts are
// the waiting elements); a node without transitions ends the thread.
#include "Middleware/TarnAI/ATNElement.h"

class TATNObjectType;

struct TATNTransition {
    TATNPercept* mPercept = nullptr; // null: always taken
    float mExpected = 1.0f;
    int mTarget = -1; // node index
};

class TATNNode : public TBaseAllocator {
public:
    const TString& GetName() const { return mName; }
    // The percepts of the node's transitions, in order.
    int GetNumWaitingElements() const;
    TATNPercept* GetWaitingElement(int index) const;

    TString mName;
    TLibVector<TATNEffect*> mEffects;
    TLibVector<TATNTransition> mTransitions;
    bool mSuspend = false;
};

struct TATNSlotDefinition {
    TString mName;
    TATNObjectType* mType = nullptr;
};

class TATNNetwork : public TRootObject {
    DECLARE_RUNTIME_CLASS(TATNNetwork)
public:
    TATNNetwork() = default;
    TATNNetwork(const TATNNetwork&) = delete;
    TATNNetwork& operator=(const TATNNetwork&) = delete;

    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    int GetNumNodes() const { return int(mNodes.size()); }
    TATNNode* GetNode(int index) const { return mNodes[size_t(index)]; }
    // -1 when no node has the name.
    int FindNode(const TString& name) const;
    TATNNode* AddNode(const TString& name);
    // -1 when no slot has the name.
    int FindSlot(const TString& name) const;
    void AddSlot(const TString& name, TATNObjectType* type) { mSlots.push_back({name, type}); }
    const TLibVector<TATNSlotDefinition>& GetSlots() const { return mSlots; }
    // Node indices; a network without its own list starts one thread at
    // node 0.
    TLibVector<int>& GetThreadStarts() { return mThreadStarts; }

protected:
    ~TATNNetwork() override;

private:
    TString mName;
    TLibVector<TATNNode*> mNodes;
    TLibVector<TATNSlotDefinition> mSlots;
    TLibVector<int> mThreadStarts;
};

/*
 * Holds a network as a list of nodes and named slots, which transitions and callers refer to by
 * index in the order they were added. The network owns its nodes and their percepts and effects.
 */
#include "Middleware/TarnAI/ATNNetwork.h"

#include "Middleware/TarnAI/ATNStreamResult.h"

IMPLEMENT_RUNTIME_CLASS(TATNNetwork, TRootObject)

// A network is built from its data file; nothing is streamed.
IMPLEMENT_ATN_EMPTY_STREAMING(TATNNetwork)

int TATNNode::GetNumWaitingElements() const {
    int count = 0;
    for (const TATNTransition& transition : mTransitions) count += transition.mPercept != nullptr;
    return count;
}

// Plain transitions are skipped and do not count: with transitions plain, A, B, index 1 passes A
// and returns B. An index past the last percept gives null.
TATNPercept* TATNNode::GetWaitingElement(int index) const {
    for (const TATNTransition& transition : mTransitions)
        if (transition.mPercept && index-- == 0) return transition.mPercept;
    return nullptr;
}

TATNNetwork::~TATNNetwork() {
    for (TATNNode* node : mNodes) {
        // Each element must hang on one node only, since it is deleted once for every place that
        // lists it.
        for (TATNEffect* effect : node->mEffects) effect->Delete();
        for (TATNTransition& transition : node->mTransitions)
            if (transition.mPercept) transition.mPercept->Delete();
        delete node;
    }
}

int TATNNetwork::FindNode(const TString& name) const {
    for (size_t i = 0; i < mNodes.size(); ++i)
        if (mNodes[i]->mName == name) return int(i);
    return -1;
}

TATNNode* TATNNetwork::AddNode(const TString& name) {
    auto* node = new TATNNode;
    node->mName = name;
    mNodes.push_back(node);
    return node;
}

int TATNNetwork::FindSlot(const TString& name) const {
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (mSlots[i].mName == name) return int(i);
    return -1;
}

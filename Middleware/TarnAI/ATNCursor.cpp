/*
 * Runs an action-tree network as a set of threads that step from node to node, and saves and
 * restores that running state. Bind builds the slots and threads for a network; Act then takes the
 * unfinished threads in turn, where RunThread runs a node's effects through RunEffects and asks
 * ChooseTransition where to go next. Effects and percepts get the cursor and the thread, and the
 * network cursor turns their marshalled arguments into values and slots. Stream serves both
 * directions of the record and binds by name first, because the later entries go into the slots
 * and threads that Bind creates.
 */
#include "Middleware/TarnAI/ATNCursor.h"

#include "Middleware/TarnAI/ATNData.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "Middleware/TarnAI/ATNStreamResult.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/Resources/Resource.h"

#include <exception>

IMPLEMENT_RUNTIME_CLASS(TATNCursor, TRootObject)

namespace {

// Steps one thread may take in one Act: a ring of transitions that are
// always taken goes on at the next Act instead of hanging the frame.
constexpr int kMaxStepsPerAct = 256;
// More entries than any record holds: the count is broken.
constexpr int32_t kMaxRecordCount = 65536;

// A count read out of range becomes 0 and marks the stream bad, so callers can resize and loop on
// it without a check of their own. A count being written is not checked.
void StreamCount(TIOAdapter& io, int32_t& count, const char* name) {
    io.StreamInt(count, name);
    if (!io.GetWriting() && (count < 0 || count > kMaxRecordCount)) {
        count = 0;
        io.SetBad();
    }
}

void ReportThrow(const TATNCursor& cursor, const TRootObject& element, const char* what) {
    TracewellDebugPrintf("ATN %s: %s failed: %s\n", cursor.GetName().GetData(),
                         element.GetRuntimeClass()->mName.GetData(), what);
}

} // namespace

// Makes one resource per slot definition in the same order, so a slot index of the network is also
// an index into mSlots. The resources belong to this object; the network does not.
TATNNetworkCursor::TATNNetworkCursor(TATNNetwork* network) : mNetwork(network) {
    for (const TATNSlotDefinition& slot : network->GetSlots())
        mSlots.push_back(new TATNResource(slot.mName, slot.mType));
}

TATNNetworkCursor::~TATNNetworkCursor() {
    for (TATNResource* slot : mSlots) delete slot;
}

// A StartInteger entry is an index into mIntegers, looked up at each call; other entries are the
// value itself. With mIntegers {7, 9}, a StartInteger entry of 1 gives 9 and one of 2 gives 0.
int32_t TATNNetworkCursor::GetMarshalledParameter(TATNCompoundedElement*, TATNMarshall* marshall, int index,
                                                  const char*) {
    if (!marshall || index < 0 || index >= marshall->GetLength()) return 0;
    int32_t entry = marshall->GetEntry(index);
    if (marshall->GetKind(index) != TATNMarshall::StartInteger) return entry;
    return entry >= 0 && size_t(entry) < mIntegers.size() ? mIntegers[size_t(entry)] : 0;
}

TATNResource* TATNNetworkCursor::GetMarshalledResource(TATNCompoundedElement*, TATNMarshall* marshall, int index,
                                                       const char*) {
    if (!marshall || index < 0 || index >= marshall->GetLength()) return nullptr;
    // The entry is taken as a slot index without looking at its kind, so a resource marshall must
    // hold slot entries only.
    int32_t slot = marshall->GetEntry(index);
    return slot >= 0 && slot < GetNumSlots() ? mSlots[size_t(slot)] : nullptr;
}

TString TATNThreadCursor::GetName() const {
    TATNNetwork* network = mNetworkCursor->GetNetwork();
    return mStartNode < network->GetNumNodes() ? network->GetNode(mStartNode)->GetName() : TString();
}

// Null for an index outside the network, such as the negative one StreamThreads stores for an
// unknown node name. RunThread takes null as the end of the thread.
TATNNode* TATNThreadCursor::GetNode() const {
    TATNNetwork* network = mNetworkCursor->GetNetwork();
    return mNode >= 0 && mNode < network->GetNumNodes() ? network->GetNode(mNode) : nullptr;
}

void TATNCursor::InitPools() {}

void TATNCursor::ShutdownPools() {}

TATNCursor::~TATNCursor() { Clear(); }

// Threads and network cursor go together, since the threads point to it. Afterwards GetName is
// empty and Act reports finished.
void TATNCursor::Clear() {
    for (TATNThreadCursor* thread : mThreads) delete thread;
    mThreads.clear();
    delete mNetworkCursor;
    mNetworkCursor = nullptr;
}

// Drops any earlier state first. The network is only pointed to, so it must outlive the cursor's
// use of it.
void TATNCursor::Bind(TATNNetwork* network) {
    Clear();
    mNetworkCursor = new TATNNetworkCursor(network);
    TLibVector<int> starts = network->GetThreadStarts();
    // The list is a local copy, so the default start at node 0 is not added to the network itself.
    if (starts.empty() && network->GetNumNodes() > 0) starts.push_back(0);
    for (int start : starts) {
        auto* thread = new TATNThreadCursor(mNetworkCursor, start);
        thread->mStartNode = start;
        mThreads.push_back(thread);
    }
}

void TATNCursor::Initialise(TATNNetwork* network, TLibVector<TATNObject*>& objects, TLibVector<int32_t>& integers) {
    if (!network) return;
    Bind(network);
    // Objects beyond the last slot are ignored. With 2 objects and 3 slots, the third slot stays
    // as Bind made it.
    for (int i = 0; i < mNetworkCursor->GetNumSlots() && size_t(i) < objects.size(); ++i)
        mNetworkCursor->GetSlot(i)->SetDataWithNoTypeCheck(objects[size_t(i)]);
    mNetworkCursor->GetIntegers() = integers;
}

TString TATNCursor::GetName() const { return mNetworkCursor ? mNetworkCursor->GetNetwork()->GetName() : TString(); }

// A suspending thread ends the pass at once: threads after it wait for the next Act, which begins
// again at the first unfinished thread.
TATNActResult TATNCursor::Act(void*) {
    for (TATNThreadCursor* thread : mThreads)
        if (!thread->mFinished && !RunThread(*thread)) return ATNActSuspend;
    for (TATNThreadCursor* thread : mThreads)
        if (!thread->mFinished) return ATNActCarryOn;
    return ATNActFinished;
}

// mEntered keeps a node's effects from running again while the thread waits there over several
// Acts. In a ring of two nodes joined by unconditional transitions, 256 steps enter each node 128
// times; the thread is then left unfinished with mEntered false and resumes at the node it had
// reached.
bool TATNCursor::RunThread(TATNThreadCursor& thread) {
    for (int step = 0; step < kMaxStepsPerAct; ++step) {
        TATNNode* node = thread.GetNode();
        if (!node) {
            thread.mFinished = true;
            thread.mWaitNode = nullptr;
            return true;
        }
        if (!thread.mEntered) {
            thread.mWaitNode = nullptr;
            RunEffects(thread, *node);
            thread.mEntered = true;
            // Tested before the empty transition list, so a suspending node without transitions
            // suspends now and finishes the thread at the next Act.
            if (node->mSuspend) return false;
        }
        if (node->mTransitions.empty()) {
            thread.mFinished = true;
            thread.mWaitNode = nullptr;
            return true;
        }
        int target = ChooseTransition(thread, *node);
        if (target < 0) {
            thread.mWaitNode = node;
            return true;
        }
        thread.mNode = target;
        thread.mEntered = false;
    }
    return true;
}

// A throwing effect is reported and the next one still runs. RunThread marks the node entered all
// the same, so the failed effect is not retried while the thread stays there.
void TATNCursor::RunEffects(TATNThreadCursor& thread, TATNNode& node) {
    for (TATNEffect* effect : node.mEffects) {
        thread.mCurrentElement = effect->GetElementID();
        try {
            effect->Execute(this, &thread, &effect->GetResources(), &effect->GetParameters());
        } catch (const std::exception& failure) {
            ReportThrow(*this, *effect, failure.what());
        } catch (...) {
            ReportThrow(*this, *effect, "unknown exception");
        }
    }
    thread.mCurrentElement = 0;
}

// The first match wins, so the order of the transitions matters. A transition without a percept
// ends the search, and percepts after the chosen transition are not called.
int TATNCursor::ChooseTransition(TATNThreadCursor& thread, TATNNode& node) {
    for (const TATNTransition& transition : node.mTransitions) {
        if (!transition.mPercept) return transition.mTarget;
        TATNPercept* percept = transition.mPercept;
        thread.mCurrentElement = percept->GetElementID();
        float value = 0.0f;
        try {
            value = percept->Perceive(this, &thread, &percept->GetResources(), &percept->GetParameters());
        } catch (const std::exception& failure) {
            ReportThrow(*this, *percept, failure.what());
        } catch (...) {
            ReportThrow(*this, *percept, "unknown exception");
        }
        thread.mCurrentElement = 0;
        // The comparison is exact: a percept returning 0.5 does not take a transition that expects
        // 1. After a throw the value is still 0.
        if (value == transition.mExpected) return transition.mTarget;
    }
    return -1;
}

// The four read and write operations differ only in the adapter they build. An unknown network
// name does not mark the stream bad, so it is not a read failure by itself.
TError TATNCursor::ReadBinary(TFileObj& file) {
    TIOAdapter io(&file, false);
    Stream(io);
    return ATNStreamResult(io.IsBad());
}

TError TATNCursor::WriteBinary(TFileObj& file) {
    TIOAdapter io(&file, true);
    Stream(io);
    return ATNStreamResult(io.IsBad());
}

TError TATNCursor::ReadAscii(TAsciiInFilter& in) {
    TIOAdapter io(&in);
    Stream(io);
    return ATNStreamResult(io.IsBad());
}

TError TATNCursor::WriteAscii(TAsciiOutFilter& out) {
    TIOAdapter io(&out);
    Stream(io);
    return ATNStreamResult(io.IsBad());
}

void TATNCursor::Stream(TIOAdapter& io) {
    TString name = GetName();
    io.StreamString(name, "Network");
    if (!io.GetWriting()) {
        TATNData* data = TATNData::GetLoaded();
        TATNNetwork* network = data ? data->FindNetwork(name) : nullptr;
        if (network)
            Bind(network);
        else {
            Clear();
            if (!io.IsBad())
                TracewellDebugPrintf("Error in %s at line %d: no network \"%s\" is loaded; the cursor stops\n",
                                     io.GetFileName().GetData(), io.GetLineNumber(), name.GetData());
        }
    }
    // Without a network the entries are still read, into this list, so that what follows them in
    // the stream is read from the right place.
    TLibVector<int32_t> ignored;
    TLibVector<int32_t>& integers = mNetworkCursor ? mNetworkCursor->GetIntegers() : ignored;
    int32_t count = int32_t(integers.size());
    StreamCount(io, count, "NumIntegers");
    integers.resize(size_t(count));
    for (int32_t& value : integers) io.StreamInt(value, "Integer");
    StreamSlots(io);
    StreamThreads(io);
}

void TATNCursor::StreamSlots(TIOAdapter& io) {
    int32_t count = mNetworkCursor ? mNetworkCursor->GetNumSlots() : 0;
    StreamCount(io, count, "NumSlots");
    for (int32_t i = 0; i < count && !io.IsBad(); ++i) {
        // Recorded slots beyond those of the network are read and dropped: with 5 recorded and 3
        // in the network, entries 3 and 4 go nowhere.
        TATNResource* slot = mNetworkCursor && i < mNetworkCursor->GetNumSlots() ? mNetworkCursor->GetSlot(i) : nullptr;
        TATNObject* object = slot ? slot->GetData() : nullptr;
        TRootContainer* container = object ? object->GetContainer() : nullptr;
        TString identifier = container ? container->GetIdentifier() : TString("NULL");
        int32_t id = container ? object->GetID() : -1;
        io.StreamString(identifier, "Container");
        io.StreamInt(id, "Object");
        if (io.GetWriting() || !slot) continue;
        // The lookup happens during the read, so the containers must be in the bank before the
        // cursor is read. An unknown container or an object that is no TATNObject leaves the slot
        // null.
        TRootContainerBank* bank = TRootContainerBank::GetBank();
        container =
            bank && identifier != "NULL" ? bank->GetContainer(TResource::StrToID(identifier.GetData())) : nullptr;
        slot->SetDataWithNoTypeCheck(container && id >= 0 ? dynamic_cast<TATNObject*>(container->IDToObject(id))
                                                          : nullptr);
    }
}

// Threads are matched by position and their nodes by name, so a record does not depend on node
// indices. The wait node is not recorded; after a read it stays null until Act sets it.
void TATNCursor::StreamThreads(TIOAdapter& io) {
    int32_t count = GetNumThreads();
    StreamCount(io, count, "NumThreads");
    for (int32_t i = 0; i < count && !io.IsBad(); ++i) {
        TATNThreadCursor* thread = i < GetNumThreads() ? mThreads[size_t(i)] : nullptr;
        TATNNode* node = thread ? thread->GetNode() : nullptr;
        TString nodeName = node ? node->GetName() : TString();
        bool entered = thread && thread->mEntered;
        bool finished = !thread || thread->mFinished;
        bool handled = thread && thread->mUserEventHandled;
        io.StreamString(nodeName, "Node");
        io.StreamBool(entered, "Entered");
        io.StreamBool(finished, "Finished");
        io.StreamBool(handled, "EventHandled");
        if (io.GetWriting() || !thread) continue;
        // Threads exist only while a network is bound, so mNetworkCursor cannot be null here.
        thread->mNode = mNetworkCursor->GetNetwork()->FindNode(nodeName);
        thread->mEntered = entered;
        thread->mFinished = finished || thread->mNode < 0;
        thread->mUserEventHandled = handled;
    }
}

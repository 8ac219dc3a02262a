/*
 * Runs the agents' passes, hands events to them and loads the network data they use. Process
 * dispatches the pending events, then acts a snapshot of the busy agents; a run that suspends
 * leaves the pass open for the next call. Agents change lists while they run, so the loops that
 * act them walk copies that hold a reference on each. LoadATNData fills the network table that
 * TATNNetworkRef searches and registers the container for cursors, and Shutdown takes the cursors
 * away before the data they came from.
 */
#include "DravexGame/Scripts/ATNManager.h"

#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "Middleware/TarnAI/ATNData.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <strings.h>

#include <cstring>

namespace {

const char* const kAgentListNames[ATNAgentListCount] = {"BusyWaiter", "BusyEventWaiter", "EventWaiter", "Inactive"};

bool ContainsNoCase(const char* text, const char* part) { return strcasestr(text, part) != nullptr; }

// Gives every ".ros" file of a storage to the parameters, by its full path.
class TRosFileCollector : public TResourceStorageVisitor {
public:
    explicit TRosFileCollector(TParameterList& parameters) : mParameters(parameters) {}
    bool Visit(TResourceStorage_I* storage, const char* path) override {
        TString full = storage->GetPath();
        if (!full.IsEmpty()) full.Append("/");
        full.Append(path);
        TATNManager::CollectRosFile(mParameters, full.GetData());
        return true;
    }

private:
    TParameterList& mParameters;
};

} // namespace

const char* GetAgentListName(int32_t list) {
    return list >= 0 && list < ATNAgentListCount ? kAgentListNames[list] : "";
}

TATNManager::TATNManager() : mDynamicContainer(new TRootHash) {}

TATNManager::~TATNManager() {
    ClearEvents();
    delete mDynamicContainer;
    if (mData) mData->Delete();
}

// Never destroyed: agents of singletons torn down at exit still reach it.
TATNManager* GetATNManager() {
    static TATNManager* manager = new TATNManager;
    return manager;
}

// --- Loading and shutting down ---

void TATNManager::CollectRosFile(TParameterList& parameters, const char* path) {
    size_t length = path ? std::strlen(path) : 0;
    if (length < 4 || strcasecmp(path + length - 4, ".ros") != 0) return;
    // The two main files get fixed names; another file is its own name, which LoadATNData later
    // uses to tell the extra data apart. So "scripts/ATNData.ros" is added as "ATNDataPath" and
    // "scripts/fight.ros" under its full path.
    const char* name = ContainsNoCase(path, "ATNData.ros")        ? "ATNDataPath"
                       : ContainsNoCase(path, "ATNResources.ros") ? "ATNResourcesPath"
                                                                  : path;
    parameters.AddParameter(TString(name), TString(path));
}

void TATNManager::LoadATNData() {
    TParameterList parameters;
    TRosFileCollector collector(parameters);
    TResourceManager_I& resources = GetResourceManager();
    for (int i = 0; i < resources.GetNumBanks(); ++i) {
        TResourceBank_I* bank = resources.GetBankByIndex(i);
        TResourceStorage_I* storage = bank ? bank->GetSourceStorage() : nullptr;
        if (storage) storage->EnumerateFiles(collector);
    }
    LoadATNData(parameters);
}

void TATNManager::LoadATNData(const TParameterList& parameters) {
    if (mData) Shutdown();
    TATNCursor::InitPools();
    mData = new TATNData;
    auto* lent = new TParameterList(parameters);
    // The copy has to outlive Initialise and the extra files; the data's pointer is reset to null
    // before the delete.
    mData->SetParameters(lent);
    mData->Initialise();
    for (const TParameterList::TPair& pair : parameters.GetPairs())
        if (!ContainsNoCase(pair.first.GetData(), "ATNDataPath") &&
            !ContainsNoCase(pair.first.GetData(), "ATNResourcesPath"))
            mData->LoadExtraData(pair.second);
    mData->SetParameters(nullptr);
    delete lent;

    mNetworks.clear();
    TLibVector<TRootObject*> networks;
    mData->CollectObjectsWithinType(TATNNetwork::GetRuntimeClassStatic(), networks);
    for (TRootObject* object : networks) {
        auto* network = static_cast<TATNNetwork*>(object);
        // Keyed by the ID of the name; of two networks with the same ID the one collected later
        // stays.
        mNetworks[TResource::StrToID(network->GetName().GetData())] = network;
    }
    BindATNResourceTypes(*mData);
    if (!TRootContainerBank::GetBank()) GetRootContainerBank();
    // Saved agent records name this container, and ReadCursorReference looks it up in the bank by
    // that name.
    mDynamicContainer->SetIdentifier(TString("Dynamic ATN Data"));
    mDynamicContainer->RegisterMe();
}

void TATNManager::Shutdown() {
    // A pass suspended when the level ends does not hold the next level.
    if (IsPassOpen()) EndPass();
    if (TRootContainerBank::GetBank()) mDynamicContainer->DeRegisterMe();
    mNetworks.clear();
    // Agents whose owners still keep them lose their cursors with the data
    // their networks come from.
    for (TLibVector<TATNAgent*>& list : mAgents) {
        // DropCursor refiles the agent and so changes the list under the loop, hence the copy.
        // Agents that reach the Inactive list this way may come up again there, where DropCursor
        // finds no cursor and returns.
        TLibVector<TATNAgent*> agents = list;
        for (TATNAgent* agent : agents) agent->DropCursor();
    }
    // What nothing holds goes with the level, so that the next level's
    // container starts empty.
    DeleteUnheldObjects();
    UnbindATNResourceTypes();
    if (mData) {
        mData->Uninitialise();
        mData->Delete();
        mData = nullptr;
    }
    TATNCursor::ShutdownPools();
}

// --- The frame ---

void TATNManager::Process() {
    // -1 means that no pass is open. Agents filed as EventWaiter are left out, since they run from
    // events alone, and agents started during the pass wait for the next one.
    if (mPassPosition == -1) {
        DispatchEvents();
        for (int32_t list : {ATNBusyWaiter, ATNBusyEventWaiter})
            for (TATNAgent* agent : mAgents[list]) {
                agent->AddRef();
                mPassSnapshot.push_back(agent);
            }
        mPassPosition = 0;
    }
    while (mPassPosition < int32_t(mPassSnapshot.size())) {
        TATNAgent* agent = mPassSnapshot[size_t(mPassPosition)];
        // A suspended run returns without moving the position: if the agent at 2 of 5 suspends,
        // the next call skips the dispatch and acts the agent at 2 again. Agents terminated since
        // the snapshot or without a cursor are passed over.
        if (!agent->IsDeleted() && agent->GetCursor() && agent->Act() == ATNActSuspend) return;
        ++mPassPosition;
    }
    EndPass();
}

void TATNManager::EndPass() {
    TLibVector<TATNAgent*> snapshot;
    // The members are reset before the releases, which may delete agents, so the pass is already
    // closed by then.
    snapshot.swap(mPassSnapshot);
    mPassPosition = -1;
    for (TATNAgent* agent : snapshot) agent->Release();
}

void TATNManager::DispatchWaitingEvents() {
    // Handling an event may post others, which need a further round. The limit of 8 ends a chain
    // of agents that keep posting to each other; what is left waits for the next dispatch.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds && !IsPassOpen() && !mPendingEvents.empty(); ++round) DispatchEvents();
}

void TATNManager::DispatchEvents() {
    if (mPendingEvents.empty()) return;
    TLibVector<TGameEvent> events;
    // Events posted by a handler go into the emptied list and wait for the next dispatch.
    events.swap(mPendingEvents);
    for (const TGameEvent& event : events) {
        // Each agent is held while the event goes round: one agent's effect
        // may terminate another that has yet to see the event.
        TLibVector<TATNAgent*> scratch;
        // Gathered anew for each event, so an agent that began to wait while handling the first
        // event is offered the second.
        for (int32_t list : {ATNEventWaiter, ATNBusyEventWaiter})
            for (TATNAgent* agent : mAgents[list]) {
                agent->AddRef();
                scratch.push_back(agent);
            }
        for (TATNAgent* agent : scratch)
            if (!agent->IsDeleted()) agent->HandleEvent(event, nullptr);
        for (TATNAgent* agent : scratch) agent->Release();
    }
}

void TATNManager::PostEvent(const TGameEvent& event) { mPendingEvents.push_back(event); }

void TATNManager::ClearEvents() { mPendingEvents.clear(); }

// --- Queries ---

TATNNetwork* TATNManager::FindNetwork(uint32_t nameID) const {
    auto found = mNetworks.find(nameID);
    return found == mNetworks.end() ? nullptr : found->second;
}

TRootObject* TATNManager::GetNetworkObject(int objectID) const {
    TRootObject* object = mData ? mData->GetObject(objectID) : nullptr;
    return object && object->GetRuntimeClass()->IsSubclass(TATNNetwork::GetRuntimeClassStatic()) ? object : nullptr;
}

TError TATNManager::Stream(TIOAdapter& io) { return mDynamicContainer->Stream(io, true); }

// Goes by reference count for TATNObject objects and by owner for cursors, so agents keep the
// cursors they run.
void TATNManager::DeleteUnheldObjects() {
    TLibVector<TRootObject*> objects;
    mDynamicContainer->GetObjectsOfClass(TString("TATNObject"), true, objects);
    for (TRootObject* object : objects)
        if (static_cast<TATNObject*>(object)->GetRefCount() <= 0) object->Delete();
    objects.clear();
    mDynamicContainer->GetObjectsOfClass(TString("TCATNCursor"), true, objects);
    for (TRootObject* object : objects)
        if (!static_cast<TCATNCursor*>(object)->GetOwner()) object->Delete();
}

void SaveDynamicATNData(TAsciiOutFilter& out) {
    TIOAdapter io(&out);
    GetATNManager()->Stream(io);
}

bool LoadDynamicATNData(TAsciiInFilter& in) {
    // A level read over another starts from what the other's agents hold.
    GetATNManager()->DeleteUnheldObjects();
    TIOAdapter io(&in);
    return bool(GetATNManager()->Stream(io));
}

void TATNManager::ResolveLoadedResources() { ResolveGroupResources(); }

TString TATNManager::GetEntityDebugText(const TEntity* entity) const {
    TString text;
    for (const TLibVector<TATNAgent*>& list : mAgents)
        for (TATNAgent* agent : list)
            if (agent->GetAssociatedEntity() == entity && agent->GetCursor()) {
                TString description = agent->GetCursor()->GetDebugDescription();
                if (!description.IsEmpty()) text.Append(description.GetData());
            }
    return text;
}

// --- Agent lists ---

void TATNManager::RemoveAgent(TATNAgent* agent) {
    if (agent->mList < 0 || agent->mListPosition < 0) return;
    TLibVector<TATNAgent*>& list = mAgents[agent->mList];
    TATNAgent* last = list.back();
    // The last agent takes the free place, so nothing shifts but the order changes: removing B
    // from A, B, C, D leaves A, D, C with D at position 1. If the agent is itself the last, its
    // own place must still end as -1, so that is set at the end.
    list[size_t(agent->mListPosition)] = last;
    last->mListPosition = agent->mListPosition;
    list.pop_back();
    agent->mList = -1;
    agent->mListPosition = -1;
}

void TATNManager::RefileAgent(TATNAgent* agent) {
    RemoveAgent(agent);
    TLibVector<TATNAgent*>& list = GetAgentList(agent);
    // The position is the size before the push. The list above and the number stored here come
    // from two GetFilingState calls, so the state must not change between them.
    agent->mList = agent->GetFilingState();
    agent->mListPosition = int32_t(list.size());
    list.push_back(agent);
}

TLibVector<TATNAgent*>& TATNManager::GetAgentList(TATNAgent* agent) { return mAgents[agent->GetFilingState()]; }

// --- Start parameters ---

TATNNetworkRef::TATNNetworkRef(uint32_t networkNameID) : mNetwork(GetATNManager()->FindNetwork(networkNameID)) {}

TATNNetworkRef::~TATNNetworkRef() {
    for (TATNObject* object : mObjects) object->Release();
}

void TATNNetworkRef::AddObject(TATNObject* object) {
    if (!object) return;
    // The reference taken here lasts until the destructor's Release.
    object->AddRef();
    mObjects.push_back(object);
}

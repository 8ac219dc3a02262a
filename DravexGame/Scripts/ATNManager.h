#pragma once
// TATNManager: the game's owner of the action-tree runtime for one level.
// It loads the level's action-tree data (every ".ros" file of the resource
// sources), keeps the networks by name ID, files every agent in one of four
// lists by what its network waits for, hands posted game events to the
// agents that wait for them at the start of each pass, and runs the busy
// agents once a frame. A pass may be suspended by a network: it then goes on
// at the next frame with the same agent, and the game frame runs only the
// GUI and the scripts until it completes (IsPassOpen).
//
// Its root container "Dynamic ATN Data" holds the agents' cursors and the
// ATN resources made at run time; it is the level file's "DynamicATNData"
// block.
//
// TATNNetworkRef: the start parameters of a network (made on the caller's
// stack): the network of a name ID, the start objects (one reference each)
// and the start integers.
//
// Game thread only.
#include "DravexGame/Entities/GameEvent.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TATNAgent;
class TATNData;
class TATNNetwork;
class TATNObject;
class TEntity;
class TIOAdapter;
class TParameterList;
class TRootHash;
class TRootObject;

// Filing states of agents; the texts of debug output are GetAgentListName's.
enum TATNAgentList : int32_t {
    ATNBusyWaiter = 0,
    ATNBusyEventWaiter = 1,
    ATNEventWaiter = 2,
    ATNInactive = 3,
    ATNAgentListCount = 4
};
const char* GetAgentListName(int32_t list);

class TATNManager {
public:
    TATNManager();
    TATNManager(const TATNManager&) = delete;
    TATNManager& operator=(const TATNManager&) = delete;
    ~TATNManager();

    // Loads the action-tree data of every ".ros" file of the resource
    // sources.
    void LoadATNData();
    // The same from parameters already collected ("ATNDataPath",
    // "ATNResourcesPath" and further files by path).
    void LoadATNData(const TParameterList& parameters);
    // Adds one ".ros" file of a source to the parameters (others are
    // ignored).
    static void CollectRosFile(TParameterList& parameters, const char* path);
    void Shutdown();

    void Process();
    bool IsPassOpen() const { return mPassPosition != -1; }

    void PostEvent(const TGameEvent& event);
    // Between passes, hands the waiting events to the rules now, as the next
    // pass would first do (a save writes no queue: the rules must have seen
    // what the saved game posted). Events the rules post meanwhile go round
    // too, a few rounds at most.
    void DispatchWaitingEvents();
    void ClearEvents();
    const TLibVector<TGameEvent>& GetPendingEvents() const { return mPendingEvents; }

    TATNNetwork* FindNetwork(uint32_t nameID) const;
    TRootObject* GetNetworkObject(int objectID) const;
    TATNData* GetData() const { return mData; }

    TError Stream(TIOAdapter& io);
    // Deletes the container's objects that nothing holds: resources no
    // cursor or start parameter refers to, cursors no agent runs.
    void DeleteUnheldObjects();
    void ResolveLoadedResources();
    TString GetEntityDebugText(const TEntity* entity) const;

    void RemoveAgent(TATNAgent* agent);
    void RefileAgent(TATNAgent* agent);
    TLibVector<TATNAgent*>& GetAgentList(TATNAgent* agent);
    const TLibVector<TATNAgent*>& GetAgents(int32_t list) const { return mAgents[list]; }

    // Run-time ATN resources are added here.
    TRootHash* mDynamicContainer;

private:
    void DispatchEvents();
    void EndPass();

    TATNData* mData = nullptr;
    TLibMap<uint32_t, TATNNetwork*> mNetworks;
    TLibVector<TATNAgent*> mAgents[ATNAgentListCount];
    TLibVector<TGameEvent> mPendingEvents;
    TLibVector<TATNAgent*> mPassSnapshot;
    int32_t mPassPosition = -1;
};

TATNManager* GetATNManager();

// The level file's "DynamicATNData" block after its keyword line. Loading
// reports a broken block ("Error in <file> at line <n>: ...") and returns
// false.
void SaveDynamicATNData(TAsciiOutFilter& out);
bool LoadDynamicATNData(TAsciiInFilter& in);

class TATNNetworkRef {
public:
    // The network of that name ID, or none.
    explicit TATNNetworkRef(uint32_t networkNameID);
    // A network object (a game rule started from a network).
    explicit TATNNetworkRef(TATNNetwork* network) : mNetwork(network) {}
    TATNNetworkRef(const TATNNetworkRef&) = delete;
    TATNNetworkRef& operator=(const TATNNetworkRef&) = delete;
    ~TATNNetworkRef();

    void AddObject(TATNObject* object);
    void AddInt(int32_t value) { mIntegers.push_back(value); }

    TATNNetwork* GetNetwork() const { return mNetwork; }
    TLibVector<TATNObject*>& GetObjects() { return mObjects; }
    TLibVector<int32_t>& GetIntegers() { return mIntegers; }

private:
    TLibVector<TATNObject*> mObjects;
    TLibVector<int32_t> mIntegers;
    TATNNetwork* mNetwork = nullptr;
};

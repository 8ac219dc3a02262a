#pragma once
// The least of the action-tree runtime's agent that the world layout's game
// rules need until the scripts are built: an agent runs one network (known
// here by its ID only), reads and writes its record, finishes and is
// terminated. Replaced by the scripts' own agent.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Time.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;

class TATNAgent {
public:
    // An agent with an associated entity, or none for a game rule.
    explicit TATNAgent(TEntity* entity = nullptr) : mEntity(entity) {}
    TATNAgent(const TATNAgent&) = delete;
    TATNAgent& operator=(const TATNAgent&) = delete;

    void AddRef() { ++mRefCount; }
    void Release();

    // "NetworkID=", "IsAgentActive=", "IsAgentTerminated=", "IsAgentDeleted="
    // lines, read up to the first line that is none of them.
    TError ReadAscii(TAsciiInFilter& in);
    void WriteAscii(TAsciiOutFilter& out) const;
    // Starts the network of an ID.
    void StartNetwork(uint32_t networkID);
    // Marks the agent deleted and drops the reference its runner held.
    void Terminate();

    // The stand-in network ends by itself after a run of game time.
    void RunFor(TTime length);

    uint32_t GetNetworkID() const { return mNetworkID; }
    // Finished when told so, or when a run given to RunFor is over.
    bool IsFinished() const;
    void SetFinished(bool finished) { mFinished = finished; }
    bool IsActive() const { return mActive; }
    bool IsDeleted() const { return mDeleted; }
    // The name of its network (empty when the network is not known) and the
    // state of its thread for listings.
    const char* GetNetworkName() const;
    const char* GetStateText() const { return mActive ? "BusyWaiter" : "Inactive"; }

private:
    ~TATNAgent() = default;

    TEntity* mEntity;
    int mRefCount = 1;
    uint32_t mNetworkID = 0;
    bool mActive = false;
    bool mTerminated = false;
    bool mDeleted = false;
    bool mFinished = false;
    TTime mEndTime{0}; // 0: no end of its own
};

// The networks the ATN manager knows, by identifier (StrToID of the name).
// Until the scripts' data are loaded here, tests and tools register them.
void RegisterATNNetwork(const char* name);
bool HasATNNetwork(uint32_t networkID);
// The name of a known network, or null.
const char* FindATNNetworkName(uint32_t networkID);
void ClearATNNetworks();
// How long an interaction slot's stand-in network runs.
extern const TTime kStandInSlotNetworkRun;

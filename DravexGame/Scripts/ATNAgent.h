#pragma once
// TATNAgent: runs one network for an associated entity (an object
// interaction) or for none (a game rule). It owns one cursor and is filed in
// one of the ATN manager's agent lists: Inactive unless it is active, not
// terminated and has a cursor, else by its cursor's wait state. Reference
// counted: the creator holds the first reference and gives it up with
// Terminate; a pass holds one on every agent it runs.
//
// TCATNCursor: the game's cursor. Besides the runtime's state it records,
// during each Act, the game events its percepts wait for and the elements
// that wait for them; neither is saved.
//
// Agent record (level file; "AssociatedEntity" is left out for a game rule):
//   IsAgentActive=true|false
//   IsAgentDeleted=true|false
//   IsAgentTerminated=true|false
//   AssociatedEntity=<entity ID>
//   ATNCursorPtr
//   ContainerID=<container name or NULL>
//   Cursor=<object ID; -1 none, -2 in no container>
//
// Game thread only.
#include "DravexGame/Entities/GameEvent.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "TarnBase/General/Runtime/RefCount.h"

class TAsciiInFilter;
class TAsciiOutFilter;
class TATNAgent;
class TATNNetworkRef;
class TEntity;

class TCATNCursor : public TATNCursor {
    DECLARE_RUNTIME_CLASS(TCATNCursor)
public:
    explicit TCATNCursor(TATNAgent* owner = nullptr) : mOwner(owner) {}

    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    TATNAgent* GetOwner() const { return mOwner; }
    void SetOwner(TATNAgent* owner) { mOwner = owner; }

    // Records a wait for the event by the element the thread evaluates.
    void AddEventWait(uint32_t eventID, TATNThreadCursor* thread);
    void ClearWaits();
    bool IsWaitingFor(uint32_t eventID) const;
    const TLibVector<uint32_t>& GetEventWaits() const { return mEventWaits; }
    // An agent list: BusyWaiter, BusyEventWaiter or EventWaiter.
    int32_t GetWaitState() const;
    TString GetDebugDescription() const;

private:
    TATNAgent* mOwner;
    TLibVector<uint32_t> mEventWaits;
    TLibVector<uint32_t> mElementWaits;
};

class TATNAgent : public TRefCount {
public:
    explicit TATNAgent(TEntity* entity);
    TATNAgent(const TATNAgent&) = delete;
    TATNAgent& operator=(const TATNAgent&) = delete;
    ~TATNAgent() override;

    // Starts the reference's network; nothing when it has none.
    void StartNetwork(TATNNetworkRef& reference);
    // Stops the agent and gives up the caller's reference.
    void Terminate();
    // Runs the cursor for one event it waits for (the event dispatch).
    void HandleEvent(const TGameEvent& event, void* controller);
    // One run of the cursor in a pass; the cursor's result.
    TATNActResult Act();

    TError ReadAscii(TAsciiInFilter& in);
    TError WriteAscii(TAsciiOutFilter& out);
    TError ResolveAssociatedEntity();

    bool IsCurrentEvent(uint32_t eventID, TATNThreadCursor* thread) const;
    void MarkEventHandled(TATNThreadCursor* thread);
    const TGameEvent& GetCurrentEvent() const { return mCurrentEvent; }

    // The list the agent belongs in now.
    int32_t GetFilingState() const;
    bool IsActive() const { return mActive; }
    bool IsDeleted() const { return mDeleted; }
    bool IsTerminated() const { return mTerminated; }
    TCATNCursor* GetCursor() const { return mCursor; }
    // Null for a game rule (an ID until ResolveAssociatedEntity after a
    // load: see GetAssociatedEntityID).
    TEntity* GetAssociatedEntity() const { return mEntityResolved ? mEntity : nullptr; }
    uint32_t GetAssociatedEntityID() const;
    // The cursor's network name; empty without a cursor.
    TString GetNetworkName() const;

    // Deletes the cursor: its network's data is going (a level ends while
    // the agent's owner still keeps it).
    void DropCursor();

    // Where the manager filed the agent: list and index, -1 in none.
    int32_t mList = -1;
    int32_t mListPosition = -1;

private:
    // The "ContainerID" and "Cursor" lines after "ATNCursorPtr".
    void ReadCursorReference(TAsciiInFilter& in);
    // Acts the cursor; a game rule's node changes go to the debug log.
    TATNActResult ActLoggingSteps(void* controller);

    bool mActive = false;
    bool mDeleted = false;
    bool mTerminated = false;
    bool mEntityResolved = true;
    TCATNCursor* mCursor = nullptr;
    TEntity* mEntity;
    uint32_t mLoadedEntityID = 0;
    TGameEvent mCurrentEvent;
};

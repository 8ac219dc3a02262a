/*
 * Runs one cursor per agent and keeps the agent filed under the list its state calls for. A run
 * clears the cursor's waits, acts the cursor, during which AddEventWait records them afresh, and
 * refiles the agent, when GetFilingState reads those waits through GetWaitState. Code that changes
 * the cursor or a flag the filing depends on takes the agent out of its list first and refiles it
 * afterwards. Loading has two steps: ReadAscii keeps the entity's ID, and ResolveAssociatedEntity
 * later turns it into a pointer.
 */
#include "DravexGame/Scripts/ATNAgent.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/TarnAI/ATNNetwork.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

#include <strings.h>
#include <vector>

IMPLEMENT_RUNTIME_CLASS(TCATNCursor, TATNCursor)

namespace {

// The event an agent holds while it handles none.
const TGameEvent& NoEvent() {
    // Built on the first call and shared from then on; HandleEvent copies it over the current
    // event, so that IsCurrentEvent stops matching the event just handled.
    static const TGameEvent event(TEventID("<NO EVENT>"));
    return event;
}

TError AdapterResult(TError base, const TIOAdapter& io) {
    if (!base) return base;
    return io.IsBad() ? TError(kErrFail) : TError(kErrOk);
}

// Spaces, tabs and the line end are cut before a comparison that ignores case, so "True" with a
// line end after it counts as true, and an empty value or another word as false.
bool ValueIsTrue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return strcasecmp(value.GetData(), "true") == 0;
}

} // namespace

// --- TCATNCursor ---

TError TCATNCursor::ReadBinary(TFileObj& file) {
    TError result = TATNCursor::ReadBinary(file);
    return AdapterResult(result, TIOAdapter(&file, false));
}

TError TCATNCursor::WriteBinary(TFileObj& file) {
    TError result = TATNCursor::WriteBinary(file);
    return AdapterResult(result, TIOAdapter(&file, true));
}

TError TCATNCursor::ReadAscii(TAsciiInFilter& in) {
    TError result = TATNCursor::ReadAscii(in);
    return AdapterResult(result, TIOAdapter(&in));
}

TError TCATNCursor::WriteAscii(TAsciiOutFilter& out) {
    TError result = TATNCursor::WriteAscii(out);
    return AdapterResult(result, TIOAdapter(&out));
}

// The two lists grow together, one entry in each per wait. Repeated waits are kept, because
// GetWaitState compares the number of entries with the number of waiting elements.
void TCATNCursor::AddEventWait(uint32_t eventID, TATNThreadCursor* thread) {
    mEventWaits.push_back(eventID);
    mElementWaits.push_back(thread ? thread->GetCurrentElementID() : 0);
}

void TCATNCursor::ClearWaits() {
    mEventWaits.clear();
    mElementWaits.clear();
}

bool TCATNCursor::IsWaitingFor(uint32_t eventID) const {
    for (uint32_t wait : mEventWaits)
        if (wait == eventID) return true;
    return false;
}

// Decides whether the agent can sleep until an event comes. That takes a recorded wait for each
// waiting element, with equal totals: elements 7 and 9 waiting with entries 7 and 9 give
// EventWaiter. With an entry for 7 alone, 2 differs from 1 and the result is BusyEventWaiter, so
// passes keep acting the agent besides its events. Without an entry the agent is a BusyWaiter.
int32_t TCATNCursor::GetWaitState() const {
    if (mEventWaits.empty()) return ATNBusyWaiter;
    size_t waiting = 0;
    bool allRegistered = true;
    for (int i = 0; i < GetNumThreads(); ++i) {
        TATNNode* node = GetThreadCursor(i)->GetWaitNode();
        if (!node) continue;
        for (int e = 0; e < node->GetNumWaitingElements(); ++e) {
            ++waiting;
            uint32_t id = node->GetWaitingElement(e)->GetElementID();
            bool found = false;
            for (uint32_t registered : mElementWaits) found = found || registered == id;
            allRegistered = allRegistered && found;
        }
    }
    return waiting == mEventWaits.size() && allRegistered ? ATNEventWaiter : ATNBusyEventWaiter;
}

TString TCATNCursor::GetDebugDescription() const {
    TString text, line;
    for (int i = 0; i < GetNumThreads(); ++i) {
        TATNThreadCursor* thread = GetThreadCursor(i);
        TATNNode* node = thread ? thread->GetWaitNode() : nullptr;
        if (!node || thread->IsFinished()) continue;
        line.SPrintf("(%s in %s) %s [%s]\n", thread->GetName().GetData(), GetName().GetData(),
                     node->GetName().GetData(), GetAgentListName(GetWaitState()));
        text.Append(line.GetData());
    }
    return text;
}

// --- TATNAgent ---

TATNAgent::TATNAgent(TEntity* entity) : mEntity(entity), mCurrentEvent(TEventID(0, "<!NO EVENT!>")) {
    GetATNManager()->RefileAgent(this);
}

TATNAgent::~TATNAgent() {
    GetATNManager()->RemoveAgent(this);
    if (mCursor) mCursor->Delete();
}

int32_t TATNAgent::GetFilingState() const {
    if (!mActive || mTerminated || !mCursor) return ATNInactive;
    return mCursor->GetWaitState();
}

// A reference without a network leaves a running cursor as it was. The new cursor goes into the
// manager's dynamic container, from which WriteAscii takes the object ID it saves.
void TATNAgent::StartNetwork(TATNNetworkRef& reference) {
    if (!reference.GetNetwork()) return;
    TATNManager* manager = GetATNManager();
    manager->RemoveAgent(this);
    if (mCursor) mCursor->Delete();
    mCursor = new TCATNCursor(this);
    manager->mDynamicContainer->AddObject(mCursor);
    mCursor->Initialise(reference.GetNetwork(), reference.GetObjects(), reference.GetIntegers());
    mActive = true;
    manager->RefileAgent(this);
}

void TATNAgent::Terminate() {
    // Passes and event dispatch hold agents in snapshots; this flag makes them skip one that was
    // terminated after they took theirs.
    mDeleted = true;
    TATNManager* manager = GetATNManager();
    manager->RemoveAgent(this);
    mActive = false;
    manager->RefileAgent(this);
    Release();
}

TATNActResult TATNAgent::ActLoggingSteps(void* controller) {
    // A game rule's steps are a level's story: the debug log names each
    // node a thread moves on to.
    const bool rule = GetAssociatedEntityID() == 0;
    // The nodes are noted by thread index before the run. Afterwards a thread is logged if its
    // node differs or its index is new: with 2 threads before and 3 after, the thread at index 2
    // has nothing to compare with and is logged.
    std::vector<TATNNode*> before;
    if (rule)
        for (int i = 0; i < mCursor->GetNumThreads(); ++i) before.push_back(mCursor->GetThreadCursor(i)->GetNode());
    TATNActResult result = mCursor->Act(controller);
    if (!rule) return result;
    for (int i = 0; i < mCursor->GetNumThreads(); ++i) {
        TATNNode* node = mCursor->GetThreadCursor(i)->GetNode();
        if (!node || (size_t(i) < before.size() && before[size_t(i)] == node)) continue;
        TracewellDebugPrintf("Game rule %s: %s\n", GetNetworkName().GetData(), node->GetName().GetData());
    }
    return result;
}

// Needs a cursor, which the pass checks first. An effect may refile the agent while it runs; as
// RefileAgent starts with a removal of its own, the agent still ends up in one list. A finished
// cursor sets the terminated flag before that, which files the agent as Inactive.
TATNActResult TATNAgent::Act() {
    TATNManager* manager = GetATNManager();
    manager->RemoveAgent(this);
    mCursor->ClearWaits();
    TATNActResult result = ActLoggingSteps(nullptr);
    if (result == ATNActFinished) mTerminated = true;
    manager->RefileAgent(this);
    return result;
}

void TATNAgent::HandleEvent(const TGameEvent& event, void* controller) {
    if (!mCursor || !mCursor->IsWaitingFor(event.GetEvent().mID)) return;
    // An effect may terminate this agent while it acts: it lives until the
    // event is handled.
    AddRef();
    mCurrentEvent = event;
    // Marks left from an earlier event would make IsCurrentEvent refuse this one, so they are
    // cleared first.
    for (int i = 0; i < mCursor->GetNumThreads(); ++i) mCursor->GetThreadCursor(i)->SetUserEventHandledRecurse(false);
    TATNManager* manager = GetATNManager();
    manager->RemoveAgent(this);
    mCursor->ClearWaits();
    if (ActLoggingSteps(controller) == ATNActFinished) mTerminated = true;
    manager->RefileAgent(this);
    mCurrentEvent = NoEvent();
    Release();
}

bool TATNAgent::IsCurrentEvent(uint32_t eventID, TATNThreadCursor* thread) const {
    return mCurrentEvent.GetEvent().mID == eventID && thread && !thread->IsUserEventHandled();
}

void TATNAgent::MarkEventHandled(TATNThreadCursor* thread) {
    if (thread) thread->SetUserEventHandledRecurse(true);
}

uint32_t TATNAgent::GetAssociatedEntityID() const {
    if (!mEntityResolved) return mLoadedEntityID;
    return mEntity ? mEntity->GetEntityID() : 0;
}

TString TATNAgent::GetNetworkName() const { return mCursor ? mCursor->GetName() : TString(); }

TError TATNAgent::WriteAscii(TAsciiOutFilter& out) {
    out.SPrintf("IsAgentActive=%s\n", mActive ? "true" : "false");
    out.SPrintf("IsAgentDeleted=%s\n", mDeleted ? "true" : "false");
    out.SPrintf("IsAgentTerminated=%s\n", mTerminated ? "true" : "false");
    if (uint32_t entityID = GetAssociatedEntityID()) out.SPrintf("AssociatedEntity=%u\n", entityID);
    out.SPrintf("ATNCursorPtr\n");
    TRootContainer* container = mCursor ? mCursor->GetContainer() : nullptr;
    out.SPrintf("ContainerID=%s\n", container ? container->GetIdentifier().GetData() : "NULL");
    int32_t id = !mCursor ? -1 : container ? container->ObjectToID(mCursor) : -2;
    out.SPrintf("Cursor=%d\n", id);
    if (WritePtrCallback && mCursor) WritePtrCallback(mCursor);
    return TError(kErrOk);
}

TError TATNAgent::ReadAscii(TAsciiInFilter& in) {
    TATNManager* manager = GetATNManager();
    for (;;) {
        int key = MatchKeyword(&in, 6, "IsAgentActive", "IsAgentDeleted", "IsAgentTerminated", "AssociatedEntity",
                               "ATNCursorPtr", "IsAgentWaiting");
        if (key < 0) return TError(kErrOk);
        manager->RemoveAgent(this);
        switch (key) {
        // An agent that is already active stays so; a saved "false" does not stop it.
        case 0: mActive = mActive || ValueIsTrue(); break;
        case 1: mDeleted = ValueIsTrue(); break;
        case 2: mTerminated = ValueIsTrue(); break;
        case 3:
            // Just the ID is kept, so the entity need not exist yet while the record is read.
            mLoadedEntityID = GetKeywordLine().ReadValue().GetUnsignedInteger();
            mEntity = nullptr;
            mEntityResolved = false;
            break;
        case 4: ReadCursorReference(in); break;
        // "IsAgentWaiting" is matched but ignored; unmatched, it would end the record here.
        default: break;
        }
        manager->RefileAgent(this);
    }
}

void TATNAgent::ReadCursorReference(TAsciiInFilter& in) {
    TString name;
    int id = -1;
    TCATNCursor* cursor = nullptr;
    // The cursor stays null, and the agent then files as Inactive, if a line cannot be read, the
    // name is NULL, the container is unknown, the ID is negative or the object is of another
    // class.
    if (TIniFile::GetNextIniString(name, in) && TIniFile::CheckNextIniInt(TString("Cursor"), id, in) &&
        !(name == "NULL")) {
        TRootContainerBank* bank = TRootContainerBank::GetBank();
        TRootContainer* container = bank ? bank->GetContainer(TResource::StrToID(name.GetData())) : nullptr;
        cursor = container && id >= 0 ? dynamic_cast<TCATNCursor*>(container->IDToObject(id)) : nullptr;
        if (cursor && ReadPtrCallback) ReadPtrCallback(cursor);
    }
    // A cursor run by another agent is not shared: each agent deletes its own.
    if (cursor && cursor->GetOwner() && cursor->GetOwner() != this) cursor = nullptr;
    // Reading the same cursor again must not delete it.
    if (mCursor && mCursor != cursor) mCursor->Delete();
    mCursor = cursor;
    // DeleteUnheldObjects deletes cursors that have no owner.
    if (cursor) cursor->SetOwner(this);
}

TError TATNAgent::ResolveAssociatedEntity() {
    if (mEntityResolved) return TError(kErrOk);
    mEntity = mLoadedEntityID ? FindEntity(mLoadedEntityID) : nullptr;
    mEntityResolved = true;
    return TError(kErrOk);
}

void TATNAgent::DropCursor() {
    if (!mCursor) return;
    TATNManager* manager = GetATNManager();
    manager->RemoveAgent(this);
    mCursor->Delete();
    mCursor = nullptr;
    manager->RefileAgent(this);
}

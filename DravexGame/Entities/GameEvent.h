#pragma once
// Game events: what happened in the world, named by an event identifier and
// carrying an optional context (a place, two entities or two description
// IDs). Posting hands the event, in a fixed order, to the glossary, the
// local player's message log, the event sounds and the scripts' queue.
//
// The entity context holds counted references. The build is 64-bit, so the
// entity pointers and the entity IDs read from a saved record are kept in
// fields of their own; the saved form is the text record alone.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

template <class T>
class TCVar;
class TEntity;
class TEntityDescription;
class TIOAdapter;

struct TEventID {
    uint32_t mID = 0;
    const char* mName = nullptr; // not owned; for display only

    TEventID() = default;
    // ID = the name hash; a null name gives ID 0 and no name.
    explicit TEventID(const char* name);
    // An explicit ID with a display name (no hashing).
    TEventID(uint32_t id, const char* name) : mID(id), mName(name) {}

    bool operator==(const TEventID& other) const { return mID == other.mID; }
    bool operator!=(const TEventID& other) const { return mID != other.mID; }
};

class TGameEvent : public TBaseAllocator {
public:
    enum TContextType : int32_t {
        ContextNone = 0,
        ContextPosition = 1,
        ContextEntities = 2,
        ContextDescriptions = 3,
        ContextGlossary = 5,
    };

    TGameEvent() = default;
    // Context 0, or 5 when a glossary manager says the event is linked to an
    // entry the player has not seen yet.
    explicit TGameEvent(const TEventID& event);
    TGameEvent(const TEventID& event, const TVector3& position);
    TGameEvent(const TEventID& event, TEntity* first, TEntity* second);
    TGameEvent(const TEventID& event, const TEntityDescription* first, const TEntityDescription* second);
    TGameEvent(const TGameEvent& other);
    TGameEvent& operator=(const TGameEvent& other);
    ~TGameEvent();

    const TEventID& GetEvent() const { return mEvent; }
    int32_t GetContextType() const { return mContextType; }
    const TVector3& GetPosition() const { return mPosition; }

    TEntity* GetContextEntity(int index) const;
    uint32_t GetContextEntityID(int index) const;
    uint32_t GetContextDescriptionID(int index) const;
    bool HasContext() const;
    // Jumps to the event: the camera to its place, the statistics of its
    // entity (a mission opens the world map) or its glossary entry.
    void Show() const;

    // Reads or writes the record: "EventID", "ContextType", then by type
    // "Position", two "EntityID" or two "DescID".
    void Stream(TIOAdapter& adapter);
    // Turns the entity IDs of a loaded entity context into counted
    // references (null for IDs no entity has).
    void PostLoad();

private:
    void CopyPayload(const TGameEvent& other);
    void ReleaseEntities();

    TEventID mEvent;
    int32_t mContextType = ContextNone;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TEntity* mEntities[2] = {nullptr, nullptr};
    uint32_t mLoadedEntityIDs[2] = {0, 0}; // between Stream and PostLoad
    uint32_t mDescriptionIDs[2] = {0, 0};
};

// The posting entry point, a process-wide singleton.
class TGameEventSink {
public:
    void PostGameEvent(const TGameEvent& event);
    // The scripts drop every queued event (the level is being cleared).
    void ClearPendingGameEvents();
};

TGameEventSink* GetGameEventSink();

// Shorthand for GetGameEventSink()->PostGameEvent(event).
void PostGameEvent(const TGameEvent& event);

// The glossary event of a description: "EVENT_GLOSSARY_ENTITY_%05d". The
// name text is kept for the whole run.
TEventID MakeGlossaryEventID(uint32_t descriptionID);

// Logs every event to the message log even when its glossary entries are
// all known.
extern TCVar<bool> DF_LogAllMessages;

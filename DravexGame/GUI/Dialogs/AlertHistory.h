#pragma once
// TAlertHistory: what the local player has been told. The message bar takes
// events from the pending list one at a time into the history (and trims
// the history to its size); the hint-video icon works on the pending hint
// videos; the new-alert pop-up announces the "now available" records in
// turn. Saved with the player after "MessageLogData=" (version 2 written;
// version 1 lacks the hint videos, version 0 the new alerts too).
#include "DravexGame/Entities/GameEvent.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TIOAdapter;

enum NewAlertType : uint32_t {
    NewAlertResearched = 0,
    NewAlertRoom = 1,
    NewAlertObject = 2,
    NewAlertFeature = 3,
    NewAlertMinion = 4,
    NewAlertHenchman = 5,
    // As an argument only: decided from the description's entity type.
    NewAlertFromDescription = 6,
};

struct TAlertHistoryEntry {
    TGameEvent mEvent;
    bool mVisited = false;
};

struct TNewAlert {
    uint32_t Type = 0;
    uint32_t DescID = 0;
};

class TAlertHistory : public TBaseAllocator {
public:
    // The version the player writes.
    static constexpr int32_t kStreamVersion = 2;
    // No real record comes near this many elements in one list; a count
    // above it can only come from a damaged file.
    static constexpr uint32_t kMaxStreamedCount = 1u << 20;

    // Only events that have a text in the string table wait to be shown.
    void AddPendingEvent(const TGameEvent& event);
    void AddNewAlert(uint32_t type, uint32_t descriptionID);
    void AppendHistoryEntry(const TAlertHistoryEntry& entry) { m_history.push_back(entry); }
    void AppendPendingEvent(const TGameEvent& event) { m_pending.push_back(event); }
    bool HasPendingMessages() const { return !m_pending.empty(); }

    // Reads or writes the whole record; a count beyond any real one fails
    // the read with the file and line reported.
    TError Stream(TIOAdapter& adapter, int32_t version);
    // Turns the saved entity IDs of loaded events into references.
    void RestoreEntityReferences();
    void Clear();

    TLibList<TAlertHistoryEntry> m_history;
    TLibList<TGameEvent> m_pending;
    TLibVector<uint32_t> m_pendingHintVids;
    TLibList<TNewAlert> m_newAlerts;
};

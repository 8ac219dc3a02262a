/*
 * Keeps four lists of what the player has been or will be told, and streams them to and from a
 * save. One Stream routine serves both directions, so the order of its calls is the file format.
 * StreamList handles a count followed by the elements, and a failure in one list stops those after
 * it. After a load, RestoreEntityReferences has to run before the events' entities are used.
 */
#include "DravexGame/GUI/Dialogs/AlertHistory.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/StringTable.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

#include <cstdio>

namespace {

// The first matching kind wins; a description that matches none of the four counts as a feature.
// An unknown ID is tested as type -1.
uint32_t AlertTypeOf(uint32_t descriptionID) {
    const TEntityDescription* description = FindEntityDescription(descriptionID);
    int32_t type = description ? description->GetEntityType() : -1;
    if (IsKindOfType(type, ET_Henchman)) return NewAlertHenchman;
    if (IsKindOfType(type, ET_Minion)) return NewAlertMinion;
    if (IsKindOfType(type, ET_Room)) return NewAlertRoom;
    if (IsKindOfType(type, ET_Object)) return NewAlertObject;
    return NewAlertFeature;
}

// Streams a list's count; on reading, a count over the bound is a damaged
// record, reported with its file and line.
bool StreamCount(TIOAdapter& adapter, uint32_t& count, const char* name) {
    adapter.StreamUnsignedInt(count, name);
    if (adapter.IsBad()) return false;
    // The bound applies to reading alone: a count of 1048576 is accepted, 1048577 is refused
    // before anything is allocated for it.
    if (adapter.GetWriting() || count <= TAlertHistory::kMaxStreamedCount) return true;
    char what[128];
    std::snprintf(what, sizeof(what), "%s count %u is out of range", name, unsigned(count));
    ReportFileError(adapter.GetFileName().GetData(), adapter.GetLineNumber(), what);
    adapter.SetBad();
    return false;
}

// Writes each element, or appends count elements and reads each in place.
template <class TList, class TFunction>
bool StreamList(TIOAdapter& adapter, TList& list, const char* name, TFunction streamOne) {
    uint32_t count = uint32_t(list.size());
    if (!StreamCount(adapter, count, name)) return false;
    if (adapter.GetWriting()) {
        for (auto& element : list) streamOne(element);
        return !adapter.IsBad();
    }
    // Reading replaces the old contents. If it fails part way, the elements read so far stay in
    // the list, including the one being read.
    list.clear();
    for (uint32_t i = 0; i < count && !adapter.IsBad(); ++i) {
        list.emplace_back();
        streamOne(list.back());
    }
    return !adapter.IsBad();
}

} // namespace

void TAlertHistory::AddPendingEvent(const TGameEvent& event) {
    if (FindString(GetStringTable(), event.GetEvent().mID)) m_pending.push_back(event);
}

void TAlertHistory::AddNewAlert(uint32_t type, uint32_t descriptionID) {
    if (type == NewAlertFromDescription) type = AlertTypeOf(descriptionID);
    m_newAlerts.push_back({type, descriptionID});
}

TError TAlertHistory::Stream(TIOAdapter& adapter, int32_t version) {
    // The order is fixed by the format: history, pending events, hint videos, new alerts. A list
    // that the given version lacks is left as it was, not emptied.
    bool ok = StreamList(adapter, m_history, "m_history", [&](TAlertHistoryEntry& entry) {
        entry.mEvent.Stream(adapter);
        adapter.StreamBool(entry.mVisited, "Visited");
    });
    ok = ok && StreamList(adapter, m_pending, "m_pending", [&](TGameEvent& event) { event.Stream(adapter); });
    if (ok && version >= 2)
        ok = StreamList(adapter, m_pendingHintVids, "m_pendingHintVids",
                        [&](uint32_t& id) { adapter.StreamUnsignedInt(id, "Value"); });
    if (ok && version >= 1)
        ok = StreamList(adapter, m_newAlerts, "m_newAlerts", [&](TNewAlert& alert) {
            adapter.StreamUnsignedInt(alert.Type, "Type");
            adapter.StreamUnsignedInt(alert.DescID, "DescID");
        });
    return TError(ok ? kErrOk : kErrFail);
}

void TAlertHistory::RestoreEntityReferences() {
    for (TAlertHistoryEntry& entry : m_history) entry.mEvent.PostLoad();
    for (TGameEvent& event : m_pending) event.PostLoad();
}

void TAlertHistory::Clear() {
    m_history.clear();
    m_pending.clear();
    m_pendingHintVids.clear();
    m_newAlerts.clear();
}

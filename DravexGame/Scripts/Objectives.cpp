/*
 * Keeps a player's objectives as a flat vector linked by parent IDs, beside a static table of
 * details read from a text file. A status change enters through SetStatus, which edits the vector,
 * posts game events and then runs OnAvailable or OnCompleted; these may request a save, show
 * feedback or push the game-ending state. StreamEntries reads or writes the same vector without
 * posting any of those events. Lookups in the details table load it when it is empty and need it
 * sorted by ID.
 */
#include "DravexGame/Scripts/Objectives.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/GameEndingState.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// How long the game-ending state counts down before it leaves the game.
constexpr float kGameEndingCountdown = 10.0f;
// Leaving the game-ending state in this mode returns to the front end.
constexpr int32_t kGameEndingToFrontEnd = 1;

bool IsEndObjective(uint32_t id) {
    TGameConfig* config = GetGameConfig();
    if (!config) return false;
    const TLibVector<uint32_t>& ends = config->EndObjectives;
    return std::find(ends.begin(), ends.end(), id) != ends.end();
}

// A missing configuration counts as a pending change, so OnCompleted pushes no ending state
// without one.
bool IsStateChangePending() {
    TGameConfig* config = GetGameConfig();
    return !config || config->RequestedState != config->State;
}

} // namespace

const TString& TObjective::GetText() const { return LookupString(GetStringTable(), mID); }

// A linear scan in which the first match wins. SetStatus appends an ID just when this finds none,
// but a streamed list is not checked for duplicates.
int32_t TObjectiveList::FindIndex(uint32_t id) const {
    for (size_t i = 0; i < mObjectives.size(); ++i)
        if (mObjectives[i].mID == id) return int32_t(i);
    return -1;
}

int32_t TObjectiveList::GetStatus(uint32_t id) const {
    int32_t index = FindIndex(id);
    return index < 0 ? ObjectiveNone : mObjectives[size_t(index)].mStatus;
}

void TObjectiveList::Clear() {
    mObjectives.clear();
    mNewObjectives = false;
}

// Marks the objective, then every objective whose parent is marked, until
// nothing more joins: the records may stand in any order, and a loop in the
// parent links ends the search.
void TObjectiveList::RemoveSubtree(size_t index) {
    // Flags mark records by index, the set holds their IDs, since children name a parent by ID.
    // Removing 1 from the records 3 (parent 2), 2 (parent 1), 1 (parent 0): the first pass skips 3
    // and marks 2, the second marks 3, the third adds nothing and ends the loop.
    TLibVector<bool> removed(mObjectives.size(), false);
    TLibSet<uint32_t> removedIDs;
    removed[index] = true;
    removedIDs.insert(mObjectives[index].mID);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < mObjectives.size(); ++i) {
            const TObjective& objective = mObjectives[i];
            // Parent ID 0 means no parent, so it must never match, whatever IDs were removed.
            if (removed[i] || objective.mParentID == 0 || !removedIDs.count(objective.mParentID)) continue;
            removed[i] = true;
            // Another pass is needed only for an ID that is new to the set; a second record with a
            // known ID opens up no further children.
            grew = removedIDs.insert(objective.mID).second || grew;
        }
    }
    // Compacts in place and keeps the order. The write index never passes the read index, so no
    // record is overwritten before it has been looked at; the resize then cuts the leftover tail.
    size_t kept = 0;
    for (size_t i = 0; i < mObjectives.size(); ++i)
        if (!removed[i]) mObjectives[kept++] = mObjectives[i];
    mObjectives.resize(kept);
}

int32_t TObjectiveList::Depth(const TObjective& objective) const {
    int32_t depth = 0;
    const TObjective* step = &objective;
    // The cap of 2 also ends a loop in the parent links: two records that name each other give
    // depth 2.
    while (depth < 2 && step->mParentID != 0) {
        int32_t parent = FindIndex(step->mParentID);
        // A parent that is not in the list ends the walk, so an objective whose parent is absent
        // has depth 0 and counts as primary.
        if (parent < 0) break;
        step = &mObjectives[size_t(parent)];
        ++depth;
    }
    return depth;
}

void TObjectiveList::SetStatus(uint32_t id, int32_t status, uint32_t parentID) {
    int32_t index = FindIndex(id);
    if (status == ObjectiveNone) {
        if (index >= 0) RemoveSubtree(size_t(index));
        return;
    }
    // An existing record keeps its parent; parentID is used just for a new one. The old status is
    // not compared, so setting the same status again posts its events again.
    if (index >= 0) {
        mObjectives[size_t(index)].mStatus = status;
    } else {
        mObjectives.push_back(TObjective{id, parentID, status});
        index = int32_t(mObjectives.size() - 1);
    }
    // The record is changed before the events are posted, so code that reacts to them finds the
    // new status in the list.
    if (status == ObjectiveAvailable) PostGameEvent(TGameEvent(EVENT_OBJECTIVE_AVAILABLE));
    if (status == ObjectiveCompleted) PostGameEvent(TGameEvent(EVENT_OBJECTIVE_COMPLETED));
    if (status == ObjectiveAvailable) OnAvailable(id);
    // A copy: the events above may reach code that changes the list.
    if (status == ObjectiveCompleted) OnCompleted(TObjective(mObjectives[size_t(index)]));
}

void TObjectiveList::OnAvailable(uint32_t id) {
    TString saveName;
    // An objective without details or without a save text requests no save, but it still raises
    // the new-objectives flag.
    if (GetObjectiveSaveFile(id, saveName)) RequestSave(saveName.GetData());
    mNewObjectives = true;
}

void TObjectiveList::OnCompleted(const TObjective& objective) {
    bool secondary = Depth(objective) != 0;
    PostGameEvent(TGameEvent(secondary ? EVENT_SECONDARY_OBJECTIVE_COMPLETED : EVENT_PRIMARY_OBJECTIVE_COMPLETED));
    SetObjectiveFeedbackVisible(secondary);
    // The ending state is not pushed while the configuration already requests a state other than
    // the current one.
    if (!IsEndObjective(objective.mID) || IsStateChangePending()) return;
    if (TWorldGuiController* controller = GetGameSession()->GetGuiController())
        PushGameEndingState(controller, kGameEndingToFrontEnd, kGameEndingCountdown);
}

TError TObjectiveList::Stream(TIOAdapter& adapter) {
    uint32_t count = uint32_t(mObjectives.size());
    // When writing, the count goes out as it is; when reading, the streamed value replaces it and
    // StreamEntries sizes the list from it.
    adapter.StreamUnsignedInt(count, "m_objectives");
    if (adapter.IsBad()) return TError(kErrFail);
    return StreamEntries(adapter, count);
}

TError TObjectiveList::StreamEntries(TIOAdapter& adapter, uint32_t count) {
    if (!adapter.GetWriting()) {
        // Checked before the resize, so that a broken count cannot claim a huge block of memory:
        // 65536 still passes, 65537 fails. Writing skips the check.
        if (count > kMaxStreamedObjectives) {
            char what[96];
            std::snprintf(what, sizeof(what), "objective count %u is out of range", unsigned(count));
            // The text reader stands on the line after the count by now.
            int line = adapter.GetTextInput() ? adapter.GetLineNumber() - 1 : 0;
            ReportFileError(adapter.GetFileName().GetData(), line, what);
            adapter.SetBad();
            return TError(kErrFail);
        }
        mObjectives.resize(count);
    }
    for (TObjective& objective : mObjectives) {
        adapter.StreamLong(objective.mID, "m_id");
        adapter.StreamLong(objective.mParentID, "m_parentID");
        adapter.StreamInt(objective.mStatus, "m_status");
    }
    adapter.StreamBool(mNewObjectives, "m_bNewObjectives");
    // Single entries are not tested in the loop; a failure at any of them shows here in the
    // adapter's state, and the list may then be partly filled.
    return adapter.IsBad() ? TError(kErrFail) : TError(kErrOk);
}

int32_t GetLocalObjectiveStatus(uint32_t objectiveID) {
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    TObjectiveList* objectives = player ? player->GetObjectives() : nullptr;
    return objectives ? objectives->GetStatus(objectiveID) : ObjectiveNone;
}

// --- Objective details ---

namespace {

struct TObjectiveDetails {
    uint32_t mID;
    TString mName;
    TString mLinkFile;
    bool mOptional;
};

TLibVector<TObjectiveDetails>& DetailsTable() {
    static TLibVector<TObjectiveDetails> table;
    return table;
}

// The next word of the line from the position, moving it past the word.
TString NextWord(const char*& text) {
    static const char* const kSeparators = " \t\r\n";
    // At the end of the line both spans are zero: the word is empty and the position stays on the
    // terminator, so further calls keep giving empty words. A short line therefore leaves its
    // later fields empty.
    text += std::strspn(text, kSeparators);
    size_t length = std::strcspn(text, kSeparators);
    std::string word(text, length);
    text += length;
    return TString(word.c_str());
}

// The pointer leads into the table's storage and holds only until the table is loaded again or
// cleared.
const TObjectiveDetails* FindDetails(uint32_t id) {
    if (DetailsTable().empty()) LoadObjectiveDetails();
    const TLibVector<TObjectiveDetails>& table = DetailsTable();
    auto found = std::lower_bound(table.begin(), table.end(), id,
                                  [](const TObjectiveDetails& entry, uint32_t key) { return entry.mID < key; });
    // The search gives the first entry not below the ID, which may be a larger one: with entries
    // 10 and 20, looking for 15 lands on 20 and must give null.
    return found != table.end() && found->mID == id ? &*found : nullptr;
}

// The result points into the table or at the fallback, so both callers copy it into a TString at
// once.
const char* LinkFileOr(uint32_t id, const char* fallback) {
    const TObjectiveDetails* details = FindDetails(id);
    return details && !details->mLinkFile.IsEmpty() ? details->mLinkFile.GetData() : fallback;
}

} // namespace

TString GetObjectiveLinkFile(uint32_t id) { return LinkFileOr(id, "link_mode.xml"); }

TString GetObjectiveLinkOrMissing(uint32_t id) { return LinkFileOr(id, "<MISSING>"); }

bool GetObjectiveSaveFile(uint32_t id, TString& out) {
    const TObjectiveDetails* details = FindDetails(id);
    if (!details) return false;
    TString key = details->mName;
    // An objective named "DIG" looks up the string "DIG_SAVEFILE". The output stays untouched when
    // the lookup fails.
    key.Append("_SAVEFILE");
    const TString* text = FindString(GetStringTable(), TResource::StrToID(key.GetData()));
    if (!text) return false;
    out = *text;
    return true;
}

bool IsObjectiveOptional(uint32_t id) {
    const TObjectiveDetails* details = FindDetails(id);
    return details && details->mOptional;
}

void LoadObjectiveDetails() {
    TLibVector<char*> lines;
    if (!ReadTextLines("ObjectiveDetails.ini", lines)) return;
    TLibVector<TObjectiveDetails>& table = DetailsTable();
    for (char* line : lines) {
        const char* next = line;
        TString name = NextWord(next);
        TString linkFile = NextWord(next);
        TString third = NextWord(next);
        // A blank line gives an empty name and adds no entry.
        if (!name.IsEmpty())
            table.push_back(
                {TResource::StrToID(name.GetData()), name, linkFile, third.Compare("optional", false) == 0});
        // The words above are copies, so the line can be released here; this must also happen for
        // lines that added nothing.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    }
    // FindDetails searches by halves and needs this order. The stable sort keeps entries of equal
    // ID in their order of arrival, so the earliest one is found.
    std::stable_sort(table.begin(), table.end(),
                     [](const TObjectiveDetails& a, const TObjectiveDetails& b) { return a.mID < b.mID; });
}

// An empty table is what makes FindDetails load, so the next lookup reads the file again.
void ClearObjectiveDetails() { DetailsTable().clear(); }

#pragma once
// The players' objectives and the objective details table.
//
// Each full player owns a TObjectiveList. Objectives form a tree through
// their parent IDs: one without a parent is primary, any other secondary.
// Status 0 none, 1 available, 2 completed. Making an objective available or
// completing it posts its game events and drives the head-up display's
// objectives feedback; completing one of the configuration's end objectives
// starts the end of the game.
//
// The list's level-file block (inside the player's record), through a
// TIOAdapter: "m_objectives" (the count), then per objective "m_id",
// "m_parentID", "m_status", then "m_bNewObjectives".
//
// The details table comes from "ObjectiveDetails.ini", one objective a line:
// its name, its link file and an optional word "optional" (any case). It is
// read on the first lookup and kept for the run.
//
// Game thread only.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TIOAdapter;

enum TObjectiveStatus : int32_t { ObjectiveNone = 0, ObjectiveAvailable = 1, ObjectiveCompleted = 2 };

struct TObjective {
    uint32_t mID = 0;       // StrToID of the objective's name; its text's string ID
    uint32_t mParentID = 0; // 0 for a primary objective
    int32_t mStatus = ObjectiveNone;

    // The string table's text of the ID (its default text when missing).
    const TString& GetText() const;
};

class TObjectiveList : public TBaseAllocator {
public:
    // A longer list in a record is a broken record.
    static constexpr uint32_t kMaxStreamedObjectives = 65536;

    TObjectiveList() = default;

    // Status 0 removes the objective with its whole subtree; any other
    // status sets it (appending the objective when it is new) and tells the
    // game.
    void SetStatus(uint32_t id, int32_t status, uint32_t parentID);
    // The status of the first objective with the ID, 0 without one.
    int32_t GetStatus(uint32_t id) const;
    void Clear();

    bool HasNewObjectives() const { return mNewObjectives; }
    void ClearNewObjectives() { mNewObjectives = false; }
    const TLibVector<TObjective>& GetObjectives() const { return mObjectives; }

    // Reads or writes the block; a failure when the stream went bad or
    // names an impossible count (reported with the file and line).
    TError Stream(TIOAdapter& adapter);
    // The block after its count, which the caller has read already.
    TError StreamEntries(TIOAdapter& adapter, uint32_t count);

private:
    int32_t FindIndex(uint32_t id) const;
    void RemoveSubtree(size_t index);
    // 0 for a primary objective, 1 for its children, 2 for anything deeper.
    int32_t Depth(const TObjective& objective) const;
    void OnAvailable(uint32_t id);
    void OnCompleted(const TObjective& objective);

    TLibVector<TObjective> mObjectives;
    bool mNewObjectives = false;
};

// The local player's status of the objective (0 without a local player).
int32_t GetLocalObjectiveStatus(uint32_t objectiveID);

// --- Objective details ---

// The objective's link file; "link_mode.xml" when it has none.
TString GetObjectiveLinkFile(uint32_t id);
// The same; "<MISSING>" when it has none.
TString GetObjectiveLinkOrMissing(uint32_t id);
// The string table's text under the objective's name followed by
// "_SAVEFILE"; false when the objective or the text is missing.
bool GetObjectiveSaveFile(uint32_t id, TString& out);
bool IsObjectiveOptional(uint32_t id);
// Reads "ObjectiveDetails.ini" into the table; a missing file leaves it
// empty and the next lookup tries again.
void LoadObjectiveDetails();
// Forgets the table (tests; a changed file).
void ClearObjectiveDetails();

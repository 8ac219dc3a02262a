/*
 * Groups grid areas that can reach one another at an access level into sets, with a separate list
 * of sets for each level. An area's mAccessSets entry and the set's mAreas refer to each other,
 * and the table's functions change both sides together. AddAreas puts new areas into a neighbour's
 * set or a fresh one, then MergeSets fuses the sets that the new areas connect; RemoveAreas
 * deletes the whole sets it touches. The console commands at the end choose the debug level and
 * check the sets for missing or double membership.
 */
#include "DravexGame/World/AccessSets.h"

#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

int gActiveAccessLevel = 0;

// The set must be in the list: otherwise std::find returns end(), which erase must not be given.
// The areas' pointers to the set have to be cleared or redirected first, because this leaves them
// alone.
void DeleteSet(TAccessSet* set, std::vector<TAccessSet*>& list) {
    list.erase(std::find(list.begin(), list.end(), set));
    delete set;
}

} // namespace

int GetActiveAccessLevel() { return gActiveAccessLevel; }
void SetActiveAccessLevel(int level) { gActiveAccessLevel = level; }

// Squared distances in the x/y plane order the areas as true distances would, without a square
// root. A null best marks the first candidate, so an area at distance 0 needs no special case. On
// a tie the area that comes first in the set's order stays.
TGridArea* TAccessSet::FindNearestAreaWithFreeTile(const TVector3& position) const {
    TGridArea* best = nullptr;
    float bestDistance = 0.0f;
    for (TGridArea* area : mAreas) {
        if (!area->PickFreeTile(1)) continue;
        float dx = area->mCentre.x - position.x, dy = area->mCentre.y - position.y;
        float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = area;
            bestDistance = distance;
        }
    }
    return best;
}

TAccessSetTable::~TAccessSetTable() {
    for (auto& list : mSets) {
        for (TAccessSet* set : list) {
            // The areas may outlive the table, so their pointers to this set are nulled before it
            // is deleted. The areas must still exist at this point, since the loop writes to them.
            for (TGridArea* area : set->mAreas)
                for (TAccessSet*& pointer : area->mAccessSets)
                    if (pointer == set) pointer = nullptr;
            delete set;
        }
        list.clear();
    }
}

// An area that already has a set at a level is passed over there, so listing it twice does no
// harm. Example: with two new areas A and B linked both ways and no set nearby, A gets a new set
// and B then finds that set through A.
void TAccessSetTable::AddAreas(const std::vector<TGridArea*>& areas) {
    for (int level = 0; level < kLevels; ++level) {
        for (TGridArea* area : areas) {
            if (area->mAccessSets[level]) continue;
            TAccessSet* set = nullptr;
            for (int i = 0; i < area->GetNeighbourCount() && !set; ++i) {
                TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, level);
                if (neighbour) set = neighbour->mAccessSets[level];
            }
            if (!set) {
                set = new TAccessSet(&mSets[level]);
                mSets[level].push_back(set);
            }
            set->mAreas.insert(area);
            area->mAccessSets[level] = set;
        }
        // An area takes the set of the first neighbour that has one, though it may touch several
        // sets. They are fused here, once every listed area has a set, which MergeSets relies on.
        MergeSets(areas, level);
    }
}

// The listed area's set absorbs the neighbour's. The scan starts over after each merge, because
// the pointers it compares have changed, and ends with a full pass that finds no foreign set next
// to a listed area. Each merge deletes one set, so the loop must end.
void TAccessSetTable::MergeSets(const std::vector<TGridArea*>& areas, int level) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (TGridArea* area : areas) {
            TAccessSet* set = area->mAccessSets[level];
            for (int i = 0; i < area->GetNeighbourCount() && !merged; ++i) {
                TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, level);
                if (!neighbour || !neighbour->mAccessSets[level] || neighbour->mAccessSets[level] == set) continue;
                TAccessSet* other = neighbour->mAccessSets[level];
                for (TGridArea* moved : other->mAreas) {
                    moved->mAccessSets[level] = set;
                    set->mAreas.insert(moved);
                }
                // By now the absorbed set's members point to the surviving set, so nothing in them
                // refers to the one being deleted.
                DeleteSet(other, mSets[level]);
                merged = true;
            }
            if (merged) break;
        }
    }
}

// Members that are not in the list lose their set too and stay without one at that level until
// AddAreas is given them. The null test skips a listed area whose set went with an earlier area of
// the list.
void TAccessSetTable::RemoveAreas(const std::vector<TGridArea*>& areas) {
    for (int level = 0; level < kLevels; ++level)
        for (TGridArea* area : areas) {
            TAccessSet* set = area->mAccessSets[level];
            if (!set) continue;
            for (TGridArea* member : set->mAreas) member->mAccessSets[level] = nullptr;
            DeleteSet(set, mSets[level]);
        }
}

// --- Console ---

namespace {

// The access level a command names, 0 to 2; -1, reported, for anything else.
int ReadAccessLevel(const TCCmd::TText& arguments) {
    int level = -1;
    if (!arguments.ReadNextNumber(&level, nullptr, 0) || level < 0 || level >= TAccessSetTable::kLevels) {
        ConsolePrint("Invalid Access Level");
        return -1;
    }
    return level;
}

void SetAccess(const TCCmd::TText& arguments) {
    const int level = ReadAccessLevel(arguments);
    if (level < 0) return;
    SetActiveAccessLevel(level);
    ConsolePrint(TCCmd::TText().SPrintf("Access level %d now active", level).GetData());
}

// Every tile listed by two areas of one room; the area total.
int ReportOverlappingAreas() {
    ConsolePrint("Checking that no subrooms overlap");
    int total = 0;
    bool overlap = false;
    for (TEntRoom* room : GetAllRooms()) {
        const std::vector<TGridArea*>& areas = room->GetSubRooms();
        total += int(areas.size());
        for (TGridArea* first : areas)
            for (TGridArea* second : areas) {
                // Pairs are compared in both orders, so a tile shared by two areas is printed
                // twice.
                if (first == second) continue;
                for (TGridTile* tile : first->mTiles) {
                    if (std::find(second->mTiles.begin(), second->mTiles.end(), tile) == second->mTiles.end()) continue;
                    overlap = true;
                    ConsolePrint(TCCmd::TText()
                                     .SPrintf("Error, tile %.0f %.0f exists in sub %.0f %.0f and %.0f %.0f",
                                              double(tile->mCentre.x), double(tile->mCentre.y),
                                              double(first->mCentre.x), double(first->mCentre.y),
                                              double(second->mCentre.x), double(second->mCentre.y))
                                     .GetData());
                }
            }
    }
    if (!overlap) ConsolePrint("Success! No Subrooms overlapped");
    return total;
}

// Reads the sets without changing them. An area held by two sets is reported once from each of
// them.
void TestAccess(const TCCmd::TText& arguments) {
    const int level = ReadAccessLevel(arguments);
    if (level < 0) return;
    const int total = ReportOverlappingAreas();
    const std::vector<TAccessSet*>& sets = GetWorldGrid().GetAccessSetTable().GetSetList(level);
    ConsolePrint(
        TCCmd::TText()
            .SPrintf("This access level has %d sets. Total subroom count for world = %d", int(sets.size()), total)
            .GetData());
    bool duplicate = false;
    for (TAccessSet* set : sets) {
        if (set->mAreas.empty()) {
            ConsolePrint("Error - Access Set with 0 subrooms!!!!");
            continue;
        }
        const TVector3& first = (*set->mAreas.begin())->mCentre;
        ConsolePrint(TCCmd::TText()
                         .SPrintf("Testing Access Set with %d subrooms - coords %.0f %.0f", int(set->mAreas.size()),
                                  double(first.x), double(first.y))
                         .GetData());
        for (TGridArea* area : set->mAreas)
            for (TAccessSet* other : sets) {
                if (other == set || !other->mAreas.count(area)) continue;
                duplicate = true;
                ConsolePrint(TCCmd::TText()
                                 .SPrintf("SubRoom with coords %d %d is in at least two sets", int(area->mCentre.x),
                                          int(area->mCentre.y))
                                 .GetData());
            }
    }
    if (!duplicate) ConsolePrint("Success! No Subrooms existed in duplicate sets");
}

TGameCommand SetAccessCommand("SetAccess", "Sets the debug access level. Syntax: SetAccess <AccessLevel>", SetAccess);
TGameCommand TestAccessCommand("TestAccess", "Tests the access level. Syntax: TestAccess <AccessLevel>", TestAccess);

} // namespace

#pragma once
// What the game does in a frame, written as text so that two runs of the
// same frames can be compared line by line: one line per entity (its ID,
// class, tile and position to the centimetre, health and scales, the
// in-game, dead and unconscious flags, its order's type and stage and the
// type of the action at the head of its queue), one per player (money,
// evil points, notoriety, research), the rooms' and construction sites'
// own fields on their entity lines, one line for each player's objectives
// and one for the game clock's pause.
//
// A line is "<frame> <key> <field>=<value> ..."; keys are unique within a
// frame: "E<id>" for an entity the level file kept at the branch point,
// "G<description>@<x,y,z>#n"
// for one a load makes afresh, "N<description>#n" for one made since the
// branch point, "P<index>", "O<index>" and "C".
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace playcheck {

// The IDs of the entities the level file keeps, now: at the branch point,
// those a save wrote with their IDs.
std::set<uint32_t> KeptEntityIDs();
// The digest lines of the game as it is now, for frame `frame`. Entities
// from `firstNewID` on were made since the branch point; `kept` are those
// the branch's save wrote.
void WriteFrameDigest(std::ostream& out, int frame, uint32_t firstNewID, const std::set<uint32_t>& kept);

// A field two runs may differ in, and why: the entities of a class (the
// start of the "class=" value, "" for any key) and the field ("present"
// for an entity that one run has and the other has not). With head
// actions given (" 0 1 2 "), only for an entity whose head action at the
// branch point is one of them.
struct TExclusion {
    const char* mClass;
    const char* mField;
    const char* mHeadActions;
    const char* mReason;
};
const std::vector<TExclusion>& GetExclusions();

// The first difference between two digest files, frame by frame (the
// frames both reached). Empty when they agree; otherwise a line naming the
// frame, the key (with the entity's class) and the field with both values.
std::string FirstDigestDifference(const std::string& pathA, const std::string& pathB, int* frameOut = nullptr);

} // namespace playcheck

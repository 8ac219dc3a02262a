#pragma once
// Small tests the building and object orders share: who may do the work,
// where a minion stands, and distances in the ground plane.
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <initializer_list>

class TAsciiOutFilter;
class TEntMinion;
class TEntScenery;
class TGridTile;

// The tile a minion stands on: the one under it, or the nearest free tile
// within 2 when that one is solid; null for none.
TGridTile* FindStandingTile(const TEntMinion* minion);
// Henchmen never do this work, and of the minions only the listed types.
bool IsMinionOfType(const TEntMinion* minion, std::initializer_list<int32_t> typeIndexes);

inline float GroundDistanceSquared(const TVector3& a, const TVector3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
// A walk has ended at a point when the minion is within 0.01 of it.
inline bool IsWithinArrivalRadius(const TVector3& position, const TVector3& point) {
    return GroundDistanceSquared(position, point) <= 0.01f * 0.01f;
}

// Whether any footprint tile is planned for a room or walled.
bool IsFootprintRestricted(TEntScenery* piece);

// The common wait of the builders at a blocked footprint: the first call
// starts the wait; after 11 seconds the minion walks off 8 random steps and
// the order is to let it go. Returns true when the minion gives up.
struct TBuildAreaWait {
    bool mWaiting = false;
    TTime mStarted{0};
    // Set by Read once "WaitStarted=" was read: the milliseconds leave
    // the start as it is.
    bool mStartReadExactly = false;
    bool GiveUp(TEntMinion* minion);
    // "WaitingForBuildAreaToClear=" and, only while waiting (or always),
    // "TimeWaitStarted=" as milliseconds relative to now; while waiting, when
    // they drop a fraction of one, also "WaitStarted=", the start's age to
    // the microsecond (a record without it keeps the milliseconds).
    void Save(TAsciiOutFilter& out, bool alwaysWriteTime) const;
    // One of the three keys of the line just matched (0 the flag, 1 the
    // milliseconds, 2 the exact age).
    void Read(int key);
};

class TEntObject;
class TMinionOrder;

// Whether the object still holds the order as its build, move or delete
// order: one it cancelled is no longer its own.
bool HeldByObject(const TMinionOrder* order, const TEntObject* object);

// A crate carrier of the type walks to the approach tile beside the object
// and turns to it; the tile's centre becomes the build point. False when it
// carries no such crate or no tile can be reached.
bool QueueWalkBesideObject(TEntMinion* minion, TEntObject* object, int32_t crateType, TVector3& buildPoint);

// At the build point the footprint is waited for; clear, the object goes to
// status 4 and the minion puts the crate down and unpacks it into the object.
enum TUnpackStep { kUnpackLeave, kUnpackWaiting, kUnpackQueued };
TUnpackStep StepUnpackCrate(TEntMinion* minion, TEntObject* object, int32_t crateType, const TVector3& buildPoint,
                            TBuildAreaWait& wait, bool& failAfterCurrentActions);

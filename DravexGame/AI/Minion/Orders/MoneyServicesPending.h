#pragma once
// The least of the strong rooms, depots and briefcases that the building
// orders call until the money classes are in: which strong room pays a sum,
// which depot is nearest, and what a briefcase holds. Tests script the
// strong room's answer.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntItem;

// The strong room that can hand out the sum to someone at the position with
// the access level; null when none can. The least form answers the strong
// room set by SetStrongRoomForWithdrawalPending when the sum is at most its
// limit.
TEntity* FindStrongRoomForWithdrawalPending(int32_t amount, const TVector3& position, int accessLevel);
void SetStrongRoomForWithdrawalPending(TEntity* strongRoom, int32_t limit);

// The registered depot whose entry point is nearest the position, with that
// entry point; false when no depot is registered.
bool FindNearestDepotPending(const TVector3& position, TEntity*& depot, TVector3& entryPoint);

// The money a briefcase holds (its item data).
int32_t GetBriefcaseMoney(const TEntItem* briefcase);

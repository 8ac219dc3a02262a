/*
 * Simple answers to the money questions of the building orders: a scripted strong room, a search
 * over the registered depots and a briefcase's item data.
 */
#include "DravexGame/AI/Minion/Orders/MoneyServicesPending.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/World/RouteServicesPending.h"

namespace {

struct TStrongRoomAnswer {
    TEntity* mStrongRoom = nullptr;
    int32_t mLimit = 0;
};

// One answer is shared by all callers; until it is set, withdrawals find no strong room.
TStrongRoomAnswer& Answer() {
    static TStrongRoomAnswer answer;
    return answer;
}

} // namespace

TEntity* FindStrongRoomForWithdrawalPending(int32_t amount, const TVector3&, int) {
    // The limit is inclusive: with 500, a sum of 500 succeeds and 501 gives null.
    return amount <= Answer().mLimit ? Answer().mStrongRoom : nullptr;
}

void SetStrongRoomForWithdrawalPending(TEntity* strongRoom, int32_t limit) { Answer() = {strongRoom, limit}; }

bool FindNearestDepotPending(const TVector3& position, TEntity*& depot, TVector3& entryPoint) {
    float best = 0.0f;
    bool found = false;
    for (const TDepotPoint& point : GetDepotPoints()) {
        if (!point.mActive) continue;
        float dx = point.mApproach.x - position.x, dy = point.mApproach.y - position.y;
        float dz = point.mApproach.z - position.z;
        float distance = dx * dx + dy * dy + dz * dz;
        // On a tie the earlier depot stays. If none is active, both outputs are left untouched.
        if (found && distance >= best) continue;
        best = distance;
        depot = point.mDepot;
        entryPoint = point.mApproach;
        found = true;
    }
    return found;
}

int32_t GetBriefcaseMoney(const TEntItem* briefcase) { return briefcase ? briefcase->GetItemData() : 0; }

#include "DravexGame/World/BuildRoomOrderPending.h"

#include <map>

namespace {

std::map<uint32_t, TBuildRoomOrder*>& Orders() {
    static std::map<uint32_t, TBuildRoomOrder*> orders;
    return orders;
}
uint32_t gNextOrderID = 1;

} // namespace

TBuildRoomOrder::TBuildRoomOrder(TEntity* site) : mSite(site), mOrderID(gNextOrderID++) { Orders()[mOrderID] = this; }

TBuildRoomOrder::~TBuildRoomOrder() { Orders().erase(mOrderID); }

void TBuildRoomOrder::Release() {
    if (--mRefs == 0) delete this;
}

TBuildRoomOrder* TBuildRoomOrder::FindOrder(uint32_t id) {
    auto found = Orders().find(id);
    return found == Orders().end() ? nullptr : found->second;
}

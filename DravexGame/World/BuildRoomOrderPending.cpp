#include "DravexGame/World/BuildRoomOrderPending.h"

#include "DravexGame/Entities/Entity.h"

#include <map>

namespace {

std::map<uint32_t, TBuildRoomOrder*>& Orders() {
    static std::map<uint32_t, TBuildRoomOrder*> orders;
    return orders;
}
} // namespace

// Orders are not saved yet: an order takes its site's entity ID, so that a
// site's saved "BuildRoomOrderID" names the order its next load makes.
TBuildRoomOrder::TBuildRoomOrder(TEntity* site) : mSite(site), mOrderID(site ? site->GetEntityID() : 0) {
    Orders()[mOrderID] = this;
}

TBuildRoomOrder::~TBuildRoomOrder() {
    auto found = Orders().find(mOrderID);
    if (found != Orders().end() && found->second == this) Orders().erase(found);
}

void TBuildRoomOrder::Release() {
    if (--mRefs == 0) delete this;
}

TBuildRoomOrder* TBuildRoomOrder::FindOrder(uint32_t id) {
    auto found = Orders().find(id);
    return found == Orders().end() ? nullptr : found->second;
}

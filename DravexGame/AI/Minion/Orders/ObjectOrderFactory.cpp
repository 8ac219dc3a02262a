#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/BuildLargeSceneryOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectMaintenanceOrder.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/ObjectsPending.h"

TMinionOrder* CreateObjectOrder(int32_t kind, TEntity* target, int32_t slotIndex) {
    if (!GetMinionOrderManager()) return nullptr;
    if (kind == PendingBuildLargeScenery) {
        auto* scenery = dynamic_cast<TEntLargeScenery*>(target);
        return scenery ? new TBuildLargeSceneryOrder(scenery) : nullptr;
    }
    auto* object = dynamic_cast<TEntObject*>(target);
    if (!object) return nullptr;
    switch (kind) {
    case PendingBuildObject: return new TBuildObjectOrder(object);
    case PendingMoveObject: return new TMoveObjectOrder(object);
    case PendingDeleteObject: return new TDeleteObjectOrder(object);
    case PendingObjectMaintenance: return new TObjectMaintenanceOrder(object);
    case PendingObjectInteraction: return new TObjectInteractionOrder(object, slotIndex);
    case PendingTraining: return new TTrainingOrder(object, slotIndex);
    default: return nullptr;
    }
}

int32_t ObjectOrderKindOf(const TMinionOrder* order) {
    switch (order ? order->GetOrderType() : -1) {
    case 1: return PendingBuildLargeScenery;
    case 2: return PendingBuildObject;
    case 10: return PendingMoveObject;
    case 5: return PendingDeleteObject;
    case 31: return PendingObjectMaintenance;
    case 11: return PendingObjectInteraction;
    case 64: return PendingTraining;
    default: return -1;
    }
}

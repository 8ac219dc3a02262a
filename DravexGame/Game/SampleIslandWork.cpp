/*
 * Looks up a worker, a bench and a crate by entity number and queues the worker's whole job in one
 * call: interact, wait, pick up, move, drop. Nothing is stored here; a worker that already has
 * actions is refused, which also stops a second call from doubling work still in progress.
 */
#include "DravexGame/Game/SampleIslandWork.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/World/WorldLayout.h"

#include <cstring>

namespace {

constexpr uint32_t kWorkerID = 501;
constexpr uint32_t kBenchID = 1;
constexpr uint32_t kCrateID = 3;
const TVector3 kCrateDestination(14.0f, 16.0f, 0.0f);

} // namespace

bool QueueSampleIslandWork() {
    if (std::strcmp(GetWorldGrid().GetLayoutName().GetData(), "Island") != 0) return false;
    auto* worker = dynamic_cast<TEntCharacter*>(FindEntity(kWorkerID));
    auto* bench = dynamic_cast<TEntObject*>(FindEntity(kBenchID));
    auto* crate = dynamic_cast<TEntItem*>(FindEntity(kCrateID));
    // QueueInteract stands last because it changes the worker: it is reached only when the other
    // tests pass, and its failure leaves the crate actions unqueued.
    if (!worker || !bench || !crate || worker->HasActions() || !worker->QueueInteract(bench, 0)) return false;
    // Interact hands the worker over at once; the slot's network runs on, so
    // the crate waits a second beyond it.
    worker->QueueAction(new TCEntityActionWait(kStandInSlotNetworkRun + TTime::MakeSecondsFromInt(1)), 0);
    worker->QueueAction(new TCEntityActionPickUpItem(crate), 0);
    worker->QueueAction(new TCEntityActionMoveTo(kCrateDestination, 0.0f), 0);
    worker->QueueAction(new TCEntityActionDropItem(crate), 0);
    return true;
}

/*
 * Demolishes a room once its worker has been reported out, then ends the task. The room is held by
 * a reference from constructor to destructor, so Process can still ask whether it is active.
 */
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffectPending.h"

#include "DravexGame/World/Room.h"

IMPLEMENT_CLASS_ID(TRoomDeletionEffect)
IMPLEMENT_CLASS_DERIVATION_1(TRoomDeletionEffect, TGameTask, "Visuals/SpecialEffects/RoomDeletionEffectPending")

namespace {

int32_t gCreated = 0;

} // namespace

TRoomDeletionEffect::TRoomDeletionEffect(TEntRoom* room) : mRoom(room) {
    if (mRoom) mRoom->AddRef();
    ++gCreated;
}

TRoomDeletionEffect::~TRoomDeletionEffect() {
    if (mRoom) mRoom->Release();
}

int32_t TRoomDeletionEffect::GetCreatedCount() { return gCreated; }

// A room that is already inactive is not demolished again, but the task finishes all the same.
void TRoomDeletionEffect::Process() {
    if (!mWorkerOut || !mRoom) return;
    if (mRoom->IsActive()) mRoom->Demolish();
    SetFinished();
}

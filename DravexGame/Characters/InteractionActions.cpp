/*
 * Ties a character's queued action to the object or entity it will use. Each action makes its
 * claim when it is built, repeats it in ResolveReferences after loading, and gives it back in its
 * destructor, so an action dropped from the queue before it starts leaves no claim behind.
 * Interact looks its object up by ID whenever it needs it, while UseItem holds entity references.
 * Start hands over to the owner's BeginInteraction or to the target's ReceiveEntity.
 */
#include "DravexGame/Characters/InteractionActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "Platform/Tracewell/Tracewell.h"

// --- Interact ---

TCEntityActionInteract::TCEntityActionInteract(uint32_t objectID, int32_t slotIndex)
    : mObjectID(objectID), mSlotIndex(slotIndex) {
    SetReserved(true);
}

TCEntityActionInteract::~TCEntityActionInteract() { SetReserved(false); }

TInteractionSlot* TCEntityActionInteract::FindSlot() const {
    if (mObjectID == 0) return nullptr;
    auto* object = dynamic_cast<TEntObject*>(FindEntity(mObjectID));
    // The index may come from a saved game, and the default of -1 must fail too, so it is checked
    // against the object's present slot count each time.
    if (!object || mSlotIndex < 0 || mSlotIndex >= object->GetSlotCount()) return nullptr;
    return object->GetInteractionSlot(mSlotIndex);
}

void TCEntityActionInteract::SetReserved(bool reserved) const {
    if (TInteractionSlot* slot = FindSlot()) slot->mReserved = reserved;
}

TError TCEntityActionInteract::ResolveReferences() {
    // Reserved flags are not saved: the loaded action reserves its slot again.
    if (mObjectID != 0 && FindEntity(mObjectID) && !FindSlot())
        TracewellDebugPrintf("Interact: object %u has no interaction slot %d; the action will do nothing\n", mObjectID,
                             mSlotIndex);
    SetReserved(true);
    return TError(kErrOk);
}

void TCEntityActionInteract::Start() {
    // A slot found here also proves that the ID still belongs to a TEntObject, which is what makes
    // the static_cast below valid.
    if (!mOwner || !FindSlot()) return;
    mOwner->BeginInteraction(static_cast<TEntObject*>(FindEntity(mObjectID)), mSlotIndex);
}

void TCEntityActionInteract::VisitFields(TActionFieldVisitor& v) {
    v.UInt("ObjectID", mObjectID);
    v.Int("SlotIndex", mSlotIndex);
}

TString TCEntityActionInteract::GetDebugString() const {
    TString text;
    text.SPrintf("Interact(%d,%d)", int(mObjectID), mSlotIndex);
    return text;
}

// --- UseItem ---

TCEntityActionUseItem::TCEntityActionUseItem(TEntity* item, TEntity* useOn)
    : TCEntityActionNamed("UseItem"), mItemToUse(item), mEntityToUseOn(useOn) {
    TellTarget(true);
}

TCEntityActionUseItem::~TCEntityActionUseItem() {
    // An action that has run gave its target reference away first: the
    // object's own UseItemOn looks after the item's place then.
    TellTarget(false);
}

void TCEntityActionUseItem::TellTarget(bool reserve) {
    auto* object = dynamic_cast<TEntObject*>(mEntityToUseOn.Get());
    if (!object || !object->IsKindOf(ET_Object)) return;
    auto* item = dynamic_cast<TEntItem*>(mItemToUse.Get());
    if (reserve)
        object->ReserveItemPlace(item);
    else
        object->ReleaseItemPlace(item);
}

TError TCEntityActionUseItem::ResolveReferences() {
    mItemToUse.Resolve();
    mEntityToUseOn.Resolve();
    // An action built without arguments for loading had no target to tell in its constructor; the
    // place can be reserved only now that both references are resolved.
    TellTarget(true);
    return TError(kErrOk);
}

void TCEntityActionUseItem::Start() {
    TEntity* target = mEntityToUseOn.Get();
    auto* item = dynamic_cast<TEntItem*>(mItemToUse.Get());
    // Leaving here keeps the target reference, so the destructor still gives the reserved place
    // back.
    if (!target || !target->IsActive() || !item || !item->IsActive()) return;
    // Holds the target through ReceiveEntity, since the action's own reference is cleared first.
    // It must be cleared before the call: otherwise the destructor would release a place that the
    // object is by then managing itself.
    target->AddRef();
    mEntityToUseOn.Set(nullptr);
    target->ReceiveEntity(item);
    target->Release();
}

void TCEntityActionUseItem::VisitFields(TActionFieldVisitor& v) {
    v.Entity("ItemToUse", mItemToUse);
    v.Entity("EntityToUseOn", mEntityToUseOn);
}

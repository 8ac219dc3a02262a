#pragma once
// The actions that hand a character over to an object: Interact begins the
// use of one interaction slot and keeps the slot reserved from the moment
// the action is built until it is gone, so that nobody else picks it
// meanwhile; UseItem applies an item to an entity and tells an object in
// advance that the item is coming. Both finish in the frame they start.
#include "DravexGame/Characters/EntityActionTypes.h"

class TInteractionSlot;

class TCEntityActionInteract : public TCEntityActionOfType<kActionInteract> {
public:
    TCEntityActionInteract() = default;
    TCEntityActionInteract(uint32_t objectID, int32_t slotIndex);
    ~TCEntityActionInteract() override;
    TError ResolveReferences() override;
    void Start() override;
    TString GetDebugString() const override;
    uint32_t GetObjectID() const { return mObjectID; }
    int32_t GetSlotIndex() const { return mSlotIndex; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    // The slot of the object of the ID, or null when either is gone. The
    // object is found by ID each time: the action holds no reference.
    TInteractionSlot* FindSlot() const;
    void SetReserved(bool reserved) const;

    uint32_t mObjectID = 0;
    int32_t mSlotIndex = -1;
};

class TCEntityActionUseItem : public TCEntityActionNamed<kActionUseItem> {
public:
    explicit TCEntityActionUseItem(TEntity* item = nullptr, TEntity* useOn = nullptr);
    ~TCEntityActionUseItem() override;
    TError ResolveReferences() override;
    void Start() override;
    TEntity* GetEntityToUseOn() const { return mEntityToUseOn.Get(); }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    // Reserves (or gives back) the item's place on an object target.
    void TellTarget(bool reserve);

    TActionEntityRef mItemToUse, mEntityToUseOn;
};

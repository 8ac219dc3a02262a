#pragma once
// Items between the world and a character's hands and pockets: PickUpItem
// walks to an item, faces it, picks it up with an animation and holds it in
// the hand; DropItem steps to the centre of the character's tile, plays the
// put-down animation and puts the item into the world; PutAwayItem stows a
// held item, or drops it when it cannot be stowed; TakeOutItem takes a
// carried item into the hand. Characters are items too.
#include "DravexGame/Characters/EntityActionTypes.h"

class TEntItem;

class TCEntityActionPickUpItem : public TCEntityActionNamed<kActionPickUpItem> {
public:
    explicit TCEntityActionPickUpItem(TEntity* item = nullptr, bool instant = false)
        : TCEntityActionNamed("PickUpItem"), mInstant(instant), mItem(item) {}
    void Start() override;
    bool Update() override;
    void Stop() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool mPlayedAnim = false;
    bool mInstant = false;
    TActionEntityRef mItem;
};

class TCEntityActionDropItem : public TCEntityActionNamed<kActionDropItem> {
public:
    explicit TCEntityActionDropItem(TEntity* item = nullptr, bool instant = false)
        : TCEntityActionNamed("DropItem"), mInstant(instant), mItem(item) {}
    void Start() override;
    void PreUpdate() override;
    bool Update() override { return mFinished || !mOwner; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool mPlayedDropAnimation = false;
    bool mFinished = false;
    bool mInstant = false;
    TActionEntityRef mItem;
};

class TCEntityActionPutAwayItem : public TCEntityActionWithItem<kActionPutAwayItem> {
public:
    explicit TCEntityActionPutAwayItem(TEntity* item = nullptr) : TCEntityActionWithItem("PutAwayItem", "Item", item) {}
    void Start() override;
};

class TCEntityActionTakeOutItem : public TCEntityActionWithItem<kActionTakeOutItem> {
public:
    explicit TCEntityActionTakeOutItem(TEntity* item = nullptr) : TCEntityActionWithItem("TakeOutItem", "Item", item) {}
    void Start() override;
};

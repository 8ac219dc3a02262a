#pragma once
// The money actions: a character pays the briefcase it carries into a
// purchase at a depot (type 6), hands an item back to a depot for its money
// (7), collects a depot's unused money (16), takes money from the player's
// strong rooms as a briefcase at a strong-room shelf (14), and brings a
// briefcase to a shelf and deposits its money (15). A check that fails ends
// the action quietly; the order that queued it deals with the outcome.
#include "DravexGame/Characters/EntityActionTypes.h"

class TEntDepot;

// The three depot actions walk to the depot's inside point through a Depot
// action pair and do their trade there.
template <int32_t Type>
class TCEntityActionAtDepot : public TCEntityActionNamed<Type> {
public:
    TCEntityActionAtDepot(const char* debugText, TEntity* depot)
        : TCEntityActionNamed<Type>(debugText), mDepot(depot) {}
    bool Update() override;
    TEntity* GetDepot() const { return mDepot.Get(); }

protected:
    // Whether the trade can still happen (the depot is checked already).
    virtual bool CanTrade() const { return true; }
    virtual void Trade(TEntDepot* depot) = 0;
    // A new action with the same arguments.
    virtual TCEntityAction* Repeat() const = 0;
    TActionEntityRef mDepot;
};

class TCEntityActionAddMoneyToPurchase : public TCEntityActionAtDepot<kActionAddMoneyToPurchase> {
public:
    explicit TCEntityActionAddMoneyToPurchase(uint32_t descriptionID = 0, TEntity* depot = nullptr)
        : TCEntityActionAtDepot("AddMoneyToPurchase", depot), mDescriptionID(descriptionID) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool CanTrade() const override;
    void Trade(TEntDepot* depot) override;
    TCEntityAction* Repeat() const override;
    uint32_t mDescriptionID = 0;
};

class TCEntityActionRefundItem : public TCEntityActionAtDepot<kActionRefundItem> {
public:
    explicit TCEntityActionRefundItem(TEntity* item = nullptr, TEntity* depot = nullptr)
        : TCEntityActionAtDepot("Refund Item", depot), mItem(item) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool CanTrade() const override;
    void Trade(TEntDepot* depot) override;
    TCEntityAction* Repeat() const override;
    TActionEntityRef mItem;
};

class TCEntityActionGetUnusedMoneyFromDepot : public TCEntityActionAtDepot<kActionGetUnusedMoneyFromDepot> {
public:
    explicit TCEntityActionGetUnusedMoneyFromDepot(TEntity* depot = nullptr)
        : TCEntityActionAtDepot("GetUnusedMoneyFromDepot", depot) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Entity("DepotToGetMoneyFrom", mDepot); }
    void Trade(TEntDepot* depot) override;
    TCEntityAction* Repeat() const override;
};

class TCEntityActionGetMoneyFromStrongRoom : public TCEntityActionNamed<kActionGetMoneyFromStrongRoom> {
public:
    explicit TCEntityActionGetMoneyFromStrongRoom(TEntity* strongRoom = nullptr, int32_t amount = 0,
                                                  uint32_t needingID = 0)
        : TCEntityActionNamed("GetMoneyFromStrongRoom"), mMoneyToTake(amount), mEntityIDRequiringMoney(needingID),
          mStrongRoom(strongRoom) {}
    void Start() override;
    int32_t GetMoneyToTake() const { return mMoneyToTake; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    int32_t mMoneyToTake = 0;
    uint32_t mEntityIDRequiringMoney = 0;
    TActionEntityRef mStrongRoom;
};

class TCEntityActionReturnMoneyToStrongRoom : public TCEntityActionNamed<kActionReturnMoneyToStrongRoom> {
public:
    explicit TCEntityActionReturnMoneyToStrongRoom(TEntity* strongRoom = nullptr, TEntity* briefcase = nullptr,
                                                   bool fetched = false)
        : TCEntityActionNamed("ReturnMoneyToStrongRoom"), mStrongRoom(strongRoom), mBriefcase(briefcase),
          mFetched(fetched) {}
    void Start() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TActionEntityRef mStrongRoom, mBriefcase;
    // Queued behind the fetch of the briefcase: a briefcase still not in
    // hand then is not fetched again, or a fetch that cannot pick it up
    // would queue itself without end inside one frame.
    bool mFetched = false;
};

#pragma once
// TRemoveBodyBagOrder (type 41): carries a body bag to the nearest freezer
// rack that can take it, or into a Freezer room when no rack can. The minion
// first waits for the bag's zipping animation to end. A rack that can no
// longer take the bag is dropped and another one is chosen.
//
// Record: the Move Item lines, then a bare "WaitedForZip" when set.
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"

class TEntFreezerRack;

// Room type of the freezer rooms bags go to when no rack takes them.
constexpr int32_t kRoomTypeFreezer = 20;

class TRemoveBodyBagOrder : public TMoveItemOrder {
public:
    explicit TRemoveBodyBagOrder(TEntItem* bag = nullptr) : TMoveItemOrder(bag, kRoomTypeFreezer) {}
    ~TRemoveBodyBagOrder() override;

    int32_t GetOrderType() const override { return 41; }
    TString GetName() const override { return "Remove Body Bag Order"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_REMOVEBODYBAGORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;

    bool IsItemFree() override;
    bool CompletesWhenObjectLost() override { return false; }

    // The nearest rack that can take the bag, or null.
    static TEntFreezerRack* FindRack(TEntItem* bag);
    bool HasWaitedForZip() const { return mWaitedForZip; }

private:
    void ChooseRack();

    bool mWaitedForZip = false;
};

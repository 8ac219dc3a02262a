#pragma once
// The depot and cell-door actions: Depot (type 46) walks a character into a
// depot, where it leaves the game, or out of one back into the game, in five
// states (0 approach the entrance, 1 go in, 2 inside, 3 leave, 4 outside);
// OpenDoor (type 47) opens a holding cell's door and waits until it is open.
#include "DravexGame/Characters/EntityActionTypes.h"

class TCEntityActionDepot : public TCEntityActionOfType<kActionDepot> {
public:
    enum : int32_t { kApproach = 0, kGoIn, kInside, kLeave, kOutside };

    explicit TCEntityActionDepot(TEntity* depot = nullptr, int32_t state = kApproach)
        : mDepot(depot), mDepotState(uint32_t(state)) {}
    bool Update() override;
    void Stop() override;
    TString GetDebugString() const override;
    TEntity* GetDepot() const { return mDepot.Get(); }
    uint32_t GetDepotState() const { return mDepotState; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TActionEntityRef mDepot;
    uint32_t mDepotState;
};

class TCEntityActionOpenDoor : public TCEntityActionOfType<kActionOpenDoor> {
public:
    explicit TCEntityActionOpenDoor(TEntity* cell = nullptr) : mCell(cell) {}
    void Start() override;
    bool Update() override;
    TString GetDebugString() const override { return TString("Opening Door"); }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Entity("Cell", mCell); }
    TActionEntityRef mCell;
};

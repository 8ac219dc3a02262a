#pragma once
// TResearchOrder (type 22): carries one research card through its steps:
// taking it out at the player's research machine, gathering specimens at an
// object of the research subject, working at research furniture and
// bringing the card back. The card makes the order, keeps it and moves its
// status on; the order only reads the card's status and queues the
// scientist's actions for the step at hand.
//
// Record: the base lines only; the card restores the link.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntObject;
class TEntResearchCard;
class TVector3;

class TResearchOrder : public TMinionOrder {
public:
    ~TResearchOrder() override;

    int32_t GetOrderType() const override { return 22; }
    TString GetName() const override { return "Research"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 700; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    // A scientist taken off the order (knocked out, called away) puts the
    // card down for the next one.
    void OnMinionUnassigned(TEntMinion* minion) override;

    void SetCard(TEntResearchCard* card) { mCard = card; }
    TEntResearchCard* GetCard() const { return mCard; }
    // The card cancels its order; one its card does not name never would be.
    bool IsHeldByItsCard() const;

private:
    // The cached specimen object while it is still counted, else the first
    // counted object of the subject with a work tile reachable from the
    // position; null when there is none.
    TEntObject* FindSpecimen(const TVector3& from, int accessLevel);
    // The research machine when the slot is usable (and, with a position,
    // reachable from it).
    TEntObject* MachineForSlot(int32_t slot, const TVector3* from, int accessLevel) const;
    bool ProcessSpecimen(TEntMinion* minion);

    TEntResearchCard* mCard = nullptr; // plain: the card owns the order
    uint32_t mSpecimenID = 0;          // the cached specimen, looked up by ID
};

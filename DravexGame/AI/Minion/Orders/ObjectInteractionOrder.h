#pragma once
// The standing orders of an object's interaction slots. TObjectInteractionOrder
// (type 11) brings a minion to a Working, Bored or CaveSlave slot;
// TTrainingOrder (type 64) pairs a Training slot's order with a Trainer
// slot's order on the same object so that a trainee and a trainer of a
// higher level are assigned together.
//
// Record (after the order base's, the same for both): "TargetObject="
// (only when set), "SlotIndex=", and a bare "HasInteractedSuccessfully".
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntObject;
class TInteractionSlot;

template <class T>
class TCVar;
extern TCVar<float> BoredObjectSelectionNoise;

class TObjectInteractionOrder : public TMinionOrder {
public:
    TObjectInteractionOrder(TEntObject* object = nullptr, int32_t slotIndex = 0);
    ~TObjectInteractionOrder() override;

    int32_t GetOrderType() const override { return 11; }
    TString GetName() const override;
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_OBJECTINTERACTIONORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override;
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntity* GetTargetEntity() const override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    TEntObject* GetTargetObject() const { return mTargetObject; }
    int32_t GetSlotIndex() const { return mSlotIndex; }
    TInteractionSlot* GetSlot() const;
    bool HasInteractedSuccessfully() const { return mHasInteractedSuccessfully; }

protected:
    TEntObject* mTargetObject; // counted
    int32_t mSlotIndex;
    bool mHasInteractedSuccessfully = false;
    uint32_t mObjectID = 0; // between Load and PostLoad
};

class TTrainingOrder : public TObjectInteractionOrder {
public:
    using TObjectInteractionOrder::TObjectInteractionOrder;

    void Cancel() override;
    int32_t GetOrderType() const override { return 64; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_TRAININGORDER"); }
    int32_t GetPriority() override;
    float GetSuitability(TEntMinion* minion) override;
    bool Process(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // The order of the first slot of the opposite kind on the object that
    // has no partner yet; the two then keep each other.
    TTrainingOrder* GetPartnerOrder();
    bool IsEligibleMinion(TEntMinion* minion);
    TEntMinion* GetNominee() const { return mNominee; }

protected:
    ~TTrainingOrder() override;

private:
    bool IsTrainerSlot() const;
    void DropNominee();
    void LeavePartner();

    TTrainingOrder* mPartner = nullptr; // counted
    TEntMinion* mNominee = nullptr;     // counted
    bool mWaiting = false;
    uint32_t mWaitStart = 0; // screen frame the wait began
};

// The slot orders of an object, for the object's slot list.
TObjectInteractionOrder* FindSlotOrder(TEntObject* object, int32_t slotIndex);

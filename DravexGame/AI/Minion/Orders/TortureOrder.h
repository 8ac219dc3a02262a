#pragma once
// TTortureOrder (type 18): minions torture a captured character on a
// torture object. The order books the object's torture slots, fetches the
// victim out of its holding cell, escorts it to the object, places the
// torturers and runs the torture as interactions of the slots while an area
// effect works on the crowd and a cheer order gathers the onlookers. A
// super agent's torture waits until the avatar has come to watch.
// Depleting one of the victim's scales is a success; any other ending fails
// and tags the victim for capture again.
//
// Phases: 0 start, 1 release from the cell, 2 leave the cell, 3 escort and
// place, 4 torturing, 5 finished.
//
// Record lines after the base's "Incapacitated": "Phase=", "TortureObject",
// "StartingCell", "CheerOrder=", a bare "WaitingForBooking".
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TAreaEffect;
class TAreaEffectDefinition;
class TEntHoldingCell;
class TEntObject;
class TInteractionSlot;

class TTortureOrder : public TIncapacitatedCharacterOrder {
public:
    static constexpr int32_t kPriority = 575;
    enum Phase : int32_t { kStart = 0, kRelease, kLeaveCell, kPlace, kTorturing, kFinished };

    explicit TTortureOrder(TEntCharacter* victim = nullptr, TEntObject* object = nullptr);
    ~TTortureOrder() override;

    void Cancel() override;
    int32_t GetOrderType() const override { return 18; }
    TString GetName() const override { return "Torture Character"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_TORTUREORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return int32_t(mTorturerSlots.size()); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // The character may recover, and its order be replaced, only while the
    // order allows it.
    bool CanBeReplaced(TEntCharacter* character) override { return AllowsRecovery(character); }
    bool AllowsRecovery(TEntCharacter* character);

    // Picks the slots the order wants and marks them booked, unless another
    // order holds one of them or the order is to wait anyway (a loaded order
    // that was waiting): then it waits for them and marks none.
    void BookSlots(bool wait = false);
    void StartTorture();
    void Succeed();
    void Finish();

    int32_t GetPhase() const { return mPhase; }
    void SetPhase(int32_t phase) { mPhase = phase; }
    TEntObject* GetTortureObject() const { return mTortureObject; }
    TEntHoldingCell* GetStartingCell() const { return mStartingCell; }
    bool IsWaitingForBooking() const { return mWaitingForBooking; }
    int32_t GetVictimSlot() const { return mVictimSlot; }
    const std::vector<int32_t>& GetTorturerSlots() const { return mTorturerSlots; }
    const std::vector<int32_t>& GetBookedSlots() const { return mBookedSlots; }
    TAreaEffect* GetAreaEffect() const { return mAreaEffect; }
    TMinionOrder* GetCheerOrder() const { return mCheerOrder; }

    // The definition every torture's area effect shares.
    static TAreaEffectDefinition& GetAreaEffectDefinition();
    // Whether a slot of the object is booked by a torture.
    static bool IsSlotBooked(const TEntObject* object, int32_t slot);

private:
    void MarkBooked(bool booked);
    // A super agent's torture waits for the avatar to watch it.
    bool IsSuperAgentVictim() const;
    TVector3 ReferencePoint() const;
    TVector3 SlotPosition(int32_t slot) const;
    // The way the slot's hotspot points, in the world.
    TVector3 SlotDirection(int32_t slot) const;
    bool IsSlotReachable(int32_t slot) const;
    // Step 4 of the phases before torturing; false when a booked slot is
    // held by someone else.
    bool ClaimSlots(TEntMinion* minion);
    bool StepPlace(TEntMinion* minion, bool slotsFree);
    void SetObject(TEntObject* object);
    void SetCell(TEntHoldingCell* cell);
    void ReadAreaEffectTimer();

    TEntObject* mTortureObject = nullptr;     // counted
    TEntHoldingCell* mStartingCell = nullptr; // counted
    uint32_t mLoadedObjectID = 0;
    uint32_t mLoadedCellID = 0;
    int32_t mPhase = kStart;
    TMinionOrder* mCheerOrder = nullptr; // counted
    int32_t mLoadedCheerOrderID = 0;
    TAreaEffect* mAreaEffect = nullptr; // counted
    // The onlookers' effect's time to its next pass as a load read it, -1
    // for none: the effect is made again once the order is linked up.
    float mLoadedAreaEffectTimer = -1.0f;
    bool mWaitingForBooking = false;
    bool mHoldsBooking = false; // the order marked its booked slots
    bool mEnded = false;        // Finish has run
    int32_t mVictimSlot = -1;
    std::vector<int32_t> mTorturerSlots;
    std::vector<int32_t> mBookedSlots;
};

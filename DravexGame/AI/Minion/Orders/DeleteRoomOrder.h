#pragma once
// TDeleteRoomOrder (type 38): a construction worker walks into a room the
// player deletes, closes it to others, clears it of characters and of
// objects in use, starts the room's deletion effect and walks out; the
// effect then fills the room in. State: 0 entering and clearing, 1 the
// deletion under way and the worker leaving.
//
// Record (after the order base's): "RoomEntityToDelete=" (only when set),
// "MudSquirtingPoint=x,y,z", "State=", and a bare "ReservedRoom" while the
// order has closed the room.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "TarnBase/Maths/Vector.h"

class TEntCharacter;
class TEntRoom;
class TRoomDeletionEffect;

class TDeleteRoomOrder : public TMinionOrder {
public:
    explicit TDeleteRoomOrder(TEntRoom* room = nullptr);
    ~TDeleteRoomOrder() override;

    void Cancel() override;
    int32_t GetOrderType() const override { return 38; }
    TString GetName() const override { return "Delete Room"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_DELETEROOMORDER"); }
    int32_t GetPriority() override { return 550; }
    int32_t GetAssignedPriority() override { return 570; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TGridTile* GetTargetTile() const override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // One pass of emptying the room; true when it is clear.
    bool ClearRoom();

    int32_t GetState() const { return mState; }
    TEntRoom* GetRoom() const { return mRoom; }
    // Its room cancels it as the deletion is withdrawn or the room goes: an
    // order its room does not name (read from a save) nobody ever would.
    bool IsHeldByItsRoom() const;
    // Lets go of the room and its deletion look without touching the room,
    // for an order the room does not hold.
    void DetachRoom();
    bool HasReservedRoom() const { return mReservedRoom; }
    TRoomDeletionEffect* GetDeletionEffect() const { return mDeletionEffect; }
    // The deletion look as a load makes it: the effect is not saved, and
    // the loaded order under way starts it afresh (transparent, fading in).
    // The old look, if any, ends at once.
    void RestartDeletionEffectAsLoaded();

private:
    void ReserveRoom();
    // The room's record names this order's ID (the load's own check).
    bool IsNamedByItsRoom() const;
    // The first room tile reachable from the minion, or null.
    TGridTile* FindReachableRoomTile(TEntMinion* minion) const;
    void SendOut(TEntCharacter* character);
    void ReleaseDeletionEffect();
    void StartDeletionEffect();

    int32_t mState = 0;
    TEntRoom* mRoom; // counted
    TVector3 mMudSquirtingPoint{0.0f, 0.0f, 0.0f};
    TRoomDeletionEffect* mDeletionEffect = nullptr; // counted
    bool mReservedRoom = false;
    bool mCheered = false;
    uint32_t mRoomID = 0; // between Load and PostLoad
};

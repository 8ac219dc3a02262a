#pragma once
// TCollectIncapacitatedOrder (type 4): takes an incapacitated character
// somewhere: a prisoner into a holding cell, one of the player's knocked-out
// minions to a room where it recovers, an enemy body out of the base. An
// unconscious character is carried; a conscious captive is escorted and
// kicked into the cell.
//
// Phases: 0 choose, 1 to a room, 2 to the cell, 3 at the door, 4 kick in
// (conscious), 5 kicked, 6 carry in (unconscious), 7 put down, 8 step out.
//
// Record lines after the base's "Incapacitated": "CollectionPhase=", then
// "HoldingCell=" with the cell reserved for the character, when one is: a
// load reserves it again, so that no other prisoner takes it meanwhile.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

class TEntHoldingCell;
class TGridTile;

// Room types the order takes characters to.
enum CollectRoomType : int32_t {
    kRoomBarracks = 3,
    kRoomArchives = 7,
    kRoomArmoury = 8,
    kRoomStaffRoom = 11,
    kRoomOutdoors = 21,
};

class TCollectIncapacitatedOrder : public TIncapacitatedCharacterOrder {
public:
    static constexpr int32_t kPriority = 555;

    // Where the character goes: a holding cell (reserved for it) or a room
    // type; mValid is false when the rule fails.
    struct TDestination {
        bool mValid = false;
        TEntHoldingCell* mCell = nullptr;
        int32_t mRoomType = -1;
        TVector3 mTarget{0.0f, 0.0f, 0.0f};
    };

    explicit TCollectIncapacitatedOrder(TEntCharacter* character = nullptr);

    int32_t GetOrderType() const override { return 4; }
    TString GetName() const override { return "Collect Incapacitated Character"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // The character may recover, and its order be replaced, only while the
    // order allows it.
    bool CanBeReplaced(TEntCharacter* character) override { return AllowsRecovery(character); }
    bool AllowsRecovery(TEntCharacter* character);

    TDestination FindDestination();
    void CarryOrEscort(TEntMinion* minion, const TVector3& target, bool carry);
    int32_t GetCollectionPhase() const { return mCollectionPhase; }
    void SetCollectionPhase(int32_t phase) { mCollectionPhase = phase; }

    // The room type a character that is not a prisoner goes to.
    static int32_t RoomTypeFor(const TEntCharacter* character);

private:
    TEntHoldingCell* FindHoldingCell(TEntCharacter* character, int accessLevel);
    bool FindRoomOfType(TEntCharacter* character, int32_t roomType, int accessLevel);
    int FirstMinionAccessLevel() const;
    bool StepToRoom(TEntMinion* minion, int32_t roomType);
    bool StepAtCell(TEntMinion* minion, TEntHoldingCell* cell);

    int32_t mCollectionPhase = 0;
    uint32_t mLoadedCellID = 0; // between Load and PostLoad
};

// The tile the character lies on, or the entry of the depot it lies in.
TGridTile* IncapacitatedCharacterTile(TEntCharacter* character, TVector3* point = nullptr);

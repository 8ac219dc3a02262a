#pragma once
// TEntHoldingCell (entity type 31): an object with a barred door that holds
// one captured character. Minions carry an incapacitated enemy in and lock
// it up; while it sits there its scales drift at the description's rates.
// The player can have it released, tortured or killed; an imprisoned agent
// may break out. The cell keeps other characters off its floor and refuses
// deletion and moving while occupied.
//
// The prisoner carries the entity lock "InPrison" while it is held.
//
// Record block (after the object's): "Prisoner" with the prisoner's entity ID
// when there is one, "DoorState" once the door was opened, "ClearTimer"
// (seconds to the next clearing of the floor) when it is not a whole
// interval, then "-----". The incoming prisoner is not saved.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/IDHashTable.h"

class TEntCharacter;

class TEntHoldingCellDescription : public TEntObjectDescription {
public:
    // Reads the repeatable "PrisonerScaleUpdate" lines after the object keys.
    // A line whose scale name is not one of the five is reported and ignored.
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_HoldingCell; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_HoldingCell, type); }

    // The change per second of each of the prisoner's five scales.
    float mPrisonerScaleUpdate[kAttributeCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class TEntHoldingCell : public TEntObject {
public:
    // The cell of description 13095 makes a released prisoner flinch.
    static constexpr uint32_t kShockingCellDescription = 13095;
    // The cell of description 13091 mangles a prisoner handed to it.
    static constexpr uint32_t kManglingCellDescription = 13091;
    static constexpr float kClearInterval = 5.0f;

    static TIDHashTable<TEntHoldingCell>& GetHoldingCellTable();

    TEntHoldingCell(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                    uint32_t entityID);
    ~TEntHoldingCell() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Process() override;
    void Destroy() override;
    void ReceiveItem(TEntItem* item) override;
    bool CanBeDeleted() override;
    bool CanPlayerMove() override;

    void SetPrisoner(TEntCharacter* character);
    void ImprisonCharacter(TEntCharacter* character);
    void ReleasePrisoner(bool reset, bool escaping);
    void SetIncomingPrisoner(TEntCharacter* character);
    TEntCharacter* GetPrisoner() const { return mPrisoner; }
    TEntCharacter* GetIncomingPrisoner() const { return mIncomingPrisoner; }
    // True when the cell is active, in status 0 or 1, and its door is not
    // blocked for any access level. Whether it already holds someone is the
    // caller's question.
    bool CanTakePrisoner();
    bool IsDoorBlockedForAccessLevel(int accessLevel);
    TVector3 GetAgentStopPosition() const;
    TVector3 GetGuardStopPosition() const;
    // Where a prisoner stands to break the door: the model's dummy
    // "pos_dummy_near_door", or the cell's position without one.
    TVector3 GetNearDoorPosition() const;

    void OpenDoor();
    void OpenDoorTo(float percentage);
    void CloseDoor();
    bool IsDoorOpen() const;
    int32_t GetDoorState() const { return mDoorState; }
    float GetClearTimer() const { return mClearTimer; }

    const TEntHoldingCellDescription* GetHoldingCellDescription() const;

    // The opening animation IDs of door states 0 to 5, then the closing ones.
    static const uint32_t* OpenDoorAnimations();
    static const uint32_t* CloseDoorAnimations();

private:
    // The state of the first opening animation on the model, or -1.
    int32_t FindPlayingOpenAnimation(bool finishedOnly) const;
    void ClearFloor();
    void ReadClearTimer();
    // The world position of one of the description's hotspots (the cell's
    // position when the description has none of that name).
    TVector3 HotspotPosition(uint32_t nameID) const;

    int32_t mDoorState = -1;
    TEntCharacter* mPrisoner = nullptr;         // counted
    TEntCharacter* mIncomingPrisoner = nullptr; // counted
    float mClearTimer = kClearInterval;
    uint32_t mLoadedPrisonerID = 0;
};

// The cell of the character's first queued Imprisoned action, or null.
TEntHoldingCell* GetImprisoningHoldingCell(TEntCharacter* character);

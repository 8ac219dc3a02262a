#pragma once
// TEntTrap (entity type 24 "Trap"): a placeable object that catches, hurts,
// moves or confuses the characters that walk into it. The entity runs the
// phase cycle (0 Idle, 1 WindUp, 2 Drop, 3 Attack, 4 WindDown), is set off
// by the sensors linked to it through its trap-network node, keeps the path
// planner off its dangerous tiles and warns the characters on them; what
// differs between kinds of trap lives in its behaviour (TrapBehaviour.h),
// chosen by the description's TrapType.
//
// Record block, after the object's: "TrapPhase=", "AttackRequired=",
// "TimeUntilNextPhase=" (seconds), "Impl" and the behaviour's lines, "---".
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/Time.h"

#include <string>
#include <optional>
#include <vector>

class TEntCharacter;
class TGridTile;
class TTrapBehaviour;
class TTrapNetworkNode;

enum TrapType : int32_t {
    TrapGasCage = 0,
    TrapPalmTree,
    TrapWindMachine,
    TrapDangerTiles,
    TrapPopUp,
    TrapDoNotPress,
    TrapChargeCannon,
    TrapPitPunisher,
    TrapReleaseInsect,
    TrapFirePit,
    TrapFireJetMachine,
    TrapMonkeyInnaBox,
    kTrapTypeCount
};

enum TrapPhase : int32_t { TrapPhaseIdle = 0, TrapPhaseWindUp, TrapPhaseDrop, TrapPhaseAttack, TrapPhaseWindDown };

// What a gas trap's gas drains; 5 is none.
enum TrapGasEffect : int32_t {
    GasEnduranceDrain = 0,
    GasHealthDrain,
    GasAttentionDrain,
    GasLoyaltyDrain,
    GasSmartsDrain,
    kGasEffectNone
};

// TrapType by its exact name; -1 for none.
int32_t TrapTypeFromName(const char* name);

class TEntTrapDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Trap; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Trap, type); }

    int32_t mTrapType = -1;
    TTime mWindUpTime = TTime::MakeSecondsFromInt(2);
    TTime mAttackDuration = TTime::MakeSecondsFromInt(2);
    TTime mWindDownTime = TTime::MakeSecondsFromInt(2);
    float mCamouflageFactor = 10.0f;
    int32_t mAttackType = 0;
    float mAttackStrength = 10.0f;
    int32_t mGasEffect = kGasEffectNone;
    float mTrapRange = 6.0f;
    float mAttackRadius = 3.0f;
    uint32_t mReleaseInsectID = 0;
    uint32_t mMaxCharactersToTrap = 20;
    int32_t mCategory = 0;
    int32_t mCheckScale = 2;
    uint32_t mDamageAnimation = 0;
    float mWindStrength = 0.0f;
    bool mSnapVictimOrientation = false;
    uint32_t mMovementAnimation = 0;
    bool mDisableReflections = false;
    bool mSnapVictimAnimation = false;
    bool mThrowVictimAtEnd = false;
    uint32_t mExplosionEffect = 0;
    bool mCannotCatchDravex = false;
    bool mDisableShadows = false;
    bool mSnapVictimPosition = false;
};

class TEntTrap : public TEntObject {
public:
    // Every live trap, 64 buckets by entity ID.
    static TIDHashTable<TEntTrap>& GetTrapTable();

    TEntTrap(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
             uint32_t entityID);
    ~TEntTrap() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void ReceiveItem(TEntItem* item) override;
    void SetStatus(int32_t status) override;
    // The object's look, then (while active) the behaviour's own.
    void UpdateLook() override;
    bool IsBusy() override { return mTrapPhase == TrapPhaseDrop || mTrapPhase == TrapPhaseAttack; }
    bool IsInUse() override { return mTrapPhase != TrapPhaseIdle; }

    TEntTrapDescription* GetTrapDescription() const;
    TTrapBehaviour* GetBehaviour() const { return mBehaviour; }
    int32_t GetTrapPhase() const { return mTrapPhase; }
    bool IsAttackRequired() const { return mAttackRequired; }
    TTime GetTimeUntilNextPhase() const { return mTimeUntilNextPhase; }
    bool IsDangerous() const { return mIsDangerous; }
    const std::vector<TGridTile*>& GetDangerTiles() const { return mDangerTiles; }
    float GetReservedSeconds() const { return mReservedSeconds; }
    float GetReservationRefresh() const { return mReservationRefresh; }
    bool IsAttractorRenamed() const { return mAttractorRenamed; }
    const std::string& GetAttractorName() const { return mAttractorName; }

    bool IsPsycheTrap() const;
    bool CanBeEntered() const;
    float GetVictimDamage(TEntCharacter* character) const;
    // The free tile beside the trap nearest to the character, leaving out
    // tiles that another trap stands on; null when none.
    TGridTile* FindApproachTile(TEntCharacter* character);
    // A dangerous trap's booking as a save holds it (its length, the slots
    // since it was made, the time to its renewal): a load takes it up at the
    // trap's first booking rather than booking afresh, so the renewal, and
    // the characters it stops, come when they would have come.
    struct TSavedDanger {
        float mReserved = 0.0f;
        uint32_t mAgeSlots = 0;
        float mRefresh = 0.0f;
    };
    // countFrame: the frame's time counts down to the booking's renewal.
    void UpdateDangerState(bool countFrame = true);
    void ReserveDangerTiles(float seconds);
    // Books the danger tiles' time slots for what is left of the booking.
    void BookDangerSlots();
    void WarnCharacters();
    // The facing: the unit y vector turned by the orientation.
    TVector3 GetFacing() const;
    // Set off through the trap network: an idle trap in service and
    // powered winds up to an attack.
    void SetOffByNetwork();

private:
    void EnterPhase(int32_t phase);
    void RenameAttractor();

    TTrapBehaviour* mBehaviour = nullptr; // owned
    TTime mTimeUntilNextPhase = TTime::Zero;
    int32_t mTrapPhase = TrapPhaseIdle;
    bool mAttackRequired = false;
    bool mIsDangerous = false;
    std::vector<TGridTile*> mDangerTiles;
    uint32_t mReservationStartSlot = 0;
    float mReservedSeconds = 0.0f;
    float mReservationRefresh = 0.0f;
    std::optional<TSavedDanger> mSavedDanger;
    bool mAttractorRenamed = false;
    std::string mAttractorName;
};

#pragma once
// TEntDoor (entity type 5): an object in a wall gap that opens for the
// characters allowed through it and closes behind them, blocks sight while
// closed, enforces an access level on the path search, breaks (stands open)
// for a while after damage, an agent's tampering or a power cut, and asks
// for guards at its highest access setting.
//
// The door's access level as the player set it (0..3) is DoorAccessLevel;
// the level enforced is that capped at 2. Level 3 keeps a guard order.
//
// Record block (after the object block): "Broken" (bare), "AccessLevel",
// "GuardOrder" (with a guard order), "DisabledTimer", "DoorAccessLevel",
// then "---".
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "TarnBase/General/Time.h"

class TAnimationControl;
class TMinionOrder;

class TEntDoorDescription : public TEntObjectDescription {
public:
    TEntDoorDescription();
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Door; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Door, type); }
    bool IsDoorDescription() const override { return true; }

    int32_t mResistance = 0;
    int32_t mCamouflage = 0;
    float mDoorSensorRadius = 8.0f;
    uint32_t mOpenSound;
    uint32_t mCloseSound;
    TTime mFadeTime;
};

class TEntDoor : public TEntObject {
public:
    static const TEventID EVENT_SECURITY_BREACH;
    static constexpr float kCheckPeriod = 0.2f;
    static constexpr float kBreakSeconds = 20.0f;
    // DisabledTimer of a door disabled by a power cut: until the power returns.
    static constexpr float kUntilPowerReturns = -1.0f;
    static constexpr int32_t kGuardedAccessLevel = 3;
    static constexpr int32_t kMaxEnforcedAccessLevel = 2;

    static TIDHashTable<TEntDoor>& GetDoorTable();

    TEntDoor(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntDoor() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    // The object's look, then, for an active, built door, its security
    // textures and its light, which the look's render states replace.
    void UpdateLook() override;
    void Process() override;
    void Destroy() override;
    void ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) override;
    bool BlocksVision() override { return !mIsOpen && !mOpening; }
    // The threat weight counts for a working, locked door.
    float WeightedRating(const float* weights) override;

    const TEntDoorDescription* GetDoorDescription() const;
    int32_t GetEffectiveAccessLevel() const;
    int32_t GetAccessLevel() const { return mDoorAccessLevel; }
    int32_t GetEnforcedAccessLevel() const { return mAccessLevel; }
    void SetAccessLevel(int32_t level);
    void DisableFor(float seconds);
    int32_t GetResistance() const;
    bool IsBroken() const { return mBroken; }
    bool IsOpen() const { return mIsOpen; }
    bool IsOpening() const { return mOpening; }
    // A door is shut when it is neither open nor opening.
    bool IsShut() const { return !mIsOpen && !mOpening; }
    float GetDisabledTimer() const { return mDisabledTimer; }
    // The door light shows self-lit variant (0, n) while the door is shut,
    // intact, active and built: an agent working at the door lights it up.
    void FlashLight(int32_t n);
    // The light's variant: its meshes (textured "Effect_DoorLight_A_01.tga")
    // take the self-lit render state of that index and second value.
    void SetLightVariant(int32_t index, int32_t second);
    // The security marks and light show DoorAccessLevel.
    void ShowSecurityLevel();
    int32_t GetLightIndex() const { return mLightIndex; }
    int32_t GetLightSecond() const { return mLightSecond; }
    TMinionOrder* GetGuardOrder() const { return mGuardOrder; }

private:
    // Broken or not, the room's areas and the door's look follow.
    void SetBroken(bool broken);
    void RefreshRoomsOfTiles();
    void BreakFor(float seconds);
    void UpdateGuardOrder();
    void CancelGuardOrder();
    bool IsOwnGuardOrder(uint32_t orderID, bool mustExist) const;
    // The playing "open" control, looked up whenever it is wanted: the
    // animation model owns it and may stop it (all animations stop) at
    // any time.
    TAnimationControl* FindOpenAnimation() const;
    bool IsWantedOpen();
    void OnFullyOpen();
    void FadeOutSound();
    void PlayDoorSound(uint32_t soundID);
    void EjectUnauthorisedCharacters();

    bool mIsOpen = false;
    bool mOpening = false;
    bool mBroken = false;
    float mDisabledTimer = 0.0f;
    uint32_t mDoorSound = 0;
    float mCheckTimer = 0.0f;
    int32_t mDoorAccessLevel = 1;
    int32_t mAccessLevel = 1;
    TMinionOrder* mGuardOrder = nullptr;
    int32_t mLightIndex = 0;
    int32_t mLightSecond = 0;
    uint32_t mGuardOrderID = 0; // between Load and PostLoad
};

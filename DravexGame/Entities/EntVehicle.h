#pragma once
// TEntVehicle (entity type 32): the helicopter, boat or other craft that an
// arrival transport brings to its spawn point and takes away again. The
// entity adds only the wake that one boat draws on the water behind it; its
// description carries what the transport needs to fly or sail it:
// animations and sounds per transport status, speed, approach line, dummy
// names and the approach offset. A vehicle has no record of its own: the
// transport keeps it by ID.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntVehicleDescription : public TEntBuildingBlockDescription {
public:
    static constexpr int kStatusCount = 7;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Vehicle; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Vehicle, type); }

    // The animation and sound of a transport status, 0 for none.
    uint32_t GetStatusAnimation(int32_t status) const;
    uint32_t GetStatusSound(int32_t status) const;

    // By transport status: none, IdleTravelling, Arriving, Leaving,
    // IdleTravelling, IdleArrived, none.
    uint32_t mAnimations[kStatusCount] = {};
    // None, Travelling, Arrival, Leaving, Travelling, Stationary, none.
    uint32_t mSounds[kStatusCount] = {};
    // A description that leaves the speed out gets one that still brings
    // the vehicle in.
    float mVehicleMovementSpeed = 10.0f;
    bool mVisiblePassengers = false;
    TString mSpawnPointDummyName = "Pos_Dummy_Spawn";
    TString mBoardPointDummyName = "Pos_Dummy";
    uint32_t mDefaultDisembarkAnimation = 0;
    uint32_t mDefaultEmbarkAnimation = 0;
    bool mActivatesCrates = false;
    TString mDockDummy = "Undefined";
    float mStartDistance = 100.0f;
    TVector3 mVehicleApproachPositionOffset{0.0f, 0.0f, 0.0f};
    bool mHideDuringInterior = false;
};

class TTwoStageSprite;

class TEntVehicle : public TEntBuildingBlock {
public:
    static constexpr uint32_t kWakeDescriptionID = 17301;
    // The wake behind the boat of description 17301: a two-stage sprite 8 by
    // 15 lying flat in the plane of the boat's right and forward vectors,
    // stage 0 scrolling once a second with four repeats along the wake,
    // fading in while the boat moves and out while it stands.
    static constexpr float kWakeWidth = 8.0f;
    static constexpr float kWakeLength = 15.0f;

    TEntVehicle(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                uint32_t entityID);
    ~TEntVehicle() override;

    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    const TEntVehicleDescription* GetVehicleDescription() const;
    // Null for every vehicle but the wake boat, and after Destroy.
    TTwoStageSprite* GetWake() const { return mWake; }
    float GetWakeOpacity() const { return mWakeOpacity; }

private:
    TTwoStageSprite* mWake = nullptr; // owned
    TVector3 mLastWakePosition{0.0f, 0.0f, 0.0f};
    float mWakeOpacity = 1.0f;
};

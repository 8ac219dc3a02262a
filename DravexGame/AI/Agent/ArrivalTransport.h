#pragma once
// TArrivalTransport: the vehicle service of one spawn point. It brings a
// vehicle in from off the map along an approach line, lets its passengers
// out one by one (the last listed first), takes on the characters waiting to
// leave and goes away again. The kinds (ArrivalTransportKinds.h) differ in
// how passengers get off and on.
//
// Status: 0 no vehicle, 1 approaching, 2 arriving, 3 leaving, 4 departing,
// 5 at the spawn point exchanging passengers, 6 vanishing (grappling hook).
// The cycle runs 0, 1, 2, 5, 3, 4, 0; the grappling hook 3, 4, 6, 0.
//
// Record, inside the spawn point's: "GrapplingHook", "VehicleEntity",
// "Escapee", "Arrival", "Disembarker" (entity IDs), then "VehicleStatus=" ...
// "DisembarkTimer=" and "-----".
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntCharacter;
class TEntity;
class TEntityFadeEffect;
class TEntSpawn;
class TEntSpawnDescription;
class TEntVehicle;
class TEntVehicleDescription;

template <class T>
class TCVar;
extern TCVar<float> c_fHeliLeavingOffset;

class TArrivalTransport {
public:
    enum TVehicleStatus : int32_t {
        StatusNone,
        StatusApproaching,
        StatusArriving,
        StatusLeaving,
        StatusDeparting,
        StatusAtSpawn,
        StatusVanishing,
    };
    // The render-clump bit that the transport sets on vehicles and
    // passengers while they are at the spawn point.
    static constexpr uint32_t kClumpFlagAtSpawn = 2;

    explicit TArrivalTransport(TEntSpawn* spawn);
    virtual ~TArrivalTransport();
    TArrivalTransport(const TArrivalTransport&) = delete;
    TArrivalTransport& operator=(const TArrivalTransport&) = delete;

    // --- Virtual operations, in slot order ---
    virtual void Update(float dt) = 0;
    virtual void StartDisembarkAction(TEntCharacter* character);
    virtual void ReleaseArrival(TEntCharacter* character);
    virtual bool IsDisembarkDone(TEntCharacter* character, int32_t index);
    virtual void StartBoarding(TEntCharacter*) {}
    virtual TVector3 GetBoardingPosition();
    virtual TVector3 GetSpawnPosition();
    virtual TVector3 GetExitPosition() { return GetSpawnPosition(); }
    virtual TVector3 GetVehicleSpawnPoint();
    virtual TQuaternion GetPassengerOrientation();
    virtual const char* GetName() const { return "Error - undefined"; }
    // The translation of the dock transform for the vehicle orientation.
    virtual TVector3 GetDockTransform(const TQuaternion& orientation);
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& out);
    virtual void ResolveReferences();

    // --- Spawn point's calls ---
    bool IsBusy() const;
    bool CanAcceptArrival(TEntCharacter* character, int32_t count) const;
    bool HasRoomFor(TEntCharacter* character, int32_t count) const;
    void AddWaitingCharacter(TEntCharacter* character);
    void RemoveWaitingCharacter(TEntCharacter* character);
    void AddPassenger(TEntCharacter* character);
    // The spawn point goes (its depot burnt down) while the transport may
    // hold characters out of the game: leavers waiting for it come back into
    // the game (the world map's minions stay out for the helicopter that
    // takes them when the transport has gone), passengers and characters
    // getting off step off where they are, and the vehicle goes too.
    void Abandon();
    int32_t GetStatus() const { return mStatus; }
    bool IsWaitingForPassengers() const { return mStatus == StatusAtSpawn; }
    TEntVehicle* GetVehicle() const { return mVehicle; }

    const std::vector<TEntCharacter*>& GetWaitingCharacters() const { return mWaiting; }
    const std::vector<TEntCharacter*>& GetPassengers() const { return mPassengers; }
    const std::vector<TEntCharacter*>& GetDisembarkers() const { return mDisembarkers; }
    float GetTravelledDistance() const { return mTravelled; }
    // The visibility last given to the vehicle's fade, and the fade running.
    bool IsVehicleShown() const { return mVisible; }
    TEntityFadeEffect* GetFade() const { return mFade; }
    float GetLineLength() const { return mLineLength; }
    float GetDisembarkTimer() const { return mDisembarkTimer; }
    const TVector3& GetDisembarkPosition() const { return mDisembarkPosition; }
    const TVector3& GetApproachPosition() const { return mApproachPosition; }
    const TVector3& GetOffMapPosition() const { return mOffMapPosition; }
    const TVector3& GetMoveAfterDisembarkPosition() const { return mMoveAfterDisembarkPosition; }
    const TQuaternion& GetVehicleOrientation() const { return mVehicleOrientation; }
    TEntity* GetGrapplingHook() const { return mGrapplingHook; }
    TEntSpawn* GetSpawnPoint() const { return mSpawn; }

    // The seat dummy of a passenger number counted from 1: the last
    // character of "pos_dummy_00" replaced by the number.
    static TString SeatDummyName(int32_t number);

protected:
    // The shared cycle of the vehicle, grappling-hook, landing-pad and
    // stairs kinds.
    void UpdateVehicleTransport(float dt);
    void SetVehicleStatus(int32_t status);
    void StartVehicle();
    void FinishVehicle();
    void ComputePositions(float angle);
    void PlaceVehicle();
    void SeatPassenger(TEntCharacter* passenger, int32_t number);
    void LetNextPassengerOut(float dt);
    void BoardWaitingCharacters();
    void FinishDisembarkers();
    void RemoveCharacterFromIsland(TEntCharacter* character);
    // Puts the character on a free tile at or near the position (the spawn
    // point's when none is found there) and back into the world and game.
    void StepOff(TEntCharacter* character, const TVector3& position);
    // The running sound fades out over the spawn's SoundFadeTime and is
    // forgotten; a sound that has stopped by itself is forgotten too.
    void FadeOutSound();
    void FollowSound();
    bool IsVehicleVisible() const;
    void CancelFade();
    // Sets or clears kClumpFlagAtSpawn on an entity's clump; null is left.
    static void SetClumpFlag(TEntity* entity, bool on);

    const TEntSpawnDescription* GetSpawnDescription() const;
    const TEntVehicleDescription* GetVehicleDescription() const;
    TVector3 GetForward() const;
    TVector3 GetVehicleDummyPos(const char* name, bool* found) const;
    int32_t WaitingIndex(TEntCharacter* character) const;

    TEntSpawn* mSpawn;                         // owner, not counted
    std::vector<TEntCharacter*> mWaiting;      // counted
    std::vector<TEntCharacter*> mPassengers;   // counted
    std::vector<TEntCharacter*> mDisembarkers; // counted
    TEntVehicle* mVehicle = nullptr;           // counted
    TEntity* mGrapplingHook = nullptr;         // counted
    int32_t mStatus = StatusNone;
    float mTravelled = 0.0f;
    float mLineLength = 0.0f;
    TVector3 mDisembarkPosition{0.0f, 0.0f, 0.0f};
    TVector3 mApproachPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mVehicleOrientation{1.0f, 0.0f, 0.0f, 0.0f};
    TVector3 mOffMapPosition{0.0f, 0.0f, 0.0f};
    TVector3 mMoveAfterDisembarkPosition{0.0f, 0.0f, 0.0f};
    uint32_t mSound = 0;
    float mDisembarkTimer = 0.0f;
    TEntityFadeEffect* mFade = nullptr; // counted
    bool mVisible = true;

    // IDs read by Load until ResolveReferences.
    std::vector<uint32_t> mWaitingIDs, mPassengerIDs, mDisembarkerIDs;
    uint32_t mVehicleID = 0;
    uint32_t mGrapplingHookID = 0;
};

// The key of the character's own vehicle in a spawn description's vehicle
// map: the region of its group's law agency; -1 for anyone else.
int32_t GetAgencyVehicleKey(const TEntCharacter* character);

// The transport kind of a spawn type: 0 vehicle, 1 grappling hook, 3
// landing pad, 4 stairs, 2 and 5 to 8 personal vehicle; null above 8.
TArrivalTransport* CreateArrivalTransport(int32_t spawnType, TEntSpawn* spawn);

#pragma once
// The five kinds of arrival transport, by SpawnType: 0 the vehicle lets its
// passengers walk out in front of the spawn point; 1 they fire a grappling
// hook and climb its rope; 3 they pass through a landing pad's doors; 4 they
// walk the vehicle's dummy chain and a stairway; 2 and 5 to 8 they descend
// on personal flying vehicles.
#include "DravexGame/AI/Agent/ArrivalTransport.h"

class TEntDepot;
class TEntItemDescription;

class TVehicleArrival : public TArrivalTransport {
public:
    using TArrivalTransport::TArrivalTransport;
    void Update(float dt) override { UpdateVehicleTransport(dt); }
    void ReleaseArrival(TEntCharacter* character) override;
    void StartBoarding(TEntCharacter* character) override;
    TVector3 GetSpawnPosition() override;
    TVector3 GetDockTransform(const TQuaternion& orientation) override;
};

class TGrapplingHookArrival : public TArrivalTransport {
public:
    static constexpr uint32_t kHookDescriptionID = 10030;
    static constexpr uint32_t kRopeDescriptionID = 10031;

    using TArrivalTransport::TArrivalTransport;
    void Update(float dt) override;
    void ReleaseArrival(TEntCharacter* character) override;
    // Never done: the climb ends when the climber is back in the game.
    bool IsDisembarkDone(TEntCharacter* character, int32_t index) override;

private:
    void DriveClimb(TEntCharacter* character, bool first);
    void GetHookPoints(TVector3& hookPoint, TVector3& facePoint) const;
    void UpdateRope();
    void SetHook(TEntity* hook);
};

// The linked depot's doors and stairs.
class TDepotArrival : public TArrivalTransport {
public:
    using TArrivalTransport::TArrivalTransport;
    void Update(float dt) override { UpdateVehicleTransport(dt); }
    TVector3 GetSpawnPosition() override;
    TVector3 GetExitPosition() override;

protected:
    TEntDepot* GetDepot() const;
    // The depot hotspot in the world and its facing; false without one.
    bool GetDepotHotspot(const char* name, TVector3& position, TVector3* direction) const;
    TVector3 DepotHotspotOr(const char* name) const;
};

class TLandingPadArrival : public TDepotArrival {
public:
    using TDepotArrival::TDepotArrival;
    void ReleaseArrival(TEntCharacter* character) override;
    void StartBoarding(TEntCharacter* character) override;
    TVector3 GetDockTransform(const TQuaternion& orientation) override;
};

class TStairsArrival : public TDepotArrival {
public:
    static constexpr uint32_t kShortStairsVehicle = 17306;

    using TDepotArrival::TDepotArrival;
    void StartDisembarkAction(TEntCharacter* character) override;
    void ReleaseArrival(TEntCharacter* character) override;
    void StartBoarding(TEntCharacter* character) override;
    TQuaternion GetPassengerOrientation() override;
    TVector3 GetDockTransform(const TQuaternion& orientation) override;

private:
    std::vector<TString> DummyChain() const;
};

// A passenger flies in carrying its vehicle, an item of the description the
// spawn keeps for its agency, and drops it on landing.
class TPersonalVehicleArrival : public TArrivalTransport {
public:
    // The one personal-vehicle spawn type whose leavers fly away.
    static constexpr int32_t kSpawnTypeFlyAway = 7;

    using TArrivalTransport::TArrivalTransport;
    ~TPersonalVehicleArrival() override;
    void Update(float dt) override;
    void StartBoarding(TEntCharacter* character) override;
    // Null when the description kept for the passenger is not an item.
    const TEntItemDescription* GetVehicleItemDescription(TEntCharacter* passenger) const;

private:
    float GetFlightHeight() const;
    float GetFlightTime() const;
    void StartFlight(TEntCharacter* passenger);
    void FlyInLastPassenger(float dt);
    void TakeAwayFirstWaiting();

    uint32_t mLandingSound = 0;
};

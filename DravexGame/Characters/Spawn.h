#pragma once
// TEntSpawn (entity type 13): where characters arrive on the island and leave
// it. It counts the bookings of groups that mean to leave by it, may be
// linked to a depot, and answers the searches by which the game picks a
// spawn point. Its arrival transport (made from the description's SpawnType)
// brings arrivals in and takes leavers away.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/ConsoleVar.h"

#include <map>
#include <vector>

class TArrivalTransport;
class TEntCharacter;

extern TCVar<bool> DF_ShowSpawn;

class TEntSpawnDescription : public TEntBuildingBlockDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Spawn; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Spawn, type); }
    // The last listed vehicle for key -1 or an empty map; else the map's
    // vehicle of the key, 0 when none.
    uint32_t GetVehicleDescriptionID(int32_t key) const;

    std::vector<uint32_t> mVehicleDescriptionIDs;
    std::map<int32_t, uint32_t> mVehicleDescriptionMap;
    TVector3 mDisembarkPositionOffset{0.0f, 0.0f, 0.0f};
    TVector3 mMoveAfterDisembarkPositionOffset{0.0f, 0.0f, 0.0f};
    float mMinApproachVectorAngle = 0.0f;
    float mMaxApproachVectorAngle = 0.0f;
    float mSoundFadeTime = 1.0f;
    int32_t mVehicleCapacity = -1;
    TString mPassengerAnimationNamePrefix;
    TString mDisembarkAnimationNamePrefix;
    float mDisembarkDelay = 3.0f;
    float mVehicleLeaveDelay = 3.0f;
    bool mAcceptsArrivals = true;
    bool mAcceptsEscapees = true;
    int32_t mSpawnType = 0;
    TVector3 mPEVVelocity{0.0f, 0.0f, 0.0f};
    TVector3 mPEVStartOffset{0.0f, 0.0f, 0.0f};
    uint32_t mPEVLandingAni = 0;
    uint32_t mPEVTakeoffAni = 0;
    uint32_t mPEVIdleAni = 0;
    uint32_t mPEVCrashLandingAni = 0;
    uint32_t mPEVLandingSound = 0;
    uint32_t mPEVTakeoffSound = 0;
};

class TEntSpawn : public TEntBuildingBlock {
public:
    static TIDHashTable<TEntSpawn>& GetInstances();

    TEntSpawn(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntSpawn() override;

    bool ShouldSave() override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void Process() override;
    void Destroy() override;

    const TEntSpawnDescription* GetSpawnDescription() const;
    bool IsBusy() const;
    int32_t GetSpawnType() const;
    bool IsDynamic() const { return mIsDynamic; }
    void SetDynamic(bool dynamic) { mIsDynamic = dynamic; }
    void AddBooking() { ++mBookings; }
    void CancelBooking() { --mBookings; }
    int32_t GetBookings() const { return mBookings; }
    // The place in its pool list a loaded record gave (-1: none), for the
    // pool to take the saved game's order back.
    int32_t GetLoadedPoolIndex() const { return mLoadedPoolIndex; }

    // The transport's answers: whether it takes arrivals or leavers.
    bool AcceptsArrival(TEntCharacter* character, int32_t count) const;
    bool AcceptsEscapee(TEntCharacter* character, int32_t count) const;
    // Each does nothing without a transport.
    void AddPassenger(TEntCharacter* character);
    void AddWaitingCharacter(TEntCharacter* character);
    void RemoveWaitingCharacter(TEntCharacter* character);
    // The transport's gathering position (the spawn point's own without one).
    TVector3 GetSpawnPosition() const;
    TArrivalTransport* GetTransport() const { return mTransport; }
    int32_t GetVehicleStatus() const;
    bool IsVehicleStatus5() const { return GetVehicleStatus() == 5; }

    void SetLinkedDepot(TEntity* depot) { mLinkedDepot = depot; }
    bool HasLinkedDepot() const { return mLinkedDepot != nullptr; }
    TEntity* GetLinkedDepotEntity() const { return mLinkedDepot; }
    TVector3 GetLinkedDepotPoint() const { return mLinkedDepot ? mLinkedDepot->GetPosition() : GetPosition(); }

private:
    TArrivalTransport* mTransport = nullptr; // owned
    TEntity* mLinkedDepot = nullptr;
    int32_t mBookings = 0;
    bool mIsDynamic = false;
    int32_t mLoadedPoolIndex = -1;
};

TEntSpawn* FindRandomSpawnPoint(TEntCharacter* character, int32_t count, int32_t spawnType, bool needsDepot,
                                bool skipBusy);
TEntSpawn* FindSpawnPointForCharacter(TEntCharacter* character, int32_t count, int32_t spawnType, bool needsDepot,
                                      bool allowBusy);
TEntSpawn* FindRandomOpenSpawnPoint(TEntCharacter* character, int32_t count, bool needsDepot, bool skipBusy);
TEntSpawn* FindNearestReachableSpawnPoint(TEntCharacter* character, const TVector3& position, int32_t count,
                                          bool needsDepot, int32_t accessLevel);
TEntSpawn* FindSpawnPointAccepting(TEntCharacter* character, int32_t count);

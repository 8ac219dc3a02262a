#pragma once
// TEntWorldHelicopter (entity type 48, description 50022): the aircraft that
// carries minions across the world-map table. Launched at the west plane
// spawn, it flies from region to region, the nearest first, dropping the
// minions requested there and picking up those flagged to come back, then
// flies home with whoever is aboard (west) or leaves empty (east) and ends;
// on ending it hands its returners to the manager to come into the base.
// It holds a reference on every minion aboard.
//
// Record, after the entity's block: per stop "Region=<id>" and one
// "Minion=<id>" per minion to drop there; one "Returner=<id>" per minion
// flying back; "---". A loaded helicopter plans its next leg at its first
// frame.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <map>
#include <utility>
#include <vector>

class TEntCharacter;
class TEntWorldRegion;

class TEntWorldHelicopterDescription : public TEntityDescription {
public:
    // A description without "Speed" flies at this many table units a second.
    static constexpr float kDefaultSpeed = 50.0f;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_WorldHelicopter; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_WorldHelicopter, type); }

    float mSpeed = 0.0f;
};

// Stops in the order of their regions' entity IDs, the same on every run.
struct TRegionByEntityID {
    bool operator()(const TEntWorldRegion* a, const TEntWorldRegion* b) const;
};

class TEntWorldHelicopter : public TEntity {
public:
    typedef std::map<TEntWorldRegion*, std::vector<TEntCharacter*>, TRegionByEntityID> TStops;

    using TEntity::TEntity;
    ~TEntWorldHelicopter() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // The model flies in the table's 3D world (when the table exists).
    void AddToWorld() override;
    void RemoveFromWorld() override;
    bool IsOnTable() const;

    // The minion is dropped at the region (the stop is made when missing).
    void AddPassenger(TEntCharacter* minion, TEntWorldRegion* region);
    // The helicopter calls at the region to pick minions up.
    void AddPickup(TEntWorldRegion* region);

    const TStops& GetStops() const { return mStops; }
    const std::vector<TEntCharacter*>& GetReturners() const { return mReturners; }
    TEntWorldRegion* GetDestination() const { return mDestination; }
    const TVector3& GetTarget() const { return mTarget; }

private:
    void NextLeg();
    void ArriveAtRegion();
    void RedirectReturners();
    float GetSpeed() const;
    void ReleaseAboard();

    bool mStarted = false;
    TVector3 mTarget{0.0f, 0.0f, 0.0f};
    TEntWorldRegion* mDestination = nullptr;
    TStops mStops;                          // minions counted
    std::vector<TEntCharacter*> mReturners; // counted
    // Entity IDs read from a record, resolved after loading.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mLoadedStops;
    std::vector<uint32_t> mLoadedReturners;
};

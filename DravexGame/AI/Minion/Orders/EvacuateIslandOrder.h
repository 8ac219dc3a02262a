#pragma once
// Orders that take minions off the island through a spawn point: the
// evacuation of the whole base when it moves to another island, and a
// world-map mission that takes particular minion types. A minion walks to
// the spawn point, then along the scripted path to the linked depot point,
// and leaves the game there; it stays assigned until released.
//
// Record lines after the base lines: "SpawnPoint=<id>" when set; the
// mission adds one "RequiredMinionDescID=<id>" line per wanted minion.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/EntityByID.h"

#include <vector>

class TEntSpawn;
class TGridTile;

constexpr int32_t kPriorityEvacuateIsland = INT32_MAX - 3;
constexpr int32_t kPriorityMission = INT32_MAX - 4;

class TEvacuateIslandOrder : public TMinionOrder {
public:
    int32_t GetOrderType() const override { return 60; }
    TString GetName() const override { return "Evacuate Island"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MISSIONORDER"); }
    int32_t GetPriority() override { return kPriorityEvacuateIsland; }
    int32_t GetAssignedPriority() override { return kPriorityEvacuateIsland; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // From the oldest assigned minion, up to n minions that are not
    // henchmen leave the order.
    void ReleaseMinions(int32_t n);
    void SetSpawnPoint(TEntSpawn* spawn);
    // The spawn point while it stands; a destroyed one (its depot burnt
    // down) is none, and the order waits.
    TEntSpawn* GetSpawnPoint() const;
    // The ID the order names, whether or not its spawn point still stands.
    uint32_t GetSpawnPointID() const { return mSpawnPoint.GetID(); }

protected:
    // The walkable tile the minion starts from, or null.
    virtual TGridTile* StartTile(TEntMinion* minion) const;
    virtual int AccessLevelFor(TEntMinion* minion) const;
    // The spawn-point line, read or written.
    void ReadSpawnPoint();

    TEntityByID<TEntSpawn> mSpawnPoint;
};

class TMissionOrder : public TEvacuateIslandOrder {
public:
    TMissionOrder();
    int32_t GetOrderType() const override { return 9; }
    TString GetName() const override { return "Go on Mission"; }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return kPriorityMission; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    void AddRequiredMinion(uint32_t descriptionID);
    void RemoveRequiredMinion(uint32_t descriptionID);
    bool IsReadyToDepart() const;
    // The world map's manager cancels its mission order; one it does not hold never would be.
    bool IsHeldByTheWorldMap() const;
    // Gathers at another spawn point: minions already waiting at the old
    // one come back into the game and walk to the new one.
    void MoveToSpawnPoint(TEntSpawn* spawn);
    const std::vector<uint32_t>& GetRequiredMinionDescIDs() const { return mRequired; }
    int32_t GetCountdown() const { return mCountdown; }

protected:
    TGridTile* StartTile(TEntMinion* minion) const override;
    int AccessLevelFor(TEntMinion* minion) const override;

private:
    std::vector<uint32_t> mRequired;
    int32_t mCountdown = 0;
    TTime mDepartureTime;
};

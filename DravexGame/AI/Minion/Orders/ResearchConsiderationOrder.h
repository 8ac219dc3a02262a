#pragma once
// TResearchConsiderationOrder: the standing order through which idle
// science minions examine the base's items and objects room by room. A
// minion walks up to something its type may examine and that research still
// wants examined, writes on a clipboard three times, and after the subject's
// last needed examination enters the result at the data bank: the subject
// is suggested when a research combination with furniture is available for
// it, otherwise blacklisted. Every decision costs Smarts; a minion that
// finds nothing is left alone for Consider_FailDelay seconds.
//
// Record lines after the base lines: "NumConsiderData=<n>", then per
// minion "MinionID", "State", "Ent" (when set), per room visited
// "VisitedRoom=<ID>" (a saved room, which keeps its ID) or
// "SearchedRoomTile=<tile index>" (its first tile: a room that is not saved,
// which a load makes again under a new ID), and "FailTime" (failed records
// only; read back, the minion waits out the rest).
#include "DravexGame/AI/Minion/MinionOrder.h"

#include <map>
#include <utility>
#include <vector>

class TEntObject;
class TEntRoom;
class TGridTile;
class TResearchManager;
template <class T>
class TCVar;

extern TCVar<float> Consider_Drain_Decision;
extern TCVar<float> Consider_Drain_Databank;
extern TCVar<float> Consider_Threshold;
extern TCVar<float> Consider_FailDelay;

class TResearchConsiderationOrder : public TMinionOrder {
public:
    enum TConsiderState : int32_t {
        StateSearching = 0,
        StateConsidered = 4,
        StateDataEntered = 6,
        StateFinished = 7,
        StateFailed = 8
    };

    struct TConsiderData {
        int32_t mState = StateSearching;
        TEntity* mEnt = nullptr;             // counted
        uint32_t mEntID = 0;                 // between Load and PostLoad
        std::vector<uint32_t> mVisitedRooms; // 0: a loaded room still to be found
        // Between Load and the load's default rooms: the visited room at
        // each place of mVisitedRooms read as a tile index.
        std::vector<std::pair<uint32_t, int32_t>> mLoadedRoomTiles;
        float mFailTime = 0.0f;
    };

    ~TResearchConsiderationOrder() override;
    void Cancel() override;
    int32_t GetOrderType() const override { return 37; }
    TString GetName() const override { return "Research Consideration"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 640; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // After a load has made the rooms a save does not keep (the default
    // rooms) again: each order's rooms read by their tiles are found.
    static void FindLoadedRooms();
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    const TConsiderData* FindData(uint32_t minionID) const;

private:
    void ClearData();
    static void SetEnt(TConsiderData& data, TEntity* entity);
    // The record's line of the visited room at the place.
    static void SaveVisitedRoom(TAsciiOutFilter& out, const TConsiderData& data, size_t at);
    void FindLoadedRoomsOfOrder();
    void ProcessSearching(TEntMinion* minion, TConsiderData& data, TResearchManager* research);
    void ProcessConsidered(TEntMinion* minion, TConsiderData& data, TResearchManager* research);
    void MoveToAnotherRoom(TEntMinion* minion, TConsiderData& data);
    TEntity* FindObjectToConsider(TEntMinion* minion, TResearchManager* research) const;
    TGridTile* FindConsiderationTile(TEntMinion* minion, TEntity* entity) const;

    std::map<uint32_t, TConsiderData> mData;
};

#pragma once
// Move routes: the small tree of route steps every character owns. A go-to
// is planned in chunks: an area route picks at most three areas ahead, an
// untimed tile path over them picks the tiles, and a timed path through a
// corridor around it books the half-second slots the character will stand
// on each tile. Planning is rationed through a queue: N characters a frame.
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntCharacter;
class TGridArea;
class TGridTile;
struct TTimedTile;

// Results of a step's update.
enum TRouteResult : int32_t {
    RouteRunning = 0,
    RouteArrived = 1,
    RouteNoTimedPath = 2,
    RouteFailed = 3,
};

class TRouteStep {
public:
    TRouteStep() = default;
    virtual ~TRouteStep();
    TRouteStep(const TRouteStep&) = delete;
    TRouteStep& operator=(const TRouteStep&) = delete;

    virtual int Update(TEntCharacter& character);
    virtual int GetStepType() const { return 5; }
    virtual bool UsesAnyTile(TEntCharacter& character, const std::vector<TGridTile*>& tiles) const;
    virtual bool UsesArea(TEntCharacter& character, const TGridArea* area) const;
    // Whether the route passes any of the areas (sorted by address): one
    // walk of the route for a room's areas, not one for each.
    virtual bool UsesAnyArea(TEntCharacter& character, const std::vector<const TGridArea*>& sortedAreas) const;

    void AddStep(TRouteStep* step) { mChildren.push_back(step); }
    void Clear();
    bool GetMoveTarget(TVector3& target) const;
    float GetTimeToChunkEnd() const;
    TRouteStep* GetFirstChild() const { return mChildren.empty() ? nullptr : mChildren.front(); }

protected:
    // Runs the first child; a finished child is deleted and its result
    // returned.
    int RunFirstChild(TEntCharacter& character);
    void DeleteFirstChild();

    std::vector<TRouteStep*> mChildren;
};

class TGoToStep : public TRouteStep {
public:
    TGoToStep(const TVector3& target, float stayDuration) : mTarget(target), mStayDuration(stayDuration) {}
    int Update(TEntCharacter& character) override;
    int GetStepType() const override { return 0; }
    const TVector3& GetTarget() const { return mTarget; }

private:
    void StartWait(TEntCharacter& character);

    TVector3 mTarget;
    float mStayDuration;
};

class TMoveRouteStep : public TRouteStep {
public:
    TMoveRouteStep(const TVector3& target, TGridTile* targetTile, bool final, float stayDuration);
    int Update(TEntCharacter& character) override;
    int GetStepType() const override { return 3; }
    uint32_t GetArrivalSlot() const { return mArrivalSlot; }
    // Whether the chunk is walking a timed plan, whose last tile it reaches
    // at the arrival slot.
    bool HasArrivalSlot() const { return mState == 1 && mTimed; }

    // Shortens an untimed path (start first); true when anything went.
    bool TrimPath(std::vector<TTimedTile*>& path);
    void ClaimCorridor(const std::vector<TTimedTile*>& path, bool on);

private:
    int Plan(TEntCharacter& character);

    int mState = 0; // 0 to plan, 1 following
    bool mFinal;
    TGridTile* mTargetTile;
    TVector3 mTargetPosition;
    uint32_t mArrivalSlot = 0;
    float mStayDuration;
    bool mTimed = false; // the plan being walked booked its slots
};

class TWaitStep : public TRouteStep {
public:
    TWaitStep(TEntCharacter& character, float seconds, bool quadReserved, const TVector3& position);
    ~TWaitStep() override;
    int Update(TEntCharacter& character) override;
    int GetStepType() const override { return 1; }
    float GetRemaining() const { return mRemaining; }

private:
    TEntCharacter& mCharacter;
    int64_t mAnimation = 0; // the animation ID; 0 none tried, -1 none started
    float mRemaining;
    bool mQuadReserved;
    TVector3 mPosition;
};

class TFollowPathStep : public TRouteStep {
public:
    TFollowPathStep() = default;
    ~TFollowPathStep() override;
    int Update(TEntCharacter& character) override;
    int GetStepType() const override { return 4; }
    bool UsesAnyTile(TEntCharacter& character, const std::vector<TGridTile*>& tiles) const override;
    bool UsesArea(TEntCharacter& character, const TGridArea* area) const override;
    bool UsesAnyArea(TEntCharacter& character, const std::vector<const TGridArea*>& sortedAreas) const override;

    int AdvanceToNextTile(TEntCharacter& character);
    // Goal first: the next tile to enter is the last record. Slots are
    // absolute.
    std::vector<TTimedTile*>& GetRecords() { return mRecords; }
    void SetStayDuration(float seconds) { mStayDuration = seconds; }

private:
    void ReleaseReservations();

    std::vector<TTimedTile*> mRecords;
    float mStayDuration = 0.0f;
};

// Once a frame, at the path-planning step of the game frame.
void AdvancePlanningQueue();
// Raises the plans per frame to 2 on a processor above 2000 MHz (never
// lowers it again).
void GetMachineSpeedTier(float processorMHz);
void SetPlansPerFrame(int plans);
const std::vector<uint32_t>& GetPlanningQueue();
void ClearPlanningQueue();

extern TCVar<bool> DF_Paths;
extern TCVar<bool> DF_ReportLate;

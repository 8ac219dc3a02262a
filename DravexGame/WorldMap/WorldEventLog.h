#pragma once
// The world event log: timed records of attrition losses and act outcomes in
// the world regions, queued while the game runs and replayed on the world
// map. A record keeps its region, the region's minion states just before the
// event, the minions that died, and a counted reference on the attrition
// piece or act of infamy it is about.
//
// Text form, after the manager's "EventQueue" line, per record:
// "EventType=" (1 attrition, 2 act outcome), "TimeStamp=" (seconds relative
// to the game time of writing, normally negative), "Region=<id>",
// "DeathList" with "Deaths=<description>,<count>" lines, "InitialState" with
// "RegionMinionState=<description>,<present>,<requested>,<returning>" lines,
// then "Attrition=<id>", or "AOI=<id>" and the flag "Success".
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/General/Error.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;

typedef std::map<uint32_t, int32_t> TDeathCounts;

// One step of a record's replay: a camera flight, a wait, the deaths, an
// act's outcome.
class TWorldEventStep {
public:
    virtual ~TWorldEventStep() = default;
    virtual void Start() {}
    // True when the step is done.
    virtual bool Update() = 0;
};

class TWorldEvent {
public:
    TWorldEvent() = default;
    TWorldEvent(float timeStamp, TEntWorldRegion* region, const TRegionMinionStates& initialState);
    virtual ~TWorldEvent();
    TWorldEvent(const TWorldEvent&) = delete;
    TWorldEvent& operator=(const TWorldEvent&) = delete;

    // Reads the record's keys up to the first line that is none of them.
    void ReadAscii(TAsciiInFilter& filter);
    void WriteAscii(TAsciiOutFilter& filter) const;
    // Turns the IDs read into entities and takes the record's reference;
    // false when the region or the record's entity is gone.
    bool ResolveIDs();
    virtual int32_t GetEventType() const { return 0; }

    // Puts the region back to its state before the event and builds the
    // steps of the replay.
    virtual void Start();
    // Runs the steps one after another; true once none is left.
    bool Update();
    size_t GetStepCount() const { return mSteps.size(); }

    float GetTimeStamp() const { return mTimeStamp; }
    TEntWorldRegion* GetRegion() const { return mRegion; }
    TEntity* GetSubject() const { return mSubject; }
    const TDeathCounts& GetDeathList() const { return mDeathList; }
    void SetDeathList(const TDeathCounts& deaths) { mDeathList = deaths; }
    const TRegionMinionStates& GetInitialState() const { return mInitialState; }

protected:
    // The record's own keys, after the common ones; key indexes from 0.
    virtual int MatchOwnKey(TAsciiInFilter& filter) = 0;
    virtual void ReadOwnKey(int key) = 0;
    virtual void WriteOwnKeys(TAsciiOutFilter& filter) const = 0;
    void SetSubject(TEntity* subject);
    void AddStep(TWorldEventStep* step) { mSteps.emplace_back(step); }

    std::vector<std::unique_ptr<TWorldEventStep>> mSteps;
    bool mStepStarted = false;
    TDeathCounts mDeathList;
    float mTimeStamp = 0.0f;
    TEntWorldRegion* mRegion = nullptr;
    uint32_t mRegionID = 0;
    TRegionMinionStates mInitialState;
    TEntity* mSubject = nullptr; // counted: the attrition piece or act
    uint32_t mSubjectID = 0;
};

class TWorldAttritionEvent : public TWorldEvent {
public:
    TWorldAttritionEvent() = default;
    TWorldAttritionEvent(float timeStamp, TEntity* piece, TEntWorldRegion* region,
                         const TRegionMinionStates& initialState);
    // Lets go of the piece's replay hold.
    ~TWorldAttritionEvent() override;
    int32_t GetEventType() const override { return 1; }
    void Start() override;

protected:
    int MatchOwnKey(TAsciiInFilter& filter) override;
    void ReadOwnKey(int key) override;
    void WriteOwnKeys(TAsciiOutFilter& filter) const override;
};

class TWorldActOutcomeEvent : public TWorldEvent {
public:
    TWorldActOutcomeEvent() = default;
    TWorldActOutcomeEvent(float timeStamp, TEntity* act, bool success, TEntWorldRegion* region,
                          const TRegionMinionStates& initialState);
    // The act's replay model goes.
    ~TWorldActOutcomeEvent() override;
    int32_t GetEventType() const override { return 2; }
    void Start() override;
    bool GetSuccess() const { return mSuccess; }

protected:
    int MatchOwnKey(TAsciiInFilter& filter) override;
    void ReadOwnKey(int key) override;
    void WriteOwnKeys(TAsciiOutFilter& filter) const override;

private:
    bool mSuccess = false;
};

class TWorldEventLog {
public:
    void Add(std::unique_ptr<TWorldEvent> record);
    // Deletes every record and forgets the regions' snapshots.
    void Clear();
    // Before a replay: keeps each involved region's real minion state.
    void Prepare();
    // One frame of the replay; true once the queue is empty.
    bool Update();
    // After a replay: every involved region back to its real state.
    void Finish();
    TEntWorldRegion* GetFirstRegion() const { return mRecords.empty() ? nullptr : mRecords.front()->GetRegion(); }
    const TWorldEvent* GetCurrentRecord() const { return mCurrent; }
    // A focus flight's progress: the replay clock runs from the previous
    // record's time to the current one's.
    void SetInterpolation(float interpolation);
    float GetInterpolation() const { return mInterpolation; }
    size_t GetSnapshotCount() const { return mSnapshots.size(); }
    bool IsEmpty() const { return mRecords.empty(); }
    const std::vector<std::unique_ptr<TWorldEvent>>& GetRecords() const { return mRecords; }
    float GetPreviousTime() const { return mPreviousTime; }

    void ReadAscii(TAsciiInFilter& filter);
    void WriteAscii(TAsciiOutFilter& filter) const;
    // After loading: records whose region or entity is gone are dropped.
    void ResolveIDs();

private:
    void ShowReplayClock() const;

    float mInterpolation = 0.0f;
    float mPreviousTime = 0.0f;
    TWorldEvent* mCurrent = nullptr;
    std::vector<std::unique_ptr<TWorldEvent>> mRecords;
    std::map<TEntWorldRegion*, TRegionMinionStates> mSnapshots;
};

// The replay of the world event log: each record puts its region back to
// the state before the event, then runs its steps (camera flights, waits,
// the deaths and an act's outcome) one after another.
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldEventLog.h"
#include "DravexGame/WorldMap/WorldMapIndicators.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapRegionView.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"

namespace {

// The replay uses two timers: the clock display is measured against the game timer here, while the
// waiting steps count down on the real-time timer below.
float GameTimeNow() { return GetGameTimer().GetFrameTimeSeconds(); }
float RealFrameSeconds() { return GetRealTimeTimer().GetFrameStepSeconds(); }

TWorldEventLog* ReplayLog() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    return manager ? &manager->GetEventLog() : nullptr;
}

const TEntWorldDominationManagerDescription* ManagerDescription() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    return manager ? manager->GetManagerDescription() : nullptr;
}

// A null region is accepted, so records and steps without a region can call this freely. The
// refresh follows the new state because it has to show the counts just set.
void SetRegionState(TEntWorldRegion* region, const TRegionMinionStates& states) {
    if (!region) return;
    region->SetMinionState(states);
    RefreshRegion(region);
}

// Flies the table camera to the target; kind 1 also runs the replay clock.
class TFocusStep : public TWorldEventStep {
public:
    TFocusStep(TEntity* target, int kind) : mTarget(target), mKind(kind) {}
    void Start() override {
        TWorldMapTableScene* table = GetWorldMapTableScene();
        if (!table) return;
        table->FocusOnEventTarget(mTarget);
        // Measured after the new focus is set, so it is the length of the whole flight. Without a
        // table it stays 0, which leaves the replay clock alone.
        mStartDistance = table->GetCameraDistanceToTarget();
    }
    bool Update() override {
        TWorldMapTableScene* table = GetWorldMapTableScene();
        const float distance = table ? table->GetCameraDistanceToTarget() : 0.0f;
        // The share of the flight already covered moves the clock: with a start distance of 20 and
        // 5 left, it is 1 - 5 / 20 = 0.75. The test for a start above 0 also prevents a division
        // by zero.
        if (mKind == 1 && mStartDistance > 0.0f)
            if (TWorldEventLog* log = ReplayLog()) log->SetInterpolation(1.0f - distance / mStartDistance);
        // A small tolerance ends the flight without needing an exact hit. With no table the
        // distance is 0, so the step ends at once instead of blocking the replay.
        return distance < 0.01f;
    }

private:
    TEntity* mTarget;
    int mKind;
    float mStartDistance = 0.0f;
};

class TWaitStep : public TWorldEventStep {
public:
    explicit TWaitStep(float seconds) : mSecondsLeft(seconds) {}
    bool Update() override {
        // The frame's time comes off before the test, so a wait of 0 seconds still ends on the
        // first frame whose real step is above 0.
        mSecondsLeft -= RealFrameSeconds();
        return mSecondsLeft < 0.0f;
    }

private:
    float mSecondsLeft;
};

// The minions that died leave the region's counts; each falls as a figure.
class TDeathStep : public TWorldEventStep {
public:
    TDeathStep(const TDeathCounts& deaths, TEntWorldRegion* region) : mDeaths(deaths), mRegion(region) {}
    void Start() override {
        if (!mRegion) return;
        // Works on a copy and writes it back once. The counts start from the state the record's
        // Start put in place, so 5 present with 2 deaths become 3, whatever the region held before
        // the replay.
        TRegionMinionStates states = mRegion->GetMinionStates();
        for (const auto& [description, count] : mDeaths) {
            states[description].mPresent -= count;
            for (int32_t i = 0; i < count; ++i) SpawnDeathFigure(mRegion, description);
        }
        SetRegionState(mRegion, states);
        ResetRegionLight(mRegion);
    }
    bool Update() override { return true; }

private:
    TDeathCounts mDeaths;
    TEntWorldRegion* mRegion;
};

class TOutcomeStep : public TWorldEventStep {
public:
    TOutcomeStep(TEntActOfInfamy* act, bool success) : mAct(act), mSuccess(success) {}
    // The countdown starts at 0, so the outcome appears on the first frame with a real step above
    // 0. The act's replay display is switched off in that same frame, after the indicator has been
    // made.
    bool Update() override {
        mSecondsLeft -= RealFrameSeconds();
        if (mSecondsLeft >= 0.0f) return false;
        CreateActOutcomeIndicator(mAct, mSuccess);
        if (mAct) mAct->SetReplayShown(false);
        return true;
    }

private:
    TEntActOfInfamy* mAct;
    bool mSuccess;
    float mSecondsLeft = 0.0f;
};

} // namespace

// --- Records ---

void TWorldEvent::Start() { SetRegionState(mRegion, mInitialState); }

// Works through the steps one per call: the front step is started if needed and updated in the
// same call, and its successor waits for the next one. Three steps therefore take at least three
// frames. The call that ends the last step already returns true.
bool TWorldEvent::Update() {
    if (mSteps.empty()) return true;
    if (!mStepStarted) {
        mStepStarted = true;
        mSteps.front()->Start();
    }
    if (!mSteps.front()->Update()) return false;
    mSteps.erase(mSteps.begin());
    // Clearing the flag is what gets the next front step its own Start.
    mStepStarted = false;
    return mSteps.empty();
}

void TWorldAttritionEvent::Start() {
    TWorldEvent::Start();
    auto* piece = dynamic_cast<TEntWorldAttrition*>(mSubject);
    if (piece) piece->SetHeldByReplay(true);
    const TEntWorldDominationManagerDescription* d = ManagerDescription();
    // Only this first flight moves the clock, so it has reached the event's time before the camera
    // turns to the region and the deaths are shown.
    AddStep(new TFocusStep(mSubject, 1));
    AddStep(new TWaitStep(d ? d->mAttritionFocusDuration : 0.0f));
    AddStep(new TFocusStep(mRegion, 0));
    AddStep(new TDeathStep(mDeathList, mRegion));
    AddStep(new TWaitStep(d ? d->mCharacterFocusDuration : 0.0f));
}

void TWorldActOutcomeEvent::Start() {
    TWorldEvent::Start();
    auto* act = dynamic_cast<TEntActOfInfamy*>(mSubject);
    if (act) act->SetReplayShown(true);
    const TEntWorldDominationManagerDescription* d = ManagerDescription();
    AddStep(new TFocusStep(mSubject, 1));
    AddStep(new TOutcomeStep(act, mSuccess));
    AddStep(new TWaitStep(d ? d->mActFocusDuration : 0.0f));
    // Without deaths there is nothing to show at the region, so the camera stays on the act.
    if (!mDeathList.empty()) {
        AddStep(new TFocusStep(mRegion, 0));
        AddStep(new TDeathStep(mDeathList, mRegion));
    }
    AddStep(new TWaitStep(d ? d->mCharacterFocusDuration : 0.0f));
}

// --- The log ---

void TWorldEventLog::Prepare() {
    // The first pass only makes one entry per distinct region, however many records share it; the
    // second fills in the current counts. This has to happen before any record starts, since Start
    // overwrites those counts.
    for (const auto& record : mRecords)
        if (record->GetRegion()) mSnapshots[record->GetRegion()];
    for (auto& [region, snapshot] : mSnapshots) snapshot = region->GetMinionStates();
}

bool TWorldEventLog::Update() {
    if (!GetGameOptions().WorldDominationEventManagerEnabled) {
        Clear();
        return true;
    }
    if (mCurrent && mCurrent->Update()) {
        // The finished record's time becomes the start of the next record's clock span. mCurrent
        // points into the front record, so it is cleared before that record is erased.
        mPreviousTime = mCurrent->GetTimeStamp();
        mCurrent = nullptr;
        mRecords.erase(mRecords.begin());
    }
    if (!mCurrent && !mRecords.empty()) {
        mCurrent = mRecords.front().get();
        mCurrent->Start();
        SetReplayRegion(mCurrent->GetRegion());
        mInterpolation = 0.0f;
        ShowReplayClock();
    }
    return mRecords.empty();
}

// Puts back the counts taken by Prepare, so the changes made during the replay do not outlast it.
void TWorldEventLog::Finish() {
    for (const auto& [region, snapshot] : mSnapshots) SetRegionState(region, snapshot);
}

void TWorldEventLog::SetInterpolation(float interpolation) {
    mInterpolation = interpolation;
    ShowReplayClock();
}

void TWorldEventLog::ShowReplayClock() const {
    if (!mCurrent) return;
    // Gives a time relative to now: with the previous event at 100, this one at 160, interpolation
    // 0.5 and now 200, the result is 60 * 0.5 + 100 - 200 = -70.
    ShowReplayTime((mCurrent->GetTimeStamp() - mPreviousTime) * mInterpolation + mPreviousTime - GameTimeNow());
}

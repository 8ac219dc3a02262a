/*
 * Queues timed world-map records and carries them through saving and loading. The log reads
 * "EventType" to pick a record class, lets that record take its own lines, then appends it.
 * Loading has two phases: reading leaves bare entity IDs, and ResolveIDs, which has to run once
 * the entities exist, turns them into pointers and drops records it can't complete. Each resolved
 * record holds a counted reference on its subject until it is destroyed.
 */
#include "DravexGame/WorldMap/WorldEventLog.h"

#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

float GameTimeNow() { return GetGameTimer().GetFrameTimeSeconds(); }

// Yields 0 when no integer can be read; ResolveIDs never looks up a subject ID of 0, so a record
// left with one is dropped.
uint32_t ReadEntityIDValue() {
    int32_t id = 0;
    return ReadKeywordInteger(id) ? uint32_t(id) : 0u;
}

// A record of an event type this game does not know: it reads the keys of
// both kinds so that the list goes on, and is dropped after loading.
class TUnknownWorldEvent : public TWorldEvent {
protected:
    int MatchOwnKey(TAsciiInFilter& filter) override { return MatchKeyword(&filter, 3, "Attrition", "AOI", "Success"); }
    void ReadOwnKey(int) override {}
    void WriteOwnKeys(TAsciiOutFilter&) const override {}
};

std::unique_ptr<TWorldEvent> MakeWorldEvent(int32_t type) {
    switch (type) {
    case 1: return std::make_unique<TWorldAttritionEvent>();
    case 2: return std::make_unique<TWorldActOutcomeEvent>();
    // The placeholder still consumes the record's lines, so the next "EventType" is found. Its
    // GetEventType stays 0, which makes ResolveIDs reject it.
    default:
        ReportKeywordError("EventType %d is not 1 or 2; the record is dropped", type);
        return std::make_unique<TUnknownWorldEvent>();
    }
}

} // namespace

// --- Records ---

TWorldEvent::TWorldEvent(float timeStamp, TEntWorldRegion* region, const TRegionMinionStates& initialState)
    : mTimeStamp(timeStamp), mRegion(region), mInitialState(initialState) {}

TWorldEvent::~TWorldEvent() { SetSubject(nullptr); }

// The new reference is taken before the old one is released, so setting the same subject again
// can't destroy it in between. Null just gives the reference back, as the destructor does.
void TWorldEvent::SetSubject(TEntity* subject) {
    if (subject) subject->AddRef();
    if (mSubject) mSubject->Release();
    mSubject = subject;
}

void TWorldEvent::ReadAscii(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 5, "---", "TimeStamp", "Region=", "DeathList", "InitialState");
        if (key < 0) {
            // Not a common key: one of the record's own, or the list's end.
            int own = MatchOwnKey(filter);
            if (own < 0) break;
            ReadOwnKey(own);
            continue;
        }
        switch (key) {
        case 1: {
            float relative = 0.0f;
            // Stamps are stored relative to the clock, which may differ after loading: an event at
            // 100 s saved at 130 s is written as -30, and read at clock 5 it becomes -25.
            if (ReadKeywordFloat(relative)) mTimeStamp = relative + GameTimeNow();
            break;
        }
        case 2: mRegionID = ReadEntityIDValue(); break;
        case 3: ReadDeathCounts(filter, mDeathList); break;
        case 4: ReadRegionMinionStates(filter, mInitialState); break;
        default: break;
        }
    }
}

void TWorldEvent::WriteAscii(TAsciiOutFilter& filter) const {
    // Must come first: the log's reader consumes this line to choose the class before the record
    // reads the rest.
    filter.SPrintf("EventType=%d\n", GetEventType());
    filter.SPrintf("TimeStamp=%f\n", double(mTimeStamp - GameTimeNow()));
    // Until ResolveIDs has run there is no pointer, so the ID that was read is written back
    // unchanged.
    filter.SPrintf("Region=%u\n", mRegion ? mRegion->GetEntityID() : mRegionID);
    WriteDeathCounts(filter, "DeathList", mDeathList);
    WriteRegionMinionStates(filter, "InitialState", mInitialState);
    WriteOwnKeys(filter);
}

// Pointers already set are kept, so records made during play pass through untouched. An ID that
// now belongs to something other than a region fails the cast and counts as gone.
bool TWorldEvent::ResolveIDs() {
    if (GetEventType() != 1 && GetEventType() != 2) return false;
    if (!mRegion) mRegion = dynamic_cast<TEntWorldRegion*>(FindEntity(mRegionID));
    if (!mSubject && mSubjectID) SetSubject(FindEntity(mSubjectID));
    return mRegion && mSubject;
}

TWorldAttritionEvent::TWorldAttritionEvent(float timeStamp, TEntity* piece, TEntWorldRegion* region,
                                           const TRegionMinionStates& initialState)
    : TWorldEvent(timeStamp, region, initialState) {
    SetSubject(piece);
}

TWorldAttritionEvent::~TWorldAttritionEvent() {
    // Runs before the base destructor releases the subject, so the piece is still alive here. An
    // unresolved record has a null subject and the cast skips it.
    if (auto* piece = dynamic_cast<TEntWorldAttrition*>(mSubject)) piece->SetHeldByReplay(false);
}

int TWorldAttritionEvent::MatchOwnKey(TAsciiInFilter& filter) { return MatchKeyword(&filter, 1, "Attrition"); }

void TWorldAttritionEvent::ReadOwnKey(int) { mSubjectID = ReadEntityIDValue(); }

void TWorldAttritionEvent::WriteOwnKeys(TAsciiOutFilter& filter) const {
    filter.SPrintf("Attrition=%u\n", mSubject ? mSubject->GetEntityID() : mSubjectID);
}

TWorldActOutcomeEvent::TWorldActOutcomeEvent(float timeStamp, TEntity* act, bool success, TEntWorldRegion* region,
                                             const TRegionMinionStates& initialState)
    : TWorldEvent(timeStamp, region, initialState), mSuccess(success) {
    SetSubject(act);
}

TWorldActOutcomeEvent::~TWorldActOutcomeEvent() {
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(mSubject)) act->SetReplayShown(false);
}

int TWorldActOutcomeEvent::MatchOwnKey(TAsciiInFilter& filter) { return MatchKeyword(&filter, 2, "AOI", "Success"); }

void TWorldActOutcomeEvent::ReadOwnKey(int key) {
    // Key 0 is "AOI"; the other key, "Success", is a flag without a value, and its absence leaves
    // mSuccess false.
    if (key == 0)
        mSubjectID = ReadEntityIDValue();
    else
        mSuccess = true;
}

void TWorldActOutcomeEvent::WriteOwnKeys(TAsciiOutFilter& filter) const {
    filter.SPrintf("AOI=%u\n", mSubject ? mSubject->GetEntityID() : mSubjectID);
    if (mSuccess) filter.SPrintf("Success\n");
}

// --- The log ---

void TWorldEventLog::Add(std::unique_ptr<TWorldEvent> record) {
    if (!record) return;
    // Gives the first record a one-second span to replay over: a first stamp of 40 sets the
    // previous time to 39. The stamp has to be read before the record is moved away.
    if (mRecords.empty()) mPreviousTime = record->GetTimeStamp() - 1.0f;
    mRecords.push_back(std::move(record));
}

void TWorldEventLog::Clear() {
    // mCurrent is a plain pointer that owns nothing, so it is reset before the records are
    // deleted.
    mCurrent = nullptr;
    mRecords.clear();
    mSnapshots.clear();
}

void TWorldEventLog::ReadAscii(TAsciiInFilter& filter) {
    Clear();
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "EventType");
        if (key < 0) break;
        if (key == 0) continue;
        int32_t type = 0;
        ReadKeywordInteger(type);
        std::unique_ptr<TWorldEvent> record = MakeWorldEvent(type);
        // Reading comes before Add, because Add takes the previous time from the first record's
        // stamp, which would still be 0.
        record->ReadAscii(filter);
        Add(std::move(record));
    }
}

void TWorldEventLog::WriteAscii(TAsciiOutFilter& filter) const {
    for (const auto& record : mRecords) record->WriteAscii(filter);
}

void TWorldEventLog::ResolveIDs() {
    // Erasing destroys the record, which also returns a subject reference taken when only the
    // region was not found. The remaining records keep their order.
    std::erase_if(mRecords, [](const std::unique_ptr<TWorldEvent>& record) { return !record->ResolveIDs(); });
}

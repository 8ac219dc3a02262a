#include "DravexGame/Characters/EntityAction.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <forward_list>
#include <string>

// --- Entity references ---

void TActionEntityRef::Set(TEntity* entity) {
    if (entity) entity->AddRef();
    if (mEntity) mEntity->Release();
    mEntity = entity;
    mPendingID = 0;
}

void TActionEntityRef::Resolve() {
    uint32_t id = mPendingID;
    if (id != 0) Set(FindEntity(id));
}

uint32_t TActionEntityRef::GetSavedID() const { return mEntity ? mEntity->GetEntityID() : mPendingID; }

// --- The keys of an action ---

namespace {

TTime FrameTime() { return GetGameTimer().GetFrameTime(); }

// Whole milliseconds drop a time's last three digits: a time saved with them
// alone comes back up to a millisecond off, and an end that a frame passes
// by less than that ends a frame early or late after a load.
bool HasFractionOfAMillisecond(TTime value) { return value.GetValue() % 1000 != 0; }

class TFieldWriter : public TActionFieldVisitor {
public:
    explicit TFieldWriter(TAsciiOutFilter& out) : mOut(out), mText(out) {}
    TRecordText& Text() { return mText; }
    void Int(const char* key, int32_t& value) override { mText << key << '=' << int(value) << '\n'; }
    void UInt(const char* key, uint32_t& value) override { mText << key << '=' << unsigned(value) << '\n'; }
    void Float(const char* key, float& value) override { mText << key << '=' << value << '\n'; }
    void Bool(const char* key, bool& value) override { mText << key << '=' << (value ? "true" : "false") << '\n'; }
    void Vector(const char* key, TVector3& value) override { WriteVector(key, value); }
    void Quaternion(const char* key, TQuaternion& value) override {
        mText << key << '=' << value.w << ',' << value.x << ',' << value.y << ',' << value.z << '\n';
    }
    void Duration(const char* key, const char* exactKey, TTime& value) override {
        mText << key << '=';
        mText.Int64(value.GetInt64MilliSeconds()) << '\n';
        // The age of a time that long before this frame is the duration.
        if (HasFractionOfAMillisecond(value)) WriteExactGameTimeAge(&mOut, exactKey, FrameTime() - value);
    }
    void TimePoint(const char* key, const char* exactKey, TTime& value) override {
        mText << key << '=';
        mText.Int64((value - FrameTime()).GetInt64MilliSeconds()) << '\n';
        if (HasFractionOfAMillisecond(value - FrameTime())) WriteExactGameTimeAge(&mOut, exactKey, value);
    }
    void Entity(const char* key, TActionEntityRef& value) override {
        if (uint32_t id = value.GetSavedID()) mText << key << '=' << unsigned(id) << '\n';
    }
    void EntityID(const char* key, uint32_t& value) override {
        if (value) mText << key << '=' << unsigned(value) << '\n';
    }
    void Flag(const char* key, bool& value) override {
        if (value) mText << key << '\n';
    }
    void ScaleName(const char* key, int32_t& value) override {
        mText << key << '=' << TEntBuildingBlock::AttributeName(value) << '\n';
    }
    void Tile(const char* key, TGridTile*& value) override {
        if (!value) return;
        int column = 0, row = 0;
        value->GetCoords(column, row);
        mText << key << '=' << column << ',' << row << '\n';
    }
    void VectorList(const char* key, std::vector<TVector3>& value) override {
        for (const TVector3& point : value) WriteVector(key, point);
    }

private:
    // As the records write a vector ("x,y,z").
    void WriteVector(const char* key, const TVector3& value) {
        mText << key << '=' << value.x << ',' << value.y << ',' << value.z << '\n';
    }
    TAsciiOutFilter& mOut;
    TRecordText mText;
};

// Collects the keys (with their "=") so that one MatchKeyword call can
// compare them; a bare key would also match a longer key beginning with it.
class TFieldKeys : public TActionFieldVisitor {
public:
    void Int(const char* key, int32_t&) override { Add(key); }
    void UInt(const char* key, uint32_t&) override { Add(key); }
    void Float(const char* key, float&) override { Add(key); }
    void Bool(const char* key, bool&) override { Add(key); }
    void Vector(const char* key, TVector3&) override { Add(key); }
    void Quaternion(const char* key, TQuaternion&) override { Add(key); }
    void Duration(const char* key, const char* exactKey, TTime&) override {
        Add(key);
        Add(exactKey);
    }
    void TimePoint(const char* key, const char* exactKey, TTime&) override {
        Add(key);
        Add(exactKey);
    }
    void Entity(const char* key, TActionEntityRef&) override { Add(key); }
    void EntityID(const char* key, uint32_t&) override { Add(key); }
    // A bare key matches its own line only: the next line starts a new key.
    void Flag(const char* key, bool&) override { mKeys.push_back(key); }
    void ScaleName(const char* key, int32_t&) override { Add(key); }
    void Tile(const char* key, TGridTile*&) override { Add(key); }
    void VectorList(const char* key, std::vector<TVector3>&) override { Add(key); }

    std::vector<std::string> mKeys;

private:
    void Add(const char* key) { mKeys.push_back(std::string(key) + "="); }
};

// Reads the value of the one field whose index matched the keyword line.
// A time read to the microsecond is noted in exactTimes (by its key's
// index) for the whole record, so that its milliseconds, on either side of
// it, leave it as it is.
class TFieldReader : public TActionFieldVisitor {
public:
    TFieldReader(int index, std::vector<int>& exactTimes) : mIndex(index), mExactTimes(exactTimes) {}
    void Int(const char*, int32_t& value) override {
        if (Mine()) ReadKeywordInteger(value);
    }
    void UInt(const char*, uint32_t& value) override {
        if (Mine()) value = ReadRecordUnsigned();
    }
    void Float(const char*, float& value) override {
        if (Mine()) ReadKeywordFloat(value);
    }
    void Bool(const char*, bool& value) override {
        if (Mine()) value = ReadRecordBool();
    }
    void Vector(const char*, TVector3& value) override {
        if (Mine()) ReadKeywordVector(&value);
    }
    void Quaternion(const char*, TQuaternion& value) override {
        if (Mine()) ReadRecordQuaternion(value);
    }
    void Duration(const char*, const char*, TTime& value) override {
        const int key = Pair();
        if (key == 0 && !ReadExactly()) value = TTime::MakeMilliSecondsFromInt(ReadRecordMilliseconds());
        if (key == 1) {
            value = FrameTime() - ReadExactGameTimeAge();
            NoteReadExactly();
        }
    }
    void TimePoint(const char*, const char*, TTime& value) override {
        const int key = Pair();
        if (key == 0 && !ReadExactly()) value = FrameTime() + TTime::MakeMilliSecondsFromInt(ReadRecordMilliseconds());
        if (key == 1) {
            value = ReadExactGameTimeAge();
            NoteReadExactly();
        }
    }
    void Entity(const char*, TActionEntityRef& value) override {
        if (Mine()) {
            value.Set(nullptr);
            value.SetPendingID(ReadRecordUnsigned());
        }
    }
    void EntityID(const char*, uint32_t& value) override {
        if (Mine()) value = ReadRecordUnsigned();
    }
    void Flag(const char*, bool& value) override {
        if (Mine()) value = true;
    }
    void ScaleName(const char*, int32_t& value) override {
        if (Mine()) value = TEntBuildingBlock::AttributeFromName(RecordValueText());
    }
    void Tile(const char*, TGridTile*& value) override {
        if (!Mine()) return;
        value = ReadRecordTile();
        if (!value) mResult = TError(kErrFail);
    }
    void VectorList(const char*, std::vector<TVector3>& value) override {
        if (!Mine()) return;
        TVector3 point(0.0f, 0.0f, 0.0f);
        ReadKeywordVector(&point);
        value.push_back(point);
    }

    TError mResult{kErrOk};

private:
    bool Mine() { return mNext++ == mIndex; }
    // For a time's two keys: 0 its milliseconds matched, 1 its exact value,
    // else another field's.
    int Pair() {
        mPairIndex = mNext;
        mNext += 2;
        return mIndex - mPairIndex;
    }
    bool ReadExactly() const {
        return std::find(mExactTimes.begin(), mExactTimes.end(), mPairIndex) != mExactTimes.end();
    }
    void NoteReadExactly() { mExactTimes.push_back(mPairIndex); }
    int mIndex;
    int mNext = 0;
    int mPairIndex = 0;
    std::vector<int>& mExactTimes;
};

class TFieldResolver : public TActionFieldVisitor {
public:
    void Int(const char*, int32_t&) override {}
    void UInt(const char*, uint32_t&) override {}
    void Float(const char*, float&) override {}
    void Bool(const char*, bool&) override {}
    void Vector(const char*, TVector3&) override {}
    void Quaternion(const char*, TQuaternion&) override {}
    void Duration(const char*, const char*, TTime&) override {}
    void TimePoint(const char*, const char*, TTime&) override {}
    void Entity(const char*, TActionEntityRef& value) override { value.Resolve(); }
    void EntityID(const char*, uint32_t&) override {}
    void Flag(const char*, bool&) override {}
    void ScaleName(const char*, int32_t&) override {}
    void Tile(const char*, TGridTile*&) override {}
    void VectorList(const char*, std::vector<TVector3>&) override {}
};

int MatchKeys(TAsciiInFilter& filter, const std::vector<std::string>& keys) {
    std::vector<const char*> texts;
    for (const std::string& key : keys) texts.push_back(key.c_str());
    return MatchKeywordArray(texts.data(), &filter, static_cast<int>(texts.size()));
}

} // namespace

// --- The action base ---

TError TCEntityAction::Load(TAsciiInFilter& filter) {
    for (;;) {
        int keyword = MatchKeyword(&filter, 2, "EntityActionState", "EntityActionCreationInfo");
        if (keyword < 0) break;
        if (keyword == 0) mEntityActionState = static_cast<int32_t>(ReadRecordUnsigned());
    }
    TFieldKeys keys;
    VisitFields(keys);
    TError result(kErrOk);
    if (keys.mKeys.empty()) return result;
    std::vector<int> exactTimes;
    for (;;) {
        int keyword = MatchKeys(filter, keys.mKeys);
        if (keyword < 0) break;
        TFieldReader reader(keyword, exactTimes);
        VisitFields(reader);
        if (!reader.mResult) result = reader.mResult;
    }
    return result;
}

TError TCEntityAction::Save(TAsciiOutFilter& out) {
    TFieldWriter writer(out);
    writer.Text() << "EntityActionState=" << int(mEntityActionState) << '\n';
    VisitFields(writer);
    return TError(kErrOk);
}

TError TCEntityAction::ResolveReferences() {
    TFieldResolver resolver;
    VisitFields(resolver);
    return TError(kErrOk);
}

// --- The queue ---

void TCEntityActionQueue::Enter(TCEntityAction* action, int32_t state) {
    action->SetOwner(mOwner);
    action->SetEntityActionState(state);
}

TCEntityActionQueue::~TCEntityActionQueue() {
    Clear(2);
    mRunDepth = 0;
    DestroyDiscarded();
}

void TCEntityActionQueue::Start(TCEntityAction* action) {
    ++mRunDepth;
    action->Start();
    --mRunDepth;
    DestroyDiscarded();
}

void TCEntityActionQueue::StartHead() {
    if (!mActions.empty()) Start(mActions.front());
}

void TCEntityActionQueue::Discard(TCEntityAction* action) {
    if (mRunDepth > 0)
        mDiscarded.push_back(action);
    else
        delete action;
}

bool TCEntityActionQueue::IsDiscarded(const TCEntityAction* action) const {
    return std::find(mDiscarded.begin(), mDiscarded.end(), action) != mDiscarded.end();
}

void TCEntityActionQueue::DestroyDiscarded() {
    if (mRunDepth > 0) return;
    std::vector<TCEntityAction*> discarded;
    discarded.swap(mDiscarded);
    for (TCEntityAction* action : discarded) delete action;
}

void TCEntityActionQueue::Add(TCEntityAction* action, int32_t state) {
    Enter(action, state);
    mActions.push_back(action);
    if (mActions.size() == 1) Start(action);
}

void TCEntityActionQueue::AddFirst(TCEntityAction* action, int32_t state) {
    Enter(action, state);
    if (!mActions.empty()) mActions.front()->Stop();
    mActions.push_front(action);
    Start(action);
}

void TCEntityActionQueue::AddNext(TCEntityAction* action, int32_t state) {
    Enter(action, state);
    if (mActions.empty()) {
        mActions.push_back(action);
        Start(action);
        return;
    }
    mActions.insert(std::next(mActions.begin()), action);
}

// What an action does in its Update may reach its own queue: another action
// may be put first, or the queue cleared (an agent that leaves the game
// lets go of what it was doing). The action that ran is taken out only when
// it finished and is still in the queue; the queue's new head has been
// started by whatever changed it.
void TCEntityActionQueue::Process() {
    while (!mActions.empty()) {
        TCEntityAction* head = mActions.front();
        ++mRunDepth;
        head->PreUpdate();
        bool finished = head->Update();
        --mRunDepth;
        bool removed = IsDiscarded(head);
        DestroyDiscarded();
        if (removed || !finished) return;
        if (mActions.front() != head) {
            mActions.remove(head);
            Discard(head);
            return;
        }
        // The finished action may have queued steps behind itself: it is the
        // head still, so it is the front that goes.
        mActions.pop_front();
        Discard(head);
        StartHead();
    }
}

void TCEntityActionQueue::FinishCurrent() {
    if (mActions.empty()) return;
    TCEntityAction* head = mActions.front();
    head->Stop();
    mActions.pop_front();
    Discard(head);
    StartHead();
}

void TCEntityActionQueue::Clear(int level) {
    if (mActions.empty()) return;
    auto entry = mActions.begin();
    bool headRemoved = false;
    if ((*entry)->GetEntityActionState() != 0 && level < 1) {
        ++entry;
    } else {
        TCEntityAction* head = *entry;
        head->Stop();
        entry = mActions.erase(entry);
        Discard(head);
        headRemoved = true;
    }
    while (entry != mActions.end()) {
        if ((*entry)->GetEntityActionState() < 2 || level == 2) {
            Discard(*entry);
            entry = mActions.erase(entry);
        } else {
            ++entry;
        }
    }
    if (headRemoved) StartHead();
}

TCEntityAction* TCEntityActionQueue::FindActionOfType(int32_t type) const {
    for (TCEntityAction* action : mActions)
        if (action->GetType() == type) return action;
    return nullptr;
}

TError TCEntityActionQueue::Save(TAsciiOutFilter& out) {
    TError result(kErrOk);
    for (TCEntityAction* action : mActions) {
        TRecordText(out) << "EntityActionType=" << int(action->GetType()) << '\n';
        result = action->Save(out);
    }
    TRecordText(out) << "EndEntityActionQueue\n";
    return result;
}

TError TCEntityActionQueue::Load(TAsciiInFilter& filter) {
    TError result(kErrOk);
    while (MatchKeyword(&filter, 2, "EndEntityActionQueue", "EntityActionType") == 1) {
        int32_t type = -1;
        TCEntityActionFactory* factory = ReadKeywordInteger(type) ? TCEntityActionFactoryTable::Find(type) : nullptr;
        TCEntityAction* action = factory ? factory->Create() : nullptr;
        if (!action) {
            // The rest of the block cannot be told apart from the record
            // around it without the type's keys: the load fails.
            ReportKeywordError("no entity action of type %d", type);
            return TError(kErrFail);
        }
        action->SetOwner(mOwner);
        result = action->Load(filter);
        mActions.push_back(action);
        // A value the action refused fails the whole load, not only when it
        // is the last action's.
        if (!result) return result;
    }
    return result;
}

TError TCEntityActionQueue::ResolveAfterLoad() {
    for (TCEntityAction* action : mActions) action->ResolveReferences();
    if (!mActions.empty() && mActions.front()->RestartAfterLoad()) mActions.front()->ResumeAfterLoad();
    return TError(kErrOk);
}

// --- Factories ---

namespace {

struct TFactoryBuckets {
    std::array<std::forward_list<TCEntityActionFactory*>, TCEntityActionFactoryTable::kBucketCount> mBuckets;
    int mCount = 0;
};

// Built on first use, whether a registration or a lookup, so that the
// factories' static construction may come in any order.
TFactoryBuckets& Buckets() {
    static TFactoryBuckets buckets;
    return buckets;
}

} // namespace

TCEntityActionFactory::TCEntityActionFactory(int32_t type) : mType(type) { TCEntityActionFactoryTable::Register(this); }

TCEntityActionFactory::~TCEntityActionFactory() { TCEntityActionFactoryTable::Unregister(this); }

void TCEntityActionFactoryTable::Register(TCEntityActionFactory* factory) {
    Buckets().mBuckets[uint32_t(factory->GetType()) & kMask].push_front(factory);
    ++Buckets().mCount;
}

void TCEntityActionFactoryTable::Unregister(TCEntityActionFactory* factory) {
    auto& bucket = Buckets().mBuckets[uint32_t(factory->GetType()) & kMask];
    auto before = bucket.before_begin();
    for (auto node = bucket.begin(); node != bucket.end(); before = node++) {
        if (*node == factory) {
            bucket.erase_after(before);
            --Buckets().mCount;
            return;
        }
    }
}

TCEntityActionFactory* TCEntityActionFactoryTable::Find(int32_t type) {
    for (TCEntityActionFactory* factory : Buckets().mBuckets[uint32_t(type) & kMask])
        if (factory->GetType() == type) return factory;
    return nullptr;
}

int TCEntityActionFactoryTable::GetCount() { return Buckets().mCount; }

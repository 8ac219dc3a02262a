/*
 * Stores what a group knows as entries for rooms, objects, characters and sensors, with sets
 * beside them for quick tests. An object entry lives inside the entry of the room where the object
 * was noticed, so finding one means walking the rooms. Entries hold a counted reference on their
 * entity, while the room sets keep bare pointers and the object set bare IDs. Loading takes two
 * steps: Load fills entries with saved IDs and pending states, then ResolveReferences swaps the
 * IDs for held pointers and fills the sets, so lookups are complete only after both.
 */
#include "DravexGame/AI/Agent/AgentMemory.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kRoomTypeCorridor = 0;
constexpr int32_t kRoomTypeOutdoors = 21;

template <class T>
void Hold(T*& field, T* entity) {
    // The new reference is taken before the old one is given up, so assigning a field the entity
    // it already holds cannot drop the count to zero in between.
    if (entity) entity->AddRef();
    if (field) field->Release();
    field = entity;
}

// The entity of a saved ID with one reference taken, or null.
template <class T>
T* ResolveHeld(uint32_t& id) {
    // An ID that now belongs to an entity of another type gives null, just like one that is gone.
    // The ID is zeroed in either case, so callers that test it first do not take a second
    // reference.
    T* entity = dynamic_cast<T*>(FindEntity(id));
    id = 0;
    if (entity) entity->AddRef();
    return entity;
}

// Null when the position has no tile or the tile belongs to no room.
TEntRoom* RoomAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile ? tile->mRoom : nullptr;
}

} // namespace

// Passing null to Hold only releases, so erasing an entry from its list is enough to give its
// reference back.
AgentObjectEntry::~AgentObjectEntry() { Hold<TEntity>(mObject, nullptr); }
AgentRoomMemoryEntry::~AgentRoomMemoryEntry() { Hold<TEntRoom>(mRoom, nullptr); }
AgentCharacterMemoryEntry::~AgentCharacterMemoryEntry() { Hold<TEntCharacter>(mCharacter, nullptr); }

// An office-like room with one uninvestigated block rated 12 scores 5 + 12 + 20 + 40 = 77; the
// same block in a corridor gives 57 and outdoors 17.
float AgentRoomMemoryEntry::GetRoomInterest(const float* modifiers) const {
    float interest = 5.0f;
    for (const auto& entry : mObjectEntries) {
        auto* block = dynamic_cast<TEntBuildingBlock*>(entry->mObject);
        if (!entry->mInvestigated && block) interest += block->WeightedRating(modifiers);
    }
    // An entry without a room counts as outdoors and gets neither bonus.
    int32_t type = mRoom ? mRoom->GetRoomType() : kRoomTypeOutdoors;
    if (type != kRoomTypeCorridor && type != kRoomTypeOutdoors) interest += 20.0f;
    if (type != kRoomTypeOutdoors) interest += 40.0f;
    return interest;
}

TAgentMemory::~TAgentMemory() { Clear(); }

void TAgentMemory::Clear() {
    // Sensor entries are plain values without a destructor, so their references are released by
    // hand; the character and room entries release theirs when the lists are cleared.
    for (AgentSensorMemoryEntry& entry : mSensors) entry.mSensor->Release();
    mSensors.clear();
    mCharacterEntries.clear();
    mRoomEntries.clear();
    mKnownObjects.clear();
    mKnownRooms.clear();
    mSearchedRooms.clear();
    mPendingRoomStates.clear();
    mPendingSensors.clear();
}

// --- Rooms ---

bool TAgentMemory::KnowsRoom(TEntRoom* room) const { return mSearchedRooms.count(room) || mKnownRooms.count(room); }

// Moves the room from the known set to the searched set and makes no entry, so a searched room may
// have none. GetRoomEntry can put it back among the known rooms later.
void TAgentMemory::MarkRoomSearched(TEntRoom* room) {
    mKnownRooms.erase(room);
    mSearchedRooms.insert(room);
}

AgentRoomMemoryEntry* TAgentMemory::FindRoomEntry(TEntRoom* room) const {
    // The sets are asked first: an entry is found only while its room is in one of them, which is
    // why whoever makes an entry must also record the room.
    if (!KnowsRoom(room)) return nullptr;
    for (const auto& entry : mRoomEntries)
        if (entry->mRoom == room) return entry.get();
    return nullptr;
}

// Leaves both sets alone; the caller has to insert the room into mKnownRooms, or FindRoomEntry
// would miss the entry and a second one would be made. The returned pointer outlives growth of the
// list, because the list owns the entries through unique_ptr.
AgentRoomMemoryEntry* TAgentMemory::NewRoomEntry(TEntRoom* room) {
    auto entry = std::make_unique<AgentRoomMemoryEntry>();
    Hold(entry->mRoom, room);
    mRoomEntries.push_back(std::move(entry));
    return mRoomEntries.back().get();
}

AgentRoomMemoryEntry* TAgentMemory::GetRoomEntry(TEntRoom* room) {
    AgentRoomMemoryEntry* entry = FindRoomEntry(room);
    if (!entry) entry = NewRoomEntry(room);
    // This applies to a searched room too, which then sits in both sets; CountUnsearchedRooms and
    // Save allow for that.
    mKnownRooms.insert(room);
    return entry;
}

void TAgentMemory::ForgetRoom(TEntRoom* room) {
    // A searched room that was asked for its entry again sits in both sets:
    // it leaves both, or the known set would keep a pointer to a room that
    // is gone, count it unsearched for ever and take a new room at the same
    // address for it.
    mSearchedRooms.erase(room);
    mKnownRooms.erase(room);
    for (auto it = mRoomEntries.begin(); it != mRoomEntries.end();) {
        if ((*it)->mRoom != room) {
            ++it;
            continue;
        }
        // The object IDs are read while the entries still hold their objects; erasing the room
        // entry below releases them.
        for (const auto& object : (*it)->mObjectEntries)
            if (object->mObject) mKnownObjects.erase(object->mObject->GetEntityID());
        it = mRoomEntries.erase(it);
    }
}

// With A, B and C known and B and D searched the answer is 2, as B is in both sets and D is not
// among the known.
int TAgentMemory::CountUnsearchedRooms() const {
    int count = 0;
    for (TEntRoom* room : mKnownRooms)
        if (!mSearchedRooms.count(room)) ++count;
    return count;
}

// --- Objects ---

AgentObjectEntry* TAgentMemory::AddObject(TEntity* object) {
    // The ID is recorded before the room is looked up, so an object noticed outside any room is
    // known although the result is null and no entry exists. Call this once per object: a second
    // call would add a second entry.
    mKnownObjects.insert(object->GetEntityID());
    TEntRoom* room = RoomAt(object->GetPosition());
    if (!room) return nullptr;
    AgentRoomMemoryEntry* roomEntry = FindRoomEntry(room);
    if (!roomEntry) roomEntry = NewRoomEntry(room);
    // A searched room that gains a new object is listed as known again, without losing its
    // searched mark.
    mKnownRooms.insert(room);
    auto entry = std::make_unique<AgentObjectEntry>();
    Hold(entry->mObject, object);
    roomEntry->mObjectEntries.push_back(std::move(entry));
    return roomEntry->mObjectEntries.back().get();
}

// Works for objects known without an entry as well: the ID goes first, then the first entry found.
// Erasing the entry drops its reference, so the object is not used after that.
void TAgentMemory::RemoveObject(TEntity* object) {
    mKnownObjects.erase(object->GetEntityID());
    for (const auto& room : mRoomEntries) {
        auto& list = room->mObjectEntries;
        auto it = std::find_if(list.begin(), list.end(), [object](const auto& e) { return e->mObject == object; });
        if (it == list.end()) continue;
        list.erase(it);
        return;
    }
}

bool TAgentMemory::KnowsObject(const TEntity* object) const {
    return object && mKnownObjects.count(object->GetEntityID()) != 0;
}

AgentObjectEntry* TAgentMemory::FindObjectEntry(const TEntity* object) const {
    // Null has two meanings here: the object is unknown, or it is known but was noticed where
    // there was no room.
    if (!KnowsObject(object)) return nullptr;
    for (const auto& room : mRoomEntries)
        for (const auto& entry : room->mObjectEntries)
            if (entry->mObject == object) return entry.get();
    return nullptr;
}

bool TAgentMemory::IsObjectInvestigated(const TEntity* object) const {
    AgentObjectEntry* entry = FindObjectEntry(object);
    return entry && entry->mInvestigated;
}

// Appends to the list without clearing it; a null room searches every room. Distance ignores
// height and the edge counts, so an object 3 and 4 units away along x and y is found with a radius
// of 5.
void TAgentMemory::FindObjectsInRadius(const TVector3& position, std::vector<AgentObjectEntry*>& out,
                                       int32_t entityType, TEntRoom* room, float radius) const {
    for (const auto& roomEntry : mRoomEntries) {
        if (room && roomEntry->mRoom != room) continue;
        for (const auto& entry : roomEntry->mObjectEntries) {
            if (!entry->mObject || !entry->mObject->IsKindOf(entityType)) continue;
            float dx = entry->mObject->GetPosition().x - position.x;
            float dy = entry->mObject->GetPosition().y - position.y;
            if (std::sqrt(dx * dx + dy * dy) <= radius) out.push_back(entry.get());
        }
    }
}

// Makes agents look again at blocks that give off heat; other objects keep their mark, and the
// interested flag and attempts are untouched.
void TAgentMemory::ClearInvestigatedForHeat() {
    for (const auto& room : mRoomEntries)
        for (const auto& entry : room->mObjectEntries) {
            auto* block = dynamic_cast<TEntBuildingBlock*>(entry->mObject);
            if (block && block->GetHeatGenerated() != 0.0f) entry->mInvestigated = false;
        }
}

// --- Characters ---

AgentCharacterMemoryEntry* TAgentMemory::FindCharacterEntry(const TEntCharacter* character) const {
    for (const auto& entry : mCharacterEntries)
        if (entry->mCharacter == character) return entry.get();
    return nullptr;
}

AgentCharacterMemoryEntry* TAgentMemory::AddCharacterEntry(TEntCharacter* character) {
    auto entry = std::make_unique<AgentCharacterMemoryEntry>();
    Hold(entry->mCharacter, character);
    // The position is a snapshot from the moment the entry is made; it does not follow the
    // character.
    entry->mLastPosition = character->GetPosition();
    mCharacterEntries.push_back(std::move(entry));
    return mCharacterEntries.back().get();
}

void TAgentMemory::RemoveCharacterEntry(const TEntCharacter* character) {
    auto it = std::find_if(mCharacterEntries.begin(), mCharacterEntries.end(),
                           [character](const auto& e) { return e->mCharacter == character; });
    if (it != mCharacterEntries.end()) mCharacterEntries.erase(it);
}

namespace {

template <class Test>
void DropCharacterEntries(std::vector<std::unique_ptr<AgentCharacterMemoryEntry>>& entries, Test test,
                          const TAgentMemory::TDroppedCharacter& dropped) {
    // The callback runs inside the predicate, before the entry is destroyed, so the character is
    // still held. It must not add or remove character entries, since erase_if is walking that
    // list.
    std::erase_if(entries, [&](const auto& e) {
        if (!test(*e)) return false;
        if (dropped && e->mCharacter) dropped(e->mCharacter);
        return true;
    });
}

} // namespace

// For an entry in sight the character itself is asked, so loaded entries must have passed through
// ResolveReferences first.
void TAgentMemory::DropLostCharacters(const TDroppedCharacter& dropped) {
    DropCharacterEntries(
        mCharacterEntries, [](const AgentCharacterMemoryEntry& e) { return !e.mInSight || !e.mCharacter->IsActive(); },
        dropped);
}

void TAgentMemory::DropDestroyedCharacters(const TDroppedCharacter& dropped) {
    DropCharacterEntries(
        mCharacterEntries,
        [](const AgentCharacterMemoryEntry& e) { return e.mCharacter && e.mCharacter->IsDestroyed(); }, dropped);
}

// --- Sensors ---

AgentSensorMemoryEntry* TAgentMemory::FindSensorEntry(const TEntity* sensor) {
    // The entries are stored by value, so the returned pointer lasts only until a sensor entry is
    // added or removed.
    for (AgentSensorMemoryEntry& entry : mSensors)
        if (entry.mSensor == sensor) return &entry;
    return nullptr;
}

// An entry holds its sensor: a sensor that sets off its trap and goes stays
// readable until the group sees that it is no longer active.
AgentSensorMemoryEntry* TAgentMemory::AddSensorEntry(TEntity* sensor) {
    sensor->AddRef();
    mSensors.push_back({sensor, false, 0.0f});
    return &mSensors.back();
}

bool TAgentMemory::IsSensorDetected(const TEntity* sensor) {
    AgentSensorMemoryEntry* entry = FindSensorEntry(sensor);
    return entry && entry->mDetected;
}

void TAgentMemory::RemoveSensorEntry(const TEntity* sensor) {
    // The releases wait until the list has settled: a release may be the last one, and the
    // sensor's end should not run while erase_if is still moving entries.
    std::vector<TEntity*> held;
    std::erase_if(mSensors, [sensor, &held](const AgentSensorMemoryEntry& e) {
        if (e.mSensor != sensor) return false;
        held.push_back(e.mSensor);
        return true;
    });
    for (TEntity* entity : held) entity->Release();
}

// --- Record ---

TError TAgentMemory::Save(TAsciiOutFilter& out) const {
    TRecordText text(out);
    for (const auto& room : mRoomEntries) {
        // A room that is not to be saved takes its object entries with it.
        if (!room->mRoom || !room->mRoom->ShouldSave()) continue;
        text << "AgentRoomMemoryEntry\nRoomID=" << unsigned(room->mRoom->GetEntityID()) << '\n';
        // A room without either word is known and unsearched, so "IsKnown" is needed only to tell
        // a searched room in both sets from one that is searched alone.
        if (mSearchedRooms.count(room->mRoom)) {
            text << "IsSearched\n";
            if (mKnownRooms.count(room->mRoom)) text << "IsKnown\n";
        }
        for (const auto& entry : room->mObjectEntries) {
            // A missing object is written as ID 0, which ResolveReferences later drops.
            text << "ObjectEntry\nObjectID=" << unsigned(entry->mObject ? entry->mObject->GetEntityID() : 0u) << '\n';
            if (entry->mInvestigated) text << "Investigated\n";
            if (entry->mInterested) text << "Interested\n";
            text << "WaitTimer=" << entry->mWaitTimer << "\nNumberOfAttempts=" << unsigned(entry->mNumberOfAttempts)
                 << '\n';
        }
        text << "---\n";
    }
    for (const auto& entry : mCharacterEntries) {
        const TVector3& p = entry->mLastPosition;
        text << "AgentCharacterMemoryEntry\nCharID="
             << unsigned(entry->mCharacter ? entry->mCharacter->GetEntityID() : 0u) << "\nLastPosition=" << p.x << ','
             << p.y << ',' << p.z << '\n';
        if (entry->mInSight) text << "InSight\n";
        text << "TimeSinceSighting=" << entry->mTimeSinceSighting << "\n---\n";
    }
    // The objects known without an entry (noticed where there is no room).
    std::set<uint32_t> inEntries;
    // The entries of all rooms are gathered, including rooms skipped above, so objects of an
    // unsaved room are not written as known without an entry.
    for (const auto& room : mRoomEntries)
        for (const auto& entry : room->mObjectEntries)
            if (entry->mObject) inEntries.insert(entry->mObject->GetEntityID());
    for (uint32_t id : mKnownObjects)
        if (!inEntries.count(id)) text << "AgentKnownObjectID=" << unsigned(id) << '\n';
    for (const AgentSensorMemoryEntry& entry : mSensors) {
        text << "AgentSensorID=" << unsigned(entry.mSensor->GetEntityID()) << '\n';
        if (entry.mDetected) text << "SensorDetected\n";
        // To the float's last bit: the next roll against the sensor is the same.
        out.SPrintf("SensorBonus=%.9g\n", double(entry.mBonus));
        text << "---\n";
    }
    return 0;
}

// Each nested loop ends at the first word it does not know and leaves it to the loop around it: a
// second "ObjectEntry" ends the object loop and is matched by the room loop. The "---" line
// matches no branch and is just passed over.
TError TAgentMemory::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 5, "AgentRoomMemoryEntry", "AgentCharacterMemoryEntry", "AgentSensorID", "---",
                               "AgentKnownObjectID");
        if (key < 0) break;
        if (key == 0) {
            auto room = std::make_unique<AgentRoomMemoryEntry>();
            TPendingRoomState state;
            for (;;) {
                int roomKey = MatchKeyword(&filter, 4, "RoomID", "IsSearched", "IsKnown", "ObjectEntry");
                if (roomKey < 0) break;
                if (roomKey == 0) room->mRoomID = ReadRecordUnsigned();
                if (roomKey == 1) state.mSearched = true;
                if (roomKey == 2) state.mKnown = true;
                if (roomKey != 3) continue;
                auto entry = std::make_unique<AgentObjectEntry>();
                for (;;) {
                    int objectKey = MatchKeyword(&filter, 5, "ObjectID", "Investigated", "Interested", "WaitTimer",
                                                 "NumberOfAttempts");
                    if (objectKey < 0) break;
                    if (objectKey == 0) entry->mObjectID = ReadRecordUnsigned();
                    if (objectKey == 1) entry->mInvestigated = true;
                    if (objectKey == 2) entry->mInterested = true;
                    if (objectKey == 3) ReadKeywordFloat(entry->mWaitTimer);
                    if (objectKey == 4) entry->mNumberOfAttempts = ReadRecordUnsigned();
                }
                room->mObjectEntries.push_back(std::move(entry));
            }
            mRoomEntries.push_back(std::move(room));
            // Growing to the size of the entry list keeps both lists in step by index even when
            // entries existed before: with two old entries, the first state read lands at index 2.
            mPendingRoomStates.resize(mRoomEntries.size());
            mPendingRoomStates.back() = state;
        } else if (key == 1) {
            auto entry = std::make_unique<AgentCharacterMemoryEntry>();
            // An entry starts in sight by default, but in the record a missing "InSight" means out
            // of sight.
            entry->mInSight = false;
            for (;;) {
                int charKey = MatchKeyword(&filter, 4, "CharID", "LastPosition", "InSight", "TimeSinceSighting");
                if (charKey < 0) break;
                if (charKey == 0) entry->mCharID = ReadRecordUnsigned();
                // The one reading error that ends the load; entries read before it stay in the
                // lists.
                if (charKey == 1 && !ReadKeywordVector(&entry->mLastPosition)) return kErrFail;
                if (charKey == 2) entry->mInSight = true;
                if (charKey == 3) ReadKeywordFloat(entry->mTimeSinceSighting);
            }
            mCharacterEntries.push_back(std::move(entry));
        } else if (key == 2) {
            TPendingSensor sensor;
            sensor.mSensorID = ReadRecordUnsigned();
            for (int sensorKey; (sensorKey = MatchKeyword(&filter, 2, "SensorDetected", "SensorBonus")) >= 0;) {
                if (sensorKey == 0) sensor.mDetected = true;
                if (sensorKey == 1) ReadKeywordFloat(sensor.mBonus);
            }
            mPendingSensors.push_back(sensor);
        } else if (key == 4) {
            // These IDs go straight into the set and are not checked against living entities.
            mKnownObjects.insert(ReadRecordUnsigned());
        }
    }
    return 0;
}

TError TAgentMemory::ResolveReferences() {
    // Entries made before the load (none in a loaded game) count as known.
    mPendingRoomStates.resize(mRoomEntries.size());
    size_t read = 0;
    // The read index advances for erased rooms too, while the iterator does not. If A, B and C
    // were read and B is gone, C has moved to position 1 but still gets its state from index 2.
    for (auto it = mRoomEntries.begin(); it != mRoomEntries.end(); ++read) {
        AgentRoomMemoryEntry& room = **it;
        const TPendingRoomState state = mPendingRoomStates[read];
        if (room.mRoomID) room.mRoom = ResolveHeld<TEntRoom>(room.mRoomID);
        if (!room.mRoom) {
            it = mRoomEntries.erase(it);
            continue;
        }
        if (state.mSearched) mSearchedRooms.insert(room.mRoom);
        // Only a room that was searched and not marked "IsKnown" stays out of the known set.
        if (!state.mSearched || state.mKnown) mKnownRooms.insert(room.mRoom);
        for (auto& entry : room.mObjectEntries)
            if (entry->mObjectID) entry->mObject = ResolveHeld<TEntity>(entry->mObjectID);
        // Entries without an object must go before the next line, which asks each object for its
        // ID.
        std::erase_if(room.mObjectEntries, [](const auto& e) { return !e->mObject; });
        for (const auto& entry : room.mObjectEntries) mKnownObjects.insert(entry->mObject->GetEntityID());
        ++it;
    }
    for (auto& entry : mCharacterEntries)
        if (entry->mCharID) entry->mCharacter = ResolveHeld<TEntCharacter>(entry->mCharID);
    std::erase_if(mCharacterEntries, [](const auto& e) { return !e->mCharacter; });
    // The states are matched by index, so they are of no use once the room list has changed.
    mPendingRoomStates.clear();
    // A sensor that is no longer there is forgotten.
    for (const TPendingSensor& pending : mPendingSensors) {
        TEntity* sensor = FindEntity(pending.mSensorID);
        // A sensor listed twice keeps the values of its first block.
        if (!sensor || FindSensorEntry(sensor)) continue;
        AddSensorEntry(sensor)->mDetected = pending.mDetected;
        // The entry just added is the last one in the list.
        mSensors.back().mBonus = pending.mBonus;
    }
    mPendingSensors.clear();
    return 0;
}

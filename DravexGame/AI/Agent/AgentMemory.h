#pragma once
// TAgentMemory: what one agent group knows of the base: the rooms it has
// seen and searched, the objects noticed in them and how far each has been
// dealt with, the characters seen lately, and the sensors it has tried to
// notice. Entries hold a counted reference on their entity. Saved inside the
// group's record after "AGMemory".
#include "TarnBase/General/Error.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;
class TEntRoom;
class TEntCharacter;

struct AgentObjectEntry {
    AgentObjectEntry() = default;
    ~AgentObjectEntry();
    AgentObjectEntry(const AgentObjectEntry&) = delete;
    AgentObjectEntry& operator=(const AgentObjectEntry&) = delete;

    bool mInvestigated = false;
    bool mInterested = false;
    uint32_t mNumberOfAttempts = 0;
    float mWaitTimer = 0.0f;
    TEntity* mObject = nullptr; // one reference
    uint32_t mObjectID = 0;     // until resolved after loading
};

struct AgentRoomMemoryEntry {
    AgentRoomMemoryEntry() = default;
    ~AgentRoomMemoryEntry();
    AgentRoomMemoryEntry(const AgentRoomMemoryEntry&) = delete;
    AgentRoomMemoryEntry& operator=(const AgentRoomMemoryEntry&) = delete;

    // 5, plus each uninvestigated object's weighted rating, plus 20 unless a
    // corridor or outdoors, plus 40 unless outdoors.
    float GetRoomInterest(const float* modifiers) const;

    TEntRoom* mRoom = nullptr; // one reference
    uint32_t mRoomID = 0;
    std::vector<std::unique_ptr<AgentObjectEntry>> mObjectEntries;
};

struct AgentCharacterMemoryEntry {
    AgentCharacterMemoryEntry() = default;
    ~AgentCharacterMemoryEntry();
    AgentCharacterMemoryEntry(const AgentCharacterMemoryEntry&) = delete;
    AgentCharacterMemoryEntry& operator=(const AgentCharacterMemoryEntry&) = delete;

    bool mInSight = true;
    TVector3 mLastPosition{0.0f, 0.0f, 0.0f};
    TEntCharacter* mCharacter = nullptr; // one reference
    uint32_t mCharID = 0;
    float mTimeSinceSighting = 0.0f;
};

// What a group has learnt of one sensor; the memory holds a reference to
// the sensor while the entry lasts.
struct AgentSensorMemoryEntry {
    TEntity* mSensor = nullptr;
    bool mDetected = false;
    float mBonus = 0.0f;
};

class TAgentMemory {
public:
    TAgentMemory() = default;
    virtual ~TAgentMemory();
    TAgentMemory(const TAgentMemory&) = delete;
    TAgentMemory& operator=(const TAgentMemory&) = delete;

    // --- Rooms ---
    bool KnowsRoom(TEntRoom* room) const;
    bool HasSearchedRoom(TEntRoom* room) const { return mSearchedRooms.count(room) != 0; }
    void MarkRoomSearched(TEntRoom* room);
    AgentRoomMemoryEntry* FindRoomEntry(TEntRoom* room) const;
    AgentRoomMemoryEntry* GetRoomEntry(TEntRoom* room);
    void ForgetRoom(TEntRoom* room);
    // The known rooms that are not searched.
    int CountUnsearchedRooms() const;
    const std::set<TEntRoom*>& GetKnownRooms() const { return mKnownRooms; }

    // --- Objects ---
    AgentObjectEntry* AddObject(TEntity* object);
    void RemoveObject(TEntity* object);
    bool KnowsObject(const TEntity* object) const;
    AgentObjectEntry* FindObjectEntry(const TEntity* object) const;
    bool IsObjectInvestigated(const TEntity* object) const;
    void FindObjectsInRadius(const TVector3& position, std::vector<AgentObjectEntry*>& out, int32_t entityType,
                             TEntRoom* room, float radius) const;
    void ClearInvestigatedForHeat();

    // --- Characters ---
    AgentCharacterMemoryEntry* FindCharacterEntry(const TEntCharacter* character) const;
    AgentCharacterMemoryEntry* AddCharacterEntry(TEntCharacter* character);
    void RemoveCharacterEntry(const TEntCharacter* character);
    // Told of each character whose entry is dropped, while the entry still
    // holds it.
    typedef std::function<void(TEntCharacter*)> TDroppedCharacter;
    // Drops every entry that is out of sight or whose character is inactive.
    void DropLostCharacters(const TDroppedCharacter& dropped = nullptr);
    // Drops only the entries whose character was destroyed.
    void DropDestroyedCharacters(const TDroppedCharacter& dropped = nullptr);

    // --- Sensors ---
    AgentSensorMemoryEntry* FindSensorEntry(const TEntity* sensor);
    AgentSensorMemoryEntry* AddSensorEntry(TEntity* sensor);
    bool IsSensorDetected(const TEntity* sensor);
    void RemoveSensorEntry(const TEntity* sensor);
    const std::vector<AgentSensorMemoryEntry>& GetSensorEntries() const { return mSensors; }

    const std::vector<std::unique_ptr<AgentRoomMemoryEntry>>& GetRoomEntries() const { return mRoomEntries; }
    const std::vector<std::unique_ptr<AgentCharacterMemoryEntry>>& GetCharacterEntries() const {
        return mCharacterEntries;
    }

    // --- Record ---
    // The rooms' blocks say which rooms are searched ("IsSearched", with
    // "IsKnown" when a searched room was asked for its entry again), then a
    // line "AgentKnownObjectID=" for each object known without an entry, and
    // a block "AgentSensorID=" ("SensorDetected", "SensorBonus=") for each
    // sensor entry; an older record without them loads every room known and
    // unsearched, only the objects of the entries and no sensor.
    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& out) const;
    // Turns the saved IDs into entities; entries whose entity is gone are
    // dropped.
    TError ResolveReferences();
    // Forgets everything, releasing what the entries held.
    void Clear();

private:
    AgentRoomMemoryEntry* NewRoomEntry(TEntRoom* room);

    // Read, until the references are resolved.
    struct TPendingRoomState {
        bool mSearched = false;
        bool mKnown = false;
    };
    struct TPendingSensor {
        uint32_t mSensorID = 0;
        bool mDetected = false;
        float mBonus = 0.0f;
    };
    std::vector<TPendingRoomState> mPendingRoomStates; // one per room entry read
    std::vector<TPendingSensor> mPendingSensors;

    std::set<TEntRoom*> mSearchedRooms;
    std::set<TEntRoom*> mKnownRooms;
    std::set<uint32_t> mKnownObjects;
    std::vector<std::unique_ptr<AgentRoomMemoryEntry>> mRoomEntries;
    std::vector<std::unique_ptr<AgentCharacterMemoryEntry>> mCharacterEntries;
    std::vector<AgentSensorMemoryEntry> mSensors;
};

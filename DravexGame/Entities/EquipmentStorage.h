#pragma once
// Equipment storage (entity type 22): racks and lockers from which minions
// take equipment, weapons above all, and to which they return it. Each
// storage supplies one kind of equipment (an item description) and adds a
// number of items to the base's supply of that kind; one world-wide tally
// per kind keeps supply, items in the game and takings under way.
//
// Every 0.5 seconds a storage in service works out how many item models
// it should show (as many as there is supply left, stepping one at a time),
// shows that many at its "Pos_Dummy_Weapon_NN" dummies and opens its door
// ("open") while a minion nearby is taking or returning equipment there.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <cstdint>
#include <vector>

class TEntityElementClump;

class TEntEquipmentStorageDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_EquipmentStorage; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_EquipmentStorage, type); }

    int32_t mNumItemsDisplayed = 0;
    int32_t mNumItemsSupported = 0;
    uint32_t mEquipmentID = 0;
};

class TEntCharacter;

class TEntEquipmentStorage : public TEntObject {
public:
    static constexpr float kUpdateInterval = 0.5f;

    // Every live storage, 64 buckets by entity ID.
    static TIDHashTable<TEntEquipmentStorage>& GetStorageTable();

    TEntEquipmentStorage(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                         uint32_t entityID);
    ~TEntEquipmentStorage() override;

    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // Passes the lighting on to the item models while the storage is active.
    void SetLighting(TLightingBase* lighting, bool force) override;

    const TEntEquipmentStorageDescription* GetStorageDescription() const;
    // The description ID of the equipment it supplies, 0 for none.
    uint32_t GetEquipmentID() const;
    int32_t GetNumItemsSupported() const;
    bool IsRegistered() const { return mRegistered; }
    int32_t GetShownItems() const { return mShownItems; }
    int32_t GetTargetShownItems() const { return mTargetShownItems; }
    // The item models, shown or not (owned).
    const std::vector<TEntityElementClump*>& GetItemModels() const { return mItemModels; }
    // Active, built, of the equipment, with a free reachable access slot
    // the character can use.
    bool Qualifies(uint32_t equipmentID, TEntCharacter* character);

private:
    void SetRegistered(bool registered);
    void UpdateShownItems();
    void UpdateDisplay();
    void UpdateDoor();
    bool IsDoorWanted();
    void FreeItemModels();

    std::vector<TEntityElementClump*> mItemModels; // owned
    bool mRegistered = false;
    float mUpdateTimer = 0.0f;
    int32_t mShownItems = 0;
    int32_t mTargetShownItems = 0;
};

// Searches over every storage: whether one of the equipment has supply left
// for the character, the one with the least jittered distance that has,
// and the same without the supply check (later storages win ties).
bool IsEquipmentAvailable(uint32_t equipmentID, TEntCharacter* character);
TEntEquipmentStorage* FindEquipmentStorage(uint32_t equipmentID, TEntCharacter* character);
TEntEquipmentStorage* FindAnyEquipmentStorage(uint32_t equipmentID, TEntCharacter* character);

// The world-wide tally of one equipment kind.
struct TEquipmentRecord {
    uint32_t mEquipmentID = 0;
    int32_t mSupported = 0;
    int32_t mInGame = 0;
    int32_t mReserved = 0;
};

class TEquipmentSupply {
public:
    // A record is added, with all counts 0, the first time a kind is asked for.
    static TEquipmentRecord& Find(uint32_t equipmentID);
    static void AddReservation(const TEntEquipmentStorage* storage);
    static void RemoveReservation(const TEntEquipmentStorage* storage);
    // An item made by equipment storage enters or leaves the game.
    static int32_t AddItem(const TEntItem* item);
    static void RemoveItem(const TEntItem* item);
    // Every item the storage's kind supports is in the game.
    static bool IsExhausted(const TEntEquipmentStorage* storage);
    // Forgets every record (a new level).
    static void Reset();
    // Every record, for a look at the tallies.
    static const std::vector<TEquipmentRecord>& GetRecords();
};

#pragma once
// TEntityPool: the dynamic spawn points. Besides the spawn points placed in
// the level, a fixed number of spawn entities per spawn type is kept that
// are bound to no place; one that is needed is moved to a random free
// open-air square of the size its vehicle needs. The pool lists them by
// spawn type (0 to 8) but does not own them: they are ordinary entities.
#include <cstdint>
#include <vector>

class TEntity;
class TEntSpawn;
class TGridTile;

class TEntityPool {
public:
    static constexpr int kSpawnTypes = 9;
    struct TRow {
        int32_t mWanted;
        uint32_t mDescriptionID;
        float mSquareSide;
    };
    static const TRow& GetRow(int spawnType);

    // After a level is read: takes in the level's dynamic spawn points and
    // makes or destroys spawn points until each type has its number.
    void Populate();
    void Clear();
    bool Contains(const TEntSpawn* spawn) const;
    // The spawn point's place in the list of its type; -1 when not pooled.
    int32_t IndexOf(const TEntSpawn* spawn) const;
    const std::vector<TEntSpawn*>& GetList(int spawnType) const { return mLists[spawnType]; }

    TEntSpawn* FindFree(TEntity* character, int32_t vehicleKey, int spawnType, bool open, int32_t purpose);
    TEntSpawn* PickPooled(TEntity* character, int32_t vehicleKey, bool open, int32_t purpose);
    TEntSpawn* Spawn(TEntity* character, bool open, int32_t purpose, int32_t vehicleKey, int spawnType, bool allowBusy,
                     bool flag);
    bool HasFreeSpawn();
    // The centre tile of a free square of that side in an outdoor room's
    // unoccupied area, picked at random among areas; null when none.
    TGridTile* PickRandomSpot(float side);

private:
    void TakeIn(std::vector<TEntSpawn*>& list, const std::vector<TEntSpawn*>& found);

    std::vector<TEntSpawn*> mLists[kSpawnTypes];
};

TEntityPool& GetEntityPool();

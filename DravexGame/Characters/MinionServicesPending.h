#pragma once
// The least of the character and object services that the minion orders
// call until their own systems are built: weapon queries of a character
// (the first carried listed weapon), the weapon racks of the equipment storage
// (a rack hands out the weapon description it is told), the sighting check
// and the state indicator. Each is replaced by its system when it lands.
#include <cstdint>

class TEntity;
class TEntItem;
class TEntCharacter;

constexpr int32_t kItemTypeWeapon = 6;

bool IsWeaponItem(const TEntItem* item);
// A weapon whose "Range" is above 5.
bool IsLongRangeWeapon(const TEntItem* item);
// The first carried weapon whose description is in the character
// description's weapon list, or null.
TEntItem* FindListedWeapon(const TEntCharacter* character);

// Weapon racks: a rack (an entity of type EquipmentStorage) stocked with a
// count of one weapon description.
void StockWeaponRack(TEntity* rack, uint32_t weaponDescriptionID, int32_t count);
void ClearWeaponRacks();
bool HasEquipmentStorageWithWeapon(TEntCharacter* minion, uint32_t weaponDescriptionID);
TEntity* FindEquipmentStorageWithWeapon(TEntCharacter* minion, uint32_t weaponDescriptionID);
TEntity* FindEquipmentStorageForReturn(TEntCharacter* minion, uint32_t weaponDescriptionID);

// The pieces of a large scenery object (1 here).
int32_t GetLargeSceneryPieceCount(const TEntity* object);

#include "DravexGame/Characters/MinionServicesPending.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntWeapon.h"

#include <algorithm>
#include <map>

namespace {

struct TRackStock {
    uint32_t mWeapon;
    int32_t mCount;
};
std::map<TEntity*, TRackStock>& Racks() {
    static std::map<TEntity*, TRackStock> racks;
    return racks;
}

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

} // namespace

bool IsWeaponItem(const TEntItem* item) { return dynamic_cast<const TEntWeapon*>(item) != nullptr; }

bool IsLongRangeWeapon(const TEntItem* item) {
    auto* weapon = dynamic_cast<const TEntWeapon*>(item);
    return weapon && weapon->IsLongRange();
}

TEntItem* FindListedWeapon(const TEntCharacter* character) {
    const TEntCharacterDescription* description = character->GetCharacterDescription();
    if (!description) return nullptr;
    for (TEntItem* item : character->GetInventory()) {
        if (!IsWeaponItem(item)) continue;
        const auto& listed = description->mWeaponIDs;
        if (std::find(listed.begin(), listed.end(), DescriptionIDOf(item)) != listed.end()) return item;
    }
    return nullptr;
}

void StockWeaponRack(TEntity* rack, uint32_t weaponDescriptionID, int32_t count) {
    Racks()[rack] = {weaponDescriptionID, count};
}

void ClearWeaponRacks() { Racks().clear(); }

TEntity* FindEquipmentStorageWithWeapon(TEntCharacter*, uint32_t weaponDescriptionID) {
    for (auto& [rack, stock] : Racks())
        if (stock.mWeapon == weaponDescriptionID && stock.mCount > 0) return rack;
    return nullptr;
}

bool HasEquipmentStorageWithWeapon(TEntCharacter* minion, uint32_t weaponDescriptionID) {
    return FindEquipmentStorageWithWeapon(minion, weaponDescriptionID) != nullptr;
}

TEntity* FindEquipmentStorageForReturn(TEntCharacter*, uint32_t weaponDescriptionID) {
    for (auto& [rack, stock] : Racks())
        if (stock.mWeapon == weaponDescriptionID) return rack;
    return nullptr;
}

int32_t GetLargeSceneryPieceCount(const TEntity*) { return 1; }

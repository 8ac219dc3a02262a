#include "DravexGame/Entities/EntityTraitsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"

#include <cstring>

namespace {

TLibMap<uint32_t, TEntityTraits>& Traits() {
    static TLibMap<uint32_t, TEntityTraits> traits;
    return traits;
}

const char* const kMinionClassNames[5] = {"Basic", "Henchman", "Military", "Science", "Social"};
const char* const kMinionTypeNames[13] = {
    "ConstructionWorker", "Marksman",      "Valet",     "Technician", "Guard",
    "Mercenary",          "MartialArtist", "Scientist", "Biochemist", "QuantumPhysicist",
    "SpinDoctor",         "Diplomat",      "Playboy",
};

} // namespace

TLibVector<TEntity*> GetInstancesOfType(int32_t type) {
    TLibVector<TEntity*> entities;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(type)) entities.push_back(entity);
    });
    return entities;
}

TEntityTraits& GetEntityTraits(const TEntity* entity) { return Traits()[entity ? entity->GetEntityID() : 0]; }
void ClearEntityTraits() { Traits().clear(); }

int32_t GetMinionTypeIndex(const TEntity* entity) {
    if (!entity || !entity->GetDescription()) return -1;
    uint32_t id = entity->GetDescription()->GetDescriptionID();
    return id >= 100 && id <= 112 ? int32_t(id - 100) : -1;
}

int32_t GetMinionClassIndexByName(const char* name) {
    for (int32_t i = 0; i < 5; ++i)
        if (name && std::strcmp(name, kMinionClassNames[i]) == 0) return i;
    return -1;
}

const char* GetMinionClassName(int32_t index) { return index >= 0 && index < 5 ? kMinionClassNames[index] : ""; }
const char* GetMinionTypeName(int32_t index) { return index >= 0 && index < 13 ? kMinionTypeNames[index] : ""; }

namespace {

// The strong rooms tell their player (else the local one) that their money
// changed.
void MoneyChanged(TEntity* strongRoom) {
    TPlayer* player = strongRoom->GetPlayer() ? strongRoom->GetPlayer() : GetGameSession()->GetLocalPlayer();
    if (player) player->UpdateCash();
}

} // namespace

void DepositMoney(TEntity* strongRoom, int32_t, int32_t amount) {
    GetEntityTraits(strongRoom).mMoney += amount;
    MoneyChanged(strongRoom);
}

void WithdrawMoney(TEntity* strongRoom, int32_t, int32_t amount) {
    GetEntityTraits(strongRoom).mMoney -= amount;
    MoneyChanged(strongRoom);
}

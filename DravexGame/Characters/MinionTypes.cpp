/*
 * Translates between the names, indices and description IDs of minion classes and types. Two
 * constant tables hold the data, and the lookups scan them or index them after a range check.
 * Input that is not in a table gives -1, 0, an empty string or null, depending on the return type.
 * The entity and description helpers at the end build on the ID lookups.
 */
#include "DravexGame/Characters/MinionTypes.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"

#include <cstring>

namespace {

struct TMinionClassEntry {
    const char* mName;
    const char* mTrainingIcon;
};
// The order must follow the MinionClass enum, since its values index this table.
const TMinionClassEntry kClasses[kMinionClassCount] = {{"Basic", "StatsPane_TrainBasic_"},
                                                       {"Henchman", "Unknown"},
                                                       {"Military", "StatsPane_TrainMilitary_"},
                                                       {"Science", "StatsPane_TrainScience_"},
                                                       {"Social", "StatsPane_TrainSocial_"}};

struct TMinionTypeEntry {
    const char* mName;
    uint32_t mDescriptionID;
};
// The row number is the type index, so moving a row changes the meaning of every per-type table.
// Index 5 is description 108 while index 7 is 106. Too few rows would still compile, leaving null
// names that strcmp cannot take.
const TMinionTypeEntry kTypes[kMinionTypeCount] = {{"ConstructionWorker", 100},
                                                   {"Marksman", 101},
                                                   {"Valet", 102},
                                                   {"Technician", 103},
                                                   {"Guard", 104},
                                                   {"Mercenary", 108},
                                                   {"MartialArtist", 111},
                                                   {"Scientist", 106},
                                                   {"Biochemist", 105},
                                                   {"QuantumPhysicist", 112},
                                                   {"SpinDoctor", 107},
                                                   {"Diplomat", 109},
                                                   {"Playboy", 110}};

} // namespace

int32_t GetMinionClassIndexByName(const char* name) {
    // A null name fails the loop condition at once and gives -1.
    for (int32_t i = 0; name && i < kMinionClassCount; ++i)
        if (std::strcmp(name, kClasses[i].mName) == 0) return i;
    return -1;
}

int32_t GetMinionTypeIndexByName(const char* name) {
    for (int32_t i = 0; name && i < kMinionTypeCount; ++i)
        if (std::strcmp(name, kTypes[i].mName) == 0) return i;
    return -1;
}

const char* GetMinionClassName(int32_t index) {
    return index >= 0 && index < kMinionClassCount ? kClasses[index].mName : "";
}

const char* GetMinionClassTrainingIcon(int32_t index) {
    return index >= 0 && index < kMinionClassCount ? kClasses[index].mTrainingIcon : "";
}

const char* GetMinionTypeName(int32_t index) {
    return index >= 0 && index < kMinionTypeCount ? kTypes[index].mName : "";
}

uint32_t GetMinionTypeDescriptionID(int32_t index) {
    return index >= 0 && index < kMinionTypeCount ? kTypes[index].mDescriptionID : 0;
}

// The reverse of GetMinionTypeDescriptionID: 106 gives 7, and 0 gives -1 because no row uses it.
int32_t GetMinionTypeIndexOfDescriptionID(uint32_t descriptionID) {
    for (int32_t i = 0; i < kMinionTypeCount; ++i)
        if (kTypes[i].mDescriptionID == descriptionID) return i;
    return -1;
}

int32_t GetMinionTypeIndex(const TEntity* entity) {
    // No entity and an entity without a description give the same -1 as an entity of another kind.
    if (!entity || !entity->GetDescription()) return -1;
    return GetMinionTypeIndexOfDescriptionID(entity->GetDescription()->GetDescriptionID());
}

TEntityDescription* GetMinionDescriptionByIndex(int32_t index) {
    uint32_t id = GetMinionTypeDescriptionID(index);
    // 0 stands for an index outside the table, so no description is looked up for it.
    return id ? FindEntityDescription(id) : nullptr;
}

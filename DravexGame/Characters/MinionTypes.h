#pragma once
// The five minion classes and the thirteen minion types. A type's index is
// what per-type tables (the player's desired counts) use; its description ID
// is the entity description of the type. The IDs are not in index order.
#include <cstdint>

class TEntity;
class TEntityDescription;

enum MinionClass : int32_t {
    MinionClassBasic = 0,
    MinionClassHenchman,
    MinionClassMilitary,
    MinionClassScience,
    MinionClassSocial,
    kMinionClassCount
};

constexpr int32_t kMinionTypeCount = 13;

// Exact (case-sensitive) names; -1 for a name that is not in the table.
int32_t GetMinionClassIndexByName(const char* name);
int32_t GetMinionTypeIndexByName(const char* name);
// "" outside the table.
const char* GetMinionClassName(int32_t index);
const char* GetMinionClassTrainingIcon(int32_t index);
const char* GetMinionTypeName(int32_t index);
// 0 outside the table.
uint32_t GetMinionTypeDescriptionID(int32_t index);
// The type index of a description ID, -1 when it is none of the thirteen.
int32_t GetMinionTypeIndexOfDescriptionID(uint32_t descriptionID);
// The type index of an entity's description, -1 when it is not a minion type.
int32_t GetMinionTypeIndex(const TEntity* entity);
// The loaded description of a type index, or null.
TEntityDescription* GetMinionDescriptionByIndex(int32_t index);

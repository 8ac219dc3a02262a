// The percepts that count entities (in the world, in a group, in the
// inventories of a group) and compare the count with a parameter three-way:
// 0.0 below, 1.0 equal, 2.0 above. The scale vote of a group belongs here
// too: it counts the members that pass.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

#include <vector>

namespace {

float CompareThreeWay(int32_t measured, int32_t wanted) {
    if (measured < wanted) return 0.0f;
    return measured == wanted ? 1.0f : 2.0f;
}

TCEntityGroupATNResource* ReadGroup(const TATNCall& call, int index) {
    return static_cast<TCEntityGroupATNResource*>(
        call.GetTypedResource(index, "EntityGroup", TCEntityGroupATNResource::GetRuntimeClassStatic()));
}

// Calls visit with every member of the group (none for an empty slot) that
// still exists and is active.
template <class Visit>
void ForEachActiveMember(const TCEntityGroupATNResource* group, Visit visit) {
    if (!group) return;
    for (int i = 0; i < group->GetSize(); ++i)
        if (TEntity* member = group->GetMember(i); member && member->IsActive()) visit(member);
}

// Stolen goods that agents carry off in their swag bags.
int32_t CountInSwagBags(uint32_t descriptionID) {
    int32_t count = 0;
    TEntAgent::GetInstances().ForEach([&](TEntAgent* agent) {
        if (!agent->IsActive()) return;
        auto* bag = dynamic_cast<TEntSwagBag*>(agent->FindInventoryItem(ItemSwagBag));
        if (bag && bag->ContainsDescription(descriptionID)) ++count;
    });
    return count;
}

// A swag bag counts its contents of the description; any other item counts
// itself when it is of the description.
int32_t CountCarried(const TEntItem* item, uint32_t descriptionID) {
    if (item->GetItemType() != ItemSwagBag) {
        const TEntityDescription* description = item->GetDescription();
        return description && description->GetDescriptionID() == descriptionID ? 1 : 0;
    }
    const auto* bag = dynamic_cast<const TEntSwagBag*>(item);
    if (!bag) return 0;
    std::vector<TEntityDescription*> contents;
    bag->AppendContents(contents);
    int32_t count = 0;
    for (const TEntityDescription* content : contents) count += content->GetDescriptionID() == descriptionID ? 1 : 0;
    return count;
}

} // namespace

ATN_PERCEPT(TATNPerceptEntityCount_Class) {
    int32_t entityType = call.ReadParameter(0, "EntityClass");
    int32_t wanted = call.ReadParameter(1, "Count");
    return CompareThreeWay(GetGlobalTypeCounts().GetCountByType(entityType), wanted);
}

ATN_PERCEPT(TATNPerceptEntityCount_DescID) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityDescriptionID"));
    int32_t wanted = call.ReadParameter(1, "Count");
    int32_t count = GetGlobalTypeCounts().GetCountByDescriptionID(descriptionID) + CountInSwagBags(descriptionID);
    return CompareThreeWay(count, wanted);
}

ATN_PERCEPT(TATNPerceptEntityCount_Group) {
    int32_t wanted = call.ReadParameter(0, "Count");
    int32_t count = 0;
    ForEachActiveMember(ReadGroup(call, 0), [&](TEntity*) { ++count; });
    return CompareThreeWay(count, wanted);
}

ATN_PERCEPT(TATNPerceptTestScale) {
    int32_t scale = call.ReadParameter(0, "Scale");
    int32_t threshold = call.ReadParameter(1, "Threshold Value");
    int32_t percentage = call.ReadParameter(2, "Success Percentage Required");
    int32_t voters = 0;
    int32_t successes = 0;
    ForEachActiveMember(ReadGroup(call, 0), [&](TEntity* member) {
        ++voters;
        // Members that are not building blocks have no scales: they vote no.
        auto* block = member->IsKindOf(ET_BuildingBlock) ? dynamic_cast<TEntBuildingBlock*>(member) : nullptr;
        if (block && block->GetScale(scale) >= float(threshold)) ++successes;
    });
    if (voters == 0) return 0.0f;
    return float(percentage) <= float(successes) * 100.0f / float(voters) ? 1.0f : 0.0f;
}

ATN_PERCEPT(TATNPerceptHasAmountInInventory) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "DescID"));
    int32_t wanted = call.ReadParameter(1, "Amount");
    int32_t count = 0;
    if (const TCEntityGroupATNResource* group = ReadGroup(call, 0))
        for (int i = 0; i < group->GetSize(); ++i) {
            // Only characters carry an inventory.
            const auto* character = dynamic_cast<const TEntCharacter*>(group->GetMember(i));
            if (!character) continue;
            for (const TEntItem* item : character->GetInventory())
                if (item) count += CountCarried(item, descriptionID);
        }
    return CompareThreeWay(count, wanted);
}

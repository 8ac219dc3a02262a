/*
 * Scores and carries out an agent's theft, investigation and sabotage of objects. Each Evaluate
 * checks the group's purposes, then EvaluateObjectForPurpose finds the best-rated object, which is
 * kept in mObject. Theft and investigation share TAgentActionAtObject: Start queues a walk and
 * animations through BeginWalk, IsFinished notes in mHadToCancel that the object was lost or not
 * reached, and Finish reads that flag before it takes or records anything. Sabotage queues its own
 * walk and works without the flag. Finish goes through Abort in all three, so whatever needs the
 * target must be read before that call.
 */
#include "DravexGame/AI/Agent/AgentActionsObject.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

namespace {

// How near, on the ground, the agent must be to its access point to count as arrived.
constexpr float kAtAccessPoint = 2.0f;
// The account under which money taken from strong rooms and briefcases is booked.
constexpr int32_t kStolenAccount = 2;

void QueueAnim(TEntAgent* agent, const char* name) {
    agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), 0);
}

// Null and entities that are not building blocks count as giving no heat, so callers need no type
// check.
float HeatOf(TEntity* entity) {
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    return block ? block->GetHeatGenerated() : 0.0f;
}

// The agent's swag bag, or a new one of the agency's description stowed in
// its inventory; null when the agency names none.
TEntSwagBag* FindOrMakeSwagBag(TEntAgent* agent) {
    // A bag already carried is used again, so the loot of several thefts gathers in one.
    if (auto* bag = dynamic_cast<TEntSwagBag*>(agent->FindInventoryItem(ItemSwagBag))) return bag;
    uint32_t descriptionID = agent->GetSwagBagID();
    if (!descriptionID) return nullptr;
    auto* bag = dynamic_cast<TEntSwagBag*>(
        CreateEntity(descriptionID, agent->GetPosition(), kIdentityOrientation, NewEntityID()));
    if (!bag) return nullptr;
    bag->AddToGame(agent->GetPlayer());
    agent->AddInventoryItem(bag, 0, 0);
    agent->StowHeldItem(bag);
    return bag;
}

// A body bag of the agency that sent the agent's group: its own fallen.
bool IsBodyBagOfOwnAgency(TEntAgent* agent, TEntity* object) {
    auto* item = dynamic_cast<TEntItem*>(object);
    // An ID of 0 means the agent has no such description, and the test below keeps it from
    // matching anything.
    uint32_t bodyBagID = agent->GetDeathDropDescriptionID();
    return item && item->GetItemType() == ItemBodyBag && bodyBagID != 0 && item->GetDescription() &&
           item->GetDescription()->GetDescriptionID() == bodyBagID;
}

// How much more a group that saw its own dead fears the base.
constexpr float kThreatFromOwnDead = 0.5f;

} // namespace

AgentObjectEntry* FindBestAgentObject(TEntAgent* agent, float radius, const float* modifiers, int32_t entityType,
                                      float* rating, int32_t mode) {
    *rating = 0.0f;
    // Returning null without a group is what lets EvaluateObjectForPurpose use the group unchecked
    // once it has an entry.
    if (!agent->GetGroup()) return nullptr;
    return agent->ChooseBestObject(radius, rating, modifiers, entityType, mode);
}

// The money comes from the strong room on the stack's tile, and without such a room the result is
// 0. With maxCash at 500, a room holding 800 gives 500 and one holding 300 gives 300. A negative
// maxCash counts as 0, which also keeps the bounds of clamp in order.
int32_t TakeCashUnderGoldStack(TEntity* goldStack, int32_t maxCash) {
    TGridTile* tile = goldStack ? WorldToTile(goldStack->GetPosition()) : nullptr;
    auto* room = tile ? dynamic_cast<TEntStrongRoom*>(tile->mRoom) : nullptr;
    if (!room) return 0;
    int32_t amount = std::clamp(room->GetMoney(), 0, std::max(maxCash, 0));
    room->WithdrawMoney(kStolenAccount, amount);
    return amount;
}

// --- At an object ---

float EvaluateObjectForPurpose(TEntAgent* agent, int32_t purpose, const float* modifiers, int32_t entityType,
                               TEntity** object) {
    *object = nullptr;
    float rating = 0.0f;
    AgentObjectEntry* entry = FindBestAgentObject(agent, agent->GetFOVRange(), modifiers, entityType, &rating, purpose);
    if (!entry) return 0.0f;
    TEntAgentGroup* group = agent->GetGroup();
    TEntityDescription* description = entry->mObject->GetDescription();
    bool wanted = description && group->FindInterestingItem(description->GetDescriptionID());
    // An item the group is interested in passes whatever its rating; anything else must reach the
    // group's threshold for the purpose.
    if (!wanted && rating < group->GetThreshold(purpose)) return 0.0f;
    *object = entry->mObject;
    // Maps the rating to a score of at most 1: a rating of 50 gives 0.25, and 200 or 350 both give
    // 1.
    return std::min(rating, 200.0f) / 200.0f;
}

float TAgentActionAtObject::EvaluatePurpose(TEntAgent* agent, int32_t purpose, const float* modifiers) {
    TEntity* object = nullptr;
    float result = EvaluateObjectForPurpose(agent, purpose, modifiers, ET_BuildingBlock, &object);
    // Set also runs with null, so a failed evaluation drops the target of an earlier one.
    mObject.Set(object);
    return result;
}

void TAgentActionAtObject::BeginWalk(TEntAgent* agent) {
    // Clears what an earlier run may have left, since Finish trusts this flag to tell whether the
    // agent got there.
    mHadToCancel = false;
    TEntity* object = mObject.Get();
    // The agent's own position is the fallback that gives the walk a valid goal when no access
    // tile or quad can be had.
    mAccessPoint = agent->GetPosition();
    if (!object) return;
    // The thief or investigator goes to the object itself: the tile it lies
    // on, or the free one nearest to the agent when that tile is solid.
    auto* block = dynamic_cast<TEntBuildingBlock*>(object);
    TGridTile* tile = block ? block->GetAccessTile(agent) : nullptr;
    TVector3 quad;
    if (tile && agent->ReserveQuadInTile(tile, quad)) mAccessPoint = quad;
    agent->QueueAction(new TCEntityActionMoveTo(mAccessPoint, 0.0f), 0);
    agent->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
}

bool TAgentActionAtObject::IsLost() const {
    TEntity* object = mObject.Get();
    auto* item = dynamic_cast<TEntItem*>(object);
    // An item someone carries can still be active, so being carried is tested separately.
    return !object || !object->IsActive() || (item && item->IsCarried());
}

bool TAgentActionAtObject::IsFinished(TEntAgent* agent) {
    // Tested before the queue, so the action ends in mid-walk when the object goes, and the flag
    // makes Finish leave it alone.
    if (IsLost()) {
        mHadToCancel = true;
        return true;
    }
    if (agent->HasActions()) return false;
    // An empty queue does not prove arrival, as a walk can end early. Stopping 3 units away gives
    // 9 > 4 and cancels; exactly 2 units still counts as there.
    if (GroundDistanceSquared(agent->GetPosition(), mAccessPoint) > kAtAccessPoint * kAtAccessPoint)
        mHadToCancel = true;
    return true;
}

void TAgentActionAtObject::GetTargetPosition(TVector3& out, TEntAgent* agent) {
    // Without a target the agent's own position is given, so out is set in either case.
    out = mObject ? mObject.Get()->GetPosition() : agent->GetPosition();
}

TError TAgentActionAtObject::Load(TAsciiInFilter& filter) {
    for (;;) {
        // The key is the index into this list of names, so the tests below must follow its order.
        // The lines may come in any order, a missing one leaves its member as it was, and a
        // negative result ends the record.
        int key = MatchKeyword(&filter, 3, "Object", "HadToCancel", "AccessPoint");
        if (key < 0) return kErrOk;
        if (key == 0) mObject.LoadID();
        if (key == 1) mHadToCancel = ReadRecordBool();
        if (key == 2) ReadActionPosition(mAccessPoint);
    }
}

// The names written here must match the list in Load.
TError TAgentActionAtObject::Save(TAsciiOutFilter& out) {
    mObject.Save(out, "Object");
    out.SPrintf("HadToCancel=%s\n", mHadToCancel ? "true" : "false");
    out.SPrintf("AccessPoint=%s,%s,%s\n", ExactFloatText(mAccessPoint.x).text, ExactFloatText(mAccessPoint.y).text,
                ExactFloatText(mAccessPoint.z).text);
    return kErrOk;
}

// --- Steal ---

float TAgentActionStealItem::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    // Either purpose allows theft, but the rating and threshold used are those of retrieving.
    if (!group || !(group->HasPurpose(kPurposeRetrieve) || group->HasPurpose(kPurposeInvestigate))) return 0.0f;
    // Without a bag description Finish could not make a bag for the loot.
    if (!agent->GetSwagBagID()) return 0.0f;
    const float modifiers[3] = {0.0f, agent->GetModifier(1), 0.0f};
    float result = EvaluatePurpose(agent, kPurposeRetrieve, modifiers);
    if (result <= 0.0f) return 0.0f;
    auto* bag = dynamic_cast<TEntSwagBag*>(agent->FindInventoryItem(ItemSwagBag));
    const TEntAgentDescription* description = agent->GetAgentDescription();
    // A positive result means EvaluatePurpose has set mObject, so Get can be used directly. With a
    // limit of 500, a bag holding 500 or more rules out gold stacks but not other objects. The
    // target is cleared so that the refused stack does not stay behind.
    if (mObject.Get()->GetEntityType() == ET_GoldStack && bag && description &&
        bag->GetCash() >= description->mMaxCashToSteal) {
        mObject.Clear();
        return 0.0f;
    }
    return result;
}

void TAgentActionStealItem::Start(TEntAgent* agent) {
    TEntity* object = mObject.Get();
    if (!object) return;
    agent->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    // The shocked reaction is played only when nothing blocks the view from where the agent stands
    // now. It is queued before the walk, and BeginWalk queues a second turn for the arrival.
    if (GetWorldGrid().HasLineOfSight(agent->GetPosition(), object->GetPosition())) QueueAnim(agent, "shocked");
    BeginWalk(agent);
    QueueAnim(agent, "steal");
}

bool TAgentActionStealItem::IsLost() const {
    // An object that is a blueprint or has a slot in use cannot be stolen, even if it is otherwise
    // still there.
    if (auto* object = dynamic_cast<TEntObject*>(mObject.Get()))
        if (object->IsBlueprint() || object->GetInteractionSlotsInUse() > 0) return true;
    return TAgentActionAtObject::IsLost();
}

namespace {

// The entity a packed crate holds, the one its earmark names; null for
// anything else.
TEntity* PackedEntityOf(TEntity* object) {
    auto* item = dynamic_cast<TEntItem*>(object);
    if (!item || item->GetItemType() != ItemPackedCrate) return nullptr;
    return FindEntity(item->GetEarmarkedForEntityID());
}

// The briefcase's money leaves its account for the stolen one and goes into
// the bag.
void TakeBriefcaseMoney(TEntBriefcase* briefcase, TEntSwagBag* bag) {
    TPlayer* player = briefcase->GetPlayer();
    // A briefcase without a player or statistics changes no account, but its money still goes into
    // the bag.
    if (TEmpireStats* stats = player ? player->GetEmpireStats() : nullptr) {
        stats->AddToAccount(briefcase->GetAccount(), briefcase->GetMoney());
        stats->AddToAccount(kStolenAccount, -briefcase->GetMoney());
    }
    bag->SetCash(bag->GetCash() + briefcase->GetMoney());
}

// Gives back the reference that TAgentActionStealItem::Finish took, even if the entity was already
// destroyed. Each call with an entity therefore needs one AddRef before it.
void DestroyHeld(TEntity* entity) {
    if (!entity) return;
    if (!entity->IsDestroyed()) entity->Destroy();
    entity->Release();
}

} // namespace

void TAgentActionStealItem::Finish(TEntAgent* agent) {
    TEntity* object = mObject.Get();
    // The bag is looked up only for a theft that reached its object, so a cancelled one creates no
    // bag.
    TEntSwagBag* bag = !mHadToCancel && object ? FindOrMakeSwagBag(agent) : nullptr;
    if (!bag) {
        Abort(agent);
        return;
    }
    TEntAgentGroup* group = agent->GetGroup();
    TAgentMemory* memory = agent->GetGroupMemory();
    TEntity* destroyed = object;
    TEntity* packed = PackedEntityOf(object);
    // The packed entity is destroyed at the end, so an earmark that named the thief would destroy
    // the agent itself.
    if (packed == object || packed == agent) packed = nullptr; // a damaged crate holds nothing
    if (object->GetEntityType() == ET_GoldStack) {
        const TEntAgentDescription* description = agent->GetAgentDescription();
        bag->SetCash(bag->GetCash() + TakeCashUnderGoldStack(object, description ? description->mMaxCashToSteal : 0));
        if (AgentObjectEntry* entry = memory ? memory->FindObjectEntry(object) : nullptr) entry->mInvestigated = true;
        if (group) group->CollectHeat(agent, object);
        // Only the money goes: the stack stays in the world, marked as investigated in the group's
        // memory if it has an entry there.
        destroyed = nullptr;
    } else if (auto* briefcase = dynamic_cast<TEntBriefcase*>(object)) {
        TakeBriefcaseMoney(briefcase, bag);
    } else {
        // A packed crate is stolen as what it holds.
        TEntity* stolen = packed ? packed : object;
        // The bag and the group's heat read the entity here, before it is destroyed below.
        bag->AddContent(stolen);
        if (group) group->CollectHeat(agent, stolen);
    }
    // These references keep both entities valid through Abort, whatever it drops, until
    // DestroyHeld has destroyed and released them.
    if (destroyed) destroyed->AddRef();
    if (packed) packed->AddRef();
    Abort(agent);
    DestroyHeld(packed);
    DestroyHeld(destroyed);
}

// --- Investigate ---

float TAgentActionInvestigateObject::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    if (!group || !(group->HasPurpose(kPurposeInvestigate) || group->HasPurpose(kPurposeRetrieve))) return 0.0f;
    const float modifiers[3] = {agent->GetModifier(0), 0.0f, 0.0f};
    return EvaluatePurpose(agent, kPurposeInvestigate, modifiers);
}

void TAgentActionInvestigateObject::Start(TEntAgent* agent) {
    TEntity* object = mObject.Get();
    if (!object) return;
    BeginWalk(agent);
    auto* item = dynamic_cast<TEntItem*>(object);
    if (item && item->GetItemType() == ItemBodyBag) {
        // Anger comes first and only for the agency's own dead; the pictures are taken of any body
        // bag.
        if (IsBodyBagOfOwnAgency(agent, object)) QueueAnim(agent, "angry_at_death");
        QueueAnim(agent, "pictures_of_bodybag");
    } else
        QueueAnim(agent, HeatOf(object) > 0.0f ? "take_pictures" : "take_pictures_no_heat");
}

void TAgentActionInvestigateObject::Finish(TEntAgent* agent) {
    TEntity* object = mObject.Get();
    TAgentMemory* memory = agent->GetGroupMemory();
    AgentObjectEntry* entry = memory && object ? memory->FindObjectEntry(object) : nullptr;
    // A cancelled visit, an inactive object or one the group has no memory of records nothing.
    if (!mHadToCancel && object->IsActive() && entry) {
        entry->mInvestigated = true;
        TEntAgentGroup* group = agent->GetGroup();
        // Objects without heat are marked as investigated but not reported to the group.
        if (HeatOf(object) > 0.0f && group) group->OnObjectInvestigated(agent, object);
        // The whole group is affected, not just the agent that found the bag: each member's
        // modifier 2 goes up by 0.5.
        if (group && IsBodyBagOfOwnAgency(agent, object))
            for (TEntAgent* member : group->GetMembers()) member->AddModifier(2, kThreatFromOwnDead);
    }
    Abort(agent);
}

// --- Sabotage ---

float TAgentActionSabotageObject::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    // Cleared before the purpose test, so a refusal leaves no old target.
    mObject.Clear();
    if (!group || !(group->HasPurpose(kPurposeSabotage) || group->HasPurpose(kPurposeAssault))) return 0.0f;
    const float modifiers[3] = {0.0f, agent->GetModifier(1), 0.0f};
    TEntity* object = nullptr;
    // Searches ET_Object, where theft and investigation search ET_BuildingBlock.
    float result = EvaluateObjectForPurpose(agent, kPurposeSabotage, modifiers, ET_Object, &object);
    mObject.Set(object);
    return result;
}

void TAgentActionSabotageObject::Start(TEntAgent* agent) {
    TEntity* object = mObject.Get();
    if (!object) return;
    // Abort clears this flag again, and Finish reaches it through Abort. Ending the action by
    // another way would leave the agent with it set.
    agent->SetMovementFlags(kMoveHighPriorityCommand);
    TVector3 quad;
    TGridTile* tile = GetAccessTileNear(object, agent->GetPosition(), agent->GetAccessLevel());
    // If no quad can be reserved the walk is left out, and the agent turns and plays the animation
    // where it stands.
    if (tile && agent->ReserveQuadInTile(tile, quad)) agent->QueueAction(new TCEntityActionMoveTo(quad, 0.0f), 0);
    agent->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    agent->QueueAction(new TCEntityActionIssueGroupMsg(3), 0);
    agent->QueueAction(
        new TCEntityActionAnim(TResource::StrToID("sabotage"), TCEntityActionAnim::kHoldLastFrame, 15502), 1);
}

bool TAgentActionSabotageObject::IsFinished(TEntAgent* agent) { return !mObject.IsActive() || !agent->HasActions(); }

void TAgentActionSabotageObject::Finish(TEntAgent* agent) {
    TAgentMemory* memory = agent->GetGroupMemory();
    // An object that is no longer active is not marked. Abort has to follow, because it clears the
    // target used here.
    if (mObject.IsActive() && memory)
        if (AgentObjectEntry* entry = memory->FindObjectEntry(mObject.Get())) entry->mInvestigated = true;
    Abort(agent);
}

void TAgentActionSabotageObject::Abort(TEntAgent* agent) {
    agent->ClearMovementFlags(kMoveHighPriorityCommand);
    mObject.Clear();
}

void TAgentActionSabotageObject::GetTargetPosition(TVector3& out, TEntAgent* agent) {
    out = mObject ? mObject.Get()->GetPosition() : agent->GetPosition();
}

TError TAgentActionSabotageObject::Save(TAsciiOutFilter& out) { return mObject.SaveKey(out, "Object"); }

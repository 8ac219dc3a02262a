// The catalogue of order types: each type's display name and status text
// IDs, and the factory that builds an order of a type with default values.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GhettoPosseAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/IllusionAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"
#include "DravexGame/AI/Minion/Orders/ArmOrders.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchConsiderationOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/Orders/RemoveBodyBagOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/AI/Minion/Orders/PromotionOrder.h"
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/IdleOrders.h"
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"
#include "DravexGame/AI/Minion/Orders/GuardOrder.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildLargeSceneryOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectMaintenanceOrder.h"
#include "DravexGame/AI/Minion/Orders/RechargeScalesOrder.h"
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/AI/Minion/Orders/ShowBriefcaseOrder.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/DesertionOrder.h"
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"

namespace {

// A type number is the position of its row in the table below, counted from 0, so "Arm" is type 0
// and "Attack" is type 19. Inserting or removing a row in the middle would renumber each row after
// it and break the match with the factory's cases and with the numbers the order classes return
// from GetOrderType, so a new type belongs at the end. A row missing there is zero-filled by the
// language and counts as a type without a class.
struct TOrderTypeEntry {
    // Null marks a number that has no order to build, and the lookup tests this field alone. A
    // name is not a unique key: rows 14 and 65 are both "Recharge Scales". Rows 11 and 64 hold a
    // printf pattern, "Use %s Slot%d", rather than a finished name.
    const char* mName;
    // The ID of a text, not the text itself. Several types share one, for example 12, 36 and 63
    // with STATUS_PATROLORDER1, or 9 and 60 with STATUS_MISSIONORDER, so a type cannot be
    // recovered from its status ID.
    const char* mStatus;
    bool mTargetCharacter; // the class is about one character
};

// Types 25 and 33 have no class; 50 and 51 are abstract bases.
const TOrderTypeEntry kOrderTypes[kOrderTypeCount] = {
    {"Arm", "STATUS_ARMORDER", false},
    {"Build Large Scenery", "STATUS_BUILDLARGESCENERYORDER", false},
    {"Build Object", "STATUS_BUILDOBJECTORDER", false},
    {"Build Room", "STATUS_BUILDROOMORDER", false},
    {"Collect Incapacitated Character", "STATUS_COLLECTINCAPACITATEDORDER", false},
    {"Delete Object", "STATUS_DELETEOBJECTORDER", false},
    {"Return Excess Money At Depot", "STATUS_DEPOTSURPLUSORDER", false},
    {"Desertion", "STATUS_DESERTIONORDER", false},
    {"Disarm", "STATUS_DISARMORDER", false},
    {"Go on Mission", "STATUS_MISSIONORDER", false},
    {"Move Object", "STATUS_MOVEOBJECTORDER", false},
    {"Use %s Slot%d", "STATUS_OBJECTINTERACTIONORDER", false},
    {"Patrol", "STATUS_PATROLORDER1", false},
    {"Promotion", "STATUS_PROMOTIONORDER", false},
    {"Recharge Scales", "STATUS_RECHARGESCALESORDER", false},
    {"Refund Item", "STATUS_REFUNDITEMORDER", false},
    {"Return Briefcase To Strongroom", "STATUS_RETURNBRIEFCASEORDER", false},
    {"Move Item", "STATUS_MOVEITEMORDER", false},
    {"Torture Character", "STATUS_TORTUREORDER", false},
    {"Attack", "STATUS_ATTACKORDER", true},
    {"Check Security Camera", "STATUS_CHECKSECURITYCAMORDER", true},
    {"Run Away", "STATUS_RUNAWAYORDER", true},
    {"Research", "STATUS_RESEARCHORDER", false},
    {"MoveToLocation", "STATUS_MOVETOLOCATIONORDER", false},
    {"Targeted Shot", "STATUS_TARGETEDSHOTABILITY", false},
    {nullptr, nullptr, false},
    {"Conversation", "STATUS_CONVERSATIONORDER1", false},
    {"Show Briefcase", "STATUS_SHOWBRIEFCASEORDER", true},
    {"Kill Prisoner", "STATUS_KILLPRISONERORDER", false},
    {"Theft", "STATUS_THEFTORDER", false},
    {"Extinguish Fires", "STATUS_EXTINGUISHFIRESORDER", false},
    {"Object Maintenance", "STATUS_OBJECTMAINTENANCEORDER", false},
    {"AreaEffectAbility", "STATUS_AREAEFFECTABILITY", false},
    {nullptr, nullptr, false},
    {"Cheer", "STATUS_CHEERORDER", false},
    {"Guard", "STATUS_GUARDORDER", false},
    {"Wander", "STATUS_PATROLORDER1", false},
    {"Research Consideration", "STATUS_CONSIDERINGRESEARCH", false},
    {"Delete Room", "STATUS_DELETEROOMORDER", false},
    {"Panic", "STATUS_PANICORDER1", false},
    {"GatherRetinue", "STATUS_GATHERRETINUEABILITY", false},
    {"Remove Body Bag Order", "STATUS_REMOVEBODYBAGORDER", false},
    {"Retrieve From Rack", "STATUS_RETRIEVEFROMRACKORDER", false},
    {"Move Object To Depot", "STATUS_MOVEOBJECTORDER", false},
    {"GrenadeJig", "STATUS_GRENADEJIGABILITY", false},
    {"MonkeyPound", "STATUS_MONKEYPOUNDABILITY", false},
    {"Feral Roar", "STATUS_ROARABILITY", false},
    {"MineField", "STATUS_MINEFIELDABILITY", false},
    {"Wind Walk", "STATUS_WINDWALKABILITY", false},
    {"GhettoPosse", "STATUS_GHETTOPOSSEABILITY", false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {"VoodooMindFog", "STATUS_VOODOOMINDFOG", false},
    {"VoodooPuppetry", "STATUS_VOODOOPUPPETRY", false},
    {"PsychicTerror", "STATUS_PSYCHICTERROR", false},
    {"SmoothOperator", "STATUS_SMOOTHOPERATOR", false},
    {"MindControl", "STATUS_TELEPATHICMINDCONTROL", false},
    {"WillPowerDrain", "STATUS_WILLPOWERDRAIN", false},
    {"Facade Of Normality", "STATUS_FACADEOFNORMALITY", false},
    {"HallucinogenicPowder", "STATUS_HALLUCINOGENICPOWDER", false},
    {"Evacuate Island", "STATUS_MISSIONORDER", false},
    {"Motherly Love", "STATUS_MOTHERLYLOVEABILITY", false},
    {"Terror Tactics", "STATUS_TERRORTACTICSABILITY", false},
    {"EscapeDepot", "STATUS_PATROLORDER1", false},
    {"Use %s Slot%d", "STATUS_TRAININGORDER", false},
    {"Recharge Scales", "STATUS_RECHARGESCALESORDER", false},
};

// The one gate to the table for the two name getters and the factory. It turns a number outside
// the table and a row without a name into the same null result, so callers need a single check.
const TOrderTypeEntry* Entry(int32_t type) {
    // The range tests must come before the table access, since the short-circuit keeps a negative
    // or too large type from reading outside the array. Type 66 fails the range test with the 66
    // rows above, while type 25 passes it and is then refused for its null name.
    return type >= 0 && type < kOrderTypeCount && kOrderTypes[type].mName ? &kOrderTypes[type] : nullptr;
}

} // namespace

// Gives an empty string, not null, for an unknown type, so the result can be used as a C string
// without a check. For types 11 and 64 the pattern comes back with its %s and %d still unfilled.
const char* GetOrderTypeName(int32_t type) {
    const TOrderTypeEntry* entry = Entry(type);
    return entry ? entry->mName : "";
}

// Gives the fixed ID from the table, or an empty string for an unknown type. A live order may
// choose another one by its state: TAttackOrder shows STATUS_CAPTUREORDER for a target tagged for
// capture, while this gives STATUS_ATTACKORDER for type 19 in each case.
const char* GetOrderTypeStatusName(int32_t type) {
    const TOrderTypeEntry* entry = Entry(type);
    return entry ? entry->mStatus : "";
}

// Makes a new order on each call and hands the raw pointer to the caller; nothing here keeps it.
// Targets are left at their defaults, so a fresh order may have nothing to work on until it is
// loaded or set up. A null result means that the type has no class.
TMinionOrder* CreateMinionOrder(int32_t type) {
    const TOrderTypeEntry* entry = Entry(type);
    // This must precede the switch: without it types 25, 33, 50 and 51, and numbers outside the
    // table, would run through to the placeholder at the end and come back as real orders.
    if (!entry) return nullptr;
    // Named constants and plain row numbers are mixed here, and the cases follow no numeric order.
    // That does no harm, as each case returns and the compiler rejects two cases with the same
    // value. A new class needs its case here as well as its row in the table.
    switch (type) {
    case kOrderArm: return new TArmOrder;
    case kOrderDisarm: return new TDisarmOrder;
    case kOrderPromotion: return new TPromotionOrder;
    case kOrderGuard: return new TGuardOrder;
    // The scenery argument defaults to null, so this order has no structure yet. Its Load reads an
    // entity ID and its PostLoad turns that into the pointer.
    case 1: return new TBuildLargeSceneryOrder;
    case 2: return new TBuildObjectOrder;
    case 3: return new TBuildRoomOrder;
    case 4: return new TCollectIncapacitatedOrder;
    case 5: return new TDeleteObjectOrder;
    case 10: return new TMoveObjectOrder;
    case 11: return new TObjectInteractionOrder;
    case 31: return new TObjectMaintenanceOrder;
    case 38: return new TDeleteRoomOrder;
    // Type 64 has the same name pattern as type 11 but its own class and status ID, so the two
    // cases cannot be merged.
    case 64: return new TTrainingOrder;
    // This type and the urgent one below share their name and status ID; the type number is what
    // tells them apart in the table.
    case kOrderRechargeScales: return new TRechargeScalesOrder(false);
    case kOrderRechargeScalesUrgent: return new TRechargeScalesUrgentOrder;
    case kOrderMission: return new TMissionOrder;
    // The constructor needs a position, so the origin is passed as a filler and not as a chosen
    // destination.
    case kOrderMoveToLocation: return new TMoveToLocationOrder(TVector3(0.0f, 0.0f, 0.0f));
    case kOrderResearchConsideration: return new TResearchConsiderationOrder;
    case 22: return new TResearchOrder;
    case 41: return new TRemoveBodyBagOrder;
    case kOrderRetrieveFromRack: return new TRetrieveFromRackOrder;
    case kOrderEvacuateIsland: return new TEvacuateIslandOrder;
    case kOrderMoveObjectToDepot: return new TMoveObjectToDepotOrder(nullptr, nullptr);
    case 6: return new TDepotSurplusOrder;
    case 15: return new TRefundItemOrder;
    case 16: return new TReturnBriefcaseOrder;
    case 17: return new TMoveItemOrder;
    case 18: return new TTortureOrder;
    case 24: return new TTargetedShotAbility;
    case 32: return new TAreaEffectAbility;
    case 40: return new TGatherRetinueAbility;
    case 44: return new TGrenadeJigAbility;
    case 45: return new TMonkeyPoundAbility;
    case 46: return new TFeralRoarAbility;
    case 47: return new TMineFieldAbility;
    case 48: return new TWindWalkAbility;
    case 49: return new TGhettoPosseAbility;
    case 52: return new TVoodooMindFogAbility;
    case 53: return new TVoodooPuppetryAbility;
    case 54: return new TPsychicTerrorAbility;
    case 55: return new TSmoothOperatorAbility;
    case 56: return new TMindControlAbility;
    case 57: return new TWillPowerDrainAbility;
    case 58: return new TFacadeOfNormalityAbility;
    case 59: return new THallucinogenicPowderAbility;
    case 61: return new TMotherlyLoveAbility;
    case 62: return new TTerrorTacticsAbility;
    case 28: return new TKillPrisonerOrder;
    case 29: return new TTheftOrder;
    case kOrderConversation: return new TConversationOrder;
    // This type is flagged as being about one character, yet its own case returns first, so the
    // general target-character path below does not see it.
    case kOrderShowBriefcase: return new TShowBriefcaseOrder(nullptr);
    case kOrderWander: return new TWanderOrder;
    case kOrderPanic: return new TPanicOrder;
    case kOrderEscapeDepot: return new TEscapeDepotOrder;
    case kOrderDesertion: return new TDesertionOrder;
    case 12: return new TPatrolOrder;
    case 30: return new TExtinguishFiresOrder;
    case 34: return new TCheerOrder;
    default: break;
    }
    // Reached by the flagged types without a case of their own: 19 (Attack), 20 (Check Security
    // Camera) and 21 (Run Away). The null is the target character, which is not known at this
    // point.
    if (entry->mTargetCharacter) return CreateTargetCharacterOrder(type, nullptr);
    // A named type with neither a case nor the flag still gives an order, which carries its type
    // number, so a null result stays reserved for types that the table does not name.
    return new TPlaceholderOrder(type);
}

/*
 * Maps action type numbers to their properties and classes, and supplies the defaults and helpers
 * that the concrete actions share. A type number indexes two parallel tables, one with the name
 * and settings and one with the function that creates the object. The base action treats the
 * agent's action queue as its progress: it is finished when the queue is empty and aborted by
 * clearing it. Entity references are counted while held and restored in two steps, first the ID
 * from the record and later the entity behind it. The remaining helpers reserve places to walk to,
 * measure ground distance and carry positions through text records.
 */
#include "DravexGame/AI/Agent/AgentAction.h"

#include "DravexGame/AI/Agent/AgentAbilityActions.h"
#include "DravexGame/AI/Agent/AgentEscapeActions.h"
#include "DravexGame/System/RecordText.h"

#include "DravexGame/AI/Agent/AgentActionSupport.h"
#include "DravexGame/AI/Agent/AgentActionsAssault.h"
#include "DravexGame/AI/Agent/AgentActionsCombat.h"
#include "DravexGame/AI/Agent/AgentActionsDoor.h"
#include "DravexGame/AI/Agent/AgentActionsGroup.h"
#include "DravexGame/AI/Agent/AgentActionsLeisure.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/AgentActionsSearch.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdlib>
#include <cstring>

namespace {

// The row number is the type number, so the order must match the kAgentAction constants and
// kMakers: row 43, for instance, is kAgentActionBaseMayhem in both tables. Row 0 stands for an
// unknown type. The names are keys, compared exactly by FindAgentActionType and hashed for the
// display text, so changing a letter breaks both lookups.
const TAgentActionTypeInfo kTypes[kAgentActionLast + 1] = {{"", 2, true},
                                                           {"AA_LOOKATAREAACTION", 2, false},
                                                           {"AA_LOOKATAREAINROOMACTION", 2, false},
                                                           {"AA_CHECKOUTAREAACTION", 2, false},
                                                           {"AA_CHECKOUTAREAINROOMACTION", 2, false},
                                                           {"AA_STEALITEMACTION", 1, true},
                                                           {"AA_INVESTIGATEOBJECTACTION", 1, true},
                                                           {"AA_SABOTAGEOBJECTACTION", 1, true},
                                                           {"AA_CHECKBEHINDDOORACTION", 1, false},
                                                           {"AA_KILLMINIONACTION", 0, true},
                                                           {"AA_DEFENDYOURSELFACTION", 0, true},
                                                           {"AA_ENTERROOMACTION", 2, false},
                                                           {"AA_ENTERALREADYSEARCHEDROOMACTION", 2, false},
                                                           {"AA_ESCAPETOSPAWNACTION", 2, true},
                                                           {"AA_FOLLOWCHARACTERACTION", 2, false},
                                                           {"AA_FOLLOWLEADERACTION", 2, true},
                                                           {"AA_WAITFORGROUPACTION", 2, false},
                                                           {"AA_ESCAPEROOMACTION", 2, false},
                                                           {"AA_FREEPRISONERACTION", 1, true},
                                                           {"AA_JOINFORCESACTION", 2, true},
                                                           {"AA_RESCUECOMRADEACTION", 1, true},
                                                           {"AA_HAVEFUNACTION", 1, false},
                                                           {"AA_WANDERACTION", 2, false},
                                                           {"AA_LEAVEISLANDACTION", 2, true},
                                                           {"AA_PANICACTION", 1, false},
                                                           {"AA_ESCAPEIMPASSABLEACTION", 2, true},
                                                           {"AA_SCANAREAACTION", 2, true},
                                                           {"AA_WAITFORLEADERACTION", 2, true},
                                                           {"AA_DRAWWEAPONACTION", 2, true},
                                                           {"AA_VISITATTRACTIONACTION", 2, true},
                                                           {"AA_TAKEPICTURESACTION", 1, true},
                                                           {"AA_CHECKOUTRANDOMUNEXPLOREDAREAACTION", 2, false},
                                                           {"AA_TRAPPEDACTION", 1, false},
                                                           {"AA_USECRAWLSPACEACTION", 1, false},
                                                           {"AA_REMOVEBLOCKAGEACTION", 0, false},
                                                           {"AA_HANGOUTINROOM", 2, true},
                                                           {"AA_INTERACTWITHOBJECT", 2, true},
                                                           {"AA_CHECKBEHINDDOORESCAPEACTION", 1, false},
                                                           {"AA_SPLITFORCESACTION", 2, true},
                                                           {"AA_DESTROYSTATICTARGETACTION", 0, true},
                                                           {"AA_FOLLOWHENCHMANACTION", 1, true},
                                                           {"AA_ATTACKFRIENDSACTION", 2, true},
                                                           {"AA_PANICREGARDLESSACTION", 1, false},
                                                           {"AA_SA_BASEMAYHEM", 1, true},
                                                           {"AA_SA_FEMININEWILES", 1, true},
                                                           {"AA_SA_SUPPRESIONFIRE", 2, true},
                                                           {"AA_SA_PRETERNATURALSPEED", 2, true},
                                                           {"AA_SA_COLDASSASSIN", 2, true},
                                                           {"AA_RECHARGESCALESACTION", 2, true},
                                                           {"AA_ASSASSINATE", 2, true},
                                                           {"AA_DESTROYOBJECTACTION", 0, false},
                                                           {"AA_CHECKBEHINDRANDOMDOORACTION", 1, false},
                                                           {"AA_TOURISTFOLLOWLEADERACTION", 2, true}};

// The types without a class of their own yet: they keep their row of the
// table and evaluate to 0, so they are never chosen.
template <int32_t Type>
class TAgentActionNotBuilt : public TAgentActionOfType<Type> {
public:
    float Evaluate(TEntAgent*) override { return 0.0f; }
    void Start(TEntAgent*) override {}
    void Finish(TEntAgent*) override {}
};

template <int32_t Type>
TAgentAction* Make() {
    return new TAgentActionNotBuilt<Type>;
}

using TMaker = TAgentAction* (*)();

template <class T>
TAgentAction* MakeAction() {
    // Gives every action class a creating function of the same signature, so that its address fits
    // in the table. The class needs a constructor without arguments, and the new object belongs to
    // whoever asked for it.
    return new T;
}

// Indexed by type number like kTypes, so a new type needs its entry at the same position in both.
// A null entry, as at 0 and 28, marks a number that has no class to create.
const TMaker kMakers[kAgentActionLast + 1] = {nullptr,
                                              MakeAction<TAgentActionLookAtArea>,
                                              MakeAction<TAgentActionLookAtAreaInRoom>,
                                              MakeAction<TAgentActionCheckOutArea>,
                                              MakeAction<TAgentActionCheckOutAreaInRoom>,
                                              MakeAction<TAgentActionStealItem>,
                                              MakeAction<TAgentActionInvestigateObject>,
                                              MakeAction<TAgentActionSabotageObject>,
                                              MakeAction<TAgentActionCheckBehindDoor>,
                                              MakeAction<TAgentActionKillMinion>,
                                              MakeAction<TAgentActionDefendYourself>,
                                              MakeAction<TAgentActionEnterRoom>,
                                              MakeAction<TAgentActionEnterAlreadySearchedRoom>,
                                              MakeAction<TAgentActionEscapeToSpawn>,
                                              MakeAction<TAgentActionFollowCharacter>,
                                              MakeAction<TAgentActionFollowLeader>,
                                              MakeAction<TAgentActionWaitForGroup>,
                                              MakeAction<TAgentActionEscapeRoom>,
                                              MakeAction<TAgentActionFreePrisoner>,
                                              MakeAction<TAgentActionJoinForces>,
                                              MakeAction<TAgentActionRescueComrade>,
                                              MakeAction<TAgentActionHaveFun>,
                                              MakeAction<TAgentActionWander>,
                                              MakeAction<TAgentActionLeaveIsland>,
                                              MakeAction<TAgentActionPanic>,
                                              MakeAction<TAgentActionEscapeImpassable>,
                                              MakeAction<TAgentActionScanArea>,
                                              MakeAction<TAgentActionWaitForLeader>,
                                              nullptr,
                                              MakeAction<TAgentActionVisitAttraction>,
                                              MakeAction<TAgentActionTakePictures>,
                                              MakeAction<TAgentActionCheckOutRandomUnexploredArea>,
                                              MakeAction<TAgentActionTrapped>,
                                              MakeAction<TAgentActionUseCrawlSpace>,
                                              MakeAction<TAgentActionRemoveBlockage>,
                                              MakeAction<TAgentActionHangOutInRoom>,
                                              MakeAction<TAgentActionInteractWithObject>,
                                              MakeAction<TAgentActionCheckBehindDoorEscape>,
                                              MakeAction<TAgentActionSplitForces>,
                                              MakeAction<TAgentActionDestroyStaticTarget>,
                                              MakeAction<TAgentActionFollowHenchman>,
                                              MakeAction<TAgentActionAttackFriends>,
                                              MakeAction<TAgentActionPanicRegardless>,
                                              MakeAction<TAgentActionBaseMayhem>,
                                              MakeAction<TAgentActionFeminineWiles>,
                                              MakeAction<TAgentActionSuppressionFire>,
                                              MakeAction<TAgentActionPreternaturalSpeed>,
                                              MakeAction<TAgentActionColdAssassin>,
                                              MakeAction<TAgentActionRechargeScales>,
                                              MakeAction<TAgentActionAssassinate>,
                                              MakeAction<TAgentActionDestroyObject>,
                                              MakeAction<TAgentActionCheckBehindRandomDoor>,
                                              MakeAction<TAgentActionTouristFollowLeader>};

} // namespace

// Never fails: a number outside the range gets row 0 with its empty name, so callers may pass an
// unchecked type and still receive a valid reference.
const TAgentActionTypeInfo& GetAgentActionTypeInfo(int32_t type) {
    return kTypes[type >= kAgentActionFirst && type <= kAgentActionLast ? type : 0];
}

// A linear search with an exact, case-sensitive comparison. The 0 for an unknown name can be
// passed on: GetAgentActionTypeInfo answers it with row 0 and CreateAgentAction with null.
int32_t FindAgentActionType(const char* name) {
    for (int32_t type = kAgentActionFirst; type <= kAgentActionLast; ++type)
        if (std::strcmp(kTypes[type].mName, name) == 0) return type;
    return 0;
}

// The range tests stand before the table access, so a bad number is never used as an index. Null
// comes back both for such a number and for a type without a maker, even one that has a name in
// kTypes; callers must check for it and otherwise own the new action.
TAgentAction* CreateAgentAction(int32_t type) {
    if (type < kAgentActionFirst || type > kAgentActionLast || !kMakers[type]) return nullptr;
    return kMakers[type]();
}

// --- TAgentAction ---

void TAgentAction::GetTargetPosition(TVector3& out, TEntAgent* agent) { out = agent->GetPosition(); }

// An action whose Start queued nothing is therefore finished at the first check. Actions with
// phases of their own override this, because an empty queue then only means that the next phase
// may begin.
bool TAgentAction::IsFinished(TEntAgent* agent) { return !agent->HasActions(); }

// Drops whatever the action still had queued on the agent. Overrides that hold something more,
// such as a hatch or a charmed minion, release it themselves and also reach this one through their
// base class.
void TAgentAction::Abort(TEntAgent* agent) { agent->ClearActions(0); }

TString TAgentAction::GetDisplayText(TEntAgent*) {
    // The type's name from kTypes, hashed to an ID, is the key into the string table; the agent
    // plays no part in it.
    return LookupString(GetStringTable(), TResource::StrToID(GetName()));
}

// --- Shared helpers ---

void TAgentActionTarget::Set(TEntity* entity) {
    // Setting the same entity again must not go on to Clear: that could release the last reference
    // and leave AddRef working on a deleted entity.
    if (entity == mEntity) return;
    // Releases the entity held before and also forgets a loaded ID that was not resolved yet, so a
    // later Resolve cannot replace the new target.
    Clear();
    mEntity = entity;
    if (mEntity) mEntity->AddRef();
}

// The members are emptied before Release is called. If that call deletes the entity and its
// clean-up comes back to this target, it finds no stale pointer and nothing to release a second
// time.
void TAgentActionTarget::Clear() {
    TEntity* entity = mEntity;
    mEntity = nullptr;
    mLoadedID = 0;
    if (entity) entity->Release();
}

// An empty target counts as inactive, so callers need no null test of their own.
bool TAgentActionTarget::IsActive() const { return mEntity && mEntity->IsActive(); }

// With nothing to name, the key is left out altogether; on loading, the ID then stays 0 in a fresh
// target and Resolve leaves it empty.
void TAgentActionTarget::Save(TAsciiOutFilter& out, const char* key) const {
    // A target destroyed meanwhile is not named: it left the game.
    if (mEntity && !mEntity->IsDestroyed()) mEntity->WriteIDKey(out, key);
}

// Takes the value of the keyword matched just before, so it has to follow a successful match. Only
// the number is kept, because the entity itself may not have been loaded yet.
void TAgentActionTarget::LoadID() { mLoadedID = ReadRecordUnsigned(); }

// Stops at the first keyword that is not the key. A missing key is no error, and of several the
// last one counts.
TError TAgentActionTarget::LoadKey(TAsciiInFilter& filter, const char* key) {
    while (MatchKeyword(&filter, 1, key) == 0) LoadID();
    return kErrOk;
}

// The second step of loading, to be called once the entities exist. It fails only when the ID
// leads to an entity of the wrong type.
TError TAgentActionTarget::Resolve(const char* key) {
    uint32_t id = mLoadedID;
    // The ID is used up before any of the exits, so a second call finds 0 and changes nothing.
    mLoadedID = 0;
    if (!id) return kErrOk;
    TEntity* entity = FindEntity(id);
    // An entity that is no longer there is not an error. The target stays empty, and the action
    // has to cope with that, as the charm does by ending.
    if (!entity) return kErrOk;
    // Guards the later casts: a record that names, say, a door as the charm's target is reported
    // and refused instead of being held as a minion.
    if (!entity->GetDescription() || !entity->GetDescription()->IsOfType(mEntityType)) {
        ReportKeywordError("agent action target %s=%u is not of entity type %d", key, id, int(mEntityType));
        return kErrFail;
    }
    // Goes through Set so that the restored target holds a counted reference like any other.
    Set(entity);
    return kErrOk;
}

// Height is ignored and no root is taken: (0, 0) and (3, 4) give 25, so compare the result with a
// squared radius, 5 * 5 and not 5.
float GroundDistanceSquared(const TVector3& a, const TVector3& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Reserves a place within the tile and queues the walk to it. On false, with no tile or no place
// to reserve, nothing is queued and the caller's reserved position is left untouched.
bool QueueMoveToFreeQuad(TEntAgent* agent, TGridTile* tile, TVector3* reserved) {
    TVector3 centre;
    // The tile is tested first so that a null one never reaches the reservation; centre holds a
    // usable point only after that call succeeds.
    if (!tile || !agent->ReserveQuadInTile(tile, centre)) return false;
    agent->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
    if (reserved) *reserved = centre;
    return true;
}

// A null tile counts as having no such neighbour.
bool HasUnexploredOpenNeighbour(TEntAgent* agent, TGridTile* tile) {
    return tile && agent->FindUnexploredNeighbour(tile) != nullptr;
}

void WriteActionPosition(TAsciiOutFilter& out, const char* key, const TVector3& value) {
    // Each ExactFloatText is a temporary that lives until the end of this statement, long enough
    // for SPrintf to read its text; a pointer kept beyond that would dangle. The "x, y, z" layout
    // is what ReadActionPosition takes apart.
    out.SPrintf("%s=%s, %s, %s\n", key, ExactFloatText(value.x).text, ExactFloatText(value.y).text,
                ExactFloatText(value.z).text);
}

// Parses the value of the keyword matched just before, writing each component as soon as it is
// read. A short value therefore changes only part of the position: "4, 5" sets x and y and leaves
// z as it was.
void ReadActionPosition(TVector3& value) {
    const char* text = RecordValueText();
    float* parts[3] = {&value.x, &value.y, &value.z};
    for (float* part : parts) {
        char* end = nullptr;
        float read = std::strtof(text, &end);
        // strtof leaves end at the start of the text when it finds no number, which covers both an
        // empty rest and stray letters.
        if (end == text) return;
        *part = read;
        // Continues behind the number and then steps over commas and spaces: from "1.5, 2, 0" the
        // next pass starts at "2, 0".
        text = end;
        while (*text == ',' || *text == ' ') ++text;
    }
}

// Works like TAgentActionTarget::LoadKey, so without the key the value keeps what the caller put
// there, which makes it the default.
TError LoadActionPositionKey(TAsciiInFilter& filter, const char* key, TVector3& value) {
    while (MatchKeyword(&filter, 1, key) == 0) ReadActionPosition(value);
    return kErrOk;
}

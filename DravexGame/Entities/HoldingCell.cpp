/*
 * Runs a cell that holds one prisoner, from locking in to release or escape, and keeps its floor
 * clear of others. The cell holds counted references to its prisoner and to an incoming one, and
 * its prisoner also carries a lock, so changes must go through SetPrisoner and
 * SetIncomingPrisoner. Characters are not moved directly: the cell queues actions on them, and the
 * order of queueing is the order of the scene. Whether the door is open is read from the model's
 * opening animations, while mDoorState remembers how far it was last opened. Loading keeps the
 * prisoner's ID until PostLoad can look it up.
 */
#include "DravexGame/Entities/HoldingCell.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Door states 0 to 4 are partial openings in steps of 20 percent, 5 is the full opening, and -1
// means no opening is known.
constexpr int32_t kDoorStates = 6;
constexpr int32_t kDoorFullyOpen = 5;
constexpr float kPrisonerScaleFloor = 10.0f;
constexpr int32_t kStatAgentsImprisoned = 3;

const uint32_t kInPrisonLock = TResource::StrToID("InPrison");
const uint32_t kAgentStop = TResource::StrToID("pos_dummy_agent_stop");
const uint32_t kGuardStop = TResource::StrToID("pos_dummy_guard_stop");
const uint32_t kMangleAgent = TResource::StrToID("mangle_agent");
const uint32_t kShocked = TResource::StrToID("shocked");
const uint32_t kBreakDoor = TResource::StrToID("breakdoor1");
const uint32_t kEscape = TResource::StrToID("escape_1");
const uint32_t kDeathCubicle = TResource::StrToID("death_cubicle");
const uint32_t kDeadBackwards = TResource::StrToID("dead_backwards");
const char* const kNearDoorDummy = "pos_dummy_near_door";

const TEventID kEventImprisoned("EVENT_CHARACTER_IMPRISONED");

bool IsOrderAboutPrisoner(const TMinionOrder* order) {
    // An order that nobody is assigned to does not count, so it does not keep a minion on the
    // cell's floor.
    if (!order || order->GetAssignedCount() == 0) return false;
    int32_t type = order->GetOrderType();
    return type == 4 || type == 18 || type == 28;
}

bool HasStaffedIncapacitatedOrder(const TEntCharacter* character) {
    TMinionOrderManager* manager = GetMinionOrderManager();
    uint32_t id = character->GetIncapacitatedOrderID();
    // An order ID of 0 means the character has no such order.
    TMinionOrder* order = manager && id ? manager->FindOrder(int32_t(id)) : nullptr;
    return order && order->GetAssignedCount() > 0;
}

void HoldCharacter(TEntCharacter*& field, TEntCharacter* character) {
    if (field == character) return;
    // The new character is referenced before the old one is released. Null is allowed on both
    // sides: it empties the field or fills an empty one.
    if (character) character->AddRef();
    if (field) field->Release();
    field = character;
}

} // namespace

// --- Description ---

TError TEntHoldingCellDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    while (MatchKeyword(&filter, 1, "PrisonerScaleUpdate") == 0) {
        // The value is a scale name, a blank and a rate. Without a blank the whole value is taken
        // as the name, and the entry is then reported and skipped; reading goes on with the next
        // one. A scale given twice keeps the later rate.
        TKeywordString value = KeywordValue();
        int blank = value.FindAny(" ");
        TKeywordString name = blank >= 0 ? value.Left(blank) : value;
        int scale = TEntBuildingBlock::AttributeFromName(name.GetData());
        float rate = 0.0f;
        if (scale < 0 || blank < 0 || !value.ReadNextNumber(&rate, nullptr, blank + 1)) {
            ReportKeywordError("PrisonerScaleUpdate needs a scale name and a rate: '%s'", value.GetData());
            continue;
        }
        mPrisonerScaleUpdate[scale] = rate;
    }
    return result;
}

// --- Cell ---

TIDHashTable<TEntHoldingCell>& TEntHoldingCell::GetHoldingCellTable() {
    // Built on first use, so the table exists by the time the first cell's constructor inserts
    // itself.
    static TIDHashTable<TEntHoldingCell> table(1, 6, 6, false);
    return table;
}

// The index is the door state, and CloseDoorAnimations uses the same index, so a door closes from
// the opening it was given. Keep the two tables in step.
const uint32_t* TEntHoldingCell::OpenDoorAnimations() {
    static const uint32_t ids[kDoorStates] = {TResource::StrToID("open_door_20"),  TResource::StrToID("open_door_40"),
                                              TResource::StrToID("open_door_60"),  TResource::StrToID("open_door_80"),
                                              TResource::StrToID("open_door_100"), TResource::StrToID("open_door")};
    return ids;
}

const uint32_t* TEntHoldingCell::CloseDoorAnimations() {
    static const uint32_t ids[kDoorStates] = {TResource::StrToID("close_door_20"),  TResource::StrToID("close_door_40"),
                                              TResource::StrToID("close_door_60"),  TResource::StrToID("close_door_80"),
                                              TResource::StrToID("close_door_100"), TResource::StrToID("close_door")};
    return ids;
}

TEntHoldingCell::TEntHoldingCell(const TVector3& position, const TQuaternion& orientation,
                                 TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    GetHoldingCellTable().Insert(this);
}

TEntHoldingCell::~TEntHoldingCell() {
    // Setting null drops the references, and for the prisoner the lock as well, so that the
    // character is not left locked by a cell that is gone.
    SetPrisoner(nullptr);
    SetIncomingPrisoner(nullptr);
    GetHoldingCellTable().Remove(this);
}

const TEntHoldingCellDescription* TEntHoldingCell::GetHoldingCellDescription() const {
    return dynamic_cast<const TEntHoldingCellDescription*>(GetDescription());
}

TError TEntHoldingCell::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "Prisoner", "DoorState", "ClearTimer");
        if (key < 0) break;
        // Only the ID is kept here, as the character may not have been loaded yet; PostLoad turns
        // it into a pointer.
        if (key == 1) mLoadedPrisonerID = ReadRecordUnsigned();
        if (key == 3) ReadClearTimer();
        if (key == 2) {
            int32_t state = -1;
            ReadKeywordInteger(state);
            // A state outside the range is reported and the earlier one stays, which keeps
            // mDoorState a valid index into the animation tables or -1.
            if (state >= -1 && state < kDoorStates)
                mDoorState = state;
            else
                ReportKeywordError("DoorState %d is no door state (-1 to %d)", int(state), int(kDoorStates - 1));
        }
    }
    return result;
}

// The time left to the next clearing of the floor: a cell loaded with a
// whole interval pushed a character standing in it off up to five seconds
// after the saved game did. A value outside the interval, or no number, is
// named by its file and line, and the cell waits a whole interval as a
// record without it does.
void TEntHoldingCell::ReadClearTimer() {
    float read = kClearInterval;
    if (!ReadKeywordFloat(read)) return;
    // NaN fails both comparisons and so ends up in the report as well.
    if (read >= 0.0f && read <= kClearInterval) {
        mClearTimer = read;
        return;
    }
    ReportKeywordError("ClearTimer=%g is not within 0 and %g s; the floor is cleared a whole interval on", double(read),
                       double(kClearInterval));
}

TError TEntHoldingCell::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    if (mPrisoner) mPrisoner->WriteIDKey(filter, "Prisoner");
    // How far the door was last opened, so that a loaded cell closes it.
    if (mDoorState >= 0) filter << "DoorState=" << mDoorState << "\n";
    // A cell that has counted down since it was made writes what is left.
    if (mClearTimer != kClearInterval) filter.SPrintf("ClearTimer=%s\n", ExactFloatText(mClearTimer).text);
    filter << "-----\n";
    return result;
}

TError TEntHoldingCell::PostLoad() {
    TError result = TEntObject::PostLoad();
    // A save without the door state: the opening animation the model plays
    // again tells how far the door was opened.
    if (mDoorState < 0) mDoorState = FindPlayingOpenAnimation(false);
    if (mLoadedPrisonerID) {
        TEntity* entity = nullptr;
        FindEntityByID(mLoadedPrisonerID, &entity);
        // Only a character can sit in a cell; any other ID leaves it empty.
        SetPrisoner(dynamic_cast<TEntCharacter*>(entity));
        mLoadedPrisonerID = 0;
    }
    return result;
}

// The lock comes off while the cell still holds its reference, since HoldCharacter may release the
// last one. Setting the same prisoner again returns early, so the lock is not added twice.
void TEntHoldingCell::SetPrisoner(TEntCharacter* character) {
    if (mPrisoner == character) return;
    if (mPrisoner) mPrisoner->RemoveLock(kInPrisonLock);
    HoldCharacter(mPrisoner, character);
    if (mPrisoner) mPrisoner->AddLock(kInPrisonLock);
}

void TEntHoldingCell::SetIncomingPrisoner(TEntCharacter* character) { HoldCharacter(mIncomingPrisoner, character); }

bool TEntHoldingCell::CanTakePrisoner() {
    // No door's access level can exceed INT32_MAX, so here only a missing or solid tile at an
    // access point blocks the cell.
    return IsActive() && (GetStatus() == 0 || GetStatus() == 1) && !IsDoorBlockedForAccessLevel(INT32_MAX);
}

// Takes the character in and changes its state in steps: the cell's hold first, the queued actions
// next and the event last, so that whoever handles the event finds the prisoner already set and
// marked captured.
void TEntHoldingCell::ImprisonCharacter(TEntCharacter* character) {
    if (!character) return;
    SetPrisoner(character);
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    if (character->IsKindOf(ET_Agent) && local && local->GetEmpireStats())
        local->GetEmpireStats()->AddToStat(kStatAgentsImprisoned, 1);
    if (FindPlayingOpenAnimation(false) >= 0) CloseDoor();
    character->MarkRemovedFromGame();
    // Queued before the imprisoned action, so an incapacitated character recovers first.
    if (character->IsIncapacitated()) character->QueueAction(new TCEntityActionRecoverCapacity, 0);
    for (int scale = 0; scale < kAttributeCount; ++scale) {
        float value = character->GetScale(scale);
        // Lifts a low scale to the floor and leaves higher ones alone: a value of 4 gets 6 added,
        // and 25 stays.
        if (value < kPrisonerScaleFloor) character->AdjustAttribute(scale, kPrisonerScaleFloor - value);
    }
    character->QueueAction(new TCEntityActionImprisoned(this), 0);
    character->SetCaptured(true);
    character->RequestIncapacitatedOrderReset();
    PostGameEvent(TGameEvent(kEventImprisoned, character, this));
    TracewellDebugPrintf("Holding cell %u: character %u locked in\n", GetEntityID(), character->GetEntityID());
}

// Lets the prisoner go and queues the way out. Released prisoners have the door opened for them;
// escaping ones either crawl out, if the way is blocked for their access level, or break the door
// themselves. With reset, the captured flag and the queued actions are cleared first. If the
// prisoner or the cell is no longer active, no way out is queued.
void TEntHoldingCell::ReleasePrisoner(bool reset, bool escaping) {
    TEntCharacter* prisoner = mPrisoner;
    if (!prisoner) return;
    // SetPrisoner gives up the cell's reference, which could be the last one.
    prisoner->AddRef(); // kept while the walk-out is queued
    SetPrisoner(nullptr);
    if (IsActive() && !escaping) OpenDoor();
    if (prisoner->IsActive()) {
        if (reset) {
            prisoner->SetCaptured(false);
            prisoner->ClearActions(0);
            // The imprisoned action can still be found after the first clearing; a second call
            // follows then, so that it does not hold up the walk-out.
            if (prisoner->FindActionOfType(kActionImprisoned)) prisoner->ClearActions(0);
        }
        if (IsActive()) {
            TVector3 stop = GetAgentStopPosition();
            prisoner->QueueAction(new TCEntityActionTurnToFace(stop), 0);
            // Only a finished opening counts. OpenDoor may have started the animation a moment
            // ago, so a released prisoner usually has to wait below before walking through.
            bool open = FindPlayingOpenAnimation(true) >= 0;
            if (!escaping) {
                if (!open) {
                    bool shocking =
                        GetDescription() && GetDescription()->GetDescriptionID() == kShockingCellDescription;
                    prisoner->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(shocking ? 0.5 : 3.0)), 0);
                    if (shocking) prisoner->QueueAction(new TCEntityActionAnim(kShocked, 0), 0);
                }
                prisoner->QueueAction(new TCEntityActionMoveNoChecks(stop, 0.0f), 0);
            } else if (IsDoorBlockedForAccessLevel(prisoner->GetAccessLevel())) {
                TEntDepot* depot = TEntDepot::GetFirstDepot();
                TGridTile* entry = depot ? WorldToTile(depot->GetEntryPoint()) : nullptr;
                // The area has one access set for each level from 0 to 2, so the level is clamped
                // to a valid index.
                int level = std::clamp(prisoner->GetAccessLevel(), 0, 2);
                TAccessSet* set = entry && entry->mArea ? entry->mArea->mAccessSets[level] : nullptr;
                // Starts from the area at the first depot's entry and looks for the free tile
                // nearest the cell that this access level can reach. If a link in this chain is
                // missing, no crawl is queued.
                TGridArea* area = set ? set->FindNearestAreaWithFreeTile(stop) : nullptr;
                TGridTile* tile = area ? area->PickFreeTile(1) : nullptr;
                if (tile) prisoner->QueueAction(new TCEntityActionCrawlTo(prisoner, tile->mCentre, 1), 0);
            } else {
                if (!open) {
                    // A closed door takes three steps: walk up to it, play the breaking animation,
                    // then open it. An open door goes straight to the escape animation.
                    prisoner->QueueAction(new TCEntityActionMoveNoChecks(GetNearDoorPosition(), 0.0f), 0);
                    prisoner->QueueAction(new TCEntityActionAnim(kBreakDoor, 0), 0);
                    prisoner->QueueAction(new TCEntityActionOpenDoor(this), 0);
                }
                prisoner->QueueAction(new TCEntityActionAnim(kEscape, 0x60), 1);
            }
            prisoner->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 2);
        }
    }
    // Balances the AddRef above; the prisoner must not be used after this.
    prisoner->Release();
}

// Checks the tile at each of the cell's accessibility hotspots, and a single blocked one is
// enough. A door blocks only when its level is above the given one; an equal level passes. A cell
// without such hotspots is not blocked.
bool TEntHoldingCell::IsDoorBlockedForAccessLevel(int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    for (int32_t i = 0; i < GetSlotCount(); ++i) {
        TInteractionSlot* slot = GetInteractionSlot(i);
        if (!slot || slot->GetReason() != AccessibilityDummy) continue;
        TVector3 spot = HotspotPosition(slot->GetDescription()->mHotspotName);
        // Tiles are 2 units apart with their centres on whole tile numbers, so x = 7.2 gives 3.6
        // and rounds to tile 4.
        TGridTile* tile = grid.GetTile(int(std::lround(spot.x * 0.5f)), int(std::lround(spot.y * 0.5f)));
        if (!tile || tile->IsSolid()) return true;
        if (tile->mFlags & TileFlagFinishedDoor) {
            auto* door = dynamic_cast<TEntDoor*>(tile->GetOccupantOfType(ET_Door));
            if (door && door->GetEffectiveAccessLevel() > accessLevel) return true;
        }
    }
    return false;
}

TVector3 TEntHoldingCell::HotspotPosition(uint32_t nameID) const {
    THotspot* hotspot = GetDescription() ? GetDescription()->FindHotspot(nameID) : nullptr;
    // A description without the hotspot gives the cell's own position, so callers get a usable
    // point in each case.
    return hotspot ? EntityLocalToWorld(*hotspot, *this) : GetPosition();
}

TVector3 TEntHoldingCell::GetAgentStopPosition() const { return HotspotPosition(kAgentStop); }

TVector3 TEntHoldingCell::GetGuardStopPosition() const { return HotspotPosition(kGuardStop); }

void TEntHoldingCell::OpenDoor() {
    mDoorState = kDoorFullyOpen;
    // An animation that is already playing is not started again, so repeated calls do not make the
    // door jump back.
    if (!IsAnimationPlaying(OpenDoorAnimations()[kDoorFullyOpen]))
        PlayAnimation(OpenDoorAnimations()[kDoorFullyOpen], 2);
}

void TEntHoldingCell::OpenDoorTo(float percentage) {
    // Maps a percentage to a partial state: 20 gives 19 x 0.05 = 0.95, state 0; 50 gives 2.45,
    // state 2, the 60 percent animation; 100 and above give 4.95, state 4. State 5 is reached only
    // through OpenDoor.
    mDoorState = int32_t((std::min(percentage - 1.0f, 99.0f)) * 0.05f);
    // A percentage below 1 would give a negative state; the door opens
    // to its first step then.
    mDoorState = std::clamp(mDoorState, 0, kDoorFullyOpen - 1);
    if (!IsAnimationPlaying(OpenDoorAnimations()[mDoorState])) PlayAnimation(OpenDoorAnimations()[mDoorState], 2);
}

// Does nothing for a door with no known opening. The opening animations are stopped first, because
// FindPlayingOpenAnimation judges the door by them. mDoorState keeps its value after closing.
void TEntHoldingCell::CloseDoor() {
    if (mDoorState < 0) return;
    StopAllAnimations();
    PlayAnimation(CloseDoorAnimations()[mDoorState], 0);
}

// Returns the lowest state whose opening animation is on the model, or -1. With finishedOnly, a
// door that is still moving does not count; a finished animation still counts as playing.
int32_t TEntHoldingCell::FindPlayingOpenAnimation(bool finishedOnly) const {
    for (int32_t state = 0; state < kDoorStates; ++state) {
        uint32_t id = OpenDoorAnimations()[state];
        if (IsAnimationPlaying(id) && (!finishedOnly || IsAnimationFinished(id))) return state;
    }
    return -1;
}

// A door that has come to rest partly open counts as open too.
bool TEntHoldingCell::IsDoorOpen() const { return FindPlayingOpenAnimation(true) >= 0; }

void TEntHoldingCell::Process() {
    if (mPrisoner && !mPrisoner->IsActive()) SetPrisoner(nullptr);
    if (mIncomingPrisoner) {
        int32_t tag = mIncomingPrisoner->GetCharacterTag();
        // An incoming prisoner is held only while still incapacitated and in the game with one of
        // these tags; otherwise the reference is dropped and the cell is free for another.
        bool keep = mIncomingPrisoner->IsActive() && mIncomingPrisoner->IsInGame() &&
                    mIncomingPrisoner->IsIncapacitated() && (tag == 2 || tag == 4 || tag == 5);
        if (!keep) SetIncomingPrisoner(nullptr);
    }
    float step = GetGameTimer().GetFrameStepSeconds();
    if (mPrisoner) {
        if (const TEntHoldingCellDescription* d = GetHoldingCellDescription())
            for (int scale = 0; scale < kAttributeCount; ++scale)
                if (d->mPrisonerScaleUpdate[scale] != 0.0f)
                    mPrisoner->AdjustAttribute(scale, d->mPrisonerScaleUpdate[scale] * step);
    }
    if (!IsObjectInBlueprintState(this)) {
        // The timer is not taken below 0, so a saved value stays in the range ReadClearTimer
        // accepts. Time beyond the interval is dropped, and a blueprint cell does not count down
        // at all.
        if (step <= mClearTimer) {
            mClearTimer -= step;
        } else {
            mClearTimer = kClearInterval;
            ClearFloor();
        }
    }
    TEntObject::Process();
}

void TEntHoldingCell::ClearFloor() {
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesOnTileList(GetCoveredTiles(), ET_Character, found);
    TGridTile* stopTile = WorldToTile(GetAgentStopPosition());
    // With no free tile to send them to, nobody is moved or woken.
    if (!stopTile || stopTile->IsSolid()) return;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        auto* character = dynamic_cast<TEntCharacter*>(*it);
        if (!character || character == mPrisoner || character->IsCarried()) continue;
        // Minions are already assigned to this character, so it is left to them.
        if (HasStaffedIncapacitatedOrder(character)) continue;
        auto* minion = dynamic_cast<TEntMinion*>(character);
        if (minion && IsOrderAboutPrisoner(minion->GetOrder())) continue;
        if (character->IsConscious())
            character->QueueActionFirst(new TCEntityActionMoveNoChecks(stopTile->mCentre, 0.0f), 1);
        else
            character->StartRecovery();
    }
}

// Falls back to the cell's own position when there is no model or the model lacks the dummy.
TVector3 TEntHoldingCell::GetNearDoorPosition() const {
    TVector3 nearDoor = GetPosition();
    if (TEntityElementClump* clump = GetClump()) {
        int32_t dummy = clump->GetDummyIndex(kNearDoorDummy);
        if (dummy >= 0) GetDummyWorldPos(*clump, dummy, nearDoor);
    }
    return nearDoor;
}

void TEntHoldingCell::Destroy() {
    // Comes before the base class destroys the cell, because ReleasePrisoner opens the door and
    // queues the walk-out only while the cell is active.
    if (mPrisoner) ReleasePrisoner(true, false);
    SetIncomingPrisoner(nullptr);
    TEntObject::Destroy();
}

void TEntHoldingCell::ReceiveItem(TEntItem* item) {
    if (item && item == mPrisoner && GetDescription() &&
        GetDescription()->GetDescriptionID() == kManglingCellDescription) {
        // The first action goes to the front of the queue and the second right behind it, so the
        // prisoner ends in the dead pose, while the cell plays its own animation alongside.
        mPrisoner->QueueActionFirst(new TCEntityActionAnim(kDeathCubicle, 0x60), 0);
        mPrisoner->QueueActionNext(new TCEntityActionAnim(kDeadBackwards, 2), 0);
        PlayAnimation(kMangleAgent, 0);
    }
    TEntObject::ReceiveItem(item);
}

bool TEntHoldingCell::CanBeDeleted() {
    // A prisoner held for life, or one that may not be deleted itself, protects the cell from
    // deletion too.
    if (mPrisoner && (mPrisoner->IsPrisonerForLife() || !mPrisoner->CanBeDeleted())) return false;
    return TEntObject::CanBeDeleted();
}

bool TEntHoldingCell::CanPlayerMove() { return !mPrisoner && TEntObject::CanPlayerMove(); }

// Finds the cell through the character's imprisoned action, not through the cells' prisoner
// pointers. Null when there is no character, no such action, or the action's item is not a holding
// cell.
TEntHoldingCell* GetImprisoningHoldingCell(TEntCharacter* character) {
    auto* action =
        character ? dynamic_cast<TCEntityActionImprisoned*>(character->FindActionOfType(kActionImprisoned)) : nullptr;
    return action ? dynamic_cast<TEntHoldingCell*>(action->GetItem()) : nullptr;
}

/*
 * Runs the rocket cave: the workers sent down into it, the structures ordered for it and its
 * lightning. Each frame Process gives idle slaves a new round of their activity or sends them back
 * up, trims surplus workers, brings crates in for ordered structures and completes those that need
 * no more. The slave list and the lists of crates on their way hold counted references, so leaving
 * a list has to go with a release. Loading stores only entity IDs; PostLoad must turn them into
 * pointers before a frame runs or the cave is saved.
 */
#include "DravexGame/Entities/RocketCave.h"

#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// The cave constructed last is the current one. A cave that goes clears this only if it still
// points at itself, so it cannot wipe out a newer cave.
TEntRocketCave* gCurrentRocketCave = nullptr;

const uint32_t kEndEnter = TResource::StrToID("EndEnter");
constexpr float kSetPieceFadeInSeconds = 2.0f;
constexpr float kLightningInterval = 3.0f;

// Height is ignored: points at (0, 0, -10) and (3, 4, -50) are 5 apart.
float GroundDistance(const TVector3& a, const TVector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Without the hotspot the object's own position serves, so callers always get a usable point.
TVector3 EndEnterPosition(TEntity* object) {
    THotspot* hotspot = object->GetDescription()->FindHotspot(kEndEnter);
    return hotspot ? EntityLocalToWorld(*hotspot, *object) : object->GetPosition();
}

} // namespace

TEntRocketCave* GetCurrentRocketCave() { return gCurrentRocketCave; }

// --- Description ---

TError TEntRocketCaveDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntLargeSceneryDescription::ReadAscii(filter);
    if (!result) return result;
    // The old list is cleared only when the first "Activity" block turns up, so reading again
    // replaces the activities, while a record without such blocks keeps those already there.
    bool activitiesRead = false;
    while (MatchKeyword(&filter, 1, "Activity") == 0) {
        if (!activitiesRead) mActivities.clear();
        activitiesRead = true;
        TRocketCaveActivity& activity = mActivities.emplace_back();
        for (;;) {
            int key = MatchKeyword(&filter, 4, "---", "Spawn", "Waypoint", "Animation");
            // A "---" line gives key 0, which no test below handles; the block ends at the first
            // line that is none of these keys, and the outer loop then tries that line as the next
            // "Activity".
            if (key < 0) break;
            if (key == 1) activity.mSpawn = RecordValueText();
            if (key == 2) activity.mWaypoints.emplace_back(RecordValueText());
            if (key == 3) activity.mAnimations.push_back(TResource::StrToID(RecordValueText()));
        }
    }
    return result;
}

// --- Construction ---

TEntRocketCave::TEntRocketCave(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t entityID)
    : TEntLargeScenery(position, orientation, description, entityID) {
    gCurrentRocketCave = this;
    LinkProcessList(this);
}

TEntRocketCave::~TEntRocketCave() {
    // Also covers a cave deleted without Destroy. After Destroy the lists are empty, so the
    // release calls below do nothing a second time.
    if (gCurrentRocketCave == this) gCurrentRocketCave = nullptr;
    EndLightning(mLightning);
    ReleaseSlaves();
    ReleaseOrdered();
}

TEntRocketCaveDescription* TEntRocketCave::GetRocketCaveDescription() const {
    return dynamic_cast<TEntRocketCaveDescription*>(GetDescription());
}

void TEntRocketCave::AddToGame(TPlayer* player) {
    TEntLargeScenery::AddToGame(player);
    // The bounds start out empty. When there are no used tiles, or a corner tile is missing, the
    // method returns and the cave box keeps its earlier values.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!GetUsedTileBounds(x0, x1, y0, y1)) return;
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* low = grid.GetTile(x0, y0);
    TGridTile* high = grid.GetTile(x1, y1);
    if (!low || !high) return;
    // The box reaches 1 unit past the corner tile centres and from 50 to 1 below them. With
    // centres (10, 20, 0) and (18, 28, 0) it spans x 9 to 19, y 19 to 29 and z -50 to -1.
    mCaveMin = TVector3(low->mCentre.x - 1.0f, low->mCentre.y - 1.0f, low->mCentre.z - 50.0f);
    mCaveMax = TVector3(high->mCentre.x + 1.0f, high->mCentre.y + 1.0f, high->mCentre.z - 1.0f);
}

bool TEntRocketCave::IsInCaveVolume(const TVector3& p) const {
    // The upper limit is the fixed height -1, and a point exactly at -1 is outside; the sides of
    // the box itself count as inside.
    return p.z < -1.0f && p.x >= mCaveMin.x && p.x <= mCaveMax.x && p.y >= mCaveMin.y && p.y <= mCaveMax.y &&
           p.z >= mCaveMin.z;
}

// --- Slaves ---

bool TEntRocketCave::DummyPosition(const std::string& name, TVector3& position, TVector3* normal) const {
    return FindDummyWorldPosition(*this, name.c_str(), position, normal);
}

void TEntRocketCave::WalkTo(TEntCharacter* character, const std::string& dummy) const {
    TVector3 position;
    // A dummy that cannot be found queues nothing, so the walk goes straight on to the next known
    // point. The position is looked up now, not when the action runs.
    if (DummyPosition(dummy, position)) character->QueueAction(new TCEntityActionMoveNoChecks(position, 0.0f), 0);
}

void TEntRocketCave::WalkBack(TEntCharacter* character, const TRocketCaveActivity& activity) const {
    // Starts at the last but one, as the slave is taken to stand at the last: waypoints A, B, C
    // give a walk to B, then A. The cast to int comes before the subtraction, so an empty list
    // gives -2 and no step. The spawn point is not part of this walk.
    for (int i = int(activity.mWaypoints.size()) - 2; i >= 0; --i) WalkTo(character, activity.mWaypoints[i]);
}

// The least-used activity (of those with the Spawn name, when given); ties
// are broken at random. Null for a description without activities.
const TRocketCaveActivity* TEntRocketCave::ChooseActivity(const std::string* spawn) const {
    TEntRocketCaveDescription* description = GetRocketCaveDescription();
    if (!description) return nullptr;
    std::vector<const TRocketCaveActivity*> tied;
    // With 2, 1 and 1 users, the first activity sets the mark at 2, the second clears the list and
    // sets it to 1, and the third joins the second; the draw is then between those two.
    size_t fewest = SIZE_MAX;
    for (const TRocketCaveActivity& activity : description->mActivities) {
        if (spawn && activity.mSpawn != *spawn) continue;
        size_t users = std::count_if(mSlaves.begin(), mSlaves.end(),
                                     [&activity](const TCaveSlave& slave) { return slave.mActivity == &activity; });
        if (users < fewest) tied.clear(), fewest = users;
        if (users == fewest) tied.push_back(&activity);
    }
    // Null also comes back when no activity has the wanted spawn name, so callers test before they
    // use it.
    return tied.empty() ? nullptr : tied[PickGameRandomIndex(int(tied.size()))];
}

// Only queues actions and returns at once. Process calls it again when the character's queue has
// run empty.
void TEntRocketCave::ActivityStep(TCaveSlave& slave) {
    const TRocketCaveActivity* activity = slave.mActivity;
    if (!activity) return;
    TEntCharacter* character = slave.mCharacter;
    TVector3 last;
    // Standing within 0.01 of the last waypoint, measured along the ground, means the slave has
    // finished an earlier round there.
    if (!activity->mWaypoints.empty() && DummyPosition(activity->mWaypoints.back(), last) &&
        GroundDistance(character->GetPosition(), last) <= 0.01f) {
        WalkBack(character, *activity);
        if (const TRocketCaveActivity* next = ChooseActivity(&activity->mSpawn)) slave.mActivity = next;
    }
    for (const std::string& waypoint : activity->mWaypoints) WalkTo(character, waypoint);
    TVector3 normal;
    // The point to face is the dummy's position moved along its normal: at (4, 2, -10) with normal
    // (0, 1, 0) the slave turns towards (4, 3, -10).
    if (!activity->mWaypoints.empty() && DummyPosition(activity->mWaypoints.back(), last, &normal))
        character->QueueAction(
            new TCEntityActionTurnToFace(TVector3(last.x + normal.x, last.y + normal.y, last.z + normal.z)), 0);
    const std::vector<uint32_t>& animations = slave.mActivity->mAnimations;
    // One animation is drawn per round and queued after the walk and the turn, so it plays at the
    // work place.
    if (!animations.empty())
        character->QueueAction(new TCEntityActionAnim(animations[PickGameRandomIndex(int(animations.size()))], 0), 0);
}

void TEntRocketCave::AddCaveSlave(TEntCharacter* character, TEntObject* entrance) {
    TCaveSlave& slave = mSlaves.emplace_back();
    slave.mActivity = ChooseActivity(nullptr);
    slave.mCharacter = character;
    // This reference keeps the character's memory while the list points at it; RemoveCaveSlave or
    // ReleaseSlaves gives it back.
    character->AddRef();
    // The character leaves normal play while it works below. The last two actions queued by
    // RemoveCaveSlave and FreeSlaves bring it back.
    character->MarkRemovedFromGame();
    character->DisableBehaviour();
    // The order of the queue is the route: into the entrance, then a jump to the activity's spawn
    // point, then the walk along its waypoints. Without an entrance the first leg is left out.
    if (entrance) character->QueueAction(new TCEntityActionMoveNoChecks(EndEnterPosition(entrance), 0.0f), 0);
    TVector3 spawn;
    if (slave.mActivity && DummyPosition(slave.mActivity->mSpawn, spawn))
        character->QueueAction(new TCEntityActionTeleportToPosition(spawn, false, character->GetOrientation()), 0);
    ActivityStep(slave);
}

TEntObject* TEntRocketCave::ChooseExit() const {
    // An exit counts only if it is active, in the game and able to reach a depot. With several the
    // choice is random; with none the answer is null, which makes RemoveCaveSlave give up and
    // FreeSlaves fall back to a depot.
    std::vector<TEntObject*> exits;
    EntityHashTable.ForEach([&exits](TEntity* entity) {
        auto* object = dynamic_cast<TEntObject*>(entity);
        if (object && object->GetDescription() && object->GetDescription()->GetDescriptionID() == kExitDescriptionID &&
            object->IsActive() && object->IsInGame() && GetWorldGrid().IsAnyDepotReachable(object->GetPosition(), 2))
            exits.push_back(object);
    });
    return exits.empty() ? nullptr : exits[PickGameRandomIndex(int(exits.size()))];
}

// Returns false both for a character that is no slave here and for an active one with no exit to
// leave by; the latter stays in the list.
bool TEntRocketCave::RemoveCaveSlave(TEntCharacter* character) {
    auto found = std::find_if(mSlaves.begin(), mSlaves.end(),
                              [character](const TCaveSlave& slave) { return slave.mCharacter == character; });
    if (found == mSlaves.end()) return false;
    // An inactive character, or a game being torn down, needs no way out: the slave is just
    // dropped from the list.
    if (character->IsActive() && !IsGameTearingDown()) {
        TEntObject* exit = ChooseExit();
        if (!exit) return false;
        if (found->mActivity) {
            // WalkBack ends at the first waypoint, so the spawn point is added as the last leg
            // before the jump up to the exit.
            WalkBack(character, *found->mActivity);
            WalkTo(character, found->mActivity->mSpawn);
        }
        character->QueueAction(
            new TCEntityActionTeleportToPosition(EndEnterPosition(exit), false, character->GetOrientation()), 0);
        character->QueueAction(new TCEntityActionMoveNoChecks(exit->GetPosition(), 0.0f), 0);
        character->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
        character->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
    }
    // The activity was read through this entry, so erasing must wait until the actions are queued.
    // The character pointer is the method's own copy and stays usable for the release.
    mSlaves.erase(found);
    character->Release();
    return true;
}

bool TEntRocketCave::KillCaveSlave() {
    static const uint32_t kElectrocuted = TResource::StrToID("electrocuted");
    for (TCaveSlave& slave : mSlaves) {
        TEntCharacter* character = slave.mCharacter;
        // Only a slave already below ground can be struck; those still walking in or already out
        // are passed over.
        if (!character->IsActive() || character->GetPosition().z >= -1.0f) continue;
        // The bolt may fail to appear, for instance without its set piece, but the slave dies all
        // the same.
        StartLightning(character);
        character->ClearActions(0);
        character->QueueActionNext(new TCEntityActionAnim(kElectrocuted, 0), 0);
        // The largest float is used as damage so that no normal amount of health survives it.
        character->QueueActionNext(new TCEntityActionDamageEntity(character, 0, FLT_MAX), 0);
        return true;
    }
    return false;
}

// --- Ordered structures ---

bool TEntRocketCave::IsStructureOrderedOrBuilt(const TEntSetPieceDescription* description) const {
    for (const TOrderedCaveStructure& structure : mOrdered)
        if (structure.mDescription == description) return true;
    // A structure that was built and later destroyed does not count, so it can be ordered again.
    TEntity* built = description ? FindEntityByDescriptionID(description->GetDescriptionID()) : nullptr;
    return built && !built->IsDestroyed();
}

int32_t TEntRocketCave::GetResourcesStillRequired() const {
    int32_t sum = 0;
    for (const TOrderedCaveStructure& structure : mOrdered) sum += structure.mResourcesRequired;
    return sum;
}

void TEntRocketCave::OrderCaveStructure(TEntSetPieceDescription* description) {
    if (!description || IsStructureOrderedOrBuilt(description)) return;
    // With instant building nothing is required, and the next Process completes the structure
    // straight away.
    int32_t required = DF_BuildInstantObjects ? 0 : description->mResourceRequiredQuantity;
    if (required > 0) {
        uint32_t itemDescription = GetDefaultItemDescription(description->mResourceRequiredType);
        TPlayer* player = GetPlayer();
        int32_t owned = player ? player->GetTypeCounts().GetCountByDescriptionID(itemDescription) : 0;
        // Too few crates refuse the order without a message. The count is only compared; the
        // crates themselves are claimed later by UpdateOrderedStructure.
        if (owned < required) return;
    }
    TOrderedCaveStructure& structure = mOrdered.emplace_back();
    structure.mDescription = description;
    // A negative quantity in the description is kept as 0, which Process treats as complete.
    structure.mResourcesRequired = std::max(required, 0);
}

// Looks through the lists of all ordered structures, so that one crate is not counted for two of
// them.
bool TEntRocketCave::IsItemEnRoute(const TEntItem* item) const {
    for (const TOrderedCaveStructure& structure : mOrdered)
        for (const TOrderedCaveStructure::TEnRoute& entry : structure.mEnRoute)
            if (entry.mItem == item) return true;
    return false;
}

namespace {

// Whether the item's own move order still stands: one cancelled from
// elsewhere is over even while the item still names it.
bool HasLiveMoveOrder(const TEntItem* item) {
    const TMinionOrder* order = item->GetStoreOrder();
    return item->HasStoreOrder() && !(order && order->IsDeleted());
}

} // namespace

// First goes through the crates already claimed, dropping lost ones and giving the others a move
// order, then claims new ones to fill the gap. A crate claimed here gets its order on the next
// call.
void TEntRocketCave::UpdateOrderedStructure(TOrderedCaveStructure& structure) {
    auto& enRoute = structure.mEnRoute;
    for (auto it = enRoute.begin(); it != enRoute.end();) {
        // A crate that is gone gives back the cave's reference, and the search further down can
        // replace it within the same call.
        if (!it->mItem || !it->mItem->IsActive() || !it->mItem->IsInGame()) {
            if (it->mItem) it->mItem->Release();
            it = enRoute.erase(it);
            continue;
        }
        // Each item gets a move order towards an exit, made through the
        // item, which ends it when it goes; the order carries it from then
        // on. An item already under its own move order (one read with the
        // level) is left to it and counts as ordered. The mark follows the
        // order: once the order has handed the item to the minion who takes
        // it in, it is carried and still on its way; an order that ended
        // with the item lying anywhere else (its exit gone or cut off, the
        // order cancelled) leaves it no longer on its way, to be gathered
        // and ordered again.
        const bool onItsWay = HasLiveMoveOrder(it->mItem) || it->mItem->IsCarried();
        if (it->mOrdered && !onItsWay) {
            it->mItem->Release();
            it = enRoute.erase(it);
            continue;
        }
        it->mOrdered = onItsWay;
        if (!it->mOrdered) {
            // Takes the first exit the table yields that this item can be delivered to, without a
            // random choice.
            TEntObject* exit = nullptr;
            EntityHashTable.ForEach([&exit, &it](TEntity* entity) {
                auto* object = dynamic_cast<TEntObject*>(entity);
                if (!exit && object && object->GetDescription() &&
                    object->GetDescription()->GetDescriptionID() == kExitDescriptionID &&
                    TMoveItemOrder::CanDeliverTo(it->mItem, object))
                    exit = object;
            });
            if (exit) {
                it->mItem->CreateMoveItemOrderTo(exit);
                // The mark is read back from the item, not assumed. If no order came about it
                // stays false, and the next call tries again without dropping the crate.
                it->mOrdered = HasLiveMoveOrder(it->mItem);
            }
        }
        ++it;
    }
    // Crates on their way count against the need: with 5 required and 3 coming, at most 2 more are
    // claimed below.
    if (!structure.mDescription || int32_t(enRoute.size()) >= structure.mResourcesRequired) return;
    int32_t type = structure.mDescription->mResourceRequiredType;
    // The finds are kept apart until the table walk is over, so the size of the crate list stays
    // fixed while the limit is checked against the sum of both.
    std::vector<TEntItem*> found;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* item = dynamic_cast<TEntItem*>(entity);
        if (item && int32_t(enRoute.size() + found.size()) < structure.mResourcesRequired && item->IsActive() &&
            item->IsInGame() && item->GetItemType() == type && !IsItemEnRoute(item) &&
            std::find(found.begin(), found.end(), item) == found.end())
            found.push_back(item);
    });
    for (TEntItem* item : found) {
        item->AddRef();
        // The ID is 0 because the pointer is already known; IDs serve only between Load and
        // PostLoad.
        enRoute.push_back({item, 0, false});
    }
}

// No placement for the set piece drops the order without one.
void TEntRocketCave::CompleteStructure(TOrderedCaveStructure& structure) {
    if (TEntSetPiece* piece = structure.mDescription ? structure.mDescription->CreateAtPlacement() : nullptr) {
        if (TPlayer* local = GetGameSession()->GetLocalPlayer()) piece->SetPlayer(local);
        CreateEntityFadeEffect(piece, 0.0f, kSetPieceFadeInSeconds, true, false);
        if (TWorldGuiController* gui = GetGameSession()->GetGuiController()) {
            TGuiUserMessage built(nullptr, kStructureBuiltMessage, piece);
            gui->ProcessImmediateMessage(&built);
        }
    } else if (structure.mDescription) {
        TracewellDebugPrintf("Rocket cave %u: no place for cave structure %u\n", GetEntityID(),
                             structure.mDescription->GetDescriptionID());
    }
    // Crates still listed only lose the cave's reference here; their move orders are not
    // cancelled.
    for (auto& entry : structure.mEnRoute)
        if (entry.mItem) entry.mItem->Release();
    structure.mEnRoute.clear();
}

void TEntRocketCave::ReceiveEntity(TEntity* other) {
    if (auto* item = dynamic_cast<TEntItem*>(other)) return ReceiveItem(item);
    TEntLargeScenery::ReceiveEntity(other);
}

void TEntRocketCave::ReceiveItem(TEntItem* item) {
    // Other kinds of item get the base class's treatment and never count towards a structure.
    if (item->GetItemType() != ItemMinedResourceCrate) return TEntLargeScenery::ReceiveItem(item);
    for (TOrderedCaveStructure& structure : mOrdered) {
        auto found = std::find_if(structure.mEnRoute.begin(), structure.mEnRoute.end(),
                                  [item](const TOrderedCaveStructure::TEnRoute& entry) { return entry.mItem == item; });
        if (found == structure.mEnRoute.end()) continue;
        // The entry and the requirement go down together. With 3 required and 3 coming, one
        // arrival leaves 2 and 2, so UpdateOrderedStructure does not fetch a replacement for the
        // crate just delivered.
        structure.mEnRoute.erase(found);
        item->Release();
        --structure.mResourcesRequired;
        break;
    }
    // A mined crate is used up on arrival even when no structure was waiting for it.
    item->Destroy();
}

// --- Frame ---

void TEntRocketCave::Process() {
    TEntLargeScenery::Process();
    for (auto it = mSlaves.begin(); it != mSlaves.end();) {
        TEntCharacter* character = it->mCharacter;
        // Slaves with actions left are still walking or working and are not disturbed.
        if (character->HasActions()) {
            ++it;
            continue;
        }
        // An idle active slave has about an even chance of another round or of leaving. An
        // inactive one skips the draw and is removed. If an active one finds no exit it stays, and
        // the draw is repeated next frame.
        if (character->IsActive() && GameRandomFraction() <= 0.5f) {
            ActivityStep(*it);
            ++it;
        } else if (RemoveCaveSlave(character)) {
            // The scan starts again at the front and goes on with the second.
            it = mSlaves.empty() ? mSlaves.end() : std::next(mSlaves.begin());
        } else {
            ++it;
        }
    }
    // With 5 slaves and 3 wanted, two removals are tried. The countdown ends the loop even when no
    // exit exists and the front slave stays where it is.
    for (int surplus = int(mSlaves.size()) - mDesiredWorkerCount; surplus > 0 && !mSlaves.empty(); --surplus)
        RemoveCaveSlave(mSlaves.front().mCharacter);
    for (auto it = mOrdered.begin(); it != mOrdered.end();) {
        UpdateOrderedStructure(*it);
        // Completion must come before the erase, as it reads the description and releases the
        // crates of this entry.
        if (it->mResourcesRequired > 0) {
            ++it;
            continue;
        }
        CompleteStructure(*it);
        it = mOrdered.erase(it);
    }
    if (!mLightningActive) return;
    mLightningTimer -= GetGameTimer().GetFrameStepSeconds();
    // The call sets the timer back itself, so a new bolt follows about every 3 seconds for as long
    // as one can be made.
    if (mLightningTimer <= 0.0f) StartLightning(nullptr);
}

// --- Lightning ---

void TEntRocketCave::StartLightning(TEntCharacter* target) {
    static const uint32_t kRocketBlast = TResource::StrToID("RocketBlast0");
    EndLightning(mLightning);
    // Cleared first, so that each early return below leaves the lightning off and Process stops
    // repeating it.
    mLightningActive = false;
    TEntSetPiece* source = FindAttachedSetPiece(kLightningSetPieceID);
    if (!source || !source->HasSpecialEffect(kRocketBlast)) return;
    mLightning = CreateLightning(SFX_CHARGECANNON);
    if (!mLightning) return;
    mLightning->m_vPosition = source->GetPosition();
    mLightning->SetEntity(source);
    // The bolt runs from the set piece, added first, to the second target: the slave to be struck,
    // or a spot on the cave when there is none.
    mLightning->AddTarget(source, -1, true);
    if (target) {
        mLightning->AddTarget(target, -1, true);
    } else {
        char dummy[64];
        // The random index runs from 0 to 5, so adding 1 gives dummy names that end in 01 to 06.
        std::snprintf(dummy, sizeof dummy, "Pos_Dummy_Effect_LightningEffect_0%d", PickGameRandomIndex(6) + 1);
        mLightning->AddTarget(this, GetClump() ? GetClump()->GetDummyIndex(dummy) : -1, true);
    }
    mLightning->Start();
    mLightningTimer = kLightningInterval;
    // A strike on a slave switches this on too, so bolts to random dummies follow it.
    mLightningActive = true;
}

// --- Removal ---

void TEntRocketCave::ReleaseSlaves() {
    // Gives up the references without queueing any action, so slaves that should return to the
    // surface need FreeSlaves first.
    for (TCaveSlave& slave : mSlaves)
        if (slave.mCharacter) slave.mCharacter->Release();
    mSlaves.clear();
}

void TEntRocketCave::FreeSlaves() {
    // A level being cleared or a game torn down takes its characters too.
    if (mSlaves.empty() || IsGameTearingDown() || GetWorldGrid().IsLoading()) return;
    // The depot is looked up only when there is no exit, and the ground above the cave at height 0
    // is the last choice.
    TEntObject* exit = ChooseExit();
    TEntDepot* depot = exit ? nullptr : TEntDepot::GetFirstDepot();
    TVector3 ground(GetPosition().x, GetPosition().y, 0.0f);
    TVector3 at = exit ? EndEnterPosition(exit) : depot ? depot->GetEntryPoint() : ground;
    for (TCaveSlave& slave : mSlaves) {
        TEntCharacter* character = slave.mCharacter;
        if (!character || !character->IsActive()) continue;
        // Drops the rest of the cave route, which would otherwise run before the jump.
        character->ClearActions(0);
        character->QueueAction(new TCEntityActionTeleportToPosition(at, false, character->GetOrientation()), 0);
        // Only an exit has an inner point to step out from; at a depot or on open ground the jump
        // already ends the way.
        if (exit) character->QueueAction(new TCEntityActionMoveNoChecks(exit->GetPosition(), 0.0f), 0);
        character->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
        character->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
    }
}

void TEntRocketCave::ReleaseOrdered() {
    for (TOrderedCaveStructure& structure : mOrdered)
        for (auto& entry : structure.mEnRoute)
            if (entry.mItem) entry.mItem->Release();
    mOrdered.clear();
}

void TEntRocketCave::Destroy() {
    // A second call must not free or release anything again.
    if (IsDestroyed()) return;
    EndLightning(mLightning);
    mLightningActive = false;
    if (gCurrentRocketCave == this) gCurrentRocketCave = nullptr;
    mDesiredWorkerCount = 0;
    // Its slaves come back up out of the cave that goes (no walk through
    // it): at an exit, else at the first depot, else where it stood.
    FreeSlaves();
    // Has to follow FreeSlaves, which needs the list that this call empties. The queued actions
    // stay with the characters.
    ReleaseSlaves();
    ReleaseOrdered();
    TEntLargeScenery::Destroy();
}

// --- Record ---

TError TEntRocketCave::Save(TAsciiOutFilter& filter) {
    TError result = TEntLargeScenery::Save(filter);
    filter.SPrintf("DesiredWorkerCount=%d\n", mDesiredWorkerCount);
    TEntRocketCaveDescription* description = GetRocketCaveDescription();
    for (const TCaveSlave& slave : mSlaves) {
        filter << "CaveSlave\n";
        // Expects a character pointer in each entry, so the cave may be saved only after PostLoad
        // has resolved the loaded IDs.
        slave.mCharacter->WriteIDKey(filter, "Character");
        if (description && slave.mActivity) {
            const TRocketCaveActivity* first = description->mActivities.data();
            // The activity pointer leads into the description's vector, so the difference from its
            // first element is the index. A pointer outside the range writes no "Activity" line.
            ptrdiff_t index = slave.mActivity - first;
            if (index >= 0 && index < ptrdiff_t(description->mActivities.size()))
                filter.SPrintf("Activity=%d\n", int(index));
        }
    }
    for (const TOrderedCaveStructure& structure : mOrdered) {
        filter << "OrderedCaveStructure\n";
        filter.SPrintf("RequiredResourceEntityDescriptionID=%u\n",
                       structure.mDescription ? structure.mDescription->GetDescriptionID() : 0u);
        filter.SPrintf("RequiredResourcesLeftCount=%d\n", structure.mResourcesRequired);
        for (const auto& entry : structure.mEnRoute) entry.mItem->WriteIDKey(filter, "RequiredResourceEnRoute");
    }
    filter << "---\n";
    return result;
}

TError TEntRocketCave::Load(TAsciiInFilter& filter) {
    TError result = TEntLargeScenery::Load(filter);
    TEntRocketCaveDescription* description = GetRocketCaveDescription();
    // The three block keywords stand first and in the same order in each list below. An inner loop
    // can therefore end on one of them and leave its number in key for the outer loop, which goes
    // on without reading another line.
    int key = MatchKeyword(&filter, 3, "DesiredWorkerCount", "CaveSlave", "OrderedCaveStructure");
    while (key >= 0) {
        if (key == 0) {
            ReadKeywordInteger(mDesiredWorkerCount);
            key = MatchKeyword(&filter, 3, "DesiredWorkerCount", "CaveSlave", "OrderedCaveStructure");
        } else if (key == 1) {
            TCaveSlave& slave = mSlaves.emplace_back();
            for (;;) {
                key = MatchKeyword(&filter, 5, "DesiredWorkerCount", "CaveSlave", "OrderedCaveStructure", "Character",
                                   "Activity");
                if (key == 3) {
                    // Only the ID is kept, as the character may not have been loaded yet.
                    slave.mCharacterID = ReadRecordUnsigned();
                } else if (key == 4) {
                    // The start value -1 marks a line whose number could not be read. An index out
                    // of range is reported and leaves the slave without that activity.
                    int32_t index = -1;
                    size_t count = description ? description->mActivities.size() : 0;
                    if (ReadKeywordInteger(index) && (index < 0 || size_t(index) >= count))
                        ReportKeywordError("\"Activity=\" must be an activity index below %zu", count);
                    else if (index >= 0)
                        slave.mActivity = &description->mActivities[size_t(index)];
                } else {
                    break;
                }
            }
        } else {
            TOrderedCaveStructure& structure = mOrdered.emplace_back();
            for (;;) {
                key = MatchKeyword(&filter, 6, "DesiredWorkerCount", "CaveSlave", "OrderedCaveStructure",
                                   "RequiredResourceEntityDescriptionID", "RequiredResourcesLeftCount",
                                   "RequiredResourceEnRoute");
                if (key == 3) {
                    // An ID that is no set piece description gives null, and
                    // UpdateOrderedStructure claims no crates for such an entry.
                    structure.mDescription =
                        dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(ReadRecordUnsigned()));
                } else if (key == 4) {
                    ReadKeywordInteger(structure.mResourcesRequired);
                } else if (key == 5) {
                    // Whether it is under a move order is the item's own
                    // record; the next update looks.
                    structure.mEnRoute.push_back({nullptr, ReadRecordUnsigned(), false});
                } else {
                    break;
                }
            }
        }
    }
    // The closing "---".
    MatchKeyword(&filter, 1, "---");
    return result;
}

// Runs once the entities exist: turns the IDs read by Load into pointers and takes the references
// that ReleaseSlaves and ReleaseOrdered later give back.
TError TEntRocketCave::PostLoad() {
    TError result = TEntLargeScenery::PostLoad();
    for (auto it = mSlaves.begin(); it != mSlaves.end();) {
        it->mCharacter = dynamic_cast<TEntCharacter*>(FindEntity(it->mCharacterID));
        if (!it->mCharacter) {
            // Nothing has been referenced for this entry yet, so it is erased without a release.
            it = mSlaves.erase(it);
            continue;
        }
        it->mCharacter->AddRef();
        ++it;
    }
    for (TOrderedCaveStructure& structure : mOrdered) {
        for (auto it = structure.mEnRoute.begin(); it != structure.mEnRoute.end();) {
            it->mItem = dynamic_cast<TEntItem*>(FindEntity(it->mItemID));
            if (!it->mItem) {
                // The required count stays as it was, so UpdateOrderedStructure looks for another
                // crate in place of the missing one.
                it = structure.mEnRoute.erase(it);
                continue;
            }
            it->mItem->AddRef();
            ++it;
        }
    }
    return result;
}

// The invariants of the game's state the play checks evaluate every frame.
#include "tools/PlayCheck/Invariants.h"
#include "tools/PlayCheck/InvariantsDetail.h"

#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldHelicopter.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnGUI/Framework/Control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <typeinfo>
#include <unordered_map>

namespace playcheck {

std::string Describe(TEntity* entity) {
    char text[160];
    const TEntityDescription* description = entity->GetDescription();
    std::snprintf(text, sizeof text, "%s (class %d, description %u)", entity->GetDebugName().GetData(),
                  int(entity->GetEntityType()), description ? unsigned(description->GetDescriptionID()) : 0u);
    return text;
}

void Add(std::vector<TInvariantBreach>& out, const char* name, uint32_t entity, std::string detail) {
    TInvariantBreach breach;
    breach.mName = name;
    breach.mEntity = entity;
    breach.mDetail = std::move(detail);
    out.push_back(std::move(breach));
}

namespace {

// An order may take and drop minions as the ranking moves them; more drops
// than this in a minute of game time is an order that never settles.
constexpr int kMostDropsPerMinute = 20;
constexpr double kChurnWindowSeconds = 60.0;
// A tag icon closes 0.15 of its distance a frame: one further than this
// from its entity that has not closed in for this many frames is astray.
constexpr float kTagAstrayDistance = 3.0f;
constexpr int kTagAstrayFrames = 10;
// The agent action that visits an attraction (its type).
constexpr int32_t kVisitAttractionAction = 29;
// A character may be between two holders for one frame's end.
constexpr int kUnheldFramesAllowed = 1;

bool IsLinked(TEntity* entity) {
    return entity->GetPrevInProcessList() || entity->GetNextInProcessList() || GetProcessListHead() == entity;
}

// The kinds that link themselves as they are made or added to the game and
// stay linked for their whole life (their processing is their work).
// Whether an entity's type is of one of the kinds, the answer kept per
// type (a kind depends on the type alone, and every entity is asked every
// frame): -1 not known yet.
bool IsOfKinds(TEntity* entity, std::vector<int8_t>& known, std::initializer_list<int32_t> kinds) {
    const int32_t type = entity->GetEntityType();
    if (type < 0) return false;
    if (size_t(type) >= known.size()) known.resize(size_t(type) + 1, -1);
    if (known[size_t(type)] < 0)
        known[size_t(type)] =
            std::any_of(kinds.begin(), kinds.end(), [entity](int32_t kind) { return entity->IsKindOf(kind); }) ? 1 : 0;
    return known[size_t(type)] != 0;
}

bool AlwaysProcessed(TEntity* entity) {
    static std::vector<int8_t> known;
    if (IsOfKinds(entity, known,
                  {ET_Item, ET_Vehicle, ET_Object, ET_CutAway, ET_RocketCave, ET_StrongRoom, ET_BuildOrder, ET_Spawn,
                   ET_AgentGroup, ET_WorldRegion, ET_WorldDominationManager, ET_WorldHelicopter, ET_WorldAttrition,
                   ET_LawAgency, ET_ActOfInfamy, ET_RollingFigure}))
        return true;
    if (auto* structure = As<TEntLargeScenery>(entity)) return structure->IsTarpaulinCreated();
    return false;
}

// The kinds whose Destroy leaves the process list; the others stay linked
// until their last reference goes.
bool UnlinkedByDestroy(TEntity* entity) {
    static std::vector<int8_t> known;
    return IsOfKinds(entity, known,
                     {ET_WorldRegion, ET_WorldDominationManager, ET_WorldHelicopter, ET_WorldAttrition, ET_LawAgency,
                      ET_ActOfInfamy, ET_RollingFigure});
}

bool IsStandingOrder(const TMinionOrder* order) {
    return std::find(std::begin(kStandingOrderTypes), std::end(kStandingOrderTypes), order->GetOrderType()) !=
           std::end(kStandingOrderTypes);
}

// A control the player can see and reach: shown, and each of its
// elements up to the controller a child of its parent.
std::string WhyNotShown(TGuiController* controller, TControl* control) {
    if (!control->IsVisible()) return "hidden";
    TGuiElement* element = control;
    for (int depth = 0; element != controller && depth < 64; ++depth) {
        TGuiElement* parent = element->GetParent();
        if (!parent || parent == element) return "not in the controller's tree";
        TGuiElement::TChildren* children = parent->GetChildren();
        if (std::find(children->begin(), children->end(), element) == children->end())
            return "not among its parent's children";
        element = parent;
    }
    return element == controller ? "" : "not in the controller's tree";
}

std::string ControlName(TControl* control) { return control->GetControlName().GetData(); }

// What the checks sort the entity table by, found once per dynamic type.
constexpr uint32_t kCharacterKind = 1;
constexpr uint32_t kHolderKind = 2;

uint32_t KindsOf(TEntity* entity) {
    static std::unordered_map<const std::type_info*, uint32_t> known;
    const std::type_info* type = &typeid(*entity);
    auto it = known.find(type);
    if (it != known.end()) return it->second;
    uint32_t kinds = dynamic_cast<TEntCharacter*>(entity) ? kCharacterKind : 0;
    if (dynamic_cast<TEntHoldingCell*>(entity) || dynamic_cast<TEntTouristAttraction*>(entity) ||
        dynamic_cast<TEntTrap*>(entity) || dynamic_cast<TEntRocketCave*>(entity) || dynamic_cast<TEntSpawn*>(entity) ||
        dynamic_cast<TEntWorldHelicopter*>(entity) || dynamic_cast<TEntWorldRegion*>(entity) ||
        dynamic_cast<TEntActOfInfamy*>(entity) || dynamic_cast<TEntWorldDominationManager*>(entity) ||
        dynamic_cast<TEntSwagBag*>(entity))
        kinds |= kHolderKind;
    known.emplace(type, kinds);
    return kinds;
}

} // namespace

std::vector<TInvariantBreach> TInvariants::Check(int frame) {
    mFrame = frame;
    mLive.Clear();
    mCharacters.clear();
    mHolders.clear();
    EntityHashTable.ForEach([this](TEntity* entity) {
        mLive.Add(entity);
        const uint32_t kinds = KindsOf(entity);
        if (kinds & kCharacterKind) mCharacters.push_back(static_cast<TEntCharacter*>(entity));
        if (kinds & kHolderKind) mHolders.push_back(entity);
    });
    mLive.Seal();
    std::vector<TInvariantBreach> found;
    CheckProcessList(found);
    CheckOrders(found);
    CheckChurn(found);
    CheckQuads(found);
    CheckFocus(found);
    CheckTagIcons(found);
    CheckOutOfGame(found);
    CheckBookings(found);
    CheckSlots(found);
    CheckReservations(found);
    CheckCells(found);
    CheckMissionSpawn(found);
    CheckRacks(found);
    CheckConditionMarkers(found);
    CheckMoney(found);
    CheckMoneyAway(found);
    std::vector<TInvariantBreach> fresh;
    for (TInvariantBreach& breach : found) {
        breach.mFrame = frame;
        // An entity's breach once per entity; the interface's once per text.
        const std::string key =
            breach.mName + '/' +
            (!breach.mKey.empty() ? breach.mKey
                                  : std::to_string(breach.mEntity) + '/' + (breach.mEntity ? "" : breach.mDetail));
        if (mReported.insert(key).second) fresh.push_back(std::move(breach));
    }
    return fresh;
}

void TInvariants::Forget() {
    mAssigned.clear();
    mDrops.clear();
    mIcons.clear();
    mUnheld.clear();
    mLastHolder.clear();
    mMoney.clear();
    mRoomMoney.clear();
    mAway = TMoneyAway();
    mStaleMarkers.clear();
    mMissionSpawnGone = mWaitingSpawnGone = 0;
}

// Every live entity of a kind that is processed each frame is on the
// process list; every entry of the list is a live entity, and none whose
// Destroy unlinks it is destroyed.
void TInvariants::CheckProcessList(std::vector<TInvariantBreach>& out) {
    const TLiveSet& live = mLive;
    for (TEntity* entity : live)
        if (!entity->IsDestroyed() && AlwaysProcessed(entity) && !IsLinked(entity))
            Add(out, "process-list", entity->GetEntityID(), Describe(entity) + " is not on the process list");
    size_t steps = 0;
    for (TEntity* entity = GetProcessListHead(); entity; entity = entity->GetNextInProcessList()) {
        if (!live.count(entity)) {
            Add(out, "process-list", 0, "an entry of the process list is no entity of the table");
            return;
        }
        if (entity->IsDestroyed() && UnlinkedByDestroy(entity))
            Add(out, "process-list", entity->GetEntityID(), Describe(entity) + " is destroyed and still listed");
        if (++steps > live.size()) {
            Add(out, "process-list", 0, "the process list loops");
            return;
        }
    }
}

// Every minion on an order is among the order's minions, and every minion
// an order lists is live and on that order.
void TInvariants::CheckOrders(std::vector<TInvariantBreach>& out) {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    const TLiveSet& live = mLive;
    for (TEntCharacter* character : mCharacters) {
        auto* minion = As<TEntMinion>(character);
        if (!minion || minion->IsDestroyed() || !minion->GetOrder()) continue;
        TMinionOrder* order = minion->GetOrder();
        if (!order->IsAssigned(minion))
            Add(out, "minion-order", minion->GetEntityID(),
                Describe(minion) + " is on order " + std::to_string(order->GetOrderID()) + " (type " +
                    std::to_string(order->GetOrderType()) + ") which does not list it");
    }
    for (TMinionOrder* order : manager->GetOrders())
        for (TEntMinion* minion : order->GetAssignedMinions()) {
            if (!live.count(minion)) {
                Add(out, "minion-order", 0, "order " + std::to_string(order->GetOrderID()) + " lists a minion gone");
                continue;
            }
            if (minion->GetOrder() != order)
                Add(out, "minion-order", minion->GetEntityID(),
                    "order " + std::to_string(order->GetOrderID()) + " (type " + std::to_string(order->GetOrderType()) +
                        ") lists " + Describe(minion) + ", which is " +
                        (minion->GetOrder() ? "on order " + std::to_string(minion->GetOrder()->GetOrderID())
                                            : std::string("on no order")));
        }
}

// No order takes and drops minions without end: the drops of a registered
// order (a minion listed at the last frame and not now) in a minute of game
// time stay under the limit. The standing orders are every idle minion's
// home, which minions leave whenever they find work; they are not counted.
void TInvariants::CheckChurn(std::vector<TInvariantBreach>& out) {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    const double now = GetGameTimer().GetFrameTimeSeconds();
    std::map<int32_t, std::set<uint32_t>> assigned;
    for (TMinionOrder* order : manager->GetOrders()) {
        if (order->IsDeleted() || IsStandingOrder(order)) continue;
        std::set<uint32_t>& minions = assigned[order->GetOrderID()];
        for (TEntMinion* minion : order->GetAssignedMinions()) minions.insert(minion->GetEntityID());
        auto before = mAssigned.find(order->GetOrderID());
        if (before == mAssigned.end()) continue;
        std::vector<double>& drops = mDrops[order->GetOrderID()];
        for (uint32_t id : before->second)
            if (!minions.count(id)) drops.push_back(now);
        drops.erase(std::remove_if(drops.begin(), drops.end(),
                                   [now](double at) { return at < now - kChurnWindowSeconds || at > now; }),
                    drops.end());
        if (int(drops.size()) > kMostDropsPerMinute) {
            // Reported once per order, not again as its count grows.
            Add(out, "order-churn", 0,
                "order " + std::to_string(order->GetOrderID()) + " (type " + std::to_string(order->GetOrderType()) +
                    ", " + order->GetName().GetData() + ") dropped " + std::to_string(drops.size()) +
                    " minions in the last minute of game time");
            out.back().mKey = "order " + std::to_string(order->GetOrderID());
        }
    }
    for (auto it = mDrops.begin(); it != mDrops.end();)
        it = assigned.count(it->first) ? std::next(it) : mDrops.erase(it);
    mAssigned = std::move(assigned);
}

// Every character's quad reservation is reserved on its tile, and no quad
// is held by two characters.
void TInvariants::CheckQuads(std::vector<TInvariantBreach>& out) {
    std::map<std::pair<const TGridTile*, int>, TEntCharacter*> holders;
    for (TEntCharacter* character : mCharacters) {
        if (character->IsDestroyed() || !character->HasQuadReservation()) continue;
        const TVector3 at = character->GetQuadReservationPosition();
        TGridTile* tile = WorldToTile(at);
        if (!tile) continue;
        const int quad = tile->GetQuadAt(at);
        char where[96];
        std::snprintf(where, sizeof where, " quad %d of the tile at %.1f,%.1f", quad, double(tile->mCentre.x),
                      double(tile->mCentre.y));
        if (!tile->IsQuadReserved(quad))
            Add(out, "quad-held", character->GetEntityID(),
                Describe(character) + " holds" + where + ", which the tile shows free");
        auto [it, first] = holders.emplace(std::make_pair(tile, quad), character);
        if (!first)
            Add(out, "quad-twice", character->GetEntityID(),
                Describe(character) + " and " + Describe(it->second) + " both hold" + where);
    }
}

// The modal focus, when set, is a shown control in the controller's tree
// and not also in the modal stack, whose entries are each there once and
// still in the tree; the key focus is a shown control; with no modal control, the
// shortcuts are on unless the leave-tutorial question, which turned them
// off, still stands in the tree: a scripted return of the interface to its default
// state clears the modal focus and leaves the question open and answerable.
void TInvariants::CheckFocus(std::vector<TInvariantBreach>& out) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return;
    TControl* modal = controller->GetModalFocus();
    const TLibVector<TControl*>& stack = controller->GetModalStack();
    if (modal) {
        const std::string why = WhyNotShown(controller, modal);
        if (!why.empty()) Add(out, "modal-focus", 0, "the modal focus \"" + ControlName(modal) + "\" is " + why);
        if (std::find(stack.begin(), stack.end(), modal) != stack.end())
            Add(out, "modal-focus", 0, "the modal focus \"" + ControlName(modal) + "\" is also in the modal stack");
    }
    for (size_t i = 0; i < stack.size(); ++i) {
        if (std::find(stack.begin() + long(i) + 1, stack.end(), stack[i]) != stack.end())
            Add(out, "modal-focus", 0, "\"" + ControlName(stack[i]) + "\" stands in the modal stack twice");
        // A screen over the game hides the dialogs beneath it while it is up:
        // a stacked control need not be shown, only still in the tree.
        const std::string why = WhyNotShown(controller, stack[i]);
        if (!why.empty() && why != "hidden")
            Add(out, "modal-focus", 0, "\"" + ControlName(stack[i]) + "\" of the modal stack is " + why);
    }
    if (TControl* key = controller->GetKeyboardFocus()) {
        const std::string why = WhyNotShown(controller, key);
        if (!why.empty()) Add(out, "key-focus", 0, "the key focus \"" + ControlName(key) + "\" is " + why);
    }
    if (modal || !stack.empty() || controller->AreShortcutsEnabled()) return;
    if (auto* game = As<TGameGuiController>(controller)) {
        if (TControl* question = game->GetTutorialMessageBox()) {
            const std::string why = WhyNotShown(controller, question);
            // A screen over the game hides it while it is up, as it hides
            // the modal stack's dialogs.
            if (why.empty() || why == "hidden") return;
            Add(out, "shortcuts", 0, "the shortcuts are off and the leave-tutorial question is " + why);
            return;
        }
    }
    Add(out, "shortcuts", 0, "no modal question is open and the shortcuts are off");
}

// A shown tag icon ends with its entity (at the latest in the frame after
// it goes) and stays over it: one that has drifted further than the limit
// from its entity closes in on it every frame.
void TInvariants::CheckTagIcons(std::vector<TInvariantBreach>& out) {
    TEntTagManager* manager = TEntTagManager::GetCurrent();
    // A frame that plays no time (a pause) runs no entity pass: neither the
    // icon nor its entity moves, and the frame does not count against it.
    const bool played = GetGameTimer().GetFrameStep() != TTime::Zero;
    std::map<const void*, TIconTrack> icons;
    if (manager) {
        const TLiveSet& live = mLive;
        for (const TEntTagManager::TEntry& entry : manager->GetTags()) {
            TTagIcon* icon = entry.mTag;
            if (!icon->IsShown() || !icon->GetEntity() || !icon->GetModel()) continue;
            TEntity* entity = icon->GetEntity();
            TIconTrack track;
            auto before = mIcons.find(icon);
            if (!live.count(entity) || entity->IsDestroyed()) {
                // Allowed for the frame its entity went in.
                track.mAstray = before != mIcons.end() ? before->second.mAstray + 1 : 1;
                if (track.mAstray > 1) Add(out, "tag-icon", 0, "a shown tag icon's entity is gone");
                icons[icon] = track;
                continue;
            }
            const TVector3& shown = icon->GetModel()->GetWorldTrans().GetTranslate();
            const TVector3& at = entity->GetPosition();
            track.mEntity = entity->GetEntityID();
            track.mDistance = std::hypot(shown.x - at.x, shown.y - at.y);
            track.mShownX = shown.x;
            track.mShownY = shown.y;
            const bool same = before != mIcons.end() && before->second.mEntity == track.mEntity;
            // Closing in is judged against where the entity stands now: an
            // icon behind an entity on the run keeps its distance while it
            // follows, one that does not move does not close in.
            const float was = same ? std::hypot(before->second.mShownX - at.x, before->second.mShownY - at.y) : 0.0f;
            if (track.mDistance > kTagAstrayDistance && same && !played)
                track.mAstray = before->second.mAstray;
            else if (track.mDistance > kTagAstrayDistance)
                track.mAstray = same && track.mDistance >= was * 0.95f ? before->second.mAstray + 1 : 0;
            if (track.mAstray >= kTagAstrayFrames) {
                char text[128];
                std::snprintf(text, sizeof text,
                              "'s tag icon stands %.1f away from it and does not follow (the icon has run %.1f s)",
                              double(track.mDistance), double(icon->GetElapsed()));
                Add(out, "tag-icon", entity->GetEntityID(), Describe(entity) + text);
            }
            icons[icon] = track;
        }
    }
    mIcons = std::move(icons);
}

namespace {

// The characters out of the game that something lists and will bring
// back.
std::unordered_map<TEntity*, std::string> HeldCharacters(const std::vector<TEntity*>& holders) {
    std::unordered_map<TEntity*, std::string> held;
    TEntity* holder = nullptr;
    auto hold = [&held, &holder](TEntity* character) {
        if (character) held.emplace(character, Describe(holder));
    };
    for (TEntity* entity : holders) {
        if (entity->IsDestroyed()) continue;
        holder = entity;
        if (auto* cell = As<TEntHoldingCell>(entity)) {
            hold(cell->GetPrisoner());
            hold(cell->GetIncomingPrisoner());
        } else if (auto* ride = As<TEntTouristAttraction>(entity)) {
            for (TEntCharacter* passenger : ride->GetPassengers()) hold(passenger);
            for (const TAttractionBooking* guest : ride->GetGuests()) hold(guest->mCharacter);
        } else if (auto* trap = As<TEntTrap>(entity)) {
            // A trap holds whom it grabbed (a pit those it swallowed); a
            // monkey sits out of the game in its box.
            if (TTrapBehaviour* behaviour = trap->GetBehaviour())
                for (TEntCharacter* victim : behaviour->GetGrabbed()) hold(victim);
            if (auto* box = As<TMonkeyInnaBoxBehaviour>(trap->GetBehaviour())) hold(box->GetMonkey());
        } else if (auto* cave = As<TEntRocketCave>(entity)) {
            for (const TCaveSlave& slave : cave->GetSlaves()) hold(slave.mCharacter);
        } else if (auto* spawn = As<TEntSpawn>(entity)) {
            // Its transport lists those waiting to leave, its passengers and
            // those getting off, whom it lets into the game once their walk
            // off the vehicle is done (as the spawn point's next step finds).
            if (TArrivalTransport* transport = spawn->GetTransport()) {
                for (TEntCharacter* character : transport->GetWaitingCharacters()) hold(character);
                for (TEntCharacter* character : transport->GetPassengers()) hold(character);
                for (TEntCharacter* character : transport->GetDisembarkers()) hold(character);
            }
        } else if (auto* helicopter = As<TEntWorldHelicopter>(entity)) {
            for (const auto& [region, minions] : helicopter->GetStops())
                for (TEntCharacter* minion : minions) hold(minion);
            for (TEntCharacter* minion : helicopter->GetReturners()) hold(minion);
        } else if (auto* region = As<TEntWorldRegion>(entity)) {
            for (TEntCharacter* minion : region->GetMinions()) hold(minion);
        } else if (auto* act = As<TEntActOfInfamy>(entity)) {
            for (TEntCharacter* minion : act->GetMinions()) hold(minion);
        } else if (auto* manager = As<TEntWorldDominationManager>(entity)) {
            for (const auto& request : manager->GetRequests()) hold(request.mFilledBy);
            for (TEntCharacter* character : manager->GetWaitingToBeReturned()) hold(character);
            for (const auto& entry : manager->GetReturningHenchmen()) hold(entry.mHenchman);
            // The gathered minions of the mission order wait for its spawn
            // point's transport while the point stands.
            if (TMissionOrder* mission = manager->GetMissionOrder(); mission && mission->GetSpawnPoint())
                for (TEntMinion* minion : mission->GetAssignedMinions()) hold(minion);
        }
    }
    // The evacuation of a base moving to another island keeps the minions
    // that left by its spawn point until the transfer takes them along (or
    // the order lets them go, which puts them back into the game).
    if (TEvacuateIslandOrder* evacuation = GetIslandTransfer().GetEvacuationOrder();
        evacuation && !evacuation->IsDeleted() && evacuation->GetSpawnPoint()) {
        holder = evacuation->GetSpawnPoint();
        for (TEntMinion* minion : evacuation->GetAssignedMinions()) hold(minion);
    }
    return held;
}

// What the character is doing, for the report: its head action, whether
// its model is in the world, where it stands.
// The agent action an agent's behaviour runs, by type.
std::string RunningAgentAction(const TEntAgent* agent) {
    const TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
    const TAgentAction* action = behaviour ? behaviour->GetCurrentAction() : nullptr;
    return action ? ", running agent action " + std::to_string(action->GetType()) : ", running no agent action";
}

std::string State(TEntCharacter* character) {
    char text[160];
    const TCEntityAction* head = character->GetCurrentAction();
    const TVector3& at = character->GetPosition();
    std::snprintf(text, sizeof text, " (head action %d, %s, behaviour %s, at %.1f,%.1f)",
                  head ? int(head->GetType()) : -1,
                  character->GetClump() && character->GetClump()->IsInWorld() ? "in the world" : "not in the world",
                  character->IsBehaviourEnabled() ? "on" : "off", double(at.x), double(at.y));
    std::string state = text;
    if (auto* agent = As<TEntAgent>(character))
        state += " behaviour kind " + std::to_string(agent->GetCurrentBehaviourKind());
    return state;
}

// An out-of-game character whose own action holds it: crawling through a
// crawl space, inside a depot, a scripted change of its state; an animal
// resting in its tree. A walk to a scripted waypoint brings nobody back:
// whoever walks one out of the game is listed by what sent it (a transport
// it gets off or boards) or has the change of state that ends it queued.
std::string OwnHolder(TEntCharacter* character) {
    if (character->FindActionOfType(kActionCrawlTo)) return "crawl space";
    if (character->FindActionOfType(kActionDepot)) return "depot";
    if (character->FindActionOfType(kActionChangeMetaStatus)) return "scripted state change";
    if (auto* animal = As<TEntAnimal>(character); animal && animal->GetMode() == kAnimalResting)
        return "resting animal";
    return "";
}

} // namespace

// Every character out of the game is dead or held by something that lists
// it and will bring it back. Between two holders it may be held by none
// for a frame.
void TInvariants::CheckOutOfGame(std::vector<TInvariantBreach>& out) {
    const std::unordered_map<TEntity*, std::string> held = HeldCharacters(mHolders);
    std::map<uint32_t, int> unheld;
    for (TEntCharacter* character : mCharacters) {
        if (character->IsDestroyed() || character->IsInGame()) continue;
        if (character->IsIncapacitated() && character->GetIncapacitatingScale() == kScaleHealth) continue;
        const uint32_t id = character->GetEntityID();
        if (auto it = held.find(character); it != held.end()) {
            mLastHolder[id] = it->second;
            continue;
        }
        if (const std::string own = OwnHolder(character); !own.empty()) {
            mLastHolder[id] = "its " + own;
            continue;
        }
        auto before = mUnheld.find(id);
        const int frames = (before != mUnheld.end() ? before->second : 0) + 1;
        unheld[id] = frames;
        if (frames > kUnheldFramesAllowed)
            Add(out, "out-of-game", id,
                Describe(character) + " is out of the game and nothing holds it" + State(character) +
                    (mLastHolder.count(id) ? "; last held by " + mLastHolder[id] : "; never seen held"));
    }
    mUnheld = std::move(unheld);
}

// Every booking of an attraction names a live character still on its
// visit to the attraction (the agent action that booked it), which takes
// the booking back when it ends, or one boarding the lift: the visit ends
// as its agent leaves the game at the entrance, and the attraction keeps
// the booking until the lift takes the passenger up.
void TInvariants::CheckBookings(std::vector<TInvariantBreach>& out) {
    for (TEntity* entity : mHolders) {
        auto* ride = As<TEntTouristAttraction>(entity);
        if (!ride || ride->IsDestroyed()) continue;
        for (const TAttractionBooking* booking : ride->GetBookings()) {
            TEntCharacter* character = booking->mCharacter;
            std::string why;
            if (!character || !mLive.count(character) || character->IsDestroyed())
                why = "a character gone";
            else if (auto* agent = As<TEntAgent>(character);
                     agent && !agent->IsRunningAgentAction(kVisitAttractionAction) &&
                     std::count(ride->GetPassengers().begin(), ride->GetPassengers().end(), character) == 0)
                why = Describe(character) + ", which is no longer visiting it" + State(character) +
                      (agent->IsInGame() ? "" : ", out of the game") + RunningAgentAction(agent);
            if (!why.empty()) Add(out, "booking", ride->GetEntityID(), Describe(ride) + " holds a booking of " + why);
        }
    }
}

std::string FormatBreach(const TInvariantBreach& breach) {
    return "invariant: " + breach.mName + " frame " + std::to_string(breach.mFrame) + " entity " +
           std::to_string(breach.mEntity) + ": " + breach.mDetail;
}

} // namespace playcheck

// The invariants of what holds a place for a character or an item: an
// object's interaction slots, a holding cell's prisoners, a freezer rack's
// hooks, the spawn point a world-map mission gathers its minions at, and
// the condition markers over minions.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/WeaponRackActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Resources/Resource.h"
#include "tools/PlayCheck/Invariants.h"
#include "tools/PlayCheck/InvariantsDetail.h"

#include <map>
#include <string>

namespace playcheck {

namespace {

bool IsLive(const TLiveSet& live, TEntity* entity) { return entity && live.count(entity) && !entity->IsDestroyed(); }

std::string SlotName(TEntity* object, int32_t index) {
    return "slot " + std::to_string(index) + " of " + Describe(object);
}

} // namespace

// Every character an interaction slot records is live and interacting at
// that slot, and every character interacting names a live object whose
// slot records it: slot and character hold each other.
void TInvariants::CheckSlots(std::vector<TInvariantBreach>& out) {
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (object->IsDestroyed()) return;
        for (int32_t index = 0; index < object->GetSlotCount(); ++index) {
            TInteractionSlot* slot = object->GetInteractionSlot(index);
            TEntity* user = slot ? slot->GetCharacter() : nullptr;
            if (!user) continue;
            auto* character = As<TEntCharacter>(user);
            if (!IsLive(mLive, user))
                Add(out, "slot", object->GetEntityID(), SlotName(object, index) + " records a character gone");
            else if (character &&
                     (character->GetInteractionObject() != object || character->GetInteractionSlotIndex() != index))
                Add(out, "slot", user->GetEntityID(),
                    SlotName(object, index) + " records " + Describe(user) + ", which interacts " +
                        (character->GetInteractionObject()
                             ? "at slot " + std::to_string(character->GetInteractionSlotIndex()) + " of " +
                                   Describe(character->GetInteractionObject())
                             : std::string("with nothing")));
        }
    });
    for (TEntCharacter* character : mCharacters) {
        if (character->IsDestroyed() || !character->GetInteractionObject()) continue;
        TEntity* held = character->GetInteractionObject();
        auto* object = As<TEntObject>(held);
        const int32_t index = character->GetInteractionSlotIndex();
        if (!IsLive(mLive, held))
            Add(out, "slot", character->GetEntityID(), Describe(character) + " interacts with an object gone");
        else if (object && (index < 0 || index >= object->GetSlotCount() ||
                            object->GetInteractionSlot(index)->GetCharacter() != character))
            Add(out, "slot", character->GetEntityID(),
                Describe(character) + " interacts at " + SlotName(object, index) + ", which does not record it");
    }
}

// A slot kept for a character's queued interaction is kept by one live
// character whose queue holds the interaction at that slot: none leaves
// the slot kept for nobody, two free it for each other as the first ends.
// The reservations of a kind of weapon on its racks' stock are those the
// live characters' queued trips to a rack of the kind hold.
void TInvariants::CheckReservations(std::vector<TInvariantBreach>& out) {
    std::map<std::pair<uint32_t, int32_t>, int> slotHolders;
    std::map<uint32_t, int32_t> weaponHolders;
    for (TEntCharacter* character : mCharacters) {
        if (character->IsDestroyed()) continue;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) {
            if (auto* interact = As<TCEntityActionInteract>(action))
                ++slotHolders[{interact->GetObjectID(), interact->GetSlotIndex()}];
            else if (auto* trip = As<TCEntityActionGetWeaponFromRack>(action); trip && trip->GetReservedAt())
                ++weaponHolders[trip->GetReservedAt()->GetEquipmentID()];
        }
    }
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (object->IsDestroyed()) return;
        for (int32_t index = 0; index < object->GetSlotCount(); ++index) {
            TInteractionSlot* slot = object->GetInteractionSlot(index);
            const int holders = slotHolders[{object->GetEntityID(), index}];
            if (slot && slot->mReserved && holders != 1)
                Add(out, "slot", object->GetEntityID(),
                    SlotName(object, index) + " is kept for " + std::to_string(holders) + " queued interactions");
        }
    });
    for (const TEquipmentRecord& record : TEquipmentSupply::GetRecords())
        if (record.mReserved != weaponHolders[record.mEquipmentID]) {
            TInvariantBreach breach;
            breach.mName = "weapon-stock";
            breach.mKey = "weapon " + std::to_string(record.mEquipmentID);
            breach.mDetail = "the stock of weapon " + std::to_string(record.mEquipmentID) + " counts " +
                             std::to_string(record.mReserved) + " reservations and " +
                             std::to_string(weaponHolders[record.mEquipmentID]) + " trips to a rack hold one";
            out.push_back(std::move(breach));
        }
}

// A holding cell's prisoner and the prisoner on its way to it are live
// characters, and no character is held by two cells.
void TInvariants::CheckCells(std::vector<TInvariantBreach>& out) {
    std::map<TEntity*, TEntity*> holders;
    TEntHoldingCell::GetHoldingCellTable().ForEach([&](TEntHoldingCell* cell) {
        if (cell->IsDestroyed()) return;
        for (TEntCharacter* prisoner : {cell->GetPrisoner(), cell->GetIncomingPrisoner()}) {
            if (!prisoner) continue;
            if (!IsLive(mLive, prisoner)) {
                Add(out, "cell", cell->GetEntityID(), Describe(cell) + " holds a prisoner gone");
                continue;
            }
            auto [it, first] = holders.emplace(prisoner, cell);
            if (!first && it->second != cell)
                Add(out, "cell", prisoner->GetEntityID(),
                    Describe(prisoner) + " is held by " + Describe(cell) + " and " + Describe(it->second));
        }
    });
}

// A freezer rack's bags are live and each on one hook; a hook taken with
// no bag is kept for a delivery on its way (a move order to the rack, as
// many as such hooks at least); a bag set for retrieval has a retrieval
// order of the rack to take it.
void TInvariants::CheckRacks(std::vector<TInvariantBreach>& out) {
    std::map<const TEntity*, int> deliveries;
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders()) {
            if (order->IsDeleted()) continue;
            if (auto* move = As<TMoveItemOrder>(order))
                ++deliveries[move->GetDestObject()];
            else if (auto* retrieve = As<TRetrieveFromRackOrder>(order))
                ++deliveries[retrieve->GetDestObject()];
        }
    std::map<TEntity*, TEntity*> hung;
    TEntFreezerRack::GetRackTable().ForEach([&](TEntFreezerRack* rack) {
        if (rack->IsDestroyed()) return;
        int awaited = 0, reserved = 0;
        for (int hook = 0; hook < TEntFreezerRack::kHookCount; ++hook) {
            TEntItem* bag = rack->GetStoredBag(hook);
            const int32_t state = rack->GetHookState(hook);
            if (!bag) {
                awaited += state == TEntFreezerRack::HookTaken;
                continue;
            }
            reserved += state == TEntFreezerRack::HookReserved;
            if (!IsLive(mLive, bag)) {
                Add(out, "rack", rack->GetEntityID(), Describe(rack) + " holds a bag gone");
                continue;
            }
            auto [it, first] = hung.emplace(bag, rack);
            if (!first) Add(out, "rack", bag->GetEntityID(), Describe(bag) + " hangs on two hooks");
        }
        if (awaited > deliveries[rack])
            Add(out, "rack", rack->GetEntityID(),
                Describe(rack) + " keeps " + std::to_string(awaited) + " hooks for deliveries and " +
                    std::to_string(deliveries[rack]) + " orders deliver to it");
        bool retrieving = false;
        for (TRetrieveFromRackOrder* order : rack->GetRetrieveOrders()) retrieving |= order && !order->IsDeleted();
        if (reserved > 0 && !retrieving)
            Add(out, "rack", rack->GetEntityID(),
                Describe(rack) + " has " + std::to_string(reserved) + " bags set for retrieval and no retrieval order");
    });
}

namespace {

// A frame's end may find a point gone that the manager's step of the next
// frame moves on from.
constexpr int kGoneFramesAllowed = 1;

std::string MinionIDs(const std::vector<TEntMinion*>& minions) {
    std::string ids;
    for (TEntMinion* minion : minions) ids += (ids.empty() ? "" : ",") + std::to_string(minion->GetEntityID());
    return ids;
}

} // namespace

// A world-map mission that holds minions names a standing spawn point: the
// mission order while it lists minions (they walk to the point and wait
// there out of the game), and the point whose transport the minions it let
// go wait for. Allowed: the manager looks at both in its own step of the
// frame, gathering at another point or letting the minions go; a point that
// goes later in a frame (its depot sold or burnt down) is still named at
// that frame's end. A frame that plays no time runs no step and does not
// count.
void TInvariants::CheckMissionSpawn(std::vector<TInvariantBreach>& out) {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (manager && manager->IsDestroyed()) manager = nullptr;
    const bool played = GetGameTimer().GetFrameStep() != TTime::Zero;
    auto judge = [&](int& frames, uint32_t spawnID, bool gone, const std::string& what) {
        frames = gone ? frames + int(played) : 0;
        if (frames > kGoneFramesAllowed)
            Add(out, "mission-spawn", spawnID,
                what + (spawnID ? " at spawn point " + std::to_string(spawnID) + ", which is gone"
                                : " and names no spawn point"));
    };
    TMissionOrder* mission = manager ? manager->GetMissionOrder() : nullptr;
    const bool holding = mission && !mission->GetAssignedMinions().empty();
    judge(mMissionSpawnGone, holding ? mission->GetSpawnPointID() : 0, holding && !mission->GetSpawnPoint(),
          holding ? "the world map's mission order " + std::to_string(mission->GetOrderID()) + " gathers minions " +
                        MinionIDs(mission->GetAssignedMinions())
                  : std::string());
    const uint32_t waiting = manager ? manager->GetWaitingForSpawnID() : 0;
    judge(mWaitingSpawnGone, waiting, waiting && !manager->GetWaitingForSpawn(),
          "the world map's gathered minions wait for the transport");
}

namespace {

// The condition markers a minion's state calls for, by effect type.
std::map<uint32_t, bool> CalledFor(TEntMinion* minion) {
    static const uint32_t kConditions[] = {TResource::StrToID("StateHealth"), TResource::StrToID("StateLoyalty"),
                                           TResource::StrToID("StateSmarts"), TResource::StrToID("StateAttention"),
                                           TResource::StrToID("StateEndurance")};
    static const uint32_t kTerror = TResource::StrToID("TerrorTactics");
    static const uint32_t kFreezer = TResource::StrToID("FreezerBreath");
    constexpr float kLow = 0.2f;
    constexpr int kFreezerRoomType = 20;
    std::map<uint32_t, bool> called;
    for (int attribute = 0; attribute < 5; ++attribute)
        called[kConditions[attribute]] = minion->GetAttributeFraction(attribute) < kLow;
    called[kTerror] = minion->GetTerrorTacticsProtection();
    const TGridTile* tile = GetWorldGrid().HasGrid() ? WorldToTile(minion->GetPosition()) : nullptr;
    called[kFreezer] = tile && tile->GetRoom() && tile->GetRoom()->GetRoomType() == kFreezerRoomType;
    return called;
}

} // namespace

// A shown condition marker matches its minion's state: the condition it
// shows holds (or held at the last frame: the markers are brought up to
// date in the effects pass, which may come before the minion's change in
// the frame), and no marker shows while the minion's model is out of the
// world. A minion in the game has its indicator.
void TInvariants::CheckConditionMarkers(std::vector<TInvariantBreach>& out) {
    std::map<std::pair<uint32_t, uint32_t>, int> stale;
    for (TEntCharacter* character : mCharacters) {
        auto* minion = As<TEntMinion>(character);
        if (!minion || minion->IsDestroyed()) continue;
        TCharacterStateIndicator* indicator = GetCharacterStateIndicator(minion);
        if (!indicator) {
            if (minion->IsInGame() && minion->GetClump() && minion->GetClump()->IsInWorld())
                Add(out, "condition-marker", minion->GetEntityID(), Describe(minion) + " has no condition markers");
            continue;
        }
        const bool away = !minion->GetClump() || !minion->GetClump()->IsInWorld();
        const std::map<uint32_t, bool> called = away ? std::map<uint32_t, bool>() : CalledFor(minion);
        for (TGameSFXInterface* effect : indicator->GetIndicators()) {
            if (!effect || effect->IsFinished()) continue;
            auto it = called.find(effect->m_uEffectType);
            if (it == called.end() ? !away : it->second) continue;
            const std::pair<uint32_t, uint32_t> key{minion->GetEntityID(), effect->m_uEffectType};
            auto before = mStaleMarkers.find(key);
            const int frames = (before != mStaleMarkers.end() ? before->second : 0) + 1;
            stale[key] = frames;
            if (frames > 1)
                Add(out, "condition-marker", minion->GetEntityID(),
                    Describe(minion) + " shows the marker " + std::to_string(effect->m_uEffectType) +
                        (away ? " while it is out of the world" : " that its state does not call for"));
        }
    }
    mStaleMarkers = std::move(stale);
}

} // namespace playcheck

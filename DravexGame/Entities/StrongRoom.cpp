/*
 * Runs a room that stores a player's money as stacks of gold bars, with small change and money
 * still waiting for a place counted beside them. UpdateContents derives the gold, the free tiles
 * and the pickup objects from what stands in the room; DepositMoney and WithdrawMoney then work on
 * those results and keep them up to date between counts. Process recounts when something has
 * changed and retries waiting money. When the room ends, its money goes to the player, or to the
 * strong room that absorbs it. The searches at the end choose a room through its pickup objects.
 */
#include "DravexGame/Entities/StrongRoom.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

const uint32_t kBriefcasePickup = TResource::StrToID("BriefcasePickup");
// The seconds between two tries to place waiting money, and also how long the blocked tiles are
// reserved at each try.
constexpr float kPendingRetry = 3.0f;
constexpr int kPickupAccessLevel = 2;

// Without a game config the game does not count as being torn down.
bool IsTearingDown() { return GetGameConfig() && GetGameConfig()->GameTeardown; }

// Two tiles a character can walk between (a tile is reached from itself).
bool Connected(const TGridTile* a, const TGridTile* b, int accessLevel) {
    return a && b && (a == b || GetWorldGrid().AreTilesConnected(a, b, accessLevel));
}

template <class T>
void Erase(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Finds the stack by where it stands, not by the tile's occupant. Every object is visited for one
// tile, so calling this for each tile of a room costs tiles times objects. An object that is not a
// stack leaves found null and the search goes on.
TEntGoldStack* StackOn(const TGridTile* tile) {
    TEntGoldStack* found = nullptr;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (!found && object->IsActive() && WorldToTile(object->GetPosition()) == tile)
            found = dynamic_cast<TEntGoldStack*>(object);
    });
    return found;
}

bool HoldsItems(const TGridTile* tile) {
    std::vector<TEntity*> items;
    // The bucket can return items from other tiles, so each item's own tile is compared.
    GetWorldGrid().FindEntitiesInBucketAt(tile->mCentre, ET_Item, items);
    for (TEntity* item : items)
        if (WorldToTile(item->GetPosition()) == tile) return true;
    return false;
}

} // namespace

TIDHashTable<TEntStrongRoom>& TEntStrongRoom::GetStrongRoomTable() {
    // The table is built on first use, so it exists before the first room inserts itself.
    static TIDHashTable<TEntStrongRoom> table(1, 6, 6, false);
    return table;
}

TEntStrongRoom::TEntStrongRoom(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t entityID)
    : TEntRoom(position, orientation, description, entityID) {
    GetStrongRoomTable().Insert(this);
    // Unlike other rooms, a strong room has work to do every frame.
    LinkProcessList(this);
}

// The constructor put the room in the table; it must leave it here, or the searches would meet a
// dead pointer.
TEntStrongRoom::~TEntStrongRoom() { GetStrongRoomTable().Remove(this); }

// --- Record ---

TError TEntStrongRoom::Save(TAsciiOutFilter& out) {
    TError result = TEntRoom::Save(out);
    // Amounts of zero are left out. The gold is not written here, because UpdateContents counts it
    // from the stacks.
    if (mSmallChange != 0) out.SPrintf("SmallChange=%d\n", mSmallChange);
    if (mMoneyPendingAsGold != 0) out.SPrintf("MoneyPendingAsGold=%d\n", mMoneyPendingAsGold);
    out.SPrintf("-----\n");
    return result;
}

TError TEntStrongRoom::Load(TAsciiInFilter& filter) {
    TError result = TEntRoom::Load(filter);
    for (;;) {
        // The keys are numbered from 0 in the order given, so 1 is SmallChange and 2 is
        // MoneyPendingAsGold. Lines of dashes are key 0 and are passed over; the loop ends at the
        // first line that matches none.
        int key = MatchKeyword(&filter, 3, "---", "SmallChange", "MoneyPendingAsGold");
        if (key < 0) break;
        if (key == 1) {
            ReadKeywordInteger(mSmallChange);
            // Values outside the range are pulled back into it, since the capacity sum and the
            // deposits count on these limits.
            mSmallChange = std::clamp(mSmallChange, 0, kMaxSmallChange);
        }
        if (key == 2) {
            ReadKeywordInteger(mMoneyPendingAsGold);
            mMoneyPendingAsGold = std::max(mMoneyPendingAsGold, 0);
        }
    }
    return result;
}

// --- Contents ---

std::vector<TEntGoldStack*> TEntStrongRoom::CollectStacks() const {
    std::vector<TEntGoldStack*> stacks;
    for (TGridTile* tile : GetTiles())
        if (TEntGoldStack* stack = StackOn(tile)) stacks.push_back(stack);
    return stacks;
}

// Of equal stacks the first in tile order wins. The result is null when the room has no stack.
TEntGoldStack* TEntStrongRoom::FewestBarsStack() const {
    TEntGoldStack* fewest = nullptr;
    for (TEntGoldStack* stack : CollectStacks())
        if (!fewest || stack->GetNumGoldBars() < fewest->GetNumGoldBars()) fewest = stack;
    return fewest;
}

// Adds up the straight distances from the tile to the centres of all areas bordering the room. A
// large sum means a tile deep inside, a small one a tile near the ways out. Neighbours at (3, 4)
// and (6, 8) from the tile give 5 + 10 = 15. An area bordering two sub-rooms counts twice, and
// with no neighbours the sum is 0.
float TEntStrongRoom::DistanceToNeighbours(const TGridTile* tile) const {
    float sum = 0.0f;
    for (TGridArea* area : GetSubRooms())
        for (TGridArea* neighbour : area->mNeighbours) {
            if (neighbour->GetRoom() == this) continue;
            float dx = neighbour->GetCentre().x - tile->mCentre.x, dy = neighbour->GetCentre().y - tile->mCentre.y;
            sum += std::sqrt(dx * dx + dy * dy);
        }
    return sum;
}

void TEntStrongRoom::UpdateCash() {
    // A room without an owner updates the local player's cash instead.
    TPlayer* player = GetPlayer() ? GetPlayer() : GetGameSession()->GetLocalPlayer();
    if (player) player->UpdateCash();
}

void TEntStrongRoom::BookOnAccount(int32_t account, int32_t amount) {
    TPlayer* player = GetPlayer();
    // A room without an owner, or an owner without statistics, books nothing.
    if (player && player->GetEmpireStats()) player->GetEmpireStats()->AddToAccount(account, amount);
}

// Gives the tile where a character stands to use the pickup: the hotspot if the description has
// one, else the object's position. A solid tile is swapped for a free one nearby. The result can
// be null, so callers must test it.
TGridTile* TEntStrongRoom::PickupTile(TEntObject* pickup) {
    THotspot* hotspot =
        pickup && pickup->GetDescription() ? pickup->GetDescription()->FindHotspot(kBriefcasePickup) : nullptr;
    TVector3 point = hotspot ? EntityLocalToWorld(*hotspot, *pickup) : (pickup ? pickup->GetPosition() : TVector3());
    TGridTile* tile = WorldToTile(point);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(point, point, 2);
    return tile;
}

TEntGoldStack* TEntStrongRoom::GetCurrentStack() const { return mCurrentStack.Get(); }

std::vector<TEntObject*> TEntStrongRoom::GetPickupObjects() const {
    std::vector<TEntObject*> pickups;
    for (const TEntityByID<TEntObject>& held : mPickupObjects)
        if (TEntObject* pickup = held.Get()) pickups.push_back(pickup);
    return pickups;
}

void TEntStrongRoom::AddPickupObject(TEntObject* pickup) {
    // UpdateContents can meet the same object twice, once as a tile's occupant and once in the
    // object table, so a second entry is refused.
    for (const TEntityByID<TEntObject>& held : mPickupObjects)
        if (held.GetID() == pickup->GetEntityID()) return;
    mPickupObjects.emplace_back(pickup);
}

// Takes the tiles people walk on out of mFreeTiles, so that new stacks do not block the way from a
// pickup to the neighbouring areas. mPickupObjects and mFreeTiles must both be filled before this
// runs.
void TEntStrongRoom::RemovePathsToPickups() {
    TWorldLayout& grid = GetWorldGrid();
    for (TEntObject* pickup : GetPickupObjects()) {
        TGridTile* start = PickupTile(pickup);
        if (!start) continue;
        Erase(mFreeTiles, start);
        if (!start->mArea) continue;
        for (TGridArea* area : start->mArea->mNeighbours) {
            TGridTile* goal = WorldToTile(area->GetCentre());
            if (!goal || !grid.AreTilesConnected(start, goal, kPickupAccessLevel)) continue;
            std::vector<TTimedTile*> steps;
            if (grid.FindTilePath(start, goal, steps, false, false, false, kPickupAccessLevel) >= 0)
                for (TTimedTile* step : steps) Erase(mFreeTiles, step->mTile);
            // The search allocates the steps and they are freed here, also when no path was found.
            for (TTimedTile* step : steps) delete step;
        }
    }
}

void TEntStrongRoom::OnObjectRemoved(TEntity* object) {
    // The recount waits for the next Process. Only the references to the leaving object are
    // dropped at once, so nothing uses it in between.
    mRecount = true;
    auto* leaving = dynamic_cast<TEntObject*>(object);
    if (!leaving) return;
    std::erase_if(mPickupObjects,
                  [leaving](const TEntityByID<TEntObject>& held) { return held.GetID() == leaving->GetEntityID(); });
    if (mCurrentStack.GetID() == leaving->GetEntityID()) mCurrentStack.Clear();
}

void TEntStrongRoom::UpdateContents() {
    mGold = 0;
    mCurrentStack.Clear();
    // Gold and current stack are already cleared at this point. mCountedTiles is set only below,
    // so a room whose number of tiles differs from it is tried again by Process.
    if (IsTearingDown() || GetWorldGrid().IsLoading()) return;
    mCountedTiles = GetTiles().size();
    std::vector<TEntGoldStack*> stacks = CollectStacks();
    for (TEntGoldStack* stack : stacks) mGold += kGoldBarValue * stack->GetNumGoldBars();
    mCurrentStack = FewestBarsStack();
    // If even the stack with the fewest bars is full, all are full, and the one nearest the
    // neighbouring areas becomes current. WithdrawMoney then starts with the stack closest to the
    // ways out.
    if (GetCurrentStack() && GetCurrentStack()->GetNumGoldBars() >= kMaxBarsPerStack) {
        float best = 0.0f;
        for (TEntGoldStack* stack : stacks) {
            float distance = DistanceToNeighbours(WorldToTile(stack->GetPosition()));
            // The first stack sets the value to beat, since best has no meaning before it.
            if (stack == stacks.front() || distance < best) {
                best = distance;
                mCurrentStack = stack;
            }
        }
    }
    UpdateCash();
    mPickupObjects.clear();
    mFreeTiles.clear();
    for (TGridTile* tile : GetTiles()) {
        if (tile->mOccupant && tile->mOccupant->GetDescription() &&
            tile->mOccupant->GetDescription()->GetDescriptionID() == kPickupDescription) {
            if (auto* pickup = dynamic_cast<TEntObject*>(tile->mOccupant)) AddPickupObject(pickup);
        }
        // The search for a stack is needed besides the occupant test, because a stack can stand on
        // a tile that another object occupies or that records no occupant.
        if (!tile->IsSolid() && !tile->mOccupant && !StackOn(tile)) mFreeTiles.push_back(tile);
    }
    // Pickup objects placed without covering a tile still count by where they stand.
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (object->IsDestroyed() || !object->GetDescription() ||
            object->GetDescription()->GetDescriptionID() != kPickupDescription)
            return;
        TGridTile* tile = WorldToTile(object->GetPosition());
        // The object table covers the whole world, so objects standing outside this room are
        // skipped.
        if (!tile || tile->mRoom != this) return;
        AddPickupObject(object);
        Erase(mFreeTiles, tile);
    });
    // This has to come last: it works on the finished lists of pickups and free tiles.
    RemovePathsToPickups();
}

// Picks the free tile farthest from the neighbouring areas, so the room fills from the inside
// outwards. With sums of 12, 20 and 20 the second tile is taken, as a tie keeps the earlier one.
// Tiles already waiting for items to be cleared are passed over, and the result is null when none
// is left.
TGridTile* TEntStrongRoom::ChooseNewStackTile() const {
    TGridTile* chosen = nullptr;
    float best = 0.0f;
    for (TGridTile* tile : mFreeTiles) {
        if (std::find(mPendingTiles.begin(), mPendingTiles.end(), tile) != mPendingTiles.end()) continue;
        float distance = DistanceToNeighbours(tile);
        if (!chosen || distance > best) {
            chosen = tile;
            best = distance;
        }
    }
    return chosen;
}

TEntGoldStack* TEntStrongRoom::PlaceStack(TGridTile* tile) {
    auto* description = dynamic_cast<TEntSceneryDescription*>(FindEntityDescription(kGoldStackDescription));
    TPatternSet* set = description ? description->GetPatternSet() : nullptr;
    TWorldGuiController* controller = GetGameGuiController();
    TEntGoldStack* stack = nullptr;
    if (set && controller) {
        // The stack is laid down like any placed object: its pattern must fit.
        TWorldLayout& grid = GetWorldGrid();
        // A successful test leaves the object laid down, which LastPlacedObject then returns.
        if (!controller->TestPlacement(grid.WorldXToColumn(tile->mCentre.x), grid.WorldYToRow(tile->mCentre.y), set,
                                       false))
            return nullptr;
        stack = dynamic_cast<TEntGoldStack*>(LastPlacedObject());
        if (!stack) return nullptr;
        if (stack->GetPlayer() != GetPlayer()) stack->SetPlayer(GetPlayer());
        // The bounds start out empty, with the end before the start, until GetTileBounds fills
        // them.
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        if (stack->GetTileBounds(x0, x1, y0, y1)) grid.RetileArea(x0, x1, y0, y1, false);
    } else {
        // A description without a tile pattern stands on the tile directly.
        stack = dynamic_cast<TEntGoldStack*>(
            CreateEntity(kGoldStackDescription, tile->mCentre, kIdentityOrientation, NewEntityID()));
        if (!stack) {
            TracewellDebugPrintf("TEntStrongRoom: description %u makes no gold stack\n",
                                 unsigned(kGoldStackDescription));
            return nullptr;
        }
        stack->AddToGame(GetPlayer());
        // Tile and stack are linked in both directions, but only if nothing else occupies the
        // tile.
        if (!tile->mOccupant) {
            tile->mOccupant = stack;
            stack->GetCoveredTiles().push_back(tile);
        }
    }
    // The tile is no longer free, so neither GetFreeCapacity nor ChooseNewStackTile may count on
    // it again.
    Erase(mFreeTiles, tile);
    return stack;
}

// --- Money ---

void TEntStrongRoom::DepositMoney(int32_t account, int32_t amount) {
    if (amount == 0 && mMoneyPendingAsGold == 0) return;
    // The sum is made in 64 bits, as three 32-bit amounts can overflow together.
    int64_t sum = int64_t(amount) + mSmallChange + mMoneyPendingAsGold;
    mSmallChange = mMoneyPendingAsGold = 0;
    mPendingTiles.clear();
    // If a bar were worth 100, a deposit of 250 on top of 30 small change would make 280: 2 bars
    // and a remainder of 80.
    int64_t bars = sum / kGoldBarValue;
    int32_t remainder = int32_t(sum % kGoldBarValue);
    while (bars > 0) {
        TEntGoldStack* current = GetCurrentStack();
        // Bars go in up to the stack's limit, and the loop comes round for the rest.
        if (current && current->GetNumGoldBars() < kMaxBarsPerStack) {
            int32_t room = kMaxBarsPerStack - current->GetNumGoldBars();
            int32_t placed = int32_t(std::min<int64_t>(bars, room));
            current->SetNumGoldBars(current->GetNumGoldBars() + placed);
            mGold += placed * kGoldBarValue;
            bars -= placed;
            continue;
        }
        TEntGoldStack* fewest = FewestBarsStack();
        if (fewest && fewest->GetNumGoldBars() < kMaxBarsPerStack) {
            // Only the current stack is switched here; the next turn of the loop fills it.
            mCurrentStack = fewest;
            continue;
        }
        TGridTile* tile = ChooseNewStackTile();
        if (!tile) break;
        // Items on the tile keep a stack from being placed now. Up to one full stack's worth is
        // set aside as waiting money, and noting the tile makes the next turn choose another.
        if (HoldsItems(tile)) {
            mPendingTiles.push_back(tile);
            int32_t pending = int32_t(std::min<int64_t>(bars, kMaxBarsPerStack));
            mMoneyPendingAsGold += pending * kGoldBarValue;
            bars -= pending;
            continue;
        }
        TEntGoldStack* stack = PlaceStack(tile);
        if (!stack) break;
        mCurrentStack = stack;
    }
    // The remainder and the bars that found no place are kept together, first as small change up
    // to its limit.
    int64_t left = remainder + bars * kGoldBarValue;
    mSmallChange = int32_t(std::min<int64_t>(left, kMaxSmallChange));
    // What finds no place stays pending rather than being lost; the callers'
    // capacity checks keep this from happening.
    if (left > kMaxSmallChange) {
        mMoneyPendingAsGold += int32_t(std::min<int64_t>(left - kMaxSmallChange, INT32_MAX - mMoneyPendingAsGold));
        TracewellDebugPrintf("TEntStrongRoom %u: %lld of a deposit found no place and waits\n", unsigned(GetEntityID()),
                             static_cast<long long>(left - kMaxSmallChange));
    }
    UpdateCash();
    // Only the new amount is booked. Waiting money was booked when it first came in, so a retry
    // must not count it again.
    BookOnAccount(account, amount);
}

// Pays from the waiting money first, then from the small change, and breaks into gold bars only
// for what is still missing. A negative amount counts as 0, and what is booked is the sum really
// taken.
void TEntStrongRoom::WithdrawMoney(int32_t account, int32_t amount) {
    // Only the room's own money can leave it.
    int32_t take = std::clamp(amount, 0, GetMoney());
    if (mMoneyPendingAsGold >= take) {
        mMoneyPendingAsGold -= take;
    } else {
        int32_t rest = take - mMoneyPendingAsGold;
        mMoneyPendingAsGold = 0;
        if (mSmallChange >= rest) {
            mSmallChange -= rest;
        } else {
            rest -= mSmallChange;
            mSmallChange = 0;
            // Bars are rounded up and the excess comes back as small change. If a bar were worth
            // 100, a rest of 250 would take 3 bars and leave 50.
            int32_t bars = (rest + kGoldBarValue - 1) / kGoldBarValue;
            if (rest % kGoldBarValue != 0) mSmallChange = kGoldBarValue - rest % kGoldBarValue;
            int32_t taken = 0;
            if (!GetCurrentStack()) mCurrentStack = FewestBarsStack();
            while (bars > 0 && GetCurrentStack()) {
                int32_t held = GetCurrentStack()->GetNumGoldBars();
                // The comparison is strict, so a stack holding exactly the bars needed is emptied
                // and destroyed below instead of staying behind with none.
                if (held > bars) {
                    GetCurrentStack()->SetNumGoldBars(held - bars);
                    taken += bars;
                    bars = 0;
                    break;
                }
                taken += held;
                bars -= held;
                TEntGoldStack* empty = GetCurrentStack();
                // The tile is looked up while the stack still exists, and becomes free for a later
                // deposit.
                mFreeTiles.push_back(WorldToTile(empty->GetPosition()));
                empty->SetNumGoldBars(0);
                empty->Destroy();
                mCurrentStack = FewestBarsStack();
            }
            mGold -= taken * kGoldBarValue;
            if (bars > 0) {
                // The stacks ran out: the change of a bar never taken is not given.
                mSmallChange = 0;
                // Lowers the sum to what was really paid. If a bar were worth 100 and a rest of
                // 250 found only one, 2 bars are missing: 200 less the 50 of change that was never
                // made is 150, so 100 of the rest was paid.
                take -= bars * kGoldBarValue - (rest % kGoldBarValue ? kGoldBarValue - rest % kGoldBarValue : 0);
            }
        }
    }
    UpdateCash();
    BookOnAccount(account, -take);
}

// Counts a full stack for every free tile, the space left in the current stack and the space left
// for small change, less the money still waiting. Space in other stacks is not counted. The sum is
// made in 64 bits and then limited to 0 up to the largest 32-bit value.
int32_t TEntStrongRoom::GetFreeCapacity() const {
    int64_t bars = int64_t(kMaxBarsPerStack) * int64_t(mFreeTiles.size());
    if (TEntGoldStack* current = GetCurrentStack()) bars += kMaxBarsPerStack - current->GetNumGoldBars();
    int64_t capacity = bars * kGoldBarValue + kMaxSmallChange - mSmallChange - mMoneyPendingAsGold;
    return int32_t(std::clamp<int64_t>(capacity, 0, INT32_MAX));
}

// Blueprints and pickups without a usable tile are passed over. Given a character, only pickups it
// can walk to remain; without one, the first remaining pickup is returned and no walking is
// tested.
TEntObject* TEntStrongRoom::ChoosePickupObject(const TEntCharacter* character) const {
    std::vector<TEntObject*> candidates;
    TGridTile* from = nullptr;
    if (character) {
        from = WorldToTile(character->GetPosition());
        if (from && from->IsSolid())
            from = GetWorldGrid().FindNearestFreeTile(character->GetPosition(), character->GetPosition(), 2);
    }
    for (TEntObject* pickup : GetPickupObjects()) {
        if (pickup->IsBlueprint()) continue;
        TGridTile* tile = PickupTile(pickup);
        if (!tile) continue;
        if (character && !Connected(from, tile, kPickupAccessLevel)) continue;
        candidates.push_back(pickup);
    }
    if (candidates.empty()) return nullptr;
    if (!character) return candidates.front();
    // Choosing by entity ID spreads characters over the pickups, while each keeps its choice as
    // long as the list is the same. With ID 7 and 3 candidates the index is 1.
    return candidates[character->GetEntityID() % candidates.size()];
}

// --- Frame and end ---

void TEntStrongRoom::Process() {
    // A change in the number of tiles forces a recount even if nobody asked for one.
    if (mRecount || mCountedTiles != GetTiles().size()) {
        mRecount = false;
        UpdateContents();
    }
    if (mMoneyPendingAsGold > 0) {
        mPendingTimer -= GetGameTimer().GetFrameStepSeconds();
        if (mPendingTimer <= 0.0f) {
            mPendingTimer = kPendingRetry;
            DepositMoney(2, 0);
            // This must follow DepositMoney, which has just rebuilt mPendingTiles. Reserving the
            // tiles until the next try gives the items on them a chance to be cleared.
            for (TGridTile* tile : mPendingTiles) GetWorldGrid().ReserveTimeSlots(tile->mCentre, kPendingRetry);
        }
    }
    TEntRoom::Process();
}

// The room is refreshed before the count, and the event is posted only for a room with the named
// tile set.
void TEntStrongRoom::OnTilesBuilt() {
    Refresh(true);
    UpdateContents();
    TEntRoomDescription* description = GetRoomDescription();
    if (description && description->mTileSetName.Compare("UnminedDirt.pat", false) == 0)
        PostGameEvent(TGameEvent(EVENT_INDOOR_STRONGROOM_BUILT, this, nullptr));
}

void TEntStrongRoom::HandMoneyToPlayer() {
    int32_t money = GetMoney();
    if (!GetPlayer() || money <= 0) return;
    // The amounts are set to zero before the money is handed over, so the same money is not
    // counted in the room and with the player at once.
    mGold = mMoneyPendingAsGold = mSmallChange = 0;
    mCurrentStack.Clear();
    GetPlayer()->AddMoney(2, money);
    // With no other strong room to take it the money is gone; the player's
    // cash must not go on counting it.
    UpdateCash();
}

void TEntStrongRoom::OnAbsorbedInto(TEntRoom* survivor) {
    auto* keeper = dynamic_cast<TEntStrongRoom*>(survivor);
    // Absorbed by another kind of room, the money goes to the player as
    // when the room is destroyed.
    if (!keeper || keeper == this) return;
    // The survivor's gold is raised at once so its total is right, and the recount asked for below
    // then derives it from the stacks.
    keeper->mGold += mGold;
    // Loose money waits as gold in the survivor until a stack takes it.
    keeper->mMoneyPendingAsGold += mSmallChange + mMoneyPendingAsGold;
    keeper->mRecount = true;
    // Emptying this room keeps its later Destroy from paying the same money to the player again.
    mGold = mMoneyPendingAsGold = mSmallChange = 0;
    mCurrentStack.Clear();
    mPickupObjects.clear();
    keeper->UpdateCash();
}

void TEntStrongRoom::Destroy() {
    // A second call must not run the ending again, and it must not take and drop the extra
    // reference.
    if (IsDestroyed()) return;
    // The room's own Destroy may drop the last reference (a room merged into
    // its neighbour while a level loads): the room is held until its money
    // has gone to the player.
    AddRef();
    TEntRoom::Destroy();
    HandMoneyToPlayer();
    Release();
}

void TEntStrongRoom::Demolish() {
    // The money is handed over while the room still stands; a later Destroy then finds nothing
    // left to pay.
    HandMoneyToPlayer();
    TEntRoom::Demolish();
}

// --- Searches ---

namespace {

bool IsBeingDeleted(const TEntStrongRoom* room) { return room->IsDeletionPending(); }

// The tile a character at the position starts from.
TGridTile* FreeTileNear(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    if (tile && !tile->IsSolid()) return tile;
    return GetWorldGrid().FindNearestFreeTile(position, position, 2);
}

// Looks for an active room that passes the test and has a usable pickup. Without a position the
// first such room is returned and out is not written. With one, the nearest room whose pickup tile
// can be walked to wins, and out receives the centre of that tile.
template <class Qualifies>
TEntStrongRoom* FindStrongRoom(const TVector3* position, int accessLevel, TVector3* out, Qualifies qualifies) {
    TEntStrongRoom* found = nullptr;
    TGridTile* foundTile = nullptr;
    float best = 0.0f;
    // If there is no free tile near the position, from is null, Connected fails for every room and
    // nothing is found.
    TGridTile* from = position ? FreeTileNear(*position) : nullptr;
    TEntStrongRoom::GetStrongRoomTable().ForEach([&](TEntStrongRoom* room) {
        if (!room->IsActive() || !qualifies(room)) return;
        TEntObject* pickup = room->ChoosePickupObject(nullptr);
        if (!pickup) return;
        if (!position) {
            if (!found) found = room;
            return;
        }
        TGridTile* tile = TEntStrongRoom::PickupTile(pickup);
        if (!Connected(tile, from, accessLevel)) return;
        float dx = room->GetPosition().x - position->x, dy = room->GetPosition().y - position->y;
        // Squared distances are enough for comparing. On a tie the room visited later wins.
        float distance = dx * dx + dy * dy;
        if (!found || distance <= best) {
            found = room;
            foundTile = tile;
            best = distance;
        }
    });
    if (found && out && foundTile) *out = foundTile->mCentre;
    return found;
}

} // namespace

// The whole amount must fit into one room; a deposit is not split between rooms.
TEntStrongRoom* FindStrongRoomForDeposit(int32_t amount, const TVector3* position, int accessLevel, TVector3* out) {
    return FindStrongRoom(position, accessLevel, out, [amount](TEntStrongRoom* room) {
        return !IsBeingDeleted(room) && room->GetFreeCapacity() >= amount;
    });
}

// The test is on the owner's total cash, not on what the room itself holds, and WithdrawMoney
// takes no more than the room has.
TEntStrongRoom* FindStrongRoomForWithdrawal(int32_t amount, const TVector3* position, int accessLevel, TVector3* out) {
    return FindStrongRoom(position, accessLevel, out, [amount](TEntStrongRoom* room) {
        TPlayer* player = room->GetPlayer();
        return player && player->GetCash() >= amount;
    });
}

// Counts at once instead of setting mRecount, so the results are ready when this returns.
void RecountStrongRooms() {
    TEntStrongRoom::GetStrongRoomTable().ForEach([](TEntStrongRoom* room) {
        if (room->IsActive()) room->UpdateContents();
    });
}

// Tells whether some active strong room's pickup can be reached from an active depot's entry
// without using the excluded areas. ForEach has no early exit, so once a link is found the
// remaining rooms and depots return at the first test.
bool IsAnyStrongRoomLinkedToDepot(const std::vector<TGridArea*>& excluded) {
    TWorldLayout& grid = GetWorldGrid();
    bool linked = false;
    TEntStrongRoom::GetStrongRoomTable().ForEach([&](TEntStrongRoom* room) {
        if (linked || !room->IsActive()) return;
        TEntObject* pickup = room->ChoosePickupObject(nullptr);
        TGridTile* tile = pickup ? TEntStrongRoom::PickupTile(pickup) : nullptr;
        if (!tile) return;
        TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
            if (linked || !depot->IsActive()) return;
            TGridTile* entry = WorldToTile(depot->GetEntryPoint());
            // The plain connection test comes first, so the route search with its exclusions runs
            // only for pairs that are connected at all.
            if (entry && tile->mArea && entry->mArea && grid.AreTilesConnected(tile, entry, 2) &&
                grid.FindAreaRoute2(tile, entry, excluded))
                linked = true;
        });
    });
    return linked;
}

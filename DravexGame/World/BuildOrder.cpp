/*
 * Runs a room's building site from the planned floor to the finished room. Deliveries count
 * mDynamiteNeeded down; when none is wanted, the plan is blasted in waves spreading from the
 * entrance, or goes straight to digging if it needs no explosives, and at the end the room is made
 * and the site removes itself. mBuildPhase holds the progress of the work and mGraphicalStatus the
 * look of the tiles. Process runs fades and sounds by the frame and the work on a slower step
 * timer. Sites share one list, through which a change to one makes the others check their
 * entrances again.
 */
#include "DravexGame/World/BuildOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/SpecialEffects/MiningBlastEffect.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <set>

TCVar<float> MessageFrequencyInvalidRoom("MessageFrequencyInvalidRoom", "", 15.0f);

namespace {

constexpr float kStepTime = 2.0f;
constexpr float kExcavationStepTime = 0.3333f;
constexpr float kAfterExcavationTime = 3.0f;
constexpr int32_t kCrateValue = 5000;
constexpr float kBlastReachSq = 25.0f;
constexpr int kStandBackDraws = 8;

// A static inside the function is built on first use, so the list is ready whatever order the
// static objects of different files start in. Sites join in their constructor and leave in
// Destroy, or at the latest in the destructor.
std::vector<TEntBuildOrder*>& Sites() {
    static std::vector<TEntBuildOrder*> sites;
    return sites;
}

TEntRoomDescription* FindRoomDescription(uint32_t id) {
    TEntityDescriptionSet* set = GetEntityDescriptions();
    return set ? dynamic_cast<TEntRoomDescription*>(set->Find(id)) : nullptr;
}

uint32_t SoundID(const char* name) { return TResource::StrToID(name); }

// Every other site checks whether the change blocked or freed its entrance.
void RevalidateAllSites() {
    // Loops over a copy, so that a site joining or leaving the list meanwhile cannot invalidate
    // the iteration.
    std::vector<TEntBuildOrder*> sites = Sites();
    for (TEntBuildOrder* site : sites) site->ApplyValidity(site->Revalidate(), false);
}

} // namespace

// Splits a price into crates of 5000 with the odd amount in one of them. A price of 12000 gives
// 11999 / 5000 + 1 = 3 crates, the odd one worth 2000. A price of 10000 gives 2 crates and a
// remainder of 0, which is turned into a full 5000.
void PriceInCrates(int32_t price, int32_t& crates, int32_t& firstCrateCost) {
    crates = (price - 1) / kCrateValue + 1;
    firstCrateCost = price % kCrateValue;
    if (firstCrateCost == 0) firstCrateCost = kCrateValue;
}

const std::vector<TEntBuildOrder*>& TEntBuildOrder::GetSites() { return Sites(); }

TEntity* FindBuildOrderForTile(const TGridTile* tile) {
    for (TEntBuildOrder* site : Sites())
        if (site->IsActive() && site->FloorPlanHolds(tile)) return site;
    return nullptr;
}

TEntBuildOrder::TEntBuildOrder(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t entityID)
    : TEntBaseEntity(position, orientation, description, entityID),
      mDelayMessageTimer(MessageFrequencyInvalidRoom.Value()) {
    mDirtTileSet = dynamic_cast<TPatternSet*>(GetResourceManager().GetResource("dirt.pat", 0));
    Sites().push_back(this);
    // The site drives its stages each frame, model or none.
    LinkProcessList(this);
}

// After Destroy most of this finds nothing left to do: the lists are empty and the pointers null.
// It matters for a site that is deleted without having been destroyed.
TEntBuildOrder::~TEntBuildOrder() {
    Sites().erase(std::remove(Sites().begin(), Sites().end(), this), Sites().end());
    for (TEntity* entity : mInvalidated) entity->Release();
    if (mOrder) mOrder->Release();
    if (mDirtTileSet) mDirtTileSet->ReleaseRef();
    delete mGhostRenderState;
    ReleaseIndicatorSet();
    DropTag();
}

// The selection manager holds a pointer to the set, so it has to let go before the set is deleted.
void TEntBuildOrder::ReleaseIndicatorSet() {
    if (!mIndicatorSet) return;
    if (TSelectionManager* selection = GetSelectionManager()) selection->RemoveOwnedIndicatorSet(mIndicatorSet);
    delete mIndicatorSet;
    mIndicatorSet = nullptr;
}

// --- Floor plan and entrance ---

bool FindFloorPlanEntryPoint(const TEntBuildOrder::TFloorPlan& plan, TGridTile*& inside, TGridTile*& outside) {
    // Looks for a plan tile with a usable neighbour outside the plan. Both results stay null when
    // there is none, which leaves the site without an entrance.
    inside = outside = nullptr;
    TWorldLayout& grid = GetWorldGrid();
    // The plan's own tiles never qualify. They are looked up in a set
    // rather than marked with a tile flag, which retiling also uses.
    std::set<const TGridTile*> planned;
    for (const auto& entry : plan) planned.insert(entry.mTile);
    for (const auto& entry : plan) {
        int column = 0, row = 0;
        entry.mTile->GetCoords(column, row);
        const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& offset : offsets) {
            TGridTile* n = grid.GetTile(column + offset[0], row + offset[1]);
            if (!n || (n->mFlags & (TileFlagInternalWalls | TileFlagExternalWalls)) || planned.count(n)) continue;
            // The outer tile must be free, belong to a room and have a depot within reach, or
            // workers could not get from there to the site.
            if (n->IsBlockedByObject() || !n->mRoom || !grid.IsAnyDepotReachable(n->mCentre, 1)) continue;
            // The search goes on after a match, so the last suitable pair in plan order is the one
            // kept.
            inside = entry.mTile;
            outside = n;
        }
    }
    return inside != nullptr;
}

bool TEntBuildOrder::OrderHeld() const { return mOrder && mOrder->IsFrozen(); }

// The site is detached before the cancel, so the order is no longer tied to it by then. Release
// gives back the site's own reference, taken in AddToGame or Load.
void TEntBuildOrder::DropOrder() {
    if (!mOrder) return;
    mOrder->DetachSite();
    mOrder->Cancel();
    mOrder->Release();
    mOrder = nullptr;
}

void TEntBuildOrder::ReleaseOrderMinions() {
    if (mOrder) mOrder->ReduceAssignedMinions(0);
}

// Besides giving the answer, this replaces both entrance tiles and moves the site: onto the inner
// entrance tile, or onto the plan's first tile when there is no entrance.
bool TEntBuildOrder::Revalidate() {
    bool valid = FindFloorPlanEntryPoint(mFloorPlan, mInsideTile, mOutsideTile);
    if (valid)
        SetPosition(mInsideTile->mCentre);
    else if (!mFloorPlan.empty())
        SetPosition(mFloorPlan.front().mTile->mCentre);
    return valid;
}

// While the order is frozen the stored validity does not change. Otherwise an invalid site sends
// its workers away even if it was invalid before, but the tiles are redrawn just on a change or
// when forced.
void TEntBuildOrder::ApplyValidity(bool valid, bool force) {
    if (!OrderHeld()) {
        if (!valid) ReleaseOrderMinions();
        if (valid != mHasValidEntryPoint) {
            mHasValidEntryPoint = valid;
            SetGraphicalStatus(mGraphicalStatus, true);
            return;
        }
    }
    if (force) SetGraphicalStatus(mGraphicalStatus, true);
}

void TEntBuildOrder::SetFloorPlan(const TFloorPlan& entries, TEntRoomDescription* room) {
    // Dynamite already planted stays planted: a revised plan needs only
    // what its new price asks beyond it.
    const int32_t planted = PlantedDynamite();
    mFloorPlan = entries;
    bool valid = Revalidate();
    if (!OrderHeld()) {
        if (mOrder && !valid) ReleaseOrderMinions();
        if (valid != mHasValidEntryPoint) {
            mHasValidEntryPoint = valid;
            SetGraphicalStatus(mGraphicalStatus, true);
        }
    }
    mRoomDescription = room;
    mNonExplosive = room && room->mNonExplosiveConstruction;
    RevalidateAllSites();
    PriceInCrates(FloorPlanPrice(), mDynamiteNeeded, mFirstCrateCost);
    // Example: an old price of 12000 wanted 3 crates and one is planted. A new price of 22000 asks
    // for 5, so 4 remain. If the planted crates already cover a smaller plan, blasting starts at
    // once.
    mDynamiteNeeded -= planted;
    if (planted > 0 && mDynamiteNeeded <= 0) StartBlasting();
    ReconcileDeliveries();
    mManHoursRequired = 30.0f * 0.016666668f;
}

bool TEntBuildOrder::FloorPlanHolds(const TGridTile* tile) const {
    return std::any_of(mFloorPlan.begin(), mFloorPlan.end(), [&](const TFloorPlanEntry& e) { return e.mTile == tile; });
}

bool TEntBuildOrder::FloorPlanHoldsPosition(const TVector3& position) const {
    TWorldLayout& grid = GetWorldGrid();
    // Tiles are 2 units wide with their centres on even coordinates, so half the coordinate,
    // rounded, is the index: x = 7.2 gives 3.6 and so column 4.
    const TGridTile* tile =
        grid.GetTile(int(std::nearbyint(position.x * 0.5f)), int(std::nearbyint(position.y * 0.5f)));
    return tile && FloorPlanHolds(tile);
}

TPatternSet* TEntBuildOrder::GetRoomPatternSet() const {
    return mFloorPlan.empty() || !mFloorPlan.front().mDescription ? nullptr
                                                                  : mFloorPlan.front().mDescription->GetPatternSet();
}

TPatternSet* TEntBuildOrder::GetRoomDescriptionPatternSet() const {
    return mRoomDescription ? mRoomDescription->GetPatternSet() : nullptr;
}

void TEntBuildOrder::HoldOrder() {
    if (mOrder) mOrder->Freeze();
}

void TEntBuildOrder::ReleaseOrderHold() {
    if (mOrder) mOrder->Unfreeze();
}

// An empty plan leaves the minimums above the maximums, a range that holds no tile;
// RetileFloorPlan returns before it could use one.
void TEntBuildOrder::FloorPlanBounds(int& x0, int& x1, int& y0, int& y1) const {
    x0 = y0 = INT_MAX;
    x1 = y1 = -INT_MAX;
    for (const auto& entry : mFloorPlan) {
        int column = 0, row = 0;
        entry.mTile->GetCoords(column, row);
        x0 = std::min(x0, column);
        x1 = std::max(x1, column);
        y0 = std::min(y0, row);
        y1 = std::max(y1, row);
    }
}

void TEntBuildOrder::RetileFloorPlan() {
    if (mFloorPlan.empty()) return;
    int x0, x1, y0, y1;
    FloorPlanBounds(x0, x1, y0, y1);
    GetWorldGrid().RetileArea(x0, x1, y0, y1, false);
}

// --- Work ---

int32_t TEntBuildOrder::GetPersonnelWanted() const {
    // While dynamite is awaited the site wants one worker for each missing crate, in phases 1 to 4
    // a single one, and after that none.
    if (mBuildPhase == 0) return mDynamiteNeeded;
    return mBuildPhase >= 1 && mBuildPhase <= 4 ? 1 : 0;
}

// The site holds a reference, so the pointer stays valid even if the entity is destroyed while it
// waits. Just the first entry changes how the plan looks, because the look depends on whether the
// list is empty.
void TEntBuildOrder::AddInvalidatedEntity(TEntity* entity) {
    entity->AddRef();
    mInvalidated.push_back(entity);
    if (mInvalidated.size() == 1) SetGraphicalStatus(mGraphicalStatus, true);
}

bool TEntBuildOrder::IsInvalidatedEntity(const TEntity* entity) const {
    return std::find(mInvalidated.begin(), mInvalidated.end(), entity) != mInvalidated.end();
}

void TEntBuildOrder::HideFixturesInFloorPlan() {
    for (const auto& entry : mFloorPlan) {
        TEntity* occupant = entry.mTile->mOccupant;
        if (!occupant) continue;
        uint32_t id = occupant->GetEntityID();
        // A fixture that covers several plan tiles turns up once for each of them, but is noted
        // just once.
        if (std::find(mGhostFixtures.begin(), mGhostFixtures.end(), id) != mGhostFixtures.end()) continue;
        mGhostFixtures.push_back(id);
        if (auto* piece = dynamic_cast<TEntScenery*>(occupant)) piece->SetStatus(10);
    }
}

// A change asked for during teardown, on an inactive site or under a frozen order is dropped, not
// kept for later. With force the current status is applied again, to refresh the tiles.
void TEntBuildOrder::SetGraphicalStatus(int32_t status, bool force) {
    if (status == mGraphicalStatus && !force) return;
    if (IsGameTearingDown() || !IsActive() || OrderHeld()) return;
    ApplyGraphicalStatus(status, true);
}

// Turns a status into tile flags, building blocks and fades. Status 0 shows the plan, 1 the site
// once dynamite is planted, 2 the blasting and 3 the digging; another value is just stored.
// RestoreLoadedLook passes rebuildTiles as false to keep the blocks as they were loaded.
void TEntBuildOrder::ApplyGraphicalStatus(int32_t status, bool rebuildTiles) {
    switch (status) {
    case 0: {
        std::vector<TGridTile*> tiles;
        for (const auto& entry : mFloorPlan) {
            // The whole plan is flagged and listed before retiling and checking, since the check
            // of a tile is given all the tiles of the plan.
            entry.mTile->mFlags |= TileFlagPlannedSite;
            tiles.push_back(entry.mTile);
        }
        RetileFloorPlan();
        for (const auto& entry : mFloorPlan) {
            int32_t s = 8;
            if (!mInvalidated.empty())
                s = 9;
            else {
                // One invalidated entity turns the entire plan to status 9. Without any, the tiles
                // are judged one by one, and a result of 1 or 2 gives that tile status 9 in place
                // of 8.
                int check = GetWorldGrid().CheckFloorPlanTile(entry.mTile, tiles);
                if (check == 1 || check == 2) s = 9;
            }
            if (auto* block = dynamic_cast<TEntScenery*>(entry.mTile->mBuildingBlock)) block->SetStatus(s);
            entry.mTile->RefreshSceneryStates();
        }
        break;
    }
    case 1:
    case 2:
        for (const auto& entry : mFloorPlan) {
            // Planning ends here for the tile: one flag is swapped for the other, so that it does
            // not carry both.
            entry.mTile->mFlags = (entry.mTile->mFlags & ~uint32_t(TileFlagPlannedSite)) | TileFlagSitePastPlanning;
            if (rebuildTiles) entry.mTile->SetBuildingBlock(entry.mDescription);
        }
        if (status == 1 && mIndicatorSet) {
            mIndicatorSet->Clear();
            for (const auto& entry : mFloorPlan) {
                int column = 0, row = 0;
                entry.mTile->GetCoords(column, row);
                mIndicatorSet->AddTile(column, row);
            }
        }
        RetileFloorPlan();
        // Status 1 fades the tile indicators in from nothing and status 2 fades them out. Setting
        // both flags together stops a fade running the other way.
        mIndicatorFadingIn = status == 1;
        mIndicatorFadingOut = status == 2;
        if (status == 1) mIndicatorAlpha = 0.0f;
        break;
    case 3:
        // Starts the ghost fade-in that Process carries on. A loaded site puts its saved fade
        // state back after this.
        mGhostFadeState = 1;
        for (const auto& entry : mFloorPlan)
            entry.mTile->mFlags |= TileFlagSitePastPlanning | TileFlagUnderConstruction;
        RetileFloorPlan();
        break;
    default: break;
    }
    mGraphicalStatus = status;
}

// The event and the release of workers happen just on a real change, but the tag is rebuilt on any
// call.
void TEntBuildOrder::SetPaused(bool paused) {
    if (paused != mPaused) {
        PostRoomEvent(paused ? EVENT_ROOM_BUILDING_PAUSED : EVENT_ROOM_BUILDING_UNPAUSED);
        if (paused) ReleaseOrderMinions();
    }
    mPaused = paused;
    UpdateTag();
}

void TEntBuildOrder::DropTag() {
    if (!mTag) return;
    mTag->Stop();
    mTag->Release();
    mTag = nullptr;
}

void TEntBuildOrder::UpdateTag() {
    DropTag();
    static const uint32_t kPause = TResource::StrToID("Indicator_Tag_BuildPause_01.tga");
    static const std::vector<uint32_t> kBuild = {
        TResource::StrToID("Indicator_Tag_Build_01.tga"), TResource::StrToID("Indicator_Tag_Build_02.tga"),
        TResource::StrToID("Indicator_Tag_Build_03.tga"), TResource::StrToID("Indicator_Tag_Build_04.tga")};
    mTag = mPaused ? new TTagIcon(this, kPause) : new TTagIcon(this, kBuild, 10.0f, true);
}

void TEntBuildOrder::PostRoomEvent(const TEventID& event) {
    PostGameEvent(TGameEvent(event, mRoomDescription, nullptr));
}

void TEntBuildOrder::ItemNotify(uint32_t itemID) {
    if (auto* item = dynamic_cast<TEntItem*>(FindEntity(itemID))) OnItemDelivered(item);
}

void TEntBuildOrder::ReceiveEntity(TEntity* other) { OnItemDelivered(dynamic_cast<TEntItem*>(other)); }

// Both ways in, by item ID and by entity, end here. Null, from an unknown ID or a failed cast, is
// ignored, and so is any item other than dynamite.
void TEntBuildOrder::OnItemDelivered(TEntItem* item) {
    if (!item || item->GetItemType() != ItemDynamite) return;
    if (mBuildPhase > 0) {
        // Too late to use it: the carrier puts it down.
        if (auto* carrier = dynamic_cast<TEntCharacter*>(item->GetCarrier())) carrier->DropInventoryItem(item);
        return;
    }
    --mDynamiteNeeded;
    item->Destroy();
    // The first crate ends the planning look. The fixtures are hidden first, while the tiles still
    // have the occupants they had under the plan.
    if (mGraphicalStatus == 0) {
        HideFixturesInFloorPlan();
        SetGraphicalStatus(mNonExplosive ? 3 : 1, false);
    }
    TracewellDebugPrintf("Construction site %u: dynamite planted, %d more needed\n", GetEntityID(),
                         int(std::max(mDynamiteNeeded, 0)));
    if (mDynamiteNeeded <= 0 && mBuildPhase == 0) StartBlasting();
}

// A room that needs no explosives skips blasting and excavation and goes straight to phase 3.
void TEntBuildOrder::StartBlasting() {
    mBuildPhase = mNonExplosive ? 3 : 1;
    SetGraphicalStatus(mNonExplosive ? 3 : 2, false);
}

int32_t TEntBuildOrder::FloorPlanPrice() const {
    return int32_t(mFloorPlan.size()) * (mRoomDescription ? mRoomDescription->mUnitCost : 0);
}

// The crates of the current floor plan's price less those still wanted.
int32_t TEntBuildOrder::PlantedDynamite() const {
    // Before the first crate the status is still 0, and once blasting has begun the count no
    // longer matters; both give 0.
    if (mBuildPhase != 0 || mGraphicalStatus == 0 || mFloorPlan.empty()) return 0;
    int32_t crates = 0, firstCrateCost = 0;
    PriceInCrates(FloorPlanPrice(), crates, firstCrateCost);
    return std::max(crates - mDynamiteNeeded, 0);
}

// Fits the deliveries already on their way to a changed price. They are sorted first and released
// after the loop, so the item table is not changed while it is being walked.
void TEntBuildOrder::ReconcileDeliveries() {
    std::vector<TEntItem*> fullCrates;
    TEntItem* partCrate = nullptr;
    int32_t partValue = 0;
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        if (item->GetEarmarkedForEntityID() != GetEntityID()) return;
        int32_t value = 0;
        if (auto* briefcase = dynamic_cast<TEntBriefcase*>(item); briefcase && item->GetItemType() == ItemBriefcase)
            value = briefcase->GetMoney();
        else if (item->GetItemType() == ItemDynamite)
            value = item->GetItemData();
        // Less than 5000 makes a part crate, 5000 or more a full one.
        if (value <= kCrateValue - 1) {
            partCrate = item;
            partValue = value;
        } else {
            fullCrates.push_back(item);
        }
    });
    // When the price leaves an odd amount, one of the wanted crates is the part crate. At 12000
    // with nothing planted, 3 are wanted, so 2 full ones are kept and any beyond that are
    // released.
    const size_t wanted = size_t(std::max(mFirstCrateCost == kCrateValue ? mDynamiteNeeded : mDynamiteNeeded - 1, 0));
    while (fullCrates.size() > wanted) {
        ReleaseDelivery(fullCrates.back());
        fullCrates.pop_back();
    }
    // The part crate has to hold exactly the odd amount, 2000 in that example. Otherwise it is
    // released and the order told to forget it, so that one with the right sum can be fetched.
    if (partCrate && partValue != (mFirstCrateCost == kCrateValue ? 0 : mFirstCrateCost)) {
        ReleaseDelivery(partCrate);
        if (mOrder) mOrder->ResetPartialBriefcase();
    }
}

// Clearing the mark frees the item for other uses. Just a minion working on this site's order is
// told to put it down.
void TEntBuildOrder::ReleaseDelivery(TEntItem* item) {
    item->SetEarmarkedForEntityID(0);
    auto* minion = dynamic_cast<TEntMinion*>(item->GetCarrier());
    if (minion && mOrder && minion->GetOrder() == mOrder)
        minion->QueueAction(new TCEntityActionDropItem(item, false), 0);
}

TGridTile* TEntBuildOrder::PickTileNearEntrance() {
    if (!mOutsideTile) return nullptr;
    // The walk starts beside the blast and may end there: a worker waiting
    // in reach would be hurt by the detonation it waits for.
    TGridTile* tile = nullptr;
    // Eight draws at most keep this from looping where all the ground nearby is in reach. After
    // the eighth the last tile is returned as it is, so a caller cannot count on being out of
    // reach.
    for (int draw = 0; draw < kStandBackDraws; ++draw) {
        tile = GetWorldGrid().FindRandomWalkTile(mOutsideTile->mCentre, 8);
        if (!tile || !IsInBlastReach(tile->mCentre)) break;
    }
    return tile;
}

// The reach is 5 units, compared as 25 squared, and a blocked line of sight shields whoever stands
// behind it. Without an inner entrance tile there is no blast centre, so the answer is false.
bool TEntBuildOrder::IsInBlastReach(const TVector3& position) const {
    if (!mInsideTile) return false;
    const TVector3& centre = mInsideTile->mCentre;
    float dx = position.x - centre.x, dy = position.y - centre.y;
    return dx * dx + dy * dy < kBlastReachSq && GetWorldGrid().HasLineOfSight(position, centre);
}

void TEntBuildOrder::BoostOrder() {
    if (TMinionOrderManager* manager = GetMinionOrderManager(); manager && mOrder) manager->BoostOrder(mOrder);
}

void TEntBuildOrder::ReportBlockingEntity(TEntity* entity) {
    auto* piece = dynamic_cast<TEntScenery*>(entity);
    // Pieces in status 2 or 3 are passed over and do not run the message timer down.
    if (piece && (piece->GetStatus() == 2 || piece->GetStatus() == 3)) return;
    // Takes off one whole step of 2 seconds per call, not the frame time. From 15 the eighth call
    // reaches -1 and posts the event, which then starts the count again.
    mDelayMessageTimer -= 2.0f;
    if (mDelayMessageTimer > 0.0f) return;
    mDelayMessageTimer = MessageFrequencyInvalidRoom.Value();
    PostGameEvent(TGameEvent(EVENT_ROOM_BUILDING_DELAYED_BY_OBJECT, entity, nullptr));
}

// About one tile in eight gets a sound. If chance picks none, one plays at the site itself;
// without it the handle list would stay empty and Process would call this again on the next frame.
void TEntBuildOrder::StartConstructionSounds() {
    static const uint32_t kConstruction = SoundID("build-construction-construction");
    TGameAudioSound& sound = GetGameAudioSound();
    for (const auto& entry : mFloorPlan)
        if ((rand() & 7) == 0) mSoundHandles.push_back(sound.Play(kConstruction, entry.mTile->mCentre, 1.0f, 0.0f));
    if (mSoundHandles.empty()) mSoundHandles.push_back(sound.Play(kConstruction, GetPosition(), 1.0f, 0.0f));
}

// About one tile in sixteen rustles. These handles are not kept, so the sounds play to their end,
// while the fallback's handle is kept and the next frame begins to fade it out.
void TEntBuildOrder::PlayCompletionSounds() {
    static const uint32_t kTarpaulin = SoundID("build-construction-tarpaulin");
    static const uint32_t kConstruction = SoundID("build-construction-construction");
    TGameAudioSound& sound = GetGameAudioSound();
    bool played = false;
    for (const auto& entry : mFloorPlan)
        if ((rand() & 15) == 0) {
            sound.Play(kTarpaulin, entry.mTile->mCentre, 1.0f, 0.0f);
            played = true;
        }
    if (!played) mSoundHandles.push_back(sound.Play(kConstruction, GetPosition(), 1.0f, 0.0f));
}

// Runs on each frame outside the digging phase. Emptying the list makes later calls cost nothing
// and lets the digging sounds start afresh.
void TEntBuildOrder::FadeOutSounds() {
    // Each fades over 1 to 1.5 seconds, so that they do not end together.
    for (uint32_t handle : mSoundHandles)
        GetGameAudioSound().StartFadeOut(handle, 1.0f + float(rand() & 0x1FFF) * 0.00012208521f * 0.5f, 0.0f, true);
    mSoundHandles.clear();
}

// Seeds the first wave with the inner entrance tile and the unbroken line of plan tiles to both
// sides of it, so that the whole front by the entrance goes up at once.
void TEntBuildOrder::StartExcavation() {
    if (!mInsideTile) return;
    mNextBatch.push_back(mInsideTile);
    mInsideTile->mFlags &= ~uint32_t(TileFlagPlannedSite);
    int column = 0, row = 0, outColumn = 0, outRow = 0;
    mInsideTile->GetCoords(column, row);
    if (mOutsideTile) mOutsideTile->GetCoords(outColumn, outRow);
    // True when the outer tile lies above or below the inner one; the front then runs along the
    // row. Inside (10,5) and outside (10,4) compare 0 with 1, so columns 9, 8 and on, then 11, 12
    // and on, are taken in row 5.
    bool acrossRow = (outColumn - column) * (outColumn - column) < (outRow - row) * (outRow - row);
    TWorldLayout& grid = GetWorldGrid();
    for (int direction : {-1, 1})
        for (int step = 1;; ++step) {
            TGridTile* tile =
                acrossRow ? grid.GetTile(column + direction * step, row) : grid.GetTile(column, row + direction * step);
            if (!tile || !FloorPlanHolds(tile)) break;
            mNextBatch.push_back(tile);
        }
    WarnOfTheBlast();
    mBuildPhase = 2;
    mStepTimer = kExcavationStepTime;
}

// Needs mInsideTile, which StartExcavation has checked. Characters within 15 units, 225 squared,
// may play the reaction, and the smaller blast reach decides who is hurt.
void TEntBuildOrder::WarnOfTheBlast() {
    static const uint32_t kReact = TResource::StrToID("react_to_dynamite");
    const TVector3& centre = mInsideTile->mCentre;
    for (TEntCharacter* character : GetAllCharacters()) {
        if (!character->IsActive()) continue;
        const TVector3& p = character->GetPosition();
        float dx = p.x - centre.x, dy = p.y - centre.y, distanceSq = dx * dx + dy * dy;
        if (distanceSq >= 225.0f) continue;
        TCEntityAction* current = character->GetCurrentAction();
        // Just conscious, empty-handed characters with nothing better to do react, so a running
        // action is not interrupted.
        if (character->IsConscious() && character->HasNoVisibleHeldItem() && (!current || current->GetType() == 0)) {
            character->StopMoving();
            character->QueueActionFirst(new TCEntityActionAnim(kReact, 0, 0, -FLT_MAX), 0);
        }
        // Damage falls evenly from 50 at the centre to 0 at 5 units: at 2 units it is 3 * 0.2 * 50
        // = 30.
        if (IsInBlastReach(p)) character->ApplyDamage((5.0f - std::sqrt(distanceSq)) * 0.2f * 50.0f, 0, 0, false);
    }
}

// True means the tile belongs to the current wave or has just joined the next, and the caller may
// then try the diagonals beyond it. A tile that was already waiting gives false, which keeps it
// from being queued twice.
bool TEntBuildOrder::QueueExcavationTile(int column, int row) {
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    // Tiles blasted in earlier waves are in neither batch, so it is their description, no longer
    // minable, that keeps them from being queued again.
    if (!tile || !tile->mDescription || !tile->mDescription->mCanBeMined || !FloorPlanHolds(tile)) return false;
    if (std::find(mNextBatch.begin(), mNextBatch.end(), tile) != mNextBatch.end()) return false;
    if (std::find(mCurrentBatch.begin(), mCurrentBatch.end(), tile) != mCurrentBatch.end()) return true;
    mNextBatch.push_back(tile);
    tile->mFlags &= ~uint32_t(TileFlagPlannedSite);
    return true;
}

// Blasts one batch and collects its unblasted neighbours as the next, so the hole grows outwards
// from the entrance, one ring for each step of a third of a second. An empty batch means that
// nothing is left, and digging begins.
void TEntBuildOrder::ExcavationWave() {
    // New tiles go into mNextBatch while the loop walks mCurrentBatch, so adding them cannot
    // disturb it.
    mCurrentBatch.swap(mNextBatch);
    mNextBatch.clear();
    if (mCurrentBatch.empty()) {
        TracewellDebugPrintf("Construction site %u: excavated, digging begins\n", GetEntityID());
        mBuildPhase = 3;
        SetGraphicalStatus(3, false);
    }
    int x0 = INT_MAX, x1 = -INT_MAX, y0 = INT_MAX, y1 = -INT_MAX;
    for (TGridTile* tile : mCurrentBatch) {
        if (mDirtTileSet) tile->SetBuildingBlockFromPattern(mDirtTileSet);
        tile->DestroyContents();
        CreateMiningBlastEffect(tile->mCentre);
        int c = 0, r = 0;
        tile->GetCoords(c, r);
        // The diagonals are tried just when the tile straight ahead could be taken, so the blast
        // does not slip round a corner that cannot be mined.
        if (QueueExcavationTile(c - 1, r)) {
            QueueExcavationTile(c - 1, r + 1);
            QueueExcavationTile(c - 1, r - 1);
        }
        if (QueueExcavationTile(c + 1, r)) {
            QueueExcavationTile(c + 1, r + 1);
            QueueExcavationTile(c + 1, r - 1);
        }
        if (QueueExcavationTile(c, r - 1)) {
            QueueExcavationTile(c + 1, r - 1);
            QueueExcavationTile(c - 1, r - 1);
        }
        if (QueueExcavationTile(c, r + 1)) {
            QueueExcavationTile(c + 1, r + 1);
            QueueExcavationTile(c - 1, r + 1);
        }
        x0 = std::min(x0, c);
        x1 = std::max(x1, c);
        y0 = std::min(y0, r);
        y1 = std::max(y1, r);
    }
    if (!mCurrentBatch.empty()) {
        TWorldLayout& grid = GetWorldGrid();
        // The area is widened by one tile, because tiles bordering the hole change their shape
        // too, and is clamped to the grid at the map's edges.
        x0 = std::max(x0 - 1, 0), x1 = std::min(x1 + 1, grid.GetWidth() - 1);
        y0 = std::max(y0 - 1, 0), y1 = std::min(y1 + 1, grid.GetHeight() - 1);
        grid.RetileArea(x0, x1, y0, y1, false);
        static const uint32_t kDetonation = SoundID("build-construction-detonation");
        if (TGridTile* middle = grid.GetTile((x0 + x1) / 2, (y0 + y1) / 2))
            GetGameAudioSound().Play(kDetonation, middle->mCentre, 1.0f, 0.0f);
    }
    mCurrentBatch.clear();
    // Overrides the short step that Process has just set. After the last blast there are 3 seconds
    // of quiet before the next call finds nothing left and moves on to digging.
    if (mNextBatch.empty()) mStepTimer = kAfterExcavationTime;
}

// Turns the site into a room: clears what stood in the way, lays the room's blocks, creates the
// room, removes the blueprint pieces and lets the hidden fixtures be built.
void TEntBuildOrder::Complete() {
    TracewellDebugPrintf("Construction site %u: the room is built\n", GetEntityID());
    // Coming from phase 7 the site is already in phase 5 and keeps its closing fade. Called from
    // an earlier phase it goes straight to 6, whose next step removes the site.
    if (mBuildPhase < 5) {
        mBuildPhase = 6;
        mGraphicalStatus = 4;
    }
    // Entities still in the way are destroyed, and each gives up the reference the site held.
    for (TEntity* entity : mInvalidated) {
        if (auto* piece = dynamic_cast<TEntScenery*>(entity))
            piece->DestroyAndRetile();
        else
            entity->Destroy();
        entity->Release();
    }
    mInvalidated.clear();
    std::vector<TGridTile*> tiles;
    TPatternSet* roomSet = GetRoomDescriptionPatternSet();
    for (const auto& entry : mFloorPlan) {
        tiles.push_back(entry.mTile);
        entry.mTile->mFlags &= ~uint32_t(TileFlagPlannedSite | TileFlagSitePastPlanning);
        if (roomSet) entry.mTile->SetBuildingBlockFromPattern(roomSet);
    }
    if (mRoomDescription && !tiles.empty()) {
        // Rooms of a type above 20 go to the neutral player and get no building block description.
        bool owned = mRoomDescription->mRoomType <= 20;
        TGameSession* session = GetGameSession();
        TPlayer* owner = owned ? mPlayer : (session ? session->GetNeutralPlayer() : nullptr);
        CreateRoomFromTiles(tiles, mRoomDescription->GetDescriptionID(), owner,
                            owned ? mFloorPlan.front().mDescription : nullptr);
    }
    // The blueprint pieces go from a counted list: a piece whose destruction
    // retiles its tile takes that tile's other pieces with it.
    std::vector<TEntity*> blueprints;
    for (TGridTile* tile : tiles)
        for (size_t i = tile->mScenery.size(); i-- > 0;) {
            TEntity* piece = tile->mScenery[i];
            if (piece->GetEntityType() != ET_Scenery || !IsObjectInBlueprintState(piece)) continue;
            // The reference keeps a piece's memory valid until its turn below, even if the
            // destruction of another piece has already destroyed it.
            piece->AddRef();
            blueprints.push_back(piece);
        }
    for (TEntity* piece : blueprints) {
        if (!piece->IsDestroyed()) piece->Destroy();
        piece->Release();
    }
    RetileFloorPlan();
    // A finished strong room counts its tiles and paths again.
    if (!tiles.empty())
        if (auto* strongRoom = dynamic_cast<TEntStrongRoom*>(tiles.front()->mRoom)) strongRoom->OnTilesBuilt();
    for (size_t i = mGhostFixtures.size(); i-- > 0;) {
        auto* piece = dynamic_cast<TEntScenery*>(TEntBaseEntity::GetInstances().Find(mGhostFixtures[i]));
        if (piece && piece->IsActive()) piece->StartConstruction();
    }
    // Has to happen before the site goes: Destroy takes down the fixtures still listed, as it
    // should for a cancelled site, and would remove the ones just put up.
    mGhostFixtures.clear();
    RevalidateAllSites();
}

// Takes the last marks off the tiles. A tile whose building block is also its occupant keeps it,
// since laying the pattern there would replace that piece.
void TEntBuildOrder::FinishSite() {
    mGraphicalStatus = 4;
    for (const auto& entry : mFloorPlan) {
        entry.mTile->mFlags &= ~uint32_t(TileFlagPlannedSite | TileFlagUnderConstruction | TileFlagSitePastPlanning);
        TPatternSet* roomSet = GetRoomDescriptionPatternSet();
        if (entry.mTile->mBuildingBlock != entry.mTile->mOccupant && roomSet)
            entry.mTile->SetBuildingBlockFromPattern(roomSet);
    }
    RetileFloorPlan();
    mBuildPhase = 6;
}

// The first part runs each frame: the spin, the fades and the sounds. The rest waits for the step
// timer and advances the build phase.
void TEntBuildOrder::Process() {
    float step = GetGameTimer().GetFrameStepSeconds();
    // Spin about the vertical axis.
    float angle = 2.0f * std::atan2(mOrientation.z, mOrientation.w) + 0.4f * step;
    // Rebuilt from the angle as cosine and sine of its half, so rounding does not build up over
    // time. At 0.4 radians a second a full turn takes about 16 seconds.
    mOrientation = TQuaternion(std::cos(angle * 0.5f), 0.0f, 0.0f, std::sin(angle * 0.5f));
    UpdateTransform();
    if (mIndicatorFadingIn && (mIndicatorAlpha += step) >= 1.0f) {
        mIndicatorAlpha = 1.0f;
        mIndicatorFadingIn = false;
    }
    if (mIndicatorFadingOut && (mIndicatorAlpha -= step) <= 0.0f) {
        mIndicatorAlpha = 0.0f;
        mIndicatorFadingOut = false;
        if (mIndicatorSet) mIndicatorSet->Clear();
    }
    if (mIndicatorSet) mIndicatorSet->mAlpha = mIndicatorAlpha;
    switch (mGhostFadeState) {
    // Ghost fades last one second. State 1 fades in, 2 holds them fully shown, 3 fades out and 0
    // is hidden; states 2 and 0 reset the time, so that the next fade starts from 0.
    case 1:
        mGhostFadeTime += step;
        mGhostAlpha = std::min(mGhostFadeTime, 1.0f);
        if (mGhostFadeTime >= 1.0f) mGhostFadeState = 2;
        break;
    case 2:
        mGhostAlpha = 1.0f;
        mGhostFadeTime = 0.0f;
        break;
    case 3:
        mGhostFadeTime += step;
        mGhostAlpha = std::max(1.0f - mGhostFadeTime, 0.0f);
        if (mGhostFadeTime >= 1.0f) {
            mGhostFadeState = 0;
            mGhostFadeTime = 0.0f;
        }
        break;
    default:
        mGhostAlpha = 0.0f;
        mGhostFadeTime = 0.0f;
        break;
    }
    if (mGhostRenderState) {
        // The alpha goes into the top byte over white: 0.5 gives 127. Blending is turned off once
        // the ghost is fully opaque.
        const uint32_t alpha = uint32_t(mGhostAlpha * 255.0f);
        mGhostRenderState->mTextureFactor = (alpha << 24) | 0xFFFFFFu;
        mGhostRenderState->mAlphaBlend = alpha < 255;
    }
    if (mBuildPhase == 3) {
        if (mSoundHandles.empty()) StartConstructionSounds();
    } else {
        FadeOutSounds();
    }
    // The timer runs down by the frame until less than one frame is left, and then the step is
    // taken.
    if (mStepTimer >= step) {
        mStepTimer -= step;
        return;
    }
    // Set before the work, so that a step which returns early still waits a full interval, and so
    // that ExcavationWave can put its longer pause in its place.
    mStepTimer = mBuildPhase == 2 ? kExcavationStepTime : kStepTime;

    // The index does not advance: a pass either erases the entry or leaves the function. As long
    // as one entity stands in the way, no building work is done.
    for (size_t i = 0; i < mInvalidated.size();) {
        TEntity* entity = mInvalidated[i];
        if (entity->IsActive()) {
            auto* piece = dynamic_cast<TEntScenery*>(entity);
            // A piece in status 10 is waited for without a message.
            if (piece && piece->GetStatus() == 10) return;
            if (!PatternStillFits(entity)) {
                ReportBlockingEntity(entity);
                return;
            }
        }
        entity->Release();
        mInvalidated.erase(mInvalidated.begin() + long(i));
        // With the last obstacle gone the plan is redrawn, since its tiles may now show as valid.
        if (mInvalidated.empty()) SetGraphicalStatus(mGraphicalStatus, true);
    }
    // The full search through the plan runs just when the known entrance no longer passes this
    // cheaper test.
    if (!(mOutsideTile && GetWorldGrid().IsAnyDepotReachable(mOutsideTile->mCentre, 2) && mHasValidEntryPoint))
        ApplyValidity(Revalidate(), false);

    switch (mBuildPhase) {
    case 2: ExcavationWave(); break;
    case 7:
        // Set to 5 before the call, so that Complete leaves the phase alone and the ghosts get
        // their fade.
        mBuildPhase = 5;
        Complete();
        PlayCompletionSounds();
        break;
    case 5:
        // Setting 3 again does not restart the fade, because its time is kept elsewhere. Counted
        // from Complete, the fade starts after 2 seconds, the site is finished after 4 and
        // destroyed after 6.
        if (mGhostFadeState != 0)
            mGhostFadeState = 3;
        else
            FinishSite();
        break;
    case 6: {
        // An open plan of the finished site closes before the site goes.
        if (TWorldGuiController* gui = GetGameSession()->GetGuiController()) {
            TGuiUserMessage done(nullptr, UserDeleteRoomSite, this);
            gui->ProcessImmediateMessage(&done);
        }
        // Comes last, as the site is no longer in play after it.
        Destroy();
        break;
    }
    default: break;
    }
}

// --- Lifetime ---

void TEntBuildOrder::AddToGame(TPlayer* player) {
    TEntBaseEntity::AddToGame(player);
    // Reuses an existing indicator set, so that adding the site again would not leak the old one.
    if (!mIndicatorSet) {
        mIndicatorSet = new TTileIndicatorSet(3);
        mIndicatorSet->mAlpha = 0.0f;
    }
    if (TSelectionManager* selection = GetSelectionManager()) selection->AddOwnedIndicatorSet(mIndicatorSet);
    // The site needs its own copy of the state, as Process writes this site's alpha into it and
    // the shared one would change for all.
    if (!mGhostRenderState) {
        mGhostRenderState = new TRenderState("Ghost");
        if (GhostRenderState) mGhostRenderState->AssignFrom(*GhostRenderState);
    }
    // An order already taken over in Load is kept. A site that was saved as destroyed gets none.
    if (!mOrder && !WasLoadedDestroyed()) {
        // The order's own reference goes with its Cancel; the site keeps one
        // more so that it may cancel an order the manager already let go.
        mOrder = new TBuildRoomOrder(this);
        mOrder->AddRef();
        // A site whose order was not among the level's keeps the ID it was
        // saved with.
        TMinionOrderManager* manager = GetMinionOrderManager();
        if (manager && mLoadedOrderID > 0 && !manager->FindOrder(mLoadedOrderID))
            manager->Renumber(mOrder, mLoadedOrderID);
    }
    UpdateTag();
}

void TEntBuildOrder::Destroy() {
    DropTag();
    FadeOutSounds();
    DropOrder();
    ReleaseIndicatorSet();
    for (TEntity* entity : mInvalidated) entity->Release();
    mInvalidated.clear();
    // Fixtures still listed belong to a room that was not finished. They are held by ID, so one
    // that has gone meanwhile is simply not found.
    for (size_t i = mGhostFixtures.size(); i-- > 0;)
        if (TEntity* fixture = FindEntity(mGhostFixtures[i])) fixture->Destroy();
    mGhostFixtures.clear();
    // Off the list before the last call below, so that this site is not checked again itself.
    Sites().erase(std::remove(Sites().begin(), Sites().end(), this), Sites().end());
    // Read before the base class destroys the entity, since the site does not count as active
    // afterwards. From phase 4 on no cancel event is posted.
    bool cancelled = IsActive() && !GetWorldGrid().IsLoading();
    if (cancelled && mBuildPhase < 4 && !IsGameTearingDown()) PostRoomEvent(EVENT_ROOM_BUILDING_CANCELLED);
    TEntBaseEntity::Destroy();
    // The plan's tiles are free again, which can open or close the entrance of another site.
    if (cancelled) RevalidateAllSites();
}

// --- Record ---

TError TEntBuildOrder::Save(TAsciiOutFilter& filter) {
    // Keys are left out when their value is the one a new site starts with. Load ends at the
    // closing line of dashes.
    TError result = TEntBaseEntity::Save(filter);
    filter << "RoomDescriptionID=" << (mRoomDescription ? mRoomDescription->GetDescriptionID() : 0u) << "\n";
    if (mPaused) filter << "Paused\n";
    // Has to be written before the excavation tiles, because Load accepts those just when the plan
    // already holds them.
    for (const auto& entry : mFloorPlan) {
        int column = 0, row = 0;
        entry.mTile->GetCoords(column, row);
        filter.SPrintf("FloorPlanTile=%d,%d,%u\n", column, row,
                       entry.mDescription ? entry.mDescription->GetDescriptionID() : 0u);
    }
    for (TEntity* entity : mInvalidated) entity->WriteIDKey(filter, "InvalidatedEntity");
    for (uint32_t id : mGhostFixtures) filter << "GhostFixture=" << id << "\n";
    int column = 0, row = 0;
    // The tiles the next excavation wave blasts.
    for (const TGridTile* tile : mNextBatch) {
        tile->GetCoords(column, row);
        filter.SPrintf("NextExcavationTile=%d,%d\n", column, row);
    }
    if (mInsideTile) {
        mInsideTile->GetCoords(column, row);
        filter.SPrintf("InsideRoomTile=%d,%d\n", column, row);
    }
    if (mOutsideTile) {
        mOutsideTile->GetCoords(column, row);
        filter.SPrintf("OutsideRoomTile=%d,%d\n", column, row);
    }
    filter << "HasValidEntryPoint=" << (mHasValidEntryPoint ? "true" : "false") << "\n";
    filter.SPrintf("BuildRoomPhase=%d\nGraphicalStatus=%d\nDynamiteNeeded=%d\n", mBuildPhase, mGraphicalStatus,
                   mDynamiteNeeded);
    filter << "ManHoursRequired=" << mManHoursRequired << "\n";
    filter.SPrintf("DynamiteFirstCrateCost=%d\n", mFirstCrateCost);
    // An order without an ID yet is written with the one the site was loaded with, so that the
    // number survives another save.
    if (mOrder) filter << "BuildRoomOrderID=" << (mOrder->GetOrderID() ? mOrder->GetOrderID() : mLoadedOrderID) << "\n";
    // Written to the float's last bit: a timer read back a little longer or
    // shorter runs out a frame apart when it ends near a frame's end.
    if (mStepTimer != 0.0f) filter.SPrintf("StepTimer=%.9g\n", double(mStepTimer));
    if (mDelayMessageTimer != MessageFrequencyInvalidRoom.Value())
        filter.SPrintf("DelayMessageTimer=%.9g\n", double(mDelayMessageTimer));
    // A finishing site goes once its ghost fixtures have faded out: where
    // their fade stands decides the step it goes in.
    if (mGhostFadeState != 0 || mBuildPhase == 5)
        filter.SPrintf("GhostFadeState=%d\nGhostFadeTime=%.9g\n", mGhostFadeState, double(mGhostFadeTime));
    filter << "---\n";
    return result;
}

namespace {

// "<column>,<row>" and an optional third number.
bool ReadTileLine(int& column, int& row, uint32_t* third) {
    // The position in next carries each read on from the one before. For "12,7,301" the results
    // are column 12, row 7 and third 301, and a missing number gives false.
    TKeywordString value = KeywordValue();
    int next = 0;
    if (!value.ReadNextNumber(&column, &next, 0) || !value.ReadNextNumber(&row, &next, next)) return false;
    return !third || value.ReadNextNumber(third, &next, next);
}

} // namespace

TError TEntBuildOrder::Load(TAsciiInFilter& filter) {
    TError result = TEntBaseEntity::Load(filter);
    mPaused = false;
    TWorldLayout& grid = GetWorldGrid();
    for (;;) {
        // The result is the keyword's place in this list, counted from 0, and the case numbers
        // below depend on it. A new keyword belongs at the end, with the count of 22 raised to
        // match.
        int key =
            MatchKeyword(&filter, 22, "---", "NumPersonnelAssigned", "RoomDescriptionID", "HeightLevel",
                         "FloorPlanTile", "InsideRoomTile", "OutsideRoomTile", "BuildRoomPhase", "GraphicalStatus",
                         "DynamiteNeeded", "ManHoursRequired", "GhostFixture", "InvalidatedEntity", "BuildRoomOrderID",
                         "DynamiteFirstCrateCost", "HasValidEntryPoint", "Paused", "NextExcavationTile", "StepTimer",
                         "DelayMessageTimer", "GhostFadeState", "GhostFadeTime");
        if (key <= 0) break;
        int column = 0, row = 0;
        uint32_t id = 0;
        switch (key) {
        case 2:
            mRoomDescription = FindRoomDescription(KeywordValue().GetUnsignedInteger());
            mNonExplosive = mRoomDescription && mRoomDescription->mNonExplosiveConstruction;
            break;
        case 4:
            if (!ReadTileLine(column, row, &id)) {
                ReportKeywordError("\"FloorPlanTile=<column>,<row>,<description ID>\" was expected");
                break;
            }
            // Coordinates outside the grid are skipped, so the plan holds no null tiles, a thing
            // the loops over it depend on.
            if (TGridTile* tile = grid.GetTile(column, row)) mFloorPlan.push_back({tile, FindSceneryDescription(id)});
            break;
        case 5:
        case 6: {
            // A reference lets both keys share the code. A line that cannot be read leaves the
            // entrance tile null.
            TGridTile*& tile = key == 5 ? mInsideTile : mOutsideTile;
            tile = ReadTileLine(column, row, nullptr) ? grid.GetTile(column, row) : nullptr;
            break;
        }
        case 7: ReadKeywordInteger(mBuildPhase); break;
        case 8: ReadKeywordInteger(mGraphicalStatus); break;
        case 9: ReadKeywordInteger(mDynamiteNeeded); break;
        case 10: ReadKeywordFloat(mManHoursRequired); break;
        case 11: mGhostFixtures.push_back(KeywordValue().GetUnsignedInteger()); break;
        // Just the ID is kept for now, since the entity may not have been read yet; PostLoad looks
        // it up.
        case 12: mInvalidatedIDs.push_back(KeywordValue().GetUnsignedInteger()); break;
        case 13: {
            // The level's orders are read before its entities.
            mLoadedOrderID = int32_t(KeywordValue().GetUnsignedInteger());
            TMinionOrderManager* manager = GetMinionOrderManager();
            auto* order = manager ? dynamic_cast<TBuildRoomOrder*>(manager->FindOrder(mLoadedOrderID)) : nullptr;
            // A site takes only a live order written for it: another site's
            // would be held twice, a deleted one never builds.
            if (order && (order->IsDeleted() || order->GetLoadedSiteID() != GetEntityID())) {
                ReportKeywordError("order %d is deleted or another site's; the site makes its own",
                                   int(mLoadedOrderID));
                order = nullptr;
            }
            if (order && order != mOrder) {
                // The new order is secured before the old one is let go.
                order->AddRef();
                DropOrder();
                mOrder = order;
            }
            break;
        }
        case 14: ReadKeywordInteger(mFirstCrateCost); break;
        case 15: mHasValidEntryPoint = KeywordValue().Compare("true", false) == 0; break;
        case 16: mPaused = true; break;
        case 17:
            if (!ReadTileLine(column, row, nullptr)) {
                ReportKeywordError("\"NextExcavationTile=<column>,<row>\" was expected");
                break;
            }
            if (TGridTile* tile = grid.GetTile(column, row); tile && FloorPlanHolds(tile)) mNextBatch.push_back(tile);
            break;
        case 18: ReadKeywordFloat(mStepTimer); break;
        case 19: ReadKeywordFloat(mDelayMessageTimer); break;
        case 20:
            // Held apart from mGhostFadeState, because restoring the look would overwrite that.
            // The value -1 stands for nothing loaded.
            if (ReadKeywordInteger(mLoadedGhostFadeState) && (mLoadedGhostFadeState < 0 || mLoadedGhostFadeState > 3)) {
                ReportKeywordError("\"GhostFadeState\" must be 0 to 3");
                mLoadedGhostFadeState = -1;
            }
            break;
        case 21: ReadKeywordFloat(mGhostFadeTime); break;
        default: break; // "NumPersonnelAssigned", "HeightLevel"
        }
    }
    return result;
}

// Runs when the entities can be found by ID. IDs that no longer lead to one are dropped.
TError TEntBuildOrder::PostLoad() {
    TError result = TEntBaseEntity::PostLoad();
    for (uint32_t id : mInvalidatedIDs)
        if (TEntity* entity = FindEntity(id)) {
            entity->AddRef();
            // Added directly and not through AddInvalidatedEntity, which would apply the status
            // with a rebuild of the tiles and lose the blocks that were loaded.
            mInvalidated.push_back(entity);
        }
    mInvalidatedIDs.clear();
    RestoreLoadedLook();
    return result;
}

void TEntBuildOrder::RestoreLoadedLook() {
    if (IsGameTearingDown() || !IsActive() || OrderHeld()) return;
    // The level file holds the tiles as they were: those already blasted
    // are dirt and stay so; only the site's marks and looks come back.
    ApplyGraphicalStatus(mGraphicalStatus, false);
    if (mBuildPhase == 5) {
        // Finishing: the built room stands under its tarpaulins until the
        // ghost fixtures have faded out.
        for (const auto& entry : mFloorPlan) entry.mTile->mFlags |= TileFlagUnderConstruction;
        RetileFloorPlan();
        // An older save has no fade: its fixtures fade out from shown.
        mGhostFadeState = 2;
    }
    // Has to come after ApplyGraphicalStatus, which starts a new fade-in for status 3, and after
    // the default for phase 5 above.
    if (mLoadedGhostFadeState >= 0) mGhostFadeState = mLoadedGhostFadeState;
    mLoadedGhostFadeState = -1;
}

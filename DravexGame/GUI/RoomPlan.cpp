/*
 * Collects the tiles of a room being painted, with the block each one had before, and turns them
 * into a build order or gives the grid its old blocks back. PaintRoomPlanTile changes a tile and
 * the plan together, and leaves RetileArea to its callers, who run it once for the whole area.
 * FinishRoomPlan then creates, updates or destroys the site, forgets the plan and registers the
 * site that is left. Squares must be unpainted before the plan is forgotten, because forgetting
 * drops the saved blocks without touching the grid.
 */
#include "DravexGame/GUI/RoomPlan.h"

#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/ConsoleVar.h"

#include <algorithm>
#include <climits>

TCVar<bool> DF_BuildInstant("DF_BuildInstant", "Causes rooms to be constructed instantly.", false);

namespace {

constexpr uint32_t kBuildOrderDescription = 1400;

TPatternSet* PatternSetOf(TEntRoomDescription* description) {
    return description ? description->GetPatternSet() : nullptr;
}

bool Lists(const std::vector<uint32_t>& list, uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Whether a room of the set may be painted on the tile.
bool MayPaint(TGridTile* tile, TPatternSet* roomSet) {
    if (DF_LevelDesign) return true;
    if (!tile->IsWalkable() || IsObjectInBlueprintState(tile->mBuildingBlock)) return false;
    const bool outdoor = (tile->mFlags & TileFlagOutdoor) != 0;
    if (!roomSet || (outdoor ? !roomSet->IsOutdoorTileSet() : !roomSet->IsIndoorTileSet())) return false;
    TPatternSet* own = tile->GetPatternSet();
    if (!own) return true;
    // Both sets must accept each other, and an empty list accepts any set. If the room's set lists
    // only 3, a tile of set 5 is refused; a tile of set 3 passes when its own list is empty or
    // holds the room's ID.
    if (!roomSet->GetListFriends().empty() && !Lists(roomSet->GetListFriends(), own->GetOwnID())) return false;
    return own->GetListFriends().empty() || Lists(own->GetListFriends(), roomSet->GetOwnID());
}

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// The site takes its tiles and is shown on the grid, as a plan or, revised
// after its dynamite was planted, as it stood; one event tells the player
// how it stands.
void RegisterSite(TEntBuildOrder* site) {
    GetWorldGrid().ReleaseHeldEntities(site);
    site->SetGraphicalStatus(site->GetGraphicalStatus(), true);
    // Tested first, so a site with objects in the way reports the delay even when it also has a
    // valid entry point.
    if (site->HasInvalidatedEntities())
        PostGameEvent(TGameEvent(EVENT_ROOM_BUILDING_START_DELAYED_BY_OBJECT, site, nullptr));
    else if (site->HasValidEntryPoint())
        PostGameEvent(TGameEvent(EVENT_ROOM_BUILDING_VALID_NOW, site, nullptr));
    else
        PostGameEvent(TGameEvent(EVENT_ROOM_BUILDING_QUEUED, site, nullptr));
    if (!DF_BuildInstant) return;
    // Keeps the site's memory valid through Complete and Destroy, whatever references those two
    // give up.
    site->AddRef();
    site->Complete();
    site->Destroy();
    site->Release();
}

// The saved blocks travel with the tiles, so that SetBuildOrder can load them back as saved blocks
// when the site is edited later.
TEntBuildOrder::TFloorPlan FloorPlanOf(const std::vector<TRoomPlan::TSquare>& squares) {
    TEntBuildOrder::TFloorPlan plan;
    for (const TRoomPlan::TSquare& square : squares) plan.push_back({square.mTile, square.mSaved});
    return plan;
}

constexpr uint32_t kSiteMarks = TileFlagPlannedSite | TileFlagUnderConstruction;

// Grows the rectangle to take in the tile. Starting from INT_MAX and INT_MIN, a first tile at (4,
// 7) sets both column bounds to 4 and both row bounds to 7.
void Extend(TGridTile* tile, int& x0, int& x1, int& y0, int& y1) {
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    x0 = std::min(x0, column);
    x1 = std::max(x1, column);
    y0 = std::min(y0, row);
    y1 = std::max(y1, row);
}

// A revision given up: the squares it painted are taken back, and the
// site's tiles get the marks and blocks they had when it began (a square
// unpainted or re-tiled by another room type included). The site's own
// floor plan and description were never touched.
void UndoRevision(TWorldGuiController& controller, TRoomPlan& plan, const TEntBuildOrder& site) {
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
    // A copy, because each unpainting below erases its square from the plan's own list.
    const std::vector<TRoomPlan::TSquare> squares = plan.GetSquares();
    for (const TRoomPlan::TSquare& square : squares) {
        // Tiles of the site's own floor plan are left to the second loop, which works from the
        // record made when the plan took the order.
        if (site.FloorPlanHolds(square.mTile)) continue;
        Extend(square.mTile, x0, x1, y0, y1);
        int column = 0, row = 0;
        square.mTile->GetCoords(column, row);
        controller.PaintRoomPlanTile(column, row, true);
    }
    for (const TRoomPlan::TSiteTile& kept : plan.GetSiteTiles()) {
        Extend(kept.mTile, x0, x1, y0, y1);
        // Just the two site marks come from the record; every other flag keeps its present value.
        kept.mTile->mFlags = (kept.mTile->mFlags & ~kSiteMarks) | (kept.mFlags & kSiteMarks);
        if (kept.mTile->mDescription != kept.mLook) kept.mTile->SetBuildingBlock(kept.mLook);
    }
    // With no tile touched, x0 is still INT_MAX and x1 INT_MIN, so nothing is re-tiled.
    if (x0 <= x1) GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
}

} // namespace

// --- The plan ---

TRoomPlan::~TRoomPlan() {
    // Goes through the setter so that a hidden order returns to the world before its reference is
    // released.
    SetBuildOrder(nullptr);
    SetRoomResource(nullptr);
}

// The frame number lands in the high half of GetStamp: frame 5 reads as 5 * 2^32, and shifting
// right by 32 gives 5 again. Two changes in one frame leave the same stamp.
void TRoomPlan::Stamp() {
    mStamp[0] = TScreen::FrameNumber();
    mStamp[1] = 0;
}

void TRoomPlan::SetRoomDescription(TEntRoomDescription* description) {
    if (description == mRoomDescription) return;
    mRoomDescription = description;
    Retile();
    Stamp();
}

void TRoomPlan::SetRoomResource(TPatternSet* resource) {
    // Acquired before the old one is released, so passing the resource already held is harmless to
    // its count.
    if (resource) resource->AcquireRef();
    if (mRoomResource) mRoomResource->ReleaseRef();
    mRoomResource = resource;
}

void TRoomPlan::SetBuildOrder(TEntBuildOrder* buildOrder) {
    if (buildOrder) buildOrder->AddRef();
    // An order hidden while it was edited comes back when the plan is done
    // with it.
    if (mBuildOrder && mBuildOrder != buildOrder && mBuildOrderHidden && !mBuildOrder->IsDestroyed())
        mBuildOrder->AddToWorld();
    // Setting the same order again keeps the flag, so a hidden order is still brought back later.
    if (mBuildOrder != buildOrder) mBuildOrderHidden = false;
    if (mBuildOrder) mBuildOrder->Release();
    mBuildOrder = buildOrder;
    mSiteTiles.clear();
    // A null order leaves the squares, the room description and the resource alone, which is why
    // Forget clears the squares itself.
    if (buildOrder) {
        mSquares.clear();
        for (const TEntBuildOrder::TFloorPlanEntry& entry : buildOrder->GetFloorPlan()) {
            mSquares.push_back({entry.mTile, entry.mDescription});
            // Records the flags and block as they are now, so the order has to be set before any
            // square of the revision is painted.
            mSiteTiles.push_back({entry.mTile, entry.mTile->mFlags, entry.mTile->mDescription});
        }
        // Assigned directly and not through SetRoomDescription, which would re-tile the squares.
        mRoomDescription = buildOrder->GetRoomDescription();
        SetRoomResource(buildOrder->GetRoomPatternSet());
    }
    Stamp();
}

void TRoomPlan::HideBuildOrder() {
    if (!mBuildOrder) return;
    mBuildOrder->RemoveFromWorld();
    mBuildOrderHidden = true;
}

void TRoomPlan::AddSquare(TGridTile* tile) {
    // Saves the block the tile has at this moment, so call it before the tile gets its new look.
    // Duplicates are not checked here; PaintRoomPlanTile asks HoldsSquare first.
    mSquares.push_back({tile, tile->mDescription});
    Stamp();
}

bool TRoomPlan::RemoveSquare(TGridTile* tile, TEntSceneryDescription*& saved) {
    auto found = std::find_if(mSquares.begin(), mSquares.end(), [&](const TSquare& s) { return s.mTile == tile; });
    if (found == mSquares.end()) return false;
    saved = found->mSaved;
    mSquares.erase(found);
    Stamp();
    return true;
}

bool TRoomPlan::HoldsSquare(const TGridTile* tile) const {
    return std::any_of(mSquares.begin(), mSquares.end(), [&](const TSquare& s) { return s.mTile == tile; });
}

int TRoomPlan::Validate() const {
    // An empty plan gives 4 even in level design, where the shape check is skipped.
    if (!mRoomDescription || mSquares.empty()) return ValidateNothing;
    if (DF_LevelDesign) return ValidateFine;
    std::vector<TGridTile*> tiles;
    for (const TSquare& square : mSquares) tiles.push_back(square.mTile);
    return GetWorldGrid().CheckFloorPlan(tiles);
}

void TRoomPlan::Forget() {
    // The room description and resource stay, so the next plan starts with the last type chosen.
    SetBuildOrder(nullptr);
    mSquares.clear();
    Stamp();
}

bool TRoomPlan::GetBounds(int& x0, int& x1, int& y0, int& y1) const {
    // Squares at (2, 5) and (4, 3) give columns 2 to 4 and rows 3 to 5. Without squares the bounds
    // stay inverted and must not be used.
    x0 = y0 = INT_MAX;
    x1 = y1 = INT_MIN;
    for (const TSquare& square : mSquares) {
        int column = 0, row = 0;
        square.mTile->GetCoords(column, row);
        x0 = std::min(x0, column);
        x1 = std::max(x1, column);
        y0 = std::min(y0, row);
        y1 = std::max(y1, row);
    }
    return !mSquares.empty();
}

// The painted squares take the new description's look.
void TRoomPlan::Retile() {
    TPatternSet* set = PatternSetOf(mRoomDescription);
    if (!set || mSquares.empty() || !HasWorldGrid()) return;
    // Changes the look alone: the saved blocks stay as they were, so cancelling still brings back
    // the ground from before the painting.
    for (const TSquare& square : mSquares) square.mTile->SetBuildingBlockFromPattern(set);
    int x0, x1, y0, y1;
    if (GetBounds(x0, x1, y0, y1)) GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
}

// --- Painting ---

void TWorldGuiController::PaintRoomPlanTile(int column, int row, bool remove) {
    if (!HasWorldGrid()) return;
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    if (!tile) return;
    TRoomPlan& plan = GetRoomPlan();
    if (remove) {
        TEntSceneryDescription* saved = nullptr;
        if (!plan.RemoveSquare(tile, saved)) return;
        tile->mFlags &= ~uint32_t(TileFlagPlannedSite | TileFlagUnderConstruction);
        tile->SetBuildingBlock(saved);
        return;
    }
    if (tile->mFlags & TileFlagSitePastPlanning) return;
    TEntRoomDescription* description = plan.GetRoomDescription();
    TPatternSet* set = PatternSetOf(description);
    if (!MayPaint(tile, set) || plan.HoldsSquare(tile)) return;
    TEntity* site = FindBuildOrderForTile(tile);
    // A tile of another order is refused, while one of the order being edited may be painted again
    // after it was unpainted.
    if (site && site != static_cast<TEntity*>(plan.GetBuildOrder())) return;
    if (tile->mRoom) RemoveTileFromRoom(tile->mRoom, tile);
    // Types from RoomOutdoors on, or no description at all, change the tile's look without joining
    // the plan, so unpainting finds no square to take back.
    if (description && description->mRoomType < RoomOutdoors) {
        plan.AddSquare(tile);
        tile->mFlags |= TileFlagPlannedSite;
    }
    tile->SetBuildingBlockFromPattern(set);
}

// --- Finishing ---

void TGameGuiController::FinishRoomPlan(int mode) {
    if (mRoomConstructionDialog) mRoomConstructionDialog->Slide(true);
    TRoomPlan& plan = GetRoomPlan();
    TEntBuildOrder* site = plan.GetBuildOrder();
    // An order that is no longer active counts as none, so a confirmed plan gets a new one.
    if (site && !site->IsActive()) site = nullptr;
    if (site && site->GetBuildPhase() == 0) {
        // Editing the floor plan of a site that has not started: the room
        // menu offers it until the blast, whatever dynamite is planted.
        if (mode == FinishDelete) {
            site->Destroy();
            site = nullptr;
        } else if (mode == FinishCancel) {
            UndoRevision(*this, plan, *site);
            site->ReleaseOrderHold();
        } else {
            // Released first, so that the new plan's look and validity reach
            // the site and its workers.
            site->ReleaseOrderHold();
            if (!plan.GetSquares().empty())
                site->SetFloorPlan(FloorPlanOf(plan.GetSquares()), plan.GetRoomDescription());
        }
    } else {
        const int code = plan.Validate();
        // Codes 0 and 3 go ahead: a room without an entrance may still be ordered. Codes 1, 2 and
        // 4 are handled like a cancel, and the squares are unpainted.
        if (mode != FinishConfirm || (code != TRoomPlan::ValidateFine && code != TRoomPlan::ValidateNoEntrance)) {
            int x0, x1, y0, y1;
            // Read before the loop, since unpainting empties the list the bounds are worked out
            // from.
            const bool any = plan.GetBounds(x0, x1, y0, y1);
            const std::vector<TRoomPlan::TSquare> squares = plan.GetSquares();
            for (const TRoomPlan::TSquare& square : squares) {
                int column = 0, row = 0;
                square.mTile->GetCoords(column, row);
                PaintRoomPlanTile(column, row, true);
            }
            if (any) GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
            if (site) site->Destroy();
            site = nullptr;
        } else {
            if (!site) {
                // The cast gives null when the created entity is not a build order; nothing is
                // then ordered or registered.
                site = dynamic_cast<TEntBuildOrder*>(CreateEntity(kBuildOrderDescription, TVector3(0.0f, 0.0f, 0.0f),
                                                                  TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
                if (site) {
                    site->AddToGame(LocalPlayer());
                    PostGameEvent(TGameEvent(EVENT_ROOM_BUILDING_ORDERED, site, nullptr));
                }
            }
            if (site) {
                site->SetFloorPlan(FloorPlanOf(plan.GetSquares()), plan.GetRoomDescription());
                const TEntRoomDescription* room = plan.GetRoomDescription();
                TracewellDebugPrintf("Room ordered: %d squares of room type %u, site %u\n",
                                     int(plan.GetSquares().size()), unsigned(room ? room->GetDescriptionID() : 0),
                                     unsigned(site->GetEntityID()));
            }
        }
    }
    // Forget releases the plan's reference, so this one carries the site over to RegisterSite.
    // Forget also brings a hidden model back into the world first. A cancelled revision passes
    // here too, and its site is registered again.
    if (site) site->AddRef();
    plan.Forget();
    if (site) {
        RegisterSite(site);
        site->Release();
    }
    if (mRoomTypesDialog) mRoomTypesDialog->SetFilter(nullptr);
}

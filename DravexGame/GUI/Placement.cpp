// Fitting an object of a pattern set onto the tile grid: the footprint
// test, the search for a square near the cursor, the ghost model and the
// hotspot tests with their events.
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// One event for each blocked placement state: in this order 0, 1 and 2, as PostPlacementEvent
// indexes them.
const TEventID kAllCriticalHotspotsBlocked("EVENT_OP_ALL_CRITICAL_HOTSPOTS_BLOCKED");
const TEventID kExistingObjectBlocked("EVENT_OP_EXISTING_OBJECT_BLOCKED");
const TEventID kSomeHotspotsBlocked("EVENT_OP_SOME_HOTSPOTS_BLOCKED");

// The low twelve cell flags. FootprintFits and the tile indicators count cells by this mask, while
// InPatternCell tests bit 0x1 alone.
constexpr uint32_t kFootprintCells = 0xFFF;
// Working marks on the tiles that TestPlacement clears once a pattern has been tried.
constexpr uint32_t kPatternScratchMarks = TileFlagRetileMark | TileFlagOverlayMark;

bool OnGrid(int column, int row) {
    if (!HasWorldGrid()) return false;
    TWorldLayout& grid = GetWorldGrid();
    // The upper bounds are exclusive: on a grid 100 wide, column 99 is the last one accepted.
    return column >= 0 && row >= 0 && column < grid.GetWidth() && row < grid.GetHeight();
}

TEntSceneryDescription* ResultDescription(const TTilePattern* pattern, int column, int row) {
    return pattern ? FindSceneryDescription(pattern->GetResultForTile(column, row)) : nullptr;
}

// The footprint's squares must agree on being planned construction; planned
// squares need allowPlanned and one build order; a room being deleted
// takes nothing.
bool FootprintFits(int x, int y, int rotation, const TTilePattern* pattern, const TEntSceneryDescription* description,
                   bool allowPlanned) {
    TWorldLayout& grid = GetWorldGrid();
    bool first = true, planned = false;
    TEntity* order = nullptr;
    for (int row = 0; row < pattern->GetHeight(); ++row)
        for (int column = 0; column < pattern->GetWidth(); ++column) {
            // Cells without a footprint flag are not judged, so an irregular shape may overhang
            // squares that would fail.
            if (!pattern->TestCellFlags(column, row, kFootprintCells)) continue;
            TGridTile* tile = grid.GetTile(x + column, y + row);
            if (!tile) return false;
            if (description && !description->CanBePlacedOnTile(x + column, y + row, rotation)) return false;
            const bool isPlanned = (tile->mFlags & TileFlagPlannedSite) != 0;
            // The first footprint cell sets the kind that the others must match. A footprint with
            // one planned and one finished square fails even with allowPlanned.
            if (first) planned = isPlanned;
            if (!first && isPlanned != planned) return false;
            first = false;
            if (tile->mRoom && tile->mRoom->IsDeletionPending()) return false;
            if (!isPlanned) continue;
            if (!allowPlanned) return false;
            TEntity* tileOrder = FindBuildOrderForTile(tile);
            // Once an order is known, a square belonging to a different one refuses the footprint.
            if (order && tileOrder != order) return false;
            order = tileOrder;
        }
    return true;
}

void ClearScratchMarks(int x, int y, int width, int height) {
    TWorldLayout& grid = GetWorldGrid();
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            if (TGridTile* tile = grid.GetTile(column, row)) tile->mFlags &= ~kPatternScratchMarks;
}

bool InPatternCell(const TTilePattern* pattern, int column, int row) {
    // The cell is counted from the pattern's corner, so callers subtract x and y first. With x at
    // 10 and a pattern 3 wide, column 12 is cell 2 and inside, column 13 is cell 3 and outside.
    // The range check has to come before the flags are read.
    return column >= 0 && row >= 0 && column < pattern->GetWidth() && row < pattern->GetHeight() &&
           pattern->TestCellFlags(column, row, 0x1);
}

TVector3 TransformPoint(const TVector3& point, const TMatrix4& matrix) {
    TVector3 result = point;
    result.Mul(matrix);
    return result;
}

TVector3 RotateDirection(const TVector3& direction, const TMatrix4& matrix) {
    const float* m = matrix.m;
    // The translation in m[12] to m[14] is left out, since a direction must not shift with the
    // object's place.
    return TVector3(direction.x * m[0] + direction.y * m[4] + direction.z * m[8],
                    direction.x * m[1] + direction.y * m[5] + direction.z * m[9],
                    direction.x * m[2] + direction.y * m[6] + direction.z * m[10]);
}

// The hotspot's forward direction in the model: its orientation's y axis.
TVector3 HotspotForward(const THotspot& hotspot) {
    const TQuaternion& q = hotspot.mOrientation;
    // The identity orientation gives (0, 1, 0); a half turn about z gives (0, -1, 0).
    return TVector3(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                    2.0f * (q.y * q.z + q.w * q.x));
}

// The new structure takes the records of what it overwrote and lays its
// extra tile sets over its footprint; after a failed placement the records
// go.
void FinishLargeScenery(bool placed, TOverwrittenSceneryList& records) {
    // Null after a failed placement and for an object that is not a large structure; the records
    // are then simply deleted.
    auto* structure = placed ? dynamic_cast<TEntLargeScenery*>(LastPlacedObject()) : nullptr;
    if (structure) {
        structure->TakeOverwrittenScenery(records);
        structure->ApplyFootprint();
    }
    // Records still in the list after the hand-over are deleted here, so the caller has nothing to
    // free.
    for (TOverwrittenSceneryRecord* record : records) delete record;
    records.clear();
}

} // namespace

// --- The footprint test ---

bool TWorldGuiController::TestPlacement(int x, int y, TPatternSet* set, bool testOnly, bool allowPlanned) {
    // Callers pass squares on the grid; a negative one would be read below
    // the grid's first row, so it is refused here as well.
    if (!set || x < 0 || y < 0 || !HasWorldGrid()) return false;
    // Patterns differ by rotation, so width and height below are those of the turned footprint.
    TTilePattern* pattern = set->FindPattern(mRotation);
    if (!pattern) return false;
    TWorldLayout& grid = GetWorldGrid();
    const int width = pattern->GetWidth(), height = pattern->GetHeight();
    // The footprint may end at the grid's edge: on a grid 100 wide a pattern 3 wide fits at column
    // 97 and is refused at 98.
    if (x + width > grid.GetWidth() || y + height > grid.GetHeight()) return false;
    TEntSceneryDescription* description = ResultDescription(pattern, x, y);
    // In level design a mere test of more than 40 cells passes without being looked at: 7 by 6
    // skips the work, 8 by 5 does not.
    if (DF_LevelDesign && testOnly && width * height > 40) return true;
    if (!FootprintFits(x, y, mRotation, pattern, description, allowPlanned)) return false;
    // A large structure placed for real keeps what its footprint overwrites.
    auto* large = testOnly ? nullptr : dynamic_cast<TEntLargeSceneryDescription*>(description);
    TOverwrittenSceneryList overwritten;
    // Recorded before the pattern is applied, because applying it replaces that scenery.
    if (large) TEntLargeScenery::RecordOverwrittenScenery(large, pattern, x, y, overwritten);
    const int index = pattern->mIndex;
    PatternMatchMode = 1;
    // The index is 0 just for the fit test and is put back before Apply, which runs with the
    // pattern's own index and match mode 2.
    pattern->mIndex = 0;
    // A real placement in level design skips the fit test, but not the footprint test above.
    bool ok = (DF_LevelDesign && !testOnly) || pattern->FitsAt(x, y);
    pattern->mIndex = index;
    PatternMatchMode = 2;
    if (ok && !testOnly) pattern->Apply(x, y);
    // Done after a failed test too, so that no marks are left for the next one.
    ClearScratchMarks(x, y, width, height);
    // Apply reports no result here; a placement counts as done when there is a last placed object.
    // Callers such as PlaceCopy fetch the new entity from the same function.
    if (!testOnly) ok = ok && LastPlacedObject() != nullptr;
    // Needs the final result, which decides between handing the records over and dropping them.
    if (large) FinishLargeScenery(ok, overwritten);
    // Squares the new object freed or walled in get their default rooms.
    if (!testOnly && (ok || DF_LevelDesign)) AssignFreeTilesToDefaultRooms();
    return ok;
}

bool TWorldGuiController::TestPlacement(int x, int y, uint32_t descriptionID, bool testOnly, bool allowPlanned) {
    TEntSceneryDescription* description = FindSceneryDescription(descriptionID);
    // An unknown ID ends as a null set, which the other overload refuses.
    return TestPlacement(x, y, description ? description->GetPatternSet() : nullptr, testOnly, allowPlanned);
}

// --- The square near the cursor ---

bool TWorldGuiController::FindPlacementSquare(TPatternSet* set, int& x, int& y) {
    // Writes the cursor's square into x and y before anything is checked, so the caller's values
    // can change even when the result is false.
    GetGridSquareAtHeight(x, y, 3.0f);
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    if (!pattern) return false;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    pattern->GetExtents(minX, maxX, minY, maxY);
    const TEntSceneryDescription* description = ResultDescription(pattern, 0, 0);
    // Measured by the differences of the extents: 11 by 10 gives 110 and counts as big, which
    // turns the search below off.
    const bool big = (maxX - minX) * (maxY - minY) > 100;
    // This description ignores the cursor and takes the low corner of the first active entity
    // found with description 26410. Without such an entity the cursor's square stays.
    if (description && description->GetDescriptionID() == 26411) {
        TEntity* anchor = nullptr;
        EntityHashTable.ForEach([&](TEntity* entity) {
            if (!anchor && entity->IsActive() && entity->GetDescription() &&
                entity->GetDescription()->GetDescriptionID() == 26410)
                anchor = entity;
        });
        int lowColumn, highColumn, lowRow, highRow;
        auto* scenery = dynamic_cast<TEntScenery*>(anchor);
        if (scenery && scenery->GetTileBounds(lowColumn, highColumn, lowRow, highRow)) {
            x = lowColumn;
            y = lowRow;
        }
    }
    if (!OnGrid(x, y)) return false;
    const bool automatic = description && description->mUseAutomaticPlacement;
    if (!automatic) {
        // Centres the footprint on the cursor. With extents 0 to 2 the shift is 1, so a cursor on
        // column 10 starts the footprint at 9 and covers 9 to 11. Extents 0 to 3 also shift by 1,
        // as the division drops the half.
        x -= minX + (maxX - minX) / 2;
        y -= minY + (maxY - minY) / 2;
        // Checked again because the shift can leave the grid: a cursor on column 0 with a shift of
        // 1 gives -1.
        if (!OnGrid(x, y)) return false;
    }
    // Automatic placement searches up to 10 squares each way, at most 21 by 21; otherwise the one
    // square itself is tried.
    const int reach = automatic && !big ? 10 : 0;
    TWorldLayout& grid = GetWorldGrid();
    const int left = std::max(x - reach, 0), right = std::min(x + reach, grid.GetWidth() - 1);
    const int top = std::max(y - reach, 0), bottom = std::min(y + reach, grid.GetHeight() - 1);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (TestPlacement(column, row, set, true, true)) {
                x = column;
                y = row;
                return true;
            }
    // Also true when nothing fitted; x and y then hold the square the search started from. The
    // result says that there is a square to show, not that the object fits on it.
    return true;
}

// --- The per-frame work of the placing modes ---

void TWorldGuiController::UpdatePlacement(TPatternSet* set, bool allowPlanned) {
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    const TGameCamera& camera = GetCamera();
    // No ghost is shown while the camera is being moved or turned.
    if (!pattern || camera.GetMode() == TGameCamera::ModeMouseLook || camera.GetMode() == TGameCamera::ModeDragRotate ||
        camera.IsScrolling() || camera.IsRotating()) {
        RemoveGhost();
        return;
    }
    const TEntSceneryDescription* description = ResultDescription(pattern, 0, 0);
    const bool automaticRotation = description && description->mUseAutomaticRotation;
    int x = -1, y = -1;
    bool found = false, passed = false;
    // A description with automatic rotation tries up to four rotations and keeps the first that
    // fits, which a later placement then uses. Starting at 1 the tries are 1, 2, 3 and 0.
    for (int tries = automaticRotation ? 4 : 1; tries > 0 && !passed; --tries) {
        found = FindPlacementSquare(set, x, y);
        passed = found && TestPlacement(x, y, set, true, allowPlanned);
        if (!passed && automaticRotation) mRotation = (mRotation + 1) & 3;
    }
    // After four failures the rotation is back at its start, but x and y belong to the last one
    // tried, so the square is searched again.
    if (!passed && automaticRotation) found = FindPlacementSquare(set, x, y);
    PlaceGhost(set);
    // Starts from 3, nothing blocked, and the hotspot tests lower it: 2 for a blocked hotspot of
    // the new object, 1 when an object nearby loses its hotspots, 0 when the new object's own test
    // fails.
    mPlacementState = 3;
    const bool ownPassed = passed && TestOwnHotspots(x, y, set, true);
    if (!found) return;
    // Looked up again, since the loop above may have changed the rotation.
    pattern = set->FindPattern(mRotation);
    if (!pattern) return;
    TestExistingObjectHotspots(x, y, pattern, true);
    if (!HasSelectionManager()) return;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    pattern->GetExtents(minX, maxX, minY, maxY);
    int index = ownPassed ? 4 : 5;
    // The extents are inclusive, hence the added 1: 13 by 12 gives 156 squares and takes set 3.
    // This overrides the choice between 4 and 5.
    if (description && !description->mPlayerBuildable && (maxX - minX + 1) * (maxY - minY + 1) > 150) index = 3;
    TTileIndicatorSet& indicators = GetSelectionManager()->GetIndicatorSet(index);
    for (int row = 0; row < pattern->GetHeight(); ++row)
        for (int column = 0; column < pattern->GetWidth(); ++column)
            if (pattern->TestCellFlags(column, row, kFootprintCells) && OnGrid(x + column, y + row))
                indicators.AddTile(x + column, y + row);
}

// --- Hotspots ---

int TWorldGuiController::TestPlacementHotspots(int x, int y, TPatternSet* set) {
    mPlacementState = 3;
    TestOwnHotspots(x, y, set, false);
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    // Skipped when the object's own test already gave 0. If 2 was left and an object nearby is
    // blocked, the result becomes 1.
    if (mPlacementState > 1 && pattern) TestExistingObjectHotspots(x, y, pattern, false);
    return mPlacementState;
}

// Each hotspot of the new object must have a free tile in front of it:
// the footprint's own square is judged by its neighbour towards the
// hotspot, any other by itself.
bool TWorldGuiController::TestOwnHotspots(int x, int y, TPatternSet* set, bool showIndicators) {
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    auto* description = dynamic_cast<TEntObjectDescription*>(ResultDescription(pattern, 0, 0));
    // A result that is not an object has no hotspots to block, so it passes.
    if (!description || !HasWorldGrid()) return true;
    const TMatrix4 matrix = GetPlacementMatrix(x, y, set);
    TWorldLayout& grid = GetWorldGrid();
    // Without slots there is nothing to reach, so the object counts as free from the start.
    bool anyFree = description->GetSlotCount() == 0, requiredOk = true;
    for (int32_t slot = 0; slot < description->GetSlotCount(); ++slot) {
        const TInteractionDescription* interaction = description->GetInteraction(slot);
        THotspot* hotspot = description->FindHotspot(interaction->mHotspotName);
        // A slot whose hotspot or square cannot be found counts neither as free nor as blocked.
        if (!hotspot) continue;
        const TVector3 point = TransformPoint(hotspot->mPosition, matrix);
        TGridTile* square = PickedTile(point);
        if (!square) continue;
        int sx, sy;
        square->GetCoords(sx, sy);
        TGridTile* judged = square;
        if (InPatternCell(pattern, sx - x, sy - y) && description->mBlocksTiles) {
            // The hotspot's offset from the centre of its square tells which neighbour it faces.
            const float dx = point.x - square->mCentre.x, dy = point.y - square->mCentre.y;
            const int stepX = dx < 0.0f ? -1 : 1, stepY = dy < 0.0f ? -1 : 1;
            const bool alongX = std::fabs(dx) >= std::fabs(dy);
            // The axis with the larger offset is tried first, then the other. An offset of (0.8,
            // -0.3) tries the step (1, 0) and then (0, -1).
            const int order[2][2] = {{alongX ? stepX : 0, alongX ? 0 : stepY},
                                     {alongX ? 0 : stepX, alongX ? stepY : 0}};
            judged = nullptr;
            for (const auto& step : order) {
                // A neighbour under the same footprint is no way in. If both are covered, judged
                // stays null and the hotspot is blocked.
                if (InPatternCell(pattern, sx + step[0] - x, sy + step[1] - y)) continue;
                judged = grid.GetTile(sx + step[0], sy + step[1]);
                break;
            }
        }
        if (!judged || !judged->IsTraversable()) {
            // Lowers 3 to 2 and leaves a value that is already lower alone.
            if (mPlacementState == 3) mPlacementState = 2;
            if (interaction->mRequired) requiredOk = false;
            continue;
        }
        anyFree = true;
        if (!showIndicators || !HasSelectionManager()) continue;
        TVector3 at = judged->mCentre;
        // On a square with wall bits the marker is drawn 3 units higher.
        at.z += (judged->mFlags & kTileWallBits) ? 3.15f : 0.15f;
        const TVector3 forward = RotateDirection(HotspotForward(*hotspot), matrix);
        // Fallback heading, from the marker towards the object's origin, for when neither probe
        // below meets the footprint.
        TVector3 heading = TVector3(matrix.m[12], matrix.m[13], matrix.m[14]) - at;
        for (float sign : {1.0f, -1.0f}) {
            // Two units are one square. The probe goes forward first and then backward, and the
            // heading becomes the direction that leads into the footprint.
            TGridTile* ahead = PickedTile(at + forward * (2.0f * sign));
            int ax, ay;
            if (!ahead) continue;
            ahead->GetCoords(ax, ay);
            if (!InPatternCell(pattern, ax - x, ay - y)) continue;
            heading = forward * sign;
            break;
        }
        // Halving the octant gives a quarter, and adding 3 modulo 4 turns it back by one: octant 2
        // becomes 0 and octant 0 becomes 3.
        GetSelectionManager()->DrawHotspotIndicator(at, (DirectionToOctant(heading) / 2 + 3) % 4,
                                                    interaction->mRequired);
    }
    // Needs at least one free hotspot and no blocked one among the required.
    const bool ok = requiredOk && anyFree;
    if (!ok) mPlacementState = 0;
    return ok;
}

// The new footprint must leave the hotspots of the objects around it free.
bool TWorldGuiController::TestExistingObjectHotspots(int x, int y, const TTilePattern* pattern, bool highlight) {
    if (!pattern || !HasWorldGrid()) return true;
    TWorldLayout& grid = GetWorldGrid();
    std::vector<TEntObject*> objects;
    // The footprint plus a border of one square, kept on the grid: x at 10 and a width of 3 look
    // at columns 9 to 13. Objects standing wholly outside that area are not tested.
    const int left = std::max(x - 1, 0), right = std::min(x + pattern->GetWidth(), grid.GetWidth() - 1);
    const int top = std::max(y - 1, 0), bottom = std::min(y + pattern->GetHeight(), grid.GetHeight() - 1);
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            TGridTile* tile = grid.GetTile(column, row);
            auto* object = tile ? dynamic_cast<TEntObject*>(tile->mOccupant) : nullptr;
            // An object covers several tiles but must be judged once.
            if (object && std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
        }
    bool result = true;
    for (TEntObject* object : objects) {
        bool anyFree = false, anyBlocked = false, requiredBlocked = false;
        std::vector<TGridTile*> hotspotTiles;
        auto* description = dynamic_cast<TEntObjectDescription*>(object->GetDescription());
        const int32_t slots = description ? description->GetSlotCount() : 0;
        for (int32_t index = 0; index < slots; ++index) {
            TInteractionSlot* slot = object->GetInteractionSlot(index);
            TGridTile* tile = slot ? slot->GetHotspotTile(true) : nullptr;
            if (!tile) continue;
            hotspotTiles.push_back(tile);
            int column, row;
            tile->GetCoords(column, row);
            if (!InPatternCell(pattern, column - x, row - y)) {
                // Outside the new footprint the hotspot is as reachable as before, so it counts as
                // free without a test of its tile.
                anyFree = true;
                continue;
            }
            auto* covering = dynamic_cast<TEntObjectDescription*>(ResultDescription(pattern, column, row));
            // A covering object that does not block its tiles leaves the hotspot neither free nor
            // blocked.
            if (covering && !covering->mBlocksTiles) continue;
            anyBlocked = true;
            if (description->GetInteraction(index)->mRequired) requiredBlocked = true;
        }
        // An object passes while no required hotspot is covered and at least one stays free, or
        // none is covered at all. Two of three optional hotspots may be lost, but not all three.
        if (!requiredBlocked && (anyFree || !anyBlocked)) continue;
        // The minimum keeps a 0 from the object's own test.
        mPlacementState = std::min(mPlacementState, 1);
        result = false;
        if (!highlight || !HasSelectionManager()) continue;
        // Marks the free hotspots of the object along with the covered ones. The outer loop goes
        // on, so other objects that lose out are marked too.
        for (TGridTile* tile : hotspotTiles) {
            int column, row;
            tile->GetCoords(column, row);
            GetSelectionManager()->GetIndicatorSet(12).AddTile(column, row);
        }
    }
    return result;
}

void TWorldGuiController::PostPlacementEvent(TEntity* context) {
    static const TEventID* const events[3] = {&kAllCriticalHotspotsBlocked, &kExistingObjectBlocked,
                                              &kSomeHotspotsBlocked};
    // State 3 has no event here; PlaceCopy posts its success event itself.
    if (mPlacementState < 0 || mPlacementState > 2) return;
    PostGameEvent(TGameEvent(*events[mPlacementState], context, nullptr));
}

// --- The ghost ---

// Turned as the placed object will be: the same quarter-turn orientation
// the pattern gives the entity, through the entities' own conversion, so
// the ghost, its extra visual and the hotspot tests face where the object
// will face.
TMatrix4 TWorldGuiController::GetPlacementMatrix(int x, int y, TPatternSet* set) const {
    // Turns of 0, 90, 180 and 270 degrees about the vertical axis, by rotation. A quaternion holds
    // half the angle, and 0.70710677 is the sine and cosine of 45 degrees.
    static const TQuaternion kTurns[4] = {
        TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), TQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f),
        TQuaternion(0.0f, 0.0f, 0.0f, 1.0f), TQuaternion(-0.70710677f, 0.0f, 0.0f, 0.70710677f)};
    TMatrix4 matrix;
    kTurns[mRotation & 3].ToRotationMatrix(&matrix);
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    TGridTile* tile = HasWorldGrid() ? GetWorldGrid().GetTile(x, y) : nullptr;
    // Off the grid or without a pattern the matrix has the turn but is given no position.
    if (!pattern || !tile) return matrix;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    pattern->GetExtents(minX, maxX, minY, maxY);
    // The middle of the footprint, with 2 units to a square. Extents 0 to 2 lie 2 units from the
    // first tile's centre, on the middle tile; extents 0 to 1 lie 1 unit away, on the line between
    // the two.
    TVector3 at(((float(maxX - minX)) * 0.5f + float(minX)) * 2.0f + tile->mCentre.x,
                ((float(maxY - minY)) * 0.5f + float(minY)) * 2.0f + tile->mCentre.y, tile->mCentre.z);
    // The height comes from the tile below the middle where there is one, not from the corner
    // tile.
    if (TGridTile* under = PickedTile(at)) at.z = under->mCentre.z;
    at.z += 0.05f;
    matrix.SetTranslate(at);
    return matrix;
}

// The ghost is lit as the rooms are; an object's ghost also shows its extra
// visual (a camera's view cone) in the world.
void TWorldGuiController::SetGhostDescription(uint32_t descriptionID) {
    // The placing modes call this while the cursor moves; a ghost of the same description is kept
    // and not loaded again.
    if (descriptionID == mGhostDescriptionID && mGhost) return;
    RemoveGhost();
    TEntityDescription* description = FindEntityDescription(descriptionID);
    TEntityElementClump* ghost = description ? description->LoadModel(nullptr) : nullptr;
    // The old ghost is gone by now, so after a failed load there is none. Callers test mGhost
    // before they use it.
    if (!ghost) return;
    ghost->SetUserPointer(nullptr);
    ghost->SetWorldTrans(TMatrix4::StaticI);
    mGhost = ghost;
    mGhostDescriptionID = descriptionID;
    LightGhost();
    GetWorldGrid().AddToScene(ghost);
    if (auto* object = dynamic_cast<TEntObjectDescription*>(description)) {
        mGhostExtra = object->CreateAreaEffectVisual();
        if (mGhostExtra) mGhostExtra->Show(true);
    }
}

void TWorldGuiController::LightGhost() {
    TGameSession* session = GetGameSession();
    if (mGhost && session) mGhost->SetLighting(session->GetIndoorLighting());
}

void TWorldGuiController::MoveGhostToCursor(uint32_t descriptionID) {
    SetGhostDescription(descriptionID);
    if (!mGhost) return;
    const TVector3* point = UpdateCursorPick();
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    TMatrix4 matrix = TMatrix4::StaticI;
    // With no tile under the cursor the matrix stays the identity and the ghost stands at the
    // world's origin.
    if (tile) matrix.SetTranslate(tile->mCentre);
    mGhost->SetWorldTrans(matrix);
    LightGhost();
}

// The extra visual stands at the footprint's centre just above the floor
// and faces where the placed object will.
void TWorldGuiController::PlaceGhost(TPatternSet* set) {
    int x = -1, y = -1;
    // The result is not needed: without a valid square GetPlacementMatrix still returns the turn.
    FindPlacementSquare(set, x, y);
    TTilePattern* pattern = set ? set->FindPattern(mRotation) : nullptr;
    if (!pattern || pattern->GetResults().empty()) return;
    // A pattern may have several results; the first one stands for the whole.
    SetGhostDescription(pattern->GetResults().front());
    if (!mGhost) return;
    const TMatrix4 matrix = GetPlacementMatrix(x, y, set);
    mGhost->SetWorldTrans(matrix);
    LightGhost();
    if (!mGhostExtra) return;
    mGhostExtra->SetOrigin(TVector3(matrix[3][0], matrix[3][1], 0.1f));
    // Row 1 is the model's y axis in the world, the same axis that HotspotForward takes as
    // forward.
    TVector3 facing(matrix[1][0], matrix[1][1], 0.0f);
    // Scaled to length 1; a zero vector is left alone, as it would divide by zero.
    if (facing.GetLenSq() > 0.0f) facing = facing * (1.0f / facing.GetLen());
    mGhostExtra->SetFacing(facing);
    // Built last, once origin and facing are set.
    mGhostExtra->BuildFan();
}

void TWorldGuiController::RemoveGhost() {
    if (mGhost) {
        // Taken out of the scene before it is deleted, so that the scene keeps no pointer to it.
        GetWorldGrid().RemoveFromScene(mGhost);
        delete mGhost;
    }
    if (mGhostExtra) {
        mGhostExtra->Show(false);
        delete mGhostExtra;
    }
    // With the pointers cleared, a second call does nothing more. This matters because both a
    // mover's destructor and the state's Exit may remove the ghost.
    mGhost = nullptr;
    mGhostExtra = nullptr;
    mGhostDescriptionID = 0;
}

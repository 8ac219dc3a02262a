// Placing a newly bought object: its blueprint goes where its pattern fits
// (through the GUI controller's placement test, as the player's placement
// would) and a delivery crate waits at the delivery point for a minion to
// carry it there.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

constexpr uint32_t kDeliveryCrate = 10003;
constexpr uint32_t kCorridorDescription = 1000;
constexpr int32_t kAwaitingDeliveryStatus = 7;
constexpr int kRandomTries = 8;
constexpr int kBaseRoomTries = 10;
constexpr int kBestRating = 3;
constexpr int kNeighbourAccessLevel = 2;

// The rating of a placement that fits, 0 to 3 (3 best): the controller's
// hotspot test at the square, so that squares whose hotspots are free (and
// block no neighbour's) come first.
int PlacementRating(TWorldGuiController& controller, int column, int row, TPatternSet* set) {
    return controller.TestPlacementHotspots(column, row, set);
}

TPatternSet* PatternSetOf(uint32_t descriptionID) {
    auto* description = dynamic_cast<TEntSceneryDescription*>(FindEntityDescription(descriptionID));
    return description ? description->GetPatternSet() : nullptr;
}

// The room types a pattern set is restricted to. Pattern files name none,
// so every set may stand in any room whose tile set suits it.
std::vector<int> RoomTypesOf(const TPatternSet*) { return {}; }

bool SuitsTileSet(const TEntRoom* room, const TPatternSet* set) {
    return (room->IsIndoorTileSet() && set->IsIndoorTileSet()) || (room->IsOutdoorTileSet() && set->IsOutdoorTileSet());
}

// The crate that brings the placed object: at the delivery position, the
// neutral player's, naming the object and earmarked for it as a packed
// crate is (so it is no free crate, and a thief who takes it takes the
// object); the object, now the local player's, waits for it.
void CompletePlacement(TEntity* placed, const TVector3& delivery) {
    TGameSession* session = GetGameSession();
    auto* crate = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(kDeliveryCrate, NewEntityID()));
    if (crate) {
        crate->SetPosOrient(delivery, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
        crate->AddToGame(session ? session->GetNeutralPlayer() : nullptr);
        crate->SetItemData(int32_t(placed->GetEntityID()));
        crate->SetEarmarkedForEntityID(placed->GetEntityID());
    }
    placed->SetPlayer(session ? session->GetLocalPlayer() : nullptr);
    if (auto* object = dynamic_cast<TEntObject*>(placed)) {
        object->SetStatus(kAwaitingDeliveryStatus);
        object->SetMovePartner(crate);
        // A blueprint blocks nothing yet; its crate's arrival judges it again.
        object->UpdateBlockingPaths();
    }
}

// Places the set's pattern at the tile (the controller's rotation) and
// completes the placement; false when it does not fit or made nothing.
bool PlaceAndComplete(TWorldGuiController& controller, int column, int row, TPatternSet* set,
                      const TVector3& delivery) {
    if (!controller.TestPlacement(column, row, set, false)) return false;
    TEntity* placed = LastPlacedObject();
    if (!placed) return false;
    CompletePlacement(placed, delivery);
    return true;
}

bool Fits(TWorldGuiController& controller, int column, int row, TPatternSet* set, int minimumRating) {
    return controller.TestPlacement(column, row, set, true) &&
           PlacementRating(controller, column, row, set) >= minimumRating;
}

} // namespace

bool PlaceNewObjectAt(uint32_t descriptionID, const TVector3& delivery, const TVector3* preferred, int rotation) {
    TPatternSet* set = PatternSetOf(descriptionID);
    TWorldGuiController* controller = GetGameGuiController();
    if (!set || !controller || !HasWorldGrid()) return false;
    TWorldLayout& grid = GetWorldGrid();
    if (grid.GetWidth() <= 0 || grid.GetHeight() <= 0) return false;
    if (preferred) {
        const int column = std::clamp(grid.WorldXToColumn(preferred->x), 0, grid.GetWidth() - 1);
        const int row = std::clamp(grid.WorldYToRow(preferred->y), 0, grid.GetHeight() - 1);
        controller->SetPlacementRotation(rotation);
        if (PlaceAndComplete(*controller, column, row, set, delivery)) return true;
    }
    std::vector<TEntRoom*> candidates;
    const std::vector<int> types = RoomTypesOf(set);
    for (TEntRoom* room : GetAllRooms()) {
        if (room->IsDestroyed() || !SuitsTileSet(room, set)) continue;
        if (types.empty() || std::find(types.begin(), types.end(), room->GetRoomType()) != types.end())
            candidates.push_back(room);
    }
    for (TEntRoom* room : candidates)
        if (PlaceNewObjectInRoom(room, descriptionID, set, delivery)) return true;
    return false;
}

bool PlaceNewObjectInRoom(TEntRoom* room, uint32_t, TPatternSet* set, const TVector3& delivery) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!room || !set || !controller) return false;
    const std::vector<TGridTile*>& tiles = room->GetTiles();
    if (tiles.empty()) return false;
    int column = 0, row = 0;
    for (int attempt = 0; attempt < kRandomTries; ++attempt) {
        controller->SetPlacementRotation(int((GetGameRandom().iRand32() >> 14) & 3u));
        tiles[size_t(PickGameRandomIndex(int(tiles.size())))]->GetCoords(column, row);
        if (Fits(*controller, column, row, set, kBestRating))
            return PlaceAndComplete(*controller, column, row, set, delivery);
    }
    for (int minimum = kBestRating; minimum >= 0; --minimum)
        for (TGridTile* tile : tiles)
            for (int rotation = 0; rotation < 4; ++rotation) {
                const TTilePattern* pattern = set->FindPattern(rotation);
                if (!pattern) continue;
                int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
                pattern->GetExtents(minColumn, maxColumn, minRow, maxRow);
                tile->GetCoords(column, row);
                column -= minColumn;
                row -= minRow;
                controller->SetPlacementRotation(rotation);
                if (Fits(*controller, column, row, set, minimum))
                    return PlaceAndComplete(*controller, column, row, set, delivery);
            }
    return false;
}

bool PlaceNewObjectInBase(uint32_t descriptionID, const TVector3& delivery) {
    TPatternSet* set = PatternSetOf(descriptionID);
    if (!set) return false;
    TEntRoom* room = nullptr;
    if (!RoomTypesOf(set).empty())
        for (TEntRoom* candidate : GetAllRooms())
            if (!candidate->IsDestroyed() && candidate->GetDescription() &&
                candidate->GetDescription()->GetDescriptionID() == kCorridorDescription) {
                room = candidate;
                break;
            }
    if (!room) return PlaceNewObjectAt(descriptionID, delivery);
    for (int attempt = 0; attempt < kBaseRoomTries; ++attempt) {
        if (PlaceNewObjectInRoom(room, descriptionID, set, delivery)) return true;
        std::vector<TEntRoom*> neighbours;
        const std::vector<TGridArea*>& areas = room->GetSubRooms();
        if (areas.empty()) break;
        room->FindReachableNeighbourRooms(areas.front()->GetCentre(), neighbours, kNeighbourAccessLevel);
        if (neighbours.empty()) break;
        room = neighbours[size_t(PickGameRandomIndex(int(neighbours.size())))];
    }
    return false;
}

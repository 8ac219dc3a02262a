/*
 * Keeps the base's rooms as lists of grid tiles and holds them consistent while tiles, doors and
 * objects change. Refresh is the centre: it drops the old areas, picks a position, builds and
 * links new areas and sets up the light, and merging, splitting and tile removal call it. Tiles
 * point back to their room, and the areas feed the world layout's access sets, which must lose
 * them before they are freed. Demolition starts as a pending order, then strips the tiles and
 * retiles the ground. Load reads a room's record, and PostLoad refreshes the room.
 */
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/Room.h"

#include "DravexGame/Entities/Player.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/LightingManager.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <set>
#include <unordered_set>

// A percentage: Demolish pays back this share of the room's unit cost for each tile.
TCVar<int32_t> DeletedRoomCashBackRate("DeletedRoomCashBackRate", "", 90);
bool DF_ShowRooms = false;
bool DF_ShowSubrooms = false;

namespace {

// The two room display switches stay plain flags that the rooms read each
// frame; these console entries show and set them by the console's rules for
// true/false values.
class TRoomDisplaySwitch : public TCVarBase {
public:
    // The switch keeps a reference, so the flag must outlive it; both flags here are globals.
    TRoomDisplaySwitch(const char* name, const char* help, bool& flag) : TCVarBase(name, help), mFlag(flag) {}
    TText GetValue() const override { return TText(mFlag ? "true" : "false"); }
    void SetValue(const TText& text) override {
        int value;
        if (text.ReadNextNumber(&value, nullptr, 0)) {
            // The unsigned cast also turns negative numbers into large ones, so -1 is refused like
            // 2.
            if (static_cast<unsigned>(value) > 1) return Output(TText("It's only binary, damn you!"));
            mFlag = value == 1;
        } else if (text.Compare("true", false) == 0) {
            mFlag = true;
        } else if (text.Compare("false", false) == 0) {
            mFlag = false;
        } else {
            Output(TText("WTF?!"));
        }
    }

private:
    bool& mFlag;
};

TRoomDisplaySwitch ShowRoomsSwitch("DF_ShowRooms", "Enables display of information on rooms.", DF_ShowRooms);
TRoomDisplaySwitch ShowSubroomsSwitch("DF_ShowSubrooms", "Enables display of subrooms.", DF_ShowSubrooms);

// The room's tiles, or the sub-room under the cursor and red lines to the
// areas it links to at the active access level, go to the debug indicator
// set while the cursor lies on one of the room's tiles.
constexpr int kRoomDisplayIndicatorSet = 15;
constexpr uint32_t kSubroomLinkColour = 0xFFFF0000u;

void AddTilesToIndicators(const std::vector<TGridTile*>& tiles, TTileIndicatorSet& indicators) {
    for (const TGridTile* tile : tiles) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        indicators.AddTile(column, row);
    }
}

TVector3 Raised(const TVector3& centre) { return TVector3(centre.x, centre.y, centre.z + 1.0f); }

// Process calls this for each room, so a room draws only if it owns the tile under the cursor.
void ShowRoomUnderCursor(TEntRoom* room) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || !HasSelectionManager()) return;
    const TVector3* point = controller->UpdateCursorPick();
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    if (!tile || tile->mRoom != room) return;
    TTileIndicatorSet& indicators = GetSelectionManager()->GetIndicatorSet(kRoomDisplayIndicatorSet);
    if (DF_ShowRooms) AddTilesToIndicators(room->GetTiles(), indicators);
    TGridArea* area = tile->mArea;
    if (!DF_ShowSubrooms || !area) return;
    AddTilesToIndicators(area->mTiles, indicators);
    const int level = GetActiveAccessLevel();
    for (int i = 0; i < area->GetNeighbourCount(); ++i)
        if (const TGridArea* neighbour = area->GetNeighbourForAccessLevel(i, level))
            THWLine::DrawWorldSpaceLine(Raised(area->GetCentre()), Raised(neighbour->GetCentre()),
                                        TPackColour(kSubroomLinkColour));
}

constexpr uint32_t kDefaultRoomDescription = 1005;
constexpr uint32_t kDefaultUnminedDescription = 20000;
constexpr int kOutdoorBlockTiles = 8;
// Areas are cut from blocks of 16 x 16 world units (8 x 8 tiles).
constexpr int kAreaBlockUnits = 16;

// A local static is built on first use, so the table is ready whichever source file asks for it
// first.
std::vector<TEntRoom*>& RoomTable() {
    static std::vector<TEntRoom*> rooms;
    return rooms;
}

void TileCoords(const TGridTile* tile, int& column, int& row) { tile->GetCoords(column, row); }

// The four grid neighbours in the order rooms look at them: column - 1,
// column + 1, row - 1, row + 1.
template <class TVisit>
bool ForEachGridNeighbour(const TGridTile* tile, TVisit visit) {
    // The visitor returns true to stop the walk, which makes the function return true as well;
    // positions off the grid are passed over.
    TWorldLayout& grid = GetWorldGrid();
    int column, row;
    TileCoords(tile, column, row);
    const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& offset : offsets)
        if (TGridTile* n = grid.GetTile(column + offset[0], row + offset[1]))
            if (visit(n)) return true;
    return false;
}

uint32_t DeletionTagTexture() {
    static const uint32_t texture = TResource::StrToID("Indicator_Tag_Destroy_01.tga");
    return texture;
}

// A door still under construction counts as no door, since the finished flag is tested first.
TEntity* DoorOf(const TGridTile* tile) {
    return (tile->mFlags & TileFlagFinishedDoor) ? tile->GetOccupantOfType(ET_Door) : nullptr;
}

TPatternSet* FindPatternSetByName(const char* name) {
    uint32_t id = PatternNameToID(name);
    // Sets registered with the grid are preferred; the list of all sets is the fallback.
    if (TPatternSet* set = GetWorldGrid().FindPatternSet(id)) return set;
    for (TPatternSet* set : GetAllPatternSets())
        if (set->GetOwnID() == id) return set;
    return nullptr;
}

} // namespace

const std::vector<TEntRoom*>& GetAllRooms() { return RoomTable(); }

bool IsGameTearingDown() {
    // No configuration counts as not tearing down.
    TGameConfig* config = GetGameConfig();
    return config && config->GameTeardown;
}

TEntRoom::TEntRoom(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t id)
    : TEntBaseEntity(position, orientation, description, id) {
    RoomTable().push_back(this);
    MarkMiniMapRoomsChanged();
}

TEntRoom::~TEntRoom() {
    if (mLighting) mLighting->Delete();
    RemoveDeletionTag();
    DeleteSubRooms();
    SetTileSet(nullptr);
    auto& rooms = RoomTable();
    rooms.erase(std::remove(rooms.begin(), rooms.end(), this), rooms.end());
    MarkMiniMapRoomsChanged();
}

// The room holds one counted reference to its set. The new one is acquired before the old is
// released.
void TEntRoom::SetTileSet(TPatternSet* set) {
    if (set == mTileSet) return;
    if (set) set->AcquireRef();
    if (mTileSet) mTileSet->ReleaseRef();
    mTileSet = set;
}

TEntRoomDescription* TEntRoom::GetRoomDescription() const {
    TEntityDescription* description = GetDescription();
    return description && description->IsOfType(12) ? static_cast<TEntRoomDescription*>(description) : nullptr;
}

int TEntRoom::GetRoomType() const {
    TEntRoomDescription* description = GetRoomDescription();
    return description ? description->mRoomType : RoomUnknown;
}

// This is the set of the state the ground returns to, not the room's own, which is mTileSet.
TPatternSet* TEntRoom::GetPatternSet() { return mUnminedState ? mUnminedState->GetPatternSet() : nullptr; }

// Judged by the description's pattern set, not by mTileSet. Without a description or a set both
// this and the outdoor test are false, so one is not the opposite of the other.
bool TEntRoom::IsIndoorTileSet() const {
    TEntRoomDescription* description = GetRoomDescription();
    TPatternSet* set = description ? description->GetPatternSet() : nullptr;
    return set && set->IsIndoorTileSet();
}

bool TEntRoom::IsOutdoorTileSet() const {
    TEntRoomDescription* description = GetRoomDescription();
    TPatternSet* set = description ? description->GetPatternSet() : nullptr;
    return set && set->IsOutdoorTileSet();
}

// --- Membership ---

void TEntRoom::AddTile(TGridTile* tile) {
    // The former room's list is left as it is; MergeWithNeighbours relies on that to find who
    // holds an absorbed room's tiles.
    tile->SetRoom(this);
    mTiles.push_back(tile);
}

void TEntRoom::RemoveTile(TGridTile* tile) {
    auto found = std::find(mTiles.begin(), mTiles.end(), tile);
    // A tile missing from the list still has its room cleared and the room refreshed.
    if (found != mTiles.end()) mTiles.erase(found);
    tile->SetRoom(nullptr);
    // Losing the last tile destroys the room, so callers that go on using it must hold a
    // reference, as Demolish does.
    if (mTiles.empty())
        Destroy();
    else
        Refresh(true);
}

// The tile list must not be empty, as its first tile supplies the pattern set. Returns null if the
// description does not make a room, or if another room absorbed the new one during its merge.
TEntRoom* CreateRoomFromTiles(const std::vector<TGridTile*>& tiles, uint32_t descriptionID, TPlayer* player,
                              TEntSceneryDescription* constructedFrom) {
    TEntity* entity =
        CreateEntity(descriptionID, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    TEntRoom* room = dynamic_cast<TEntRoom*>(entity);
    if (!room) {
        if (entity) entity->Destroy();
        return nullptr;
    }
    // Held through its merge: a retile nested in it may let another room
    // absorb this one.
    room->AddRef();
    room->AddToGame(player);
    room->SetTileSet(tiles.front()->GetPatternSet());
    if (constructedFrom) room->mUnminedState = constructedFrom->GetConstructedFrom();
    for (TGridTile* tile : tiles) room->AddTile(tile);
    room->Refresh(true);
    room->MergeWithNeighbours();
    GetWorldGrid().RebuildAccessSets();
    // Read before Release, which may free the room.
    const bool absorbed = room->IsDestroyed();
    room->Release();
    return absorbed ? nullptr : room;
}

void AssignFreeTilesToDefaultRooms() {
    if (IsGameTearingDown()) return;
    TWorldLayout& grid = GetWorldGrid();
    for (int row = 0; row < grid.GetHeight(); ++row) {
        for (int column = 0; column < grid.GetWidth(); ++column) {
            TGridTile* tile = grid.GetTile(column, row);
            // CreateRoomFromTiles also merges, so a tile taken up by an earlier tile's room is
            // skipped here, and neighbouring free tiles end up together where the merge rules
            // allow.
            if (tile->mRoom || !tile->IsWalkable() || (tile->mFlags & TileFlagPlannedSite)) continue;
            CreateRoomFromTiles({tile}, kDefaultRoomDescription, GetGameSession()->GetNeutralPlayer(), nullptr);
        }
        PumpLoadingScreen();
    }
}

TPatternSet* GetRoomPatternSet(const TEntRoom* room) { return room ? room->GetTileSet() : nullptr; }

uint32_t GetRoomTileSetID(const TEntity* roomOrSite) {
    const TEntRoom* room = dynamic_cast<const TEntRoom*>(roomOrSite);
    return room && room->GetTileSet() ? room->GetTileSet()->GetOwnID() : 0;
}

void RemoveTileFromRoom(TEntRoom* room, TGridTile* tile) {
    if (room)
        room->RemoveTile(tile);
    else if (tile)
        tile->SetRoom(nullptr);
}

void NotifyRoomObjectPlaced(TEntRoom* room, TEntity* entity) {
    if (room) room->OnObjectPlaced(entity);
}

// --- Merging and splitting ---

bool TEntRoom::CanAbsorbTile(const TGridTile* tile, const TGridTile* n) const {
    if (!mTileSet || n->mRoom == this || n->GetPatternSet() != mTileSet) return false;
    const bool tileDoor = (tile->mFlags & TileFlagFinishedDoor) != 0, nDoor = (n->mFlags & TileFlagFinishedDoor) != 0;
    // Indoors the neighbour must already belong to a room, and a door tile joins only with another
    // door tile.
    if (!mTileSet->IsOutdoorTileSet()) return n->mRoom && tileDoor == nDoor;
    if (!n->IsWalkable()) return false;
    // Outdoors a door keeps to tiles with its own occupant.
    if (tileDoor || nDoor) return tile->mOccupant == n->mOccupant;
    int column, row, nColumn, nRow;
    TileCoords(tile, column, row);
    TileCoords(n, nColumn, nRow);
    // Outdoor rooms stay within fixed 8 x 8 blocks of the grid: columns 8 and 15 both give 1 and
    // may join, while 7 gives 0 and may not join 8.
    return column / kOutdoorBlockTiles == nColumn / kOutdoorBlockTiles &&
           row / kOutdoorBlockTiles == nRow / kOutdoorBlockTiles;
}

namespace {

// The live room other than the given one that holds its first tile.
TEntRoom* HolderOfTilesOf(const TEntRoom* room) {
    // An absorbed room still lists its tiles, and the first one's own pointer tells which room
    // took them.
    TEntRoom* holder = room->GetTiles().empty() ? nullptr : room->GetTiles().front()->mRoom;
    return holder && holder != room && !holder->IsDestroyed() ? holder : nullptr;
}

} // namespace

// The room and the rooms it takes are held for the merge: destroying a
// piece that no longer fits retiles, and another room's merge nested in
// that retile may absorb this one, which then stops at once.
void TEntRoom::MergeWithNeighbours() {
    AddRef();
    bool merged = false;
    // Each round takes what it can, settles the absorbed rooms and refreshes; rounds repeat until
    // one takes nothing, as new tiles bring new neighbours.
    for (bool changed = true; changed && !IsDestroyed();) {
        changed = false;
        std::vector<TEntRoom*> absorbed;
        // AddTile appends to mTiles inside this loop, so it goes by index, and tiles joined in
        // this round are visited too.
        for (size_t i = 0; i < mTiles.size() && !IsDestroyed(); ++i) {
            TGridTile* tile = mTiles[i];
            bool took = ForEachGridNeighbour(tile, [&](TGridTile* n) {
                if (!CanAbsorbTile(tile, n)) return false;
                if (TEntRoom* other = n->mRoom) {
                    if (std::find(absorbed.begin(), absorbed.end(), other) == absorbed.end()) {
                        other->AddRef();
                        absorbed.push_back(other);
                        // Its objects come back on before its tiles leave it.
                        other->SetDeletionPending(false);
                    }
                    std::vector<TGridTile*> taken = other->mTiles;
                    for (TGridTile* t : taken) AddTile(t);
                } else {
                    AddTile(n);
                }
                // Stops at the first tile taken, so each tile takes at most one neighbour a round;
                // changed then asks for another round.
                return true;
            });
            if (!took) continue;
            changed = true;
            // Pieces standing between the joined tiles may no longer fit their patterns.
            // Destroying one can retile, which is why IsDestroyed is tested again.
            for (TGridTile* n : tile->mNeighbours)
                if (n) n->DestroyUnfittingScenery();
        }
        const bool stopped = IsDestroyed();
        for (auto it = absorbed.rbegin(); it != absorbed.rend(); ++it) {
            TEntRoom* taken = *it;
            // Stopped, the rooms this one took still go: their tiles went on
            // with it to the room that took it.
            if (!taken->IsDestroyed()) {
                taken->OnAbsorbedInto(stopped ? HolderOfTilesOf(taken) : this);
                taken->Destroy();
            }
            taken->Release();
        }
        if (stopped) break;
        merged = merged || changed;
        for (TGridTile* tile : mTiles) tile->SetRoom(this);
        // CreateRoomFromTiles and RefreshRoomsInArea rebuild the access sets after the merge, so
        // this refresh does not.
        Refresh(false);
    }
    // The objects that joined work as this room's staffing says.
    if (merged && !IsDestroyed()) UpdateSlaveObjects();
    Release();
}

void TEntRoom::CollectConnectedTiles(TGridTile* start, std::vector<TGridTile*>& component,
                                     const std::vector<TGridTile*>& excluded) const {
    // Spreads over the room's tiles with a stack. A door can be entered from an ordinary tile but
    // does not lead on to its far side: in a row of A, door and B, a start at A finds A and the
    // door, and B is left for another part.
    std::unordered_set<const TGridTile*> taken{start};
    std::unordered_set<const TGridTile*> barred(excluded.begin(), excluded.end());
    std::vector<TGridTile*> stack{start};
    component.push_back(start);
    bool pure = (start->mFlags & TileFlagFinishedDoor) != 0;
    while (!stack.empty()) {
        TGridTile* tile = stack.back();
        stack.pop_back();
        TEntity* door = DoorOf(tile);
        ForEachGridNeighbour(tile, [&](TGridTile* n) {
            TEntity* nDoor = DoorOf(n);
            if (!(door == nullptr || nDoor == door || pure)) return false;
            if (n->mRoom != tile->mRoom || barred.count(n) || taken.count(n)) return false;
            taken.insert(n);
            component.push_back(n);
            stack.push_back(n);
            // A start on a door may leave it, but the first step off clears pure, so the door does
            // not join both its sides.
            pure = pure && nDoor == door;
            return false;
        });
    }
}

void TEntRoom::SplitDisconnected() {
    std::vector<std::vector<TGridTile*>> components;
    std::vector<TGridTile*> excluded;
    std::unordered_set<const TGridTile*> placed;
    for (TGridTile* tile : mTiles) {
        if (placed.size() >= mTiles.size()) break;
        if (placed.count(tile)) continue;
        std::vector<TGridTile*> component;
        CollectConnectedTiles(tile, component, excluded);
        for (TGridTile* t : component) {
            placed.insert(t);
            // Door tiles placed once are barred from later parts, which could otherwise enter them
            // again from the other side.
            if (t->mFlags & TileFlagFinishedDoor) excluded.push_back(t);
        }
        components.push_back(std::move(component));
    }
    // A room left whole keeps its tiles in their order: its position was
    // chosen among them in that order, and the save writes them so for
    // the load's refresh to choose again.
    if (components.size() < 2) return;
    // The last part stays in this room and the others get new ones: with three parts, number 2
    // stays and 1 and 0 move out.
    mTiles = components.back();
    std::vector<TEntRoom*> made;
    for (int i = static_cast<int>(components.size()) - 2; i >= 0; --i) {
        TEntity* entity =
            CreateEntity(GetDescription()->GetDescriptionID(), GetPosition(), GetOrientation(), NewEntityID());
        TEntRoom* room = dynamic_cast<TEntRoom*>(entity);
        if (!room) continue;
        room->AddToGame(GetPlayer());
        room->SetTileSet(mTileSet);
        if (mUnminedState && mUnminedState->GetConstructedFrom())
            room->mUnminedState = mUnminedState->GetConstructedFrom();
        room->mTiles = components[size_t(i)];
        // A part cut off keeps the room's staff setting.
        room->mStaffing.ReadSaved(GetStaffCount(), IsStaffed());
        made.push_back(room);
    }
    // All the tiles point to their final rooms before the first Refresh, since building links and
    // areas reads the rooms of tiles in the other parts as well.
    for (TEntRoom* room : made)
        for (TGridTile* tile : room->mTiles) tile->SetRoom(room);
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Refresh(false);
    // The part that stays gives up the areas, position and light of the
    // parts that left at once: its areas would still hold their tiles.
    if (components.size() > 1) Refresh(false);
    // Each part's objects work as its own staffing says.
    for (TEntRoom* room : made) room->UpdateSlaveObjects();
    if (components.size() > 1) UpdateSlaveObjects();
}

// --- Refresh and areas ---

void TEntRoom::DeleteSubRooms() {
    if (mSubRooms.empty()) return;
    TWorldLayout& grid = GetWorldGrid();
    // The access sets and the characters are told while the areas still exist; only then are they
    // freed.
    grid.RemoveFromAccessSets(mSubRooms);
    grid.NotifyCharactersInAreas(mSubRooms);
    while (!mSubRooms.empty()) {
        delete mSubRooms.back();
        mSubRooms.pop_back();
    }
}

// Rebuilds what is derived from mTiles. Callers that refresh several rooms pass false and rebuild
// the access sets once at the end.
void TEntRoom::Refresh(bool rebuildAccess) {
    if (IsDestroyed()) return;
    DeleteSubRooms();
    if (!mTiles.empty()) {
        TVector3 sum(0.0f, 0.0f, 0.0f);
        for (const TGridTile* tile : mTiles) {
            sum.x += tile->mCentre.x;
            sum.y += tile->mCentre.y;
            sum.z += tile->mCentre.z;
        }
        float scale = 1.0f / float(mTiles.size());
        TVector3 centroid(sum.x * scale, sum.y * scale, sum.z * scale);
        // The centroid of an L-shaped room can lie outside it, so the room stands on the centre of
        // the tile nearest to it.
        TGridTile* nearest = FindTileNearest(mTiles, centroid.x, centroid.y);
        SetPosition(nearest ? nearest->mCentre : centroid);
    }
    BuildSubRooms();
    if (rebuildAccess) GetWorldGrid().RebuildAccessSets();
    SetUpLighting();
    // A merged or split room keeps the explored tiles of the rooms it came
    // from: the groups that explored them know it without waiting for a load.
    // While a layout is read the memories are not resolved yet; the load
    // refreshes them at its end.
    if (!GetWorldGrid().IsLoading()) TEntAgentGroup::AddRoomToExplorerMemories(this);
}

void TEntRoom::SetUpLighting() {
    if (!mLighting) {
        // A room without a tile set or with an outdoor one gets no light. Once made, the light is
        // kept and set up anew on each refresh.
        if (!mTileSet || IsOutdoorTileSet()) return;
        mLighting = new TRoomLighting;
        // Process updates the light, so the room joins the process list when it gets one.
        LinkProcessList(this);
    }
    TString name;
    name.SPrintf("room %u (%s)", unsigned(GetEntityID()),
                 GetDescription() ? GetDescription()->GetObjectName().GetData() : "no description");
    mLighting->SetLogName(name);
    // The bounds start turned inside out, so the first tile sets both.
    TVector3 sum(0.0f, 0.0f, 0.0f), min(FLT_MAX, FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const TGridTile* tile : mTiles) {
        sum.SetAdd(sum, tile->mCentre);
        min.Min(tile->mCentre);
        max.Max(tile->mCentre);
    }
    if (!mTiles.empty()) sum.SetMul(sum, 1.0f / float(mTiles.size()));
    TEntRoomDescription* description = GetRoomDescription();
    mLighting->Setup(sum, min, max, description ? description->mLightColourData : nullptr);
    std::vector<TEntity*> lit;
    // Collected first, so that setting lights and transforms does not happen while the table is
    // being walked.
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity == this || entity->IsDestroyed() || !entity->GetDescription()) return;
        TGridTile* tile = WorldToTile(entity->GetPosition());
        if (tile && tile->mRoom == this) lit.push_back(entity);
    });
    for (TEntity* entity : lit) {
        // An entity whose description names another lighting keeps it, but has its transform
        // updated all the same.
        if (entity->GetDescription()->GetLighting() == TLightingKeys::Default) entity->SetLighting(mLighting, false);
        entity->UpdateTransform();
    }
    // A door may stand on the room's edge without being on its tiles.
    std::vector<TEntDoor*> doors;
    TEntDoor::GetDoorTable().ForEach([&](TEntDoor* door) { doors.push_back(door); });
    for (TEntDoor* door : doors) door->UpdateTransform();
}

void TEntRoom::Process() {
    TEntBaseEntity::Process();
    if (mLighting) {
        if (GetRoomType() == RoomCorridor) mLighting->StampFrame();
        mLighting->Update();
    }
    if (DF_ShowRooms || DF_ShowSubrooms) ShowRoomUnderCursor(this);
}

void TEntRoom::BuildSubRooms() {
    // The areas follow the links, and the links the rooms: links left stale
    // by room changes are made first, and the other rooms whose links that
    // changed build their areas again after this one's.
    TWorldLayout& grid = GetWorldGrid();
    const std::set<uint32_t> relinked = grid.RelinkChangedRoomBorders();
    BuildAreasOfTiles();
    grid.RefreshRelinkedRooms(relinked, this);
}

void TEntRoom::BuildAreasOfTiles() {
    TWorldLayout& grid = GetWorldGrid();
    // The old areas are gone by now, so the tiles must not point to them, and the tests for a set
    // area below rely on null.
    for (TGridTile* tile : mTiles) tile->SetArea(nullptr);
    std::vector<TEntity*> doors;
    // Doors come first: their tiles then already have an area and are left out of the blocks,
    // which take the room's own access level.
    grid.FindEntitiesOnTileList(mTiles, ET_Door, doors);
    for (TEntity* door : doors) {
        std::vector<TGridTile*> own;
        for (TGridTile* tile : CoveredTiles(door))
            if (tile->mRoom == this) own.push_back(tile);
        // The door's tiles take the access level the door gives them.
        auto* real = dynamic_cast<TEntDoor*>(door);
        if (!own.empty()) BuildAreas(own, real ? real->GetEffectiveAccessLevel() : 0);
    }
    if (mTiles.empty()) return;
    TVector3 min, max;
    GetTileCentreBounds(mTiles, min, max);
    // Tile centres from 1 to 15 span 14 units and give one block; from 1 to 17 they span 16 and
    // give two.
    const int nx = static_cast<int>(max.x - min.x) / kAreaBlockUnits + 1;
    const int ny = static_cast<int>(max.y - min.y) / kAreaBlockUnits + 1;
    const int baseX = static_cast<int>(min.x), baseY = static_cast<int>(min.y);
    for (int bx = 0; bx < nx; ++bx)
        for (int by = 0; by < ny; ++by) {
            std::vector<TGridTile*> block;
            // Steps of 2 units test each tile of the block once. Blocks are counted from the
            // room's lowest tile centre, not from the grid's origin.
            for (int dx = 0; dx < kAreaBlockUnits; dx += 2)
                for (int dy = 0; dy < kAreaBlockUnits; dy += 2) {
                    TVector3 at(float(bx * kAreaBlockUnits + dx + baseX), float(by * kAreaBlockUnits + dy + baseY),
                                0.0f);
                    TGridTile* tile = WorldToTile(at);
                    if (tile && tile->mRoom == this && !tile->mArea) block.push_back(tile);
                }
            if (!block.empty()) BuildAreas(block, mAccessLevel);
        }
    LinkAreas();
}

// Uses up the list it is given. Each tile joins the area of a linked neighbour or starts a new
// one, so several areas may grow towards each other until MergeAreas joins them.
void TEntRoom::BuildAreas(std::vector<TGridTile*>& tiles, int accessLevel) {
    std::vector<TGridArea*> made;
    while (!tiles.empty()) {
        TGridTile* tile = tiles.back();
        tiles.pop_back();
        // Solid and object-blocked tiles stay without an area.
        if (tile->IsSolid() || tile->IsBlockedByObject()) continue;
        TGridArea* area = nullptr;
        for (TGridTile* n : tile->mNeighbours) {
            if (!n || n->mRoom != this || !n->mArea) continue;
            // A finished door never shares an area with tiles outside it.
            if (((tile->mFlags | n->mFlags) & TileFlagFinishedDoor) && tile->mOccupant != n->mOccupant) continue;
            // The area may come from an earlier block, in which case it grows past its block and
            // keeps the access level it was made with.
            area = n->mArea;
            break;
        }
        if (!area) {
            area = new TGridArea(this);
            area->mAccessLevel = accessLevel;
            made.push_back(area);
        }
        area->AddTile(tile);
    }
    // Only areas made in this call are merged; contact with earlier ones becomes a link in
    // LinkAreas.
    MergeAreas(made);
    mSubRooms.insert(mSubRooms.end(), made.begin(), made.end());
}

TGridArea* TEntRoom::FindAdjacentArea(TGridArea* area, const std::vector<TGridArea*>& areas) const {
    for (TGridTile* tile : area->mTiles)
        for (TGridTile* n : tile->mNeighbours) {
            if (!n || !n->mArea || n->mArea == area || n->mRoom != this) continue;
            if (std::find(areas.begin(), areas.end(), n->mArea) != areas.end()) return n->mArea;
        }
    return nullptr;
}

void TEntRoom::MergeAreas(std::vector<TGridArea*>& areas) {
    if (areas.size() < 2) return;
    // The erase invalidates the loop over areas, so each merge breaks out and starts again, until
    // a full pass finds no pair that touches.
    for (bool merged = true; merged;) {
        merged = false;
        for (TGridArea* area : areas) {
            TGridArea* other = FindAdjacentArea(area, areas);
            if (!other) continue;
            std::vector<TGridTile*> tiles;
            // Moved out first, so other holds no tiles when it is deleted.
            tiles.swap(other->mTiles);
            area->AddTiles(tiles);
            areas.erase(std::find(areas.begin(), areas.end(), other));
            delete other;
            merged = true;
            break;
        }
    }
}

void TEntRoom::LinkAreas() {
    for (TGridArea* area : mSubRooms) {
        for (TGridTile* tile : area->mTiles)
            for (TGridTile* n : tile->mNeighbours) {
                // Other rooms' areas are linked too, and both sides get the link, as the other
                // room may not be refreshed now.
                if (!n || !n->mArea || n->mArea == area) continue;
                if (!area->IsNeighbour(n->mArea)) area->AddNeighbour(n->mArea);
                if (!n->mArea->IsNeighbour(area)) n->mArea->AddNeighbour(area);
            }
        if (area->mTiles.empty()) continue;
        float sumX = 0.0f, sumY = 0.0f;
        for (const TGridTile* tile : area->mTiles) {
            sumX += tile->mCentre.x;
            sumY += tile->mCentre.y;
        }
        float scale = 1.0f / float(area->mTiles.size());
        // As with the room's position, the centre is that of a tile in the area, so it is a place
        // on the area even if the shape is bent.
        if (TGridTile* centre = FindTileNearest(area->mTiles, sumX * scale, sumY * scale))
            area->mCentre = centre->mCentre;
    }
}

// --- Queries ---

bool TEntRoom::HasOpenTile() const {
    TWorldLayout& grid = GetWorldGrid();
    for (TGridTile* tile : mTiles) {
        if (!tile->IsSolid()) return true;
        for (int d = 0; d < 8; d += 2) {
            // A room of solid tiles still counts as open if a tile beside it is open.
            TGridTile* n = grid.GetNeighbourTile(tile, d);
            if (n && !n->IsSolid()) return true;
        }
    }
    return false;
}

void TEntRoom::GetBorderTiles(std::vector<TGridTile*>& list) const {
    for (TGridTile* tile : mTiles)
        for (int d = 0; d < 8; d += 2) {
            TGridTile* n = tile->GetNeighbour(d);
            // No duplicate test is made: an outside tile that touches two tiles of the room is
            // listed twice.
            if (n && n->mRoom != this) list.push_back(n);
        }
}

TEntSceneryDescription* TEntRoom::GetUnminedStateDescription() const {
    // A known state is returned as it is; without one and without a tile set the result is null.
    if (mUnminedState || !mTileSet) return mUnminedState;
    TEntSceneryDescription* candidate = nullptr;
    std::vector<uint32_t> friends = mTileSet->GetFriends();
    friends.insert(friends.end(), mTileSet->GetBestFriends().begin(), mTileSet->GetBestFriends().end());
    for (uint32_t id : friends) {
        TPatternSet* set = GetWorldGrid().FindPatternSet(id);
        if (!set) continue;
        for (TTilePattern* pattern : set->GetPatterns()) {
            TEntSceneryDescription* d = FindSceneryDescription(pattern->GetResultForTile(0, 0));
            // The search goes on after a match, so the last walled piece found decides, and best
            // friends come after friends.
            if (d && (d->mHasInternalWalls || d->mHasExternalWalls)) candidate = d->GetConstructedFrom();
        }
    }
    return candidate;
}

TGridTile* TEntRoom::StartTileFor(const TVector3& position) const {
    TGridTile* tile = WorldToTile(position);
    // A solid tile has no area, so a tile beside it is asked for instead; the result may be null.
    if (tile && tile->IsSolid()) tile = tile->FindAdjacentTileTowards(position, 0);
    return tile;
}

void TEntRoom::FindReachableNeighbourAreas(const TVector3& position, std::vector<TGridArea*>& out, int level) const {
    TGridTile* start = StartTileFor(position);
    if (!start) return;
    TGridArea* startArea = start->mArea;
    for (TGridArea* area : mSubRooms)
        for (int i = 0; i < area->GetNeighbourCount(); ++i) {
            TGridArea* n = area->GetNeighbourForAccessLevel(i, level);
            // Kept are areas of other rooms that link to this one at the given level and can be
            // reached from the starting area.
            if (!n || n->GetRoom() == area->GetRoom() || !n->IsReachable(startArea, level)) continue;
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        }
}

namespace {

void AppendRooms(const std::vector<TGridArea*>& areas, std::vector<TEntRoom*>& out) {
    for (TGridArea* area : areas)
        if (std::find(out.begin(), out.end(), area->GetRoom()) == out.end()) out.push_back(area->GetRoom());
}

} // namespace

void TEntRoom::FindReachableNeighbourRooms(const TVector3& position, std::vector<TEntRoom*>& out, int level) const {
    std::vector<TGridArea*> areas;
    FindReachableNeighbourAreas(position, areas, level);
    AppendRooms(areas, out);
}

// --- Demolition ---

bool TEntRoom::IsSafeToDelete() const {
    if (GetRoomType() == RoomHangarCatwalk) return false;
    for (TGridTile* tile : mTiles) {
        TEntity* occupant = tile->mOccupant;
        if (!occupant || !occupant->GetDescription()) continue;
        if (auto* rack = dynamic_cast<TEntFreezerRack*>(occupant)) {
            // An empty rack is passed without the general test for what the player may destroy.
            if (!rack->IsEmpty()) return false;
            continue;
        }
        // A gold stack does not block the deletion even where CanPlayerDestroy refuses it.
        if (!CanPlayerDestroy(occupant) && !occupant->GetDescription()->IsOfType(ET_GoldStack)) return false;
    }
    if (!AreItemsSafeToDelete()) return false;
    // The money must still have a way from a strong room to a depot.
    return IsAnyStrongRoomLinkedToDepot(mSubRooms);
}

// The items on the room may all go unless one must not be destroyed, or the
// room holds every one the owner has of a kind that must keep one.
bool TEntRoom::AreItemsSafeToDelete() const {
    std::vector<TEntity*> items;
    GetWorldGrid().FindEntitiesOnTileList(mTiles, ET_Item, items);
    std::map<uint32_t, std::pair<TEntity*, int32_t>> lastOnes;
    for (TEntity* entity : items) {
        auto* item = dynamic_cast<TEntItem*>(entity);
        if (!item) continue;
        if (item->IsActive() && !item->CanBeDeleted()) return false;
        auto* description = dynamic_cast<TEntBuildingBlockDescription*>(item->GetDescription());
        if (!description || description->mCanDeleteLast) continue;
        auto& entry = lastOnes[description->GetDescriptionID()];
        entry.first = item;
        // Counts this room's items of the kind, and one of them is kept to find the owner.
        ++entry.second;
    }
    for (const auto& [id, entry] : lastOnes) {
        TPlayer* owner = entry.first->GetPlayer();
        // With two of a kind here, an owner's count of two refuses the deletion and a count of
        // three allows it.
        if (owner && owner->GetTypeCounts().GetCountByDescriptionID(id) == entry.second) return false;
    }
    return true;
}

void TEntRoom::SetDeletionPending(bool pending) {
    if (pending != mDeletionPending && pending) {
        mDeletionPending = true;
        // Ten per tile, so a room of 12 tiles costs 120.
        mDeletionCost = 10 * static_cast<int32_t>(mTiles.size());
        // A worker fills the room in; without an order manager nobody does.
        if (GetMinionOrderManager()) mDeletionOrderID = uint32_t((new TDeleteRoomOrder(this))->GetOrderID());
        ShowDeletionTag();
        PostGameEvent(TGameEvent(EVENT_ROOM_DEMOLITION_ORDERED, this, nullptr));
    } else if (pending != mDeletionPending) {
        mDeletionPending = false;
        // The flag is already down when Cancel runs, so a nested call with false skips this
        // branch.
        CancelDeletionOrder();
        RemoveDeletionTag();
        if (IsActive()) {
            // What the order switched off comes back; slaves follow below.
            std::vector<TEntity*> objects;
            GetWorldGrid().FindEntitiesOnTileList(mTiles, ET_Object, objects);
            for (TEntity* entity : objects) {
                auto* object = dynamic_cast<TEntObject*>(entity);
                const TEntObjectDescription* d = object ? object->GetObjectDescription() : nullptr;
                if (object && object->IsActive() && object->GetStatus() == 1 && !(d && d->mIsSlave))
                    object->SetStatus(0);
            }
        }
    }
    // Runs even if the flag did not change, so a repeated call still puts the slave objects right.
    UpdateSlaveObjects();
}

void TEntRoom::ShowDeletionTag() {
    if (mDeletionTag) return;
    mDeletionTag = new TTagIcon(this, DeletionTagTexture());
    mDeletionTag->SetTexture(DeletionTagTexture());
}

void TEntRoom::RemoveDeletionTag() {
    if (!mDeletionTag) return;
    mDeletionTag->Stop();
    mDeletionTag->Release();
    mDeletionTag = nullptr;
}

void TEntRoom::BoostOrder() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    // Zero means no order; an order already gone from the manager is skipped below.
    if (!manager || !mDeletionPending || !mDeletionOrderID) return;
    if (TMinionOrder* order = manager->FindOrder(int32_t(mDeletionOrderID))) manager->BoostOrder(order);
}

// --- Staff ---

void TRoomStaffing::SetStaffCount(int32_t count) {
    // Stored first, because the update reads the new staffing.
    mStaffCount = count;
    mRoom->UpdateSlaveObjects();
}

void TRoomStaffing::SetStaffed(bool staffed) {
    mStaffed = staffed;
    mRoom->UpdateSlaveObjects();
}

void TEntRoom::UpdateSlaveObjects() {
    // Slave objects work only in a staffed room that is not due for deletion.
    const bool working = IsStaffed() && !mDeletionPending;
    // A status change may retile; the walk keeps to the tiles it started on.
    std::vector<TGridTile*> tiles = mTiles;
    for (TGridTile* tile : tiles) {
        auto* object = dynamic_cast<TEntObject*>(tile->GetOccupantOfType(ET_Object));
        const TEntObjectDescription* d = object ? object->GetObjectDescription() : nullptr;
        if (!d) continue;
        if (d->mIsMaster) {
            // The object's own status change re-applies the staff count.
            if (object->GetStatus() == 0) object->SetStatus(0);
            continue;
        }
        // An object over several tiles is handled once, at its first covered tile: a 2 x 2 one is
        // passed over on the other three.
        if (!d->mIsSlave || object->GetCoveredTiles().empty() || object->GetCoveredTiles().front() != tile) continue;
        // Only statuses 0 and 1 are exchanged; an object in another status is left alone.
        if (working && object->GetStatus() == 1)
            object->SetStatus(0);
        else if (!working && object->GetStatus() == 0)
            object->SetStatus(1);
    }
}

void TEntRoom::CancelDeletionOrder() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    TMinionOrder* order = manager && mDeletionOrderID ? manager->FindOrder(int32_t(mDeletionOrderID)) : nullptr;
    // Cleared before Cancel, so that a nested call finds no order left to cancel.
    mDeletionOrderID = 0;
    if (order && order->GetOrderType() == 38) order->Cancel();
}

void TEntRoom::Demolish() {
    // The reference keeps the room readable to the end, since removing its last tile destroys it
    // midway.
    AddRef();
    TWorldLayout& grid = GetWorldGrid();
    TEntSceneryDescription* unmined = GetUnminedStateDescription();
    // The refund is worked out signed and wide, and never goes below 0.
    TEntRoomDescription* description = GetRoomDescription();
    // Ten tiles at a unit cost of 50 and a rate of 90 give 10 * 90 * 50 / 100 = 450.
    int64_t refund =
        int64_t(mTiles.size()) * DeletedRoomCashBackRate * (description ? description->mUnitCost : 0) / 100;
    if (refund > 0 && GetGameSession()->GetLocalPlayer())
        GetGameSession()->GetLocalPlayer()->AddMoney(1, int32_t(std::min<int64_t>(refund, INT32_MAX)));
    mAccessLevel = 0;
    // The box starts empty and grows over the tiles, so one retile covers them all and a room
    // without tiles causes none.
    int x0 = grid.GetWidth(), x1 = -1, y0 = grid.GetHeight(), y1 = -1;
    // A copy is walked, because RemoveTile shortens mTiles.
    std::vector<TGridTile*> tiles = mTiles;
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
        TGridTile* tile = *it;
        ClearEntitiesOnTile(tile);
        int column, row;
        TileCoords(tile, column, row);
        x0 = std::min(x0, column), x1 = std::max(x1, column);
        y0 = std::min(y0, row), y1 = std::max(y1, row);
        // Clearing the tile may have changed its room, so the current one is asked and may be
        // null.
        if (TEntRoom* room = tile->mRoom) room->RemoveTile(tile);
        tile->SetBuildingBlock(unmined);
    }
    SetDeletionPending(false);
    if (x1 >= x0) grid.RetileArea(x0, x1, y0, y1, false);
    // Walkable tiles left without a room get default ones, so this must follow the retile.
    AssignFreeTilesToDefaultRooms();
    Release();
}

void TEntRoom::ClearEntitiesOnTile(TGridTile* tile) {
    TWorldLayout& grid = GetWorldGrid();
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    // Destroying an entity may leave new ones on the tile, so the search repeats until it finds
    // none.
    for (;;) {
        std::vector<TEntity*> found;
        grid.FindEntitiesInBucketAt(tile->mCentre, ET_Entity, found);
        if (found.empty()) break;
        // All are held first, since destroying one may destroy another further down the list.
        for (TEntity* entity : found) entity->AddRef();
        for (TEntity* entity : found) {
            if (auto* cell = dynamic_cast<TEntHoldingCell*>(entity))
                if (TEntCharacter* prisoner = cell->GetPrisoner()) {
                    // The prisoner is let out and destroyed before the cell is.
                    cell->ReleasePrisoner(true, false);
                    prisoner->Destroy();
                }
            auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
            if (block && !entity->IsKindOf(ET_Door)) block->ApplyDamage(FLT_MAX, 0, 0, false);
            if (auto* object = dynamic_cast<TEntObject*>(entity); object && local) {
                const TEntObjectDescription* d = object->GetObjectDescription();
                int32_t cost = d ? d->GetPurchaseCost() : 0;
                local->AddMoney(1, DeletedObjectCashBack(cost, DeletedObjectCashBackPercentage));
            }
            // Out of the buckets first, so that the next search ends.
            grid.RemoveEntityFromBuckets(entity);
            entity->Destroy();
        }
        for (TEntity* entity : found) entity->Release();
    }
}

void TEntRoom::Destroy() {
    if (IsDestroyed()) return;
    CancelDeletionOrder();
    DeleteSubRooms();
    // A group that still counts the room as unsearched would never leave.
    TEntAgentGroup::RemoveFromAllGroupMemories(this);
    while (!mTiles.empty()) {
        TGridTile* tile = mTiles.back();
        mTiles.pop_back();
        // A merge has already pointed the tiles at the room that took them, and that must stay.
        if (tile->mRoom == this) tile->SetRoom(nullptr);
    }
    if (mLighting) {
        mLighting->Delete();
        mLighting = nullptr;
        if (!IsGameTearingDown()) InvalidateLighting();
    }
    // The tile list is empty by now, so this clears the flag and the tag without touching an
    // object's status.
    SetDeletionPending(false);
    TEntBaseEntity::Destroy();
}

// --- The room's record ---

bool TEntRoom::ShouldSave() { return GetPlayer() && GetPlayer()->GetPlayerID() != 0; }

TError TEntRoom::Save(TAsciiOutFilter& out) {
    TError result = TEntBaseEntity::Save(out);
    if (!result) return result;
    out.SPrintf("TileSet=%s\n", mTileSet ? mTileSet->GetName().GetData() : "");
    TRecordText text(out);
    text << "AccessLevel=" << int(mAccessLevel) << '\n';
    // Ten tiles a line.
    for (size_t i = 0; i < mTiles.size(); ++i) {
        int column, row;
        TileCoords(mTiles[i], column, row);
        // Twelve tiles make two lines, the first with ten coordinate pairs and the second with
        // two.
        text << (i % 10 == 0 ? "GridTiles=" : ",") << column << ',' << row;
        if (i % 10 == 9) text << '\n';
    }
    if (!mTiles.empty()) text << '\n';
    text << "Staff=" << int(GetStaffCount()) << ',' << (IsStaffed() ? 1 : 0) << '\n';
    // Load takes the presence of the order id as the pending flag, so both lines are written only
    // then.
    if (mDeletionPending)
        text << "RoomDeletionOrderID=" << unsigned(mDeletionOrderID) << "\nRoomDeletionCost=" << int(mDeletionCost)
             << '\n';
    if (mUnminedState) text << "UnminedStateDescriptionID=" << unsigned(mUnminedState->GetDescriptionID()) << '\n';
    text << "---\n";
    return TError(kErrOk);
}

TError TEntRoom::Load(TAsciiInFilter& in) {
    TError result = TEntBaseEntity::Load(in);
    if (!result) return result;
    bool unminedRead = false;
    TWorldLayout& grid = GetWorldGrid();
    for (bool reading = true; reading;) {
        // The result is the keyword's place in this list, which the case numbers follow, so a new
        // keyword goes at the end with the count raised. The "---" is 0 and ends the record
        // through the default case.
        int keyword = MatchKeyword(&in, 8, "---", "TileSet", "GridTiles", "Staff", "RoomDeletionOrderID",
                                   "RoomDeletionCost", "AccessLevel", "UnminedStateDescriptionID");
        const TKeywordString& line = GetKeywordLine();
        int next = line.FindSubstring("=") + 1;
        switch (keyword) {
        case 1: {
            TKeywordString name = line.ReadValue();
            name.TrimLeft(" \t").TrimRight(" \t\r\n");
            SetTileSet(name.IsEmpty() ? nullptr : FindPatternSetByName(name.GetData()));
            break;
        }
        case 2: {
            int column = 0, row = 0;
            // Numbers are read in pairs. Repeated lines add to the same list, and positions off
            // the grid are dropped.
            while (line.ReadNextNumber(&column, &next, next) && line.ReadNextNumber(&row, &next, next))
                if (TGridTile* tile = grid.GetTile(column, row)) AddTile(tile);
            break;
        }
        case 3: {
            int count = 0, staffed = 1;
            line.ReadNextNumber(&count, &next, next);
            // "Staff=3" alone means staffed, while "Staff=3,0" does not.
            if (!line.ReadNextNumber(&staffed, &next, next)) staffed = 1;
            // Not applied to the objects: a demolition pending may come
            // later in the record, and each object's record holds its status.
            mStaffing.ReadSaved(count, staffed > 0);
            break;
        }
        case 4:
            line.ReadNextNumber(&mDeletionOrderID, &next, next);
            // Set directly, since SetDeletionPending would make a new order and post the event
            // again; PostLoad adds the tag.
            mDeletionPending = true;
            break;
        case 5: line.ReadNextNumber(&mDeletionCost, &next, next); break;
        case 6: line.ReadNextNumber(&mAccessLevel, &next, next); break;
        case 7: {
            uint32_t id = 0;
            line.ReadNextNumber(&id, &next, next);
            TEntSceneryDescription* d = FindSceneryDescription(id);
            mUnminedState = d ? d->GetConstructedFrom() : nullptr;
            unminedRead = true;
            break;
        }
        default: reading = false; break;
        }
    }
    for (TGridTile* tile : mTiles) tile->SetRoom(this);
    // Without a stored id the room type decides: types from RoomOutdoors up have no such state,
    // the hotel range searches the friends of the tile set, and the rest take the default.
    if (!unminedRead) {
        int type = GetRoomType();
        if (type >= RoomOutdoors)
            mUnminedState = nullptr;
        else if (type >= RoomHotelCasino && type <= RoomHotelLounge)
            mUnminedState = GetUnminedStateDescription();
        else
            mUnminedState = FindSceneryDescription(kDefaultUnminedDescription);
    }
    return TError(kErrOk);
}

TError TEntRoom::PostLoad() {
    TError result = TEntBaseEntity::PostLoad();
    // Areas need the doors and neighbouring rooms on the tiles, so the refresh waits for this step
    // instead of running in Load.
    Refresh(true);
    if (mDeletionPending) ShowDeletionTag();
    return result;
}

// --- The layout's access sets ---

TAccessSetTable& TWorldLayout::GetAccessSetTable() {
    // Made on first use, and again after FreeRoomData has deleted it.
    if (!mAccessSets) mAccessSets = new TAccessSetTable;
    return *mAccessSets;
}

void TWorldLayout::RebuildAccessSets() {
    // Nothing is removed here: areas leave the table through DeleteSubRooms, and this adds those
    // of the live rooms.
    TAccessSetTable& table = GetAccessSetTable();
    for (TEntRoom* room : GetAllRooms())
        if (!room->IsDestroyed()) table.AddAreas(room->GetSubRooms());
}

void TWorldLayout::RemoveFromAccessSets(const std::vector<TGridArea*>& areas) {
    // With no table there is nothing to remove, so none is made.
    if (mAccessSets) mAccessSets->RemoveAreas(areas);
}

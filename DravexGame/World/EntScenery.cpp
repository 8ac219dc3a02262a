/*
 * Places scenery pieces on the world grid and keeps the tiles, the piece's status and its look in
 * step. The pattern match data says which tiles a piece covers; PlaceOnTiles records them in
 * mCoveredTiles and links the piece into each, and RemoveFromTiles undoes both and fills the gaps.
 * Changes in play go through SetStatus, which stores the status, brings tiles, counts and sounds
 * into line and ends in UpdateLook for the textures, animation and tag. Load restores status and
 * tiles without that path, so PostLoad has to follow it.
 */
#include "DravexGame/World/EntScenery.h"

#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/CutAway.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/System/RecordText.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

TCVar<float> ReserveBuildAreaDuration("ReserveBuildAreaDuration",
                                      "Length of time to reserve the tiles an object is being built on.", 20.0f);

namespace {

uint32_t TextureID(const char* name) {
    TEntityRenderClump::RegisterTextureName(name);
    return TResource::StrToID(name);
}

// The working textures and the switched-off ones they become.
const char* const kSwitchedOffPairs[6][2] = {
    {"Effect_BlinkyLights_A_01.tga", "Effect_BlinkyLights_OFF_A_01.tga"},
    {"Effect_BlinkyLights_B_01.tga", "Effect_BlinkyLights_OFF_B_01.tga"},
    {"Effect_TheLearningChannel_A_01.tga", "Effect_TheLearningChannel_OFF_A_01.tga"},
    {"Effect_BigScreen_ControlRoom_A_01.tga", "Effect_BigScreen_ControlRoom_A_Off.tga"},
    {"StaffRoom_Screen_A_01.tga", "Effect_TheLearningChannel_OFF_A_01.tga"},
    {"Archives_BrainiacMachine_A_01.tga", "Effect_BrainiacMachine_OFF_01.tga"},
};

// The IDs of those pairs, the names registered once: every building block
// the grid makes sets its working look, so the names are not hashed again
// for each of them.
struct TSwitchedOffIDs {
    uint32_t mWorking, mSwitchedOff;
};
const std::array<TSwitchedOffIDs, 6>& SwitchedOffIDs() {
    static const std::array<TSwitchedOffIDs, 6> ids = [] {
        std::array<TSwitchedOffIDs, 6> made{};
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = {TextureID(kSwitchedOffPairs[i][0]), TextureID(kSwitchedOffPairs[i][1])};
        return made;
    }();
    return ids;
}

// A floor blueprint: plain scenery outside the special description ranges.
bool IsFloorBlueprint(const TEntity* entity) {
    if (entity->GetEntityType() != ET_Scenery || !entity->GetDescription()) return false;
    uint32_t id = entity->GetDescription()->GetDescriptionID();
    // Both ends of each range are left out: 20143 is no floor blueprint, while 20144 is one.
    return !((id >= 20120 && id <= 20143) || (id >= 20150 && id <= 20153) || (id >= 27604 && id <= 27615));
}

// The description's object name, or its ID without one.
std::string DescriptionName(const TEntityDescription* d) {
    if (!d->GetObjectName().IsEmpty()) return d->GetObjectName().GetData();
    return std::to_string(d->GetDescriptionID());
}

void RetileRectangle(int x0, int x1, int y0, int y1) { GetWorldGrid().RetileArea(x0, x1, y0, y1, false); }

class TAutoAddCommand : public TCCmd {
public:
    TAutoAddCommand() : TCCmd("AutoAdd", "Creates a basic pattern file. Syntax: AutoAdd <descID>") {}
    void Execute(const TText& arguments) override {
        // Text that is not a number reads as ID 0. The entity is made at the origin only to be
        // measured for its pattern file and is destroyed again straight after.
        uint32_t id = uint32_t(std::strtoul(arguments.GetData(), nullptr, 10));
        TEntity* entity = CreateEntity(id, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        if (!entity) return;
        entity->AddToGame(GetGameSession() ? GetGameSession()->GetNeutralPlayer() : nullptr);
        if (auto* piece = dynamic_cast<TEntScenery*>(entity)) piece->WritePatternFile();
        entity->Destroy();
    }
} gAutoAddCommand;

} // namespace

// Status 10 counts as a blueprint although such a piece is off its tiles and out of the world. 5
// and 6 lie outside the range and do not count.
bool IsBlueprintStatus(int32_t status) { return status == 4 || (status >= 7 && status <= 10); }

bool IsObjectInBlueprintState(const TEntity* entity) {
    auto* piece = ClassCast<const TEntScenery>(entity);
    return piece && IsBlueprintStatus(piece->GetStatus());
}

// An entity without a placement has nothing to test and counts as fitting.
bool PatternStillFits(TEntity* entity) {
    const TPatternMatchData* placement = GetPatternPlacement(entity);
    if (!placement || !placement->GetPattern()) return true;
    auto* pattern = const_cast<TTilePattern*>(placement->GetPattern());
    auto* description = dynamic_cast<TEntSceneryDescription*>(entity->GetDescription());
    return pattern->StillFitsAt(placement->GetColumn(), placement->GetRow(), description);
}

bool IsNotPlayerBuildable(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return description && description->IsOfType(2) &&
           !static_cast<TEntBuildingBlockDescription*>(description)->mPlayerBuildable;
}

// Looks at the description alone, unlike the member function of the same name, which also weighs
// the status and the session's GUI features. An entity without a description, or with one of
// another type, counts as destructible.
bool CanPlayerDestroy(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return !description || !description->IsOfType(4) ||
           static_cast<TEntSceneryDescription*>(description)->mPlayerDestructible;
}

TEntScenery::TEntScenery(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                         uint32_t entityID)
    : TEntBuildingBlock(position, orientation, description, entityID) {}

TEntScenery::~TEntScenery() { DropTag(); }

TEntSceneryDescription* TEntScenery::GetSceneryDescription() const {
    return ClassCast<TEntSceneryDescription>(GetDescription());
}

// The special flag is tested before the origin of the description, so a special piece is saved
// even when it was constructed from another description.
bool TEntScenery::ShouldSave() {
    TEntSceneryDescription* d = GetSceneryDescription();
    if (!d || d->mIsSpecial) return true;
    // A block made from another description is not saved, overlay or not:
    // the grid's blocks are answered from the description alone.
    if (d->GetConstructedFrom()) return false;
    return !HasPatternMatchData() || !mPatternMatchData.GetPattern()->IsOverlay();
}

// --- Record ---

TError TEntScenery::Save(TAsciiOutFilter& filter) {
    TError result = TEntBuildingBlock::Save(filter);
    if (mPatternMatchData.GetPatternSet()) {
        filter << "PatternMatchData\n";
        mPatternMatchData.Save(filter);
    }
    TRecordText(filter) << "Status=" << int(mStatus) << "\n---\n";
    return result;
}

TError TEntScenery::Load(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlock::Load(filter);
    for (;;) {
        // The key is the keyword's place in the list: 0 for the closing dashes, 1 for the
        // placement, 2 for the status. The two entries may come in either order, and one that is
        // absent leaves its member as it was.
        int key = MatchKeyword(&filter, 3, "---", "PatternMatchData", "Status");
        if (key < 0 || key == 0) break;
        if (key == 1 && !mPatternMatchData.Load(filter)) return TError(kErrFail);
        if (key == 2) ReadKeywordInteger(mStatus);
    }
    // A piece that was saved as destroyed must not take tiles again, so it stops before the grid
    // is touched.
    if (WasLoadedDestroyed()) return result;
    if (HasPatternMatchData()) {
        // A piece with status 10 keeps its placement data but covers no tiles; SetStatus places it
        // from that data when it leaves 10.
        if (mStatus == 10) return result;
        PlaceOnTiles();
    } else if (!IsKindOf(ET_Object)) {
        // An object is attached through its pattern only: linking one as a
        // tile's building block would take the tile's floor away.
        TWorldLayout& grid = GetWorldGrid();
        if (TGridTile* tile = grid.GetTile(grid.WorldXToColumn(mPosition.x), grid.WorldYToRow(mPosition.y))) {
            tile->LinkBuildingBlock(this);
            mCoveredTiles.assign(1, tile);
        }
    }
    // The saved position gives way to the one the placement implies. Tiles are two units apart, so
    // with e0 = 0, e1 = 1 and column 5, x becomes 0 + 10 + 1 = 11, midway between 10 and 12, the
    // centres of columns 5 and 6. The height comes from the first covered tile, which is why the
    // list must not be empty.
    if (mStatus != 10 && HasPatternMatchData() && !mCoveredTiles.empty()) {
        int e0 = 0, e1 = 0, e2 = 0, e3 = 0;
        mPatternMatchData.GetPattern()->GetExtents(e0, e1, e2, e3);
        TVector3 position(float(e0 + 2 * mPatternMatchData.GetColumn() + e1),
                          float(e2 + 2 * mPatternMatchData.GetRow() + e3), mCoveredTiles.front()->mCentre.z);
        if (position.x != mPosition.x || position.y != mPosition.y || position.z != mPosition.z) SetPosition(position);
    }
    return result;
}

TError TEntScenery::PostLoad() {
    TError result = TEntBuildingBlock::PostLoad();
    // Load writes mStatus directly, so the look, the count, the sounds and the clump's effects
    // that SetStatus would have set are set here from the loaded value.
    bool blueprint = IsBlueprintStatus(mStatus);
    UpdateLook();
    SetCounted(IsActive() && !blueprint);
    SetAmbientSounds(!blueprint);
    if (auto* clump = dynamic_cast<TEntityRenderClump*>(mClump)) clump->SetSkipEffects(blueprint);
    return result;
}

// --- Owner and lifetime ---

int32_t GetUniqueObjectCount(TLibMap<uint32_t, int32_t>& placed, uint32_t descriptionID) {
    // Looked up with find, as indexing the map would add a zero entry for each ID asked about.
    auto found = placed.find(descriptionID);
    return found == placed.end() ? 0 : found->second;
}

void TEntScenery::SetPlayer(TPlayer* player) {
    // The old owner is read before the base class can replace it, so that a unique piece leaves
    // one tally and enters the other. Setting the same player again changes nothing in the end: a
    // count of 1 drops to 0 and is erased, then is made again as 1.
    TPlayer* old = mPlayer;
    TEntBuildingBlock::SetPlayer(player);
    TEntSceneryDescription* d = GetSceneryDescription();
    if (!d || !d->mUnique) return;
    uint32_t id = d->GetDescriptionID();
    if (old) {
        auto& placed = old->GetUniqueObjectsPlaced();
        auto found = placed.find(id);
        if (found != placed.end() && --found->second <= 0) placed.erase(found);
    }
    if (player) ++player->GetUniqueObjectsPlaced()[id];
}

void TEntScenery::AddToGame(TPlayer* player) {
    TEntBuildingBlock::AddToGame(player);
    TEntSceneryDescription* d = GetSceneryDescription();
    if (d && d->mIsCutAwayPortal) RegisterCutAwayPortal(this);
}

void TEntScenery::Destroy() {
    // Read before the base class marks the piece as destroyed, so that a second call does not take
    // the player's unique count down twice.
    bool destroyedBefore = IsDestroyed();
    UnregisterCutAwayPortal(this);
    mTagTexture = 0;
    DropTag();
    TEntSceneryDescription* d = GetSceneryDescription();
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    // Decided before RemoveFromTiles, which empties the tile list that GetTileBounds reads. It
    // holds only for overlay pieces constructed from another description, and the retiling itself
    // waits until the piece is destroyed.
    bool retile = !IsGameTearingDown() && d && d->GetConstructedFrom() != d && HasPatternMatchData() &&
                  mPatternMatchData.GetPattern()->IsOverlay() && d->GetConstructedFrom() &&
                  GetTileBounds(x0, x1, y0, y1);
    RemoveFromTiles();
    if (!destroyedBefore && d && d->mUnique && mPlayer) {
        auto& placed = mPlayer->GetUniqueObjectsPlaced();
        auto found = placed.find(d->GetDescriptionID());
        if (found != placed.end() && --found->second <= 0) placed.erase(found);
    }
    TEntBuildingBlock::Destroy();
    if (retile) RetileRectangle(x0, x1, y0, y1);
}

void TEntScenery::DestroyAndRetile() {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    // The bounds are taken first because Destroy empties the tile list. Here the rectangle is
    // retiled whatever the piece's pattern is.
    bool had = GetTileBounds(x0, x1, y0, y1);
    Destroy();
    if (had) RetileRectangle(x0, x1, y0, y1);
}

void TEntScenery::RestoreRenderState() {
    TEntBuildingBlock::RestoreRenderState();
    UpdateLook();
}

// --- Tiles ---

void TEntScenery::PlaceOnTiles() {
    const TTilePattern* pattern = mPatternMatchData.GetPattern();
    if (!pattern) return;
    TWorldLayout& grid = GetWorldGrid();
    for (int r = 0; r < pattern->GetHeight(); ++r)
        for (int c = 0; c < pattern->GetWidth(); ++c) {
            // A pattern need not fill its rectangle: cells without flag 1 stay uncovered. Covered
            // cells for which the grid has no tile are passed over too, so a piece can hold fewer
            // tiles than its pattern has cells.
            if (!pattern->TestCellFlags(c, r, 1)) continue;
            TGridTile* tile = grid.GetTile(mPatternMatchData.GetColumn() + c, mPatternMatchData.GetRow() + r);
            if (!tile) continue;
            // Added without a check for duplicates, so tiles from an earlier placement must have
            // been removed first. SetStatus calls this only on leaving status 10, when
            // RemoveFromTiles has emptied the list.
            mCoveredTiles.push_back(tile);
            // An overlay joins the tile's scenery list and leaves the building block under it in
            // place, while any other piece becomes the building block itself.
            if (pattern->IsOverlay())
                tile->mScenery.push_back(this);
            else
                tile->LinkBuildingBlock(this);
            if (pattern->IsSpecial()) tile->mOccupant = this;
            tile->UpdateFlags();
        }
}

void TEntScenery::RemoveFromTiles() {
    // An object leaving the room it was placed in is reported to that room,
    // as its placement was (the room of its first tile, or of the tile it
    // stands on when it covers none).
    TEntRoom* left = nullptr;
    if (GetDescription() && GetDescription()->IsOfType(ET_Object)) {
        TGridTile* first = mCoveredTiles.empty() ? WorldToTile(GetPosition()) : mCoveredTiles.front();
        left = first ? first->mRoom : nullptr;
    }
    TEntSceneryDescription* d = GetSceneryDescription();
    // While the layout is read or cleared its tiles are being made anyway:
    // no replacement pieces then.
    bool replace = !IsGameTearingDown() && !GetWorldGrid().IsLoading() && (!d || d->GetConstructedFrom() != d);
    while (!mCoveredTiles.empty()) {
        TGridTile* tile = mCoveredTiles.back();
        // Each link is compared with this piece before it is cleared, as another piece may hold
        // the occupant or building block slot by now and must keep it.
        if (tile->mOccupant == this) tile->mOccupant = nullptr;
        if (tile->mBuildingBlock == this) {
            tile->mBuildingBlock = nullptr;
            if (replace) ReplaceBuildingBlock(tile);
        }
        auto& scenery = tile->mScenery;
        scenery.erase(std::remove(scenery.begin(), scenery.end(), static_cast<TEntity*>(this)), scenery.end());
        tile->UpdateFlags();
        mCoveredTiles.pop_back();
    }
    // The room hears of it last, when none of the covered tiles refers to the piece any more.
    if (left) left->OnObjectRemoved(this);
}

void TEntScenery::ReplaceBuildingBlock(TGridTile* tile) {
    tile->mBuildingBlock = nullptr;
    // A wall tile gets its piece by another way than a floor: no pattern set is chosen for it
    // here.
    if (tile->mFlags & kTileWallBits) {
        tile->SetBuildingBlock(nullptr);
        tile->RefreshSceneryStates();
        return;
    }
    // The room's own tile set, if the grid finds it, goes before the tile's. When the choice has
    // no default floor, a construction site on the tile supplies the set, or failing that the
    // automatic indoor or outdoor one. Which of those two is asked of the rejected set, and of the
    // tile's flag only when there was no set at all.
    TPatternSet* set = tile->GetPatternSet();
    if (tile->mRoom)
        if (TPatternSet* roomSet = GetWorldGrid().FindPatternSet(GetRoomTileSetID(tile->mRoom))) set = roomSet;
    if (!set || !set->GetDefaultFloor()) {
        auto* site = dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(tile));
        bool outdoor = set ? set->IsOutdoorTileSet() : (tile->mFlags & TileFlagOutdoor) != 0;
        set = site ? site->GetRoomDescriptionPatternSet() : GetWorldGrid().FindAutomaticPatternSet(outdoor);
    }
    if (set) tile->SetBuildingBlockFromPattern(set);
    tile->RefreshSceneryStates();
}

bool TEntScenery::GetTileBounds(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const {
    // With no covered tiles the function returns false and leaves these impossible bounds in the
    // arguments, so callers must test the result before using them. Otherwise both ends are
    // inclusive: a piece on one tile has equal minimum and maximum.
    minColumn = minRow = INT_MAX;
    maxColumn = maxRow = -INT_MAX;
    for (const TGridTile* tile : mCoveredTiles) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    }
    return !mCoveredTiles.empty();
}

void TEntScenery::SetTileFlags(uint32_t mask, bool on) {
    for (TGridTile* tile : mCoveredTiles) tile->mFlags = on ? (tile->mFlags | mask) : (tile->mFlags & ~mask);
}

void TEntScenery::UpdateTileFlags() {
    for (TGridTile* tile : mCoveredTiles) tile->UpdateFlags();
}

void TEntScenery::ReserveBuildArea() {
    for (TGridTile* tile : mCoveredTiles) GetWorldGrid().ReserveTimeSlots(tile->mCentre, ReserveBuildAreaDuration);
}

TGridTile* TEntScenery::FindApproachTile(const TVector3& position, int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* start = WorldToTile(position);
    // Someone standing on a solid tile has no area to walk from, so the search starts from a
    // neighbouring tile instead.
    if (start && start->IsSolid()) start = start->FindAdjacentTileTowards(position, 0);
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!start || !GetTileBounds(x0, x1, y0, y1)) return nullptr;
    --x0, ++x1, --y0, ++y1;
    TGridTile* best = nullptr;
    int bestNeighbours = -1;
    for (int column = x0; column <= x1; ++column)
        for (int row = y0; row <= y1; ++row) {
            // Only the ring: the outermost column or row, not both.
            if ((column == x0 || column == x1) == (row == y0 || row == y1)) continue;
            // For a piece on tile (5,5) the ring runs from 4 to 6 both ways, and the test above
            // leaves (4,5), (5,4), (5,6) and (6,5): the corners and the piece's own tile drop out.
            TGridTile* tile = grid.GetTile(column, row);
            if (!tile || tile->IsSolid() || !tile->HasFreeQuad()) continue;
            int neighbours = tile->CountNeighbours();
            // The tile with the most neighbours wins, and a tie keeps the one found first. The
            // position decides only what can be reached, not which tile is nearer; FindWorkTile is
            // the one that goes by distance.
            if (neighbours <= bestNeighbours || !grid.AreTilesConnected(start, tile, accessLevel)) continue;
            best = tile;
            bestNeighbours = neighbours;
        }
    return best;
}

bool TEntScenery::BlocksVision() {
    TEntSceneryDescription* d = GetSceneryDescription();
    return d && d->mBlocksVision;
}

// --- Status ---

namespace {

void RebuildAreasOfRoomsOn(const std::vector<TGridTile*>& tiles) {
    std::vector<TEntRoom*> rooms;
    for (TGridTile* tile : tiles)
        if (tile->mRoom && std::find(rooms.begin(), rooms.end(), tile->mRoom) == rooms.end())
            rooms.push_back(tile->mRoom);
    // All the rooms are held before the first is refreshed, so that refreshing one cannot free
    // another that still waits in the list.
    for (TEntRoom* room : rooms) room->AddRef();
    for (TEntRoom* room : rooms) room->Refresh(true);
    for (TEntRoom* room : rooms) room->Release();
}

} // namespace

void TEntScenery::SetStatus(int32_t status) {
    // A piece that is not active, or already has the status, is left wholly alone: not even its
    // look is updated.
    if (!IsActive() || status == mStatus) return;
    int32_t old = mStatus;
    bool blueprint = IsBlueprintStatus(status);
    bool inWorld = status != 10;
    // Stored before anything else, because UpdateLook and other steps below read the member and
    // not the argument.
    mStatus = status;
    // This part runs only when the piece turns into a blueprint or stops being one. Going from 8
    // to 10 skips it, as both are blueprints, and changes only the tiles further down. Going from
    // 0 to 10 runs it while the piece still covers its tiles, which are taken away afterwards.
    if (blueprint != IsBlueprintStatus(old)) {
        if (auto* clump = dynamic_cast<TEntityRenderClump*>(mClump)) {
            clump->SetSkipEffects(blueprint);
            // Lamps are dark while the piece is a blueprint or being built.
            clump->UpdateLightEffectVisibility();
        }
        SetCounted(!blueprint);
        UpdateTileFlags();
        bool overlay = HasPatternMatchData() && mPatternMatchData.GetPattern()->IsOverlay();
        // Most overlays leave the tiles beneath as they are, but an object that blocks its tiles
        // changes where characters can walk, so it is retiled like a building block.
        bool blockingObject = IsKindOf(ET_Object) && DescriptionBlocksTiles(this);
        bool runRetile = !overlay || blockingObject;
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        if (runRetile && !((status == 8 || status == 9) && !HasPatternMatchData()) && GetTileBounds(x0, x1, y0, y1)) {
            // Characters standing there are told before the tiles change under them.
            GetWorldGrid().NotifyCharactersOnTiles(mCoveredTiles);
            RetileRectangle(x0, x1, y0, y1);
        } else if (IsKindOf(ET_Door) && !GetWorldGrid().IsLoading()) {
            // A door laid over the tiles retiles nothing, but a finished
            // door's tiles take areas of their own (and give them up when it
            // goes back to a blueprint): its rooms build their areas again,
            // as a load of the game saved now builds them.
            RebuildAreasOfRoomsOn(mCoveredTiles);
        }
        // An overlay piece leaves the states of its tiles' pieces alone.
        if (!overlay) {
            // Loops over a copy, so that a refresh which changes this piece's own tile list cannot
            // upset the loop.
            std::vector<TGridTile*> tiles = mCoveredTiles;
            for (TGridTile* tile : tiles) tile->RefreshSceneryStates();
        }
        SetAmbientSounds(inWorld && !blueprint);
    }
    // True when exactly one of the old and new statuses is 10, the only case in which the piece
    // enters or leaves its tiles.
    if (inWorld != (old != 10)) {
        if (inWorld) {
            PlaceOnTiles();
            SetAmbientSounds(!blueprint);
        } else {
            RemoveFromTiles();
            SetAmbientSounds(false);
        }
    }
    UpdateLook();
}

// Judges by the first covered tile alone. 0 lets the piece stand finished, 8 makes it a blueprint,
// and 9 a blueprint on a site with invalidated entities, which floors show with the redprint
// render state.
int32_t TEntScenery::GetPlacementStatus() {
    TEntSceneryDescription* d = GetSceneryDescription();
    if (mCoveredTiles.empty() || !d || !d->mCanBeGhost) return 0;
    TGridTile* tile = mCoveredTiles.front();
    // Off a planned site, a piece is a blueprint only when a different piece is the tile's
    // building block and is itself a blueprint. With a finished block below, or none, the answer
    // is 0.
    if (!(tile->mFlags & TileFlagPlannedSite)) {
        if (!tile->mBuildingBlock || tile->mBuildingBlock == this || !IsObjectInBlueprintState(tile->mBuildingBlock))
            return 0;
    }
    if (tile->mDescription && tile->mDescription->mUseRoomTileSetForBaseTiles && tile->mRoom) return 0;
    auto* site = dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(tile));
    if (site && site->HasInvalidatedEntities()) return 9;
    return 8;
}

void TEntScenery::StartConstruction() {
    TEntSceneryDescription* d = GetSceneryDescription();
    if (!d || !d->IsBuiltInstantly()) {
        SetStatus(8);
        return;
    }
    // Without tiles GetPlacementStatus answers 0. Passing through 8 first makes the next SetStatus
    // a real change even for a piece that already had status 0, which would otherwise be ignored.
    if (mCoveredTiles.empty()) SetStatus(8);
    SetStatus(GetPlacementStatus());
    if (IsBlueprintStatus(mStatus)) return;
    // SetStatus does not retile for a plain overlay or for a status that stays the same, so the
    // rectangle of a piece that now stands finished is retiled here.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (GetTileBounds(x0, x1, y0, y1)) RetileRectangle(x0, x1, y0, y1);
    CreateEntityFadeEffect(this, 0.0f, 2.0f, true, false);
}

bool TEntScenery::CanPlayerMove() {
    if (mStatus == 4) return false;
    // GUI feature 0 lets the player move a piece in any status but 4. Without it only pieces with
    // a status from 7 to 10 can be moved, so a finished one stays where it is.
    if (GetGameSession() && GetGameSession()->GetGuiFeature(0)) return true;
    return mStatus >= 7 && mStatus <= 10;
}

bool TEntScenery::CanPlayerDestroy() {
    TEntSceneryDescription* d = GetSceneryDescription();
    // These two refusals come before the GUI feature, which therefore cannot override them.
    if ((d && !d->mPlayerDestructible) || mStatus == 4) return false;
    if (GetGameSession() && GetGameSession()->GetGuiFeature(1)) return true;
    return mStatus >= 7 && mStatus <= 10;
}

// --- Look ---

void TEntScenery::ShowBlueprintLook(TEntityRenderClump* clump) {
    AddToWorld();
    // Restored before it is saved, so that the saved state is the piece's normal look. When a
    // piece goes from 8 to 9, saving alone would keep the blueprint textures as the look to return
    // to.
    clump->RestoreRenderStates();
    clump->SaveRenderStates();
    if (IsFloorBlueprint(this)) {
        clump->SetMaterialTexture(0);
        clump->SwapTexturesContaining("Global_Floor_", TextureID("Global_Floor_Blueprint_01.tga"));
        clump->SwapTexturesContaining("_Floor_A_", TextureID("Global_Floor_Blueprint_02.tga"));
        clump->SwapTexturesContaining("_Desert_Floor_B_", TextureID("Global_Floor_Blueprint_02.tga"));
        // Comes after the swaps because "_Floor_A_" contains "_A_" too: replaced first, such a
        // name would no longer match them.
        clump->ReplaceInTextureNames("_A_", "_Blueprint_");
        clump->SetRenderState(mStatus == 9 ? RedprintGroundRenderState : BlueprintGroundRenderState);
    } else if (GetEntityType() != ET_RocketCave) {
        SetBlueprintLook(clump, true);
    }
    StopAnimation(TResource::StrToID("active"));
}

void TEntScenery::UpdateLook() {
    auto* clump = dynamic_cast<TEntityRenderClump*>(mClump);
    if (!clump) return;
    static const uint32_t kActive = TResource::StrToID("active");
    switch (mStatus) {
    case 0:
    case 1:
        AddToWorld();
        clump->RestoreRenderStates();
        ResetLighting();
        // Swapped only when the clump shows the other look: every building
        // block takes its working look when the grid makes it and again
        // after a load, and its clump already shows the working textures.
        if (const bool off = mStatus == 1 || IsUnpowered(); off != clump->ShowsSwitchedOffLook()) {
            for (const TSwitchedOffIDs& pair : SwitchedOffIDs())
                clump->SwapTextureByID(off ? pair.mWorking : pair.mSwitchedOff,
                                       off ? pair.mSwitchedOff : pair.mWorking);
            clump->SetSwitchedOffLook(off);
        }
        if (mStatus == 1 || IsUnpowered())
            StopAnimation(kActive);
        else
            PlayAnimation(kActive, 4);
        break;
    case 2:
        AddToWorld();
        clump->RestoreRenderStates();
        StopAnimation(kActive);
        break;
    case 3:
        AddToWorld();
        StopAnimation(kActive);
        break;
    case 4:
        // Other kinds of piece keep the look they have in this status; only the shadows,
        // reflections, transform and tag below are brought up to date.
        if (IsKindOf(ET_LargeScenery)) ShowBlueprintLook(clump);
        break;
    case 8:
    case 9: ShowBlueprintLook(clump); break;
    case 7:
        AddToWorld();
        // The same restore and save as in ShowBlueprintLook, so that the green look can be undone
        // from a clean copy.
        clump->RestoreRenderStates();
        clump->SaveRenderStates();
        SetGreenprintLook(clump, true);
        StopAnimation(kActive);
        break;
    case 10: RemoveFromWorld(); break;
    // Statuses without a case, such as 5 and 6, keep their textures and animation but still pass
    // through the steps below.
    default: break;
    }
    bool blueprint = IsBlueprintStatus(mStatus);
    clump->SetShadows(!blueprint);
    clump->SetReflections(!blueprint);
    UpdateTransform();
    UpdateTag();
}

void TEntScenery::UpdateTag() {
    TWorldLayout& grid = GetWorldGrid();
    // Halving and rounding finds the tile whose centre is nearest: x = 10.6 gives 5.3 and so
    // column 5. Exactly between two centres the even column is taken in the default rounding mode,
    // so 11 and 13 both give 6.
    TGridTile* tile = grid.GetTile(int(std::nearbyint(mPosition.x * 0.5f)), int(std::nearbyint(mPosition.y * 0.5f)));
    // On a construction site the function leaves at once, and a tag the piece already has stays as
    // it is.
    if (!tile || (tile->mFlags & (TileFlagPlannedSite | TileFlagSitePastPlanning))) return;
    static const uint32_t kBuildTag = TResource::StrToID("Indicator_Tag_Build_01.tga");
    static const uint32_t kMoveTag = TResource::StrToID("Indicator_Tag_MoveObject_01.tga");
    static const uint32_t kDestroyTag = TResource::StrToID("Indicator_Tag_Destroy_01.tga");
    // The type must be ET_Object itself for the build tag, while the move and destroy tags go to
    // any piece with status 2 or 3.
    if (mStatus == 8 && GetEntityType() == ET_Object)
        mTagTexture = kBuildTag;
    else if (mStatus == 2)
        mTagTexture = kMoveTag;
    else if (mStatus == 3)
        mTagTexture = kDestroyTag;
    else
        mTagTexture = 0;
    if (!mTagTexture) {
        DropTag();
        return;
    }
    // One icon serves the piece from then on and only changes its texture, until DropTag lets it
    // go.
    if (!mTag) mTag = new TTagIcon(this, mTagTexture);
    mTag->SetTexture(mTagTexture);
}

// The icon is stopped before the piece gives up its hold, as others may still hold it. Clearing
// the pointer makes a further call harmless, which is needed because both Destroy and the
// destructor call this.
void TEntScenery::DropTag() {
    if (!mTag) return;
    mTag->Stop();
    mTag->Release();
    mTag = nullptr;
}

// --- Pattern file ---

void TEntScenery::WritePatternFile() {
    TEntityDescription* d = GetDescription();
    if (!d) return;
    TGameConfig* config = GetGameConfig();
    std::string directory = config ? config->m_ResourcePath.GetData() : "../Resource/";
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    directory += "World/LevelDesignPatterns/";
    std::error_code ignored;
    // A failure needs no handling here: if the folder cannot be made, opening the file fails and
    // nothing is written.
    std::filesystem::create_directories(directory, ignored);
    // Only the description name's base name is used, so the file stays in
    // that folder.
    std::string name = std::filesystem::path(DescriptionName(d)).filename().string();
    if (name.empty() || name == "." || name == "..") return;
    WritePatternFileTo((directory + name + ".pat").c_str());
}

bool TEntScenery::WritePatternFileTo(const char* path) {
    TEntityDescription* d = GetDescription();
    FILE* file = d ? std::fopen(path, "wb") : nullptr;
    if (!file) return false;
    // Without a bounding box both corners are zero, so the file gets its header with a size of 0,0
    // and no rows.
    TVector3 low = mBoundingBox ? mBoundingBox[0] : TVector3(0.0f, 0.0f, 0.0f);
    TVector3 high = mBoundingBox ? mBoundingBox[1] : TVector3(0.0f, 0.0f, 0.0f);
    // A tile is two units wide and the size is rounded to whole tiles: a box 5.8 units wide gives
    // 2.9 and so 3 columns.
    int w = int(std::lround((high.x - low.x) * 0.5f));
    int h = int(std::lround((high.y - low.y) * 0.5f));
    std::fputs("// IsTileSetIndifferent means this object can be placed on any tileset\n\n", file);
    std::fputs("// IsIndoorTileSet means this object can be placed indoors\n", file);
    std::fputs("// IsOutdoorTileSet means this object can be placed outdoors\n", file);
    std::fputs("IsOutdoorTileSet\n\n", file);
    std::fprintf(file, "// %s\n\n", DescriptionName(d).c_str());
    std::fprintf(file, "TilePattern=%d,%d for %u\n", w, h, d->GetDescriptionID());
    for (int l = 0; l < h; ++l) {
        for (int i = 0; i < w; ++i) {
            bool hit = false;
            if (mClump) {
                // One point is tested in each cell, half a unit in from its low corner. With low.x
                // = -3 the second column is tested at -3 + 2 + 0.5 = -0.5. The height of 1000 puts
                // the start well above the piece.
                TVector3 local(low.x + 2.0f * float(i) + 0.5f, low.y + 2.0f * float(l) + 0.5f, low.z + 1000.0f);
                const float* m = mClump->GetWorldTrans().m;
                // The point is turned into world space by hand, with the matrix's translation in
                // elements 12 to 14, because the ray is cast against the clump where it stands.
                TVector3 from(local.x * m[0] + local.y * m[4] + local.z * m[8] + m[12],
                              local.x * m[1] + local.y * m[5] + local.z * m[9] + m[13],
                              local.x * m[2] + local.y * m[6] + local.z * m[10] + m[14]);
                TVector3 to = from;
                to.z -= 1.0e6f;
                float distance = 0.0f;
                hit = mClump->GetIntersection(from, to, &distance);
            }
            // Both marks have the same width, so the columns line up whether a cell was hit or
            // not, and each cell after the first brings its own comma.
            std::fputs(i ? (hit ? ",F/*" : ",  ?") : (hit ? "F/*" : "  ?"), file);
        }
        std::fputs("\n", file);
    }
    std::fclose(file);
    return true;
}

// --- Placement records of any entity ---

const TPatternMatchData* GetPatternPlacement(const TEntity* entity) {
    // The result points into the piece itself, so it must not be kept longer than the piece. Null
    // stands both for an entity that is no scenery and for a piece without a placement.
    auto* piece = dynamic_cast<const TEntScenery*>(entity);
    return piece && piece->HasPatternMatchData() ? &piece->GetPatternMatchData() : nullptr;
}

void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row) {
    // Only records the placement: the tiles do not know of the piece until PlaceOnTiles runs. An
    // entity that is no scenery is passed over without a word.
    if (auto* piece = dynamic_cast<TEntScenery*>(entity)) piece->GetPatternMatchData().Set(set, pattern, column, row);
}

void ChooseSceneryStateFromTiles(TEntity* entity) {
    if (auto* piece = dynamic_cast<TEntScenery*>(entity)) piece->SetStatus(piece->ComputeStatus());
}

bool DescriptionBlocksTiles(const TEntity* object) {
    const auto* description = object ? dynamic_cast<const TEntObjectDescription*>(object->GetDescription()) : nullptr;
    return description && description->mBlocksTiles;
}

// For scenery this is the piece's own list, and changes to it are real. Any other entity gets one
// shared list, emptied at each such call, so nothing put into it lasts.
std::vector<TGridTile*>& CoveredTiles(const TEntity* entity) {
    static std::vector<TGridTile*> untracked;
    if (auto* piece = dynamic_cast<TEntScenery*>(const_cast<TEntity*>(entity))) return piece->GetCoveredTiles();
    untracked.clear();
    return untracked;
}

TGridTile* TEntScenery::FindWorkTile(const TVector3& position, int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* start = WorldToTile(position);
    // A start on a solid tile is moved to a free one nearby, since reachability is asked from this
    // tile.
    if (start && start->IsSolid()) start = grid.FindNearestFreeTile(position, position, 2);
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!start || !GetTileBounds(x0, x1, y0, y1)) return nullptr;
    --x0, ++x1, --y0, ++y1;
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    for (int column = x0; column <= x1; ++column)
        for (int row = y0; row <= y1; ++row) {
            // Only the inside of the rectangle is skipped, so the corners count here, unlike in
            // FindApproachTile: a piece on one tile has eight candidates instead of four.
            if (column != x0 && column != x1 && row != y0 && row != y1) continue;
            TGridTile* tile = grid.GetTile(column, row);
            if (!tile || tile->IsSolid() || !tile->HasFreeQuad()) continue;
            float distance = TVector3::GetDistSq2d(tile->mCentre, position);
            // Squared distances are enough for comparing, and on a tie the earlier tile stays. The
            // reachability test comes afterwards, so it is asked only of tiles that would improve
            // the result.
            if (best && distance >= bestDistance) continue;
            if (!grid.AreTilesConnected(start, tile, accessLevel)) continue;
            best = tile;
            bestDistance = distance;
        }
    return best;
}

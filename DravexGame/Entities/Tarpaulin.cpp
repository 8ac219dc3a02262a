/*
 * Picks a tarpaulin's look once, when it is added to the game, from what occupies the tile under
 * it. The cases are tried in a fixed order, construction site, room being filled in, large
 * scenery, and the first that applies ends the search, even when it has no render state to lend.
 */
#include "DravexGame/Entities/Tarpaulin.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

void TEntTarpaulin::AddToGame(TPlayer* player) {
    TEntScenery::AddToGame(player);
    TGridTile* tile = WorldToTile(GetPosition());
    if (!tile) return;
    // Over a construction site the cover fades with the site's ghosts.
    if (auto* site = dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(tile))) {
        if (site->GetGhostRenderState()) SetRenderState(site->GetGhostRenderState());
        return;
    }
    // Over a room being filled in it shows the second cloth and fades with
    // the room's ghost look.
    if (tile->mRoom && tile->mRoom->IsDeletionPending()) {
        static const uint32_t kFirstCloth = TResource::StrToID("Tarp_Tileset_A_01.tga");
        static const uint32_t kSecondCloth = TResource::StrToID("Tarp_Tileset_A_02.tga");
        TRoomDeletionEffect* ghost = FindRoomDeletionEffect(tile);
        if (ghost && ghost->GetRenderState()) SetRenderState(ghost->GetRenderState());
        // The cloth is swapped even when no ghost effect is found.
        if (GetClump()) GetClump()->SwapTextureByID(kFirstCloth, kSecondCloth);
        return;
    }
    for (TEntLargeScenery* scenery : GetLargeSceneryInstances()) {
        const std::vector<TGridTile*>& covered = scenery->GetCoveredTiles();
        // Only scenery that covers this very tile counts; with none the model keeps its own look.
        if (std::find(covered.begin(), covered.end(), tile) == covered.end()) continue;
        if (TRenderState* state = scenery->GetTarpaulinRenderState()) SetRenderState(state);
        return;
    }
}

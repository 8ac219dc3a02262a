// Clearing a piece's tiles before a worker builds it.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

// Returns true when nothing is left in the way. With itemsOnly, characters and carried items are
// ignored and just loose items count.
bool TEntScenery::ClearBuildArea(bool itemsOnly) {
    bool clear = true;
    for (TGridTile* tile : mCoveredTiles) {
        std::vector<TEntity*> found;
        GetWorldGrid().FindEntitiesInBucketAt(tile->mCentre, ET_Item, found);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            TEntity* entity = *it;
            if (!entity->IsActive()) continue;
            // Characters are found among the items too, so they are sorted out before the item
            // test below.
            if (auto* character = dynamic_cast<TEntCharacter*>(entity)) {
                if (itemsOnly) continue;
                clear = false;
                SendOffBuildArea(character);
                continue;
            }
            auto* item = dynamic_cast<TEntItem*>(entity);
            if (!item || item->GetEarmarkedForEntityID() == GetEntityID()) continue;
            // A loose item meant for something else ends the check at once, so characters on tiles
            // not yet visited are not sent off by this call.
            if (!item->IsCarried()) return false;
            if (!itemsOnly) clear = false;
        }
    }
    return clear;
}

void TEntScenery::SendOffBuildArea(TEntCharacter* character) {
    // Characters who cannot act on the request, or are busy picking an item up, are left where
    // they are.
    if (!character->IsConscious() || character->IsCaptured() || !character->IsBehaviourEnabled() ||
        character->FindActionOfType(kActionPickUpItem))
        return;
    // A character already heading off the piece is left to it.
    if (character->IsMovingDirectly() || character->HasPath()) {
        TGridTile* target = WorldToTile(character->GetMoveTarget());
        if (std::find(mCoveredTiles.begin(), mCoveredTiles.end(), target) == mCoveredTiles.end()) return;
    }
    TGridTile* approach = FindApproachTile(character->GetPosition(), character->GetAccessLevel());
    if (!approach) return;
    TVector3 point = approach->mCentre;
    character->ReserveQuadInTile(approach, point);
    // Behaviour stays off during the walk so that it cannot choose another goal; the last queued
    // action turns it on again. Until then the test at the top turns repeated calls away.
    character->DisableBehaviour();
    character->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    character->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

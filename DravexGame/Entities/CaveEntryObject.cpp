/*
 * Takes delivery of mined resource crates by queueing the whole trip on the character who carries
 * them. CanAcceptItem gates on the item type, the flag and a matching item slot. ReceiveItem then
 * takes the carrier out of normal behaviour and queues walk in, use crate, walk out and restore,
 * in that order.
 */
#include "DravexGame/Entities/CaveEntryObject.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "TarnBase/Resources/Resource.h"

bool TEntCaveEntryObject::CanAcceptItem(int32_t itemType, bool flag) {
    return itemType == ItemMinedResourceCrate && !flag && FindItemSlot(itemType) >= 0;
}

void TEntCaveEntryObject::ReceiveItem(TEntItem* item) {
    auto* carrier = dynamic_cast<TEntCharacter*>(item->GetCarrier());
    // Any other item, or one whose carrier is null or not a character, gets the base class's
    // handling.
    if (item->GetItemType() != ItemMinedResourceCrate || !carrier) return TEntObject::ReceiveItem(item);
    static const uint32_t kEndEnter = TResource::StrToID("EndEnter");
    THotspot* hotspot = GetDescription()->FindHotspot(kEndEnter);
    // Without the hotspot both walks lead to the object's own position.
    TVector3 inside = hotspot ? EntityLocalToWorld(*hotspot, *this) : GetPosition();
    carrier->MarkRemovedFromGame();
    carrier->DisableBehaviour();
    carrier->QueueAction(new TCEntityActionMoveNoChecks(inside, 0.0f), 0);
    carrier->QueueAction(new TCEntityActionUseItem(item, GetCurrentRocketCave()), 0);
    carrier->QueueAction(new TCEntityActionMoveNoChecks(GetPosition(), 0.0f), 0);
    carrier->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
    carrier->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

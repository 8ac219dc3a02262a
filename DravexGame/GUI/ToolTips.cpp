/*
 * Picks a tooltip text by testing the entity's kind, from the most particular answer to the most
 * general, and places the tooltip beside the pointer. An empty string stands for no text
 * throughout, including when a description or room is missing.
 */
#include "DravexGame/GUI/ToolTips.h"

#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"

#include <cstdio>
#include <map>

namespace {

std::string ShortNameOf(uint32_t descriptionID) {
    TEntityDescription* description = FindEntityDescription(descriptionID);
    return description ? description->GetShortName().GetData() : "";
}

std::string DepotText(TEntDepot& depot) {
    // The map is ordered by description ID, so the lines keep a steady order however the depot
    // stores its contents. One of a kind gives just its name, three give "3 * " before it.
    std::map<uint32_t, int32_t> counts;
    depot.CountEntitiesByDescription(counts);
    if (counts.empty()) return LookupString("DEPOT_IS_EMPTY").GetData();
    std::string text = LookupString("DEPOT_CONTENTS").GetData();
    text += "\n";
    for (const auto& [descriptionID, count] : counts) {
        // Holds only the count and " * "; the name is appended to the string directly, so its
        // length does not matter here.
        char line[32];
        if (count > 1) {
            std::snprintf(line, sizeof line, "%d * ", int(count));
            text += line;
        }
        text += ShortNameOf(descriptionID) + "\n";
    }
    return text;
}

std::string RoomNameUnder(TEntScenery& scenery) {
    const std::vector<TGridTile*>& tiles = scenery.GetCoveredTiles();
    if (tiles.empty() || !tiles.front()) return "";
    TEntRoom* room = tiles.front()->GetRoom();
    TEntityDescription* description = room ? room->GetDescription() : nullptr;
    return description ? description->GetShortName().GetData() : "";
}

} // namespace

std::string GetEntityToolTipText(TEntity* entity) {
    if (!entity) return "";
    // Tested first, so a depot lists its contents even if it also counts as one of the kinds
    // below.
    if (entity->IsKindOf(ET_Depot)) return DepotText(static_cast<TEntDepot&>(*entity));
    if (entity->IsKindOf(ET_Item) || entity->IsKindOf(ET_Object)) {
        TEntityDescription* description = entity->GetDescription();
        return description ? description->GetShortName().GetData() : "";
    }
    if (auto* scenery = dynamic_cast<TEntScenery*>(entity)) return RoomNameUnder(*scenery);
    return "";
}

// With a parent 640 by 480 and a tooltip 100 by 60, a pointer at (600, 450) would end it at 740
// and 510, so it goes to x = 600 - 8 - 100 = 492 and y = 420.
TVector2 PlaceToolTip(const TVector2& mouse, const TVector2& size, const TVector2& parentSize) {
    TVector2 at(mouse.x + 40.0f, mouse.y);
    if (at.x + size.x > parentSize.x) at.x = mouse.x - 8.0f - size.x;
    if (at.y + size.y > parentSize.y) at.y = parentSize.y - size.y;
    return at;
}

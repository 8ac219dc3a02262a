/*
 * Creates a research card on the level named "Island", adds it to the game for the local player
 * and then gives it its subject and furniture. Nothing records an earlier call, so each successful
 * call orders another card.
 */
#include "DravexGame/Game/SampleIslandResearch.h"

#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/World/WorldLayout.h"

#include <cstring>

namespace {

constexpr uint32_t kCardDescription = 14251;
constexpr uint32_t kSubject = 13000;
constexpr uint32_t kFurniture = 13045;

} // namespace

TEntResearchCard* OrderSampleIslandResearch() {
    if (std::strcmp(GetWorldGrid().GetLayoutName().GetData(), "Island") != 0) return nullptr;
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    // Tested before the card is created, so a missing player or research leaves no entity behind.
    if (!player || !player->GetResearch()) return nullptr;
    auto* card = dynamic_cast<TEntResearchCard*>(CreateEntityAtOrigin(kCardDescription, NewEntityID()));
    if (!card) return nullptr;
    card->AddToGame(player);
    card->SetResearchSubject(kSubject);
    card->AddResearchFurniture(kFurniture);
    return card;
}

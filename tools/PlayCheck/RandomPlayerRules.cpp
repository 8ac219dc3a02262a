// The random player's moves aimed at what a level's rules bring about (the
// console's AddGameRule starts one, as a level's story does): a box and a
// message over the message history the player has open, the hotel or the
// rocket cave falling in while someone is inside.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"

namespace playcheck {

namespace {

// The hotel the rule HotelCollapse destroys: the first attraction of its
// description in service, as the rule finds it (one being sold is not).
constexpr uint32_t kHotelDescription = 14634;
constexpr uint32_t kDepotDescription = 13020;

TMessageBar* MessageBar() {
    auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController());
    MainInterfaceBarDialog* bar = controller ? controller->GetMainInterfaceBar() : nullptr;
    return bar ? &bar->GetMessageBar() : nullptr;
}

// The hotel in service while guests stay inside it, or null.
TEntity* HotelWithGuests() {
    for (TEntity* entity : EntitiesOfType(ET_Object)) {
        auto* hotel = dynamic_cast<TEntTouristAttraction*>(entity);
        if (hotel && hotel->GetStatus() == 0 && hotel->GetDescription() &&
            hotel->GetDescription()->GetDescriptionID() == kHotelDescription)
            return hotel->GetGuests().empty() ? nullptr : hotel;
    }
    return nullptr;
}

bool HotelHasGuests() { return HotelWithGuests() != nullptr; }

// Whether the entity of the ID is gone (destroyed, or no longer found).
bool IsGone(uint32_t id) {
    TEntity* entity = id ? FindEntity(id) : nullptr;
    return id && (!entity || entity->IsDestroyed());
}

// A level's rules run with the game's time: a paused game starts none.
bool RulesRun() { return !GetGameTimer().IsPaused(); }

bool CaveHasSlaves() {
    TEntRocketCave* cave = GetCurrentRocketCave();
    return cave && !cave->IsDestroyed() && cave->GetSlaveCount() > 0;
}

// The depot whose spawn point a world-map mission gathers its minions at,
// while its order lists them and none wait for the transport yet.
TEntity* GatheringDepot() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager || manager->IsDestroyed() || manager->GetWaitingForSpawnID()) return nullptr;
    TMissionOrder* mission = manager->GetMissionOrder();
    if (!mission || mission->GetAssignedMinions().empty() || !mission->GetSpawnPoint()) return nullptr;
    return mission->GetSpawnPoint()->GetLinkedDepotEntity();
}

// The depot the rule DepotFire destroys: the first one in the entity
// table's order, as the rule finds it.
TEntity* DepotTheRuleFinds() {
    return EntityHashTable.FindFirst([](TEntity* entity) {
        return entity->IsActive() && entity->IsInGame() && entity->GetDescription() &&
               entity->GetDescription()->GetDescriptionID() == kDepotDescription;
    });
}

} // namespace

// While a world-map mission gathers its minions at a depot that the rule
// DepotFire finds first and the player has another, the moment to start it.
bool TRandomPlayer::IsDepotToBurn() {
    TEntity* depot = GatheringDepot();
    int depots = 0;
    for (TEntity* entity : EntitiesOfType(ET_Depot)) depots += entity->GetPlayer() == LocalPlayer();
    return RulesRun() && depot && !depot->IsDestroyed() && depots >= 2 && DepotTheRuleFinds() == depot;
}

// That depot burnt down (a rule of the level's story) under the gathering.
void TRandomPlayer::BurnGatheringDepot(int first, std::vector<TMoveLine>& out) {
    out.push_back({first, "type AddGameRule DepotFire"});
}

// The message history opened (the bar's button), and a rule that brings a
// box and a message started a moment later: the message arrives with the
// history open under the box.
bool TRandomPlayer::HistoryUnderBox(int first, std::vector<TMoveLine>& out) {
    TMessageBar* bar = MessageBar();
    if (!RulesRun() || !bar || bar->GetNumRows() == 0 || bar->GetState() == 2 ||
        GetGameGuiController()->GetModalFocus())
        return false;
    out.push_back({first, "click ShowMessageLog"});
    out.push_back({first + 3, "type AddGameRule HarbourNotice"});
    return true;
}

// The hotel destroyed while guests stay inside, or the rocket cave while
// slaves work down in it (a rule of the level's story).
bool TRandomPlayer::CollapseInUse(int first, std::vector<TMoveLine>& out) {
    const bool hotel = HotelHasGuests(), cave = CaveHasSlaves();
    if (!RulesRun() || (!hotel && !cave)) return false;
    const bool hotelFalls = hotel && (!cave || Below(2));
    out.push_back({first, hotelFalls ? "type AddGameRule HotelCollapse" : "type AddGameRule CaveCollapse"});
    return true;
}

// Guests inside the hotel, the history open under a box, and the hotel or
// the cave gone while guests or slaves were inside at the last draw.
void TRandomPlayer::RuleScenes(std::vector<std::string>& scenes) {
    if (IsGone(mHotelWithGuests)) scenes.push_back("hotel-gone-with-guests");
    if (IsGone(mCaveWithSlaves)) scenes.push_back("cave-gone-with-slaves");
    TEntity* hotel = HotelWithGuests();
    mHotelWithGuests = hotel ? hotel->GetEntityID() : 0u;
    mCaveWithSlaves = CaveHasSlaves() ? GetCurrentRocketCave()->GetEntityID() : 0u;
    if (hotel) scenes.push_back("hotel-guests");
    TMessageBar* bar = MessageBar();
    TControl* modal = GetGameGuiController() ? GetGameGuiController()->GetModalFocus() : nullptr;
    if (bar && bar->GetState() == 2 && dynamic_cast<TGenericYesNoBox*>(modal)) scenes.push_back("history-under-box");
}

} // namespace playcheck

// Developer console commands on the local player: money, the availability
// of entity descriptions, the player list, the population limit and a test
// alert. Without a local player they do nothing.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"

namespace {

typedef TCCmd::TText TArgs;

// Both MoneyArgument users, Money and RemoveMoney, fall back to this amount. The syntax text of
// both commands quotes 100,000, so the texts and this constant have to change together.
constexpr int32_t kDefaultMoney = 100000;
constexpr uint32_t kDefaultAlertDescription = 13031;

TPlayer* LocalPlayer() { return GetGameSession()->GetLocalPlayer(); }

// The argument as an integer; a missing or non-numeric one counts as 0.
int32_t IntegerArgument(const TArgs& arguments) { return FirstArgument(arguments).GetInteger(); }

// Zero and negative amounts take the default too, not just a missing one: "Money -500" adds
// 100000, "Money 250" adds 250. A command therefore can't reverse its own direction through a
// minus sign.
int32_t MoneyArgument(const TArgs& arguments) {
    int32_t amount = IntegerArgument(arguments);
    return amount > 0 ? amount : kDefaultMoney;
}

void Money(const TArgs& arguments) {
    // No money is added while the game is being torn down. Without a config object the check is
    // passed over and the command goes on.
    if (GetGameConfig() && GetGameConfig()->GameTeardown) return;
    if (TPlayer* player = LocalPlayer()) player->AddMoney(1, MoneyArgument(arguments));
}

void RemoveMoney(const TArgs& arguments) {
    if (TPlayer* player = LocalPlayer()) player->RemoveMoney(0, MoneyArgument(arguments));
}

void GiveAll(const TArgs&) {
    if (TPlayer* player = LocalPlayer()) player->MakeAllAvailable();
    ConsolePrint("All given!");
}

void TakeAll(const TArgs&) {
    if (TPlayer* player = LocalPlayer()) player->MakeAllUnavailable();
    ConsolePrint("All taken away!");
}

// Give and Take: the description's availability for the local player.
void SetAvailable(const TArgs& arguments, bool available) {
    uint32_t id = 0;
    arguments.ReadNextNumber(&id, nullptr, 0);
    // The lookup comes before the player check, so an unknown ID is reported even without a local
    // player. The description must also be non-null for the short name printed below.
    TEntityDescription* description = FindEntityDescription(id);
    if (!description) {
        ConsolePrint("No such entity.");
        return;
    }
    TPlayer* player = LocalPlayer();
    if (!player) return;
    // Both directions pass the "new" argument as true, but the notification follows the
    // availability: giving asks for one, taking doesn't.
    const bool changed = player->SetEntityAvailable(id, available, true, available);
    // The returned flag only picks the wording. When it is false, Give prints the name followed by
    // "not given." and Take prints "not taken away."
    ConsoleMsg(TArgs().SPrintf("\"%s\" %s%s", description->GetShortName().GetData(), changed ? "" : "not ",
                               available ? "given." : "taken away."));
}

void Give(const TArgs& arguments) { SetAvailable(arguments, true); }
void Take(const TArgs& arguments) { SetAvailable(arguments, false); }

// The printed number is the position in the session's list, counted from 0, and not the player ID.
// The mark comes from comparing pointers, with the local player tested first.
void Players(const TArgs&) {
    TGameSession* session = GetGameSession();
    int index = 0;
    for (TPlayer* player : session->GetPlayers()) {
        const char* mark = player == session->GetLocalPlayer()     ? " (local)"
                           : player == session->GetNeutralPlayer() ? " (neutral)"
                                                                   : "";
        ConsoleMsg(TArgs().SPrintf("%d) %s%s", index++, player->GetName().GetData(), mark));
    }
}

// The value -1 is reserved for "no limit" and gives the cap back to the notoriety table. Any other
// number replaces the table's result outright. A missing argument counts as 0, so a bare
// "SetMaxPopulation" sets a cap of 0, which stops automatic recruitment.
void SetMaxPopulation(const TArgs& arguments) {
    TPlayer* player = LocalPlayer();
    if (!player) return;
    const int32_t limit = IntegerArgument(arguments);
    if (limit == -1) {
        player->ClearPopulationLimit();
        ConsolePrint("Cleared limit on max population");
        return;
    }
    player->SetPopulationLimit(limit);
    ConsoleMsg(TArgs().SPrintf("Limited population to %d", int(limit)));
}

void UISucks(const TArgs& arguments) {
    // The default goes in before the read, so a number in the arguments replaces it.
    uint32_t id = kDefaultAlertDescription;
    arguments.ReadNextNumber(&id, nullptr, 0);
    TPlayer* player = LocalPlayer();
    // The message log belongs to full players only, so it is tested as well as the player.
    if (player && player->GetMessageLog()) player->GetMessageLog()->AddNewAlert(0, id);
}

TGameCommand MoneyCommand(
    "Money", "100,000 bucks, just like that.Syntax: Money <amount> (if amount is unspecified, you get 100,000)", Money);
TGameCommand RemoveMoneyCommand(
    "RemoveMoney",
    "All your money, just like that.Syntax: RemoveMoney <amount> (if amount is unspecified, you lost 100,000)",
    RemoveMoney);
TGameCommand GiveAllCommand("GiveAll", "Makes all entity types available.", GiveAll);
TGameCommand GiveCommand("Give", "Makes an entity type available. Syntax: Give <descID>", Give);
TGameCommand TakeAllCommand("TakeAll", "Makes all entity types unavailable.", TakeAll);
TGameCommand TakeCommand("Take", "Makes an entity type unavailable.", Take);
TGameCommand PlayersCommand("Players", "Lists the players in the game.", Players);
TGameCommand SetMaxPopulationCommand("SetMaxPopulation",
                                     "Sets the max pop for minions. Syntax: SetMaxPopulation <count>",
                                     SetMaxPopulation);
TGameCommand UISucksCommand("UISucks", "It's just too complicated for a human player to understand.", UISucks);

} // namespace

// The body is empty because the command objects above do their work in their constructors. In a
// static library, a reference to this function makes the linker take in this object file, and
// those objects with it.
void UsePlayerCommands() {}

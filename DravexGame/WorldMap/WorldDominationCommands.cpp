// The world-domination console commands.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "TarnBase/General/Console.h"

#include <cstdio>

namespace {

class TWorldDomShowHeat : public TCCmd {
public:
    TWorldDomShowHeat()
        : TCCmd("WorldDomShowHeat", "Show the heat calculation for each region on zoomed view, or all regions from "
                                    "world map. Syntax: WorldDomShowHeat") {}
    // The region view is not built yet, so every region is shown.
    void Execute(const TText&) override {
        if (TEntWorldDominationManager* manager = GetWorldDominationManager()) manager->UpdateAgencyHeat(true);
    }
};

class TWorldDomShowTotalIncome : public TCCmd {
public:
    TWorldDomShowTotalIncome()
        : TCCmd("WorldDomShowTotalIncome",
                "Show the total income from all world regions where stealing is taking place.") {}
    void Execute(const TText&) override {
        char line[64];
        std::snprintf(line, sizeof(line), "Total: %d", GetWorldDominationIncome());
        ConsolePrint(line);
    }
};

TWorldDomShowHeat gWorldDomShowHeat;
TWorldDomShowTotalIncome gWorldDomShowTotalIncome;

} // namespace

void UseWorldDominationCommands() {}

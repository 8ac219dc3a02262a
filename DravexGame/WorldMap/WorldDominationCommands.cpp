// The world-domination console commands.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapServicesPending.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/General/Console.h"

#include <cstdio>

namespace {

class TWorldDomShowHeat : public TCCmd {
public:
    TWorldDomShowHeat()
        : TCCmd("WorldDomShowHeat", "Show the heat calculation for each region on zoomed view, or all regions from "
                                    "world map. Syntax: WorldDomShowHeat") {}
    void Execute(const TText&) override {
        if (TEntWorldRegion* region = GetRegionViewRegion())
            region->CalculateHeat(true);
        else if (TEntWorldDominationManager* manager = GetWorldDominationManager())
            manager->UpdateAgencyHeat(true);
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

class TWorldDomShowRegionInfo : public TCCmd {
public:
    TWorldDomShowRegionInfo()
        : TCCmd("WorldDomShowRegionInfo",
                "Show the internal info for the region from zoomed view. Syntax: WorldDomShowRegionInfo") {}
    void Execute(const TText&) override {
        if (TEntWorldRegion* region = GetRegionViewRegion()) region->PrintInfo();
    }
};

TWorldDomShowHeat gWorldDomShowHeat;
TWorldDomShowRegionInfo gWorldDomShowRegionInfo;
TWorldDomShowTotalIncome gWorldDomShowTotalIncome;

} // namespace

void UseWorldDominationCommands() {}

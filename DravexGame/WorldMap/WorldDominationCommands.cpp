// The world-domination console commands.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapRegionView.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/General/Console.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The region in the zoomed view comes first; with none open the manager goes through the agencies
// and their regions. The argument true asks for the workings to be printed.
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
        // The sum is worked out afresh for this call, and it is 0 when the level has no manager.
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

// Sends a minion of the base to a region as the world map's request button
// does: the developer's way to start a mission before the world-map screen
// can. The numbers are a character description ID and a region ID (50000 on).
class TWorldDomRequestMinion : public TCCmd {
public:
    TWorldDomRequestMinion()
        : TCCmd("WorldDomRequestMinion", "Request a minion of the base for a world region. Syntax: "
                                         "WorldDomRequestMinion <minion description ID> <region ID>") {}
    // Reads both numbers, finds the region, makes the request and prints the resulting counts.
    // Arguments after the second number are ignored.
    void Execute(const TText& arguments) override {
        const char* text = arguments.GetData() ? arguments.GetData() : "";
        char* end = nullptr;
        unsigned long descriptionID = std::strtoul(text, &end, 10);
        const char* rest = end;
        unsigned long regionID = std::strtoul(rest, &end, 10);
        // strtoul leaves end at its starting point when it finds no digits, so the first test
        // catches a missing minion ID and the second a missing region ID. For "12 50003" the first
        // read stops after 12 and the second skips the space.
        if (rest == text || end == rest) {
            ConsolePrint("WorldDomRequestMinion: give a minion description ID and a region ID");
            return;
        }
        TEntWorldDominationManager* manager = GetWorldDominationManager();
        // Null both without a manager and for an ID outside the region range, so the message below
        // covers both cases. Past that check the manager is known to exist.
        TEntWorldRegion* region = manager ? manager->GetRegion(uint32_t(regionID)) : nullptr;
        char line[160];
        if (!region) {
            std::snprintf(line, sizeof(line), "WorldDomRequestMinion: no world region %lu", regionID);
            ConsolePrint(line);
            return;
        }
        uint32_t id = uint32_t(descriptionID);
        // Success is judged by comparing the committed count before and after the request, so this
        // must be read before RequestMinion runs.
        int32_t before = manager->GetCommittedCount(id);
        manager->RequestMinion(id, region);
        bool made = manager->GetCommittedCount(id) > before;
        std::snprintf(line, sizeof(line), "%s minion %u for region %lu: %d requested, %d committed, %d away",
                      made ? "Requested" : "No free", id, regionID, region->GetRequestedCount(id),
                      manager->GetCommittedCount(id), manager->GetAwayCount(id));
        ConsolePrint(line);
    }
};

TWorldDomShowHeat gWorldDomShowHeat;
TWorldDomRequestMinion gWorldDomRequestMinion;
TWorldDomShowRegionInfo gWorldDomShowRegionInfo;
TWorldDomShowTotalIncome gWorldDomShowTotalIncome;

} // namespace

// Empty on purpose: a call from another file makes the linker take this object file out of a
// static library, and with it the command objects above, which nothing else refers to by name.
void UseWorldDominationCommands() {}

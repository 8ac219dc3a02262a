/*
 * Offers console commands that probe the world layout and control its game rules. Each handler
 * gets the typed text, works on the world grid and prints its result to the console. The two test
 * commands share ReadPoints and change nothing in the layout, while the rule commands read or
 * change the layout's list of running rule agents. The command objects near the end tie names and
 * help texts to the handlers.
 */
#include "DravexGame/World/LayoutCommands.h"

#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <utility>

TCVar<bool> DF_LevelDesign("DF_LevelDesign", "Enables level design mode.", false);
TCVar<bool> DF_CheckValidGrid("DF_CheckValidGrid", "Enables stronger checking of grid validity.", false);

namespace {

typedef TCCmd::TText TArgs;

constexpr int kTestAccessLevel = 2;
constexpr uint32_t kSightMask = 0x3800;

// Start and end points of a test command (x and y of each); false, reported,
// when any of the four numbers is missing.
bool ReadPoints(const TArgs& text, TVector3& start, TVector3& end) {
    // The position in at carries over from one number to the next, so "1 2 3 4" gives start (1, 2)
    // and end (3, 4). On failure neither point is written.
    float values[4];
    int at = 0;
    for (float& value : values) {
        if (!text.ReadNextNumber(&value, &at, at)) {
            ConsolePrint("Error parsing coords!");
            return false;
        }
    }
    start = TVector3(values[0], values[1], 0.0f);
    end = TVector3(values[2], values[3], 0.0f);
    return true;
}

bool HasArea(const TGridTile* tile) { return tile && !tile->IsSolid() && tile->mArea; }

// Between the areas of the two tiles, as routes of access level 2 go.
bool GridPathExists(TGridTile* start, TGridTile* end) {
    // Tiles in the same area count as connected without a look at mUsable; only different areas
    // must both be usable and joined.
    if (!HasArea(start) || !HasArea(end)) return false;
    if (start->mArea == end->mArea) return true;
    return start->mArea->mUsable && end->mArea->mUsable &&
           GetWorldGrid().AreAreasConnected(start->mArea, end->mArea, kTestAccessLevel);
}

void TestPath(const TArgs& text) {
    TVector3 start, end;
    if (!ReadPoints(text, start, end)) return;
    TGridTile* from = WorldToTile(start);
    TGridTile* to = WorldToTile(end);
    // The word "grid" anywhere in the text switches from the tile test to the area test. Both
    // branches cope with a null tile, which then reads as no path.
    const bool grid = text.FindSubstring("grid", 0, false) >= 0;
    const bool exists =
        grid ? GridPathExists(from, to) : from && to && GetWorldGrid().AreTilesConnected(from, to, kTestAccessLevel);
    if (exists)
        ConsoleMsg(TArgs().SPrintf("%s Path Exists", grid ? "Grid" : "Sub Room"));
    else
        ConsolePrint("No Path Exists between points");
}

void TestSight(const TArgs& text) {
    TVector3 start, end;
    if (!ReadPoints(text, start, end)) return;
    TGridTile* from = WorldToTile(start);
    TGridTile* to = WorldToTile(end);
    // The line runs between tile centres, not the typed points, so different points in the same
    // tile give the same answer.
    const bool sight = from && to && GetWorldGrid().HasLineOfSightMasked(from->mCentre, to->mCentre, kSightMask);
    ConsolePrint(sight ? "Success: LOS exists between points" : "Failure: No LOS exists between points");
}

void GameRules(const TArgs&) {
    const std::vector<TATNAgent*>& agents = GetWorldGrid().GetGameRuleAgents();
    ConsoleMsg(TArgs().SPrintf("%d rule ATNs running:", int(agents.size())));
    // The ?: without a middle operand is a GNU extension; it puts an empty string in place of a
    // null name, which %s must not be given.
    for (const TATNAgent* agent : agents)
        ConsoleMsg(TArgs().SPrintf("%s : \n%s", agent->GetNetworkName().GetData() ?: "",
                                   GetAgentListName(agent->GetFilingState())));
}

// The network has to be found before the rule is started, so a mistyped name is reported instead.
// No check is made here for a rule of that name already running.
void AddGameRule(const TArgs& arguments) {
    TArgs name = FirstArgument(arguments);
    const uint32_t networkID = TResource::StrToID(name.GetData());
    if (name.IsEmpty() || !GetATNManager()->FindNetwork(networkID)) {
        ConsoleMsg(TArgs().SPrintf("No such network as \"%s\".", name.GetData() ? name.GetData() : ""));
        return;
    }
    GetWorldGrid().StartGameRule(networkID);
}

// Stops the first rule whose name matches; others of the same name keep running.
void MurderGameRule(const TArgs& arguments) {
    TArgs name = FirstArgument(arguments);
    std::vector<TATNAgent*>& agents = GetWorldGrid().GetGameRuleAgents();
    // The reference matters: assigning to agent below overwrites the slot in the layout's list,
    // not a local copy.
    for (TATNAgent*& agent : agents) {
        TString network = agent->GetNetworkName();
        if (TArgs(network.GetData()).Compare(name.GetData() ? name.GetData() : "", false) != 0) continue;
        ConsoleMsg(TArgs().SPrintf("\"%s\" killed.", network.GetData() ?: ""));
        agent->Terminate();
        // The last agent takes the place of the one stopped.
        agent = agents.back();
        // Order is not kept: stopping B in A, B, C, D leaves A, D, C. The return must follow at
        // once, because pop_back invalidates iterators the loop would still use.
        agents.pop_back();
        return;
    }
    ConsolePrint("No rule with that network name is running.");
}

// These are globals, so they are constructed during static initialisation, without a call from
// elsewhere.
TGameCommand
    TestPathCommand("TestPath",
                    "Test pathfinding between specified points. Syntax: TestPath <(start_x, start_y)> <(end_x, end_y)>",
                    TestPath);
TGameCommand TestSightCommand(
    "TestSight",
    "Test 2D line of sight between specified points. Syntax: TestSight <(start_x, start_y)> <(end_x, end_y)>",
    TestSight);
TGameCommand GameRulesCommand("GameRules", "List game rules in effect.", GameRules);
TGameCommand AddGameRuleCommand("AddGameRule", "Starts a game rule running. Syntax: AddGameRule <NetworkName>",
                                AddGameRule);
TGameCommand MurderGameRuleCommand("MurderGameRule", "Rudely stops a game rule. Syntax: MurderGameRule <NetworkName>",
                                   MurderGameRule);

} // namespace

// Empty on purpose: a call to it makes the linker take this object file out of a static library,
// and the command objects above come with it.
void UseLayoutCommands() {}

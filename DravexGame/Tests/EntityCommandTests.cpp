// The entity and player console commands, typed as a developer types them.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Spawn.h"
#include "TarnBase/General/ConsoleVar.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameConfig.h"

#include <string>
#include <vector>

namespace {

using namespace enttest;
using consoletest::TConsoleTyping;
// Types console lines into a small game and compares both the answers and the state they leave
// behind. Each test registers the descriptions it needs, makes entities or players from them, and
// passes a line to mConsole, which returns the answer as a list of lines. The whole list is
// compared, so an extra line fails a test and an empty list means that the command said nothing.
// Debug settings are global and are put back in TearDown, while a world grid or game config is
// released by the test that made it.
typedef std::vector<std::string> TLines;

// Gives the short name in quotes, the form in which Give and Take name a description in their
// answers.
std::string Quoted(const TEntityDescription* description) {
    return std::string("\"") + description->GetShortName().GetData() + "\"";
}

class EntityCommandTest : public TPlayerFixture {
protected:
    // The agency test changes settings that outlive it. Putting them back here, not at the end of
    // that test, also covers a test that a failed ASSERT leaves early.
    void TearDown() override {
        ResetLawAgencyDebugSettings();
        DF_AddInstant = false;
        TPlayerFixture::TearDown();
    }
    TConsoleTyping mConsole;
};

// --- Show, NumEntities, ShowRefs ---

TEST_F(EntityCommandTest, ShowListsTheDescriptionsOfATypeAndDropsOnePluralS) {
    TEntityDescription* room = AddDescription(60001, "Room");
    AddDescription(60002, "Item");
    // A listing is framed by a line of 48 dashes above and below. The Item registered beside the
    // Room must not appear between them.
    const std::string rule(48, '-');
    const std::string entry =
        std::string("ID 60001 ") + room->GetShortName().GetData() + " = " + room->GetTextDescription().GetData();
    for (const char* line : {"Show Room", "Show Rooms", "show ROOMS"})
        EXPECT_EQ(mConsole.Type(line), (TLines{rule, entry, rule})) << line;
    // Only one s is dropped, so "Roomss" becomes "Rooms", which is not a type name.
    EXPECT_EQ(mConsole.Type("Show Roomss"), TLines{"Unrecognised entity type."});
    EXPECT_EQ(mConsole.Type("Show"), TLines{"Unrecognised entity type."});
}

TEST_F(EntityCommandTest, CountsAndReferences) {
    AddDescription(60010, "Item");
    TEntity* item = Make(60010);
    // The count is taken after the item is made and is not a fixed number, as the fixture may have
    // entities of its own.
    const std::string count = std::to_string(EntityHashTable.GetCount());
    EXPECT_EQ(mConsole.Type("NumEntities"), TLines{"Num Entities In Game = " + count});
    EXPECT_EQ(mConsole.Type("EntityDump"), TLines{});

    const std::string id = std::to_string(item->GetEntityID());
    item->AddRef();
    EXPECT_EQ(mConsole.Type(("ShowRefs " + id).c_str()),
              (TLines{std::string("Entity ") + item->GetDescription()->GetShortName().GetData() +
                          " has a RefCount of " + std::to_string(item->GetRefCount()),
                      "Detailed Ref info only available in Debug build"}));
    item->Release();
    EXPECT_EQ(mConsole.Type("ShowRefs 99999"), TLines{"Entity doesn't exist"});
    // A missing ID gets the same answer as an ID that no entity has.
    EXPECT_EQ(mConsole.Type("ShowRefs"), TLines{"Entity doesn't exist"});
}

// --- KillAll ---

TEST_F(EntityCommandTest, KillAllEmptiesTheHealthOfBlocksInTheRangeOnly) {
    // KillAll takes description IDs, so the blocks are registered under small neighbouring numbers
    // that can form ranges, with 9 left outside them.
    for (uint32_t id : {5u, 6u, 9u}) AddDescription(id, "BuildingBlock", "---\nHealth=3\n");
    AddDescription(7, "BuildingBlock", "---\nHealth=3\nDestructible=false\n");
    auto block = [&](uint32_t id) { return static_cast<TEntBuildingBlock*>(Make(id)); };
    TEntBuildingBlock *five = block(5), *six = block(6), *seven = block(7), *nine = block(9);

    // A range whose first number is the larger is refused, not turned round, even though blocks
    // exist for both ends.
    EXPECT_EQ(mConsole.Type("KillAll 9 5"), TLines{"Invalid Range"});
    EXPECT_EQ(mConsole.Type("KillAll"), TLines{"Must Specify at least one number"});
    EXPECT_FLOAT_EQ(five->GetHealth(), 3.0f) << "an error changes nothing";

    EXPECT_EQ(mConsole.Type("KillAll 5"), TLines{});
    EXPECT_FLOAT_EQ(five->GetHealth(), 0.0f);
    EXPECT_FLOAT_EQ(six->GetHealth(), 3.0f) << "one number is a range of one";

    // Both ends belong to the range: 6 loses its health, and 7 is reached too but is protected by
    // its description.
    EXPECT_EQ(mConsole.Type("KillAll 6 7"), TLines{});
    EXPECT_FLOAT_EQ(six->GetHealth(), 0.0f);
    EXPECT_FLOAT_EQ(seven->GetHealth(), 3.0f) << "an indestructible block keeps its health";
    EXPECT_FLOAT_EQ(nine->GetHealth(), 3.0f);
}

// --- Add ---

TEST_F(EntityCommandTest, AddRefusesBadInputAndChangesNothing) {
    AddDescription(60020, "Item");
    AddDescription(60021, "Object");
    AddDescription(60022, "Minion");
    const uint32_t entities = EntityHashTable.GetCount();
    // The lines show the order of the checks. "Add x y" is stopped at the amount before the ID is
    // looked at, and "Add 1 y" at the ID. A group must be a known AgentGroup description: 60021 is
    // an Object, and 1500 is not registered in this test. The last two lines pass every ID check
    // and stop only because there is no mouse position on the world.
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"Add", "Use Show <Enitity Type> for a list of Entities"},
        {"Add 1 ?", "Use Show <Enitity Type> for a list of Entities"},
        {"Add 1", "Error, Invalid Input"},
        {"Add x y", "No Amount Error!"},
        {"Add 1 y", "Invalid ID Error!"},
        {"Add 1 60020 60021", "Error, Invalid Group ID!"},
        {"Add 1 60099", "Error, Invalid ID!"},
        {"Add 1 60020 1500 i 4", "Error, Invalid Group ID!"},
        {"Add 1 60020", "Error, Mouse off World"},
        {"Add 1 60022", "Error, Mouse off World"},
    };
    for (const Case& c : cases) EXPECT_EQ(mConsole.Type(c.line), TLines{c.answer}) << c.line;
    // The one count taken before the loop covers all the refused lines together.
    EXPECT_EQ(EntityHashTable.GetCount(), entities);
}

TEST_F(EntityCommandTest, AddCreatesItemsUnderTheMouseForTheLocalPlayer) {
    AddDescription(60030, "Item");
    AddDescription(60031, "Object");
    GetWorldGrid().CreateGrid(4, 4);
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    controller.mCursorOnWorld = true;
    // Tile centres lie two units apart on even coordinates, so 2.4 goes to 2 and 3.7 to 4. That is
    // tile 1, 2 of the grid.
    controller.mCursorPoint = TVector3(2.4f, 3.7f, 0.0f);

    const std::string name = FindEntityDescription(60030)->GetShortName().GetData();
    const uint32_t before = EntityHashTable.GetCount();
    EXPECT_EQ(mConsole.Type("Add 2 60030"), TLines{"Creating 2 of " + name});
    EXPECT_EQ(EntityHashTable.GetCount(), before + 2);
    TEntity* made = FindEntityByDescriptionID(60030);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPosition(), TVector3(2.0f, 4.0f, 0.0f)) << "the centre of the tile under the mouse";
    EXPECT_EQ(made->GetPlayer(), GetGameSession()->GetLocalPlayer());

    // Zero is a valid amount: the command answers as usual and makes nothing.
    EXPECT_EQ(mConsole.Type("Add 0 60030"), TLines{"Creating 0 of " + name});
    // An Object passes the ID check but is not one of the types that Add can create.
    EXPECT_EQ(mConsole.Type("Add 1 60031"), TLines{"Error, 60031 invalid. Can only be used with some entity types."});
    // Four tiles of two units reach nowhere near x = 40. The answer is printed all the same, so
    // only the entity count shows that nothing was made.
    controller.mCursorPoint = TVector3(40.0f, 3.0f, 0.0f);
    EXPECT_EQ(mConsole.Type("Add 1 60030"), TLines{"Creating 1 of " + name}) << "off the grid: nothing made";
    EXPECT_EQ(EntityHashTable.GetCount(), before + 2);
    ReleaseWorldGrid();
}

TEST_F(EntityCommandTest, AddSendsAgentsThroughTheCurrentAgencyToAGivenTile) {
    TEntityDescription* agent = AddDescription(60040, "Agent");
    AddDescription(1500, "AgentGroup");
    AddDescription(60041, "AgentGroup");
    TEntityDescription* agencyDescription = AddDescription(60042, "LawAgency");
    GetWorldGrid().CreateGrid(4, 4);
    // Clears the solid flag on all 16 tiles and then sets it on one, so that tile 3, 3 is the only
    // one refused for being solid.
    for (int i = 0; i < 16; ++i) GetWorldGrid().GetTileByIndex(i)->mFlags &= ~uint32_t(TileFlagSolid);
    GetWorldGrid().GetTile(3, 3)->mFlags |= TileFlagSolid;
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(60042));
    // Add works through the agency whose region equals this number. The agency gets region 2 only
    // after the first try, which is therefore met with silence.
    CurrentLawAgencyRegion() = 2;
    // With this set the agents are put straight onto the given tile, so their positions can be
    // checked without running any frames.
    DF_AddInstant = true;

    EXPECT_EQ(mConsole.Type("Add 3 60040 60041 i 1 2"), TLines{}) << "no agency 2 yet: nothing happens";
    agency->SetRegion(2);
    EXPECT_EQ(mConsole.Type("Add 3 60040 60041 i 1 2"),
              TLines{std::string(agencyDescription->GetTextDescription().GetData()) + " sending 3 " +
                     agent->GetTextDescription().GetData()});
    ASSERT_EQ(agency->GetAgentGroups().size(), 1u);
    TEntAgentGroup* group = agency->GetAgentGroups().front();
    EXPECT_EQ(group->GetDescription()->GetDescriptionID(), 60041u);
    // The letter i in the command gives the group the purpose of investigating.
    EXPECT_TRUE(group->HasPurpose(kPurposeInvestigate));
    ASSERT_EQ(group->GetMembers().size(), 3u);
    // Tile 1, 2 is the one around the world point (2, 4). All three agents are placed on its
    // centre, not spread out.
    const TVector3 centre = WorldToTile(TVector3(2.0f, 4.0f, 0.0f))->mCentre;
    for (TEntAgent* member : group->GetMembers()) EXPECT_EQ(member->GetPosition(), centre);
    EXPECT_EQ(mConsole.Type("Add 3 60040 60041 i 1"), TLines{"Incomplete coords!!"});
    // The grid has tiles 0 to 3 each way, so 9, 9 lies outside it.
    EXPECT_EQ(mConsole.Type("Add 3 60040 60041 i 9 9"), TLines{"Invalid entry for placement!"});
    EXPECT_EQ(mConsole.Type("Add 3 60040 60041 i 3 3"), TLines{"Invalid entry for placement!"}) << "solid";
    // Through a spawn point instead: the level has none.
    DF_AddInstant = false;
    EXPECT_EQ(mConsole.Type("Add 1 60040 1500 r 0 0"), TLines{"Failed to bring in Agents. Are there any spawns? "});
    // The single group is the one from the successful command; the lines refused for their
    // coordinates have left none behind either.
    EXPECT_EQ(agency->GetAgentGroups().size(), 1u) << "the refused group is dropped again";
    ReleaseWorldGrid();
}

// --- AddObject ---

TEST_F(EntityCommandTest, AddObjectNeedsASpawnThatAcceptsAndHasADepot) {
    TEntityDescription* object = AddDescription(60050, "Object");
    AddDescription(60051, "Item");
    AddDescription(60053, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
    // The spawn names its vehicle by description ID, so the 60053 in its text must match the
    // Vehicle registered above it.
    AddDescription(60052, "Spawn", "---\n---\nVehicleDescriptionID=60053\nAcceptsEscapees=true\n");
    AddDescription(60054, "Object");
    const std::string name = object->GetShortName().GetData();
    EXPECT_EQ(mConsole.Type("AddObject"), TLines{"No Amount Error!"});
    EXPECT_EQ(mConsole.Type("AddObject 2"), TLines{"Invalid ID Error!"});
    EXPECT_EQ(mConsole.Type("AddObject 2 60099"), TLines{"60099 is not an entity"});
    EXPECT_EQ(mConsole.Type("AddObject 2 60051"),
              TLines{std::string(FindEntityDescription(60051)->GetShortName().GetData()) + " is not an object"});
    EXPECT_EQ(mConsole.Type("AddObject 2 60050"), TLines{"Couldn't find valid spawn"});
    auto* spawn = dynamic_cast<TEntSpawn*>(Make(60052));
    ASSERT_NE(spawn, nullptr);
    spawn->AddToGame(Player(0));
    // Makes sure that the spawn itself is willing, so that the refusal on the next line can only
    // be due to the missing depot.
    ASSERT_TRUE(spawn->AcceptsEscapee(nullptr, 100));
    EXPECT_EQ(mConsole.Type("AddObject 2 60050"), TLines{"Couldn't find valid spawn"}) << "no linked depot";

    // An object without a pattern set fits nowhere: the first try fails.
    spawn->SetLinkedDepot(Make(60054, TVector3(6.0f, 8.0f, 0.0f)));
    // After the first failure the rest are not placed either, and all four are counted as not
    // placed.
    EXPECT_EQ(mConsole.Type("AddObject 4 60050"), TLines{"0 of " + name + " placed. 4 could not be placed"});
}

TEST_F(EntityCommandTest, LoadEntDescsKeepsToTheDataTree) {
    // Four ways out of the data tree: a parent directory at the start, an absolute path, a drive
    // letter, and parent directories hidden behind a valid first part.
    for (const char* line : {"LoadEntDescs ../outside.csv", "LoadEntDescs /etc/passwd", "LoadEntDescs C:\\x.csv",
                             "LoadEntDescs data/../../x.csv"})
        EXPECT_EQ(mConsole.Type(line).at(0).rfind("Refused \"", 0), 0u) << line;
    // A plain name gets through the path check and fails only when the file is read, which gives a
    // different answer.
    EXPECT_EQ(mConsole.Type("LoadEntDescs Missing.csv"), TLines{"Could not read Missing.csv"});
}

// --- Player commands ---

TEST_F(EntityCommandTest, MoneyDepositsAndRemovesWithTheDefaultForNoPositiveAmount) {
    AddDescription(60060, "StrongRoom");
    TPlayer* player = MakeLocalPlayer();
    MakeStrongRoom(60060, player, 3, 0);

    // An amount that is not positive is replaced by 100000. "nonsense" counts as such too, so the
    // cash goes from 100000 to 100250 and then to 200250.
    EXPECT_EQ(mConsole.Type("Money -5"), TLines{});
    EXPECT_EQ(player->GetCash(), 100000);
    mConsole.Type("Money 250");
    mConsole.Type("money nonsense");
    EXPECT_EQ(player->GetCash(), 200250);
    // 200250 - 50 = 200200, and RemoveMoney without an amount takes the same 100000, which leaves
    // 100200.
    mConsole.Type("RemoveMoney 50");
    mConsole.Type("RemoveMoney");
    EXPECT_EQ(player->GetCash(), 100200);

    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    SetGameConfig(config);
    config->GameTeardown = true;
    mConsole.Type("Money 7");
    // The config is released before the check, so a failure there cannot leave the teardown flag
    // set for later tests.
    ReleaseGameConfig();
    EXPECT_EQ(player->GetCash(), 100200) << "nothing while the game is torn down";
}

TEST_F(EntityCommandTest, GiveAndTakeReportWhetherTheAvailabilityChanged) {
    TPlayer* player = MakeLocalPlayer();
    TEntityDescription* room = AddDescription(60070, "Room");
    TEntityDescription* plain = AddDescription(60071, "Entity");
    EXPECT_EQ(mConsole.Type("Give 60099"), TLines{"No such entity."});
    EXPECT_EQ(mConsole.Type("Take"), TLines{"No such entity."});
    EXPECT_EQ(mConsole.Type("Give 60070"), TLines{Quoted(room) + " given."});
    EXPECT_TRUE(player->IsEntityAvailable(60070));
    // A plain Entity description can be found but its availability does not change, so the answer
    // differs from the one for an unknown ID.
    EXPECT_EQ(mConsole.Type("Give 60071"), TLines{Quoted(plain) + " not given."});
    EXPECT_EQ(mConsole.Type("Take 60070"), TLines{Quoted(room) + " taken away."});
    EXPECT_FALSE(player->IsEntityAvailable(60070));
    EXPECT_EQ(mConsole.Type("GiveAll"), TLines{"All given!"});
    EXPECT_TRUE(player->IsEntityAvailable(60070));
    EXPECT_EQ(mConsole.Type("TakeAll"), TLines{"All taken away!"});
    EXPECT_FALSE(player->IsEntityAvailable(60070));
}

TEST_F(EntityCommandTest, PlayersMarksTheNeutralAndTheLocalPlayer) {
    TGameSession* session = GetGameSession();
    session->SetLocalPlayer(session->GetPlayers().back()); // as a loaded level leaves it
    TLines expected;
    int index = 0;
    // Builds the answer in the order of the session's player list, numbered from 0, and tests for
    // the local player first, as the command does.
    for (TPlayer* player : session->GetPlayers()) {
        std::string mark = player == session->GetLocalPlayer()     ? " (local)"
                           : player == session->GetNeutralPlayer() ? " (neutral)"
                                                                   : "";
        expected.push_back(std::to_string(index++) + ") " + player->GetName().GetData() + mark);
    }
    // With at least four players the first and last entries are different players, so both marks
    // can be looked for separately.
    ASSERT_GE(expected.size(), 4u);
    EXPECT_NE(expected[0].find(" (neutral)"), std::string::npos);
    EXPECT_NE(expected.back().find(" (local)"), std::string::npos);
    EXPECT_EQ(mConsole.Type("Players"), expected);

    // Makes one player both local and neutral, the only case in which the order of the two marks
    // matters.
    session->SetLocalPlayer(session->GetNeutralPlayer());
    const std::string first = mConsole.Type("Players")[0];
    EXPECT_NE(first.find(" (local)"), std::string::npos) << first;
    EXPECT_EQ(first.find(" (neutral)"), std::string::npos) << "local wins over neutral";
}

TEST_F(EntityCommandTest, PopulationLimitAndTestAlert) {
    TPlayer* player = MakeLocalPlayer();
    EXPECT_EQ(mConsole.Type("SetMaxPopulation 12"), TLines{"Limited population to 12"});
    EXPECT_EQ(player->GetPopulationLimit(), 12);
    EXPECT_EQ(mConsole.Type("SetMaxPopulation -1"), TLines{"Cleared limit on max population"});
    EXPECT_EQ(player->GetPopulationLimit(), -1);
    // A missing number is read as 0, which is a real limit of nobody; only the negative number
    // lifts the limit.
    EXPECT_EQ(mConsole.Type("SetMaxPopulation"), TLines{"Limited population to 0"});

    ASSERT_NE(player->GetMessageLog(), nullptr);
    // Without a number the alert uses description 13031; with one it uses that number as it
    // stands, although 77 is not registered here.
    mConsole.Type("UISucks");
    mConsole.Type("UISucks 77");
    const auto& alerts = player->GetMessageLog()->m_newAlerts;
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts.front().DescID, 13031u);
    EXPECT_EQ(alerts.back().DescID, 77u);
    EXPECT_EQ(alerts.back().Type, 0u);
    GetGameSession()->SetLocalPlayer(GetGameSession()->GetNeutralPlayer());
    EXPECT_EQ(mConsole.Type("UISucks"), TLines{}) << "a lightweight player has no message log";
}

} // namespace

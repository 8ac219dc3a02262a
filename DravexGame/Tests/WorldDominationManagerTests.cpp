// The world-domination manager: made on first use with its twenty regions,
// region lookup by ID and index, the information level and its memory,
// cash delivery with the loot bonus, agency heat, ratings, the console
// commands and the level record.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "TestSupport/DebugCapture.h"

#include <vector>

namespace {

using namespace worldmaptest;
using TLines = std::vector<std::string>;

class WorldDominationManagerTest : public TWorldMapFixture {};

TEST_F(WorldDominationManagerTest, FirstUseMakesTheManagerWithTwentyRegionsByID) {
    // FindWorldDominationManager only looks, while GetWorldDominationManager creates on a miss, so
    // the null check has to come before the first Get.
    ASSERT_EQ(FindWorldDominationManager(), nullptr);
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetWorldDominationManager(), manager) << "one manager";
    EXPECT_EQ(manager->GetPlayer(), GetGameSession()->GetLocalPlayer());
    for (uint32_t i = 0; i < 20; ++i) {
        // Index i and ID 50000 + i must lead to the same entity, so the last region is index 19
        // with ID 50019.
        TEntWorldRegion* region = manager->GetRegionByIndex(i);
        ASSERT_NE(region, nullptr) << i;
        EXPECT_EQ(region->GetDescription()->GetDescriptionID(), 50000 + i);
        EXPECT_EQ(manager->GetRegion(50000 + i), region);
    }
    // These probe one step outside each end of the range. The index is unsigned, so -1 arrives as
    // 4294967295 and must fail the same upper bound as 20.
    EXPECT_EQ(manager->GetRegion(49999), nullptr);
    EXPECT_EQ(manager->GetRegion(50020), nullptr);
    EXPECT_EQ(manager->GetRegionByIndex(20), nullptr);
    EXPECT_EQ(manager->GetRegionByIndex(uint32_t(-1)), nullptr);

    // After Destroy the lookup must report null again and not hand out the pointer of the
    // destroyed entity.
    manager->Destroy();
    EXPECT_EQ(FindWorldDominationManager(), nullptr);
}

TEST_F(WorldDominationManagerTest, WhileALevelFileIsReadTheRegionsComeFromTheFile) {
    // The loading flag matters only while the manager is being made. It is cleared before the
    // first assertion, so a failing ASSERT cannot leave the grid marked as loading.
    GetWorldGrid().SetLoading(true);
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    GetWorldGrid().SetLoading(false);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetRegionByIndex(0), nullptr);
    // The region descriptions are present, so the missing regions come from the loading flag and
    // not from missing data.
    EXPECT_EQ(GetEntityDescriptions()->Find(50000) != nullptr, true);
    int regions = 0;
    // Counting over the whole entity table also catches a region that was made but not entered in
    // the manager's own list.
    EntityHashTable.ForEach([&](TEntity* entity) { regions += entity->GetEntityType() == ET_WorldRegion; });
    EXPECT_EQ(regions, 0);
}

TEST_F(WorldDominationManagerTest, WithoutItsDescriptionThereIsNoManagerAndNoIncome) {
    GetEntityDescriptions()->Remove(FindEntityDescription(kManager));
    // The next ID is read before the failing call and compared after it, so an ID taken and then
    // abandoned would show up as a difference.
    uint32_t nextID = GetNextEntityID();
    EXPECT_EQ(GetWorldDominationManager(), nullptr);
    EXPECT_EQ(GetNextEntityID(), nextID) << "no entity ID is spent";
    // The free functions have to cope with there being no manager at all, and answer zero.
    EXPECT_EQ(GetWorldDominationIncome(), 0);
    EXPECT_EQ(GetWorldDominationLootingInterval(), 0.0f);
    GetEntityDescriptions()->Insert(mDescriptions.front());
}

TEST_F(WorldDominationManagerTest, TheCurrentInfoLevelFollowsRisesAtOnceAndDropsWhenMemoryRunsOut) {
    TEntWorldDominationManager* manager = Manager();
    // The three length changes add up to 10 - 9 + 8 = 9, the countdown that the later drop is
    // expected to start from.
    manager->AdjustMemoryLength(10);
    EXPECT_EQ(manager->GetMemoryTimeLeft(), -1.0f + 10.0f) << "the length moves a countdown too";
    manager->AdjustMemoryLength(-9);
    manager->AdjustMemoryLength(-1 + 9); // back to no countdown at length 9
    manager->AdjustInfoLevel(30);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 30);
    EXPECT_EQ(manager->GetMemoryTimeLeft(), -1.0f) << "a rise stops the countdown";

    // The actual level falls at once, 30 - 20 = 10, while the current level keeps showing 30 until
    // the countdown ends. The next drop makes the actual level 5.
    manager->AdjustInfoLevel(-20);
    EXPECT_EQ(manager->GetActualInfoLevel(), 10);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 30) << "remembered";
    EXPECT_EQ(manager->GetMemoryTimeLeft(), 9.0f);
    manager->AdjustInfoLevel(-5);
    EXPECT_EQ(manager->GetMemoryTimeLeft(), 9.0f) << "a running countdown is not restarted";

    // 8.5 of the 9 seconds pass, so 0.5 is left and the old level still holds. The next full
    // second crosses zero and the current level falls to the actual 5.
    Frame(manager, 8.5);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 30);
    Frame(manager, 1.0);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 5);

    // This drop from 5 to 4 starts a new countdown of 9. Shortening by 20 takes it below zero, so
    // the current level becomes 4 without a frame being run.
    manager->AdjustInfoLevel(-1);
    manager->AdjustMemoryLength(-20);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 4) << "shortening past the countdown forgets at once";
}

TEST_F(WorldDominationManagerTest, CashIsDeliveredAsOneBriefcaseWithTheLootBonusAtTheNextSecond) {
    AddDescription(60401, "Briefcase", "---\n---\nItemType=Briefcase\n");
    AddDescription(60403, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
    auto* spawn = dynamic_cast<TEntSpawn*>(
        Make(AddDescription(60402, "Spawn", "---\n---\nVehicleDescriptionID=60403\nAcceptsEscapees=true\n")
                 ->GetDescriptionID()));
    ASSERT_NE(spawn, nullptr);
    spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
    TEntWorldDominationManager* manager = Manager();
    // Modifier 4 is the loot bonus in percent: 1000 x (100 + 50) / 100 = 1500, the amount expected
    // in the briefcase.
    manager->AddWorldModifier(4, 50);
    manager->AddCashToReturn(1000);

    // The tick at 1.0 s passes without a usable spawn point, and the money must survive it. The
    // 0.5 s beyond the tick counts towards the next one.
    Frame(manager, 1.5);
    EXPECT_EQ(manager->GetCashToReturn(), 1000) << "no spawn point takes characters in: the money waits";

    AddDescription(60404, "Object");
    // The linked depot is what makes the spawn point usable here, and its position is where the
    // briefcase is expected to appear.
    spawn->SetLinkedDepot(Make(60404, TVector3(6.0f, 8.0f, 0.0f)));
    // Time now stands at 1.75 s, short of the tick at 2.0 s. The following 0.5 s reaches 2.25 s
    // and triggers the delivery.
    Frame(manager, 0.25);
    EXPECT_EQ(manager->GetCashToReturn(), 1000) << "between ticks";
    Frame(manager, 0.5);
    EXPECT_EQ(manager->GetCashToReturn(), 0);
    // Every briefcase in the entity table is collected, so a delivery split in two or made twice
    // fails the count.
    std::vector<TEntBriefcase*> briefcases;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (auto* briefcase = dynamic_cast<TEntBriefcase*>(entity)) briefcases.push_back(briefcase);
    });
    ASSERT_EQ(briefcases.size(), 1u);
    EXPECT_EQ(briefcases[0]->GetMoney(), 1500);
    EXPECT_EQ(briefcases[0]->GetAccount(), 1) << "money from the world map";
    EXPECT_EQ(briefcases[0]->GetPosition(), TVector3(6.0f, 8.0f, 0.0f));
}

TEST_F(WorldDominationManagerTest, WorldModifiersOutsideTheFiveAreIgnored) {
    TEntWorldDominationManager* manager = Manager();
    manager->AddWorldModifier(1, 20);
    // Valid indexes run from 0 to 4, so 5 and -1 are the nearest wrong ones on either side.
    manager->AddWorldModifier(5, 7);
    manager->AddWorldModifier(-1, 7);
    EXPECT_EQ(manager->GetWorldModifier(5), 0);
    EXPECT_FLOAT_EQ(manager->GetLootingInterval(), 6.0f) << "(20 + 100) x 5 s / 100";
    EXPECT_FLOAT_EQ(GetWorldDominationLootingInterval(), 6.0f);
}

TEST_F(WorldDominationManagerTest, RatingsCountTheThresholdsReached) {
    const TEntWorldDominationManagerDescription* description = Manager()->GetManagerDescription();
    // Each row gives a kind, a value and the expected rating. Kind 2 rates low values best (5
    // gives 5, 60 gives 0), whereas kinds 0 and 1 rise with the value (for kind 0, 10 gives 1, 25
    // gives 2 and 50 gives 5).
    struct {
        int32_t kind, value, rating;
    } cases[] = {{2, 5, 5}, {2, 60, 0}, {0, 25, 2}, {0, 10, 1}, {0, 50, 5}, {1, 99, 0}, {1, 300, 3}, {3, 99, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(description->GetRating(c.kind, c.value), c.rating) << c.kind << " " << c.value;
}

TEST_F(WorldDominationManagerTest, AnUnusableChanceOfJusticePresenceIsReportedAndReplaced) {
    // The capture must exist before the description is added, because the report is made while its
    // text is read.
    TDebugCapture capture;
    auto* description = dynamic_cast<TEntWorldDominationManagerDescription*>(
        AddDescription(60403, "WorldDominationManager", "ChanceOfJusticePresence=0\n"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(capture.Has("ChanceOfJusticePresence must be above 0")) << capture.Text();
    EXPECT_EQ(description->mChanceOfJusticePresence, 100);
}

TEST_F(WorldDominationManagerTest, AgencyHeatSumsTheRegionsOfEachAgency) {
    AddMinion(60410, "RegionalHeatPenalty=30\n");
    TEntWorldDominationManager* manager = Manager();
    // Each arrival brings 30 x 110% = 33 heat. Regions 0 and 5 both belong to agency 0, which
    // gives it 66, and agency 3 has no arrivals and stays at 0.
    Arrive(Region(0), 60410);    // agency 0: heat 33
    Arrive(Region(5), 60410);    // agency 0
    Arrive(Region(1), 60410);    // agency 1
    mAgencies[2]->SetRegion(-1); // a missing agency is skipped
    // The sums are refreshed by the frame, which also clears the dirty flag.
    manager->SetHeatDirty();
    Frame(manager, 0.1);
    EXPECT_FALSE(manager->IsHeatDirty());
    EXPECT_EQ(mAgencies[0]->GetWorldHeat(), 66);
    EXPECT_EQ(mAgencies[1]->GetWorldHeat(), 33);
    EXPECT_EQ(mAgencies[3]->GetWorldHeat(), 0);
}

TEST_F(WorldDominationManagerTest, ConsoleCommandsShowHeatAndIncome) {
    consoletest::TConsoleTyping console;
    EXPECT_EQ(console.TypeOne("WorldDomShowTotalIncome"), "Total: 0");

    AddMinion(60411, "RegionalHeatPenalty=30\nCashPotentialPercentage=50\n");
    Arrive(Region(0), 60411);
    Manager()->AddWorldModifier(4, 10);
    EXPECT_EQ(console.TypeOne("WorldDomShowTotalIncome"), "Total: 550") << "1000 x 50% x 110%";
    Region(0)->SetActivity(TEntWorldRegion::Plotting);
    EXPECT_EQ(console.TypeOne("WorldDomShowTotalIncome"), "Total: 0") << "only stealing regions pay";

    TLines lines = console.Type("WorldDomShowHeat");
    // The lambda holds lines by reference, so it searches the newest output after each
    // reassignment. It matches whole lines, not parts of them.
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("Total: 30 x 110% = "));
    EXPECT_TRUE(has("Total  Heat: 33")) << "agency 0's sum (its entity has no text here)";
    EXPECT_EQ(mAgencies[0]->GetWorldHeat(), 33);

    // From a region view: only that region.
    EXPECT_TRUE(console.Type("WorldDomShowRegionInfo").empty()) << "no region view";
    // With a region view set, the same command prints that region's calculation but leaves out the
    // agency's sum.
    SetRegionViewRegion(Region(0));
    lines = console.Type("WorldDomShowHeat");
    EXPECT_TRUE(has("Total: 30 x 110% = "));
    EXPECT_FALSE(has("Total  Heat: 33"));
    lines = console.Type("WorldDomShowRegionInfo");
    EXPECT_TRUE(has("Plotting Level: 0"));
    EXPECT_TRUE(has("Plotting Calculation"));
    EXPECT_TRUE(has("Total Cash: 1000 x 50.000000% = "));
}

TEST_F(WorldDominationManagerTest, EnablingMakesTheWorldMapAvailable) {
    AddDescription(1451, "Object");
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    // Switching the manager off first gives a known start, so the availability of 1451 seen later
    // comes from the feature flag switching it on.
    Manager()->SetEnabled(false);
    EXPECT_FALSE(Manager()->IsEnabled());
    EXPECT_FALSE(player->IsEntityAvailable(1451));
    GetGameSession()->SetGuiFeatures(0x20, true);
    EXPECT_TRUE(Manager()->IsEnabled());
    EXPECT_TRUE(player->IsEntityAvailable(1451));
    player->SetEntityAvailable(1451, false, false, false);
    GetGameSession()->SetGuiFeatures(0x20, false);
    EXPECT_FALSE(Manager()->IsEnabled());
}

TEST_F(WorldDominationManagerTest, AttritionGoesToTheDrawnRegionOfTheAgency) {
    TEntWorldDominationManager* manager = Manager();
    // Each region's x is its own index, so the position of the piece tells which region was drawn.
    for (uint32_t i = 0; i < 20; ++i) Region(i)->SetPosition(TVector3(float(i), 0.0f, 0.0f));
    // The generator is copied by value, so drawing from the copy predicts the next number without
    // using it up. A draw from the game's generator between here and the call under test would
    // break the prediction.
    TMTRand copy = GetGameRandom();
    // The low 16 bits are scaled to 0..3: 0xC000 x 4 >> 16 is 3. Agency 1 owns regions 1, 6, 11
    // and 16, so n = 2 would put the piece at x = 11.
    int32_t n = int32_t(((copy.iRand32() & 0xFFFF) * 4) >> 16);
    TEntity* piece = manager->CreateAttritionInAgencyRegion(1, kAttritionPiece);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetDescription()->GetDescriptionID(), kAttritionPiece);
    EXPECT_EQ(piece->GetPosition(), TVector3(float(1 + 5 * n), 0.0f, 0.0f)) << "the (n + 1)-th region of agency 1";
    EXPECT_EQ(manager->CreateAttritionInAgencyRegion(7, kAttritionPiece), nullptr) << "no region of agency 7";
}

TEST_F(WorldDominationManagerTest, TheRecordRoundTripsAndLeavesOutLocalStateInATransfer) {
    TEntWorldDominationManager* manager = Manager();
    manager->AdjustMemoryLength(12);
    manager->AdjustInfoLevel(40);
    manager->AddWorldModifier(3, 25);
    manager->AddCashToReturn(700);
    manager->SetEnabled(false);
    std::string text = enttest::SavedRecord(manager);
    EXPECT_NE(text.find("CurrentInfoLevel=40\nActualInfoLevel=40\nMemoryLength=12\n"), std::string::npos) << text;
    // Modifiers are written even when zero, and the ticker still has its full second because the
    // test has run no frame.
    EXPECT_NE(
        text.find("WorldModifier=3,25\nWorldModifier=4,0\nCashToReturn=700\nCashTickerTimeLeft=1\nDisabled\n---\n"),
        std::string::npos)
        << text;

    auto* copy = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
    // The extra line after the record shows that Load stops at the closing "---" and consumes
    // nothing of the next block.
    enttest::TTextSource source(text + "NextBlock\n");
    copy->Load(source.Filter());
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextBlock"), 0) << "the next block's line is left";

    // The transfer flag is global, so it is raised for this one save only and lowered before the
    // checks.
    GetIslandTransfer().SetTransferring(true);
    std::string transfer = enttest::SavedRecord(manager);
    GetIslandTransfer().SetTransferring(false);
    // "InfoLevel" is searched as a substring, so it covers both CurrentInfoLevel and
    // ActualInfoLevel.
    for (const char* key : {"MemoryTimeLeft", "InfoLevel", "MemoryLength", "WorldModifier"})
        EXPECT_EQ(transfer.find(key), std::string::npos) << key;
    // Disabled directly follows CashToReturn here, so the ticker's line is left out of a transfer
    // as well.
    EXPECT_NE(transfer.find("CashToReturn=700\nDisabled\n---\n"), std::string::npos);
    copy->Destroy();
}

// The delivery's second is kept over a save: a loaded game brings the cash
// home in the frame the saved one would, and a time left longer than the
// interval is reported and left at a fresh manager's.
TEST_F(WorldDominationManagerTest, ALoadedManagerDeliversTheCashInTheFrameTheSavedOneWould) {
    AddDescription(60401, "Briefcase", "---\n---\nItemType=Briefcase\n");
    AddDescription(60403, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
    auto* spawn = dynamic_cast<TEntSpawn*>(
        Make(AddDescription(60402, "Spawn", "---\n---\nVehicleDescriptionID=60403\nAcceptsEscapees=true\n")
                 ->GetDescriptionID()));
    ASSERT_NE(spawn, nullptr);
    spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
    AddDescription(60404, "Object");
    spawn->SetLinkedDepot(Make(60404, TVector3(6.0f, 8.0f, 0.0f)));
    TEntWorldDominationManager* manager = Manager();
    // 0.75 of the one-second interval passes, which leaves the 0.25 expected in the record.
    Frame(manager, 0.75);
    manager->AddCashToReturn(1000);
    const std::string text = enttest::SavedRecord(manager);
    EXPECT_NE(text.find("CashTickerTimeLeft=0.25\n"), std::string::npos) << text;

    auto* copy = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    // Half a second is enough only if the saved 0.25 was restored; a fresh manager would still
    // have 0.5 s to wait.
    Frame(copy, 0.5);
    EXPECT_EQ(copy->GetCashToReturn(), 0) << "delivered at the saved game's next second";
    copy->Destroy();

    std::string edited = text;
    // 23 is the length of "CashTickerTimeLeft=0.25", so exactly the key and its value are
    // replaced.
    edited.replace(edited.find("CashTickerTimeLeft=0.25"), 23, "CashTickerTimeLeft=900");
    TDebugCapture capture;
    auto* bad = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
    enttest::TTextSource badSource(edited);
    bad->Load(badSource.Filter());
    EXPECT_TRUE(capture.Has("CashTickerTimeLeft 900")) << capture.Text();
    // The rejected 900 leaves the full one-second interval in place, as the saved text shows.
    EXPECT_NE(enttest::SavedRecord(bad).find("CashTickerTimeLeft=1\n"), std::string::npos);
    bad->Destroy();
}

TEST_F(WorldDominationManagerTest, ABadWorldModifierLineIsReportedAndIgnored) {
    TEntWorldDominationManager* manager = Manager();
    std::string text = enttest::SavedRecord(manager);
    // The bad lines go in ahead of the first good modifier line, so the load has to carry on past
    // them and still read the good ones.
    size_t at = text.find("WorldModifier=0,0");
    text.insert(at, "WorldModifier=9,5\nWorldModifier=x\n");
    TDebugCapture capture;
    auto* copy = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    EXPECT_TRUE(capture.Has("WorldModifier index 9")) << capture.Text();
    EXPECT_TRUE(capture.Has("WorldModifier needs an index and a value")) << capture.Text();
    // Comparing whole records shows that neither bad line changed a modifier or any other saved
    // value.
    EXPECT_EQ(enttest::SavedRecord(copy), enttest::SavedRecord(manager));
    copy->Destroy();
}

} // namespace

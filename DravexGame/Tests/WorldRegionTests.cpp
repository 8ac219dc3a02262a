// World regions: heat, cash and plotting from the present minions, the
// tickers that plot, steal, check justice presence and cool heat, hiding
// with the acts it aborts, secrecy, minion arrivals and returns, and the
// region's level record.
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "TarnBase/General/Console.h"
#include "TestSupport/DebugCapture.h"

namespace {

using namespace worldmaptest;

// Fixture shared by the region tests. It adds a cleanup for a global debug switch and a helper
// that builds a region from an edited copy of another region's saved record.
class WorldRegionTest : public TWorldMapFixture {
protected:
    void TearDown() override {
        // The switch is a global that outlives a test, so it is cleared here. A clear at the end
        // of the secrecy test's body would be skipped if that body left early, and every region of
        // a later test would count as known.
        DF_WorldMapAlwaysBreachSecrecy = false;
        TWorldMapFixture::TearDown();
    }
    // A region of the manager made again from a changed copy of its record.
    TEntWorldRegion* Reloaded(TEntWorldRegion* region, const std::string& from = "", const std::string& to = "") {
        std::string text = enttest::SavedRecord(region);
        if (!from.empty()) text.replace(text.find(from), from.size(), to);
        auto* copy = dynamic_cast<TEntWorldRegion*>(Make(region->GetDescription()->GetDescriptionID()));
        enttest::TTextSource source(text);
        copy->Load(source.Filter());
        copy->PostLoad();
        copy->AddToGame(region->GetPlayer());
        return copy;
    }
};

// Penalties of minions without a benefit go into a pool that benefits reduce, never below 0. The
// penalty of a minion that brings a benefit itself is added afterwards in full. The sum is then
// raised by the justice presence in percent and capped at 100.
TEST_F(WorldRegionTest, HeatPoolsBenefitsAgainstPenaltiesAndScalesByJusticePresence) {
    AddMinion(60420, "RegionalHeatPenalty=30\n");
    AddMinion(60421, "RegionalHeatPenalty=20\nRegionalHeatBenefit=50\n");
    AddMinion(60422, "RegionalHeatPenalty=40\n");
    AddMinion(60423, "RegionalHeatPenalty=100\n");
    TEntWorldRegion* alone = Region(0);
    EXPECT_EQ(alone->CalculateHeat(false), 0) << "no minions";
    Arrive(alone, 60420);
    EXPECT_EQ(alone->CalculateHeat(false), 33) << "30 x (0 + 100) x 10 / 100 + 100 %";
    // CalculateHeat works the value out afresh, while GetHeat reads what the region has stored, so
    // this checks that the arrival itself updated the stored heat.
    EXPECT_EQ(alone->GetHeat(), 33) << "an arrival adds its heat";

    TEntWorldRegion* pair = Region(1);
    Arrive(pair, 60421);
    Arrive(pair, 60422);
    EXPECT_EQ(pair->CalculateHeat(false), 22) << "pooled 40 - 50 -> 0, fixed 20, x 110%";
    // The modifier is a percentage on the presence of 10: 10 x (100 + 100) / 100 = 20, so the
    // fixed 20 becomes 20 x 120% = 24.
    pair->AddModifiers(100, 0, 0);
    EXPECT_EQ(pair->CalculateHeat(false), 24) << "the justice modifier doubles the presence: x 120%";

    TEntWorldRegion* hot = Region(2);
    Arrive(hot, 60423);
    consoletest::TConsoleTyping console;
    // Passing true makes the calculation print its working. Older messages are cleared first so
    // that the lines read below come from this call.
    GetConsole()->ClearMessages();
    EXPECT_EQ(hot->CalculateHeat(true), 100);
    std::vector<std::string> lines;
    for (const auto& message : GetConsole()->GetMessages()) lines.push_back(message.Text.GetData());
    // This must be an ASSERT: with fewer than three lines the unsigned size() - 3 below would wrap
    // round and index far outside the vector.
    ASSERT_GE(lines.size(), 5u);
    // The console shows a line a row.
    EXPECT_EQ(lines[lines.size() - 3], "Total: 100 x 110% = ");
    EXPECT_EQ(lines[lines.size() - 2], "              110");
    EXPECT_EQ(lines[lines.size() - 1], "Clipped to 100");
}

// A region's cash is its potential of 1000 times the summed percentages of its minions, capped at
// 100%. One minion of 60 gives 600; adding 70 gives 1000, not 1300.
TEST_F(WorldRegionTest, StealingTicksSendTheRegionsCashToTheManager) {
    AddMinion(60430, "CashPotentialPercentage=60\n");
    AddMinion(60431, "CashPotentialPercentage=70\n");
    TEntWorldRegion* region = Region(0);
    Arrive(region, 60430);
    EXPECT_EQ(region->GetCash(false), 600);
    Arrive(region, 60431);
    EXPECT_EQ(region->GetCashPotential(false), 100) << "60 + 70 is capped";
    EXPECT_EQ(region->GetCash(false), 1000) << "the cache is dropped when a minion joins";

    Frame(region, 0.1); // the tickers start
    Frame(region, 5.0);
    EXPECT_EQ(Manager()->GetCashToReturn(), 1000);
    // Another 5 seconds pass, as long as the frame that paid out before, so an unchanged total
    // shows that the activity stopped the stealing and not a lack of time.
    region->SetActivity(TEntWorldRegion::Plotting);
    Frame(region, 5.0);
    EXPECT_EQ(Manager()->GetCashToReturn(), 1000) << "plotting regions do not steal";
}

// A plot tick comes every 10 seconds. With a minion plotting it adds the minion's benefit plus the
// world modifier; once the region is empty it takes 3 away instead.
TEST_F(WorldRegionTest, PlottingGainsTheMinionsBenefitAndAnEmptyRegionDecaysToZero) {
    AddMinion(60440, "PlottingBenefit=4\n");
    TEntWorldRegion* region = Region(0);
    TEntCharacter* minion = Arrive(region, 60440);
    region->SetActivity(TEntWorldRegion::Plotting);
    Manager()->AddWorldModifier(0, 2);
    Frame(region, 0.1);
    Frame(region, 20.0); // two plot ticks of 4 + 2
    EXPECT_EQ(region->GetPlottingLevel(), 12);

    GetGameSession()->SetGuiFeatures(0x800, true);
    // This is long enough for one more tick, which would have raised the level to 18 if plotting
    // were not paused.
    Frame(region, 10.0);
    EXPECT_EQ(region->GetPlottingLevel(), 12) << "plotting paused";
    GetGameSession()->SetGuiFeatures(0x800, false);

    region->FlagForReturn(60440);
    std::vector<TEntCharacter*> back;
    region->CollectReturning(back);
    ASSERT_EQ(back, std::vector<TEntCharacter*>{minion});
    minion->Release(); // the region's reference came with it
    // Losing its last minion turns the region Empty by itself, whatever it was doing before, and
    // that is what starts the decay.
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Empty);
    // 12 - 3 x 3 = 3. The two ticks of the next frame would lead to -3, but the level stops at 0.
    Frame(region, 30.0); // three ticks of -3
    EXPECT_EQ(region->GetPlottingLevel(), 3);
    Frame(region, 20.0);
    EXPECT_EQ(region->GetPlottingLevel(), 0) << "never below 0";
}

TEST_F(WorldRegionTest, AJusticeCheckPlacesAttritionWhenTheRollIsBelowTheChance) {
    // With heat 50 and ChanceOfJusticePresence 100 the chance is 50 plus the
    // modifier; the next random number's roll decides.
    const TMTRand state = GetGameRandom();
    // The roll is read from a copy, so looking ahead does not advance the game's own generator.
    TMTRand next = state;
    // The low 16 bits are scaled to 0 to 99: 0x8000, for example, gives 32768 x 100 >> 16 = 50.
    // This must stay the same arithmetic as the region's own roll, or the expected outcome no
    // longer matches.
    int32_t roll = int32_t(((next.iRand32() & 0xFFFF) * 100) >> 16);
    // Counts the attrition pieces among all entities. Callers compare the count before and after a
    // frame, because a piece placed in an earlier pass may still be there.
    auto pieces = [] {
        int count = 0;
        EntityHashTable.ForEach([&](TEntity* entity) { count += entity->GetEntityType() == ET_WorldAttrition; });
        return count;
    };
    const std::string record = enttest::SavedRecord(Region(0));
    // The two chances sit on either side of the limit. With a roll of 37 the modifiers are -13 and
    // -12: a chance of 37 places nothing, as 37 is not below 37, while 38 places a piece.
    for (int32_t chance : {roll, roll + 1}) {
        int32_t modifier = chance - 50;
        std::string text = record;
        // The lengths 6 and 14 are those of the exact texts searched for. If the record stopped
        // writing either field this way, find would return npos and replace would throw.
        text.replace(text.find("Heat=0"), 6, "Heat=50");
        text.replace(text.find("COJPModifier=0"), 14, "COJPModifier=" + std::to_string(modifier));
        auto* region = dynamic_cast<TEntWorldRegion*>(Make(kFirstRegion));
        enttest::TTextSource source(text);
        region->Load(source.Filter());
        region->PostLoad();
        // The first frame only starts the tickers. Afterwards just the justice check is brought
        // close to its end, so the short frame below runs it and not the others.
        Frame(region, 0.1);
        region->JusticeCheckTicker().SetTimeLeft(0.01f);
        // Restored as late as possible, so that numbers drawn while making and starting the region
        // do not count. The check must be the first to draw in the next frame.
        GetGameRandom() = state;
        int before = pieces();
        Frame(region, 0.05);
        bool placed = roll < chance;
        EXPECT_EQ(pieces() - before, placed ? 1 : 0) << "roll " << roll << " chance " << chance;
        // A successful roll uses the modifier up; a failed one leaves it in place for the next
        // check.
        EXPECT_EQ(region->GetJusticePresenceModifier(), placed ? 0 : modifier);
        region->Destroy();
    }

    // A sure chance with the agency switched off: no piece, but the
    // modifier starts again.
    mAgencies[0]->SetEnabled(false);
    std::string text = record;
    // Heat 100 plus modifier 7 gives a chance of 107, above the highest roll of 99, so the
    // generator need not be set back here.
    text.replace(text.find("Heat=0"), 6, "Heat=100");
    text.replace(text.find("COJPModifier=0"), 14, "COJPModifier=7");
    auto* region = dynamic_cast<TEntWorldRegion*>(Make(kFirstRegion));
    enttest::TTextSource source(text);
    region->Load(source.Filter());
    region->PostLoad();
    Frame(region, 0.1);
    region->JusticeCheckTicker().SetTimeLeft(0.01f);
    int before = pieces();
    Frame(region, 0.05);
    EXPECT_EQ(pieces(), before);
    // The modifier is cleared by the successful roll, not by the placing of a piece.
    EXPECT_EQ(region->GetJusticePresenceModifier(), 0);
}

// The world modifier shortens the cooling interval by its percentage, down to half of the agency's
// 20 seconds at the most.
TEST_F(WorldRegionTest, HeatCoolsByTheAgencysDecayOnAnIntervalShortenedByTheBase) {
    std::string text = enttest::SavedRecord(Region(0));
    text.replace(text.find("Heat=0"), 6, "Heat=50");
    auto* region = dynamic_cast<TEntWorldRegion*>(Make(kFirstRegion));
    enttest::TTextSource source(text);
    region->Load(source.Filter());
    region->PostLoad();
    Manager()->AddWorldModifier(3, 30);
    Frame(region, 0.1);
    Frame(region, 20.0); // a ticker runs out once its time left is below 0
    EXPECT_EQ(region->GetHeat(), 45);
    EXPECT_FLOAT_EQ(region->HeatTicker().GetInterval(), 14.0f) << "70% of the agency's 20 s";
    // Cooling must also tell the manager that the heat has changed.
    EXPECT_TRUE(Manager()->IsHeatDirty());
    // Modifiers add up: 30 + 40 = 70 would leave 30%, or 6 seconds, so the limit of half applies
    // and gives 10. The frame of 14.5 seconds outlasts the running 14 second interval, so the
    // ticker is renewed with the new length.
    Manager()->AddWorldModifier(3, 40);
    Frame(region, 14.5);
    EXPECT_FLOAT_EQ(region->HeatTicker().GetInterval(), 10.0f) << "never below half";
    region->Destroy();
}

TEST_F(WorldRegionTest, HidingAbortsTheActAndReturnsToTheOldActivity) {
    AddMinion(60450, "");
    TEntWorldRegion* region = Region(0);
    Arrive(region, 60450);
    AddDescription(60451, "ActOfInfamy", "RegionID=50000\nDuration=10\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(60451));
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    region->SetActivity(TEntWorldRegion::Plotting);
    // The switch is on only while the act begins. It is a global that this fixture's TearDown does
    // not reset.
    DF_WorldDomShowAllActs = true;
    act->BeginAct();
    DF_WorldDomShowAllActs = false;
    EXPECT_EQ(region->GetCurrentAct(), act);
    // Entering Hiding does three things: it aborts and lets go of the current act, remembers the
    // activity to return to, and starts the 30 second timeout.
    region->SetActivity(TEntWorldRegion::Hiding);
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingAfterFailure) << "aborted";
    EXPECT_EQ(region->GetCurrentAct(), nullptr);
    EXPECT_EQ(region->GetHidingTimeout(), 30.0f);
    Frame(region, 29.0);
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Hiding);
    Frame(region, 2.0);
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Plotting);

    region->SetActivity(TEntWorldRegion::Hiding);
    // Giving a hiding region an act brings the remembered activity back at once, without waiting
    // for the timeout.
    region->SetCurrentAct(act);
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Plotting) << "an act ends hiding";
}

// A region is known once the manager's information level, scaled by the region's own minions,
// reaches its secrecy. A level of 8 stays under 10; a minion of 50 lifts it to 12.
TEST_F(WorldRegionTest, SecrecyIsBreachedByTheInformationLevelOrTheDebugSwitch) {
    AddMinion(60460, "InfoModifier=50\n");
    TEntWorldRegion* region = Region(0); // secrecy 10
    Manager()->AdjustInfoLevel(8);
    EXPECT_FALSE(region->IsInfoKnown());
    Arrive(region, 60460);
    EXPECT_EQ(region->GetInfoLevel(), 12) << "(50 + 100) x 8 / 100";
    EXPECT_TRUE(region->IsInfoKnown());
    // The minion's modifier counts only in its own region; this one still sees the plain 8.
    EXPECT_FALSE(Region(1)->IsInfoKnown());
    DF_WorldMapAlwaysBreachSecrecy = true;
    EXPECT_TRUE(Region(1)->IsInfoKnown());
}

// Follows one minion through request, arrival, return flag and collection, checking at each step
// who holds a reference.
TEST_F(WorldRegionTest, MinionsArriveOnlyWhenRequestedAndReturnWhenFlagged) {
    AddMinion(60470, "AOITimeModifier=-80\n");
    TEntWorldRegion* region = Region(0);
    auto* stranger = dynamic_cast<TEntCharacter*>(Make(60470));
    EXPECT_FALSE(region->MinionArrives(stranger)) << "not requested";
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Empty);

    region->SetActivity(TEntWorldRegion::Plotting);
    region->AddRequested(60470);
    EXPECT_EQ(region->GetActivity(), TEntWorldRegion::Stealing) << "the first request of an empty region steals";
    EXPECT_TRUE(region->HasRequestsOrReturns());
    EXPECT_TRUE(region->MinionArrives(stranger));
    EXPECT_EQ(stranger->GetRefCount(), 2) << "the region holds a reference";
    EXPECT_EQ(region->GetActTimeModifier(), -50) << "read clamped";
    EXPECT_FALSE(region->TakeReturn(60470));
    EXPECT_TRUE(region->FlagForReturn(60470));
    EXPECT_FALSE(region->FlagForReturn(60470)) << "only as many as are present";

    std::vector<TEntCharacter*> back;
    // The region accepts any entity as its current act, so an attrition piece will do for checking
    // the reference and the block on leaving.
    TEntity* act = Make(kAttritionPiece);
    region->SetCurrentAct(act);
    EXPECT_EQ(act->GetRefCount(), 2) << "the region holds its act";
    region->CollectReturning(back);
    EXPECT_TRUE(back.empty()) << "nobody leaves during an act";
    region->SetCurrentAct(nullptr);
    EXPECT_EQ(act->GetRefCount(), 1);
    // The refused collection kept the return flag, so the minion comes out now without being
    // flagged again.
    region->CollectReturning(back);
    EXPECT_EQ(back, std::vector<TEntCharacter*>{stranger});
    // Collecting hands the region's reference to the caller instead of dropping it. The count
    // therefore stays at 2 until the caller releases it.
    EXPECT_EQ(stranger->GetRefCount(), 2) << "the region's reference came with the minion";
    stranger->Release();
    EXPECT_EQ(region->GetPresentCount(60470), 0);
    EXPECT_EQ(region->GetActTimeModifier(), 0);
    // Nobody is present, requested or flagged for this minion any more, so purging leaves no state
    // behind.
    region->PurgeMinionState();
    EXPECT_TRUE(region->GetMinionStates().empty());
}

// The record names present minions by entity ID and stores requests and return flags as counts.
// The number present is not written, so loading has to count it again.
TEST_F(WorldRegionTest, TheRecordRoundTripsAndRecountsTheMinions) {
    AddMinion(60480, "RegionalHeatPenalty=10\nInfoModifier=20\n");
    TEntWorldRegion* region = Region(3);
    TEntCharacter* minion = Arrive(region, 60480);
    region->AddRequested(60480);
    region->FlagForReturn(60480);
    region->SetActivity(TEntWorldRegion::Hiding);
    Frame(region, 1.0);
    std::string text = enttest::SavedRecord(region);
    EXPECT_NE(text.find("Minion=" + std::to_string(minion->GetEntityID()) +
                        "\nRequestedMinions=60480,1,1\n"
                        "PlottingLevel=0\nActivity=2\nOldActivity=1\nHidingTimeout=29.000000\n"),
              std::string::npos)
        << text;

    auto* copy = dynamic_cast<TEntWorldRegion*>(Make(kFirstRegion + 3));
    // The extra line stands for whatever follows the region in a real save; loading must stop
    // before it without consuming it.
    enttest::TTextSource source(text + "NextBlock\n");
    copy->Load(source.Filter());
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextBlock"), 0) << "the next block's line is left";
    copy->PostLoad();
    EXPECT_EQ(Manager()->GetRegionByIndex(3), copy) << "a loaded region registers";
    EXPECT_EQ(copy->GetPresentCount(60480), 1);
    EXPECT_EQ(copy->GetInformationModifier(), 20);
    // The minion's first reference plus one for each of the two regions that now hold it.
    EXPECT_EQ(minion->GetRefCount(), 3);
    EXPECT_EQ(enttest::SavedRecord(copy), text);
}

TEST_F(WorldRegionTest, ABadRequestedMinionsLineIsReported) {
    // The capture has to exist before the load, since the message is issued while the line is
    // read.
    TDebugCapture capture;
    std::string text = enttest::SavedRecord(Region(0));
    text.insert(text.find("PlottingLevel"), "RequestedMinions=60490,x\n");
    auto* copy = dynamic_cast<TEntWorldRegion*>(Make(kFirstRegion));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    EXPECT_TRUE(capture.Has("RequestedMinions needs")) << capture.Text();
    // The line is refused as a whole: its readable ID does not leave a half-filled state behind.
    EXPECT_TRUE(copy->GetMinionStates().empty());
    copy->Destroy();
}

// The missing agency is reported when the description is added. The region can still be made, so
// its tickers have to cope with a null agency.
TEST_F(WorldRegionTest, ARegionOfNoAgencyIsReportedAndNeitherHeatsNorPlacesAttrition) {
    TDebugCapture capture;
    AddDescription(60499, "WorldRegion", "Region=7\nCashPotential=500\n");
    EXPECT_TRUE(capture.Has("Region 7 names no law agency")) << capture.Text();
    auto* region = dynamic_cast<TEntWorldRegion*>(Make(60499));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetLawAgency(), nullptr);
    // Makes the justice check due within the long frame, so both it and the cooling run without an
    // agency.
    region->JusticeCheckTicker().SetTimeLeft(0.01f);
    Frame(region, 100.0);
    EXPECT_EQ(region->GetHeat(), 0);
    region->Destroy();
}

// Tick takes the seconds off the time left and, while that is below 0, adds an interval and counts
// a tick. A ticker that starts below 0 is set to its interval first and counts nothing for it.
TEST(IntervalTickerTest, CountsWholeIntervalsAndNeverSpinsWithoutAnInterval) {
    struct {
        float timeLeft, interval, seconds;
        int32_t ticks;
        float left;
    } cases[] = {
        {-1.0f, 4.0f, 1.0f, 0, 3.0f},  // not started: restarts at its interval
        {1.0f, 4.0f, 1.0f, 0, 0.0f},   // runs out exactly: not yet below 0
        {-1.0f, 2.0f, 0.5f, 0, 1.5f},  // fresh, part of an interval
        {1.0f, 2.0f, 5.0f, 2, 0.0f},   // two whole intervals, landing on 0
        {1.0f, 4.0f, 10.0f, 3, 3.0f},  // several in one frame
        {1.0f, 0.0f, 10.0f, 0, 1.0f},  // no interval: never ticks
        {1.0f, -1.0f, 10.0f, 0, 1.0f}, // nor with a negative one
    };
    // The row of 1, 4 and 10 runs 1 - 10 = -9, then -5, -1 and 3, which is three ticks with 3
    // left. With an interval of 0 or less that climb would never end, so the time left must stay
    // untouched at 1.
    for (const auto& c : cases) {
        TIntervalTicker ticker(c.timeLeft, c.interval);
        EXPECT_EQ(ticker.Tick(c.seconds), c.ticks) << c.timeLeft << " " << c.interval << " " << c.seconds;
        EXPECT_FLOAT_EQ(ticker.GetTimeLeft(), c.left);
    }
}

} // namespace

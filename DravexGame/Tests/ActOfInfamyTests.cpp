// Acts of infamy: availability by thresholds and locks, the start
// conditions, the running act's perish checks with the region's modifiers,
// failure, success with its rewards, repeated completions, and the record.
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"

#include <string>
#include <vector>

namespace {

using namespace worldmaptest;

// Each test makes acts from description text, brings minions into their regions with Arrive and
// moves time on with Frame. The events, the log records and the agencies' levels then show what
// the act did.
class ActOfInfamyTest : public TWorldMapFixture {
protected:
    static constexpr uint32_t kMinion = 60700;
    static constexpr uint32_t kDoomed = 60701;
    static constexpr uint32_t kFirstAct = 60710;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        // A chance of 0 or 100 takes the luck out of the perish checks: kMinion survives them and
        // kDoomed falls at the first one it meets.
        AddMinion(kMinion, "ChanceOfPerishing=0\nPerishModifier=0\n");
        AddMinion(kDoomed, "ChanceOfPerishing=100\nPerishModifier=0\n");
        // Events left pending by the set-up would otherwise appear in EventNames() beside those of
        // the test.
        GetATNManager()->ClearEvents();
    }
    void TearDown() override {
        // Both switches are globals, so they are put back here, which also covers a test that
        // stops early at a failed assertion.
        DF_WorldDomShowAllActs = false;
        DF_WorldDomIgnoreActThresholds = false;
        TWorldMapFixture::TearDown();
    }

    // An act of region 0 (unless the text names another) made from the text.
    TEntActOfInfamy* Act(const std::string& text, uint32_t offset = 0) {
        // Acts that differ need different offsets, since the offset picks the description ID:
        // offset 1 gives 60711. SetActLocked also goes by this ID.
        uint32_t id = kFirstAct + offset;
        bool region = text.find("RegionID") != std::string::npos;
        AddDescription(id, "ActOfInfamy", (region ? "" : "RegionID=50000\n") + text);
        auto* act = dynamic_cast<TEntActOfInfamy*>(Make(id));
        // ASSERT_NE needs a function returning void, so a failed make is recorded here and null
        // goes back to the caller.
        EXPECT_NE(act, nullptr);
        if (act) act->AddToGame(GetGameSession()->GetLocalPlayer());
        return act;
    }

    // Walks the pending events in order and keeps the names of the five mission events; other
    // events are passed over. The order matters, because the tests compare the whole list.
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents()) {
            const TEventID& id = event.GetEvent();
            for (const TEventID* known : {&EVENT_MISSION_BEGUN, &EVENT_MISSION_ENDED, &EVENT_MISSION_SUCCEEDED,
                                          &EVENT_MISSION_FAILED, &EVENT_MISSION_ABORTED})
                if (id == *known) names.push_back(known->mName);
        }
        return names;
    }
};

TEST_F(ActOfInfamyTest, WithoutPerishChecksTheActSucceedsOnceItsTimeHasPassedAndPays) {
    TEntActOfInfamy* act = Act("Duration=100\nNumberOfPerishChecks=0\nCashReward=500\nHeatIncrease=10\n"
                               "NotorietyIncrease=6\n");
    TEntWorldRegion* region = Region(0);
    // An act needs at least one minion in its region before it can start; Arrive supplies it on
    // the next line.
    EXPECT_FALSE(act->CanStart()) << "nobody in the region";
    Arrive(region, kMinion);
    ASSERT_TRUE(act->CanStart());
    act->BeginAct();
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::Running);
    EXPECT_EQ(region->GetCurrentAct(), act);
    EXPECT_EQ(GetRunningActCount(), 1);
    EXPECT_FALSE(act->CanStart()) << "the region has an act";

    // 99 s of the 100 s leave the act running, and the next 2 s carry it past its end.
    Frame(act, 99.0);
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::Running);
    Frame(act, 2.0);
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::Finished) << "one completion allowed";
    EXPECT_EQ(region->GetCurrentAct(), nullptr);
    EXPECT_EQ(GetRunningActCount(), 0);
    EXPECT_EQ(Manager()->GetCashToReturn(), 500);
    EXPECT_EQ(mAgencies[0]->GetNotorietyLevel(), 6);
    EXPECT_EQ(mAgencies[0]->GetHeatLevel(), 10);
    // A success reports the end before the outcome. A failure or an abort reports the outcome
    // first, as the tests below expect.
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"EVENT_MISSION_BEGUN", "EVENT_MISSION_ENDED", "EVENT_MISSION_SUCCEEDED"}));
    const auto& records = Manager()->GetEventLog().GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->GetEventType(), 2);
    EXPECT_TRUE(dynamic_cast<const TWorldActOutcomeEvent&>(*records[0]).GetSuccess());
    // The finished act lets go of its minions while the region keeps them, so they can serve in
    // another act.
    EXPECT_TRUE(act->GetMinions().empty());
    EXPECT_EQ(region->GetMinions().size(), 1u) << "the minion stays in the region";
}

TEST_F(ActOfInfamyTest, TheRegionsModifiersScaleRoundsTimeAndHeat) {
    struct {
        // Modifiers are percentages added to 100. Rounds are checks x (100 + risk) / 100 in whole
        // numbers, and the time is duration x (100 + time) / 100. The last row gives 5 x 40 / 100
        // = 2 rounds and 40 x 50 / 100 = 20 s.
        int32_t timeModifier, riskModifier, checks;
        float duration;
        int32_t rounds;
        float totalTime;
    } cases[] = {
        {0, 0, 4, 80.0f, 4, 80.0f},
        {0, -100, 9, 50.0f, 0, 50.0f}, // no rounds whatever the description says
        {50, 50, 3, 40.0f, 4, 60.0f},  // 150 x 3 / 100 = 4 (toward zero)
        {-50, -60, 5, 40.0f, 2, 20.0f},
    };
    uint32_t offset = 0;
    for (const auto& c : cases) {
        // A region holds one running act at a time and the acts of earlier cases are still
        // running, so each case takes a region of its own: 0, 5, 10 and 15, matching RegionID
        // 50000 to 50015 below.
        TEntWorldRegion* region = Region(offset * 5); // every region of agency 0
        region->AddModifiers(0, c.timeModifier, c.riskModifier);
        Arrive(region, kMinion);
        TEntActOfInfamy* act =
            Act("RegionID=" + std::to_string(50000 + offset * 5) + "\nDuration=" + std::to_string(c.duration) +
                    "\nNumberOfPerishChecks=" + std::to_string(c.checks) + "\nHeatIncrease=10\n",
                offset);
        ASSERT_TRUE(act->CanStart());
        act->BeginAct();
        EXPECT_EQ(act->GetRoundsRemaining(), c.rounds) << offset;
        EXPECT_FLOAT_EQ(act->GetTotalTime(), c.totalTime) << offset;
        // The checks are spread evenly over the modified time: 60 s over 4 rounds is one every 15
        // s. With no rounds the divisor is held at 1, so the interval is the whole time and
        // nothing is divided by zero.
        EXPECT_FLOAT_EQ(act->AttritionTicker().GetInterval(), c.totalTime / float(std::max(c.rounds, 1)));
        ++offset;
    }
}

TEST_F(ActOfInfamyTest, LosingTheLastMinionFailsTheActAndAShortDelayMakesItAvailableAtOnce) {
    TEntActOfInfamy* act = Act("Duration=20\nNumberOfPerishChecks=2\nDelayBetweenAttempts=0.05\n");
    TEntWorldRegion* region = Region(0);
    Arrive(region, kDoomed);
    act->BeginAct();
    // Two checks in 20 s fall 10 s apart, so this frame of 11 s reaches the first. The doomed
    // minion perishes there and leaves the act with nobody.
    Frame(act, 11.0);
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::Available) << "failed, then at once available";
    // A failed attempt does not count as a completion.
    EXPECT_EQ(act->GetCompleted(), 0);
    EXPECT_TRUE(region->GetMinions().empty());
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"EVENT_MISSION_BEGUN", "EVENT_MISSION_FAILED", "EVENT_MISSION_ENDED"}));
    const auto& records = Manager()->GetEventLog().GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(dynamic_cast<const TWorldActOutcomeEvent&>(*records[0]).GetSuccess());
    // The death is handed to the log record under the minion's description ID, and the act's own
    // list is emptied so that the next attempt starts without it.
    EXPECT_EQ(records[0]->GetDeathList(), (std::map<uint32_t, int32_t>{{kDoomed, 1}}));
    EXPECT_TRUE(act->GetDeathList().empty());
    EXPECT_EQ(GetRunningActCount(), 0);
}

TEST_F(ActOfInfamyTest, ActsSharingAnExclusionIDNeverRunTogether) {
    TEntActOfInfamy* first = Act("Duration=10\nExclusionID=7\n", 0);
    // The second act has its own region and its own minion, so the shared exclusion ID is the one
    // thing that can hold it back.
    TEntActOfInfamy* second = Act("RegionID=50005\nDuration=10\nExclusionID=7\n", 1);
    Arrive(Region(0), kMinion);
    Arrive(Region(5), kMinion);
    first->BeginAct();
    EXPECT_FALSE(second->CanStart());
    first->AbortAct();
    EXPECT_EQ(first->GetState(), TEntActOfInfamy::WaitingAfterFailure);
    EXPECT_FLOAT_EQ(first->GetTimeRemaining(), 30.0f) << "the default delay between attempts";
    // Aborting the first act gives up exclusion 7 at once; the second need not wait for the first
    // one's delay to run out.
    EXPECT_TRUE(second->CanStart());
}

TEST_F(ActOfInfamyTest, RepeatedCompletionsFollowMaxCompletionsAndAutoRestart) {
    // No limit: after each success the act waits, then is available again.
    TEntActOfInfamy* endless = Act("Duration=5\nMaxNumberOfCompletions=0\nDelayBetweenCompletions=2\nCashReward=1\n");
    Arrive(Region(0), kMinion);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(endless->CanStart()) << i;
        endless->BeginAct();
        // 6 s outlasts the 5 s act, and the 3 s further down outlast the 2 s delay, so each pass
        // of the loop is one full cycle back to Available.
        Frame(endless, 6.0);
        EXPECT_EQ(endless->GetState(), TEntActOfInfamy::WaitingAfterSuccess);
        EXPECT_FALSE(endless->IsAvailable());
        Frame(endless, 3.0);
        EXPECT_EQ(endless->GetState(), TEntActOfInfamy::Available);
    }
    EXPECT_EQ(endless->GetCompleted(), 3);
    EXPECT_EQ(Manager()->GetCashToReturn(), 3);

    // Auto-restart: no success event, paid each time, never stopped by the
    // completion limit.
    GetATNManager()->ClearEvents();
    // The text sets no completion limit, so the default of one applies, the same that finished the
    // act in the first test.
    TEntActOfInfamy* restarting = Act("RegionID=50005\nDuration=5\nAutoRestart\nCashReward=10\n", 1);
    Arrive(Region(5), kMinion);
    restarting->BeginAct();
    // Each frame of 6 s passes the 5 s duration once, so three frames give three completions with
    // the act running again after each.
    for (int i = 0; i < 3; ++i) Frame(restarting, 6.0);
    EXPECT_EQ(restarting->GetCompleted(), 3);
    EXPECT_EQ(restarting->GetState(), TEntActOfInfamy::Running);
    // The sum covers both acts: 3 x 1 from the endless one and 3 x 10 from this one.
    EXPECT_EQ(Manager()->GetCashToReturn(), 33);
    for (const std::string& name : EventNames()) EXPECT_NE(name, "EVENT_MISSION_SUCCEEDED");
}

TEST_F(ActOfInfamyTest, ThresholdsAndLocksDecideAvailability) {
    TEntActOfInfamy* act = Act("PlotThreshold=5\nNotorietyThreshold=8\nStartLocked\nDuration=5\n");
    EXPECT_TRUE(act->IsLocked());
    EXPECT_FALSE(act->IsAvailable());
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingForThresholds);
    mAgencies[1]->ChangeNotoriety(8);
    EXPECT_FALSE(act->IsAvailable()) << "plotting level 0 of 5";
    // This switch lifts the thresholds but not the lock; the two are separate conditions and both
    // must be met.
    DF_WorldDomIgnoreActThresholds = true;
    EXPECT_FALSE(act->IsAvailable()) << "still locked";
    SetActLocked(kFirstAct, false);
    EXPECT_TRUE(act->IsAvailable());
    DF_WorldDomIgnoreActThresholds = false;

    // A locked running act is aborted; unlocking a finished act makes it wait
    // for its thresholds again.
    Arrive(Region(0), kMinion);
    DF_WorldDomShowAllActs = true;
    act->BeginAct();
    SetActLocked(kFirstAct, true);
    // Locking a running act leaves it in the same state as AbortAct does, with the abort events to
    // match.
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingAfterFailure);
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"EVENT_MISSION_BEGUN", "EVENT_MISSION_ABORTED", "EVENT_MISSION_ENDED"}));
    SetActLocked(kFirstAct, false);
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingForThresholds);
    SetActLocked(99999, true); // no act of the description: nothing happens
}

TEST_F(ActOfInfamyTest, TheRecordRoundTripsWithoutAClosingLine) {
    TEntActOfInfamy* act = Act("Duration=40\nNumberOfPerishChecks=4\nExclusionID=3\n");
    TEntCharacter* minion = Arrive(Region(0), kMinion);
    act->BeginAct();
    // The checks are 40 / 4 = 10 s apart. At 15 s one has passed, so 3 rounds remain, the next
    // check is 5 s away and 25 s of the act are left, which are the numbers in the record below.
    Frame(act, 15.0);
    enttest::TTextSink sink;
    act->Save(sink.Filter());
    std::string text = sink.Text();
    // The record is compared from its first Minion line on, so whatever is written ahead of that
    // does not matter here.
    std::string own = text.substr(text.find("Minion="));
    EXPECT_EQ(own, "Minion=" + std::to_string(minion->GetEntityID()) +
                       "\nRoundsRemaining=3\nAttrition=5.000000\nTimeRemaining=25.000000\nTotalTime=40.000000\n"
                       "State=1\nCompleted=0\nDeathList\n");

    // The saved text stops inside its death list, so the added Deaths line continues that list:
    // two deaths of description 60700. The InitialState lines after it must be accepted too.
    enttest::TTextSource source(text + "Deaths=60700,2\nInitialState\nRegionMinionState=60700,1,0,0\n");
    auto* copy = dynamic_cast<TEntActOfInfamy*>(Make(kFirstAct));
    ASSERT_NE(copy, nullptr);
    copy->Load(source.Filter());
    // The record holds just the minion's entity ID; by the end of PostLoad the copy points at the
    // same minion object as the original.
    copy->PostLoad();
    EXPECT_EQ(copy->GetState(), TEntActOfInfamy::Running);
    EXPECT_EQ(copy->GetRoundsRemaining(), 3);
    EXPECT_FLOAT_EQ(copy->AttritionTicker().GetTimeLeft(), 5.0f);
    EXPECT_FLOAT_EQ(copy->AttritionTicker().GetInterval(), 10.0f) << "40 s over four checks";
    EXPECT_EQ(copy->GetMinions(), std::vector<TEntCharacter*>{minion});
    EXPECT_EQ(copy->GetDeathList(), (std::map<uint32_t, int32_t>{{kMinion, 2}}));
    enttest::TTextSink again;
    copy->Save(again.Filter());
    std::string resaved = again.Text();
    // The death list is written back, while the InitialState lines that were read are not.
    EXPECT_EQ(resaved.substr(resaved.find("State=")), "State=1\nCompleted=0\nDeathList\nDeaths=60700,2\n");
    EXPECT_EQ(GetRunningActCount(), 2) << "the loaded running act counts";
    // The original is still running beside its copy, so exclusion 3 is listed twice, once for each
    // running act. Had the load not entered it, another act with that ID could start alongside.
    EXPECT_EQ(
        std::count(TEntActOfInfamy::GetRunningExclusions().begin(), TEntActOfInfamy::GetRunningExclusions().end(), 3),
        2);
    copy->Destroy();
}

// Saved and loaded twice, in the middle of its checks, the act still
// completes 40 s after it began.
TEST_F(ActOfInfamyTest, AnActSavedAndLoadedTwiceCompletesAtItsOwnTime) {
    TEntActOfInfamy* act = Act("Duration=40\nNumberOfPerishChecks=4\n");
    Arrive(Region(0), kMinion);
    act->BeginAct();
    // The old act is destroyed before its copy is made, so just one of them is ever in play. The
    // pointer passed in is dead afterwards, and callers must go on with the one returned.
    auto reload = [&](TEntActOfInfamy* from) {
        enttest::TTextSink sink;
        from->Save(sink.Filter());
        from->Destroy();
        enttest::TTextSource source(sink.Text());
        auto* copy = dynamic_cast<TEntActOfInfamy*>(Make(kFirstAct));
        EXPECT_NE(copy, nullptr);
        copy->Load(source.Filter());
        copy->AddToGame(GetGameSession()->GetLocalPlayer());
        copy->PostLoad();
        return copy;
    };
    double played = 0.0;
    auto playTo = [&](TEntActOfInfamy* running, double until) {
        // Plays half-second frames until the target time or until the act stops running, whichever
        // is first. The small margin keeps a rounding difference from adding a frame.
        for (; played < until - 1e-6 && running->GetState() == TEntActOfInfamy::Running; played += 0.5)
            Frame(running, 0.5);
    };
    // Checks fall every 10 s, so saves at 13 s and 27.5 s both catch the ticker partway: 7 s and
    // 2.5 s before the next check. A load that restarted the interval would shift the later
    // checks.
    playTo(act, 13.0);
    act = reload(act);
    playTo(act, 27.5);
    act = reload(act);
    ASSERT_EQ(act->GetState(), TEntActOfInfamy::Running);
    // 60 s is just an upper bound; the loop leaves as soon as the act completes, and played then
    // holds the time it took.
    playTo(act, 60.0);
    // The margin is one frame of 0.5 s, since completion is noticed only at the end of a frame.
    EXPECT_NEAR(played, 40.0, 0.51) << "completed at its own time";
    EXPECT_NE(act->GetState(), TEntActOfInfamy::Running);
    act->Destroy();
}

TEST_F(ActOfInfamyTest, ABrokenStateInARecordIsReportedAndIgnored) {
    // 12 is no valid state. The line after it is still read, so a bad state costs only itself and
    // the completion count arrives.
    enttest::TTextSource source("State=12\nCompleted=1\n");
    auto* act = Act("Duration=5\n");
    act->Load(source.Filter());
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingForThresholds);
    EXPECT_EQ(act->GetCompleted(), 1);
}

TEST_F(ActOfInfamyTest, AwardObjectNeedsACountAndAnID) {
    consoletest::TConsoleTyping console;
    // In turn: no parameters, a count without an ID, and a count that is not a number.
    for (const char* line : {"AwardObject", "AwardObject 2", "AwardObject x 5"})
        EXPECT_EQ(console.TypeOne(line), "Error parsing params") << line;
    // No such description: nothing happens.
    EXPECT_TRUE(console.Type("AwardObject 1 424242").empty());
}

} // namespace

/*
 * Checks the empire statistics without a screen: a ring of samples with a remembered maximum,
 * tallies of minions by activity, sampling on the game clock, and the saved text. Minion and order
 * calls change the tallies, UpdateSamples copies these into the series whose interval has run out,
 * and Stream writes or reads the state. Sample index 0 is the newest value, so a new sample moves
 * the earlier ones up by one. The timed tests step the clock by hand, so each expected sample
 * follows from the steps before it.
 */
#include "DravexGame/GUI/Dialogs/EmpireStats.h"

#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatsSeriesTest, TheMaximumIsKeptUntilItsOnlySampleIsOverwritten) {
    TStatsSeries series;
    // Three slots make the fourth Push wrap round. The slots go 1 5 2, then 5 5 2, 5 3 2, 5 3 4
    // and 1 3 4; only the last step removes the final 5.
    series.Resize(3);
    for (float value : {1.0f, 5.0f, 2.0f}) series.Push(value);
    EXPECT_EQ(series.GetMax(), 5.0f);
    EXPECT_EQ(series.GetSample(0), 2.0f) << "0 is the newest";
    EXPECT_EQ(series.GetSample(2), 1.0f);
    series.Push(5.0f); // overwrites 1: an equal value keeps the maximum
    EXPECT_EQ(series.GetMax(), 5.0f);
    series.Push(3.0f); // overwrites the first 5; the second still holds it
    EXPECT_EQ(series.GetMax(), 5.0f);
    series.Push(4.0f); // overwrites 2
    series.Push(1.0f); // overwrites the last 5
    EXPECT_EQ(series.GetMax(), 4.0f) << "rescanned after the maximum was overwritten";

    // Growing from 3 to 5 puts the kept samples at the end, oldest first: 0 0 3 4 1. The next
    // write index is therefore 0, and the zeros are overwritten before the real samples.
    series.Resize(5);
    EXPECT_EQ(series.GetNextIndex(), 0);
    EXPECT_EQ(series.GetSample(0), 1.0f) << "the newest samples end the new array";
    EXPECT_EQ(series.GetSample(2), 3.0f);
    EXPECT_EQ(series.GetSample(3), 0.0f) << "the rest is zero";
}

class EmpireStatsTest : public ::testing::Test {
protected:
    enttest::TGameTimeStepper mClock;
};

TEST_F(EmpireStatsTest, OrdersMoveMinionsBetweenTheActivityTallies) {
    struct Case {
        int32_t orderType;
        int32_t activity;
    };
    // Several order types share a class, such as 22 and 64 in class 3, and -1 falls into class 7
    // with 4 and 66.
    const Case cases[] = {{35, 0}, {3, 1}, {19, 2}, {22, 3}, {64, 3}, {60, 4}, {14, 5}, {4, 7}, {66, 7}, {-1, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(TEmpireStats::GetOrderActivityClass(c.orderType), c.activity) << c.orderType;
        TEmpireStats stats;
        // AddMinion counts the minion as unoccupied and an order moves it: for type 35, class 0
        // goes to 1 and unoccupied to 0. For class 7 both changes hit the same tally, which stays
        // at 1.
        stats.AddMinion();
        stats.AddOrderActivity(c.orderType);
        EXPECT_EQ(stats.GetTally(c.activity), 1) << c.orderType;
        EXPECT_EQ(stats.GetTally(TEmpireStats::kUnoccupied), c.activity == 7 ? 1 : 0) << "class 7 cancels out";
        stats.RemoveOrderActivity(c.orderType);
        EXPECT_EQ(stats.GetTally(TEmpireStats::kUnoccupied), 1);
    }
}

TEST_F(EmpireStatsTest, EachLengthSamplesOnItsIntervalAndALongFrameGivesOneSample) {
    TEmpireStats stats;
    stats.AddMinion();
    stats.AddOrderActivity(35);
    stats.UpdateSamples(); // the first frame samples every length
    EXPECT_EQ(stats.GetSeries(0, 0).GetSample(0), 1.0f);
    EXPECT_EQ(stats.GetSeries(0, 2).GetSample(0), 1.0f);
    // Raises the tally to 2, so that a later sample can be told from the first one.
    stats.AddOrderActivity(35);
    mClock.Step(0.5);
    stats.UpdateSamples();
    EXPECT_EQ(stats.GetSeries(0, 0).GetSample(0), 1.0f) << "half the short interval";
    mClock.Step(0.5);
    stats.UpdateSamples();
    EXPECT_EQ(stats.GetSeries(0, 0).GetSample(0), 2.0f);
    EXPECT_EQ(stats.GetSeries(0, 1).GetSample(0), 1.0f) << "the medium series waits 10 s";

    // The medium series has 1 s of its 10 behind it, so the 20 s step would produce a sample if
    // paused time counted.
    GetGameTimer().GamePause();
    mClock.Step(20.0);
    stats.UpdateSamples();
    EXPECT_EQ(stats.GetSeries(0, 1).GetSample(0), 1.0f) << "no samples while paused";
    GetGameTimer().GameUnpause();

    // The short series holds 2, 1 from the newest back. One more sample gives 2, 2, 1, so the old
    // index 1 is found at index 2; thirty samples would have left a 2 there.
    const float before = stats.GetSeries(0, 0).GetSample(1);
    mClock.Step(30.0);
    stats.UpdateSamples();
    EXPECT_EQ(stats.GetSeries(0, 0).GetSample(1), 2.0f) << "one sample for a frame of many intervals";
    EXPECT_EQ(stats.GetSeries(0, 0).GetSample(2), before);
    EXPECT_EQ(stats.GetSeries(0, 1).GetSample(0), 2.0f);
    EXPECT_EQ(stats.GetAverageScale(0), 0.0f) << "no minion counted this frame";
}

TEST_F(EmpireStatsTest, TheRecordUsesLiteralNamesAndReadsBackEqual) {
    TEmpireStats stats;
    stats.AddMinion();
    stats.AddOrderActivity(22);
    stats.UpdateSamples();
    mClock.Step(1.0);
    stats.UpdateSamples();
    stats.AddToStat(4, 3);
    // A negative amount checks that the sign survives the text form.
    stats.AddToAccount(2, -70);
    stats.AddToStat(7, 9); // no such counter
    enttest::TTextSink sink;
    TIOAdapter out(&sink.Filter());
    ASSERT_TRUE(stats.Stream(out, false));
    const std::string text = sink.Text();
    // rfind with position 0 can match only at the start, so this tests a prefix. The [i] in the
    // names below is literal text, not replaced by an index.
    EXPECT_EQ(text.rfind("m_nSamples=41\nm_iOldestSample=", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("m_pSamples[i]=1"), std::string::npos);
    EXPECT_NE(text.find("m_tUntilNextSample[i]"), std::string::npos);
    EXPECT_NE(text.find("m_stat[i]=3\n"), std::string::npos);
    // The end marker is 16 characters long with its newline, so nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 16), "EndEmpireStats=\n");

    enttest::TTextSource source(text);
    TIOAdapter in(&source.Filter());
    TEmpireStats copy;
    // The same Stream method reads here and writes above; the filter behind the adapter decides
    // which.
    ASSERT_TRUE(copy.Stream(in, false));
    EXPECT_EQ(copy.GetStat(4), 3);
    EXPECT_EQ(copy.GetAccount(2), -70);
    EXPECT_EQ(copy.GetSeries(3, 0).GetSample(0), 1.0f);
    EXPECT_EQ(copy.GetSeries(3, 0).GetMax(), 1.0f);
    EXPECT_EQ(copy.GetTimeUntilNextSample(0).GetValue(), stats.GetTimeUntilNextSample(0).GetValue());
    // Writing the copy out again compares all the streamed values at once, including those not
    // checked by a getter above.
    enttest::TTextSink again;
    TIOAdapter out2(&again.Filter());
    copy.Stream(out2, false);
    EXPECT_EQ(again.Text(), text);
}

} // namespace

// The timer elements of the scripts: starting a timer (with a start value,
// on the game or the real-time clock), pausing it, and the checks of its
// elapsed time against a parameter or a number.
#include "DravexGame/Tests/ScriptElementCallSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// Each network wraps one script element under a short name. The tests fill $0, $1 from a list of
// integers and @R0, @R1 from a list of resource slots. The "When" networks are run with Perceive,
// which answers 1 or 0, and the "Effect" ones with Execute.
const std::string kNetworks =
    ElementNetwork("Check", "When=TATNPerceptTimerCheck $0 @R0 -> A") +
    ElementNetwork("CheckNumber", "When=TATNPerceptTimerCheckAgainstNumberResource @R0 @R1 -> A") +
    ElementNetwork("Paused", "When=TATNPerceptTimerPaused @R0 -> A") +
    ElementNetwork("Start", "Effect=TATNEffectTimerStart $0 $1 @R0") +
    ElementNetwork("SetPaused", "Effect=TATNEffectTimerSetPaused $0 @R0");

class ScriptTimersTest : public scripttest::TElementFixture {
protected:
    ScriptTimersTest() : TElementFixture(kNetworks) {}

    // Whether the timer has run for that many milliseconds.
    bool Reached(TATNObject* timer, int32_t milliseconds) {
        // Every call starts a new agent on the same timer, so checks can be repeated without
        // disturbing it. The limit counts as reached when the elapsed time equals it.
        return Perceive(Start("Check", {timer}, {milliseconds})) == 1.0f;
    }

    enttest::TGameTimeStepper mClock;
};

TEST_F(ScriptTimersTest, AStartedTimerReadsItsStartValueAtOnce) {
    // The slot list is empty, so the effect has to make the timer itself and leave it in slot 0.
    // The integers are the clock (0 game, 1 real-time) and the start value in milliseconds.
    TATNAgent* start = Start("Start", {}, {0, 2000});
    const int before = ContainerSize();
    EXPECT_EQ(Execute(start), kEffectDone);
    EXPECT_EQ(ContainerSize(), before + 1);
    TATNObject* timer = Slot(start, 0)->GetData();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(Reached(timer, 2000));
    EXPECT_FALSE(Reached(timer, 2001));
    mClock.Step(0.5);
    // 2000 at the start plus half a second of game time gives 2500.
    EXPECT_TRUE(Reached(timer, 2500));
    EXPECT_FALSE(static_cast<TCTimerATNResource*>(timer)->IsRealtime());

    // Starting again resets the same timer, now on the real-time clock.
    TATNAgent* again = Start("Start", {timer}, {1, 100});
    EXPECT_EQ(Execute(again), kEffectDone);
    EXPECT_EQ(Slot(again, 0)->GetData(), timer);
    EXPECT_TRUE(static_cast<TCTimerATNResource*>(timer)->IsRealtime());
    EXPECT_EQ(static_cast<TCTimerATNResource*>(timer)->GetElapsedMilliseconds(), 100);
}

TEST_F(ScriptTimersTest, APausedTimerKeepsItsElapsedTime) {
    TCTimerATNResource* timer = Timer(500);
    EXPECT_EQ(Perceive(Start("Paused", {timer})), 0.0f);
    EXPECT_EQ(Execute(Start("SetPaused", {timer}, {1})), kEffectDone);
    EXPECT_EQ(Perceive(Start("Paused", {timer})), 1.0f);
    mClock.Step(2.0);
    // Had the timer run on, it would read 500 + 2000 = 2500 and pass this limit.
    EXPECT_FALSE(Reached(timer, 1000)) << "paused short of the limit";
    EXPECT_TRUE(Reached(timer, 500));

    EXPECT_EQ(Execute(Start("SetPaused", {timer}, {0})), kEffectDone);
    EXPECT_EQ(Perceive(Start("Paused", {timer})), 0.0f);
    mClock.Step(0.6);
    // 500 + 600 = 1100: the two seconds spent paused are not made up afterwards.
    EXPECT_TRUE(Reached(timer, 1100));
    EXPECT_FALSE(Reached(timer, 1101));
}

TEST_F(ScriptTimersTest, TheLimitMayComeFromANumber) {
    TCTimerATNResource* timer = Timer(1500);
    struct TCase {
        int32_t mLimit;
        float mExpected;
    };
    // The timer stands at 1500 and the clock is not stepped, so the three limits lie just below,
    // on and just above it.
    for (TCase c : {TCase{1499, 1.0f}, TCase{1500, 1.0f}, TCase{1501, 0.0f}})
        EXPECT_EQ(Perceive(Start("CheckNumber", {timer, Number(c.mLimit)})), c.mExpected) << c.mLimit;
}

TEST_F(ScriptTimersTest, TimerElementsThrowForMissingOrWrongResources) {
    struct TCase {
        const char* mNetwork;
        std::vector<TATNObject*> mSlots;
        bool mEffect;
        const char* mMessage;
    };
    const TCase cases[] = {
        {"Check", {}, false, "resource Timer not found"},
        {"Paused", {Number(1)}, false, "resource Timer could not be cast to type TCTimerATNResource"},
        {"CheckNumber", {Timer()}, false, "resource TimeInMillis not found"},
        {"CheckNumber",
         {Timer(), Timer()},
         false,
         "resource TimeInMillis could not be cast to type TCNumberATNResource"},
        {"SetPaused", {}, true, "resource Timer not found"},
        {"SetPaused", {Number(1)}, true, "resource Timer could not be cast to type TCTimerATNResource"},
    };
    for (const TCase& c : cases) {
        // The integer 1 fills $0 of Check and SetPaused; Paused and CheckNumber take no integer.
        TATNAgent* agent = Start(c.mNetwork, c.mSlots, {1});
        // Execute and Perceive return different types, so both branches are cast to void to fit
        // one conditional.
        EXPECT_EQ(ThrownMessage([&] { c.mEffect ? void(Execute(agent)) : void(Perceive(agent)); }), c.mMessage)
            << c.mNetwork;
    }
}

TEST_F(ScriptTimersTest, StartingOverSomethingElseMakesATimer) {
    TCNumberATNResource* number = Number(12);
    number->AddRef(); // the test looks at it after the slot let it go
    TATNAgent* agent = Start("Start", {number}, {0, 40});
    EXPECT_EQ(Execute(agent), kEffectDone);
    // The number keeps its value, because the effect replaces what the slot holds instead of
    // writing into it.
    EXPECT_EQ(number->mValue, 12);
    TATNObject* held = Slot(agent, 0)->GetData();
    EXPECT_NE(held, number);
    EXPECT_TRUE(Reached(held, 40));
    number->Release();
}

} // namespace

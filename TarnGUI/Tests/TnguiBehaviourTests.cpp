// tngui behaviours and their policies.
#include <gtest/gtest.h>

#include "TarnGUI/tngui/Behaviour.h"
#include "TarnGUI/tngui/Container.h"

namespace {

using namespace tngui;
using old::TGuiMessage;

// Both bases have members of the same names, so each wrapper says which base it calls, and the
// using line settles what an unqualified Trigger_ShouldWeStart means.
struct TTrigger : TTriggerPolicy_Message, TTriggerPolicy_ImmediateOnce {
    using TTriggerPolicy_ImmediateOnce::Trigger_ShouldWeStart;
    bool Start(TControl* c) { return TTriggerPolicy_Message::Trigger_ShouldWeStart(c); }
    bool Once() { return TTriggerPolicy_ImmediateOnce::Trigger_ShouldWeStart(nullptr); }
    void Hear(TGuiMessage* m) { TTriggerPolicy_Message::Trigger_EventHandler(nullptr, m); }
    void Reset() {
        TTriggerPolicy_Message::Trigger_Reset();
        TTriggerPolicy_ImmediateOnce::Trigger_Reset();
    }
};

struct TBounce : TSequencePolicy_Bounce {
    bool Next() { return Sequence_Next(); }
    float Direction(float t) { return Sequence_ModifyDirection(t); }
};
struct TStep : TCurvePolicy_Step {
    float Modify(float t) { return Curve_Modify(t); }
};
struct TSin : TCurvePolicy_QuarterSin {
    float Modify(float t) { return Curve_Modify(t); }
};
struct TColourEffect : TEffectPolicy_Colour {
    void Apply(TControl* c, float v) { Effect_UpdateControl(c, v); }
};
struct TPositionEffect : TEffectPolicy_Position {
    void Apply(TControl* c, float v) { Effect_UpdateControl(c, v); }
};

TEST(TnguiPolicies, TriggersStartOnceOrOnFilteredMessages) {
    TTrigger trigger;
    EXPECT_TRUE(trigger.Once());
    EXPECT_FALSE(trigger.Once());
    // Reset does not rearm the immediate trigger: once it has fired it stays spent, so Once is
    // still false below.
    trigger.Reset();
    EXPECT_FALSE(trigger.Once());

    TContainer filter;
    TControl child;
    child.Initialise("child", &filter);
    trigger.Trigger_SetMessageFilters(TGuiMessage::MouseEnter, TGuiMessage::MouseLeave, &filter);
    old::TGuiMouseEnterMessage fromFilter(&filter), fromChild(&child);
    old::TGuiMouseLeaveMessage leave(&child);
    // The filter control itself does not count as a source. A message sent by its child, which
    // comes via the filter, does.
    trigger.Hear(&fromFilter);
    EXPECT_FALSE(trigger.Start(nullptr));
    trigger.Hear(&fromChild);
    EXPECT_TRUE(trigger.Start(nullptr));
    trigger.Trigger_ForceStart(false);
    // After ForceStart(false) a leave message does not overwrite the start request. Once Reset has
    // run, the same leave is taken as a stop.
    trigger.Hear(&leave);
    EXPECT_EQ(trigger.Trigger_Request(), TTriggerPolicy_Message::RequestStart);
    trigger.Reset();
    trigger.Hear(&leave);
    EXPECT_EQ(trigger.Trigger_Request(), TTriggerPolicy_Message::RequestStop);
    child.Terminate();
}

TEST(TnguiPolicies, BounceStepsAndCurves) {
    TBounce bounce;
    // Two bounces make three runs: forward, reversed (0.25 becomes 0.75), then forward again. Next
    // answers false when none is left.
    bounce.Sequence_SetBounceCount(2);
    EXPECT_TRUE(bounce.Next());
    EXPECT_EQ(bounce.Direction(0.25f), 0.75f);
    EXPECT_TRUE(bounce.Next());
    EXPECT_EQ(bounce.Direction(0.25f), 0.25f);
    EXPECT_FALSE(bounce.Next());

    TStep step;
    // The expected values fit rounding to the nearest step. Without a set count the step is 0.5,
    // so 0.24 falls to 0 and 0.25 rises to 0.5. With four steps, 0.3 is 1.2 steps and gives 0.25,
    // while 0.4 is 1.6 steps and gives 0.5.
    EXPECT_EQ(step.Modify(0.24f), 0.0f);
    EXPECT_EQ(step.Modify(0.25f), 0.5f);
    step.Curve_SetStepCount(4);
    EXPECT_EQ(step.Modify(0.3f), 0.25f);
    EXPECT_EQ(step.Modify(0.4f), 0.5f);

    TSin sine;
    EXPECT_EQ(sine.Modify(0.0f), 0.0f);
    EXPECT_NEAR(sine.Modify(1.0f), 1.0f, 1e-6);
}

TEST(TnguiPolicies, EffectsChangeColourAndPosition) {
    TControl control;
    TColourEffect colour;
    colour.Apply(&control, 0.5f);
    EXPECT_EQ(control.BlendColour().GetWord(), 0xFF808080u);
    TPositionEffect position;
    position.Apply(&control, 1.0f);
    EXPECT_EQ(control.Position2D(), TVector2(1, 1));
}

// A timed behaviour on a stopped clock: a bounce of one, on the step curve,
// moving the control.
TEST(TnguiPolicies, ATimedBehaviourRunsItsSequence) {
    // With the clock paused, time moves only through setTime, so each Update sees an exact moment.
    GetGlobalTime().Pause();
    auto setTime = [](int ms) { GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(50000 + ms)); };
    setTime(0);
    TControl control;
    typedef TTimedBehaviour<TTriggerPolicy_Manual, TSequencePolicy_Bounce, TCurvePolicy_Identity,
                            TEffectPolicy_Position>
        TMove;
    // The control takes the behaviour through AddBehaviour. The test does not delete it and must
    // not touch it after Terminate.
    auto* move = new TMove(&control);
    move->Sequence_SetBounceCount(1);
    move->Sequence_SetDuration(1.0f);
    move->Effect_SetPositionLimits(0.0f, 100.0f);
    move->Sequence_SetHoldAtEnd(true);
    control.AddBehaviour(move);
    control.Update();
    EXPECT_FALSE(move->IsRunning());
    // The manual trigger takes effect at the next Update, which therefore has to run at time 0 for
    // the run to be measured from there.
    move->Trigger_Start();
    control.Update();
    // 500 ms of a 1 s run is 0.5, and the limits 0 to 100 turn that into 50 on both axes.
    setTime(500);
    control.Update();
    EXPECT_EQ(control.Position2D(), TVector2(50, 50));
    setTime(1000);
    control.Update(); // the end of the first run: the bounce follows
    // 250 ms into the reversed run the fraction is 1 - 0.25 = 0.75, hence 75.
    setTime(1250);
    control.Update();
    EXPECT_EQ(control.Position2D(), TVector2(75, 75));
    setTime(2100);
    control.Update();
    EXPECT_FALSE(move->IsRunning());
    EXPECT_EQ(control.Position2D(), TVector2(0, 0)); // the bounce came back and holds there
    control.Terminate();
    EXPECT_TRUE(control.Behaviours().empty());
    // The clock is shared by the whole process, so it must run again for later tests.
    GetGlobalTime().Unpause();
}

} // namespace

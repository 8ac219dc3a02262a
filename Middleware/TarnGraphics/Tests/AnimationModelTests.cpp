// The animation stand-in: animation sets read from text, parameter texts,
// and controls that run out, loop, hold or fade on the model's clock.
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimCallback.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimationSetText, RecordsGiveLengthFlagsAndParameterText) {
    TAnimationSet set;
    set.ReadText("# name seconds flags text\nwalking 1.2 200 1.5 3\nidle\n\nstep 0.5 0 7\n");
    const TStoredAnimation* walking = set.FindAnimation(TResource::StrToID("walking"));
    ASSERT_NE(walking, nullptr);
    EXPECT_FLOAT_EQ(walking->GetDuration(), 1.2f);
    // The flags column is read as hexadecimal: the text 200 gives 0x200, which is 512.
    EXPECT_EQ(walking->GetFlags(), 0x200u);
    EXPECT_EQ(walking->GetText(), "1.5 3");
    EXPECT_FLOAT_EQ(walking->GetParameter(1), 3.0f);
    EXPECT_FLOAT_EQ(walking->GetParameter(2), 0.0f) << "missing numbers are 0";
    const TStoredAnimation* idle = set.FindAnimation(TResource::StrToID("idle"));
    ASSERT_NE(idle, nullptr);
    // A record with only a name gets a length of one second.
    EXPECT_FLOAT_EQ(idle->GetDuration(), 1.0f);
    EXPECT_FLOAT_EQ(idle->GetParameter(0), 0.0f);
    EXPECT_EQ(set.FindAnimation(TResource::StrToID("run")), nullptr);
}

// Process takes the absolute time, not a step, so the calls below put the clock at 0.5, 1.0 and
// 1.6. The one-second animations all start at 0 and pass their end between the last two calls,
// where the flags given to PlayAnimation decide which of them remain.
TEST(AnimationModelControls, RunOutLoopHoldAndFadeOnTheModelsClock) {
    TAnimationModel model;
    model.DefineAnimation("once", 1.0f);
    model.DefineAnimation("loop", 1.0f);
    model.DefineAnimation("held", 1.0f);
    model.DefineAnimation("faded", 5.0f);
    const uint32_t once = TResource::StrToID("once"), loop = TResource::StrToID("loop");
    const uint32_t held = TResource::StrToID("held"), faded = TResource::StrToID("faded");
    model.PlayAnimation(0.0f, once, 0);
    model.PlayAnimation(0.0f, loop, AnimationLoop);
    TAnimationControl* hold = model.PlayAnimation(0.0f, held, AnimationHoldAtEnd);
    TAnimationControl* fade = model.PlayAnimation(0.0f, faded, 0);
    EXPECT_EQ(model.PlayAnimation(0.0f, TResource::StrToID("unknown"), 0), nullptr);
    model.Process(0.5f);
    // The fade counts from the last processed time, 0.5, and lasts one second. At 1.0 half of it
    // has passed, so the weight is 0.5; at 1.6 it is over. The animation itself is 5 seconds long,
    // so only the fade can have ended it by then.
    model.FadeAnimationOut(fade, 1.0f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(fade->mControl), 1.0f);
    model.Process(1.0f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(fade->mControl), 0.5f);
    model.Process(1.6f);
    EXPECT_FALSE(model.IsPlaying(once)) << "run out";
    EXPECT_FALSE(model.IsPlaying(faded)) << "faded out";
    EXPECT_TRUE(model.IsPlaying(loop));
    EXPECT_TRUE(model.IsPlaying(hold));
    // The held control is past its end at 1.6 yet stays on the model, with its completion check
    // off.
    EXPECT_FALSE(GrannyGetControlCompletionCheckFlag(hold->mControl));

    model.AddBone("Bip01");
    model.AddBone("Bip01 Head");
    // Bones are numbered from 0 in the order they are added, and the lookup is case-sensitive,
    // giving -1 when nothing matches.
    EXPECT_EQ(model.GetBoneIndex("Bip01 Head"), 1);
    EXPECT_EQ(model.GetBoneIndex("bip01 head"), -1);
    TMatrix4 pose = TMatrix4::StaticI;
    // Row 3 of the matrix holds the translation, so element [3][2] is z.
    pose[3][2] = 1.7f;
    model.SetBonePose(1, pose, pose);
    EXPECT_FLOAT_EQ(model.GetWorldPoseTransform(1).GetTranslate().z, 1.7f);
    EXPECT_FLOAT_EQ(model.GetWorldPoseTransform(5).GetTranslate().z, 0.0f) << "no such bone: identity";
}

// An event's callback that stops the animation it fires from and starts
// another (an ability ended by its attack's contact point): the model's
// pass goes on with the controls that remain.
class TStopAndStartCallback : public TAnimationCB_I {
public:
    bool LoadSubAscii(TAsciiInFilter&, unsigned) override { return true; }
    bool SaveSubAscii(TAsciiOutFilter&) override { return true; }
    void CloneInternal(const TAnimationCB_I&) override {}
    void TimeReached(const TStoredAnimation*, int, TAnimationModel* model) override {
        // The total is static because the factory creates the callbacks and the test has no
        // pointer to them; nothing resets it.
        ++sCalls;
        // Stopping and starting here changes the model's controls while its Process call is still
        // under way.
        model->StopAnimation(TResource::StrToID("attack1"));
        for (int i = 0; i < 8; ++i) model->PlayAnimation(model->GetLastProcessTime(), TResource::StrToID("idle"), 0);
    }
    const char* GetTypeName() const override { return "Stop And Start"; }
    THash GetUniqueID() const override { return THash(0u); }
    static inline int sCalls = 0;
};

TEST(AnimationModelControls, AnEventThatStopsItsOwnControlLeavesThePassSound) {
    // The events below name their callback by this string, so the type is registered before they
    // are added.
    TAnimCallbackFactory::Get().RegisterCallbackType("Stop And Start", [] { return new TStopAndStartCallback; });
    TAnimationModel model;
    TStoredAnimation* attack = model.DefineAnimation("attack1", 1.0f);
    model.DefineAnimation("idle", 1.0f);
    model.DefineAnimation("other", 1.0f);
    ASSERT_TRUE(AddAnimEvent(attack, 0.2f, "Stop And Start", ""));
    ASSERT_TRUE(AddAnimEvent(attack, 0.3f, "Stop And Start", ""));
    // The attack is started between two other controls, so stopping it takes one out of the middle
    // of the starting order rather than off an end.
    model.PlayAnimation(0.0f, TResource::StrToID("other"), 0);
    model.PlayAnimation(0.0f, TResource::StrToID("attack1"), 0);
    model.PlayAnimation(0.0f, TResource::StrToID("other"), AnimationLoop);
    // One step from 0 to 0.5 crosses both events, at 0.2 and 0.3. The first stops the attack, yet
    // the second still fires in the same pass, so the count is 2 and 16 idle controls have been
    // asked for.
    model.Process(0.5f);
    EXPECT_EQ(TStopAndStartCallback::sCalls, 2) << "both contact points of the one pass";
    EXPECT_FALSE(model.IsPlaying(TResource::StrToID("attack1")));
    EXPECT_TRUE(model.IsPlaying(TResource::StrToID("idle")));
    EXPECT_TRUE(model.IsPlaying(TResource::StrToID("other")));
    // At 1.2 the unlooped "other" is past its one-second end, so a true answer must come from the
    // looping control, started after the attack.
    model.Process(1.2f);
    EXPECT_TRUE(model.IsPlaying(TResource::StrToID("other"))) << "the looping one";
    // The events are dropped while the model that handed out the animation is still in scope.
    ForgetAnimEvents(attack);
}

} // namespace

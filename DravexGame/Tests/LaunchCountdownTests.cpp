// The launch lights that follow the script's stage and the countdown's
// minutes and seconds.
#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Win32/windows.h"
#include "EntityTestSupport.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

namespace {

// Checks that the launch dialogs show what the script's objects hold. A test hands a stage number
// or a timer to the GUI controller, calls Update() on a dialog and reads back its digits, lights
// and slide state. The dialogs get these objects through the globally registered controller, so
// the fixture registers it before a dialog is updated. Slides also need the real-time clock moved
// forward between two updates.
TEST(CountdownTime, SecondsLeftRoundTowardsZeroAndStopAtTheEnd) {
    const std::pair<int32_t, int32_t> cases[] = {{-61500, 61}, {-60000, 60}, {-999, 0}, {0, 0}, {2500, 0}};
    for (auto [elapsed, left] : cases) EXPECT_EQ(GetCountdownSecondsLeft(elapsed), left) << elapsed;
}

// The script's countdown objects are the game controller's.
class LaunchCountdownTest : public testing::Test {
protected:
    void SetUp() override { SetGameGuiController(&mController); }
    // The controller is a member and dies with the fixture, so the global pointer must be cleared
    // here or it would outlive its target.
    void TearDown() override {
        mController.SetCountdownObjects(nullptr, nullptr);
        SetGameGuiController(nullptr);
    }
    // A frame later by the real-time clock, which the slides run on.
    static void Later(double seconds) {
        // The counter is advanced by 1e9 counts a second, so half a second is 500,000,000. The
        // timer sees the new time only after its own Update().
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
    }
    enttest::TGameTimeStepper mTime;
    TGameGuiController mController;
};

TEST_F(LaunchCountdownTest, TheCountdownShowsMinutesAndSecondsLeftAndSlidesAwayWhenAsked) {
    CountdownDialog countdown;
    countdown.Initialize(nullptr, nullptr, "CountdownDialog", false);
    countdown.SetHidden(true);
    countdown.Update();
    EXPECT_FALSE(countdown.WantsShown()) << "no timer";
    EXPECT_TRUE(countdown.IsHidden());

    // 61500 thousandths remain, which is 61 whole seconds, split into 1 minute and 1 second.
    mController.SetCountdownObjects(nullptr, new TCTimerATNResource(false, -61500));
    countdown.Update();
    EXPECT_EQ(countdown.GetSlideState(), SlidingDialog::SlideOpening) << "it slides in";
    EXPECT_FALSE(countdown.IsHidden());
    EXPECT_EQ(countdown.GetMinutes(), 1);
    EXPECT_EQ(countdown.GetSeconds(), 1);
    EXPECT_TRUE(countdown.GetMinuteDisplay().mLeadingZeros);
    EXPECT_EQ(countdown.GetAssemblyDone().GetVisibleState(), TSimpleButton::Normal);

    // With 999 left the whole seconds are already 0, so the done light is pressed just before the
    // timer itself reaches zero.
    mController.SetCountdownObjects(nullptr, new TCTimerATNResource(false, -999));
    countdown.Update();
    EXPECT_EQ(countdown.GetMinutes(), 0);
    EXPECT_EQ(countdown.GetSeconds(), 0);
    EXPECT_EQ(countdown.GetAssemblyDone().GetVisibleState(), TSimpleButton::Pressed);
    // An update without elapsed time would leave the slide opening; the clock has to move first.
    Later(0.5);
    countdown.Update();
    EXPECT_EQ(countdown.GetSlideState(), SlidingDialog::SlideOpen);
}

TEST_F(LaunchCountdownTest, TheLightsFollowTheStageAndTheLaunchButtonAnswers) {
    LaunchDialog launch;
    launch.Initialize(nullptr, nullptr, "LaunchDialog", false);
    auto* stage = new TCNumberATNResource;
    mController.SetCountdownObjects(stage, nullptr);
    auto lit = [&] {
        std::string lights;
        for (int i = 0; i < LaunchDialog::kLights; ++i)
            lights += launch.GetLight(i).GetState() == TSimpleButton::Pressed ? '1' : '0';
        return lights;
    };
    const std::pair<int32_t, const char*> stages[] = {{1, "0000000000"}, {5, "1111000000"}, {11, "1111111111"}};
    for (auto [value, lights] : stages) {
        // The controller keeps the same stage object, so writing its value is enough for the next
        // Update() to see it.
        stage->mValue = value;
        launch.Update();
        EXPECT_EQ(lit(), lights) << "stage " << value;
    }
    EXPECT_EQ(launch.GetAllGo().GetState(), TSimpleButton::Pressed);
    EXPECT_TRUE(launch.GetLaunch().IsEnabled());
    EXPECT_NE(launch.GetLaunch().GetAnimation(), nullptr) << "it flashes";
    launch.Update();
    EXPECT_TRUE(launch.GetCover().IsHidden()) << "an empty cover goes at its first step";

    // The stage steps back from 11 to 3: the row of lights drops to two, but the all-go light
    // stays pressed.
    stage->mValue = 3;
    launch.Update();
    EXPECT_EQ(lit(), "1100000000");
    EXPECT_EQ(launch.GetAllGo().GetState(), TSimpleButton::Pressed) << "kept";

    // The message goes straight to the handler. The answer travels back through the shared stage
    // object, where a script can read it.
    TGuiButtonClickMessage click(&launch.GetLaunch());
    launch.EventHandler(&click);
    EXPECT_EQ(stage->mValue, LaunchDialog::kLaunchPressed);
    EXPECT_TRUE(launch.GetLaunch().IsPressed());
}

} // namespace

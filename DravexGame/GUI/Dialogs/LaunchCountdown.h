#pragma once
// The launch and countdown panels of the head-up display. Both follow the
// controller's countdown objects that a script hands over: the launch panel
// lights one "go" light a stage (the tenth uncovers the launch button, whose
// press reports stage 10000 back to the script); the countdown panel shows
// the minutes and seconds left on the timer.
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>

// The whole seconds left on a timer that counts its elapsed milliseconds up
// from a negative value to its end; 0 once it is past.
int32_t GetCountdownSecondsLeft(int32_t elapsedMilliseconds);

class LaunchDialog : public SlidingDialog {
public:
    static constexpr int kLights = 10;
    static constexpr int32_t kLaunchPressed = 10000;

    LaunchDialog() = default;
    LaunchDialog(const LaunchDialog&) = delete;
    LaunchDialog& operator=(const LaunchDialog&) = delete;
    ~LaunchDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    TSimpleButton& GetLight(int index) { return mGo[index]; }
    TSimpleButton& GetAllGo() { return mAllGo; }
    TSimpleButton& GetLaunch() { return mLaunch; }
    TRevealTrackBar& GetCover() { return mCover; }
    // The panel slides out of sight while a full-screen state is up.
    void SetHideRequest(bool hide) { mHideRequest = hide; }

private:
    void LightUp(int32_t stage);

    TSimpleButton mAllGo;
    TSimpleButton mGo[kLights];
    TSimpleButton mLaunch;
    TRevealTrackBar mCover;
    int32_t mLastStage = 2147483647;
    bool mHideRequest = false;
};

class CountdownDialog : public SlidingDialog {
public:
    CountdownDialog() = default;
    CountdownDialog(const CountdownDialog&) = delete;
    CountdownDialog& operator=(const CountdownDialog&) = delete;
    ~CountdownDialog() override;

    void Update() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // What the two number displays show.
    int32_t GetMinutes() const { return int32_t(mMinuteDisplay.GetValue()); }
    int32_t GetSeconds() const { return int32_t(mSecondDisplay.GetValue()); }
    const TIconNumberDisplay& GetMinuteDisplay() const { return mMinuteDisplay; }
    const TIconNumberDisplay& GetSecondDisplay() const { return mSecondDisplay; }
    TSimpleButton& GetAssemblyDone() { return mAssemblyDone; }
    // The panel wants to be out of sight (a full-screen state is up).
    void SetHideRequest(bool hide) { mHideRequest = hide; }
    // The panel would be on screen: a timer runs and nothing hides it.
    bool WantsShown() const;

private:
    TSimpleIcon mMinuteDigits[2];
    TSimpleIcon mSecondDigits[2];
    TSimpleIcon* mMinuteIcons[2] = {&mMinuteDigits[0], &mMinuteDigits[1]};
    TSimpleIcon* mSecondIcons[2] = {&mSecondDigits[0], &mSecondDigits[1]};
    TIconNumberDisplay mMinuteDisplay{nullptr, 0};
    TIconNumberDisplay mSecondDisplay{nullptr, 0};
    TSimpleButton mAssemblyDone;
    bool mHideRequest = false;
};

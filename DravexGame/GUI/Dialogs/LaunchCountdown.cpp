#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"

#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "TarnGUI/Framework/ControlAnim.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shrinks the cover one step a frame; gone, it uncovers the launch button.
class TLaunchCoverAnim : public TControlAnim {
public:
    int Update(TControl* control) override {
        auto* bar = static_cast<TTrackBar*>(control);
        bar->SetValue(bar->GetValue() - 1);
        if (bar->GetValue() > 0) return 0;
        bar->SetHidden(true);
        return 1;
    }
};

} // namespace

int32_t GetCountdownSecondsLeft(int32_t elapsedMilliseconds) { return std::max(elapsedMilliseconds / -1000, 0); }

// --- Launch ---

LaunchDialog::~LaunchDialog() {
    RemoveControl(&mCover);
    RemoveControl(&mLaunch);
    for (int i = kLights - 1; i >= 0; --i) RemoveControl(&mGo[i]);
    RemoveControl(&mAllGo);
}

void LaunchDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mAllGo.Initialize(this, controller, TText("allGo"), true);
    for (int i = 0; i < kLights; ++i) {
        char light[16];
        std::snprintf(light, sizeof(light), "go[%d]", i);
        mGo[i].Initialize(this, controller, TText(light), true);
    }
    mLaunch.Initialize(this, controller, TText("launch"), true);
    mCover.Initialize(this, controller, TText("launchCover"), true);
    UseSettings(TText("launch.csb"), TText("LaunchDialog"), TText());
    mAllGo.SetTangible(false);
}

void LaunchDialog::Update() {
    TCNumberATNResource* stageObject = GetCountdownStage();
    const int32_t stage = stageObject ? stageObject->mValue : 0;
    if (stage > 0 && stage != mLastStage) {
        mLastStage = stage;
        int i = 0;
        for (; i < stage - 1 && i < kLights; ++i) mGo[i].SetState(TSimpleButton::Pressed);
        if (i == kLights) {
            mAllGo.SetState(TSimpleButton::Pressed);
            mCover.SetAnimation(new TLaunchCoverAnim);
            // The launch button's endless flash is one of the control
            // animations; it is enabled here.
            mLaunch.SetEnabled(true);
        } else {
            for (; i < kLights; ++i) mGo[i].SetState(TSimpleButton::Normal);
        }
    }
    TDialog::Update();
}

bool LaunchDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&mLaunch)) {
        if (TCNumberATNResource* stage = GetCountdownStage()) stage->mValue = kLaunchPressed;
        mLaunch.SetPressed(true);
    }
    return TDialog::EventHandler(message);
}

// --- Countdown ---

CountdownDialog::~CountdownDialog() {
    RemoveControl(&mAssemblyDone);
    for (int i = 1; i >= 0; --i) {
        RemoveControl(&mSecondDigits[i]);
        RemoveControl(&mMinuteDigits[i]);
    }
}

void CountdownDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 2; ++i) {
        char digit[20];
        std::snprintf(digit, sizeof(digit), "LaunchMins[%d]", i);
        mMinuteDigits[i].Initialize(this, controller, TText(digit), true);
    }
    for (int i = 0; i < 2; ++i) {
        char digit[20];
        std::snprintf(digit, sizeof(digit), "LaunchSecs[%d]", i);
        mSecondDigits[i].Initialize(this, controller, TText(digit), true);
    }
    mAssemblyDone.Initialize(this, controller, TText("AssemblyDone"), true);
    UseSettings(TText("countdown.csb"), TText("CountdownDialog"), TText());
    mHideRequest = false;
}

bool CountdownDialog::WantsShown() const { return GetCountdownTimer() && !mHideRequest; }

void CountdownDialog::Update() {
    // Sliding in and out is the sliding dialogs' business; until then the
    // panel is shown or hidden at once.
    if (WantsShown() == IsHidden()) {
        SetHidden(!WantsShown());
        ShowControl(GetParent() ? GetParent()->IsVisible() : true);
    }
    if (TCTimerATNResource* timer = GetCountdownTimer()) {
        const int32_t seconds = GetCountdownSecondsLeft(timer->GetElapsedMilliseconds());
        if (mSeconds != seconds % 60) mSeconds = seconds % 60;
        if (mMinutes != seconds / 60) mMinutes = seconds / 60;
        mAssemblyDone.SetVisibleState(seconds == 0 ? TSimpleButton::Pressed : TSimpleButton::Normal);
    }
    TDialog::Update();
}
